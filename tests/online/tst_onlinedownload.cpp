#include "TestMain.h"
#include "TestUtil.h"

#include "app/MySettings.h"
#include "channels/ChannelSetup.h"
#include "channels/ChannelSetupDescriptor.h"
#include "channels/ChannelSetupModel.h"
#include "lib/MessageCapture.h"
#include "lib/Units.h"
#include "online/HttpsFetcher.h"
#include "online/NetworkFileBrowser.h"
#include "online/OnlineModule.h"
#include "tables/AbstractItemTableCommon.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSslCertificate>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

bool onlineWriteFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

bool onlineRun(const QString& program, const QStringList& arguments, const QString& folder)
{
    QProcess process;
    process.setWorkingDirectory(folder);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForFinished(60000) || process.exitCode() != 0) {
        qWarning().noquote() << program << arguments.join(' ') << process.readAll();
        return false;
    }
    return true;
}

// A CA "name" and, with `server`, a certificate for 127.0.0.1 signed by it.
bool onlineMakeCa(const QString& openssl, const QString& folder, const QString& name)
{
    return onlineRun(openssl,
                     {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", name + ".key", "-out", name + ".pem",
                      "-days", "2", "-subj", "/CN=" + name, "-addext", "basicConstraints=critical,CA:TRUE", "-addext",
                      "keyUsage=critical,keyCertSign,cRLSign"},
                     folder);
}

const char* const livePreset = "<variables key=\"run\">\n <variable key=\"dl_one\" displayName=\"Downloaded\"/>\n"
                               "</variables>\n";

} // namespace

class TestOnlineDownload : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestUtil::TemporaryHome> home;
    QTemporaryDir work;
    QProcess server;
    QString serverRoot;
    QString requestLog;
    QList<QSslCertificate> testCa;
    QList<QSslCertificate> otherCa;
    QStringList offered;
    QString toPick;

    int requestCount() const
    {
        QFile file(requestLog);
        if (!file.open(QIODevice::ReadOnly))
            return 0;
        return int(file.readAll().count('\n'));
    }

private slots:
    void initTestCase()
    {
        home = std::make_unique<TestUtil::TemporaryHome>();
        Units::init();
        ChannelSetupDescriptor::init();
        MySettings::instance();
        OnlineModule::install();

        const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
        const QString openssl = QStandardPaths::findExecutable(QStringLiteral("openssl"));
        if (python.isEmpty() || openssl.isEmpty())
            QSKIP("python3 or openssl is missing: no local https server");
        QVERIFY(work.isValid());
        const QString dir = work.path();

        QVERIFY(onlineMakeCa(openssl, dir, "testca"));
        QVERIFY(onlineMakeCa(openssl, dir, "otherca"));
        QVERIFY(onlineWriteFile(dir + "/server.ext", "subjectAltName=IP:127.0.0.1\nbasicConstraints=CA:FALSE\n"));
        QVERIFY(onlineRun(openssl,
                          {"req", "-newkey", "rsa:2048", "-nodes", "-keyout", "server.key", "-out", "server.csr",
                           "-subj", "/CN=127.0.0.1"},
                          dir));
        QVERIFY(onlineRun(openssl,
                          {"x509", "-req", "-in", "server.csr", "-CA", "testca.pem", "-CAkey", "testca.key",
                           "-CAcreateserial", "-out", "server.pem", "-days", "2", "-extfile", "server.ext"},
                          dir));
        testCa = QSslCertificate::fromPath(dir + "/testca.pem");
        otherCa = QSslCertificate::fromPath(dir + "/otherca.pem");
        QCOMPARE(testCa.size(), 1);
        QCOMPARE(otherCa.size(), 1);

        const QString site = dir + "/site";
        QVERIFY(onlineWriteFile(site + "/channelsettings/index.html", "preset\n\n../x\na\\b\nbig\nempty\nmy preset\n"));
        QVERIFY(onlineWriteFile(site + "/channelsettings/files/preset.xml", livePreset));
        QVERIFY(onlineWriteFile(site + "/channelsettings/files/my preset.xml", livePreset));
        QVERIFY(onlineWriteFile(site + "/channelsettings/files/big.xml",
                                QByteArray(int(NetworkFileBrowser::MaxFileBytes) + 1024, ' ')));
        QVERIFY(onlineWriteFile(site + "/channelsettings/files/empty.xml", QByteArray()));
        QVERIFY(onlineWriteFile(site + "/channelsettings_analyze/index.html", "preset\n"));
        QVERIFY(onlineWriteFile(site + "/channelsettings_analyze/files/preset.xml", livePreset));

        requestLog = dir + "/requests.log";
        server.setProgram(python);
        server.setArguments({qEnvironmentVariable("VARNIX_SOURCE_DIR") + "/tests/online/https_test_server.py", site,
                             dir + "/server.pem", dir + "/server.key", requestLog});
        server.start();
        QVERIFY(server.waitForStarted());
        QVERIFY(server.waitForReadyRead(10000));
        const int port = server.readLine().trimmed().toInt();
        QVERIFY(port > 0);
        serverRoot = QStringLiteral("https://127.0.0.1:%1/").arg(port);

        NetworkFileBrowser::picker().set([this](const QStringList& names) {
            offered = names;
            return toPick;
        });
    }

    void cleanupTestCase()
    {
        NetworkFileBrowser::picker().reset();
        HttpsFetcher::setExtraCaCertificates({});
        if (server.state() != QProcess::NotRunning) {
            server.kill();
            server.waitForFinished();
        }
    }

    void importFromServer_data()
    {
        QTest::addColumn<QString>("root");
        QTest::addColumn<bool>("trustTestCa");
        QTest::addColumn<int>("table");
        QTest::addColumn<QString>("pick");
        QTest::addColumn<bool>("imported");
        QTest::addColumn<QString>("message");
        // Whether an HTTP request reached the server (a refused handshake sends none).
        QTest::addColumn<bool>("requests");

        const int live = ChannelSetupModel::Live;
        const int analyze = ChannelSetupModel::Analyze;
        QTest::newRow("good list and file") << "%1" << true << live << "preset" << true << "" << true;
        QTest::newRow("name made one segment") << "%1" << true << live << "my preset" << true << "" << true;
        QTest::newRow("no address") << "" << true << live << "preset" << false << "No online-services address is set."
                                    << false;
        QTest::newRow("plain http") << "http://127.0.0.1:1/" << true << live << "preset" << false << "https" << false;
        QTest::newRow("other CA") << "%1" << false << live << "preset" << false << "certificate" << false;
        QTest::newRow("oversized body") << "%1" << true << live << "big" << false << "too large" << true;
        QTest::newRow("empty body") << "%1" << true << live << "empty" << false << "is empty" << true;
        QTest::newRow("cancelled") << "%1" << true << live << "" << false << "" << true;
        QTest::newRow("live preset into analysis")
            << "%1" << true << analyze << "preset" << false << "Invalid channel preset format" << true;
    }

    void importFromServer()
    {
        QFETCH(QString, root);
        QFETCH(bool, trustTestCa);
        QFETCH(int, table);
        QFETCH(QString, pick);
        QFETCH(bool, imported);
        QFETCH(QString, message);
        QFETCH(bool, requests);

        MySettings::instance().setValue(AbstractItemTableCommon::onlineHostSettingsKey(),
                                        root == QLatin1String("%1") ? serverRoot : root);
        HttpsFetcher::setExtraCaCertificates(trustTestCa ? testCa : otherCa);
        toPick = pick;
        offered.clear();

        ChannelSetupModel model(table);
        const int before = requestCount();
        MessageCapture boxes;
        model.importFromServer();

        QCOMPARE(model.rowKeys().contains(QStringLiteral("dl_one")), imported);
        if (imported)
            QCOMPARE(model.getSetup(QStringLiteral("dl_one"))->displayName, QStringLiteral("Downloaded"));
        if (message.isEmpty()) {
            QCOMPARE(boxes.count(), 0);
        } else {
            QCOMPARE(boxes.count(), 1);
            QVERIFY2(boxes.lastText().contains(message, Qt::CaseInsensitive), qPrintable(boxes.lastText()));
        }
        QCOMPARE(requestCount() > before, requests);
        if (!offered.isEmpty() && table == ChannelSetupModel::Live)
            QCOMPARE(offered, (QStringList{"preset", "big", "empty", "my preset"}));
    }

    // The item tables reach the same browser through their own seam.
    void itemTableSeam()
    {
        if (serverRoot.isEmpty())
            QSKIP("no local https server");
        HttpsFetcher::setExtraCaCertificates(testCa);
        toPick = QStringLiteral("preset");
        MessageCapture boxes;
        const QString text = AbstractItemTableCommon::serverDownloader()(
            serverRoot + "channelsettings/?list=all", serverRoot + "channelsettings/files/", "xml", nullptr);
        QCOMPARE(text, QString::fromUtf8(livePreset));
        QCOMPARE(boxes.count(), 0);
    }
};

VARNIX_TEST_MAIN(TestOnlineDownload)
#include "tst_onlinedownload.moc"

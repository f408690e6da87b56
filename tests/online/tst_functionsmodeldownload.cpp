#include "TestMain.h"
#include "TestUtil.h"

#include "app/MySettings.h"
#include "functions/ShellCommandApprovals.h"
#include "lib/MessageCapture.h"
#include "lib/Units.h"
#include "online/HttpsFetcher.h"
#include "online/NetworkFileBrowser.h"
#include "online/OnlineModule.h"
#include "tables/FunctionsModel.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QSslCertificate>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <memory>

namespace {

bool fnDownloadWriteFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

bool fnDownloadRun(const QString& program, const QStringList& arguments, const QString& folder)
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

const char* const downloadedFunctions
    = "<functions>\n"
      " <function name=\"Remote\" operator=\"=\" equation=\"\" shellScript=\"touch /tmp/remote-function\" "
      "manufacturerLock=\"0\">\n"
      "  <argument id=\"0\" type=\"constant\" value=\"1\" unitType=\"0\"/>\n"
      " </function>\n"
      "</functions>\n";

} // namespace

// "Import from server" of the function list against a local https server.
class TestFunctionsModelDownload : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestUtil::TemporaryHome> home;
    QTemporaryDir work;
    QProcess server;
    QString serverRoot;
    QString requestLog;
    QStringList offered;

    QStringList requests() const
    {
        QFile file(requestLog);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

private slots:
    void initTestCase()
    {
        home = std::make_unique<TestUtil::TemporaryHome>();
        Units::init();
        MySettings::instance();
        OnlineModule::install();

        const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
        const QString openssl = QStandardPaths::findExecutable(QStringLiteral("openssl"));
        if (python.isEmpty() || openssl.isEmpty())
            QSKIP("python3 or openssl is missing: no local https server");
        QVERIFY(work.isValid());
        const QString dir = work.path();
        QVERIFY(fnDownloadRun(openssl,
                              {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", "ca.key", "-out", "ca.pem",
                               "-days", "2", "-subj", "/CN=fnca", "-addext", "basicConstraints=critical,CA:TRUE",
                               "-addext", "keyUsage=critical,keyCertSign,cRLSign"},
                              dir));
        QVERIFY(fnDownloadWriteFile(dir + "/server.ext", "subjectAltName=IP:127.0.0.1\nbasicConstraints=CA:FALSE\n"));
        QVERIFY(fnDownloadRun(openssl,
                              {"req", "-newkey", "rsa:2048", "-nodes", "-keyout", "server.key", "-out", "server.csr",
                               "-subj", "/CN=127.0.0.1"},
                              dir));
        QVERIFY(fnDownloadRun(openssl,
                              {"x509", "-req", "-in", "server.csr", "-CA", "ca.pem", "-CAkey", "ca.key",
                               "-CAcreateserial", "-out", "server.pem", "-days", "2", "-extfile", "server.ext"},
                              dir));
        const QList<QSslCertificate> ca = QSslCertificate::fromPath(dir + "/ca.pem");
        QCOMPARE(ca.size(), 1);
        HttpsFetcher::setExtraCaCertificates(ca);

        const QString site = dir + "/site";
        QVERIFY(fnDownloadWriteFile(site + "/varnix/functions/index.html", "remote set\n"));
        QVERIFY(fnDownloadWriteFile(site + "/varnix/functions/files/remote set.xml", downloadedFunctions));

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
            return QStringLiteral("remote set");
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

    void downloadedCommandIsNotApproved()
    {
        MySettings::instance().setValue(AbstractItemTableCommon::onlineHostSettingsKey(), serverRoot);
        FunctionsModel list(false);
        QCOMPARE(list.listUrl(), serverRoot + QStringLiteral("varnix/functions/?list=all"));

        // The import question comes after the download's own event loop: answer it when it shows.
        QString question;
        QTimer answer;
        int ticks = 0;
        connect(&answer, &QTimer::timeout, this, [&] {
            if (++ticks > 400)
                answer.stop(); // 20 s: give up, the test fails below
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            question = box->text();
            answer.stop();
            box->button(QMessageBox::Yes)->click();
        });
        answer.start(50);
        MessageCapture boxes;
        list.importFromServer();
        answer.stop();

        QCOMPARE(boxes.count(), 0);
        QCOMPARE(offered, QStringList{QStringLiteral("remote set")});
        QVERIFY2(question.contains(QStringLiteral("touch /tmp/remote-function")), qPrintable(question));
        QCOMPARE(list.rowCount(), 1);
        Function* remote = list.channelByName(QStringLiteral("F_Remote"));
        QVERIFY(remote);
        QCOMPARE(remote->shellScript, QStringLiteral("touch /tmp/remote-function"));
        QVERIFY(!ShellCommandApprovals::isApproved(remote->shellScript));
        QVERIFY(FunctionsModel::hasUnapprovedCommand(remote));
        const QStringList seen = requests();
        QVERIFY2(seen.contains(QStringLiteral("/varnix/functions/?list=all")), qPrintable(seen.join(' ')));
        QVERIFY2(seen.contains(QStringLiteral("/varnix/functions/files/remote%20set.xml")), qPrintable(seen.join(' ')));
        MySettings::instance().remove(AbstractItemTableCommon::onlineHostSettingsKey());
    }
};

VARNIX_TEST_MAIN(TestFunctionsModelDownload)
#include "tst_functionsmodeldownload.moc"

/*
 * Clicks the download button of an empty UDS channel list and follows the result into the table,
 * the undo stack and the server's log. The fixture first creates a throwaway CA and a server
 * certificate with openssl, then starts a Python https server as a child process and learns its
 * port from its output. The test writes its files into the served folder at the paths the table's
 * own address gives, so a changed address layout is followed automatically. The server process
 * writes the request log and requests() reads it back, which makes that file the link between the
 * two.
 */
#include "TestMain.h"
#include "BrowserDriver.h"
#include "TestUtil.h"

#include "app/MySettings.h"
#include "lib/MessageCapture.h"
#include "lib/Units.h"
#include "online/HttpsFetcher.h"
#include "online/NetworkFileBrowser.h"
#include "online/OnlineModule.h"
#include "can/UDSChannelModel.h"
#include "can/UDSChannelsManager.h"
#include "channels/Channels.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QUrl>
#include <QSslCertificate>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <memory>

namespace {

// Creates missing parent folders first. A failed mkpath shows up as a failed open, and a short
// write also returns false.
bool udsDownloadWriteFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Gives the program 60 seconds. A program that cannot start, runs too long or exits non-zero
// returns false, with its merged output in the warning so that openssl's error text is visible.
bool udsDownloadRun(const QString& program, const QStringList& arguments, const QString& folder)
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

} // namespace

// The empty UDS channel list's download button against a local https server.
class TestUdsChannelsDownload : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestUtil::TemporaryHome> home;
    // Declared before the server process, so it is destroyed after it: the folder with the
    // certificates, site and log outlives the process using them.
    QTemporaryDir work;
    QProcess server;
    QString serverRoot;
    QString requestLog;
    QString site;

    // One entry per non-blank log line. A log that cannot be opened, for instance because it does
    // not exist yet, counts as no requests.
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
        channels.initChannels();
        OnlineModule::install();

        const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
        const QString openssl = QStandardPaths::findExecutable(QStringLiteral("openssl"));
        if (python.isEmpty() || openssl.isEmpty())
            VARNIX_MISSING_TOOL("python3 or openssl is missing: no local https server");
        QVERIFY(work.isValid());
        const QString dir = work.path();
        // A self-signed CA valid for two days. -nodes leaves the key unencrypted, as nobody is
        // there to type a passphrase.
        QVERIFY(udsDownloadRun(openssl,
                               {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", "ca.key", "-out", "ca.pem",
                                "-days", "2", "-subj", "/CN=udsca", "-addext", "basicConstraints=critical,CA:TRUE",
                                "-addext", "keyUsage=critical,keyCertSign,cRLSign"},
                               dir));
        QVERIFY(udsDownloadWriteFile(dir + "/server.ext", "subjectAltName=IP:127.0.0.1\nbasicConstraints=CA:FALSE\n"));
        QVERIFY(udsDownloadRun(openssl,
                               {"req", "-newkey", "rsa:2048", "-nodes", "-keyout", "server.key", "-out", "server.csr",
                                "-subj", "/CN=127.0.0.1"},
                               dir));
        // The extensions are passed again through server.ext because signing a request does not
        // copy them from it by default.
        QVERIFY(udsDownloadRun(openssl,
                               {"x509", "-req", "-in", "server.csr", "-CA", "ca.pem", "-CAkey", "ca.key",
                                "-CAcreateserial", "-out", "server.pem", "-days", "2", "-extfile", "server.ext"},
                               dir));
        // fromPath returns an empty list for an unreadable file, so the size check catches that
        // before an empty trust list is installed.
        const QList<QSslCertificate> ca = QSslCertificate::fromPath(dir + "/ca.pem");
        QCOMPARE(ca.size(), 1);
        HttpsFetcher::setExtraCaCertificates(ca);

        site = dir + "/site";
        QVERIFY(QDir().mkpath(site));

        requestLog = dir + "/requests.log";
        server.setProgram(python);
        server.setArguments({qEnvironmentVariable("VARNIX_SOURCE_DIR") + "/tests/online/https_test_server.py", site,
                             dir + "/server.pem", dir + "/server.key", requestLog});
        server.start();
        QVERIFY(server.waitForStarted());
        // The server's first output line is its port. Text that is not a number turns into 0 and
        // fails the check below.
        QVERIFY(server.waitForReadyRead(10000));
        const int port = server.readLine().trimmed().toInt();
        QVERIFY(port > 0);
        serverRoot = QStringLiteral("https://127.0.0.1:%1/").arg(port);
    }

    void cleanupTestCase()
    {
        HttpsFetcher::setExtraCaCertificates({});
        // The process may never have started, for instance when a tool is missing. Waiting after
        // kill() keeps QProcess from being destroyed while its child still runs.
        if (server.state() != QProcess::NotRunning) {
            server.kill();
            server.waitForFinished();
        }
    }

    void buttonDownloadsChannels()
    {
        // Must be stored before listUrl() is read below, since the table's addresses are built
        // from this setting.
        MySettings::instance().setValue(AbstractItemTableCommon::onlineHostSettingsKey(), serverRoot);
        UDSChannelModel table(false);
        QVERIFY(table.listUrl().startsWith(serverRoot));
        // The list and the file lie where the table's addresses point.
        const QString listPath = QUrl(table.listUrl()).path();
        QVERIFY(listPath.endsWith(QLatin1String("/udsinputs/")));
        // A request for the folder itself is answered with index.html, one name per line without
        // the .xml ending.
        QVERIFY(udsDownloadWriteFile(site + listPath + "index.html", "engine\n"));
        QVERIFY(udsDownloadWriteFile(
            site + listPath + "files/engine.xml",
            "<UDSChannels>"
            "<UDSChannel name=\"Engine speed\" uniqueId=\"1\" command=\"010C\" priorityGroup=\"1\"/>"
            "<UDSChannel name=\"Coolant\" uniqueId=\"2\" command=\"0105\" priorityGroup=\"0\"/>"
            "</UDSChannels>"));

        UDSChannelsManager list;
        list.init(&table);
        // isHidden() and not isVisible(), because the manager is never shown here and isVisible()
        // would be false for its children regardless.
        QVERIFY(!list.emptyListButton->isHidden());
        QVERIFY(list.emptyListButton->isEnabled());
        // click() runs the whole download before it returns, so the driver and the message capture
        // have to exist first.
        BrowserDriver driver(BrowserDriver::typeAndEnter(QStringLiteral("engine")));
        MessageCapture boxes;
        list.emptyListButton->click();

        QCOMPARE(boxes.count(), 0);
        QCOMPARE(driver.offered, QStringList{QStringLiteral("engine")});
        QCOMPARE(table.rowCount(), 2);
        // Two channels but one undo entry: a download is undone as a whole.
        QCOMPARE(table.undoStack.count(), 1);
        QCOMPARE(table.undoStack.undoText(), QStringLiteral("Add"));
        QCOMPARE(table.channelAt(0)->name(), QStringLiteral("Engine speed"));
        QVERIFY(list.emptyListButton->isHidden());
        const QStringList seen = requests();
        // The log holds paths with their query and no host, so listPath plus "?list=all" is
        // compared directly.
        QVERIFY2(seen.contains(listPath + QStringLiteral("?list=all")), qPrintable(seen.join(' ')));
        QVERIFY2(seen.contains(listPath + QStringLiteral("files/engine.xml")), qPrintable(seen.join(' ')));
        MySettings::instance().remove(AbstractItemTableCommon::onlineHostSettingsKey());
    }
};

VARNIX_TEST_MAIN(TestUdsChannelsDownload)
#include "tst_udschannelsdownload.moc"

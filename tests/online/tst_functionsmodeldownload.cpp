/*
 * Runs FunctionsModel::importFromServer from the list request to the imported row and checks that
 * a shell command arriving this way is kept but not approved. initTestCase publishes one name and
 * its file first; the test then points the online host setting at the server. The import blocks in
 * dialogs, so a BrowserDriver for the file choice and a polling timer for the question must both
 * be ready before the call.
 */
#include "TestMain.h"
#include "TestUtil.h"

#include "BrowserDriver.h"
#include "HttpsTestServer.h"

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
#include <QPushButton>
#include <QSslCertificate>
#include <QTimer>
#include <QtTest>

#include <memory>

namespace {

// The same command is looked for in the import question, in the imported function and in the
// approval check, so a change here must be made in those too.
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
    HttpsTestServer server;

private slots:
    void initTestCase()
    {
        home = std::make_unique<TestUtil::TemporaryHome>();
        Units::init();
        MySettings::instance();
        OnlineModule::install();

        const QString failure = server.start();
        if (failure.startsWith(QLatin1String("skip: ")))
            VARNIX_MISSING_TOOL(qPrintable(failure));
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        HttpsFetcher::setExtraCaCertificates(server.ca());
        // The list offers the bare name; the stored file has the .xml that the download request
        // appends.
        QVERIFY(server.writeSiteFile("varnix/functions/index.html", "remote set\n"));
        QVERIFY(server.writeSiteFile("varnix/functions/files/remote set.xml", downloadedFunctions));
    }

    void cleanupTestCase()
    {
        HttpsFetcher::setExtraCaCertificates({});
        server.stop();
    }

    void downloadedCommandIsNotApproved()
    {
        // The list's address is built from this setting. server.root() ends in a slash, so the
        // path is appended without one.
        MySettings::instance().setValue(AbstractItemTableCommon::onlineHostSettingsKey(), server.root());
        FunctionsModel list(false);
        QCOMPARE(list.listUrl(), server.root() + QStringLiteral("varnix/functions/?list=all"));

        BrowserDriver driver(BrowserDriver::typeAndEnter(QStringLiteral("remote")));
        // The import question comes after the download's own event loop: answer it when it shows.
        QString question;
        QTimer answer;
        int ticks = 0;
        connect(&answer, &QTimer::timeout, this, [&] {
            // There is no return here, so this last tick still looks for the box.
            if (++ticks > 400)
                answer.stop(); // 20 s: give up, the test fails below
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            // Another modal widget, such as the file browser, fails the cast and the timer keeps
            // polling.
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
        QCOMPARE(driver.offered, QStringList{QStringLiteral("remote set")});
        QVERIFY2(question.contains(QStringLiteral("touch /tmp/remote-function")), qPrintable(question));
        QCOMPARE(list.rowCount(), 1);
        Function* remote = list.channelByName(QStringLiteral("F_Remote"));
        QVERIFY(remote);
        QCOMPARE(remote->shellScript, QStringLiteral("touch /tmp/remote-function"));
        // Answering Yes to the question imports the function but gives its command no approval.
        QVERIFY(!ShellCommandApprovals::isApproved(remote->shellScript));
        QVERIFY(FunctionsModel::hasUnapprovedCommand(remote));
        const QStringList seen = server.requests();
        QVERIFY2(seen.contains(QStringLiteral("/varnix/functions/?list=all")), qPrintable(seen.join(' ')));
        // The log holds paths as sent, so the space shows as %20.
        QVERIFY2(seen.contains(QStringLiteral("/varnix/functions/files/remote%20set.xml")), qPrintable(seen.join(' ')));
        MySettings::instance().remove(AbstractItemTableCommon::onlineHostSettingsKey());
    }
};

VARNIX_TEST_MAIN(TestFunctionsModelDownload)
#include "tst_functionsmodeldownload.moc"

/*
 * Runs the channel-setup import and the item-table downloader against a local https server, with a
 * scripted driver acting for the user in the file browser. The fixture starts the server once and
 * fills its site with good, empty and oversized presets; a data table then varies the address,
 * trusted CA, target table and typed filter. Each row is judged by the model's rows, the captured
 * message boxes and the server's request count. Both test functions share the server and the extra
 * CA certificates, so each sets its trust before the browser opens.
 */
#include "TestMain.h"
#include "TestUtil.h"

#include "BrowserDriver.h"
#include "HttpsTestServer.h"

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

#include <QtTest>

#include <memory>

namespace {

// The key dl_one and its display name are what importFromServer looks for after a good import, so
// they must change together.
const char* const livePreset = "<variables key=\"run\">\n <variable key=\"dl_one\" displayName=\"Downloaded\"/>\n"
                               "</variables>\n";

} // namespace

// "Import from server" of the channel-setup tables through the online file
// browser, against a local https server.
class TestOnlineDownload : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestUtil::TemporaryHome> home;
    HttpsTestServer server;

private slots:
    void initTestCase()
    {
        home = std::make_unique<TestUtil::TemporaryHome>();
        Units::init();
        ChannelSetupDescriptor::init();
        MySettings::instance();
        OnlineModule::install();

        const QString failure = server.start();
        // The returned text carries the outcome: empty means success, a "skip: " prefix means a
        // tool is absent, and anything else fails the fixture.
        if (failure.startsWith(QLatin1String("skip: ")))
            VARNIX_MISSING_TOOL(qPrintable(failure));
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        // Besides usable names the list holds a blank line, "../x" and "a\b", which the browser
        // must not offer; importFromServer compares the offered names.
        QVERIFY(server.writeSiteFile("channelsettings/index.html", "preset\n\n../x\na\\b\nbig\nempty\nmy preset\n"));
        QVERIFY(server.writeSiteFile("channelsettings/files/preset.xml", livePreset));
        QVERIFY(server.writeSiteFile("channelsettings/files/my preset.xml", livePreset));
        // The body is 1024 bytes over the browser's limit, so the expected complaint is about
        // size, although blanks are no preset either.
        QVERIFY(server.writeSiteFile("channelsettings/files/big.xml",
                                     QByteArray(int(NetworkFileBrowser::MaxFileBytes) + 1024, ' ')));
        QVERIFY(server.writeSiteFile("channelsettings/files/empty.xml", QByteArray()));
        // The analysis folder gets a live preset on purpose: the download succeeds, so the import
        // has to fail on the format and not on a missing file.
        QVERIFY(server.writeSiteFile("channelsettings_analyze/index.html", "preset\n"));
        QVERIFY(server.writeSiteFile("channelsettings_analyze/files/preset.xml", livePreset));
    }

    void cleanupTestCase()
    {
        HttpsFetcher::setExtraCaCertificates({});
        server.stop();
    }

    void importFromServer_data()
    {
        // "%1" is replaced by the running server's root when the row runs; other text is stored as
        // it is, so "" means no address.
        QTest::addColumn<QString>("root");
        QTest::addColumn<bool>("trustTestCa");
        QTest::addColumn<int>("table");
        QTest::addColumn<QString>("pick"); // typed into the filter; empty: cancel
        QTest::addColumn<bool>("imported");
        QTest::addColumn<QString>("message");
        // Whether an HTTP request reached the server (a refused handshake sends none).
        QTest::addColumn<bool>("requests");

        const int live = ChannelSetupModel::Live;
        const int analyze = ChannelSetupModel::Analyze;
        // The caret matters because "my preset" also contains "preset".
        QTest::newRow("good list and file") << "%1" << true << live << "^preset" << true << "" << true;
        QTest::newRow("name made one segment") << "%1" << true << live << "my preset" << true << "" << true;
        QTest::newRow("no address") << "" << true << live << "preset" << false << "No online-services address is set."
                                    << false;
        QTest::newRow("plain http") << "http://127.0.0.1:1/" << true << live << "preset" << false << "https" << false;
        // The address is right but another CA is trusted, so the handshake fails and the last
        // column expects no request.
        QTest::newRow("other CA") << "%1" << false << live << "preset" << false << "NetworkFileBrowser file list - "
                                  << false;
        QTest::newRow("oversized body") << "%1" << true << live << "big" << false << "too large" << true;
        QTest::newRow("empty body") << "%1" << true << live << "empty" << false << "Error downloading file" << true;
        // A request is expected even here, since the list is fetched before there is anything to
        // cancel.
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
                                        root == QLatin1String("%1") ? server.root() : root);
        HttpsFetcher::setExtraCaCertificates(trustTestCa ? server.ca() : server.otherCa());

        ChannelSetupModel model(table);
        // The server's requests pile up over the rows, so a row looks only at the growth from this
        // point.
        const int before = int(server.requests().size());
        MessageCapture boxes;
        // The driver must be waiting before importFromServer is called, because that call returns
        // only when the browser is finished.
        BrowserDriver driver(pick.isEmpty() ? BrowserDriver::cancel() : BrowserDriver::typeAndEnter(pick));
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
        QCOMPARE(server.requests().size() > before, requests);
        // Rows where the driver never acted have nothing to compare, and the analysis list is a
        // different one. Of the seven lines served, four names remain, sorted and not in served
        // order.
        if (driver.acted && table == ChannelSetupModel::Live)
            QCOMPARE(driver.offered, (QStringList{"big", "empty", "my preset", "preset"}));
    }

    // The item tables reach the same browser through their own seam.
    void itemTableSeam()
    {
        if (!server.isRunning())
            VARNIX_MISSING_TOOL("no local https server");
        HttpsFetcher::setExtraCaCertificates(server.ca());
        MessageCapture boxes;
        BrowserDriver driver(BrowserDriver::typeAndEnter(QStringLiteral("^preset")));
        // The first address yields the names; the picked one is then fetched below the second with
        // the given extension, here files/preset.xml.
        const QString text = AbstractItemTableCommon::serverDownloader()(
            server.root() + "channelsettings/?list=all", server.root() + "channelsettings/files/", "xml", nullptr);
        QCOMPARE(text, QString::fromUtf8(livePreset));
        QCOMPARE(boxes.count(), 0);
    }
};

VARNIX_TEST_MAIN(TestOnlineDownload)
#include "tst_onlinedownload.moc"

// The ANALYZE desktops' tab menu through the real main window, against a local
// https server: a desktop loaded from the server, renamed, duplicated, locked,
// closed and restored, and a channel preset imported from the server.

#include "TestMain.h"
#include "TestUtil.h"

#include "BrowserDriver.h"
#include "HttpsTestServer.h"

#include "analysis/AMdiMainGraph.h"
#include "analysis/AbstractAMdiWidget.h"
#include "analysis/AnalyzeWidget.h"
#include "analysis/LoadedRunListModel.h"
#include "app/MySettings.h"
#include "app/mainwindow/MainUI.h"
#include "app/mainwindow/Ui_UI.h"
#include "channels/ChannelSetup.h"
#include "channels/ChannelSetupModel.h"
#include "channels/ChannelSetupTables.h"
#include "desktops/AnalyzeMdi.h"
#include "desktops/MdiManager.h"
#include "lib/MessageCapture.h"
#include "online/HttpsFetcher.h"

#include <QAbstractButton>
#include <QApplication>
#include <QContextMenuEvent>
#include <QInputDialog>
#include <QMenu>
#include <QProcess>
#include <QTabBar>
#include <QTimer>
#include <QtTest>

#include <memory>

namespace {

// One main graph whose printId is 0, the id the default desktop's graph already holds. Loading it
// must therefore give it another id; step1 expects 1 in the widget and in the saved file.
const char* const serverDesktop = "<widgets lockedEditing=\"0\" lockedClosing=\"0\" standalone=\"0\">"
                                  "<mainGraph x=\"0\" y=\"0\" w=\"600\" h=\"400\"><setup printId=\"0\"/></mainGraph>"
                                  "</widgets>\n";
// Defines the one key dl_desk, which step4 finds absent before the import and present after it.
const char* const serverPreset = "<variables key=\"analyze\">\n"
                                 " <variable key=\"dl_desk\" displayName=\"From the server\"/>\n</variables>\n";

// Right-clicks the tab bar at `pos` and chooses the entry with the text.
QStringList deskMenuChoose(QTabBar* bar, const QPoint& pos, const QString& entry)
{
    // The menu is handled while sendEvent() below has not returned, so the timer has to run before
    // the event is sent. The lambda may take these locals by reference because the timer ends with
    // this function.
    QStringList texts;
    bool seen = false;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&]() {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        // A tick without a popup waits for the next one, 10 ms later. After the first menu has
        // been handled, further popups are left alone.
        if (!menu || seen)
            return;
        seen = true;
        QAction* chosen = nullptr;
        // The loop goes on after a match, so the caller gets the text of each entry and can check
        // what was offered, not just what was chosen.
        for (QAction* action : menu->actions()) {
            texts << action->text();
            if (action->text() == entry)
                chosen = action;
        }
        if (chosen) {
            // Return triggers the active action, so the entry has to be made active first.
            menu->setActiveAction(chosen);
            QTest::keyClick(menu, Qt::Key_Return);
        } else {
            // Without the entry the menu is closed with nothing chosen, which lets sendEvent()
            // return. The caller notices from the missing effect or from the returned texts.
            menu->close();
        }
    });
    poll.start();
    // A context menu event carries the position twice: in the bar's own coordinates and on the
    // screen.
    QContextMenuEvent event(QContextMenuEvent::Mouse, pos, bar->mapToGlobal(pos));
    QApplication::sendEvent(bar, &event);
    return texts;
}

// Call this before the action that opens the dialog, because that action does not return until the
// dialog is answered. The shot arms itself again every 10 ms until an input dialog is the active
// modal widget, so use it only where one will follow.
void deskMenuAnswerInput(const QString& text)
{
    QTimer::singleShot(10, [text] {
        auto* dialog = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
        if (!dialog) {
            deskMenuAnswerInput(text);
            return;
        }
        dialog->setTextValue(text);
        dialog->accept();
    });
}

// Texts come in tab order, so comparing the lists checks the position of the desktops as well as
// their names.
QStringList deskMenuTabs(const QTabWidget* tabs)
{
    QStringList texts;
    for (int i = 0; i < tabs->count(); ++i)
        texts << tabs->tabText(i);
    return texts;
}

} // namespace

// The steps run in the order they are declared and share one window, server and home. Each starts
// from the tabs the step before left: step2 needs "power desk" at index 1, step3 the renamed
// desktop and its duplicate.
class TstMainWindowDesktopMenu : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestUtil::TemporaryHome> home;
    std::unique_ptr<MainUI> window;
    HttpsTestServer server;

    Ui_UI* ui() const { return window->form(); }
    // Searched anew on each call; null until the window has a manager, which initTestCase() checks
    // after switching to the ANALYZE tab.
    MdiManager* manager() const { return window->findChild<MdiManager*>(); }
    QString desktopsPath() const { return MySettings::instance().analyzeDesktopsDir.absolutePath(); }
    // In the tab bar's coordinates, as deskMenuChoose() takes them. Computed at each use, since
    // renaming, closing and adding tabs move the rectangles.
    QPoint tabPoint(int index) const { return manager()->tabBar()->tabRect(index).center(); }

private slots:
    void initTestCase()
    {
        // The temporary home has to exist before the first MySettings::instance(), and the
        // server's address and certificates have to be set before the window is built.
        home = std::make_unique<TestUtil::TemporaryHome>();
        const QString failure = server.start();
        // The prefix tells a missing tool from a server that failed to start; other non-empty text
        // fails the check below.
        if (failure.startsWith(QLatin1String("skip: ")))
            VARNIX_MISSING_TOOL(qPrintable(failure));
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        // This index ends its lines with CR LF and the preset index with LF, so both endings have
        // to be read without leaving a CR in a name. "power desk" stands first here, while step1
        // expects the browser to offer "other" first.
        QVERIFY(server.writeSiteFile("desktops_analyze/index.html", "power desk\r\nother\r\n"));
        QVERIFY(server.writeSiteFile("desktops_analyze/files/power desk.xml", serverDesktop));
        QVERIFY(server.writeSiteFile("channelsettings_analyze/index.html", "preset\n"));
        QVERIFY(server.writeSiteFile("channelsettings_analyze/files/preset.xml", serverPreset));
        HttpsFetcher::setExtraCaCertificates(server.ca());
        MySettings::instance().setValue(QStringLiteral("OnlineServices/host"), server.root());

        window = std::make_unique<MainUI>();
        window->resize(1400, 900);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        QTRY_VERIFY_WITH_TIMEOUT(window->isDelayedStageDone(), 5000);
        ui()->tabWidget_main->setCurrentIndex(Ui_UI::AnalyzeTab);
        QVERIFY(manager());

        // The example runs, loaded for analysis.
        const QString writer = QCoreApplication::applicationDirPath() + QStringLiteral("/varnix-example-run");
        if (!QFile::exists(writer))
            QSKIP("build/varnix-example-run is missing: build that target first");
        QProcess examples;
        examples.start(writer, {});
        QVERIFY(examples.waitForFinished(60000));
        QCOMPARE(examples.exitCode(), 0);
        // The output holds one path per line. Skipping empty parts keeps a final newline from
        // counting as a fourth run.
        const QStringList runs = QString::fromUtf8(examples.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
        QCOMPARE(runs.size(), 3);
        for (const QString& run : runs)
            QVERIFY(ui()->analyze->loadedRuns()->loadRun(run, false));
    }

    void cleanupTestCase()
    {
        // The window goes before the settings and the home it works with, and the home goes last.
        window.reset();
        HttpsFetcher::setExtraCaCertificates({});
        server.stop();
        MySettings::destroyInstance();
        home.reset();
    }

    void step1_loadFromServer()
    {
        MessageCapture boxes;
        MdiManager* tabs = manager();
        QCOMPARE(deskMenuTabs(tabs), QStringList{"desktop"});
        // Made before the menu is used, because the browser opens while the chosen entry is still
        // running. Of the two names offered, "power" matches only "power desk".
        BrowserDriver driver(BrowserDriver::typeAndEnter(QStringLiteral("power")));
        deskMenuChoose(tabs->tabBar(), tabPoint(0), "Load from server");
        QVERIFY(driver.acted);
        QCOMPARE(driver.offered, QStringList({"other", "power desk"}));
        QCOMPARE(boxes.count(), 0);
        QCOMPARE(deskMenuTabs(tabs), QStringList({"desktop", "power desk"}));
        // The space in the name must reach the server percent-encoded.
        QVERIFY(server.requests().contains("/desktops_analyze/files/power%20desk.xml"));

        AbstractMdi* mdi = tabs->desktopAt(1);
        QCOMPARE(mdi->getWidgets().size(), 1);
        auto* graph = qobject_cast<AMdiMainGraph*>(mdi->getWidgets().first());
        QVERIFY(graph);
        // The default desktop's main graph has 0.
        QCOMPARE(graph->getPrintId(), 1);
        const QString file = desktopsPath() + QStringLiteral("/power desk.xml");
        QCOMPARE(mdi->getFileName(), file);
        QFile written(file);
        QVERIFY(written.open(QIODevice::ReadOnly));
        QVERIFY(written.readAll().contains("printId=\"1\""));
    }

    void step2_renameDuplicateLock()
    {
        MessageCapture boxes;
        MdiManager* tabs = manager();
        // The name also becomes a file name, so the colon is replaced: "power: renamed" gives the
        // tab "power_ renamed" and the file "power_ renamed.xml".
        deskMenuAnswerInput(QStringLiteral("power: renamed"));
        deskMenuChoose(tabs->tabBar(), tabPoint(1), "Rename");
        QCOMPARE(deskMenuTabs(tabs), QStringList({"desktop", "power_ renamed"}));
        QVERIFY(QFile::exists(desktopsPath() + "/power_ renamed.xml"));
        QVERIFY(!QFile::exists(desktopsPath() + "/power desk.xml"));

        deskMenuChoose(tabs->tabBar(), tabPoint(1), "Duplicate");
        QCOMPARE(deskMenuTabs(tabs), QStringList({"desktop", "power_ renamed", "power_ renamed 1"}));
        // The ids 0 and 1 are taken by the default and the loaded desktop, so the copy's graph
        // gets 2.
        QCOMPARE(static_cast<AbstractAMdiWidget*>(tabs->desktopAt(2)->getWidgets().first())->getPrintId(), 2);

        QVERIFY(tabs->tabIcon(2).isNull());
        deskMenuChoose(tabs->tabBar(), tabPoint(2), "Lock closing");
        QVERIFY(tabs->desktopAt(2)->isLockedClosing());
        QVERIFY(!tabs->tabIcon(2).isNull());
        // The entry's text follows the state. A missing entry would only close the menu, so the
        // returned texts are checked too.
        const QStringList entries = deskMenuChoose(tabs->tabBar(), tabPoint(2), "Unlock closing");
        QVERIFY(entries.contains("Unlock closing"));
        QVERIFY(tabs->tabIcon(2).isNull());
        QCOMPARE(boxes.count(), 0);
    }

    void step3_closeAndRestore()
    {
        MessageCapture boxes;
        MdiManager* tabs = manager();
        // Null if the style puts the close button on the left side; the check below then stops the
        // step.
        auto* close = qobject_cast<QAbstractButton*>(tabs->tabBar()->tabButton(1, QTabBar::RightSide));
        QVERIFY(close);
        close->click();
        QCOMPARE(deskMenuTabs(tabs), QStringList({"desktop", "power_ renamed 1"}));
        deskMenuChoose(tabs->tabBar(), tabPoint(0), "Restore closed desktop");
        // The restored desktop is added at the end: it was at index 1 before closing and is at 2
        // now.
        QCOMPARE(deskMenuTabs(tabs), QStringList({"desktop", "power_ renamed 1", "power_ renamed"}));
        QCOMPARE(tabs->desktopAt(2)->getWidgets().size(), 1);
        QVERIFY(!QFile::exists(MySettings::instance().closedAnalyzeDesktopsDir.filePath("power_ renamed.xml")));
        QCOMPARE(boxes.count(), 0);
    }

    void step4_channelSettingsFromServer()
    {
        MessageCapture boxes;
        MdiManager* tabs = manager();
        // Without this check, finding the key at the end would not prove that the import brought
        // it.
        QVERIFY(!analyzeSetupModel->rowKeys().contains("dl_desk"));
        BrowserDriver driver(BrowserDriver::typeAndEnter(QStringLiteral("preset")));
        const QRect last = tabs->tabBar()->tabRect(tabs->count() - 1);
        // The free strip right of the tabs belongs to the manager.
        const QPoint strip = tabs->tabBar()->mapTo(tabs, QPoint(last.right() + 40, last.center().y()));
        QStringList entries;
        {
            // The event goes to the manager here, not to the tab bar, so deskMenuChoose() cannot
            // be used. This loop also stops at the match, so `entries` holds the texts only up to
            // the chosen entry.
            bool seen = false;
            QTimer poll;
            poll.setInterval(10);
            connect(&poll, &QTimer::timeout, [&]() {
                auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
                if (!menu || seen)
                    return;
                seen = true;
                for (QAction* action : menu->actions()) {
                    entries << action->text();
                    if (action->text() == QLatin1String("Import channels settings from server")) {
                        menu->setActiveAction(action);
                        QTest::keyClick(menu, Qt::Key_Return);
                        return;
                    }
                }
                menu->close();
            });
            poll.start();
            QContextMenuEvent event(QContextMenuEvent::Mouse, strip, tabs->mapToGlobal(strip));
            QApplication::sendEvent(tabs, &event);
        }
        QCOMPARE(entries.first(), QStringLiteral("Load from file"));
        QVERIFY(driver.acted);
        QCOMPARE(boxes.count(), 0);
        QVERIFY(analyzeSetupModel->rowKeys().contains("dl_desk"));
        QCOMPARE(analyzeSetupModel->getSetup("dl_desk")->displayName, QStringLiteral("From the server"));
    }
};

VARNIX_TEST_MAIN(TstMainWindowDesktopMenu)
#include "tst_mainwindow_desktopmenu.moc"

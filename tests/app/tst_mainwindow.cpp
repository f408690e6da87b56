// Start-up of the main window: the order of its stages, the tab set, the corner
// widgets, the ANALYZE label, printing without templates and Unix signals.

#include "TestMain.h"
#include "analysis/AnalyzeWidget.h"
#include "analysis/LoadedRunListModel.h"
#include "projects/Projects.h"
#include "widgets/sqlview/MySQLTableView.h"
#include "reports/ReportEditor.h"
#include "runs/AbstractDynoSettingsSchema.h"
#include "app/MySettings.h"
#include "app/mainwindow/MainUI.h"
#include "app/mainwindow/Ui_UI.h"
#include "app/mainwindow/UnixSignalWatcher.h"
#include "channels/ChannelSetupModel.h"
#include "channels/ChannelSetupTables.h"
#include "channels/Channels.h"
#include "channels/DeviceProfile.h"
#include "dyno/DynoSettings.h"
#include "dyno/rpiGPIO.h"
#include "dyno/Settings.h"
#include "lib/Globals.h"
#include "lib/MessageCapture.h"
#include "lib/ui/AppColors.h"
#include "widgets/statusbar/Statusbar.h"

#include "RecordingGpioPort.h"
#include "TestUtil.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QMutex>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSpinBox>
#include <QTableView>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QtTest>

#include <csignal>
#include <memory>

namespace {
// Qt may call the message handler from any thread, so both the writer and the reader of logLines
// take this lock.
QMutex logMutex;
// Lines pile up over the whole run and are never cleared, so a search also finds what earlier
// tests logged.
QStringList logLines;
QtMessageHandler previousHandler = nullptr;

// Keeps every message for lineIndex and passes on those from QtWarningMsg up. Debug is the only
// type numbered below it (info comes last in Qt's enum), so only debug lines stay out of the
// output.
void recordLine(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    {
        // The inner block releases the lock before the previous handler runs; the mutex is not
        // recursive, so a message logged from there would otherwise deadlock.
        QMutexLocker lock(&logMutex);
        logLines << text;
    }
    if (previousHandler && type >= QtWarningMsg)
        previousHandler(type, context, text);
}

// Returns the index of the first recorded line that contains the text, or -1 when there is none.
int lineIndex(const QString& part)
{
    QMutexLocker lock(&logMutex);
    for (int i = 0; i < logLines.size(); ++i)
        if (logLines.at(i).contains(part))
            return i;
    return -1;
}

// Replaces the content of the file and returns true only when it could be opened and took every
// byte.
bool writeText(const QString& path, const QByteArray& text)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
}
} // namespace

// All tests share one window, and Qt Test runs the slots in the order of their declaration. The
// order matters: the first two tests look at states that exist only before the window is shown,
// and later ones remove the report templates and close the window. A new test has to leave the
// window as the following ones expect it.
class TstMainWindow : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestUtil::TemporaryHome> home;
    std::unique_ptr<MainUI> window;
    // Written to style.css before the window is built and compared with the window's style sheet
    // afterwards.
    const QByteArray styleSheet = "QPushButton { padding: 3px; }";
    // Stands in for the real port and records the calls. It has to stay installed as long as the
    // window lives.
    RecordingGpioPort gpioPort;
    GpioPort* previousGpioPort = nullptr;

private slots:
    // The constructor of MainUI does most of the start-up, so everything it reads or reports to
    // has to be ready before it: the home, the two files, the message handler and the GPIO port.
    void initTestCase()
    {
        home = std::make_unique<TestUtil::TemporaryHome>();
        MySettings& settings = MySettings::instance();
        // The blanks and the line break are there to be trimmed: the name expected later is "Lab
        // dyno".
        QVERIFY(writeText(settings.settingsDir.filePath("appName.txt"), "   Lab dyno\n"));
        QVERIFY(writeText(settings.settingsDir.filePath("style.css"), styleSheet));
        previousHandler = qInstallMessageHandler(recordLine);
        previousGpioPort = gpio.setPort(&gpioPort);
        window = std::make_unique<MainUI>();
    }

    void cleanupTestCase()
    {
        // The window goes first, while the recording port, the message handler and the settings it
        // may still use are in place.
        window.reset();
        gpio.setPort(previousGpioPort);
        qInstallMessageHandler(previousHandler);
        // Building the window with a style.css turned this global flag on.
        AppColors::useStyleSheets = false;
        MySettings::destroyInstance();
        home.reset();
    }

    // Looks at the window straight after its constructor, before it is shown and before any test
    // has waited in the event loop.
    void firstStageInOrder()
    {
        QCOMPARE(mainWindow, window.get());
        QVERIFY(mainForm);
        QCOMPARE(mainForm, window->form());
        QCOMPARE(window->applicationName(), QString("Lab dyno"));
        QCOMPARE(window->windowTitle(), QString("Lab dyno - %1").arg(MySettings::instance().currentVersion.text()));
        QCOMPARE(window->styleSheet(), QString::fromUtf8(styleSheet));
        QVERIFY(AppColors::useStyleSheets);
        QVERIFY(!window->windowIcon().isNull());

        // Channel setups are loaded before the dyno settings declare the channels.
        QVERIFY(liveSetupModel->rowCount() > 0);
        QVERIFY(analyzeSetupModel->rowCount() > 0);
        QCOMPARE(int(deviceProfile.deviceCode), 1);
        QVERIFY(dynoSettings);
        QCOMPARE(dynoSettings, window->form()->settings->getDynoSettings());
        // The dyno pages are hidden: their declaration waits until the window is up.
        QVERIFY(!dynoSettings->isInitialized());

        const int desktopLine = lineIndex("!!! DESKTOP BUILD AND RUN !!! no real MCU for you");
        QVERIFY(desktopLine >= 0);
        // The line must be missing at this point. A later test provokes it on purpose, and since
        // the log is never cleared, this check has to run before that one.
        QCOMPARE(lineIndex("MainUI constructor second stage called twice."), -1);
    }

    // The SETTINGS pages the first screen does not show come after it, in their places, and
    // still reach a shown window's minimum size (the report editor's is the widest).
    void settingsPagesAfterFirstScreen()
    {
        Ui_UI* ui = window->form();
        Settings* settings = ui->settings;
        // These checks hold only while the delayed stage is still pending, so no earlier test may
        // show the window and wait.
        QVERIFY(!window->isDelayedStageDone());
        QVERIFY(!settings->hasLaterPages());
        QVERIFY(!settings->findChild<QCheckBox*>("checkBox_settings_selectLastRunInAnalyze"));
        // Nor the loaded-runs table of ANALYZE: it comes with the desktops.
        QVERIFY(ui->analyze->loadedRuns());
        QVERIFY(!ui->analyze->runTable());
        // Starts far below the minimum size, so the width checks further down can pass only if the
        // window has grown.
        window->resize(300, 200);
        window->show();
        // Runs the event loop for up to two seconds, which gives the delayed stage the chance to
        // run.
        QTRY_VERIFY_WITH_TIMEOUT(window->isDelayedStageDone(), 2000);
        QVERIFY(settings->hasLaterPages());
        QStringList labels;
        for (int i = 0; i < settings->count(); ++i)
            labels << settings->tabText(i);
        // Compares the first seven tabs; any that follow are left out of the comparison.
        QCOMPARE(labels.mid(0, 7),
                 QStringList({"Project", "Power correction", "Watermark", "Report editor", "Online services", "Misc",
                              "About"}));
        QCOMPARE(settings->widget(2)->metaObject()->className(), "WatermarkWidget");
        QCOMPARE(settings->widget(2)->property("acmKey").toString(), QString("settings_watermark"));
        QCOMPARE(settings->widget(3), settings->reportEditor);
        QVERIFY(settings->widget(5)->findChild<QCheckBox*>("checkBox_settings_selectLastRunInAnalyze"));
        QCOMPARE(settings->widget(5)->property("acmKey").toString(), QString("settings_misc"));
        QCOMPARE(settings->widget(6)->objectName(), QString("plainTextEdit_settings_about"));
        // The window was set to 300 pixels, so a hint above that makes the last width check a real
        // test of growth.
        QVERIFY(settings->reportEditor->minimumSizeHint().width() > 300);
        // The new minimum takes effect through the layout, possibly some events later, hence the
        // retry. The next check can then compare at once.
        QTRY_VERIFY(ui->tabWidget_main->width() >= ui->tabWidget_main->minimumSizeHint().width());
        QVERIFY(ui->tabWidget_main->width() >= settings->reportEditor->minimumSizeHint().width());

        QTRY_VERIFY(ui->analyze->runTable());
        QCOMPARE(ui->analyze->widget(0), static_cast<QWidget*>(ui->analyze->runTable()));
        QCOMPARE(ui->analyze->runTable()->model(), static_cast<QAbstractItemModel*>(ui->analyze->loadedRuns()));
        // The Misc page came after the tab's init: its font size still reaches the table.
        auto* fontSize = settings->findChild<QSpinBox*>("spinBox_analyzeRunTableContentFontSize");
        QVERIFY(fontSize);
        // Setting a spin box to the value it already has emits no signal, so a different one is
        // picked: 20 becomes 21, anything else becomes 20.
        fontSize->setValue(fontSize->value() == 20 ? 21 : 20);
        QCOMPARE(ui->analyze->runTable()->font().pointSize(), fontSize->value());
        // Hidden again, so the tests that need a visible window show it themselves.
        window->hide();
    }

    void secondStageRanInsideConstructorDelayedLater()
    {
        QVERIFY(window->isSecondStageDone());
        QVERIFY(AbstractDynoSettingsSchema::global());
        // Its first reader declares the dyno settings.
        QVERIFY(AbstractDynoSettingsSchema::global()->hasSetting(50));
        QVERIFY(dynoSettings->isInitialized());
        QVERIFY(window->findChild<QTimer*>("ambientTimer"));
        QVERIFY(window->findChild<QTimer*>("autoCalibrationTimer"));
        QTRY_VERIFY_WITH_TIMEOUT(window->isDelayedStageDone(), 2000);

        // The signal is sent once more by hand. The second stage has to notice the repeat and log
        // it instead of running again.
        emit dynoSettings->signal_settingsReady();
        QVERIFY(lineIndex("MainUI constructor second stage called twice.") >= 0);
        // A second run would have left two timers with this name.
        QCOMPARE(window->findChildren<QTimer*>("ambientTimer").size(), 1);
    }

    void tabSetAndForm()
    {
        Ui_UI* ui = window->form();
        QCOMPARE(ui->tabWidget_main->objectName(), QString("tabWidget_main"));
        QCOMPARE(ui->tabWidget_main->count(), 3);
        QCOMPARE(ui->tabWidget_main->widget(Ui_UI::ProjectsTab), static_cast<QWidget*>(ui->projects));
        QCOMPARE(ui->tabWidget_main->widget(Ui_UI::AnalyzeTab), static_cast<QWidget*>(ui->analyze));
        QCOMPARE(ui->tabWidget_main->widget(Ui_UI::SettingsTab), static_cast<QWidget*>(ui->settings));
        QCOMPARE(ui->tabWidget_main->tabText(0), QString("PROJECTS"));
        QCOMPARE(ui->tabWidget_main->tabText(2), QString("SETTINGS"));
        QCOMPARE(ui->statusbar->maximumHeight(), 30);
        // The corner holds a container widget rather than the button itself, so the comparison is
        // with the button's parent.
        QCOMPARE(ui->tabWidget_main->cornerWidget(Qt::TopRightCorner), ui->printButton->parentWidget());
        QCOMPARE(ui->comboBox_analyze_masterChannel->objectName(), QString("comboBox_analyze_masterChannel"));
        QCOMPARE(ui->comboBox_analyze_masterChannel->count(), 3);
        QCOMPARE(ui->comboBox_analyze_masterChannel->itemText(2), QString("Time"));
        QCOMPARE(ui->printButton->text(), QString("Save as Image / PDF / Print / Email"));
    }

    void projectDatabaseOpened()
    {
        // With false as the second argument the lookup does not open the connection, so isOpen
        // reports what the window itself has done.
        QSqlDatabase database = QSqlDatabase::database(MainUI::databaseConnectionName(), false);
        QVERIFY(database.isValid());
        QVERIFY(database.isOpen());
        QCOMPARE(database.driverName(), QString("QSQLITE"));
        QCOMPARE(database.databaseName(), MySettings::instance().settingsDir.filePath("projects2.db"));
    }

    // Activating a project, by its button or a double-click in the projects table, brings ANALYZE forward.
    void projectActivationShowsAnalyze()
    {
        Ui_UI* ui = window->form();
        QTRY_VERIFY_WITH_TIMEOUT(window->isDelayedStageDone(), 2000);
        ui->tabWidget_main->setCurrentIndex(Ui_UI::ProjectsTab);
        // Emitting the signal directly tests the connection alone and works whether or not the
        // button is enabled.
        emit ui->projects->activateButton->clicked();
        QCOMPARE(ui->tabWidget_main->currentIndex(), int(Ui_UI::AnalyzeTab));
        // Back to PROJECTS, so that the double-click has to switch the tab by itself.
        ui->tabWidget_main->setCurrentIndex(Ui_UI::ProjectsTab);
        emit ui->projects->projectsView->signal_doubleClicked(0);
        QCOMPARE(ui->tabWidget_main->currentIndex(), int(Ui_UI::AnalyzeTab));
        ui->tabWidget_main->setCurrentIndex(Ui_UI::ProjectsTab);
    }

    void cornerWidgetsFollowTab_data()
    {
        // Each row gives a tab index and whether the correction standard, the master channel and
        // the print button show there. ANALYZE has all three, SETTINGS keeps the correction
        // standard and PROJECTS has none.
        QTest::addColumn<int>("tab");
        QTest::addColumn<bool>("standard");
        QTest::addColumn<bool>("master");
        QTest::addColumn<bool>("print");
        QTest::newRow("projects") << 0 << false << false << false;
        QTest::newRow("analyze") << 1 << true << true << true;
        QTest::newRow("settings") << 2 << true << false << false;
    }

    void cornerWidgetsFollowTab()
    {
        QFETCH(int, tab);
        QFETCH(bool, standard);
        QFETCH(bool, master);
        QFETCH(bool, print);
        Ui_UI* ui = window->form();
        window->show();
        // Selecting the current tab again emits no change, so the test first goes to another one:
        // row 0 arrives from tab 1, rows 1 and 2 arrive from tab 0.
        ui->tabWidget_main->setCurrentIndex(tab == 0 ? 1 : 0);
        ui->tabWidget_main->setCurrentIndex(tab);
        // isVisibleTo asks whether the widget would show if the window did, so the result does not
        // depend on the window really being on screen.
        QCOMPARE(ui->correctionStandardCombo->isVisibleTo(window.get()), standard);
        QCOMPARE(ui->comboBox_analyze_masterChannel->isVisibleTo(window.get()), master);
        QCOMPARE(ui->printButton->isVisibleTo(window.get()), print);
    }

    void analyzeLabel_data()
    {
        QTest::addColumn<bool>("highlight");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QColor>("color");
        // A default QColor is invalid, which is also what the tab bar returns for a tab without a
        // colour of its own. Going back to the plain label must therefore clear the highlight
        // colour too.
        QTest::newRow("plain") << false << QString("ANALYZE") << QColor();
        QTest::newRow("highlighted") << true << QString::fromUtf8("▶▶▶ ANALYZE ◀◀◀") << AppColors::okTextColor;
    }

    void analyzeLabel()
    {
        QFETCH(bool, highlight);
        QFETCH(QString, label);
        QFETCH(QColor, color);
        window->slot_updateAnalyzeTabLabel(highlight);
        QTabWidget* tabs = window->form()->tabWidget_main;
        QCOMPARE(tabs->tabText(Ui_UI::AnalyzeTab), label);
        QCOMPARE(tabs->tabBar()->tabTextColor(Ui_UI::AnalyzeTab), color);
    }

    void runCountGrowthHighlights()
    {
        // The first count is above the second here, which must highlight the tab; the reversed
        // pair below must bring the plain label back.
        emit window->form()->analyze->loadedRuns()->signal_runCountChanged(1, 0);
        QVERIFY(window->form()->tabWidget_main->tabText(Ui_UI::AnalyzeTab).startsWith(QString::fromUtf8("▶▶▶")));
        emit window->form()->analyze->loadedRuns()->signal_runCountChanged(0, 1);
        QCOMPARE(window->form()->tabWidget_main->tabText(Ui_UI::AnalyzeTab), QString("ANALYZE"));
    }

    void printWithoutTemplates()
    {
        // The report folder starts with the built-in templates; with none left the button says so.
        const QDir folder = window->reportEditor()->reportFolder();
        // entryList returns bare file names, so each one is joined with the folder again. The
        // templates stay deleted for the tests that follow.
        for (const QString& name : folder.entryList({QStringLiteral("*.html")}, QDir::Files))
            QVERIFY(QFile::remove(folder.filePath(name)));
        // Set up before the click, so that the message raised by it is caught and counted.
        MessageCapture capture;
        window->form()->printButton->click();
        QCOMPARE(capture.errorCount(), 1);
        QCOMPARE(capture.lastText(), QString("No print templates available"));
    }

    // The second stage starts the GPIO poll; closing the window cleans the pins up once.
    void gpioRunsUntilClosed()
    {
        QTimer* timer = gpio.updateTimer();
        QVERIFY(timer);
        QVERIFY(timer->isActive());
        QCOMPARE(timer->interval(), 10);
        // The poll has been running since start-up, so only growth from this number shows that it
        // is still alive.
        const int polls = gpioPort.count(QStringLiteral("poll"));
        QTRY_VERIFY(gpioPort.count(QStringLiteral("poll")) > polls);
        QCOMPARE(gpioPort.count(QStringLiteral("cleanup")), 0);
        window->show();
        QVERIFY(window->close());
        QCOMPARE(gpioPort.count(QStringLiteral("cleanup")), 1);
        // The whole list is compared, not just a count: cleanup is the one output call expected
        // from a window in which no test has switched a pin.
        QVERIFY(gpioPort.outputCalls() == QStringList({"cleanup"}));
    }

    void unixSignalClosesWindow()
    {
        UnixSignalWatcher watcher;
        connect(&watcher, &UnixSignalWatcher::signal_unixSignal, window.get(), &MainUI::slot_unixSignal);
        // Must succeed before the signal is raised: by default SIGTERM ends the process, and the
        // test run with it. If watch fails, the test returns here.
        QVERIFY(watcher.watch({SIGTERM}));
        window->show();
        QVERIFY(window->isVisible());
        // The spy has to exist before the signal is raised, or it could miss the close.
        QSignalSpy closing(window.get(), &MainUI::signal_closeSignal);
        ::raise(SIGTERM);
        // The window reacts while the event loop runs, so the test waits up to two seconds for
        // exactly one close signal.
        QTRY_COMPARE_WITH_TIMEOUT(closing.size(), 1, 2000);
        QVERIFY(!window->isVisible());
        // The line carries the number of the signal; SIGTERM is 15, so the text is "Unix signal 15
        // received".
        QVERIFY(lineIndex(QString("Unix signal %1 received").arg(SIGTERM)) >= 0);
    }
};

VARNIX_TEST_MAIN(TstMainWindow)
#include "tst_mainwindow.moc"

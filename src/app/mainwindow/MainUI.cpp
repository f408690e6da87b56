#include "app/mainwindow/MainUI.h"

#include "analysis/AnalysisModule.h"
#include "analysis/AnalyzeWidget.h"
#include "analysis/LoadedRunListModel.h"
#include "app/DynoApplication.h"
#include "app/MySettings.h"
#include "app/StartupStages.h"
#include "app/mainwindow/Ui_UI.h"
#include "app/mainwindow/Modules.h"
#include "app/migration/SettingsMigration.h"
#include "channels/DeviceProfile.h"
#include "dyno/DynoSettings.h"
#include "dyno/PowerCorrectionSetup.h"
#include "dyno/Settings.h"
#include "dyno/WatermarkWidget.h"
#include "dyno/rpiGPIO.h"
#include "lib/Globals.h"
#include "lib/RegularFile.h"
#include "lib/Tools.h"
#include "lib/Units.h"
#include "lib/ui/AppColors.h"
#include "lib/ui/AppIcons.h"
#include "lib/ui/DeferredIconEngine.h"
#include "lib/ui/EditorLinks.h"
#include "lib/ui/LayoutSettling.h"
#include "projects/ProjectDatabaseCheck.h"
#include "projects/ProjectListModel.h"
#include "projects/ProjectSettings.h"
#include "projects/Projects.h"
#include "projects/RunListModel.h"
#include "reports/OnlineServices.h"
#include "reports/ReportEditor.h"
#include "runs/AbstractDynoSettingsSchema.h"
#include "runs/OpenedRunsManager.h"
#include "widgets/menu/MyMenu.h"
#include "widgets/numbers/DelayedSpinBox.h"
#include "widgets/sqlview/MySQLTableView.h"
#include "widgets/statusbar/Statusbar.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateTime>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QImage>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QSpinBox>
#include <QSqlDatabase>
#include <QSqlError>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>

namespace {
// The user's own name, style and icon files: what is not a regular file (a FIFO
// would stop the start) is said and left out, and so is one far larger than
// such a file ever is (a style sheet of 50 MB held the window back 17 s).
constexpr qint64 appNameSizeCap = qint64(64) << 10;
constexpr qint64 styleSheetSizeCap = qint64(1) << 20;
constexpr qint64 windowIconSizeCap = qint64(4) << 20;

QString readTextFile(const QString& path, qint64 sizeCap, bool* read = nullptr)
{
    QByteArray content;
    QString error;
    const bool done = QFileInfo::exists(path) && RegularFile::read(path, &content, &error, sizeCap);
    if (!error.isEmpty())
        showError(error);
    if (read)
        *read = done;
    return QString::fromUtf8(content);
}

QIcon builtInWindowIcon()
{
    return QIcon(new DeferredIconEngine(QStringLiteral(":/resources/icons/VX_32.png"), "png"));
}

QIcon windowIconFrom(const QString& path)
{
    QString error;
    const QImage image = RegularFile::readImage(path, &error, windowIconSizeCap);
    if (image.isNull()) {
        showError(error);
        return builtInWindowIcon();
    }
    return QIcon(QPixmap::fromImage(image));
}
} // namespace

MainUI::MainUI(QWidget* parent)
    : QMainWindow(parent)
{
    mainWindow = this;
    MySettings& settings = MySettings::instance();

    const QString appNamePath = settings.settingsDir.filePath(QStringLiteral("appName.txt"));
    appName = readTextFile(appNamePath, appNameSizeCap).trimmed();
    if (appName.isEmpty())
        appName = QStringLiteral("Varnix");

    qDebug() << "!!! DESKTOP BUILD AND RUN !!! no real MCU for you";

    if (dynoApplication) {
        connect(dynoApplication, &DynoApplication::signal_globalKeyPress, this, &MainUI::slot_globalKeyPress);
        connect(dynoApplication, &DynoApplication::signal_globalKeyRelease, this, &MainUI::slot_globalKeyRelease);
    }

    QApplication::setKeyboardInputInterval(2000);
    QApplication::setWheelScrollLines(2);

    const QString stylePath = settings.settingsDir.filePath(QStringLiteral("style.css"));
    bool styleRead = false;
    const QString styleSheet = readTextFile(stylePath, styleSheetSizeCap, &styleRead);
    if (styleRead) {
        setStyleSheet(styleSheet);
        AppColors::useStyleSheets = true;
        AppColors::updateFromMainWindowPalette();
    }
    StartupStages::mark("window preamble");

    settings.loadTranslation();
    Units::init();
    Modules::install();
    Modules::extensionsInitialised();
    // The graphs of the desktops connect to controls of SETTINGS pages that are built
    // after the first screen: whatever builds the desktops first gets those pages too.
    {
        auto& factory = AnalyzeWidget::desktopManagerFactory();
        const auto installed = factory.set(nullptr);
        const QPointer<MainUI> window(this);
        factory.set([window, installed](AnalyzeWidget* tab) -> QWidget* {
            if (window)
                window->ensureSettingsPages();
            return installed ? installed(tab) : nullptr;
        });
    }
    StartupStages::mark("units and modules");
    settings.initEnumTexts();
    SettingsMigration(settings).run();
    StartupStages::mark("settings migration");
    // The named and user icons appear in ANALYZE and the SETTINGS dialogs only:
    // loaded once the first screen is up (ensureIcons). The theme fallbacks are
    // for the print button built below.
    AppIcons::installThemeFallbacks();
    StartupStages::mark("icons");

    // Before the tabs: the first text they measure waits for the font database,
    // which fills on another thread meanwhile.
    openDatabase();
    StartupStages::mark("project database");

    ui = new Ui_UI;
    ui->setupUi(this);
    projectListModel->setProgressWidget(ui->statusbar->progressWidget);
    StartupStages::mark("tabs built");
    buildCornerWidget();

    const QString iconPath = settings.settingsDir.filePath(QStringLiteral("icon.png"));
    setWindowIcon(QFile::exists(iconPath) ? windowIconFrom(iconPath) : builtInWindowIcon());
    setWindowTitle(QStringLiteral("%1 - %2").arg(appName, settings.currentVersion.text()));

    DynoSettings* registry = ui->settings->getDynoSettings();
    connect(registry, &DynoSettings::signal_settingsReady, this, &MainUI::slot_afterSettingsReady,
            Qt::DirectConnection);

    resize(1200, 800); // first start: nothing stored yet
    settings.restoreMainWindow(this, ui->tabWidget_main);

    auto* closeShortcut = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_F4), this);
    closeShortcut->setContext(Qt::WindowShortcut);
    connect(closeShortcut, &QShortcut::activated, this, &QWidget::close);
    auto* printShortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_P), this);
    printShortcut->setContext(Qt::WindowShortcut);
    connect(printShortcut, &QShortcut::activated, this, [this] { reportEditor()->slot_print(); });
    auto* unlockShortcut = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_Backspace), this);
    unlockShortcut->setContext(Qt::WindowShortcut);
    connect(unlockShortcut, &QShortcut::activated, this, &MainUI::slot_unlockCustomScript);

    StartupStages::mark("window restored");

    deviceProfile.setDeviceCode(1);
    // The dyno settings pass builds hidden SETTINGS pages only: it waits for its first
    // reader or for the idle time after the window is shown (slot_delayedInit).
    // The setup files were parsed while the tabs were built; the channels below read them.
    settings.finishChannelSetups();
    registry->initChannels();
    runSecondStage();
    StartupStages::mark("second stage");
}

MainUI::~MainUI()
{
    std::optional<int> lastProject = ui->projects ? ui->projects->lastProjectId() : std::nullopt;
    if (projectListModel)
        lastProject = projectListModel->getActiveProjectId();
    MySettings::instance().saveOnExit(this, ui->tabWidget_main, lastProject);
    // The models use the connection closed below.
    delete runListModel;
    delete projectListModel;
    // The registry goes with the SETTINGS tab; run files must not reach it afterwards.
    AbstractDynoSettingsSchema::setGlobal(nullptr);
    if (mainForm == ui)
        mainForm = nullptr;
    delete ui;
    ui = nullptr;
    {
        QSqlDatabase database = QSqlDatabase::database(databaseConnectionName(), false);
        if (database.isValid())
            database.close();
    }
    QSqlDatabase::removeDatabase(databaseConnectionName());
    if (mainWindow == this)
        mainWindow = nullptr;
}

void MainUI::buildCornerWidget()
{
    auto* corner = new QWidget(this);
    auto* layout = new QHBoxLayout(corner);
    layout->setContentsMargins(2, 0, 2, 0);
    layout->setSpacing(2);

    ui->correctionStandardCombo = new QComboBox(corner);
    if (auto* standard = ui->settings->findChild<QComboBox*>(QStringLiteral("comboBox_settings_powerCorrection")))
        linkComboBoxes(standard, ui->correctionStandardCombo, true);
    layout->addWidget(ui->correctionStandardCombo);

    ui->comboBox_analyze_masterChannel = new QComboBox(corner);
    ui->comboBox_analyze_masterChannel->setObjectName(QStringLiteral("comboBox_analyze_masterChannel"));
    ui->comboBox_analyze_masterChannel->addItems({tr("Engine speed"), tr("Road speed"), tr("Time")});
    ui->comboBox_analyze_masterChannel->setToolTip(tr("Master channel"));
    layout->addWidget(ui->comboBox_analyze_masterChannel);

    ui->printButton = new QPushButton(AppIcons::themeIcon(QStringLiteral("document-print")),
                                      tr("Save as Image / PDF / Print / Email"), corner);
    connect(ui->printButton, &QPushButton::clicked, this, &MainUI::slot_printMenu);
    layout->addWidget(ui->printButton);

    ui->tabWidget_main->setCornerWidget(corner, Qt::TopRightCorner);
    connect(ui->tabWidget_main, &QTabWidget::currentChanged, this, &MainUI::slot_tabWidget_main_currentChanged);
}

void MainUI::setVisible(bool visible)
{
    QMainWindow::setVisible(visible);
    if (visible)
        settlePostedLayouts();
}

void MainUI::openDatabase()
{
    QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), databaseConnectionName());
    database.setDatabaseName(MySettings::instance().settingsDir.filePath(QStringLiteral("projects2.db")));
    if (!database.open()) {
        qDebug() << "Cannot open database" << database.lastError().text();
        showError(
            tr("Cannot open the project database %1:\n%2").arg(database.databaseName(), database.lastError().text()),
            this);
    }
    // open() takes any file: a damaged or locked one shows only at the first statement.
    const ProjectDatabaseCheck::Outcome outcome = ProjectDatabaseCheck::check(database, this);
    // The project and run list models of the PROJECTS tab open their tables on this connection,
    // the project table first: the run table connects to it.
    projectListModel = new ProjectListModel(this, database);
    runListModel = new RunListModel(this, database);
    ProjectDatabaseCheck::finish(database, outcome);
}

void MainUI::slot_afterSettingsReady()
{
    if (settingsTabBound) {
        qDebug() << "MainUI constructor second stage called twice.";
        return;
    }
    settingsTabBound = true;
    // The stored page may be one of the dyno pages, which exist from now on.
    MySettings::instance().bindTabWidget(ui->settings);
}

void MainUI::runSecondStage()
{
    if (secondStageDone) {
        qDebug() << "MainUI constructor second stage called twice.";
        return;
    }
    secondStageDone = true;

    ui->statusbar->start();
    Modules::settingsReady();
    openedRunsManager.setProgressWidget(ui->statusbar->progressWidget);
    // Bound before the loaded runs listen to it, so a recalculation reads the stored standard.
    ui->settings->powerCorrectionSetup->loadSettings();
    auto* ambientTimer = new QTimer(this);
    ambientTimer->setObjectName(QStringLiteral("ambientTimer"));
    connect(ambientTimer, &QTimer::timeout, this, &MainUI::slot_updateAmbientData);
    ambientTimer->start(1000);

    ui->analyze->setMasterChannelSelector(ui->comboBox_analyze_masterChannel);
    ui->analyze->setProgressWidget(ui->statusbar->progressWidget);
    ui->analyze->init(true); // the loaded-runs table with the desktops, after the first screen
    AnalysisModule::install(ui->analyze);
    LoadedRunListModel* loadedRuns = ui->analyze->loadedRuns();
    connect(loadedRuns, &LoadedRunListModel::signal_runCountChanged, this, &MainUI::slot_loadedRunCountChanged);
    if (auto* standard = ui->settings->findChild<QComboBox*>(QStringLiteral("comboBox_settings_powerCorrection")))
        connect(standard, &QComboBox::currentIndexChanged, loadedRuns, &LoadedRunListModel::slot_recalculate);
    connectLaterSettingsPages();
    if (runListModel)
        connect(runListModel, &QAbstractItemModel::headerDataChanged, loadedRuns,
                &LoadedRunListModel::slot_runListModelHeaderChanged);

    emit ui->tabWidget_main->currentChanged(ui->tabWidget_main->currentIndex());

    gpio.init();
    MySettings::instance().checkDiskSpace();

    auto* calibrationTimer = new QTimer(this);
    calibrationTimer->setObjectName(QStringLiteral("autoCalibrationTimer"));
    connect(calibrationTimer, &QTimer::timeout, this, &MainUI::slot_autoCalibrateLoadCell);
    calibrationTimer->start(1000);

    QTimer::singleShot(100, this, &MainUI::slot_delayedInit);
}

void MainUI::slot_delayedInit()
{
    if (delayedStageDone)
        return;
    delayedStageDone = true;
    ensureSettingsPages();
    ensureIcons();
    ui->settings->watermarkWidget->loadSettings();
    // The customisation files decide which columns the tables show and in which units.
    if (auto* projectSettings = findChild<ProjectSettings*>())
        projectSettings->loadCustomization(projectListModel, runListModel);
    ui->projects->restoreLastProject();
    if (runListModel)
        connect(runListModel, &RunListModel::signal_loadRuns, this, &MainUI::slot_loadRuns);
    connect(ui->projects->runsView, &MySQLTableView::signal_doubleClicked, this, &MainUI::slot_loadRun);
    // After the tab's own activation, which these signals reach first.
    connect(ui->projects->activateButton, &QPushButton::clicked, this, &MainUI::slot_projectActivatedByUser);
    connect(ui->projects->projectsView, &MySQLTableView::signal_doubleClicked, this,
            &MainUI::slot_projectActivatedByUser);
    // Once the window is up, so nothing that reads the dyno settings or the desktops waits for them later.
    QTimer::singleShot(0, ui->settings->getDynoSettings(), &DynoSettings::declareIfNeeded);
    QTimer::singleShot(0, ui->analyze, &AnalyzeWidget::ensureDesktops);
}

void MainUI::connectLaterSettingsPages()
{
    LoadedRunListModel* loadedRuns = ui->analyze->loadedRuns();
    if (!loadedRuns || !ui->settings->hasLaterPages())
        return;
    // Unique: the tab's own init connects the font size too when the page stood before it.
    if (auto* rate = ui->settings->findChild<DelayedSpinBox*>(QStringLiteral("spinBox_settings_resampleFrequency")))
        connect(rate, &DelayedSpinBox::signal_delayedValueChanged, loadedRuns,
                &LoadedRunListModel::slot_sampleRateChanged, Qt::UniqueConnection);
    if (auto* fontSize = ui->settings->findChild<QSpinBox*>(QStringLiteral("spinBox_analyzeRunTableContentFontSize")))
        connect(fontSize, &QSpinBox::valueChanged, ui->analyze, &AnalyzeWidget::slot_updateTableValueFontSize,
                Qt::UniqueConnection);
}

void MainUI::ensureSettingsPages()
{
    if (reports)
        return;
    // Watermark, Misc and About first, as they stood before the pages below were made.
    ui->settings->buildLaterPages();
    connectLaterSettingsPages();
    // The print button and Ctrl+P print through the report editor. The e-mail page is the
    // program's one sender; its templates read the loaded runs.
    reports = new ReportEditor(ui->settings);
    reports->setAnalyzeTab(ui->analyze);
    reports->setProgressWidget(ui->statusbar->progressWidget);
    auto* mail = new OnlineServices(ui->settings);
    mail->setReportSource(reports->source());
    ui->settings->setPages(new ProjectSettings(ui->settings), reports, mail);
    // Pages added to a hidden tab do not reach the window's minimum size by themselves
    // (the report editor's widens it): tell the tab and the main tabs.
    ui->settings->updateGeometry();
    ui->tabWidget_main->updateGeometry();
}

ReportEditor* MainUI::reportEditor()
{
    ensureSettingsPages();
    return reports;
}

void MainUI::ensureIcons()
{
    if (iconsLoaded)
        return;
    iconsLoaded = true;
    AppIcons::load();
}

void MainUI::slot_unixSignal(int signal)
{
    qDebug() << "Unix signal" << signal << "received";
    // Nobody may be there to answer a box about what could not be saved on the way out.
    setMessagesUnattended(true);
    close();
}

void MainUI::slot_activeProjectChanged() { }

void MainUI::slot_projectActivatedByUser()
{
    // This edition has no RUN tab: an activated project's runs are analysed next.
    ui->tabWidget_main->setCurrentIndex(Ui_UI::AnalyzeTab);
}

void MainUI::slot_showError(QString text)
{
    showError(text, this);
}

void MainUI::slot_loadedRunCountChanged(int newRunCount, int previousRunCount)
{
    // The loaded-runs table shows the visibility and video icons.
    ensureIcons();
    slot_updateAnalyzeTabLabel(previousRunCount < newRunCount);
    if (runListModel)
        runListModel->refreshBackground();
}

void MainUI::slot_updateAnalyzeTabLabel(bool highlight)
{
    const int runs = ui->analyze->loadedRuns() ? ui->analyze->loadedRuns()->rowCount() : 0;
    QString label = tr("ANALYZE");
    if (runs > 0)
        label += QStringLiteral(" (%1)").arg(runs);
    if (highlight)
        label = QStringLiteral("\u25B6\u25B6\u25B6 ") + label + QStringLiteral(" \u25C0\u25C0\u25C0");
    ui->tabWidget_main->setTabText(Ui_UI::AnalyzeTab, label);
    ui->tabWidget_main->tabBar()->setTabTextColor(Ui_UI::AnalyzeTab, highlight ? AppColors::okTextColor : QColor());
}

void MainUI::slot_loadRuns(QList<int> rows)
{
    if (!runListModel || !ui->analyze->loadedRuns())
        return;
    QStringList fileNames;
    for (int row : std::as_const(rows))
        if (row >= 0)
            fileNames << runFileToLoad(row);
    // One message names every run that is open already.
    ui->analyze->loadedRuns()->loadRuns(fileNames);
}

void MainUI::slot_loadRun(int row)
{
    if (!runListModel || row < 0 || !ui->analyze->loadedRuns())
        return;
    ui->analyze->loadedRuns()->loadRun(runFileToLoad(row), true);
}

QString MainUI::runFileToLoad(int row)
{
    const int projectId = runListModel->dataRawByRowAndId(row, RunField_projectId).toInt();
    // Using a project's run keeps the project editable; the active project stays.
    if (projectListModel) {
        const int projectRow = projectListModel->getRowByProjectId(projectId);
        if (projectRow >= 0)
            projectListModel->setDataRawByRowAndId(projectRow, ProjectField_lastAccessTimestamp,
                                                   QVariant(QDateTime::currentMSecsSinceEpoch()));
    }
    return runListModel->dataRawByRowAndId(row, RunField_filename).toString();
}

void MainUI::slot_dynoTypeChanged() { }
void MainUI::slot_pushButton_analyzeLastRun_clicked() { }
void MainUI::slot_updateAmbientData() { }
void MainUI::slot_autoCalibrateLoadCell() { }
void MainUI::slot_unlockCustomScript() { }
void MainUI::slot_globalKeyPress(QKeyEvent*) { }
void MainUI::slot_globalKeyRelease(QKeyEvent*) { }

void MainUI::slot_tabWidget_main_currentChanged(int index)
{
    if (index != Ui_UI::ProjectsTab)
        ensureIcons();
    if (index == Ui_UI::SettingsTab)
        ensureSettingsPages();
    ui->correctionStandardCombo->setVisible(index == Ui_UI::AnalyzeTab || index == Ui_UI::SettingsTab);
    ui->comboBox_analyze_masterChannel->setVisible(index == Ui_UI::AnalyzeTab);
    ui->printButton->setVisible(index == Ui_UI::AnalyzeTab);
    if (index != Ui_UI::AnalyzeTab)
        return;
    slot_updateAnalyzeTabLabel(false);
    if (ui->analyze->loadedRuns() && ui->analyze->loadedRuns()->takeNewRunLoadedFlag()) {
        ui->analyze->scrollLoadedRunsToBottom(MySettings::instance().checkBoxChecked(
            ui->settings, QStringLiteral("checkBox_settings_selectLastRunInAnalyze"), false));
    }
    ui->analyze->raiseDetachedDesktops();
}

void MainUI::slot_printMenu()
{
    ensureSettingsPages();
    MyMenu menu(this);
    reports->fillTemplateMenu(&menu);
    const QList<QAction*> actions = menu.actions();
    if (actions.isEmpty()) {
        showError(tr("No print templates available"), this);
        return;
    }
    if (actions.size() == 1) {
        reports->slot_print();
        return;
    }
    QAction* chosen = menu.exec(ui->printButton->mapToGlobal(QPoint(0, ui->printButton->height())));
    if (!chosen)
        return;
    reports->setCurrentTemplate(chosen->text());
    reports->slot_print();
}

void MainUI::closeEvent(QCloseEvent* event)
{
    gpio.cleanup();
    emit signal_closeSignal();
    event->accept();
}

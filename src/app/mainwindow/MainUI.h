#pragma once
// The one main window. Its constructor is the second half of start-up: it loads
// translation, units, channel setups and enumeration texts, migrates the settings,
// builds the PROJECTS / ANALYZE / SETTINGS tabs, opens the project database,
// restores the window, declares the dyno settings and runs the later stages.

#include <QList>
#include <QMainWindow>
#include <QString>

class QKeyEvent;
class ReportEditor;
class Ui_UI;

class MainUI : public QMainWindow
{
    Q_OBJECT
public:
    explicit MainUI(QWidget* parent = nullptr);
    ~MainUI() override;

    // Settles the layouts once shown, so the first expose paints the final layout.
    void setVisible(bool visible) override;

    Ui_UI* form() const { return ui; }
    // Built with the other SETTINGS pages of later subsystems on first use.
    ReportEditor* reportEditor();
    const QString& applicationName() const { return appName; }
    bool isSecondStageDone() const { return secondStageDone; }
    bool isDelayedStageDone() const { return delayedStageDone; }

    // The connection name and file of the project and run database.
    static QString databaseConnectionName() { return QStringLiteral("projects2.db"); }

signals:
    void signal_closeSignal();

public slots:
    void slot_unixSignal(int signal);
    void slot_activeProjectChanged();
    void slot_projectActivatedByUser();
    void slot_showError(QString text);
    void slot_loadedRunCountChanged(int newRunCount, int previousRunCount);
    void slot_updateAnalyzeTabLabel(bool highlight = false);
    void slot_afterSettingsReady();
    void slot_loadRuns(QList<int> rows);
    void slot_loadRun(int row);
    void slot_dynoTypeChanged();
    void slot_pushButton_analyzeLastRun_clicked();
    void slot_updateAmbientData();
    void slot_autoCalibrateLoadCell();
    void slot_unlockCustomScript();
    void slot_tabWidget_main_currentChanged(int index);
    void slot_delayedInit();
    void slot_globalKeyPress(QKeyEvent* event);
    void slot_globalKeyRelease(QKeyEvent* event);
    void slot_printMenu();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildCornerWidget();
    void openDatabase();
    void runSecondStage();
    // The icon library, once: after the first screen, or when a screen that shows icons comes first.
    void ensureIcons();
    // The SETTINGS pages the first screen does not show (watermark, report editor,
    // e-mail, project, misc, about): once the first screen is up (the delayed stage),
    // or earlier when SETTINGS is shown, one is used or the desktops are built.
    void ensureSettingsPages();
    // Connects the loaded runs and the ANALYZE tab to the Misc page, once both stand.
    void connectLaterSettingsPages();
    // The file of the runs table's row; its project counts as used now.
    QString runFileToLoad(int row);

    QString appName;
    bool secondStageDone = false;
    bool settingsTabBound = false;
    bool delayedStageDone = false;
    bool iconsLoaded = false;
    Ui_UI* ui = nullptr;
    ReportEditor* reports = nullptr;
};

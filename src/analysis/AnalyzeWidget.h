#pragma once
// The ANALYZE tab: the loaded-runs table above, the analysis desktops below.
// Owns the loaded-runs model with its controller and the five hidden setups of the main compare
// graph, follows the master-channel selection (engine speed, road speed,
// time) and the table font-size setting, and translates the master channel
// into channel ids, setups and vector keys.
//
// The desktop manager lives in a later library: the main window registers a
// factory for it (desktopManagerFactory) before init; without one an empty
// placeholder stands below the table.

#include "lib/Hook.h"

#include "widgets/statusbar/ProgressWidget.h"

#include <QComboBox>
#include <QPointer>
#include <QSplitter>

class ChannelSetup;
class LoadedRunListController;
class LoadedRunListModel;
class LoadedRunsViewDelegate;
class QTableView;
class RunData;

class AnalyzeWidget : public QSplitter
{
    Q_OBJECT

public:
    // Creates the desktop manager (analysis mode, the tab as parent) with its
    // desktops loaded. The widget it returns is what every walk over analysis
    // widgets searches; it should offer the invokable "raiseDetachedDesktops".
    static Hook<QWidget*(AnalyzeWidget* tab)>& desktopManagerFactory();

    explicit AnalyzeWidget(QWidget* parent = nullptr);
    ~AnalyzeWidget() override;

    // Handed over by the main window before init.
    void setMasterChannelSelector(QComboBox* selector);
    void setProgressWidget(ProgressWidget* widget);

    // With `tableLater`, the loaded-runs table is built on the tab's first showing or
    // with the desktops (the main window's first screen does not show it); until then
    // runTable() is null and the model works without a view.
    void init(bool tableLater = false);
    void ensureRunTable();

    LoadedRunListModel* loadedRuns() const { return loadedRunsModel; }
    // The table's menus, run commands and choosers.
    LoadedRunListController* loadedRunsController() const { return runsController; }
    QTableView* runTable() const { return runTableView; }
    // The desktop manager, built on first use (the tab's first showing, a reader such
    // as the report, or the idle time after start-up); a placeholder holds its place
    // and the stored splitter sizes until then, and stays without a factory.
    QWidget* desktops();
    void ensureDesktops();

    ChannelSetup* masterChannelSetup(int kind) const;
    // The runs' own choice of the master channel (RunData::masterChannelIdOfKind).
    static int masterChannelId(int kind);
    static ChannelSetup* masterVectorSetup(int kind);
    static QString compareGraphVectorKey(const QString& setupKey);
    int masterChannelKind() const;

    // Clears the table's selection, optionally selects the last row, and shows it.
    void scrollLoadedRunsToBottom(bool selectLastRun);
    void raiseDetachedDesktops();

public slots:
    void slot_masterChannelChanged();
    void slot_updateTableValueFontSize(int size);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void initCompareGraphSetups();

    ChannelSetup* powerSetup = nullptr;
    ChannelSetup* torqueSetup = nullptr;
    ChannelSetup* engineSpeedSetup = nullptr;
    ChannelSetup* roadSpeedSetup = nullptr;
    ChannelSetup* timeSetup = nullptr;
    LoadedRunListModel* loadedRunsModel = nullptr;
    LoadedRunListController* runsController = nullptr;
    QWidget* desktopManager = nullptr;
    QTableView* runTableView = nullptr;
    int tableFontSize = 0;
    QPointer<QComboBox> masterSelector;
    QPointer<ProgressWidget> progressWidget;
    bool initialized = false;
    bool desktopsBuilt = false;
};

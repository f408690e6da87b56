#pragma once
// What the user does to the loaded-runs table beside the model: it holds the
// table's view (hides the columns the model marks hidden), is the view's event
// filter for the context menus and the Delete key, runs the dialogs of the run
// commands (details, dyno settings, range, the tools, CSV export, e-mail), the
// colour and line-style choosers, the inertia calibration tool, and starts the
// video player for the model's video double clicks. The model keeps the data.

#include <QList>
#include <QModelIndexList>
#include <QObject>
#include <QPointer>
#include <QStringList>

class LoadedRunListModel;
class MyMenu;
class QPoint;
class QTableView;
class QWidget;
class RunData;

class LoadedRunListController : public QObject
{
    Q_OBJECT

public:
    // `tab` (the ANALYZE tab) parents the tool windows and the choosers; the
    // view parents the other dialogs.
    LoadedRunListController(LoadedRunListModel* model, QWidget* tab, QObject* parent = nullptr);

    // The table showing the model: its hidden columns follow the model's, its
    // events come here and its double clicks go to the model.
    void setView(QTableView* view);
    QTableView* view() const { return tableView; }

    // The view's Delete key and context menus.
    bool eventFilter(QObject* watched, QEvent* event) override;
    // The menu a right click at that global position opens, built but not run; null without a view.
    MyMenu* contextMenuAt(const QPoint& globalPos);
    // Keys of the channels on the graph axis of an axis column (4 to 7) over the desktops' graphs.
    QStringList fftChannelKeys(int column) const;

    // ---- run commands ------------------------------------------------------------------
    void showRunDetails(int row);
    void showFftDialog(int row, const QString& channelKey);
    void showSpeedRatioDialog(int row);
    void showRollerSignalAnalyzer(int row);
    void showRunRangeDialog(int row);
    void editRunDynoSettings(int row);
    // "Export to CSV": options, target file, then the run's own export, which reports its own failures.
    void exportRunToCsv(int row);
    void updateRunWithCurrentSettings(int row);
    void loadDynoSettingsFromRun(int row);
    void sendRunFileByEmail(int row);
    void openInertiaCalibration(const QList<int>& rows);
    QWidget* inertiaCalibrationTool() const { return inertiaTool; }

    // ---- colour and line-style commands ----------------------------------------------------
    void setColorForCells(const QModelIndexList& cells);
    void setColorForColumns(const QList<int>& columns);
    void setColorForRows(const QList<int>& rows);
    void setLineStyleForCells(const QModelIndexList& cells);
    void setLineStyleForColumns(const QList<int>& columns);
    void setLineStyleForRows(const QList<int>& rows);
    int selectLineStyle(int currentStyle, bool* accepted);

private slots:
    // The inertia calibration tool ended (Ok, Cancel or its close button).
    void slot_inertiaToolClosed();
    void slot_columnVisibilityChanged(int column, bool visible);
    void slot_playVideo(RunData* run);

private:
    RunData* runAt(int row) const;
    void buildHeaderMenu(MyMenu* menu, int column);
    void buildCellMenu(MyMenu* menu, int row, int column, const QModelIndexList& cells, const QList<int>& rows,
                       const QList<int>& columns);

    QPointer<LoadedRunListModel> model;
    QPointer<QWidget> tab;
    QPointer<QTableView> tableView;
    // The open inertia calibration tool; runs of later commands join it.
    QPointer<QWidget> inertiaTool;
};

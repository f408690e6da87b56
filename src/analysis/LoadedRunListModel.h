#pragma once
// The runs loaded into the ANALYZE tab, one row each: the single source every
// analysis widget reads runs, their visibility, curve switches, colours and
// line styles from. Loads run files (closing the oldest at the configured
// limit), reorders them by sorting or dragging (both reload every run), keeps
// which columns are shown and printed, and relays the tracking-line position
// between widgets. The runs belong to the opened-runs registry.
//
// Colours and line styles belong to row positions, not to runs, and are kept in
// the settings file one row per key (see LoadedRunListModelColors.cpp).
//
// The model holds data and knows no widget: the table's view, menus, dialogs,
// choosers and the video player are LoadedRunListController's, the report's
// HTML tables LoadedRunListHtmlWriter's; callers use those classes directly.
// The tab tells it the master channel and shows its progress signal.

#include "analysis/LoadedRunListField.h"
#include "analysis/LoadedRunState.h"
#include "analysis/PlotAxis.h"
#include "runs/RunFieldCatalogue.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QStringList>
#include <functional>
#include <optional>

class ChannelSetup;
class QItemSelectionModel;
class QMimeData;
class RunData;

class LoadedRunListModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    static constexpr int StateRole = Qt::UserRole;    // 256
    static constexpr int SortRole = Qt::UserRole + 1; // 257
    static inline const QString MimeType = QStringLiteral("application/loadedRun");

    explicit LoadedRunListModel(QObject* parent);
    ~LoadedRunListModel() override;

    // ---- item model ---------------------------------------------------------
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    bool canDropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                         const QModelIndex& parent) const override;
    bool dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                      const QModelIndex& parent) override;
    Qt::DropActions supportedDropActions() const override;
    bool removeRows(int row, int count, const QModelIndex& parent = QModelIndex()) override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    // ---- runs ------------------------------------------------------------------
    // The loaded run, or null on every failure (a message was shown, or the
    // recalculation reported its own).
    RunData* loadRun(const QString& fileName, bool resetSortIndicator,
                     const std::optional<LoadedRunState>& state = std::nullopt);
    // loadRun of each file in turn, the sort indicator reset; the files loaded
    // already are named together in one message.
    void loadRuns(const QStringList& fileNames);
    void closeRun(const QString& fileName);
    void closeAllRuns();
    bool isRunLoaded(const QString& fileName) const;
    RunData* lastRun() const;
    RunData* runAt(int row) const;
    int rowOfRun(const RunData* run) const;
    // The rows a selection touches, each once, in selection order.
    static QList<int> selectedRunRows(const QItemSelectionModel* selection);
    // The file names of the runs in the given rows, sorted.
    QStringList sortedFileNames(const QList<int>& rows) const;
    // True when a dataChanged of this model brings new run data (colour-only changes do not).
    static bool isRunDataChange(const QModelIndex& topLeft, const QModelIndex& bottomRight, const QList<int>& roles);
    bool isRunVisible(int row) const;
    bool isColumnVisible(int column) const;
    bool isCellShown(int row, int column) const;
    static bool isColumnPrintable(int column);
    bool isColumnPrinted(int column) const;
    static LoadedRunListField loadedRunListFieldFromPlotAxis(PlotAxis axis);
    // Reads and clears the new-run-loaded flag.
    bool takeNewRunLoadedFlag();
    bool newRunLoadedFlag() const { return newRunLoaded; }
    void clearNewRunLoadedFlag() { newRunLoaded = false; }

    void setColumnVisible(int column, bool visible);
    void togglePrintColumn(int column);
    void setAxisMarkers(const QStringList& markers);
    void resetAxisMarkers();
    const QStringList& axisMarkers() const { return currentAxisMarkers; }
    void setRowAxisTexts(int row, const QStringList& texts);
    void notifyAxisTextsChanged();
    QList<ChannelSetup*> availableChannelSetups() const;
    void closeRows(QList<int> rows);
    void closeUnselectedRuns(const QList<int>& selectedRows);
    void closeInvisibleRuns();
    void setEngineSpeedSourceOfVisibleRuns(int source);
    void setEngineSpeedRatioOfVisibleRuns(double ratio);
    void setRangeOfVisibleRuns(int rangeKind, double from, double to);
    // Fits the run's loss model again and recalculates it.
    void calculateLossModel(int row);

    // The row whose range dialog is open: slot_rangeSelectionChanged selects in its run.
    void setRangeDialogRow(int row) { rangeDialogRow = row; }

    // ---- colours and line styles -------------------------------------------------
    QColor cellColor(int row, int column) const;
    int cellLineStyle(int row, int column) const;
    void setCellColor(int row, int column, const QColor& color);
    void setCellLineStyle(int row, int column, int style);
    void loadColors();
    void loadLineStyles();
    void ensureColorRow(int row);
    void ensureLineStyleRow(int row);
    void fixColorContrast();
    // The report-table flag of a column as stored, whether the column is shown or not.
    bool printFlag(int column) const { return printColumns.value(column, 0) != 0; }
    int colorGridRowCount() const { return int(colorGrid.size()); }
    int lineStyleGridRowCount() const { return int(lineStyleGrid.size()); }

    // Where a row state of the table stands; for the widgets and the context menu.
    const LoadedRunState* rowState(int row) const;

    // The master channel chosen in the tab (0 engine speed, 1 road speed, 2 time),
    // kept in step by the tab; engine speed until it says otherwise.
    void setMasterChannelKind(int kind) { masterKind = kind; }
    int masterChannelKind() const { return masterKind; }

signals:
    void signal_runCountChanged(int newRunCount, int previousRunCount);
    void signal_resetSortOrderIndicator();
    void signal_runVisibilityChanged(int run, bool visible);
    void signal_trackingLineSync(RunData* runData, double time);
    // setColumnVisible changed the column: a view shows or hides it.
    void signal_columnVisibilityChanged(int column, bool visible);
    // A double click on the video cell of a run that has a video file.
    void signal_videoRequested(RunData* run);
    // How far loadRun or slot_recalculate is, 0 to 1: for the status bar's progress widget.
    void signal_progress(float fraction);

public slots:
    void slot_recalculate();
    // The analysis rate is `rate` now: the runs computed at another one are computed again.
    void slot_sampleRateChanged(int rate);
    void slot_rangeSelectionChanged(double start, double end);
    void slot_runInfoChanged(const QString& filename, RunListFieldId fieldId, const QVariant& value);
    void slot_runVectorsChanged();
    void slot_indexDoubleClicked(const QModelIndex& index);
    void slot_runListModelHeaderChanged();

private:
    using ColorRow = QList<QColor>;
    using LineStyleRow = QList<int>;

    // loadRun without the message for a file loaded already: its name is added to `alreadyLoaded`.
    RunData* loadOneRun(const QString& fileName, bool resetSortIndicator, const std::optional<LoadedRunState>& state,
                        QStringList& alreadyLoaded);
    void showAlreadyLoaded(const QStringList& fileNames) const;
    void removeRunOf(QObject* run);
    QVariant displayText(int row, int column) const;
    QVariant sortKey(int row, int column) const;
    QString runFieldHeader(int fieldId) const;
    static QList<int> readColumnList(const QString& key);
    void writeColumnList(const QString& key, const QList<int>& list);
    void saveColorRow(int row);
    void saveLineStyleRow(int row);
    QColor defaultCellColor(int column) const;

    QMap<int, int> runFieldColumns; // RunListFieldId -> column
    QList<QStringList> rowAxisTexts;
    QStringList defaultAxisMarkers;
    QStringList currentAxisMarkers;
    QList<QPointer<RunData>> runs;
    QList<LoadedRunState> rowStates;
    QList<int> printColumns;
    QList<int> visibleColumns;
    int masterKind = 0;
    int rangeDialogRow = -1;
    QList<ColorRow> colorGrid;
    QList<LineStyleRow> lineStyleGrid;
    bool newRunLoaded = false;
    // The payload of the drag this model started last: only it may be dropped.
    mutable QPointer<QMimeData> ownDrag;
};

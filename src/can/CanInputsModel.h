#pragma once
// The table of CAN input definitions ("canInputs.xml"). One process-wide table
// holds the inputs of live data (processTable); each opened run builds its own
// in analysis mode from its stored "canParserSetup" text and turns the run's
// recorded frames into one time series per input (buildRunVectors).
//
// A frame finds its inputs through frameIndex: one lookup per distinct mask,
// rebuilt after every change of the list (endItemsChange).

#include "can/CanInput.h"
#include "lib/Hook.h"
#include "lib/can/Endianness.h"
#include "runs/AbstractRunDefinitionList.h"
#include "runs/RunFrameRecords.h"
#include "tables/AbstractChannelTableModelTemplate.h"

#include <QList>
#include <QMap>
#include <QMultiMap>
#include <QPair>
#include <QPoint>

class MyTableView;
class QItemSelectionModel;
class QMenu;
class QTimer;

class CanInputsModel : public AbstractChannelTableModelTemplate<CanInput>, public AbstractRunDefinitionList
{
    Q_OBJECT
public:
    explicit CanInputsModel(bool analyzeMode);
    ~CanInputsModel() override;

    // The process-wide table, built on first use (after the settings store and
    // the units catalogue exist) and destroyed with the other process objects.
    static CanInputsModel& processTable();
    static bool processTableExists();

    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    void beginItemsChange() override;
    void endItemsChange() override;
    void beforeAddItems(QList<CanInput*> inputs) override;

    // The row must exist.
    CanInput* channelAt(int row) const;
    // One time list (s) and one value list (SI) per row, from frames in the
    // given order; a NaN point splits every gap longer than an input's timeout.
    void buildRunVectors(const QList<canFrame_t>& frames, QList<QList<double>>& times,
                         QList<QList<double>>& values) const;
    void processFrame(const canFrame_t& frame, qint64 timestamp);
    void rebuildFrameIndex();
    void connectView(MyTableView* view);

    // AbstractRunDefinitionList: the rows in order.
    int runChannelCount() const override;
    AbstractChannel* runChannelAt(int index) const override;
    int runChannelVehicleParameter(int index) const override;
    QList<RunRawSeries_t> buildRunVectors(const RunFrames& frames) const override;

    // dataChanged of one column over every row, display role.
    void announceColumnChange(int column);
    // The CAN entries behind the common ones, connected to their actions.
    void fillCanContextMenu(QMenu* menu, const QList<int>& rows, QItemSelectionModel* selectionModel);
    // Each true when a step was pushed.
    bool swapChannels(const QList<int>& rows);
    bool changeJ1939SourceAddress(const QList<int>& rows);
    bool changeCanIds(const QList<int>& rows);
    // The one-line text question of the two commands: (title, label) -> text,
    // empty when cancelled. A standard input dialog unless replaced (tests).
    using TextInputHook = Hook<QString(const QString& title, const QString& label)>;
    static TextInputHook& textInput();

    void action_importDBC();
    // Statements of DBC files the imports parsed: a file over the caps is
    // refused before any.
    qint64 dbcStatementsParsed() const { return dbcStatements; }
    void action_importCanx();
    void action_simulateTrace();
    // 0 when the text was read and the outputs set, 1 (logged) when not.
    static int parseDBCExtractionString(const QString& text, int& bitOffset, int& bitCount, Endianness& endianness,
                                        Signedness& signedness);
    static QStringList splitDBCLine(const QString& line);

    QTimer* frameSimulationTimer = nullptr;
    QList<canFrame_t> frameSimulationQueue;
    quint32 frameSimulationTime = 0;
    // Bus given to inputs added through a view; -1 keeps their own.
    int newInputChannel = -1;
    // mask -> (frame key -> (input, row)); within a key the rows descend.
    QMap<quint32, QMultiMap<quint32, QPair<CanInput*, int>>> frameIndex;
    // Live values reach the views at most this often, only for the rows that changed.
    static constexpr int RefreshMs = 100;
    QTimer* refreshTimer = nullptr;

public slots:
    void slot_newCanFrameBatch(QList<canFrame_t> canFrameBatch);
    void slot_checkTimeouts();
    void slot_updateValueDisplay();
    void slot_updateDescriptions();
    void slot_keyEvent(QList<int> rowsSorted, int row, int key, int modifiers);
    void slot_doubleClickEvent(int row);
    void slot_contextMenuEvent(QList<int> rowsSorted, int column, QPoint position);
    void slot_frameSimulationTick();
    // dataChanged for the rows whose value or live state changed since the last refresh.
    void slot_refreshChangedRows();

private:
    // Called after an input of `row` took a frame or a timeout; `changesBefore` is
    // listChanges before the step, whose reaction may have changed the list.
    void noteLiveChange(int row, quint64 changesBefore, const CanInput* input, double valueBefore, bool liveBefore);
    // The input's row now: `row` while the list is as it was at `changesBefore`, -1
    // when the input has left it.
    int rowSince(const CanInput* input, int row, quint64 changesBefore) const;
    void emitRowRanges(QList<int> rows, int firstColumn, int lastColumn, const QList<int>& roles);

    enum RowChange : quint8 {
        ValueChanged = 1,
        LiveChanged = 2
    };
    // Per row the changes since the last refresh, and the rows that have any.
    QList<quint8> rowChanges;
    QList<int> changedRows;
    // The list changed while rows were pending: their numbers no longer hold.
    bool refreshAllRows = false;
    // Counts the changes of the list (beginItemsChange), so the frame path can tell
    // that an input's reaction changed it.
    quint64 listChanges = 0;
    qint64 dbcStatements = 0;
};

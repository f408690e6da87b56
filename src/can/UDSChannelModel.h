#pragma once
// The table of UDS channel definitions ("UDSChannels.xml"): eleven columns
// with each request's priority and live status, the command map that groups
// the channels by the bytes they request, and the mutex that guards the list,
// the priorities and that map against a request worker reading them.
//
// listMutex is not recursive and is held from beginItemsChange to
// endItemsChange: a slot that reacts synchronously to the table's signals in
// that span must not start another change.
//
// One process-wide table (live use) is built on first use through
// processTable(); every opened run builds its own in analysis mode from the
// run's stored definitions and turns the recorded answers into series.

#include "can/UDSChannel.h"
#include "runs/AbstractRunDefinitionList.h"
#include "runs/RunFrameRecords.h"
#include "tables/AbstractChannelTableModelTemplate.h"

#include <QByteArray>
#include <QList>
#include <QMultiMap>
#include <QMutex>
#include <atomic>
#include <functional>

class UDSChannelModel : public AbstractChannelTableModelTemplate<UDSChannel>, public AbstractRunDefinitionList
{
    Q_OBJECT
public:
    static constexpr int ColumnCount = 11;
    enum Column {
        PriorityColumn = 0,
        AutoHeaderColumn,
        HeaderColumn,
        CommandColumn,
        NameColumn,
        SupportBitColumn,
        EquationColumn,
        TimestampColumn,
        ValueColumn,
        OverridesColumn,
        AvailabilityColumn,
    };

    explicit UDSChannelModel(bool analyzeMode);
    ~UDSChannelModel() override;

    // The live table, built on first use (GUI thread, after the settings store and units exist).
    static UDSChannelModel& processTable();
    // Null until processTable() built it, and again once it is destroyed.
    static UDSChannelModel* existingProcessTable();

    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    void beginItemsChange() override;
    void endItemsChange() override;

    void rebuildCommandMap();
    // The row must be valid.
    UDSChannel* channelAt(int row) const { return items.at(row); }
    // In row order; an empty prefix gives every channel. The caller holds listMutex.
    QList<UDSChannel*> channelsWithCommandPrefix(const QByteArray& prefix) const;

    // Repaint a channel's row / its automatic-header cell; nothing for a channel of another table.
    void announceChannelChanged(UDSChannel* channel);
    void announceAutoHeaderChanged(UDSChannel* channel);

    // One time list (s) and one value list per row, in record order; records of
    // an identifier no row has are skipped, a shared identifier goes to the later row.
    void buildRunVectors(const QList<channelFrame_t>& answers, QList<QList<double>>& times,
                         QList<QList<double>>& values) const;

    // ---- the run's view of the list ----
    int runChannelCount() const override;
    AbstractChannel* runChannelAt(int index) const override;
    int runChannelVehicleParameter(int index) const override;
    QList<RunRawSeries_t> buildRunVectors(const RunFrames& frames) const override;

    // The priority entries above the common ones of the view's menu.
    void fillContextMenu(QMenu* menu, QList<int> rows, int row, QItemSelectionModel* selectionModel) override;
    // Undoable: the priority on each given source row; every channel to "0/1".
    void setPriority(const QList<int>& rows, int priority);
    void disableAll();
    // The frame of a priority command: the change under listMutex, the rows
    // firstRow..lastRow of the priority column announced, the save restarted.
    void runPriorityChange(const std::function<void()>& change, int firstRow, int lastRow);

    QMultiMap<QByteArray, UDSChannel*> commandMap;
    QMutex listMutex;
    // Set by a request worker when values arrived; cleared by slot_updateValueDisplay.
    std::atomic<bool> valueDisplayPending{false};

public slots:
    // A view index: the priority cell toggles "0/1" and "1/1", any other cell edits.
    void slot_action_doubleClicked(const QModelIndex& viewIndex);
    void slot_updateValueDisplay();
    void slot_resetChannelStatusAndValues();
};

#pragma once
// The table of CAN input definitions ("canInputs.xml"). One process-wide table
// holds the inputs of live data (processTable); each opened run builds its own
// in analysis mode from its stored "canParserSetup" text and turns the run's
// recorded frames into one time series per input (buildRunVectors).
//
// A frame finds its inputs through frameIndex: one lookup per distinct mask,
// rebuilt after every change of the list (endItemsChange).

#include "can/CanInput.h"
#include "runs/AbstractRunDefinitionList.h"
#include "runs/RunFrameRecords.h"
#include "tables/AbstractChannelTableModelTemplate.h"

#include <QList>
#include <QMap>
#include <QMultiMap>
#include <QPair>

class MyTableView;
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

    QTimer* frameSimulationTimer = nullptr;
    QList<canFrame_t> frameSimulationQueue;
    quint32 frameSimulationTime = 0;
    // Bus given to inputs added through a view; -1 keeps their own.
    int newInputChannel = -1;
    // mask -> (frame key -> (input, row)); within a key the rows descend.
    QMap<quint32, QMultiMap<quint32, QPair<CanInput*, int>>> frameIndex;

public slots:
    void slot_newCanFrameBatch(QList<canFrame_t> canFrameBatch);
    void slot_checkTimeouts();
    void slot_updateValueDisplay();
    void slot_updateDescriptions();
    void slot_keyEvent(QList<int> rowsSorted, int row, int key, int modifiers);
    void slot_doubleClickEvent(int row);
};

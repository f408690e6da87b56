#pragma once
// The table of Modbus interfaces with their functions ("modbus.xml"). The
// program-wide table forwards the live values of every interface; a run's own
// copy (analysis mode) turns the run's recorded Modbus values into series.

#include "devices/ModbusInterface.h"
#include "runs/AbstractRunDefinitionList.h"
#include "runs/RunFrameRecords.h"
#include "tables/AbstractParentTableModelTemplate.h"

#include <QList>
#include <QSet>

#include <cstdint>

class ModbusFunction;
class RunChannel;

class ModbusInterfaceModel : public AbstractParentTableModelTemplate<ModbusInterface>, public AbstractRunDefinitionList
{
    Q_OBJECT
public:
    explicit ModbusInterfaceModel(bool analyzeMode);
    ~ModbusInterfaceModel() override;

    // The program-wide table, built on first use.
    static ModbusInterfaceModel& processTable();
    static bool processTableExists();
    // The registry's look-ups and the run's loader of "modbusSetup".
    static void registerExtensions();

    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QStringList childChannelNames() override;
    void initialiseItem(ModbusInterface* device) override;

    // Case-sensitive; the first match in list order, or null.
    ModbusFunction* channelByKey(const QString& key) const;
    QList<ModbusFunction*> allChannels() const;
    // -1 gives every function.
    QList<ModbusFunction*> channelsOfType(int quantity) const;
    int totalFunctionCount() const;
    void rebindArguments();
    // Recorded values to [interface][function] lists of times (s) and values.
    void vectorsFromFrames(const QList<channelFrame_t>& records, QList<QList<QList<double>>>& times,
                           QList<QList<QList<double>>>& values) const;

    // AbstractRunDefinitionList: the functions of each interface in turn.
    int runChannelCount() const override;
    AbstractChannel* runChannelAt(int index) const override;
    int runChannelVehicleParameter(int index) const override;
    QList<RunRawSeries_t> buildRunVectors(const RunFrames& frames) const override;

public slots:
    void slot_newInterfaceData(double data, uint8_t channelId, qint64 timestamp);

signals:
    void signal_newData(double data, uint16_t id, qint64 timestamp);

private:
    QSet<const ModbusInterface*> reportedWideRows;
};

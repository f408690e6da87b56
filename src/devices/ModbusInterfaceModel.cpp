/*
 * Keeps the list of Modbus interfaces as a two-column table and links live and recorded values to
 * its functions. A live value enters through slot_newInterfaceData, which joins the sender's row
 * and the channel number into one 16-bit identifier and sends it on. Recorded values carry an
 * identifier that vectorsFromFrames splits by the same rule, so the order of the interfaces and of
 * their functions decides which channel a value belongs to. The look-ups and the run methods walk
 * the same nested lists in that order. registerExtensions makes the program-wide table and the
 * loader of run copies available to code that does not know this class.
 */
#include "devices/ModbusInterfaceModel.h"

#include "channels/ChannelSetup.h"
#include "channels/Channels.h"
#include "channels/UserChannelTable.h"
#include "devices/ModbusFunction.h"
#include "functions/Argument.h"
#include "lib/ProcessObject.h"
#include "runs/RunDefinitionLists.h"
#include "runs/RunFrames.h"
#include "tables/RunChannelLists.h"

#include <QCoreApplication>
#include <QDebug>

namespace modbusinterfacemodelimpl {

// constinit rules out start-up code for the holder, so it can be used whatever the order in which
// other static objects are built. The table itself comes later, from create().
constinit ProcessObject<ModbusInterfaceModel> processTableObject;

} // namespace modbusinterfacemodelimpl

ModbusInterfaceModel::ModbusInterfaceModel(bool analyzeMode)
    : AbstractParentTableModelTemplate<ModbusInterface>(analyzeMode, QStringLiteral("modbus.xml"),
                                                        QStringLiteral("modbus"), QStringLiteral("interface"))
{
    // One title for each column; columnCount() and the cases in data() have to match this list.
    _columnTitles = {QCoreApplication::translate("ModbusInterfaceModel", "Name"),
                     QCoreApplication::translate("ModbusInterfaceModel", "Interface")};
}

ModbusInterfaceModel::~ModbusInterfaceModel() = default;

ModbusInterfaceModel& ModbusInterfaceModel::processTable()
{
    return modbusinterfacemodelimpl::processTableObject.create(false);
}

bool ModbusInterfaceModel::processTableExists()
{
    // Asks without building, unlike processTable(), which creates the table when there is none.
    return modbusinterfacemodelimpl::processTableObject.exists();
}

void ModbusInterfaceModel::registerExtensions()
{
    using RunChannelLists::asRunChannels;
    UserChannelTable_t& table = Channels::userChannelTable(UserChannelKind::ModbusInterfaces);
    // The registered look-ups test for the table first, because calling processTable() would build
    // it. Without a table they answer null or an empty list.
    table.channelByKey.set([](const QString& key) -> RunChannel* {
        return processTableExists() ? processTable().channelByKey(key) : nullptr;
    });
    table.allChannels.set(
        []() { return processTableExists() ? asRunChannels(processTable().allChannels()) : QList<RunChannel*>(); });
    table.channelsOfType.set([](int quantity) {
        return processTableExists() ? asRunChannels(processTable().channelsOfType(quantity)) : QList<RunChannel*>();
    });
    // A run's own copy; text that does not parse gives none.
    RunDefinitionLists::loader(QStringLiteral("modbusSetup")).set([](const QString& text, RunData* run) -> QObject* {
        return RunChannelLists::runCopyOf<ModbusInterfaceModel>(text, run, [] {
            qDebug() << "ModbusInterfaceModel::registerExtensions()"
                     << "the run's Modbus interface list cannot be read";
        });
    });
}

int ModbusInterfaceModel::columnCount(const QModelIndex&) const
{
    return 2;
}

QVariant ModbusInterfaceModel::data(const QModelIndex& index, int role) const
{
    // The row is checked against the list as it is now, so an index from before a removal gives an
    // empty value rather than a read past the end.
    if (!index.isValid() || index.row() < 0 || index.row() >= items.size())
        return {};
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return {};
    const ModbusInterface* device = items.at(index.row());
    switch (index.column()) {
    case 0:
        return device->name;
    case 1:
        return device->linkDescription();
    default:
        return {};
    }
}

QStringList ModbusInterfaceModel::childChannelNames()
{
    QStringList names;
    // as_const keeps the loop from detaching the shared list, which would copy it.
    for (const ModbusInterface* device : std::as_const(items))
        for (const ModbusFunction* function : device->functions)
            names.append(function->name());
    return names;
}

void ModbusInterfaceModel::initialiseItem(ModbusInterface* device)
{
    device->slot_interfaceInit();
}

// ---- look-ups ----------------------------------------------------------------------------

ModbusFunction* ModbusInterfaceModel::channelByKey(const QString& key) const
{
    // A function without a setup has no key to compare and is passed over.
    for (const ModbusInterface* device : items)
        for (ModbusFunction* function : device->functions)
            if (function->setup && function->setup->key == key)
                return function;
    return nullptr;
}

QList<ModbusFunction*> ModbusInterfaceModel::allChannels() const
{
    // -1 switches the filter off, so functions without a setup are included here, while a search
    // for a definite quantity leaves them out.
    return channelsOfType(-1);
}

QList<ModbusFunction*> ModbusInterfaceModel::channelsOfType(int quantity) const
{
    QList<ModbusFunction*> found;
    for (const ModbusInterface* device : items)
        for (ModbusFunction* function : device->functions)
            if (quantity == -1 || (function->setup && int(function->setup->unitType) == quantity))
                found.append(function);
    return found;
}

int ModbusInterfaceModel::totalFunctionCount() const
{
    int count = 0;
    for (const ModbusInterface* device : items)
        count += int(device->functions.size());
    return count;
}

void ModbusInterfaceModel::rebindArguments()
{
    // Each function must already have its argument: the pointer is used without a test.
    for (const ModbusInterface* device : std::as_const(items))
        for (ModbusFunction* function : device->functions)
            function->argument->setChannelByKey();
}

// ---- live values -------------------------------------------------------------------------

void ModbusInterfaceModel::slot_newInterfaceData(double data, uint8_t channelId, qint64 timestamp)
{
    // sender() names the emitting interface only while a signal is being delivered; a direct call
    // gives null and the value is dropped. The cast merely lets indexOf compare pointers.
    const auto* device = qobject_cast<const ModbusInterface*>(sender());
    const qsizetype row = device ? items.indexOf(const_cast<ModbusInterface*>(device)) : -1;
    if (row < 0)
        return; // a run's own interface, or none
    // The identifier keeps 8 bits of the row: a later row would pose as another channel.
    if (row >= 256) {
        // Values keep arriving, so each interface is logged once. The set uses the pointers only
        // as identities.
        if (!reportedWideRows.contains(device)) {
            reportedWideRows.insert(device);
            qDebug().noquote() << "void ModbusInterfaceModel::slot_newInterfaceData(double, uint8_t, qint64)"
                               << "interface" << row << device->name << "has no live identifier; values dropped";
        }
        return;
    }
    // Row 2 with channel 5 gives 2 * 256 + 5 = 517. The last usable row gives at most 255 * 256 +
    // 255 = 65535, which just fits 16 bits.
    emit signal_newData(data, uint16_t(row * 256 + channelId), timestamp);
}

// ---- recorded values ---------------------------------------------------------------------

void ModbusInterfaceModel::vectorsFromFrames(const QList<channelFrame_t>& records, QList<QList<QList<double>>>& times,
                                             QList<QList<QList<double>>>& values) const
{
    // Old content is dropped and the outer lists follow the shape of the table, so a function
    // without records still has its place, with empty lists.
    times.clear();
    values.clear();
    times.resize(items.size());
    values.resize(items.size());
    QList<QList<qsizetype>> counts(items.size());
    for (qsizetype i = 0; i < items.size(); ++i) {
        const qsizetype functionCount = items.at(i)->functions.size();
        times[i].resize(functionCount);
        values[i].resize(functionCount);
        counts[i].fill(0, functionCount);
    }
    // Count first, so each function's lists are allocated once at their exact size.
    for (const channelFrame_t& record : records) {
        // Undoes the packing of the live identifier: 517 gives interface 2 and function 5. A
        // record that points outside the table is not counted.
        const int i = record.id / 256;
        const int f = record.id % 256;
        if (i < items.size() && f < items.at(i)->functions.size())
            ++counts[i][f];
    }
    for (qsizetype i = 0; i < items.size(); ++i)
        for (qsizetype f = 0; f < counts.at(i).size(); ++f) {
            times[i][f].reserve(counts.at(i).at(f));
            values[i][f].reserve(counts.at(i).at(f));
        }
    for (const channelFrame_t& record : records) {
        const int i = record.id / 256;
        const int f = record.id % 256;
        // Has to skip exactly the records that the counting pass skipped, or the reserved sizes
        // would no longer fit.
        if (i >= items.size() || f >= items.at(i)->functions.size())
            continue;
        // The stamp is read as an unsigned 32-bit number of milliseconds, so one with the top bit
        // set still gives a positive time. 1500 becomes 1.5 s.
        times[i][f].append(double(quint32(record.timestamp)) * 0.001);
        values[i][f].append(record.value);
    }
}

int ModbusInterfaceModel::runChannelCount() const
{
    return totalFunctionCount();
}

AbstractChannel* ModbusInterfaceModel::runChannelAt(int index) const
{
    // A negative index would pass the size test below and reach at().
    if (index < 0)
        return nullptr;
    // Takes off the size of each interface until the index falls inside one. With 3 and 2
    // functions, index 4 becomes 1 and picks the second function of the second interface; index 5
    // runs off the end and gives null.
    for (const ModbusInterface* device : items) {
        if (index < device->functions.size())
            return device->functions.at(index);
        index -= int(device->functions.size());
    }
    return nullptr;
}

int ModbusInterfaceModel::runChannelVehicleParameter(int) const
{
    // The answer does not depend on the index, not even on one out of range.
    return -1;
}

QList<RunRawSeries_t> ModbusInterfaceModel::buildRunVectors(const RunFrames& frames) const
{
    QList<QList<QList<double>>> times;
    QList<QList<QList<double>>> values;
    // Of all the run's frames only the Modbus records are used; the nested lists are then moved
    // on, not copied.
    vectorsFromFrames(frames.modbus, times, values);
    return toRunRawSeries(std::move(times), std::move(values));
}

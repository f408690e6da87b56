/*
 * Presents the UDS channels as table rows, keeps the lookup from command bytes to channels, and
 * sorts a run's recorded answers into one series per row. Changes to the list or to a definition
 * are bracketed by beginItemsChange and endItemsChange, which hold listMutex and leave commandMap
 * rebuilt. User actions on priorities become commands on the undo stack, and the priority command
 * comes back through runPriorityChange to do its work. Channels report status and header changes
 * through the announce methods, which turn them into dataChanged signals.
 */
#include "can/UDSChannelModel.h"

#include "can/DisableAllCommand.h"
#include "can/DoubleClickPriorityCommand.h"
#include "can/SetPriorityCommand.h"

#include <QAction>
#include <QMenu>
#include <QItemSelectionModel>
#include <QSortFilterProxyModel>
#include <algorithm>

#include "channels/ChannelSetup.h"
#include "channels/Channels.h"
#include "lib/ProcessObject.h"
#include "lib/Unit.h"
#include "runs/RunFrames.h"
#include "tables/RatioLabelTable.h"

#include <QBrush>
#include <QColor>
#include <QDateTime>
#include <QFont>
#include <QHash>

#include <limits>

namespace {

// With constinit the holder is initialised at compile time, so its use does not depend on the
// order in which static objects are constructed.
constinit ProcessObject<UDSChannelModel> udsProcessTableObject;

} // namespace

UDSChannelModel::UDSChannelModel(bool analyzeMode)
    : AbstractChannelTableModelTemplate<UDSChannel>(analyzeMode, QStringLiteral("UDSChannels.xml"),
                                                    QStringLiteral("UDSChannels"), QStringLiteral("UDSChannel"))
{
    setServerKind(QStringLiteral("udsinputs"));
    // The titles go by position and have to keep the order of the column constants that data()
    // switches on.
    _columnTitles = QStringList{tr("Priority"),    tr("Auto\nheader"), tr("Header"),      tr("Command"),
                                tr("Name"),        tr("SB"),           tr("Equation"),    tr("Last\ntimestamp"),
                                tr("Last\nvalue"), tr("Overrides"),    tr("Availability")};
}

UDSChannelModel::~UDSChannelModel() = default;

UDSChannelModel& UDSChannelModel::processTable()
{
    return udsProcessTableObject.create(false);
}

// Returns null while the table has not been created, so callers such as a channel's status report
// can skip the repaint instead of bringing the table into being.
UDSChannelModel* UDSChannelModel::existingProcessTable()
{
    return udsProcessTableObject.exists() ? &udsProcessTableObject.object() : nullptr;
}

int UDSChannelModel::columnCount(const QModelIndex&) const
{
    return ColumnCount;
}

QVariant UDSChannelModel::data(const QModelIndex& index, int role) const
{
    // An index of a sorting proxy is turned away as well, since its row number could stand for a
    // different channel here.
    if (!index.isValid() || index.model() != this || index.row() < 0 || index.column() < 0 || index.row() >= rowCount())
        return QVariant();
    const UDSChannel* channel = channelAt(index.row());
    const UDSParameters& p = channel->parameters;

    if (role == Qt::BackgroundRole) {
        // Unknown keeps the view's own background, supported is pale green, 1 and 2 are pale
        // yellow and the remaining statuses pale red.
        switch (channel->status.load()) {
        case UDSResponse_Unknown:
            return QVariant();
        case UDSResponse_Supported:
            return QBrush(QColor(175, 255, 175));
        case 1:
        case 2:
            return QBrush(QColor(255, 255, 175));
        default:
            return QBrush(QColor(255, 175, 175));
        }
    }
    if (role == Qt::FontRole) {
        // Bold marks the rows whose priority is not 0.
        if (p.priorityGroup == 0)
            return QVariant();
        QFont font;
        font.setWeight(QFont::Bold);
        return font;
    }
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return QVariant();

    switch (index.column()) {
    case PriorityColumn: {
        const QStringList& labels = RatioLabelTable::instance().labels;
        // The priority is read from XML without a range check, so it is tested before it indexes
        // the labels.
        if (p.priorityGroup < 0 || p.priorityGroup >= labels.size())
            return tr("invalid");
        return labels.at(p.priorityGroup);
    }
    case AutoHeaderColumn:
        return p.autoHeader;
    case HeaderColumn:
        return p.header;
    case CommandColumn:
        return p.command;
    case NameColumn:
        return channel->name();
    case SupportBitColumn:
        return p.supportBit < 0 ? QString() : QString::number(p.supportBit);
    case EquationColumn:
        // The unit follows in brackets: the equation A with a unit named km/h shows as "A[km/h]",
        // and without a unit as "A[]".
        return p.equation + QLatin1Char('[') + (p.inputUnit ? p.inputUnit->name : QString()) + QLatin1Char(']');
    case TimestampColumn:
        return channel->getTimestampText();
    case ValueColumn:
        return channel->getValueTextWithUnit();
    case OverridesColumn: {
        if (p.vehicleParamId < 0)
            return QString();
        const RunChannel* parameter = channels.getVehicleParameterChannel(p.vehicleParamId);
        return parameter && parameter->setup ? parameter->setup->key : QString();
    }
    case AvailabilityColumn:
        return int(channel->status.load());
    default:
        return QVariant();
    }
}

void UDSChannelModel::beginItemsChange()
{
    // The lock stays held until endItemsChange, so each call needs its partner on every path. The
    // map holds plain channel pointers and is emptied first, so none of them is left over if the
    // change removes a channel.
    listMutex.lock();
    commandMap.clear();
}

void UDSChannelModel::endItemsChange()
{
    // Rebuilt before the unlock, so whoever takes listMutex next finds a map that matches the
    // rows.
    rebuildCommandMap();
    listMutex.unlock();
}

void UDSChannelModel::rebuildCommandMap()
{
    commandMap.clear();
    // Every channel, whatever its priority or command; within a key the later row comes first.
    for (UDSChannel* channel : std::as_const(items))
        commandMap.insert(channel->parameters.command, channel);
}

// Walks the rows instead of commandMap, so the result is in row order. The prefix "01" finds both
// "010C" and "010D", and an empty prefix finds every channel.
QList<UDSChannel*> UDSChannelModel::channelsWithCommandPrefix(const QByteArray& prefix) const
{
    QList<UDSChannel*> found;
    for (UDSChannel* channel : items)
        if (channel->parameters.command.startsWith(prefix))
            found.append(channel);
    return found;
}

void UDSChannelModel::announceChannelChanged(UDSChannel* channel)
{
    const int row = int(items.indexOf(channel));
    // A channel that is not a row of this table, such as one from a run's table, gives -1 and is
    // ignored.
    if (row < 0)
        return;
    // The empty role list tells views that every role may have changed; a new status alters the
    // background as well as the text.
    emit dataChanged(index(row, 0), index(row, ColumnCount - 1), {});
}

void UDSChannelModel::announceAutoHeaderChanged(UDSChannel* channel)
{
    const int row = int(items.indexOf(channel));
    if (row < 0)
        return;
    emit dataChanged(index(row, AutoHeaderColumn), index(row, AutoHeaderColumn), {Qt::DisplayRole});
}

void UDSChannelModel::slot_updateValueDisplay()
{
    // Tests and clears the flag in one step, so a value that arrives during the repaint sets it
    // again for the next call and is not lost.
    if (!valueDisplayPending.exchange(false))
        return;
    if (rowCount() > 0)
        emit dataChanged(index(0, TimestampColumn), index(rowCount() - 1, ValueColumn), {Qt::DisplayRole});
}

void UDSChannelModel::slot_resetChannelStatusAndValues()
{
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    listMutex.lock();
    for (UDSChannel* channel : std::as_const(items)) {
        channel->slot_setData(std::numeric_limits<double>::quiet_NaN(), now);
        // Stored directly instead of through announceStatus, which would repaint row by row; the
        // single signal at the end covers the whole table.
        channel->status.store(UDSResponse_Unknown);
        channel->setLive(false);
        channel->parameters.autoHeader.clear();
    }
    listMutex.unlock();
    // After the unlock: a slot reacting to it may start a change.
    if (rowCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, ColumnCount - 1), {});
}

// ---- recorded answers --------------------------------------------------------------

void UDSChannelModel::buildRunVectors(const QList<channelFrame_t>& answers, QList<QList<double>>& times,
                                      QList<QList<double>>& values) const
{
    const int n = int(items.size());
    // Both outputs get one list per row before the early return, so callers can index them by row
    // even when nothing was recorded.
    times = QList<QList<double>>(n);
    values = QList<QList<double>>(n);
    if (n == 0 || answers.isEmpty())
        return;
    // A shared identifier belongs to the later row.
    QHash<quint16, int> rowById;
    rowById.reserve(n);
    // Identifiers are cut to 16 bits to match the recorded ones: 65537 is looked up as 1. When two
    // rows share one, the insert replaces the earlier row, whose series stays empty.
    for (int row = 0; row < n; ++row)
        rowById.insert(quint16(items.at(row)->uniqueNumericId()), row);

    // Count first, so each row's lists are allocated once at their exact size.
    QList<int> rowOfRecord(answers.size(), -1);
    QList<qsizetype> counts(n, 0);
    for (qsizetype i = 0; i < answers.size(); ++i) {
        const auto found = rowById.constFind(answers.at(i).id);
        if (found == rowById.cend())
            continue;
        // Remembered for the filling pass, which then needs no second hash lookup; records that
        // match no row keep -1 and are passed over there.
        rowOfRecord[i] = found.value();
        ++counts[found.value()];
    }
    for (int row = 0; row < n; ++row) {
        times[row].reserve(counts.at(row));
        values[row].reserve(counts.at(row));
    }
    for (qsizetype i = 0; i < answers.size(); ++i) {
        const int row = rowOfRecord.at(i);
        if (row < 0)
            continue;
        const channelFrame_t& record = answers.at(i);
        // Dividing by 1000.0 keeps the fraction, so a timestamp of 2500 becomes 2.5. Records are
        // appended in the order they were recorded.
        times[row].append(double(record.timestamp) / 1000.0);
        values[row].append(record.value);
    }
}

int UDSChannelModel::runChannelCount() const
{
    return int(items.size());
}

AbstractChannel* UDSChannelModel::runChannelAt(int index) const
{
    return index >= 0 && index < items.size() ? items.at(index) : nullptr;
}

int UDSChannelModel::runChannelVehicleParameter(int index) const
{
    // An index out of range gives -1, the same answer as a channel without an override.
    return index >= 0 && index < items.size() ? items.at(index)->parameters.vehicleParamId : -1;
}

QList<RunRawSeries_t> UDSChannelModel::buildRunVectors(const RunFrames& frames) const
{
    QList<QList<double>> times;
    QList<QList<double>> values;
    buildRunVectors(frames.udsInputChannel, times, values);
    return toRunRawSeries(std::move(times), std::move(values));
}

void UDSChannelModel::fillContextMenu(QMenu* menu, QList<int> rows, int row, QItemSelectionModel* selectionModel)
{
    // The priority choices act on the selected rows and are left out when there are none;
    // disabling all is offered either way.
    if (!rows.isEmpty()) {
        QMenu* priorityMenu = menu->addMenu(tr("Priority"));
        priorityMenu->setFont(menu->font());
        const QStringList& labels = RatioLabelTable::instance().labels;
        // The lambda copies rows and index because the action fires after this function has
        // returned. labels.value gives an empty text for an index past the end of the list.
        for (int index = 0; index < RatioLabelTable::Count; ++index)
            connect(priorityMenu->addAction(labels.value(index)), &QAction::triggered, this,
                    [this, rows, index] { setPriority(rows, index); });
    }
    connect(menu->addAction(tr("Disable all")), &QAction::triggered, this,
            [this] { currentUndoStack->push(new DisableAllCommand(this)); });
    menu->addSeparator();
    AbstractChannelTableModelTemplate<UDSChannel>::fillContextMenu(menu, rows, row, selectionModel);
}

void UDSChannelModel::slot_action_doubleClicked(const QModelIndex& viewIndex)
{
    const auto* proxy = qobject_cast<const QSortFilterProxyModel*>(viewIndex.model());
    // The view may show the table through a sorting proxy, where the first visible row can be,
    // say, row 7 here. The index is mapped back before its row is used; one that belongs to
    // neither this table nor a proxy directly on it is ignored.
    const QModelIndex source = proxy && proxy->sourceModel() == this ? proxy->mapToSource(viewIndex) : viewIndex;
    if (source.row() < 0 || source.column() < 0 || !source.model() || source.model() != this)
        return;
    // The priority cell changes in place through an undoable command, while every other column
    // opens the editor.
    if (source.column() != PriorityColumn)
        editItem(source.row(), false);
    else
        currentUndoStack->push(new DoubleClickPriorityCommand(this, source.row()));
}

void UDSChannelModel::setPriority(const QList<int>& rows, int priority)
{
    // push calls redo at once, so the new priority is already in place when this returns.
    currentUndoStack->push(new SetPriorityCommand(this, rows, priority));
}

void UDSChannelModel::disableAll()
{
    currentUndoStack->push(new DisableAllCommand(this));
}

// Runs the caller's change under the list lock, announces only the priority column, then rebuilds
// the command map, unlocks and schedules the save. The callback therefore writes the fields
// directly and leaves locking and signals to this method. lastRow is clipped to the table: 9 in a
// table of four rows becomes 3, and an empty table gives -1, which announces nothing.
void UDSChannelModel::runPriorityChange(const std::function<void()>& change, int firstRow, int lastRow)
{
    beginItemsChange();
    change();
    // An empty table, or a row the table no longer has, has nothing to announce.
    const int last = qMin(lastRow, rowCount() - 1);
    if (firstRow >= 0 && firstRow <= last)
        emit dataChanged(index(firstRow, PriorityColumn), index(last, PriorityColumn), {});
    endItemsChange();
    restartSaveTimer();
}

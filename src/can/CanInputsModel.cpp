/*
 * Holds the CAN inputs as table rows, feeds them live frames and builds whole time series from
 * recorded ones. Live frames pass through an index by mask and frame key to the matching inputs;
 * the rows they change are collected and announced together when a timer fires. A value's reaction
 * may change the list in the middle of a loop, so the loops work on copies and use the listChanges
 * counter to learn whether a row number or pointer still holds. The series are built with an index
 * of their own, without touching live values, and need the frames in time order.
 */
#include "can/CanInputsModel.h"

#include "channels/ChannelSetup.h"
#include "channels/Channels.h"
#include "lib/ProcessObject.h"
#include "lib/ui/AppFonts.h"
#include "lib/ui/IndicationColor.h"
#include "runs/RunFrames.h"
#include "widgets/tableview/MyTableView.h"

#include <QDateTime>
#include <QHash>
#include <QTableView>
#include <QTimer>

#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

namespace caninputsmodelimpl {

// constinit has this object initialised at compile time, so it does not depend on the order in
// which other globals are constructed.
constinit ProcessObject<CanInputsModel> processTableObject;

// These bits are compared whatever an input's mask says, just as CanInput::matches does: bit 31
// carries the channel, and bits 29 and 30 are zero in every frameKey.
constexpr quint32 ReservedBits = 0xE0000000u;

// The run path's index: per distinct mask, the frame keys and the rows behind each.
struct RunMaskIndex_t
{
    // The input's canMask with ReservedBits already added, ready to be applied to a frame's
    // identifier word.
    quint32 mask = 0;
    // From a frame key to a position in the groups list of buildRunVectors; inputs with equal mask
    // and key share one group.
    QHash<quint32, int> groupOfKey;
};

} // namespace caninputsmodelimpl

CanInputsModel::CanInputsModel(bool analyzeMode)
    : AbstractChannelTableModelTemplate<CanInput>(analyzeMode, QStringLiteral("canInputs.xml"),
                                                  QStringLiteral("canInputs"), QStringLiteral("canInput"))
    , frameSimulationTimer(new QTimer(this))
    , refreshTimer(new QTimer(this))
{
    // Fires once per start. noteLiveChange starts it with the first change, so everything that
    // changes within RefreshMs is announced together.
    refreshTimer->setSingleShot(true);
    refreshTimer->setInterval(RefreshMs);
    connect(refreshTimer, &QTimer::timeout, this, &CanInputsModel::slot_refreshChangedRows);
    frameSimulationTimer->setTimerType(Qt::PreciseTimer);
    frameSimulationTimer->setInterval(1);
    connect(frameSimulationTimer, &QTimer::timeout, this, &CanInputsModel::slot_frameSimulationTick);
    setServerKind(QStringLiteral("caninputs"));
    // The order of the titles is the column numbering: the cases in data(), the 14 of columnCount
    // and the last column 13 in the dataChanged calls have to follow it.
    _columnTitles = QStringList{tr("Name"), tr("Value"),   tr("Ch."),       tr("CAN ID"), tr("End."),
                                tr("Bits"), tr("Byte <<"), tr("Bit <<"),    tr("Sign."),  tr("Mul."),
                                tr("Div."), tr("Offset"),  tr("Overrides"), tr("Timeout")};
}

CanInputsModel::~CanInputsModel() = default;

CanInputsModel& CanInputsModel::processTable()
{
    return caninputsmodelimpl::processTableObject.create(false);
}

bool CanInputsModel::processTableExists()
{
    return caninputsmodelimpl::processTableObject.exists();
}

int CanInputsModel::columnCount(const QModelIndex&) const
{
    return 14;
}

// Display, edit and user role give the same content. The background shows whether an input is
// live, so a change of that flag has to be announced for the whole row.
QVariant CanInputsModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || !currentItems || index.row() < 0 || index.row() >= currentItems->size())
        return QVariant();
    const CanInput* input = currentItems->at(index.row());
    if (role == Qt::BackgroundRole) {
        // An invalid colour would be painted black: without one the row keeps the view's own.
        if (input->isLive() && indicationColor.isValid())
            return indicationColor;
        return QVariant();
    }
    if (role != Qt::DisplayRole && role != Qt::EditRole && role != Qt::UserRole)
        return QVariant();
    switch (index.column()) {
    case 0:
        return input->name();
    case 1:
        return AppFonts::drawable(input->getValueTextWithUnit());
    case 2:
        // Channels are stored from 0 and shown from 1.
        return input->channelId + 1;
    case 3:
        return input->idDescription();
    case 4:
        return input->endianness != 0 ? QStringLiteral("LE") : QStringLiteral("BE");
    case 5:
        return input->bitCount;
    case 6:
        return input->byteOffset;
    case 7:
        return input->bitOffset;
    case 8:
        // A floating-point field carries its own sign.
        if (input->valueType != CanValueInteger)
            return QStringLiteral("F");
        return input->isSigned != 0 ? QStringLiteral("S") : QStringLiteral("U");
    case 9:
        return input->multiplier;
    case 10:
        return input->divider;
    case 11:
        return input->offset;
    case 12: {
        // A negative id stands for no override and leaves the cell empty, as does a parameter
        // without a channel or setup.
        if (input->vehicleParamId < 0)
            return QString();
        const RunChannel* parameter = channels.getVehicleParameterChannel(input->vehicleParamId);
        return parameter && parameter->setup ? parameter->setup->key : QString();
    }
    case 13:
        return AppFonts::drawable(input->timeoutDescription());
    default:
        return QVariant();
    }
}

// Has to run before the list changes, with endItemsChange after it. The index holds bare pointers
// to inputs that may be about to go, so it is emptied at once, and until it is rebuilt frames
// reach no input. The raised counter tells loops already running that their row numbers may be out
// of date.
void CanInputsModel::beginItemsChange()
{
    ++listChanges;
    frameIndex.clear();
    // Pending changes are noted by row number, which means nothing once rows move. They are traded
    // for one refresh of the whole table, made by the timer that is already running for them.
    if (!changedRows.isEmpty()) {
        refreshAllRows = true;
        changedRows.clear();
        rowChanges.clear();
    }
}

void CanInputsModel::endItemsChange()
{
    rebuildFrameIndex();
}

// Puts added inputs on the channel of the view that slot_keyEvent took its key from; a negative
// newInputChannel leaves each input's own channel.
void CanInputsModel::beforeAddItems(QList<CanInput*> inputs)
{
    if (newInputChannel < 0)
        return;
    for (CanInput* input : std::as_const(inputs))
        input->channelId = newInputChannel;
}

CanInput* CanInputsModel::channelAt(int row) const
{
    // Does not check the row or the list; the caller has to pass a row that exists.
    return currentItems->at(row);
}

// The index stores copies of mask, key and row. Whatever changes canMask, canId, channelId or the
// order of the list must end in a rebuild, or frames go on being looked up under the old key.
void CanInputsModel::rebuildFrameIndex()
{
    frameIndex.clear();
    if (!currentItems)
        return;
    for (int row = 0; row < currentItems->size(); ++row) {
        CanInput* input = currentItems->at(row);
        // QMultiMap puts a new entry in front of its key's others: rows descend.
        frameIndex[input->canMask].insert(input->frameKey(), qMakePair(input, row));
    }
}

// Gives the row where the input stands now, or -1 when it has left the list. As long as the
// counter has not moved the remembered row is returned directly, which spares the search in the
// normal case.
int CanInputsModel::rowSince(const CanInput* input, int row, quint64 changesBefore) const
{
    if (listChanges == changesBefore)
        return row;
    // Compared by address only: an input taken out of the list may be gone.
    return currentItems ? int(currentItems->indexOf(input)) : -1;
}

// Makes one lookup per distinct mask instead of asking every input. With mask 0x1FFFFFF0, the word
// 0x80000123 gives the key 0x80000120 and finds the inputs for identifier 0x120 on channel 1.
// Inputs with an invalid layout are found too, but refuse the payload themselves.
void CanInputsModel::processFrame(const canFrame_t& frame, qint64 timestamp)
{
    // A shared copy: an input's reaction may change the list, and with it the index.
    const auto snapshot = frameIndex;
    const quint64 changesBefore = listChanges;
    for (auto it = snapshot.cbegin(); it != snapshot.cend(); ++it) {
        const quint32 key = frame.canChannelAndId & (it.key() | caninputsmodelimpl::ReservedBits);
        const auto range = it.value().equal_range(key);
        for (auto entry = range.first; entry != range.second; ++entry) {
            // May point to an input that has been freed since the snapshot, so nothing is read
            // through it until rowSince has found it in the list.
            CanInput* input = entry.value().first;
            // Taken out of the list (or given another identifier) by an earlier input's
            // reaction: the frame is not its any more.
            const int row = rowSince(input, entry.value().second, changesBefore);
            if (row < 0 || (listChanges != changesBefore && !input->matches(frame.canChannelAndId)))
                continue;
            // Value and live flag are taken before the step, because noteLiveChange finds out what
            // happened by comparing them with the state afterwards.
            const double valueBefore = input->getValue();
            const bool liveBefore = input->isLive();
            // A fresh count for this step: the row was just brought up to date, so only a change
            // made by this very step calls for another search.
            const quint64 changesAtStep = listChanges;
            input->processFrame(frame.canData, timestamp);
            noteLiveChange(row, changesAtStep, input, valueBefore, liveBefore);
        }
    }
}

void CanInputsModel::noteLiveChange(int row, quint64 changesBefore, const CanInput* input, double valueBefore,
                                    bool liveBefore)
{
    // The step's reaction may have removed the input, and freed it: then nothing is read through it.
    row = rowSince(input, row, changesBefore);
    if (row < 0)
        return;
    const double value = input->getValue();
    // Bitwise, so NaN to NaN is no change and a first value after NaN is one.
    const quint8 change = (std::memcmp(&value, &valueBefore, sizeof value) != 0 ? ValueChanged : 0)
        | (input->isLive() != liveBefore ? LiveChanged : 0);
    if (change == 0)
        return;
    // rowChanges grows on demand up to the highest row changed so far; new entries start at 0,
    // meaning nothing noted.
    if (rowChanges.size() <= row)
        rowChanges.resize(row + 1, 0);
    // A row enters changedRows only with its first flag, so the list holds no duplicates, and
    // rowChanges is non-zero just for the rows in it.
    if (rowChanges.at(row) == 0)
        changedRows.append(row);
    rowChanges[row] |= change;
    // A running timer is left alone. Restarting it with each change would put the refresh off for
    // as long as frames keep coming faster than the interval.
    if (!refreshTimer->isActive())
        refreshTimer->start();
}

// Sorts the noted rows by what changed, so that a new value repaints one cell and only a change of
// the live flag repaints the row.
void CanInputsModel::slot_refreshChangedRows()
{
    const int rows = rowCount();
    if (refreshAllRows) {
        refreshAllRows = false;
        if (rows > 0)
            emit dataChanged(index(0, 0), index(rows - 1, 13), {Qt::DisplayRole, Qt::BackgroundRole});
    }
    QList<int> valueRows;
    QList<int> liveRows;
    for (int row : std::as_const(changedRows)) {
        if (rowChanges.at(row) & ValueChanged)
            valueRows.append(row);
        if (rowChanges.at(row) & LiveChanged)
            liveRows.append(row);
        // Reset together with changedRows, and before the row signals go out, so changes noted by
        // their receivers count towards the next refresh.
        rowChanges[row] = 0;
    }
    changedRows.clear();
    emitRowRanges(std::move(valueRows), 1, 1, {Qt::DisplayRole});
    // The live flag shows as the background of all 14 columns, while the value text sits in column
    // 1 alone.
    emitRowRanges(std::move(liveRows), 0, 13, {Qt::BackgroundRole});
}

// Takes its list by value because it sorts it. Rows 7, 3 and 4 come out as two signals, for 3 to 4
// and for 7.
void CanInputsModel::emitRowRanges(QList<int> rows, int firstColumn, int lastColumn, const QList<int>& roles)
{
    // Neighbouring rows go as one range: a frame usually feeds every signal of its message.
    std::sort(rows.begin(), rows.end());
    const int count = rowCount();
    qsizetype i = 0;
    while (i < rows.size()) {
        qsizetype j = i;
        while (j + 1 < rows.size() && rows.at(j + 1) == rows.at(j) + 1)
            ++j;
        // Rows that the table no longer has are passed over, since index() would give an invalid
        // index for them.
        if (rows.at(i) >= 0 && rows.at(j) < count)
            emit dataChanged(index(rows.at(i), firstColumn), index(rows.at(j), lastColumn), roles);
        i = j + 1;
    }
}

// Fills one list of times in seconds and one of values per row, always as many lists as there are
// rows; a row with an invalid layout or without matching frames keeps empty ones.
void CanInputsModel::buildRunVectors(const QList<canFrame_t>& frames, QList<QList<double>>& times,
                                     QList<QList<double>>& values) const
{
    using caninputsmodelimpl::RunMaskIndex_t;
    const int n = rowCount();
    times.resize(n);
    values.resize(n);
    if (n == 0 || frames.isEmpty())
        return;

    // One pass over the frames, each looked up once per distinct mask, instead
    // of testing every frame against every input.
    std::vector<RunMaskIndex_t> masks;
    std::vector<QList<int>> groups;
    for (int row = 0; row < n; ++row) {
        const CanInput* input = currentItems->at(row);
        if (!input->hasValidLayout())
            continue;
        const quint32 mask = input->canMask | caninputsmodelimpl::ReservedBits;
        auto found
            = std::find_if(masks.begin(), masks.end(), [mask](const RunMaskIndex_t& m) { return m.mask == mask; });
        if (found == masks.end()) {
            masks.push_back(RunMaskIndex_t{mask, {}});
            // Looked up anew because push_back may move the elements and invalidate the iterator.
            found = masks.end() - 1;
        }
        const quint32 key = input->frameKey();
        auto group = found->groupOfKey.constFind(key);
        if (group == found->groupOfKey.cend()) {
            // The group's number is the size of the list before the new group is appended on the
            // next line.
            found->groupOfKey.insert(key, int(groups.size()));
            groups.push_back(QList<int>{row});
        } else {
            groups[size_t(group.value())].append(row);
        }
    }
    if (masks.empty())
        return;

    // The step of one frame for one input: the points it adds (a gap point has no
    // input). Run twice, once to count, so every list is reserved to its exact
    // size, and once to fill; only the second decodes values.
    std::vector<double> last(size_t(n), 0.0);
    // Both runs must call addPoint equally often for each row, as the second writes through bare
    // pointers into space counted by the first. Nothing that decides on a point may therefore
    // differ between them.
    auto scan = [&](auto&& addPoint) {
        // Cleared at the start of each run, so the second sees the same gaps as the first. It also
        // means the silence before a signal's first frame is measured from time 0.
        std::fill(last.begin(), last.end(), 0.0);
        for (const canFrame_t& frame : frames) {
            for (const RunMaskIndex_t& m : masks) {
                // -1 marks a key that no input with this mask listens to; 0 is a real group.
                const int group = m.groupOfKey.value(frame.canChannelAndId & m.mask, -1);
                if (group < 0)
                    continue;
                for (int row : groups[size_t(group)]) {
                    const CanInput* input = currentItems->at(row);
                    // Gives the same answer as the ok of extractValue without decoding, so
                    // counting stays cheap and the filling run can leave ok unread.
                    if (!input->carriesSignal(frame.canData))
                        continue;
                    const double t = double(frame.timestamp) / 1000.0;
                    // The time of this row's latest point. With a timeoutTime of 1, frames at 2 s
                    // and 5 s get a NaN point between them at 3.5 s, which marks the gap in the
                    // series.
                    double& previous = last[size_t(row)];
                    if (input->timeoutEnable && t - previous > input->timeoutTime)
                        addPoint(row, (previous + t) * 0.5, nullptr, 0);
                    addPoint(row, t, input, frame.canData);
                    previous = t;
                }
            }
        }
    };
    std::vector<qsizetype> counts(size_t(n), 0);
    scan([&counts](int row, double, const CanInput*, quint64) { ++counts[size_t(row)]; });
    // Exact sizes, then written in place: no growth, no spare capacity.
    std::vector<double*> timeOut(size_t(n), nullptr);
    std::vector<double*> valueOut(size_t(n), nullptr);
    for (int row = 0; row < n; ++row) {
        const qsizetype count = counts[size_t(row)];
        times[row].reserve(count);
        values[row].reserve(count);
        times[row].resize(count);
        values[row].resize(count);
        // The pointers are taken only after resize, which may move the storage. Until the second
        // run is over the lists must not be resized or copied.
        timeOut[size_t(row)] = times[row].data();
        valueOut[size_t(row)] = values[row].data();
    }
    scan([&timeOut, &valueOut](int row, double t, const CanInput* input, quint64 data) {
        bool ok = false;
        *timeOut[size_t(row)]++ = t;
        *valueOut[size_t(row)]++ = input ? input->extractValue(data, ok) : std::numeric_limits<double>::quiet_NaN();
    });
}

// To be called once per view: a second call would connect the signals again and have every key,
// double click and menu request handled twice.
void CanInputsModel::connectView(MyTableView* view)
{
    connect(view, &MyTableView::signal_keyEvent, this, &CanInputsModel::slot_keyEvent);
    connect(view, &MyTableView::signal_doubleClicked, this, &CanInputsModel::slot_doubleClickEvent);
    connect(view, &MyTableView::signal_contextMenuEvent, this, &CanInputsModel::slot_contextMenuEvent);
}

int CanInputsModel::runChannelCount() const
{
    return rowCount();
}

AbstractChannel* CanInputsModel::runChannelAt(int index) const
{
    // Unlike channelAt, this accepts any index and answers null for one outside the list.
    if (!currentItems || index < 0 || index >= currentItems->size())
        return nullptr;
    return currentItems->at(index);
}

int CanInputsModel::runChannelVehicleParameter(int index) const
{
    // An index outside the list gives the same -1 as an input that overrides no vehicle parameter.
    if (!currentItems || index < 0 || index >= currentItems->size())
        return -1;
    return currentItems->at(index)->vehicleParamId;
}

QList<RunRawSeries_t> CanInputsModel::buildRunVectors(const RunFrames& frames) const
{
    QList<QList<double>> times;
    QList<QList<double>> values;
    buildRunVectors(frames.can, times, values);
    return toRunRawSeries(std::move(times), std::move(values));
}

// All frames of a batch get the same time. It has to come from the clock that slot_checkTimeouts
// reads, because a timeout is the difference between the two.
void CanInputsModel::slot_newCanFrameBatch(QList<canFrame_t> canFrameBatch)
{
    // The frames' own timestamps are run times; live values take the clock, read once.
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    for (const canFrame_t& frame : std::as_const(canFrameBatch))
        processFrame(frame, now);
}

// Handles every input in the same way as processFrame does: find its row, remember its state, let
// it act, then note what changed. An input that left the list through an earlier one's reaction is
// skipped before it is touched.
void CanInputsModel::slot_checkTimeouts()
{
    if (!currentItems)
        return;
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // The list as it stands: a reaction to a timeout may change it.
    const QList<CanInput*> inputs = *currentItems;
    const quint64 changesBefore = listChanges;
    for (int i = 0; i < inputs.size(); ++i) {
        CanInput* input = inputs.at(i);
        const int row = rowSince(input, i, changesBefore);
        if (row < 0)
            continue;
        const double valueBefore = input->getValue();
        const bool liveBefore = input->isLive();
        const quint64 changesAtStep = listChanges;
        input->checkTimeout(now);
        noteLiveChange(row, changesAtStep, input, valueBefore, liveBefore);
    }
}

void CanInputsModel::slot_updateValueDisplay()
{
    // Announces the text of every value, changed or not, and leaves the collected changes to the
    // timer.
    announceColumnChange(1);
}

void CanInputsModel::slot_updateDescriptions()
{
    if (rowCount() == 0)
        return;
    // The empty list of roles tells views that any role may have changed, so background and text
    // are both read again.
    emit dataChanged(index(0, 0), index(rowCount() - 1, 13), {});
}

void CanInputsModel::announceColumnChange(int column)
{
    // Without rows there is no valid index to announce.
    if (rowCount() > 0)
        emit dataChanged(index(0, column), index(rowCount() - 1, column), {Qt::DisplayRole});
}

void CanInputsModel::slot_keyEvent(QList<int> rowsSorted, int row, int key, int modifiers)
{
    // sender() is set only while a signal is being delivered. Called directly, the slot gets no
    // view, works with channel 0 and passes on a null table view.
    auto* view = qobject_cast<MyTableView*>(sender());
    // Set before keyEvent, because a key that adds inputs leads to beforeAddItems, which reads it.
    // A view without the "canChannel" property counts as channel 0.
    newInputChannel = view ? view->property("canChannel").toInt() : 0;
    keyEvent(key, Qt::KeyboardModifiers(modifiers), row, rowsSorted, view ? view->tableView : nullptr);
}

void CanInputsModel::slot_doubleClickEvent(int row)
{
    editItem(row, false);
}

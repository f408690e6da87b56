/*
 * Holds the loaded runs as table rows in three lists kept in step by row number: run pointers, row
 * states and axis texts. Rows are added in loadOneRun and taken out in removeRows; closing,
 * sorting and dropping all go through these two. Sorting and dropping do not move rows: they note
 * file names and states, close the runs and load them again in the new order. Signals of a run
 * come back to the slots at the end, which find its row and report the cells that changed. The
 * column flags for showing and printing are written to the settings at each change.
 */
#include "analysis/LoadedRunListModel.h"

#include "app/MySettings.h"
#include "channels/AbstractChannel.h"
#include "dyno/DynoSettingId.h"
#include "lib/Globals.h"
#include "lib/Tools.h"
#include "lib/ui/AppColors.h"
#include "lib/ui/AppIcons.h"
#include "projects/RunListModel.h"
#include "runs/OpenedRunsManager.h"
#include "runs/RunData.h"
#include "runs/RunFile.h"
#include "runs/VectorChannel.h"

#include <QBrush>
#include <QDataStream>
#include <QDateTime>
#include <QDebug>
#include <QItemSelectionModel>
#include <QMimeData>
#include <QSet>

#include <algorithm>

namespace {

const QString printColumnsKey = QStringLiteral("loadedRunListPrintColumns");
const QString visibleColumnsKey = QStringLiteral("loadedRunListVisibleColumns");
const QString runCountLimitKey = QStringLiteral("UserSetting/spinBox_settings_autoRemoveAnalyzeRunsCount");

using F = LoadedRunListField;

// Column -> run field whose header it shows (the run object column shows the id's).
int loadedRunHeaderField(int column)
{
    // Columns that have no single run field give -1. Callers must deal with those before they ask
    // here, as displayText, sortKey and headerData do with their own cases for the switches, axes
    // and peaks.
    switch (F(column)) {
    case F::Flagged:
        return RunField_favourite;
    case F::Created:
        return RunField_creationTimestamp;
    case F::LogLength:
        return RunField_runLength;
    case F::SelectionLength:
        return RunField_selectionLength;
    case F::SpeedSource:
        return RunField_engineSpeedSource;
    case F::SpeedRatio:
        return RunField_engineSpeedRatio;
    case F::CorrectionValue:
        return RunField_enginePowerCorrectionValue;
    case F::AmbientTemperature:
        return RunField_ambientTemperature;
    case F::AmbientPressure:
        return RunField_ambientPressure;
    case F::AmbientHumidity:
        return RunField_ambientHumidity;
    case F::PeakRoadSpeed:
        return RunField_peakRoadSpeed;
    case F::PeakEngineSpeed:
        return RunField_peakEngineSpeed;
    case F::RunType:
        return RunField_type;
    case F::Setup:
        return RunField_setup;
    case F::RunName:
        return RunField_name;
    case F::Comment:
        return RunField_comment;
    case F::RunObject:
        return RunField_id;
    default:
        return -1;
    }
}

// The peak columns: value field and the engine-speed field of the peak.
struct LoadedRunPeakFields_t
{
    RunListFieldId value;
    RunListFieldId speed;
};

// Torque is the default branch, so a column that is not a peak column would get the torque fields.
// The callers ask only for the four peak columns.
LoadedRunPeakFields_t loadedRunPeakFields(int column)
{
    switch (F(column)) {
    case F::LossPower:
        return {RunField_peakLossPower, RunField_peakLossPowerRPM};
    case F::WheelPower:
        return {RunField_measuredWheelPower, RunField_measuredWheelPowerRPM};
    case F::EnginePower:
        return {RunField_measuredEnginePower, RunField_measuredEnginePowerRPM};
    default:
        return {RunField_measuredEngineTorque, RunField_measuredEngineTorqueRPM};
    }
}

// Works by the order of the enum: the axis columns and the peak columns must stay together between
// these two ends. A column inserted there would be given a curve colour and become switchable by
// double click.
bool isCurveColumn(int column)
{
    return column >= int(F::LeftInnerAxis) && column <= int(F::EngineTorque);
}

// The four value-axis columns, whose texts and headers are the axes' own.
bool isAxisColumn(int column)
{
    return column >= int(F::LeftInnerAxis) && column <= int(F::RightOuterAxis);
}

} // namespace

LoadedRunListModel::LoadedRunListModel(QObject* parent)
    : QAbstractTableModel(parent)
{
    // The order is that of the axis columns, since headerData takes the marker at column minus
    // LeftInnerAxis: left inner, left outer, right inner, right outer.
    defaultAxisMarkers = {QStringLiteral(" \u2190 "), QStringLiteral("\u2190\u2190"), QStringLiteral(" \u2192 "),
                          QStringLiteral("\u2192\u2192")};
    currentAxisMarkers = defaultAxisMarkers;

    printColumns = readColumnList(printColumnsKey);
    visibleColumns = readColumnList(visibleColumnsKey);
    // The columns from the first up to the last axis column are shown at every start, whatever the
    // settings say. The indexing relies on readColumnList returning a full-length list.
    for (int column = 0; column <= int(F::RightOuterAxis); ++column)
        visibleColumns[column] = 1;

    loadColors();
    loadLineStyles();

    // Pairs the fields that can change with the column showing them, for slot_runInfoChanged. The
    // field is the key, so several fields may lead to one column, but one field can lead to only
    // one column. A new column showing a run field needs an entry here, or its cell is not
    // refreshed when that field alone changes.
    const QList<QPair<RunListFieldId, F>> fieldColumns{
        {RunField_favourite, F::Flagged},
        {RunField_creationTimestamp, F::Created},
        {RunField_runLength, F::LogLength},
        {RunField_engineSpeedSource, F::SpeedSource},
        {RunField_engineSpeedRatio, F::SpeedRatio},
        {RunField_enginePowerCorrectionValue, F::CorrectionValue},
        {RunField_ambientTemperature, F::AmbientTemperature},
        {RunField_ambientPressure, F::AmbientPressure},
        {RunField_ambientHumidity, F::AmbientHumidity},
        {RunField_measuredEnginePower, F::EnginePower},
        {RunField_measuredEngineTorque, F::EngineTorque},
        {RunField_measuredWheelPower, F::WheelPower},
        {RunField_peakRoadSpeed, F::PeakRoadSpeed},
        {RunField_peakEngineSpeed, F::PeakEngineSpeed},
        {RunField_comment, F::Comment},
        {RunField_peakLossPower, F::LossPower},
        {RunField_name, F::RunName},
        {RunField_type, F::RunType},
        {RunField_selectionLength, F::SelectionLength},
        {RunField_setup, F::Setup},
        // A peak cell also shows the engine speed of its peak, which may move alone.
        {RunField_measuredEnginePowerRPM, F::EnginePower},
        {RunField_measuredEngineTorqueRPM, F::EngineTorque},
        {RunField_measuredWheelPowerRPM, F::WheelPower},
        {RunField_peakLossPowerRPM, F::LossPower},
    };
    for (const auto& [field, column] : fieldColumns)
        runFieldColumns.insert(int(field), int(column));
}

LoadedRunListModel::~LoadedRunListModel() = default;

// ---- item model ------------------------------------------------------------------

int LoadedRunListModel::rowCount(const QModelIndex& parent) const
{
    // Rows have no children: a valid parent gets 0, as item views expect of a flat table.
    return parent.isValid() ? 0 : int(runs.size());
}

int LoadedRunListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : LoadedRunListFieldCount;
}

// The text for display and for editing. The run pointer may be null when the run object is gone
// while its row still stands, so each use of it has a fallback.
QVariant LoadedRunListModel::displayText(int row, int column) const
{
    const RunData* run = runs.at(row);
    const LoadedRunState& state = rowStates.at(row);
    switch (F(column)) {
    case F::Visible:
    case F::Video:
        return QString();
    case F::Bold:
        return state.bold ? QStringLiteral("B") : QString();
    case F::Flagged:
        return run && run->getRunInfo(RunField_favourite, false).toBool() ? QStringLiteral("\u2691") : QString();
    case F::LeftInnerAxis:
    case F::LeftOuterAxis:
    case F::RightInnerAxis:
    case F::RightOuterAxis:
        // value() gives an empty text when the row has no axis texts yet; loadOneRun starts each
        // row with an empty list.
        return rowAxisTexts.at(row).value(column - int(F::LeftInnerAxis));
    case F::LossPower:
    case F::WheelPower:
    case F::EnginePower:
    case F::EngineTorque: {
        if (!run)
            return QString();
        const LoadedRunPeakFields_t fields = loadedRunPeakFields(column);
        QString text = run->getRunInfoText(fields.value);
        // The engine speed of the peak is added only for master channel kind 0. A value text of
        // "85" and a speed text of "6200" then show as "85@6200"; for other kinds "85" stands
        // alone.
        if (masterChannelKind() == 0)
            text += QStringLiteral("@") + run->getRunInfoText(fields.speed);
        return text;
    }
    case F::RunName:
    case F::Comment:
        return run ? run->getRunInfo(RunListFieldId(loadedRunHeaderField(column)), QString()) : QVariant();
    case F::RunObject:
        // The const is cast away so that the variant holds a plain RunData pointer, the type a
        // receiver has to ask for to get it out again.
        return QVariant::fromValue(const_cast<RunData*>(run));
    default:
        return run ? run->getRunInfoText(RunListFieldId(loadedRunHeaderField(column))) : QString();
    }
}

// The value a column is sorted by. Its type matters: sort() compares as text when the key of the
// first row is a QString and as numbers otherwise, so a column must give the same type in every
// row. The switch columns also serve as the on or off state for StateRole.
QVariant LoadedRunListModel::sortKey(int row, int column) const
{
    const RunData* run = runs.at(row);
    const LoadedRunState& state = rowStates.at(row);
    switch (F(column)) {
    case F::Visible:
        return state.visible;
    case F::Bold:
        return state.bold;
    case F::Flagged:
        return run && run->getRunInfo(RunField_favourite, false).toBool();
    case F::Video:
        return run && run->hasVideoFile();
    case F::LeftInnerAxis:
    case F::LeftOuterAxis:
    case F::RightInnerAxis:
    case F::RightOuterAxis:
        // A constant, since sort() turns the axis columns away before it compares anything.
        return 0;
    case F::LossPower:
    case F::WheelPower:
    case F::EnginePower:
    case F::EngineTorque:
        return run ? run->getRunInfo(loadedRunPeakFields(column).value) : QVariant();
    case F::SpeedSource:
    case F::RunType:
    case F::Setup:
    case F::RunName:
    case F::Comment:
        return run ? run->getRunInfoText(RunListFieldId(loadedRunHeaderField(column))) : QString();
    default:
        // Takes the remaining columns between Created and PeakEngineSpeed in enum order as raw
        // values, so that they sort by number and not by their formatted text. A column added
        // outside this range needs its own case above, or it ends in the error message.
        if (column >= int(F::Created) && column <= int(F::PeakEngineSpeed))
            return run ? run->getRunInfo(RunListFieldId(loadedRunHeaderField(column))) : QVariant();
        qCritical() << "virtual QVariant LoadedRunListModel::data(const QModelIndex&, int) const"
                    << "Sorting method not defined";
        return QVariant();
    }
}

QVariant LoadedRunListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= LoadedRunListFieldCount)
        return QVariant();
    const int row = index.row();
    const int column = index.column();
    const LoadedRunState& state = rowStates.at(row);
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return displayText(row, column);
    case Qt::DecorationRole:
        if (column == int(F::Visible))
            return state.visible ? QVariant(AppIcons::eyeHighRes) : QVariant();
        if (column == int(F::Video)) {
            const RunData* run = runs.at(row);
            return run && run->hasVideoFile() ? QVariant(AppIcons::videoHighRes) : QVariant();
        }
        return QVariant();
    case Qt::TextAlignmentRole:
        return (column == int(F::RunName) || column == int(F::Comment)) ? int(Qt::AlignLeft | Qt::AlignVCenter)
                                                                        : int(Qt::AlignCenter);
    case Qt::BackgroundRole:
        // Switched-off curve cells fall through to the transparent brush, which is how the table
        // shows that a curve is off. A missing entry counts as on.
        if (isCurveColumn(column) && state.cellEnabled.value(column, true))
            return QBrush(cellColor(row, column));
        return QBrush(Qt::transparent);
    case Qt::ForegroundRole: {
        // The switch columns are coloured by state, red for on and grey for off. This relies on
        // StateRole giving a bool for exactly these columns.
        if (column == int(F::Visible) || column == int(F::Flagged) || column == int(F::Video))
            return data(index, StateRole).toBool() ? AppColors::redAccent : AppColors::grayColor;
        // Asks for the background this model itself gives, so that the text colour is chosen to
        // suit it. With a fully transparent background no colour is returned and the view uses its
        // own.
        const QBrush background = data(index, Qt::BackgroundRole).value<QBrush>();
        if (background.color().alpha() != 0)
            return AppColors::textColorFor(background.color());
        return QVariant();
    }
    // The plain on or off value of the switch columns, whose display text is empty or a symbol and
    // cannot be turned back into a bool. Other columns give their display text.
    case StateRole:
        switch (F(column)) {
        case F::Visible:
        case F::Bold:
        case F::Flagged:
        case F::Video:
            return sortKey(row, column);
        default:
            return displayText(row, column);
        }
    case SortRole:
        return sortKey(row, column);
    default:
        return QVariant();
    }
}

// Changes the one value and reports the one cell. Switching Visible here leaves the curve cells of
// the row alone; slot_indexDoubleClicked sets those itself. The name, comment and flag are written
// to the run, the visible and bold switches only to the row state.
bool LoadedRunListModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::EditRole || !index.isValid() || index.row() >= rowCount())
        return false;
    const int row = index.row();
    RunData* run = runs.at(row);
    switch (F(index.column())) {
    case F::Visible:
        rowStates[row].visible = value.toBool();
        break;
    case F::Bold:
        rowStates[row].bold = value.toBool();
        break;
    case F::Flagged:
        if (!run)
            return false;
        run->setRunInfo(RunField_favourite, value.toBool());
        break;
    case F::RunName:
    case F::Comment:
        if (!run)
            return false;
        run->setRunInfo(RunListFieldId(loadedRunHeaderField(index.column())), value);
        break;
    default:
        return false;
    }
    // The empty role list means that every role may have changed: a switch alters the icon and
    // text colour of its cell as well as its state.
    emit dataChanged(index, index, {});
    return true;
}

QString LoadedRunListModel::runFieldHeader(int fieldId) const
{
    // The run table registers the two-line headers; without it (tests) the key stands in.
    if (runListModel)
        return runListModel->getFieldHeader(fieldId);
    return RunFieldCatalogue::runFieldKey(fieldId);
}

QVariant LoadedRunListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Vertical) {
        if (role == Qt::DisplayRole && section >= 0 && section < rowCount())
            return QStringLiteral("%1").arg(section + 1);
        return QVariant();
    }
    if (section < 0 || section >= LoadedRunListFieldCount)
        return QVariant();
    switch (role) {
    case Qt::DisplayRole:
        switch (F(section)) {
        case F::Visible:
        case F::Video:
            return QString();
        case F::Bold:
            return QStringLiteral("B");
        case F::LeftInnerAxis:
        case F::LeftOuterAxis:
        case F::RightInnerAxis:
        case F::RightOuterAxis: {
            const int axis = section - int(F::LeftInnerAxis);
            // value() covers a marker list shorter than four. An empty marker falls back to the
            // default arrow, so an axis column is not left without a header.
            const QString marker = currentAxisMarkers.value(axis);
            return marker.isEmpty() ? defaultAxisMarkers.at(axis) : marker;
        }
        case F::LossPower:
            return tr("Loss power");
        case F::WheelPower:
            return tr("Wheel power");
        case F::EnginePower:
            return tr("Engine power");
        case F::EngineTorque:
            return tr("Engine torque");
        default:
            return runFieldHeader(loadedRunHeaderField(section));
        }
    case Qt::DecorationRole:
        if (section == int(F::Visible))
            return AppIcons::eyeHighRes;
        if (section == int(F::Video))
            return AppIcons::videoHighRes;
        return QVariant();
    case Qt::ToolTipRole:
        switch (F(section)) {
        case F::Visible:
            return tr("Toggle visibility");
        case F::Bold:
            return tr("Toggle bold");
        case F::Flagged:
            return tr("Toggle flagged");
        case F::Video:
            return tr("Play recorder video stream");
        default:
            return QVariant();
        }
    default:
        return QVariant();
    }
}

Qt::ItemFlags LoadedRunListModel::flags(const QModelIndex& index) const
{
    // The table itself only takes drops; item views expect nothing else of it.
    if (!index.isValid())
        return Qt::ItemIsDropEnabled;
    // Drops are allowed on the items themselves as well as between rows; dropMimeData treats the
    // two cases differently.
    Qt::ItemFlags result = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDropEnabled | Qt::ItemIsDragEnabled;
    if (index.column() == int(F::RunName) || index.column() == int(F::Comment))
        result |= Qt::ItemIsEditable;
    return result;
}

QStringList LoadedRunListModel::mimeTypes() const
{
    return {MimeType};
}

// Writes the file names of the dragged rows one after the other, in the order the indexes come.
// Item views pass one index per selected cell, so rowsMet keeps a row with several selected cells
// from being written more than once.
QMimeData* LoadedRunListModel::mimeData(const QModelIndexList& indexes) const
{
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    QSet<int> rowsMet;
    for (const QModelIndex& index : indexes) {
        const int row = index.row();
        if (row < 0 || row >= rowCount() || rowsMet.contains(row))
            continue;
        rowsMet.insert(row);
        stream << (runs.at(row) ? runs.at(row)->getFileName() : QString());
    }
    auto* mime = new QMimeData;
    mime->setData(MimeType, bytes);
    // Remembered so that canDropMimeData and dropMimeData can tell by the pointer that the data
    // comes from the latest drag of this model. The data must therefore arrive as this same
    // object, not as a copy with the same bytes.
    ownDrag = mime;
    return mime;
}

// The place does not matter for the answer, so row, column and parent are not looked at;
// dropMimeData turns them into a position.
bool LoadedRunListModel::canDropMimeData(const QMimeData* data, Qt::DropAction action, int, int,
                                         const QModelIndex&) const
{
    if (action == Qt::IgnoreAction)
        return true;
    return data && data == ownDrag && data->hasFormat(MimeType);
}

bool LoadedRunListModel::dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int,
                                      const QModelIndex& parent)
{
    if (action == Qt::IgnoreAction)
        return true;
    if (!data || !data->hasFormat(MimeType))
        return false;
    // Dropped names become file names to open: only what this table dragged is taken.
    if (data != ownDrag) {
        qDebug() << Q_FUNC_INFO << "Drop from another source refused";
        return false;
    }

    // A drop on a cell takes the row of that cell, a drop between rows the given row. A drop below
    // the last row comes with -1 and goes to the end. The clamp keeps the position within 0 to
    // count for the indexing further down.
    const int count = rowCount();
    const bool onItem = parent.isValid();
    int position = onItem ? parent.row() : (row < 0 ? count : row);
    position = std::clamp(position, 0, count);

    QStringList dropped;
    QByteArray bytes = data->data(MimeType);
    QDataStream stream(&bytes, QIODevice::ReadOnly);
    while (!stream.atEnd()) {
        QString name;
        stream >> name;
        // A stream that cannot be read any further ends the loop; the names read before it are
        // kept.
        if (stream.status() != QDataStream::Ok)
            break;
        if (!isRunLoaded(name)) {
            qDebug() << Q_FUNC_INFO << "Ignoring dropped name of a run that is not loaded:" << name;
            continue;
        }
        // Each name may stand in the list once, in dragged order: the places worked out below
        // count on distinct names of loaded runs.
        if (!dropped.contains(name))
            dropped.append(name);
    }
    if (dropped.isEmpty())
        return false;

    // Everything needed later is gathered before closeAllRuns, which empties the lists. The states
    // are kept by file name, as row numbers mean nothing after the closing. Rows whose run is gone
    // are left out and so disappear from the new order.
    QStringList others;
    QStringList othersAbove;
    QMap<QString, LoadedRunState> states;
    for (int r = 0; r < count; ++r) {
        if (!runs.at(r))
            continue;
        const QString name = runs.at(r)->getFileName();
        states.insert(name, rowStates.at(r));
        if (dropped.contains(name))
            continue;
        others.append(name);
        if (r < position)
            othersAbove.append(name);
    }

    QStringList order;
    if (onItem) {
        // The dropped block sits from the target on; the others fill the free
        // places from the start in their old order.
        QList<QString> places(std::max<qsizetype>(count, position + dropped.size()));
        // With A, B, C, D loaded and A and B dropped on D, the position is 3 and there are five
        // places. A and B take places 3 and 4, C and D take 0 and 1, and place 2 stays empty. The
        // order becomes C, D, A, B.
        for (int i = 0; i < dropped.size(); ++i)
            places[position + i] = dropped.at(i);
        // The free places cannot run out: there are at least as many places as rows, and the
        // dropped names and the others together are no more than the rows. Empty places that
        // remain are skipped when the order is read out.
        int next = 0;
        for (const QString& name : std::as_const(others)) {
            while (!places.at(next).isEmpty())
                ++next;
            places[next] = name;
        }
        for (const QString& name : std::as_const(places))
            if (!name.isEmpty())
                order.append(name);
    } else {
        // A drop between rows puts the block behind the others that stood above the line. With A,
        // B, C, D loaded and A dropped before row 3, B and C are above, so the order becomes B, C,
        // A, D.
        order = othersAbove + dropped;
        for (const QString& name : std::as_const(others))
            if (!othersAbove.contains(name))
                order.append(name);
    }

    // The closing must come before the loading, since loadOneRun refuses a name that is still
    // loaded. The sort indicator is reset because the rows now stand in an order made by hand.
    closeAllRuns();
    for (const QString& name : std::as_const(order))
        loadRun(name, true, states.value(name));
    return true;
}

Qt::DropActions LoadedRunListModel::supportedDropActions() const
{
    return Qt::MoveAction;
}

// Takes rows out of all three lists and unloads their runs. A count that reaches past the end is
// cut to the rows there are. A row out of range or a count of 0 changes nothing and sends no
// signal.
bool LoadedRunListModel::removeRows(int row, int count, const QModelIndex& parent)
{
    if (parent.isValid() || row < 0 || count <= 0 || row >= rowCount())
        return false;
    count = std::min(count, rowCount() - row);
    const int previousCount = rowCount();
    beginRemoveRows(QModelIndex(), row, row + count - 1);
    for (int i = 0; i < count; ++i) {
        // The same row number is used in each round because the following rows move up by one
        // after each removal.
        rowAxisTexts.removeAt(row);
        if (RunData* run = runs.at(row)) {
            // Cut before the unloading, so that nothing the run emits meanwhile can call
            // removeRunOf or the slots while the lists are out of step. The lambda connection goes
            // too, as this model is its context object.
            disconnect(run, nullptr, this, nullptr);
            run->unloadData();
        }
        runs.removeAt(row);
        rowStates.removeAt(row);
    }
    endRemoveRows();
    // Sent after endRemoveRows, when listeners find the lists and the row count in agreement
    // again.
    emit signal_runCountChanged(rowCount(), previousCount);
    return true;
}

void LoadedRunListModel::sort(int column, Qt::SortOrder order)
{
    if (column < 0 || column >= LoadedRunListFieldCount || rowCount() == 0)
        return;
    // Axis texts and run objects have no order to sort by. The rows stay as they are and the view
    // is asked to take back the sort arrow.
    if (isAxisColumn(column) || column == int(F::RunObject)) {
        emit signal_resetSortOrderIndicator();
        return;
    }

    struct Entry_t
    {
        // The file name is what the run is loaded by again, since its row and pointer are given up
        // by the closing.
        QVariant key;
        QString name;
    };
    // Decided once from the first row for the whole column, so text and number comparison are
    // never mixed within one sort.
    const bool byText = sortKey(0, column).typeId() == QMetaType::QString;
    // Rows in reverse order, sorted stably: a later row goes before an earlier
    // one of equal key.
    QList<Entry_t> entries;
    QMap<QString, LoadedRunState> states;
    for (int r = rowCount() - 1; r >= 0; --r) {
        if (!runs.at(r))
            continue;
        entries.append({sortKey(r, column), runs.at(r)->getFileName()});
        states.insert(runs.at(r)->getFileName(), rowStates.at(r));
    }
    std::stable_sort(entries.begin(), entries.end(), [byText](const Entry_t& a, const Entry_t& b) {
        // Case-sensitive comparison goes by character code, so "Zeta" comes before "alpha".
        if (byText)
            return QString::compare(a.key.toString(), b.key.toString(), Qt::CaseSensitive) < 0;
        // Switch columns sort here too: false counts as 0 and true as 1, so ascending order puts
        // the rows that are off first.
        return a.key.toDouble() < b.key.toDouble();
    });

    closeAllRuns();
    // The indicator is not reset while loading, or the arrow of the column just sorted would
    // vanish. Descending order reads the same list backwards and is the exact mirror: with equal
    // keys in rows A and B, ascending gives B, A and descending gives A, B.
    if (order == Qt::AscendingOrder) {
        for (const Entry_t& entry : std::as_const(entries))
            loadRun(entry.name, false, states.value(entry.name));
    } else {
        for (auto it = entries.crbegin(); it != entries.crend(); ++it)
            loadRun(it->name, false, states.value(it->name));
    }
}

// ---- runs --------------------------------------------------------------------------

RunData* LoadedRunListModel::loadRun(const QString& fileName, bool resetSortIndicator,
                                     const std::optional<LoadedRunState>& state)
{
    QStringList alreadyLoaded;
    RunData* run = loadOneRun(fileName, resetSortIndicator, state, alreadyLoaded);
    showAlreadyLoaded(alreadyLoaded);
    return run;
}

// Collects the names that are already loaded and shows them in one message at the end, instead of
// stopping at each with a message of its own.
void LoadedRunListModel::loadRuns(const QStringList& fileNames)
{
    QStringList alreadyLoaded;
    for (const QString& fileName : fileNames)
        loadOneRun(fileName, true, std::nullopt, alreadyLoaded);
    showAlreadyLoaded(alreadyLoaded);
}

void LoadedRunListModel::showAlreadyLoaded(const QStringList& fileNames) const
{
    if (!fileNames.isEmpty())
        showError(tr("File already opened in this session") + QLatin1Char('\n') + fileNames.join(QLatin1Char('\n')));
}

// Opens, reads and recalculates one file and adds its row only when all three have worked;
// otherwise it returns null. A name that is already loaded is handed back through alreadyLoaded,
// and in that case neither progress nor a reset of the sort indicator is signalled.
RunData* LoadedRunListModel::loadOneRun(const QString& fileName, bool resetSortIndicator,
                                        const std::optional<LoadedRunState>& state, QStringList& alreadyLoaded)
{
    // Raised before anything is checked, so the flag tells that a load was asked for, not that it
    // succeeded.
    newRunLoaded = true;
    if (isRunLoaded(fileName)) {
        alreadyLoaded.append(fileName);
        return nullptr;
    }

    const int previousCount = rowCount();
    // The lower bound of 1 is what lets the loop below end: with a limit of 0 its condition would
    // still hold for an empty table.
    const int limit = std::clamp(MySettings::instance().value(runCountLimitKey, 100).toInt(), 1, 1000);
    // Makes room for the new run by dropping rows from the top. With a limit of 3 and five runs
    // loaded, three rows go and the new run becomes the third.
    while (rowCount() >= limit)
        removeRows(0, 1);

    RunData* loaded = nullptr;
    emit signal_progress(0);
    QString cause;
    RunData* run = openedRunsManager.openRun(fileName, &cause);
    if (!run) {
        showError(tr("Error opening run data file\n") + fileName + QLatin1Char('\n') + cause);
    } else {
        emit signal_progress(0.3f);
        // A nonzero result means that the reading failed.
        if (run->loadAllRunData()) {
            showError(tr("Error reading run data from file")
                      + QStringLiteral("\n%1\n%2").arg(fileName, run->getRunFile()->errorText()));
            // The run has no row yet, so removeRows will not unload it; each failure after the
            // opening has to do so itself.
            run->unloadData();
        } else {
            // After the reading, which replaces the run's information by the file's;
            // a file that did not read is not written either.
            run->setRunInfo(RunField_lastAccessTimestamp, QDateTime::currentMSecsSinceEpoch());
            emit signal_progress(0.6f);
            // The recalculation reports its own failures.
            if (run->recalculate(false) != 0) {
                run->unloadData();
            } else {
                const int row = rowCount();
                beginInsertRows(QModelIndex(), row, row);
                rowAxisTexts.append(QStringList());
                runs.append(run);
                rowStates.append(state.value_or(LoadedRunState()));
                // Later code indexes cellEnabled by column without a check, so it must have an
                // entry for each column. A state of another length, such as one without entries,
                // starts with all cells on.
                if (rowStates.last().cellEnabled.size() != LoadedRunListFieldCount)
                    rowStates.last().cellEnabled = QList<bool>(LoadedRunListFieldCount, true);
                // Colours and line styles must exist before endInsertRows, because the views may
                // then ask at once for the background of the new cells.
                ensureColorRow(row);
                ensureLineStyleRow(row);
                endInsertRows();

                // Connected only after the row is in place, since the slots look up the row of the
                // sender. What the run emits during loading therefore does not reach this model.
                connect(run, &RunData::signal_runInfoChanged, this, &LoadedRunListModel::slot_runInfoChanged,
                        Qt::UniqueConnection);
                connect(run, &RunData::signal_vectorsChanged, this, &LoadedRunListModel::slot_runVectorsChanged,
                        Qt::UniqueConnection);
                // Qt::UniqueConnection does not work with a lambda. No second connection builds up
                // because removeRows cuts this one when the run leaves the table.
                connect(run, &RunData::signal_aboutToClose, this, [this, run]() { removeRunOf(run); });
                emit signal_runCountChanged(rowCount(), previousCount);
                loaded = run;
            }
        }
    }
    // Reached after failures as well as after success, so a progress display begun with 0 is
    // brought to its end.
    emit signal_progress(1);
    if (resetSortIndicator)
        emit signal_resetSortOrderIndicator();
    return loaded;
}

// Compares pointers alone and does not call into the run, which is about to close. The loop must
// stop after the removal, as the row numbers have shifted.
void LoadedRunListModel::removeRunOf(QObject* run)
{
    for (int row = 0; row < rowCount(); ++row)
        if (runs.at(row) == run) {
            removeRows(row, 1);
            return;
        }
}

void LoadedRunListModel::closeRun(const QString& fileName)
{
    for (int row = 0; row < rowCount(); ++row)
        if (runs.at(row) && runs.at(row)->getFileName() == fileName) {
            removeRows(row, 1);
            return;
        }
}

void LoadedRunListModel::closeAllRuns()
{
    // With no rows loaded removeRows refuses the count of 0, so nothing is signalled.
    removeRows(0, rowCount());
}

bool LoadedRunListModel::isRunLoaded(const QString& fileName) const
{
    return std::any_of(runs.cbegin(), runs.cend(),
                       [&fileName](const QPointer<RunData>& run) { return run && run->getFileName() == fileName; });
}

RunData* LoadedRunListModel::lastRun() const
{
    return runs.isEmpty() ? nullptr : runs.last().data();
}

// The checked way to a run: null stands both for a row out of range and for a row whose run object
// is gone.
RunData* LoadedRunListModel::runAt(int row) const
{
    return row >= 0 && row < rowCount() ? runs.at(row).data() : nullptr;
}

// Turns selected cells into rows without repeats, in the order of the selection and not sorted.
// Without a selection model the list is empty.
QList<int> LoadedRunListModel::selectedRunRows(const QItemSelectionModel* selection)
{
    QList<int> rows;
    if (!selection)
        return rows;
    for (const QModelIndex& index : selection->selectedIndexes())
        if (!rows.contains(index.row()))
            rows << index.row();
    return rows;
}

QStringList LoadedRunListModel::sortedFileNames(const QList<int>& rows) const
{
    QStringList files;
    for (int row : rows)
        if (RunData* run = runAt(row))
            files << run->getFileName();
    std::sort(files.begin(), files.end());
    return files;
}

// Tells from the arguments of dataChanged whether the run data may have changed: the range must
// span the run object column and must not be marked as a colour change. A whole-row change from
// slot_runVectorsChanged passes, while a single changed name cell or a BackgroundRole change from
// a double click does not. An empty role list passes, as it stands for all roles.
bool LoadedRunListModel::isRunDataChange(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                                         const QList<int>& roles)
{
    if (!topLeft.isValid() || !bottomRight.isValid() || roles.contains(Qt::BackgroundRole))
        return false;
    const int runObject = int(LoadedRunListField::RunObject);
    return topLeft.column() <= runObject && runObject <= bottomRight.column();
}

int LoadedRunListModel::rowOfRun(const RunData* run) const
{
    if (!run)
        return -1;
    for (int row = 0; row < rowCount(); ++row)
        if (runs.at(row) == run)
            return row;
    return -1;
}

const LoadedRunState* LoadedRunListModel::rowState(int row) const
{
    // The pointer leads into the list and holds only until rows are added or removed, so it should
    // not be kept.
    return row >= 0 && row < rowCount() ? &rowStates.at(row) : nullptr;
}

bool LoadedRunListModel::isRunVisible(int row) const
{
    return row >= 0 && row < rowCount() && rowStates.at(row).visible;
}

bool LoadedRunListModel::isColumnVisible(int column) const
{
    return visibleColumns.value(column, 0) != 0;
}

// Looks at the cell switch and the column, not at the visible flag of the run; a caller that needs
// that flag asks isRunVisible. Here a missing cell entry counts as off, unlike in data().
bool LoadedRunListModel::isCellShown(int row, int column) const
{
    return row >= 0 && row < rowCount() && rowStates.at(row).cellEnabled.value(column, false)
        && isColumnVisible(column);
}

bool LoadedRunListModel::isColumnPrintable(int column)
{
    return column >= int(F::LeftInnerAxis) && column <= int(F::Comment);
}

bool LoadedRunListModel::isColumnPrinted(int column) const
{
    // A column is printed only when it lies in the printable range, is marked for printing and is
    // shown in the table. Hiding it thus takes it out of print without losing its print mark.
    return isColumnPrintable(column) && printColumns.value(column, 0) != 0 && isColumnVisible(column);
}

LoadedRunListField LoadedRunListModel::loadedRunListFieldFromPlotAxis(PlotAxis axis)
{
    // Matched name by name, so the numbering of PlotAxis need not follow the order of the columns.
    // An unknown axis is logged and treated as the left inner one.
    switch (axis) {
    case PlotAxis::LeftInner:
        return LoadedRunListField::LeftInnerAxis;
    case PlotAxis::RightInner:
        return LoadedRunListField::RightInnerAxis;
    case PlotAxis::LeftOuter:
        return LoadedRunListField::LeftOuterAxis;
    case PlotAxis::RightOuter:
        return LoadedRunListField::RightOuterAxis;
    default:
        qCritical() << Q_FUNC_INFO << "Invalid plot axis" << int(axis);
        return LoadedRunListField::LeftInnerAxis;
    }
}

// Reading the flag clears it: a second call gives false until another load is tried. Only one
// caller can therefore learn of a given load.
bool LoadedRunListModel::takeNewRunLoadedFlag()
{
    const bool flag = newRunLoaded;
    newRunLoaded = false;
    return flag;
}

// Takes the stored list as a whole or not at all. A missing key, too few entries or any value
// other than 0 or 1 gives the default with all columns on, and entries beyond the column count are
// ignored. The result has one entry per column, which the indexing in the constructor and the
// setters relies on.
QList<int> LoadedRunListModel::readColumnList(const QString& key)
{
    const QList<int> defaults(LoadedRunListFieldCount, 1);
    MySettings& settings = MySettings::instance();
    if (!settings.contains(key))
        return defaults;
    // An INI file gives the integers back as texts.
    const QVariantList stored = settings.value(key).toList();
    if (stored.size() < LoadedRunListFieldCount)
        return defaults;
    QList<int> list;
    for (int i = 0; i < LoadedRunListFieldCount; ++i) {
        bool ok = false;
        // Read through its text, so the number 1, "1" and " 1 " are all taken as 1, while "2" or
        // "yes" discards the list.
        const int value = stored.at(i).toString().trimmed().toInt(&ok);
        if (!ok || (value != 0 && value != 1))
            return defaults;
        list.append(value);
    }
    return list;
}

void LoadedRunListModel::writeColumnList(const QString& key, const QList<int>& list)
{
    QStringList texts;
    for (int value : list)
        texts.append(QString::number(value));
    MySettings::instance().setValue(key, texts);
}

void LoadedRunListModel::setColumnVisible(int column, bool visible)
{
    if (column < 0 || column >= LoadedRunListFieldCount)
        return;
    // Changed before the signals go out, so that a receiver asking isColumnVisible gets the new
    // answer.
    visibleColumns[column] = visible ? 1 : 0;
    // An empty table has no last row to build the range from; the visibility signal below is still
    // sent.
    if (rowCount() > 0)
        emit dataChanged(index(0, column), index(rowCount() - 1, column));
    emit signal_columnVisibilityChanged(column, visible);
    writeColumnList(visibleColumnsKey, visibleColumns);
}

void LoadedRunListModel::togglePrintColumn(int column)
{
    if (column < 0 || column >= LoadedRunListFieldCount)
        return;
    printColumns[column] = printColumns.at(column) ? 0 : 1;
    // The cells stay the same when only the print mark changes, so just the header is asked to
    // redraw.
    emit headerDataChanged(Qt::Horizontal, column, column);
    writeColumnList(printColumnsKey, printColumns);
}

void LoadedRunListModel::setAxisMarkers(const QStringList& markers)
{
    // The same markers again cause no header signal, so this can be called often without needless
    // repaints.
    if (markers == currentAxisMarkers)
        return;
    currentAxisMarkers = markers;
    emit headerDataChanged(Qt::Horizontal, int(F::LeftInnerAxis), int(F::RightOuterAxis));
}

void LoadedRunListModel::resetAxisMarkers()
{
    // Sends no header signal, unlike setAxisMarkers; the header shows the defaults the next time
    // it is read.
    currentAxisMarkers = defaultAxisMarkers;
}

// Stores the texts without telling the views. After the rows are filled, notifyAxisTextsChanged
// reports the four axis columns of all rows in one signal.
void LoadedRunListModel::setRowAxisTexts(int row, const QStringList& texts)
{
    if (row >= 0 && row < rowCount())
        rowAxisTexts[row] = texts;
}

void LoadedRunListModel::notifyAxisTextsChanged()
{
    if (rowCount() > 0)
        emit dataChanged(index(0, int(F::LeftInnerAxis)), index(rowCount() - 1, int(F::RightOuterAxis)),
                         {Qt::DisplayRole});
}

// Each setup is listed once, in the order of the rows and their channels, even when several runs
// share it. The pointers come from the channels and are not owned by the list.
QList<ChannelSetup*> LoadedRunListModel::availableChannelSetups() const
{
    QList<ChannelSetup*> result;
    for (const QPointer<RunData>& run : runs) {
        if (!run)
            continue;
        for (VectorChannel* channel : run->getVectorChannels())
            if (channel && channel->setup && !result.contains(channel->setup))
                result.append(channel->setup);
    }
    if (result.isEmpty())
        showInfo(tr("Load some runs to get available channels"));
    return result;
}

void LoadedRunListModel::closeRows(QList<int> rows)
{
    std::sort(rows.begin(), rows.end());
    // Goes from the highest row down, so the row numbers still to come stay right. For rows 1 and
    // 3, removing 1 first would turn 3 into the row that used to be 4.
    for (auto it = rows.crbegin(); it != rows.crend(); ++it)
        removeRows(*it, 1);
}

// An empty selection closes every run, since then no row counts as selected.
void LoadedRunListModel::closeUnselectedRuns(const QList<int>& selectedRows)
{
    QList<int> rows;
    for (int row = 0; row < rowCount(); ++row)
        if (!selectedRows.contains(row))
            rows.append(row);
    closeRows(rows);
}

void LoadedRunListModel::closeInvisibleRuns()
{
    QList<int> rows;
    for (int row = 0; row < rowCount(); ++row)
        if (!rowStates.at(row).visible)
            rows.append(row);
    closeRows(rows);
}

void LoadedRunListModel::setEngineSpeedSourceOfVisibleRuns(int source)
{
    for (int row = 0; row < rowCount(); ++row)
        if (rowStates.at(row).visible && runs.at(row))
            runs.at(row)->setDynoSetting(IdEngineSpeedSource, source, 0);
}

// Like the speed source above, the ratio goes only to runs whose visible switch is on; hidden runs
// keep their own.
void LoadedRunListModel::setEngineSpeedRatioOfVisibleRuns(double ratio)
{
    for (int row = 0; row < rowCount(); ++row)
        if (rowStates.at(row).visible && runs.at(row))
            runs.at(row)->setDynoSetting(IdEngineSpeedRatio, ratio, 0);
}

void LoadedRunListModel::setRangeOfVisibleRuns(int rangeKind, double from, double to)
{
    for (int row = 0; row < rowCount(); ++row) {
        RunData* run = runs.at(row);
        if (!rowStates.at(row).visible || !run)
            continue;
        // The range is set before the recalculation is requested, so the request finds it in
        // place.
        run->selectRange(rangeKind, from, to);
        run->requestRecalculation();
    }
}

// ---- run commands --------------------------------------------------------------------

void LoadedRunListModel::calculateLossModel(int row)
{
    RunData* run = runAt(row);
    if (!run)
        return;
    run->recalculate(true);
    // Reports the run object cell, which is the change isRunDataChange recognises as new run data.
    emit dataChanged(index(row, int(F::RunObject)), index(row, int(F::RunObject)));
}

// ---- notifications -------------------------------------------------------------------

void LoadedRunListModel::slot_recalculate()
{
    if (rowCount() == 0)
        return;
    emit signal_progress(0);
    const int count = rowCount();
    // The count is taken at the start for the progress, and the second condition guards against
    // rows that leave while a run recalculates. With four runs the progress goes 0.25, 0.5, 0.75
    // and 1.
    for (int row = 0; row < count && row < rowCount(); ++row) {
        if (runs.at(row))
            runs.at(row)->slot_recalculate();
        emit dataChanged(index(row, 0), index(row, LoadedRunListFieldCount - 1));
        emit signal_progress(float(row + 1) / float(count));
    }
}

void LoadedRunListModel::slot_sampleRateChanged(int rate)
{
    // The rate box also says its value when the SETTINGS pages are built: no new rate then.
    for (const RunData* run : std::as_const(runs))
        if (run && run->sampleRate() != rate) {
            // One run with another rate is enough, since this recalculates all runs; the return
            // keeps it from happening once per differing run.
            slot_recalculate();
            return;
        }
}

void LoadedRunListModel::slot_rangeSelectionChanged(double start, double end)
{
    // A range without length is ignored and the earlier selection stays.
    if (start == end)
        return;
    // The row is the one noted for the range dialog. If it no longer exists by now, runAt gives
    // null and nothing happens.
    RunData* run = runAt(rangeDialogRow);
    if (!run)
        return;
    run->setSelection({start, end});
    run->slot_updateRunInfoStats();
    const QModelIndex runObject = index(rangeDialogRow, int(F::RunObject));
    emit dataChanged(runObject, runObject);
}

void LoadedRunListModel::slot_runInfoChanged(const QString&, RunListFieldId fieldId, const QVariant&)
{
    // The run is found as the sender, so this works only when called through the signal. A direct
    // call has no sender, gets row -1 and returns.
    const int row = rowOfRun(qobject_cast<RunData*>(sender()));
    if (row < 0)
        return;
    const auto column = runFieldColumns.constFind(int(fieldId));
    // Fields that no column shows need no refresh.
    if (column == runFieldColumns.constEnd())
        return;
    const QModelIndex cell = index(row, *column);
    emit dataChanged(cell, cell, {});
}

void LoadedRunListModel::slot_runVectorsChanged()
{
    const int row = rowOfRun(qobject_cast<RunData*>(sender()));
    if (row < 0)
        return;
    // A recalculation may change any text of the row (peaks, ratio, ambient
    // values), not only the channels behind the run object column.
    emit dataChanged(index(row, 0), index(row, LoadedRunListFieldCount - 1));
}

void LoadedRunListModel::slot_indexDoubleClicked(const QModelIndex& index)
{
    if (!index.isValid() || index.row() >= rowCount())
        return;
    const int row = index.row();
    const int column = index.column();
    if (column == int(F::Visible)) {
        // Read before anything is changed, as the steps below all use its opposite.
        const bool visible = data(index, StateRole).toBool();
        // Set before setData, whose dataChanged may make receivers ask isCellShown. All cells
        // follow the run: hiding and showing it again also switches on curve cells that had been
        // switched off one by one.
        rowStates[row].cellEnabled.fill(!visible);
        setData(index, !visible, Qt::EditRole);
        emit signal_runVisibilityChanged(row, !visible);
        // setData has reported only the eye cell. The curve cells of the row changed their
        // background too, and naming that role keeps isRunDataChange from taking it for new run
        // data.
        emit dataChanged(this->index(row, int(F::LeftInnerAxis)), this->index(row, int(F::EngineTorque)),
                         {Qt::BackgroundRole});
    } else if (column == int(F::Bold) || column == int(F::Flagged)) {
        setData(index, !data(index, StateRole).toBool(), Qt::EditRole);
    } else if (column == int(LoadedRunListField::Video)) {
        RunData* run = runs.at(row);
        if (run && run->hasVideoFile())
            emit signal_videoRequested(run);
    } else if (isCurveColumn(column) && rowStates.at(row).visible) {
        // A single curve can be switched only while its run is visible; in a hidden run the double
        // click does nothing.
        rowStates[row].cellEnabled[column] = !rowStates.at(row).cellEnabled.at(column);
        emit dataChanged(index, index, {Qt::BackgroundRole});
    }
}

void LoadedRunListModel::slot_runListModelHeaderChanged()
{
    // The run field headers come from the run list model, so a change there is passed on for the
    // whole header, without working out which columns are concerned.
    emit headerDataChanged(Qt::Horizontal, 0, LoadedRunListFieldCount - 1);
}

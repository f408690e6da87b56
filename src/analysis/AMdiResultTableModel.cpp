#include "analysis/AMdiResultTableModel.h"

#include "analysis/AMdiTableModelItem.h"
#include "analysis/LoadedRunListModel.h"
#include "analysis/ShowableText.h"
#include "channels/ChannelSetup.h"
#include "channels/ChannelSetupModel.h"
#include "channels/ChannelSetupTables.h"
#include "lib/Tools.h"
#include "lib/ui/AppColors.h"
#include "runs/RunData.h"

#include <QDomDocument>
#include <QItemSelectionModel>
#include <cmath>
#include <limits>
#include <numeric>

namespace resultTable {

const char* const masterSetupKeys[3]
    = {"mainCompareGraph_engineSpeed", "mainCompareGraph_dynoSpeed", "mainCompareGraph_time"};

// A step as the step dialog's boxes keep it (four decimals, from minimumStep
// up, no limit): rounded first, then bounded; a NaN takes the upper bound, as
// in the box, so what a desktop file held reads as it did.
double boxedStep(double value)
{
    const double rounded = QString::number(value, 'f', 4).toDouble();
    if (std::isnan(rounded))
        return std::numeric_limits<double>::infinity();
    return qMax(AMdiResultTableModel::minimumStep, rounded);
}

QString csvField(QString text)
{
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    text.replace(QLatin1String("\""), QLatin1String("\"\""));
    return QLatin1Char('"') + text + QLatin1Char('"');
}

QString htmlColor(const QVariant& value)
{
    const QColor color = value.value<QColor>();
    return QString::asprintf("#%02x%02x%02x", color.red(), color.green(), color.blue());
}

QString stepText(double value)
{
    return QString::number(value, 'g', 17);
}

} // namespace resultTable

AMdiResultTableModel::AMdiResultTableModel(QObject* parent)
    : QAbstractTableModel(parent)
{
    setMasterChannel(0);
}

AMdiResultTableModel::~AMdiResultTableModel()
{
    qDeleteAll(runs);
}

void AMdiResultTableModel::setLoadedRunsModel(LoadedRunListModel* model, QItemSelectionModel* /*selection*/)
{
    loadedRuns = model;
    if (!model)
        return;
    connect(model, &LoadedRunListModel::signal_runVisibilityChanged, this, &AMdiResultTableModel::slot_setRunVisible);
    connect(model, &QAbstractItemModel::rowsInserted, this, &AMdiResultTableModel::slot_rowsInserted);
    connect(model, &QAbstractItemModel::rowsRemoved, this, &AMdiResultTableModel::slot_rowsRemoved);
    connect(model, &QAbstractItemModel::dataChanged, this, &AMdiResultTableModel::slot_dataChanged);
    for (int row = 0; row < model->rowCount(); ++row)
        addRun(row);
}

void AMdiResultTableModel::setMasterChannel(int kind)
{
    masterChannel = kind;
    const int index = kind == 1 || kind == 2 ? kind : 0;
    masterSetup = analyzeSetupModel
        ? analyzeSetupModel->getSetup(QString::fromLatin1(resultTable::masterSetupKeys[index]))
        : nullptr;
    watchSetup(masterSetup);
}

void AMdiResultTableModel::setColumnVisibility(std::function<bool(int)> isHidden,
                                               std::function<void(int, bool)> setHidden)
{
    columnHidden = std::move(isHidden);
    hideColumn = std::move(setHidden);
}

bool AMdiResultTableModel::isColumnHidden(int column) const
{
    return columnHidden && columnHidden(column);
}

double AMdiResultTableModel::currentStep() const
{
    return step(masterChannel);
}

double AMdiResultTableModel::step(int kind) const
{
    if (kind == 1)
        return roadSpeedStep;
    if (kind == 2)
        return timeStep;
    return engineSpeedStep;
}

void AMdiResultTableModel::setStep(int kind, double value)
{
    double& stored = kind == 1 ? roadSpeedStep : kind == 2 ? timeStep : engineSpeedStep;
    value = resultTable::boxedStep(value);
    if (value == stored)
        return;
    stored = value;
    emit signal_updateRequested();
}

void AMdiResultTableModel::watchSetup(ChannelSetup* setup)
{
    if (!setup)
        return;
    disconnect(setup, &ChannelSetup::signal_setupChanged, this, &AMdiResultTableModel::signal_updateRequested);
    connect(setup, &ChannelSetup::signal_setupChanged, this, &AMdiResultTableModel::signal_updateRequested);
}

void AMdiResultTableModel::addChannel(ChannelSetup* setup)
{
    if (!setup)
        return;
    channels.append(setup);
    watchSetup(setup);
    for (AMdiTableModelItem* block : runs)
        block->addChannel(setup->key);
}

void AMdiResultTableModel::addChannelAndReset(ChannelSetup* setup)
{
    beginResetModel();
    addChannel(setup);
    endResetModel();
}

void AMdiResultTableModel::removeChannelAndReset(int position)
{
    beginResetModel();
    removeChannel(position);
    endResetModel();
}

void AMdiResultTableModel::removeChannel(int position)
{
    if (position < 0 || position >= channels.size())
        return;
    channels.removeAt(position);
    for (AMdiTableModelItem* block : runs)
        block->removeChannel(position);
}

void AMdiResultTableModel::emitAllHeadersChanged()
{
    emit headerDataChanged(Qt::Horizontal, 0, qMax(0, columnCount() - 1));
}

void AMdiResultTableModel::recalculateAll()
{
    for (AMdiTableModelItem* block : runs)
        block->update(currentStep(), masterSetup);
    emitAllHeadersChanged();
    updateRowRange();
}

void AMdiResultTableModel::updateRowRange()
{
    beginResetModel();
    // Only blocks with rows count: a run without the master vector must not
    // stretch the table down to step 0.
    int first = std::numeric_limits<int>::max();
    int last = std::numeric_limits<int>::min();
    for (const AMdiTableModelItem* block : runs) {
        if (block->rowCount() == 0)
            continue;
        first = qMin(first, block->firstStep);
        last = qMax(last, block->firstStep + block->rowCount() - 1);
    }
    if (first > last) {
        firstStep = -1;
        lastStep = -2;
    } else {
        firstStep = first;
        lastStep = last;
    }
    endResetModel();
}

void AMdiResultTableModel::addRun(int row)
{
    RunData* run = loadedRuns ? loadedRuns->runAt(row) : nullptr;
    auto* block = new AMdiTableModelItem(run);
    block->update(currentStep(), masterSetup);
    for (ChannelSetup* setup : channels)
        block->addChannel(setup->key);
    runs.append(block);
    if (run)
        connect(run, &RunData::signal_runInfoChanged, this, &AMdiResultTableModel::slot_runInfoChanged);
}

void AMdiResultTableModel::removeRun(int position)
{
    if (position < 0 || position >= runs.size())
        return;
    AMdiTableModelItem* block = runs.takeAt(position);
    if (block->run)
        disconnect(block->run, nullptr, this, nullptr);
    delete block;
    updateRowRange();
}

ChannelSetup* AMdiResultTableModel::columnSetup(int column) const
{
    if (column == 0)
        return masterSetup;
    if (column < 0 || channels.isEmpty())
        return nullptr;
    return channels.value((column - 1) % channels.size());
}

QString AMdiResultTableModel::runName(int block) const
{
    const RunData* run = block >= 0 && block < runs.size() ? runs[block]->run : nullptr;
    const QVariant name = run ? run->getRunInfo(RunField_name) : QVariant();
    // Its header, in the table's 8 pt, is never given more than a line across the widest sheet.
    return name.isNull() ? QString::number(block) : ShowableText::cut(name.toString(), ShowableText::pageLineLength(8));
}

int AMdiResultTableModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid() || runs.isEmpty())
        return 0;
    return qMax(0, lastStep - firstStep + 1);
}

int AMdiResultTableModel::columnCount(const QModelIndex& parent) const
{
    if (parent.isValid())
        return 0;
    return int(runs.size() * channels.size()) + 1;
}

QVariant AMdiResultTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount())
        return QVariant();
    const int column = index.column();
    const int stepNumber = firstStep + index.row();
    const int n = int(channels.size());
    const int blockIndex = column > 0 && n > 0 ? (column - 1) / n : -1;
    const int channel = column > 0 && n > 0 ? (column - 1) % n : -1;
    const AMdiTableModelItem* block = blockIndex >= 0 && blockIndex < runs.size() ? runs[blockIndex] : nullptr;
    if (column > 0 && !block)
        return QVariant();

    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        if (column == 0)
            return masterSetup ? QVariant(formatNumber(currentStep() * stepNumber, masterSetup->decimals)) : QVariant();
        {
            const AMdiTableModelItem* reference = diffMode && blockIndex > 0 ? runs.first() : nullptr;
            const QString text = block->cellText(channel, stepNumber, reference);
            return text.isEmpty() ? QVariant() : QVariant(text);
        }
    case Qt::TextAlignmentRole:
        return int(Qt::AlignRight | Qt::AlignVCenter);
    case Qt::BackgroundRole:
        if (column == 0)
            return AppColors::baseColor.darker(110);
        switch (block->minMaxMark(channel, stepNumber)) {
        case 2:
            return AppColors::redCellBackground;
        case 1:
            return AppColors::blueCellBackground;
        default:
            return AppColors::windowColor;
        }
    case Qt::ForegroundRole:
        if (column == 0)
            return AppColors::windowTextColor;
        return block->limitColor(channel, stepNumber);
    default:
        return QVariant();
    }
}

QVariant AMdiResultTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return QVariant();
    if (orientation == Qt::Vertical)
        return QStringLiteral("%1").arg(section + 1);
    if (section == 0)
        return masterSetup ? masterSetup->getDisplayNameWithUnitMultiline() : QStringLiteral("?");
    const int n = int(channels.size());
    if (n == 0 || section < 0)
        return QVariant();
    const int block = (section - 1) / n;
    if (block >= runs.size())
        return QVariant();
    return runName(block) + QLatin1Char('\n') + channels[(section - 1) % n]->getDisplayNameWithUnitMultiline();
}

Qt::ItemFlags AMdiResultTableModel::flags(const QModelIndex& index) const
{
    return index.isValid() ? Qt::ItemIsSelectable | Qt::ItemIsEnabled : Qt::NoItemFlags;
}

void AMdiResultTableModel::slot_rowsInserted(const QModelIndex& /*parent*/, int first, int last)
{
    for (int row = first; row <= last; ++row)
        addRun(row);
    updateRowRange();
}

void AMdiResultTableModel::slot_rowsRemoved(const QModelIndex& /*parent*/, int first, int last)
{
    const int n = int(channels.size());
    if (columnHidden && hideColumn && n > 0) {
        for (int j = first; j <= last; ++j)
            for (int c = j * n + 1; c <= j * n + n; ++c)
                hideColumn(c, false);
        const int width = (last - first + 1) * n;
        for (int c = (last + 1) * n + 1; c < columnCount(); ++c) {
            if (columnHidden(c)) {
                hideColumn(c - width, true);
                hideColumn(c, false);
            }
        }
    }
    for (int j = first; j <= last; ++j)
        removeRun(first);
    updateRowRange();
}

void AMdiResultTableModel::slot_dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                                            const QList<int>& roles)
{
    if (!LoadedRunListModel::isRunDataChange(topLeft, bottomRight, roles))
        return;
    for (int row = topLeft.row(); row <= bottomRight.row() && row < runs.size(); ++row)
        runs[row]->update(currentStep(), masterSetup);
    emitAllHeadersChanged();
    updateRowRange();
}

void AMdiResultTableModel::slot_runInfoChanged(const QString& /*filename*/, RunListFieldId fieldId,
                                               const QVariant& /*value*/)
{
    if (fieldId == RunField_name)
        emitAllHeadersChanged();
}

void AMdiResultTableModel::slot_setRunVisible(int run, bool visible)
{
    const int n = int(channels.size());
    if (!hideColumn)
        return;
    for (int c = run * n + 1; c <= run * n + n; ++c)
        hideColumn(c, !visible);
}

QList<int> AMdiResultTableModel::visibleColumns() const
{
    QList<int> columns;
    for (int c = 0; c < columnCount(); ++c)
        if (!isColumnHidden(c))
            columns << c;
    return columns;
}

void AMdiResultTableModel::toggleDiffMode()
{
    diffMode = !diffMode;
    emit dataChanged(index(0, 0), index(qMax(0, rowCount() - 1), qMax(0, columnCount() - 1)));
}

QString AMdiResultTableModel::csvLine(int row) const
{
    QStringList fields;
    for (int c : visibleColumns())
        fields << resultTable::csvField(row < 0 ? headerData(c, Qt::Horizontal).toString()
                                                : index(row, c).data().toString());
    return fields.join(QLatin1Char(','));
}

QString AMdiResultTableModel::cellHtml(int row, int column) const
{
    const QModelIndex i = index(row, column);
    return QStringLiteral("<td style='text-align: right; background-color: %1; color: %2;'>%3</td>")
        .arg(resultTable::htmlColor(i.data(Qt::BackgroundRole)), resultTable::htmlColor(i.data(Qt::ForegroundRole)),
             i.data().toString());
}

QString AMdiResultTableModel::toHtml(QList<int>& blockSizes, int firstRow, int lastRow) const
{
    QList<int> all(runs.size());
    std::iota(all.begin(), all.end(), 0);
    return toHtml(blockSizes, firstRow, lastRow, all);
}

QList<int> AMdiResultTableModel::shownBlocks() const
{
    const int n = int(channels.size());
    QList<int> blocks;
    for (int c : visibleColumns())
        if (c > 0 && n > 0 && (blocks.isEmpty() || blocks.last() != (c - 1) / n))
            blocks << (c - 1) / n;
    return blocks;
}

QString AMdiResultTableModel::toHtml(QList<int>& blockSizes, int firstRow, int lastRow,
                                     const QList<int>& runBlocks) const
{
    const int n = int(channels.size());
    QList<int> columns = visibleColumns();
    columns.removeIf([&](int c) { return c > 0 && (n == 0 || !runBlocks.contains((c - 1) / n)); });
    const auto columnName = [this](int c) {
        ChannelSetup* setup = columnSetup(c);
        return setup ? setup->getDisplayNameWithUnitHtml() : QStringLiteral("?");
    };
    QString rows;
    int countdown = 0;
    const int end = qMin(lastRow, rowCount());
    for (int row = qMax(0, firstRow - 1); row < end; ++row) {
        if (countdown == 0) {
            rows += QStringLiteral("<tr style='background-color: #F5F5F5'><td></td>");
            for (int b = 0; b < runs.size() && n > 0; ++b) {
                int k = 0;
                for (int c : columns)
                    if (c >= b * n + 1 && c <= b * n + n)
                        ++k;
                if (k > 0)
                    rows += QStringLiteral("<td colspan='%1'><center><b>%2</b></center></td>")
                                .arg(k)
                                .arg(runName(b).toHtmlEscaped());
            }
            rows += QStringLiteral("</tr>");
            rows += QStringLiteral("<tr style='background-color: #F5F5F5; white-space: nowrap;'>");
            for (int c : columns)
                rows += QStringLiteral("<td><center>") + columnName(c) + QStringLiteral("</center></td>");
            rows += QStringLiteral("</tr>\n");
        }
        if (countdown >= 0) {
            --countdown;
            if (countdown == -1 && !blockSizes.isEmpty()) {
                countdown = (blockSizes.size() == 1 ? blockSizes.first() : blockSizes.takeFirst()) - 1;
                if (countdown < 0)
                    countdown = -1;
            }
        }
        rows += QStringLiteral("<tr>");
        for (int c : columns)
            rows += cellHtml(row, c);
        rows += QStringLiteral("</tr>\n");
    }
    if (rows.isEmpty())
        return QString();
    return QStringLiteral("<center><table cellpadding=\"3\" style='font-size: 8pt;'>") + rows
        + QStringLiteral("</table></center>");
}

QString AMdiResultTableModel::toHtmlTransposed() const
{
    const QList<int> columns = visibleColumns();
    const int n = int(channels.size());
    const int count = rowCount();
    QString html = QStringLiteral("<center><table cellpadding=\"3\" style='font-size: 8pt; white-space: nowrap; "
                                  "vertical-align: middle;'>");
    html += QStringLiteral("<tr style='background-color: #F5F5F5;'><td></td><td>")
        + (masterSetup ? masterSetup->getDisplayNameWithUnitHtml() : QStringLiteral("?")) + QStringLiteral("</td>");
    for (int row = 0; row < count; ++row)
        html += QStringLiteral("<td>") + index(row, 0).data().toString() + QStringLiteral("</td>");
    html += QStringLiteral("</tr>\n");
    for (int b = 0; b < runs.size() && n > 0; ++b) {
        QList<int> own;
        for (int c : columns)
            if (c >= b * n + 1 && c <= b * n + n)
                own << c;
        for (int i = 0; i < own.size(); ++i) {
            html += QStringLiteral("<tr>");
            if (i == 0)
                html += QStringLiteral("<td rowspan='%1' style='background-color: #F5F5F5;'><b>%2</b></td>")
                            .arg(own.size())
                            .arg(runName(b).toHtmlEscaped());
            html += QStringLiteral("<td style='background-color: #F5F5F5;'>")
                + channels[(own[i] - 1) % n]->getDisplayNameWithUnitHtml() + QStringLiteral("</td>");
            for (int row = 0; row < count; ++row)
                html += cellHtml(row, own[i]);
            html += QStringLiteral("</tr>\n");
        }
    }
    html += QStringLiteral("</table></center>");
    return html;
}

void AMdiResultTableModel::parseDomElement(const QDomElement* element)
{
    if (!element)
        return;
    const auto number = [element](const char* name, const char* missing) {
        return element->attribute(QLatin1String(name), QLatin1String(missing)).toDouble();
    };
    setMasterChannel(element->attribute(QStringLiteral("masterChannel")).toInt());
    diffMode = element->attribute(QStringLiteral("diffMode")).toInt() != 0;
    setStep(0, number("engineSpeedStep", "500"));
    setStep(1, number("roadSpeedStep", "20"));
    setStep(2, number("timeStep", "1"));
    for (QDomElement child = element->firstChildElement(QStringLiteral("channel")); !child.isNull();
         child = child.nextSiblingElement(QStringLiteral("channel"))) {
        if (!analyzeSetupModel)
            break;
        addChannelAndReset(analyzeSetupModel->getSetup(child.attribute(QStringLiteral("key"))));
    }
}

void AMdiResultTableModel::writeToDomElement(QDomElement* element) const
{
    if (!element)
        return;
    element->setAttribute(QStringLiteral("masterChannel"), masterChannel);
    element->setAttribute(QStringLiteral("diffMode"), diffMode ? 1 : 0);
    element->setAttribute(QStringLiteral("engineSpeedStep"), resultTable::stepText(engineSpeedStep));
    element->setAttribute(QStringLiteral("roadSpeedStep"), resultTable::stepText(roadSpeedStep));
    element->setAttribute(QStringLiteral("timeStep"), resultTable::stepText(timeStep));
    QDomDocument document = element->ownerDocument();
    for (const ChannelSetup* setup : channels) {
        QDomElement child = document.createElement(QStringLiteral("channel"));
        child.setAttribute(QStringLiteral("key"), setup->key);
        element->appendChild(child);
    }
}

/*
 * Averages a colour channel over a grid whose columns and rows are the bins of two other channels,
 * and presents the result to views, CSV and HTML. Changes of runs, selection or channel setups
 * raise signal_updateRequested; the numbers change when the owner answers with recompute. That
 * sums the samples of the selected runs into cells, divides them by their counts and fits the
 * colour gradient to the result. Cells are stored row by row in ascending bin index, and invertY
 * is applied when they are read, so flipping needs no other storage.
 */
#include "analysis/AMdiXYTableModel.h"

#include "analysis/LoadedRunListModel.h"
#include "channels/ChannelSetup.h"
#include "channels/ChannelSetupModel.h"
#include "channels/ChannelSetupTables.h"
#include "lib/Unit.h"
#include "lib/signal/AxisCursor.h"
#include "lib/ui/AppColors.h"
#include "runs/RunData.h"
#include "runs/VectorChannel.h"

#include <QDomDocument>
#include <QDomElement>
#include <QItemSelectionModel>
#include <qcustomplot.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace xyTable {

// Indexed by position. Reading and writing share these names, so changing one makes the channel of
// that position unreadable in setups saved before.
const char* const positionElements[3] = {"x", "y", "c"};

// A base-10 integer attribute; missing or unreadable counts as 0.
int intAttribute(const QDomElement& element, const QString& name)
{
    bool ok = false;
    const int value = element.attribute(name).toInt(&ok, 10);
    return ok ? value : 0;
}

} // namespace xyTable

AMdiXYTableModel::AMdiXYTableModel(QObject* parent)
    : QAbstractTableModel(parent)
{
    // What the labels and exports show until the first computation.
    lastStatus.titles[Left] = QStringLiteral("Y LABEL");
    lastStatus.titles[Bottom] = QStringLiteral("X LABEL");
    lastStatus.titles[Color] = QStringLiteral("C LABEL");
    // A plain object without a Qt parent, so the destructor deletes it.
    gradient = new QCPColorGradient();
    gradient->setLevelCount(350);
    gradient->setColorInterpolation(QCPColorGradient::ciHSV);
}

AMdiXYTableModel::~AMdiXYTableModel()
{
    delete gradient;
}

// Clamps and stores without a signal, like the transient filter below. The new value takes effect
// in the next recompute, which the caller has to request.
void AMdiXYTableModel::setCenterFilter(int percent)
{
    centerFilterPercent = qBound(0, percent, maxCenterFilter);
}

void AMdiXYTableModel::setTransientFilter(int milliseconds)
{
    transientFilterMs = qBound(0, milliseconds, maxTransientFilter);
}

void AMdiXYTableModel::requestUpdate()
{
    emit signal_updateRequested();
}

void AMdiXYTableModel::connectSources(LoadedRunListModel* runs, QItemSelectionModel* selection)
{
    loadedRuns = runs;
    runSelection = selection;
    if (runs)
        connect(runs, &QAbstractItemModel::dataChanged, this, &AMdiXYTableModel::slot_dataChanged);
    if (selection)
        connect(selection, &QItemSelectionModel::selectionChanged, this, &AMdiXYTableModel::slot_selectionChanged);
    // Requested even if the runs or the selection are null, so that the titles and the message of
    // missing inputs replace the placeholders.
    requestUpdate();
}

ChannelSetup* AMdiXYTableModel::channel(int position) const
{
    switch (position) {
    case Left:
        return leftSetup;
    case Bottom:
        return bottomSetup;
    case Color:
        return colorSetup;
    default:
        return nullptr;
    }
}

void AMdiXYTableModel::setChannel(int position, ChannelSetup* setup)
{
    // Assumes that Left, Bottom and Color are consecutive, as the loops from Left to Color do.
    if (position < Left || position > Color)
        return;
    // One connection per position: two positions may share a setup.
    QObject::disconnect(setupConnections[position]);
    setupConnections[position] = {};
    QPointer<ChannelSetup>& slot = position == Left ? leftSetup : position == Bottom ? bottomSetup : colorSetup;
    // The slot is a QPointer: a setup deleted elsewhere reads as null afterwards, and the position
    // counts as not selected.
    slot = setup;
    if (setup)
        setupConnections[position]
            = connect(setup, &ChannelSetup::signal_setupChanged, this, &AMdiXYTableModel::signal_updateRequested);
    requestUpdate();
}

QStringList AMdiXYTableModel::channelKeys() const
{
    QStringList keys;
    for (int p = Left; p <= Color; ++p)
        if (ChannelSetup* setup = channel(p); setup && !keys.contains(setup->key))
            keys << setup->key;
    return keys;
}

QList<int> AMdiXYTableModel::selectedRows() const
{
    return LoadedRunListModel::selectedRunRows(runSelection);
}

void AMdiXYTableModel::slot_dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                                        const QList<int>& roles)
{
    if (LoadedRunListModel::isRunDataChange(topLeft, bottomRight, roles))
        requestUpdate();
}

void AMdiXYTableModel::slot_selectionChanged()
{
    const QStringList files = loadedRuns ? loadedRuns->sortedFileNames(selectedRows()) : QStringList();
    // A selection change that leads to the same list of files asks for nothing, which saves a
    // computation over the runs.
    if (files == selectedRunFiles)
        return;
    selectedRunFiles = files;
    requestUpdate();
}

// Finds the bin whose centre is nearest to v, for ascending centres. Borders lie halfway between
// neighbours and belong to the upper bin: with centres 10, 20 and 40, the value 14 gives 0, 15
// gives 1, 29 gives 1 and 30 gives 2. Values below 10 or above 40 give -1, so the outer bins do
// not reach past their centres.
int AMdiXYTableModel::findBin(const QList<double>& bins, double v, AxisCursor& cursor, float* q)
{
    const int n = int(bins.size());
    // The negated comparison also catches NaN, for which v >= first is false. On -1 the centre
    // quality q is left untouched, so callers set it beforehand.
    if (n == 0 || !(v >= bins.first()) || v > bins.last())
        return -1;
    if (cursor.axis != &bins)
        cursor.setAxis(&bins);
    // The search starts at the bin of the previous call and walks up or down, which is short for a
    // signal whose neighbouring samples lie close together. The clamp keeps a remembered index
    // inside the list.
    int i = qBound(0, cursor.index, n - 1);
    while (i + 1 < n && (bins[i] + bins[i + 1]) / 2 <= v)
        ++i;
    while (i > 0 && (bins[i - 1] + bins[i]) / 2 > v)
        --i;
    cursor.index = i;
    // Quality is 1 at fraction 0 and falls to 0 at a fraction of 0.5 on either side; a fraction of
    // 0.25 gives 0.5.
    if (q)
        *q = 1.0f - 2.0f * std::fabs(cursor.fraction(v));
    return i;
}

QString AMdiXYTableModel::missingInputs(const QList<int>& rows) const
{
    QString message;
    if (rows.isEmpty())
        message += tr("Select a run in the table above\n");
    if (!bottomSetup)
        message += tr("Select bottom channel\n");
    if (!leftSetup)
        message += tr("Select left channel\n");
    if (!colorSetup)
        message += tr("Select color channel\n");
    // Bins are mentioned once both axis channels are chosen, so the user is first led to the
    // channels. The message informs and stops nothing; computeCells makes its own checks.
    if (bottomSetup && leftSetup) {
        if (bottomSetup->bins.isEmpty())
            message += tr("Set up x bins\n");
        if (leftSetup->bins.isEmpty())
            message += tr("Set up y bins\n");
    }
    return message.trimmed();
}

// Adds one run's accepted samples to the sums in cells and to counts. Dividing is left to
// finishCells, so in a table over several runs each sample weighs the same, whichever run it comes
// from.
void AMdiXYTableModel::accumulateRun(RunData* run, const QList<double>& xBins, const QList<double>& yBins,
                                     QList<qint64>& counts)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Each run overwrites the name, so exports are named after the last one.
    exportName = run->getExportFileName();
    VectorChannel* xChannel = run->findVectorChannelByKey(bottomSetup->key);
    VectorChannel* yChannel = run->findVectorChannelByKey(leftSetup->key);
    VectorChannel* cChannel = run->findVectorChannelByKey(colorSetup->key);
    // Found is joined over the runs: a title turns to the alert colour when no run has the
    // channel. This happens before the return below, so a run lacking one channel still reports
    // the others.
    lastStatus.found[Bottom] = lastStatus.found[Bottom] || xChannel;
    lastStatus.found[Left] = lastStatus.found[Left] || yChannel;
    lastStatus.found[Color] = lastStatus.found[Color] || cChannel;
    if (!xChannel || !yChannel || !cChannel)
        return;
    const QList<double> X = xChannel->getValues();
    const QList<double> Y = yChannel->getValues();
    // A working copy, because the forward pass marks refused samples in it with NaN.
    QList<double> C = cChannel->getValues();
    const QList<double> T = xChannel->getTimeVector()->getRawValues();
    const QPair<int, int> range = run->getSelectionIndexRange();
    const int first = qMax(0, range.first);
    // Vectors of unequal length end the walk at the shortest.
    const qsizetype shortest = std::min({X.size(), Y.size(), C.size(), T.size()});
    const int last = qMin(range.second, int(shortest) - 1);
    if (last < first)
        return;

    const int nx = int(xBins.size());
    // The centre filter becomes the least quality a sample needs in both directions. At 40% it is
    // 0.4, met by fractions up to 0.3 from the centre; at 0% it refuses nothing, as quality ends
    // at 0.
    const float cf = float(centerFilterPercent) / 100.0f;
    // The filter is set in milliseconds and the time vector is compared in seconds, so 250 becomes
    // 0.25.
    const double tf = transientFilterMs / 1000.0;
    // The forward pass rejects the samples the filters refuse, the backward pass
    // (which sees a cell's exit as its entry) adds the rest.
    for (int pass = 0; pass < 2; ++pass) {
        // Running both ways applies the transient time after a cell's entry and before its exit.
        // If the signal stays in one cell from 0 s to 1 s and the filter is 0.2 s, the forward
        // pass refuses the samples before 0.2 s and the backward pass those after 0.8 s.
        const bool forward = pass == 0;
        AxisCursor xCursor;
        AxisCursor yCursor;
        xCursor.setAxis(&xBins);
        yCursor.setAxis(&yBins);
        // -1 stands for outside the grid. The first sample inside a cell therefore differs from it
        // and sets entryTime, so the infinite start value does not reach the comparison below.
        int previousX = -1;
        int previousY = -1;
        double entryTime = inf;
        for (int k = 0; k <= last - first; ++k) {
            const int i = forward ? first + k : last - k;
            // A gap in either axis channel is passed over without touching the previous cell, so
            // it does not restart the timer.
            if (!std::isfinite(X[i]) || !std::isfinite(Y[i]))
                continue;
            float qx = 0;
            float qy = 0;
            const int ix = findBin(xBins, X[i], xCursor, &qx);
            const int iy = findBin(yBins, Y[i], yCursor, &qy);
            // Going outside the grid counts as a change too, so a signal that returns to the same
            // cell starts its time again.
            if (ix != previousX || iy != previousY) {
                entryTime = T[i];
                previousX = ix;
                previousY = iy;
            }
            if (ix < 0 || iy < 0)
                continue;
            bool rejected = false;
            if (cf > qx || cf > qy) {
                rejected = true;
                // Leaving the centre region restarts the transient timer.
                entryTime = T[i];
            }
            // With the filter at 0 this refuses nothing, since the distance is at least 0. The
            // absolute value is needed because time runs down in the backward pass.
            if (tf > std::abs(T[i] - entryTime))
                rejected = true;
            if (forward) {
                if (rejected)
                    C[i] = nan;
            } else if (!rejected && std::isfinite(C[i])) {
                // Row by row: with 4 columns, row 2 and column 1 give cell 2 * 4 + 1 = 9.
                // cellValue uses the same formula.
                const qsizetype cell = qsizetype(iy) * nx + ix;
                ++counts[cell];
                cells[cell] += C[i];
            }
        }
    }
}

void AMdiXYTableModel::finishCells(const QList<qint64>& counts)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (qsizetype cell = 0; cell < cells.size(); ++cell) {
        // A sum of 80 over 4 samples becomes 20. A cell without samples becomes NaN, which keeps
        // it apart from a true mean of 0 and out of the colour limits.
        if (counts[cell] > 0) {
            cells[cell] /= double(counts[cell]);
            minValue = std::min(minValue, cells[cell]);
            maxValue = std::max(maxValue, cells[cell]);
        } else {
            cells[cell] = nan;
        }
    }
}

void AMdiXYTableModel::updateGradient()
{
    // The colour setup has the last word on the limits. They replace the measured ones, and data
    // colours the cells by them.
    const QCPRange colorRange = colorSetup->getAxisRange(minValue, maxValue);
    minValue = colorRange.lower;
    maxValue = colorRange.upper;
    if (colorSetup->colorSteps.isEmpty()) {
        gradient->loadPreset(QCPColorGradient::gpJet);
        return;
    }
    gradient->clearColorStops();
    const Unit* unit = colorSetup->unit;
    for (const ColorStep& step : colorSetup->colorSteps) {
        const double value = unit ? unit->fromSI(step.value) : step.value;
        // A step of type 1 gives its position on the scale directly. Others are converted from SI
        // to the channel's unit and placed between the limits: with limits 20 and 120, a value of
        // 70 lands at 0.5. Equal limits divide by zero, and the step is dropped by the test below.
        const double p = step.type == 1 ? step.value : (value - minValue) / (maxValue - minValue);
        if (std::isfinite(p))
            gradient->setColorStopAt(p, step.color);
    }
}

void AMdiXYTableModel::computeCells(const QList<int>& rows)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    exportName = QStringLiteral("xytable");
    // Blanks the old results first, so that the return for a missing axis channel does not leave
    // them on show.
    cells.fill(nan);
    if (!bottomSetup || !leftSetup)
        return;
    // Local copies: the cursors point into them for the whole computation.
    const QList<double> xBins = bottomSetup->bins;
    const QList<double> yBins = leftSetup->bins;
    const int nx = int(xBins.size());
    const int ny = int(yBins.size());
    // Sized before the colour channel is checked: without one the grid has its full shape and
    // empty cells.
    cells = QList<double>(qsizetype(nx) * ny, nan);
    if (nx == 0 || ny == 0 || !colorSetup)
        return;
    minValue = inf;
    maxValue = -inf;
    QList<qint64> counts(cells.size(), 0);
    // From here the cells hold sums and must start at 0; finishCells turns them into means or back
    // into NaN, also when no run was added.
    cells.fill(0.0);
    for (int row : rows)
        if (RunData* run = loadedRuns ? loadedRuns->runAt(row) : nullptr)
            accumulateRun(run, xBins, yBins, counts);
    finishCells(counts);
    updateGradient();
}

void AMdiXYTableModel::recompute()
{
    // The reset spans the whole computation, because the bins may have changed the number of rows
    // and columns as well as the values.
    beginResetModel();
    const QList<int> rows = selectedRows();
    // Clears the found flags and the message, since accumulateRun only ever switches flags on.
    lastStatus = Status_t();
    const QString notSelected = tr("Channel not selected");
    lastStatus.titles[Left] = leftSetup ? leftSetup->getDisplayNameWithUnit() : notSelected;
    lastStatus.titles[Bottom] = bottomSetup ? bottomSetup->getDisplayNameWithUnit() : notSelected;
    lastStatus.titles[Color] = colorSetup ? colorSetup->getDisplayNameWithUnit() : notSelected;
    lastStatus.message = missingInputs(rows);
    computeCells(rows);
    endResetModel();

    // Sent after the reset has ended, so that receivers read finished values and titles.
    emit signal_recomputed();
    // The reset has refreshed the header; this tells views that size sections to it.
    if (rowCount() > 0)
        emit headerDataChanged(Qt::Vertical, 0, rowCount() - 1);
}

int AMdiXYTableModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid())
        return 0;
    return leftSetup && !leftSetup->bins.isEmpty() ? int(leftSetup->bins.size()) : 2;
}

int AMdiXYTableModel::columnCount(const QModelIndex& parent) const
{
    if (parent.isValid())
        return 0;
    return bottomSetup && !bottomSetup->bins.isEmpty() ? int(bottomSetup->bins.size()) : 2;
}

Qt::ItemFlags AMdiXYTableModel::flags(const QModelIndex& index) const
{
    return index.isValid() ? Qt::ItemIsSelectable | Qt::ItemIsEnabled : Qt::NoItemFlags;
}

double AMdiXYTableModel::cellValue(const QModelIndex& index) const
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    if (!index.isValid())
        return nan;
    // With 5 rows and the axis inverted, view row 0 reads stored row 4. headerData flips its
    // section in the same way, so both must change together.
    const int ry = invertY ? rowCount() - 1 - index.row() : index.row();
    const qsizetype cell = qsizetype(ry) * columnCount() + index.column();
    // Row and column counts follow the setups' present bins, while cells dates from the last
    // computation. The check covers the time between the two and the placeholder table.
    return cell >= 0 && cell < cells.size() ? cells[cell] : nan;
}

QVariant AMdiXYTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return QVariant();
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole: {
        const double value = cellValue(index);
        // An invalid result leaves the cell blank on screen and empty in the CSV and HTML exports.
        if (!std::isfinite(value))
            return QVariant();
        return colorSetup ? colorSetup->getValueText(value) : QStringLiteral("??");
    }
    case Qt::BackgroundRole: {
        const double value = cellValue(index);
        // Colouring needs two different finite limits, because the position on the scale is found
        // by dividing by their distance. Otherwise the cell takes the window colour.
        if (std::isfinite(value) && std::isfinite(minValue) && std::isfinite(maxValue) && minValue != maxValue)
            return QBrush(QColor(gradient->color(value, QCPRange(minValue, maxValue))));
        return QBrush(AppColors::windowColor, Qt::SolidPattern);
    }
    case Qt::ForegroundRole: {
        // The text colour is derived from the cell's actual background, so it follows the gradient
        // as well as the theme.
        const QVariant background = data(index, Qt::BackgroundRole);
        if (!background.isValid())
            return QBrush(AppColors::windowTextColor, Qt::SolidPattern);
        return QBrush(AppColors::textColorFor(background.value<QBrush>().color()), Qt::SolidPattern);
    }
    default:
        return QVariant();
    }
}

QVariant AMdiXYTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return QVariant();
    const QString unknown = QStringLiteral("??");
    if (orientation == Qt::Horizontal) {
        if (!bottomSetup || section < 0 || section >= bottomSetup->bins.size())
            return unknown;
        return bottomSetup->getValueText(bottomSetup->bins[section]);
    }
    const int s = invertY ? rowCount() - 1 - section : section;
    if (!leftSetup || s < 0 || s >= leftSetup->bins.size())
        return unknown;
    return leftSetup->getValueText(leftSetup->bins[s]);
}

// ---- setup XML ---------------------------------------------------------------------------------

void AMdiXYTableModel::readXml(const QDomElement& setup)
{
    // A missing attribute reads as 0, which switches the filter off; the same holds for invertY.
    // Values out of range are clamped by the setters.
    setCenterFilter(xyTable::intAttribute(setup, QStringLiteral("centerFilter")));
    setTransientFilter(xyTable::intAttribute(setup, QStringLiteral("transientFilter")));
    invertY = xyTable::intAttribute(setup, QStringLiteral("invertY")) != 0;
    for (int p = Left; p <= Color; ++p) {
        const QDomElement element = setup.firstChildElement(QString::fromLatin1(xyTable::positionElements[p]));
        // A position without an element keeps its present channel.
        if (element.isNull())
            continue;
        setChannel(p, analyzeSetupModel->getSetup(element.attribute(QStringLiteral("channelKey"))));
    }
    // Needed when the setup names no channels: the filter setters and invertY send no request of
    // their own.
    requestUpdate();
}

void AMdiXYTableModel::writeXml(QDomElement& setup) const
{
    setup.setAttribute(QStringLiteral("centerFilter"), centerFilterPercent);
    setup.setAttribute(QStringLiteral("transientFilter"), transientFilterMs);
    setup.setAttribute(QStringLiteral("invertY"), invertY ? 1 : 0);
    QDomDocument document = setup.ownerDocument();
    for (int p = Left; p <= Color; ++p) {
        // The element is written for an empty position too, then without a key.
        QDomElement element = document.createElement(QString::fromLatin1(xyTable::positionElements[p]));
        if (ChannelSetup* s = channel(p))
            element.setAttribute(QStringLiteral("channelKey"), s->key);
        setup.appendChild(element);
    }
}

// ---- exports -----------------------------------------------------------------------------------

QString AMdiXYTableModel::csvField(const QString& text)
{
    QString quoted = text;
    // Quotes inside a field are doubled, so 5" pipe becomes "5"" pipe".
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QStringList AMdiXYTableModel::csvHeadLines() const
{
    // A label line is one field: quoted only when its text needs it.
    const auto labelLine = [](const QString& line) {
        const bool needsQuotes = line.contains(QLatin1Char('"')) || line.contains(QLatin1Char(','))
            || line.contains(QLatin1Char('\n')) || line.contains(QLatin1Char('\r'));
        return needsQuotes ? csvField(line) : line;
    };
    QStringList lines;
    lines << labelLine(QStringLiteral("X: ") + lastStatus.titles[Bottom]);
    lines << labelLine(QStringLiteral("Y: ") + lastStatus.titles[Left]);
    lines << labelLine(QStringLiteral("C: ") + lastStatus.titles[Color]);

    const int columns = columnCount();
    // The first field is empty because it stands above the row labels.
    QStringList header{QStringLiteral("\"\"")};
    for (int c = 0; c < columns; ++c)
        header << csvField(headerData(c, Qt::Horizontal).toString().replace(QLatin1Char('\n'), QLatin1Char(' ')));
    lines << header.join(QLatin1Char(','));
    return lines;
}

QString AMdiXYTableModel::csvRowLine(int row) const
{
    // Reads through the header and the index, so rows come out in the displayed order, inverted or
    // not, and values as the formatted text.
    QStringList fields{csvField(headerData(row, Qt::Vertical).toString())};
    const int columns = columnCount();
    for (int c = 0; c < columns; ++c)
        fields << csvField(index(row, c).data().toString());
    return fields.join(QLatin1Char(','));
}

QString AMdiXYTableModel::toHtml() const
{
    const int columns = columnCount();
    const int rows = rowCount();
    // One column more than the data for the row labels: 4 bins give a colspan of 5.
    const QString n = QString::number(columns + 1);
    QString html = QStringLiteral("<center><table cellpadding=\"3\" style='font-size: 8pt'>");
    // Passing the texts to arg in one call fills the places in a single pass, so a title that
    // contains %1 is not expanded again. Titles and cell texts are escaped because they may hold
    // characters with a meaning in HTML.
    html += QStringLiteral("<tr style='background-color: #F0F0F0'><td colspan='%1'>%2 \\ %3</td></tr>")
                .arg(n, lastStatus.titles[Left].toHtmlEscaped(), lastStatus.titles[Bottom].toHtmlEscaped());
    html += QStringLiteral("<tr style='background-color: #F0F0F0'><td></td>");
    for (int c = 0; c < columns; ++c)
        html += QStringLiteral("<td><center><b>%1</b></center></td>")
                    .arg(headerData(c, Qt::Horizontal).toString().toHtmlEscaped());
    html += QStringLiteral("</tr>");
    for (int r = 0; r < rows; ++r) {
        html += QStringLiteral("<tr>");
        html += QStringLiteral("<td style='background-color: #F0F0F0'><center><b>%1</b></center></td>")
                    .arg(headerData(r, Qt::Vertical).toString().toHtmlEscaped());
        for (int c = 0; c < columns; ++c) {
            const QModelIndex i = index(r, c);
            QString background = i.data(Qt::BackgroundRole).value<QBrush>().color().name();
            // Pure white is swapped for a light grey. The text colour below still comes from the
            // model's own background for the cell.
            if (background == QLatin1String("#ffffff"))
                background = QStringLiteral("#F9F9F9");
            const QString foreground = i.data(Qt::ForegroundRole).value<QBrush>().color().name();
            html += QStringLiteral("<td style='background-color: %1; color: %2'><center>%3</center></td>")
                        .arg(background, foreground, i.data().toString().toHtmlEscaped());
        }
        html += QStringLiteral("</tr>");
    }
    html += QStringLiteral("<tr style='background-color: #F0F0F0'><td colspan='%1'><center>%2</center></td></tr>")
                .arg(n, lastStatus.titles[Color].toHtmlEscaped());
    html += QStringLiteral("</table></center>");
    return html;
}

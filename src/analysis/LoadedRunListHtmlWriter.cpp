#include "analysis/LoadedRunListHtmlWriter.h"

#include "analysis/LoadedRunListModel.h"

#include "runs/RunData.h"

#include <QDateTime>
#include <QFontMetricsF>
#include <QHeaderView>
#include <QImage>
#include <QRegularExpression>
#include <QTableView>
#include <qcustomplot.h>

#include <algorithm>

namespace {

const QString runTableStyleElement = QStringLiteral(
    "<style>table.runtable{\tborder-collapse: collapse;\tfont-size: 8pt;}table.runtable td{\twhite-space: "
    "nowrap;\tpadding-left: 7px;\tpadding-right: 7px;\tpadding-top: 4px;\tpadding-bottom: 4px;\tvertical-align: "
    "middle;}table.runtable tr.header td{\tfont-weight: bold;\tpadding: 7px;\tbackground-color: "
    "#F2F2F2;}table.runtable tr.header td.nocurve{\ttext-align: center;\tvertical-align: middle;}</style>");

const QString runTableStart = QStringLiteral("<center><table class='runtable'>");
const QString runTableEnd = QStringLiteral("</table></center>");

// Run names, comments and the other texts come from run files, which may come
// from anywhere: none of them may open markup of its own.
QString runTableEscaped(QString text)
{
    return text.replace(QLatin1Char('&'), QLatin1String("&#x26;"))
        .replace(QLatin1Char('<'), QLatin1String("&#x3C;"))
        .replace(QLatin1Char('>'), QLatin1String("&#x3E;"));
}

// Whether the graph axis (a PlotAxis number) is shown in the plot: inner axes
// are the first of their side, outer ones the second.
bool runTableAxisVisible(const QCustomPlot* plot, int axis)
{
    if (!plot || !plot->axisRect())
        return false;
    const PlotAxis which = PlotAxis(axis);
    const bool outer = which == PlotAxis::LeftOuter || which == PlotAxis::RightOuter;
    const QCPAxis::AxisType side = which == PlotAxis::Bottom             ? QCPAxis::atBottom
        : (which == PlotAxis::LeftInner || which == PlotAxis::LeftOuter) ? QCPAxis::atLeft
                                                                         : QCPAxis::atRight;
    const int index = outer ? 1 : 0;
    QCPAxisRect* rect = plot->axisRect();
    return index < rect->axisCount(side) && rect->axis(side, index)->visible();
}

bool isFreeText(int column)
{
    return column == int(LoadedRunListField::RunName) || column == int(LoadedRunListField::Comment);
}

QStringList wordsOf(const QString& text)
{
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    return text.split(blanks, Qt::SkipEmptyParts);
}

// The words joined into lines no wider than `width` where they can be; a word
// wider than that has a line of its own.
QStringList wrapAtWords(const QStringList& words, const QFontMetricsF& metrics, qreal width)
{
    QStringList lines;
    for (const QString& word : words) {
        if (!lines.isEmpty() && metrics.horizontalAdvance(lines.last() + QLatin1Char(' ') + word) <= width)
            lines.last() += QLatin1Char(' ') + word;
        else
            lines.append(word);
    }
    return lines;
}

// The words on at most `lines` lines no wider than `width`: all of them, or as
// many of the first as fit with an ellipsis after the last; the first word
// always stays.
QStringList fitAtWords(const QStringList& words, const QFontMetricsF& metrics, qreal width, int lines)
{
    const QChar ellipsis(0x2026);
    const auto fits = [&](QStringList& wrapped, bool cut) {
        if (cut)
            wrapped.last() += ellipsis;
        return wrapped.size() <= lines && std::all_of(wrapped.cbegin(), wrapped.cend(), [&](const QString& line) {
                   return metrics.horizontalAdvance(line) <= width;
               });
    };
    QStringList wrapped = wrapAtWords(words, metrics, width);
    if (fits(wrapped, false))
        return wrapped;
    for (qsizetype kept = words.size() - 1; kept > 1; --kept) {
        wrapped = wrapAtWords(words.mid(0, kept), metrics, width);
        if (fits(wrapped, true))
            return wrapped;
    }
    return {words.first() + ellipsis};
}

// The least width at which the words go on `lines` lines without a cut.
qreal wholeWidth(const QStringList& words, const QFontMetricsF& metrics, int lines)
{
    qreal low = 0;
    for (const QString& word : words)
        low = std::max(low, metrics.horizontalAdvance(word));
    qreal high = metrics.horizontalAdvance(words.join(QLatin1Char(' ')));
    if (lines <= 1 || wrapAtWords(words, metrics, low).size() <= lines)
        return lines <= 1 ? high : low;
    for (int step = 0; step < 20 && high - low > 0.5; ++step) {
        const qreal middle = (low + high) / 2;
        if (wrapAtWords(words, metrics, middle).size() <= lines)
            high = middle;
        else
            low = middle;
    }
    return high;
}

} // namespace

LoadedRunListHtmlWriter::LoadedRunListHtmlWriter(const LoadedRunListModel& model, const QTableView* view)
    : model(model)
    , view(view)
{ }

QString LoadedRunListHtmlWriter::cellText(int row, int column) const
{
    return model.data(model.index(row, column), Qt::DisplayRole).toString();
}

const QString& LoadedRunListHtmlWriter::runTableStyle()
{
    return runTableStyleElement;
}

QList<int> LoadedRunListHtmlWriter::printColumnList(const QList<int>& excludedColumns) const
{
    QList<int> columns;
    const QHeaderView* header = view ? view->horizontalHeader() : nullptr;
    const int count = header ? header->count() : LoadedRunListFieldCount;
    for (int position = 0; position < count; ++position) {
        const int column = header ? header->logicalIndex(position) : position;
        if (LoadedRunListModel::isColumnPrintable(column) && model.isColumnPrinted(column)
            && !excludedColumns.contains(column))
            columns.append(column);
    }
    return columns;
}

QString LoadedRunListHtmlWriter::headerRowHtml(const QList<int>& columns, const Fit_t* fit) const
{
    QString html = QStringLiteral("<tr class='header'>");
    for (int column : columns) {
        if (fit) {
            html += QStringLiteral("<td class='nocurve' style='") + fit->cellStyle() + QStringLiteral("'>")
                + fit->titles.value(column).join(QLatin1String("<br>")) + QStringLiteral("</td>");
            continue;
        }
        QString text = model.headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
        text.replace(QLatin1Char('\n'), QLatin1String("<br>"));
        html += QStringLiteral("<td class='nocurve'>") + text + QStringLiteral("</td>");
    }
    return html + QStringLiteral("</tr>");
}

QString LoadedRunListHtmlWriter::curveCellHtml(int row, int column, bool landscape, const Fit_t* fit) const
{
    if (!model.isCellShown(row, column))
        return QStringLiteral("<td></td>");
    const int style = model.cellLineStyle(row, column);
    const QString border = style == 2 ? QStringLiteral("dashed")
        : style == 3                  ? QStringLiteral("dotted")
                                      : QStringLiteral("solid");
    QString content
        = column <= int(LoadedRunListField::RightOuterAxis) ? QStringLiteral("\u2588\u2588") : cellText(row, column);
    if (!landscape)
        content.replace(QLatin1Char('@'), QLatin1String("<br>@"));
    return QStringLiteral("<td style='font-weight: bold; color: %1; background-color: %2; text-align: center; "
                          "border-bottom-style: %3; border-bottom-color: %1; border-bottom-width: 1px; "
                          "border-left: solid white 1px;%5'>%4</td>")
        .arg(model.cellColor(row, column).name(), QStringLiteral("white"), border, content,
             fit ? QLatin1Char(' ') + fit->cellStyle() : QString());
}

QString LoadedRunListHtmlWriter::runCellsHtml(int row, bool landscape, const QList<int>& columns,
                                              const Fit_t* fit) const
{
    QString html = QStringLiteral("<tr>");
    const RunData* run = model.runAt(row);
    const QString centred = fit
        ? QStringLiteral("<td style='text-align: center; ") + fit->cellStyle() + QStringLiteral("'>")
        : QStringLiteral("<td style='text-align: center;'>");
    for (int column : columns) {
        if (column >= int(LoadedRunListField::LeftInnerAxis) && column <= int(LoadedRunListField::EngineTorque)) {
            html += curveCellHtml(row, column, landscape, fit);
        } else if (column == int(LoadedRunListField::Created)) {
            QString text;
            if (run) {
                const QDateTime created
                    = QDateTime::fromMSecsSinceEpoch(run->getRunInfo(RunField_creationTimestamp).toLongLong());
                text = created.toString(QStringLiteral("yyyy-MM-dd"))
                    + (landscape ? QStringLiteral(" ") : QStringLiteral("<br>"))
                    + created.toString(QStringLiteral("hh:mm:ss"));
            }
            html += centred + text + QStringLiteral("</td>");
        } else if (isFreeText(column)) {
            if (fit) {
                QStringList lines = fit->texts.value({row, column});
                for (QString& line : lines)
                    line = runTableEscaped(line);
                html += QStringLiteral("<td style='") + fit->cellStyle() + QStringLiteral("'>")
                    + lines.join(QLatin1String("<br>")) + QStringLiteral("</td>");
            } else
                html += QStringLiteral("<td>") + runTableEscaped(cellText(row, column)) + QStringLiteral("</td>");
        } else {
            html += centred + runTableEscaped(cellText(row, column)) + QStringLiteral("</td>");
        }
    }
    return html + QStringLiteral("</tr>");
}

QString LoadedRunListHtmlWriter::runRowHtml(int row, bool landscape, QList<int>& columns,
                                            const QList<int>& excludedColumns) const
{
    if (row < 0 || row >= model.rowCount())
        return QString();
    if (columns.isEmpty())
        columns = printColumnList(excludedColumns);
    return runCellsHtml(row, landscape, columns);
}

QString LoadedRunListHtmlWriter::runTableHtml(bool landscape, const QList<int>& includedCurveColumns) const
{
    QList<int> excluded;
    for (int column = int(LoadedRunListField::LeftInnerAxis); column <= int(LoadedRunListField::RightOuterAxis);
         ++column)
        if (!includedCurveColumns.contains(column))
            excluded.append(column);
    QString html = runTableStyleElement + runTableStart + headerRowHtml(printColumnList(excluded));
    for (int row = 0; row < model.rowCount(); ++row) {
        if (!model.isRunVisible(row))
            continue;
        QList<int> columns;
        html += runRowHtml(row, landscape, columns, excluded);
    }
    return html + runTableEnd;
}

QString LoadedRunListHtmlWriter::runTableHtml(bool landscape, const QList<int>& includedCurveColumns,
                                              const RunTableFrame_t& frame, bool* fits) const
{
    if (fits)
        *fits = true;
    if (frame.width <= 0)
        return runTableHtml(landscape, includedCurveColumns);
    QList<int> excluded;
    for (int column = int(LoadedRunListField::LeftInnerAxis); column <= int(LoadedRunListField::RightOuterAxis);
         ++column)
        if (!includedCurveColumns.contains(column))
            excluded.append(column);
    const QList<int> columns = printColumnList(excluded);
    QList<int> rows;
    for (int row = 0; row < model.rowCount(); ++row)
        if (model.isRunVisible(row))
            rows.append(row);
    const Fit_t fit = fitTo(landscape, columns, rows, frame, fits);
    QString html = runTableStyleElement + runTableStart + headerRowHtml(columns, &fit);
    for (int row : std::as_const(rows))
        html += runCellsHtml(row, landscape, columns, &fit);
    return html + runTableEnd;
}

QString LoadedRunListHtmlWriter::Fit_t::cellStyle() const
{
    return QStringLiteral("white-space: nowrap; font-size: %1pt; padding-left: %2px; padding-right: %2px;")
        .arg(points)
        .arg(padding);
}

QStringList LoadedRunListHtmlWriter::cellLines(int row, int column, bool landscape) const
{
    if (column >= int(LoadedRunListField::LeftInnerAxis) && column <= int(LoadedRunListField::RightOuterAxis))
        return {QStringLiteral("\u2588\u2588")};
    if (column == int(LoadedRunListField::Created)) {
        const RunData* run = model.runAt(row);
        if (!run)
            return {};
        const QDateTime created
            = QDateTime::fromMSecsSinceEpoch(run->getRunInfo(RunField_creationTimestamp).toLongLong());
        const QString date = created.toString(QStringLiteral("yyyy-MM-dd"));
        const QString time = created.toString(QStringLiteral("hh:mm:ss"));
        return landscape ? QStringList{date + QLatin1Char(' ') + time} : QStringList{date, time};
    }
    const QString text = cellText(row, column);
    if (!landscape && column >= int(LoadedRunListField::LossPower) && column <= int(LoadedRunListField::EngineTorque)) {
        QStringList lines = text.split(QLatin1Char('@'));
        for (qsizetype i = 1; i < lines.size(); ++i)
            lines[i].prepend(QLatin1Char('@'));
        return lines;
    }
    return {text};
}

// Each column but the run name and the comment is as wide as its widest line
// or the longest word of its title. Those two share what is left, each at
// least about eight letters wide (or as wide as its whole text needs over the
// lines its row has anyway), the one that needs less first taking all it needs
// to stand on one line; their texts wrap at words over the row's lines, and
// what does not fit is cut. The type is the largest at which that fits.
LoadedRunListHtmlWriter::Fit_t LoadedRunListHtmlWriter::fitTo(bool landscape, const QList<int>& columns,
                                                              const QList<int>& rows, const RunTableFrame_t& frame,
                                                              bool* fits) const
{
    QImage screen(1, 1, QImage::Format_RGB32);
    QPaintDevice* device = const_cast<QPaintDevice*>(frame.device ? frame.device : &screen);
    // Style lengths are pixels of 1/96 inch; the layout scales them to its device.
    const qreal pixel = device->logicalDpiX() / 96.0;
    // Room for the rounding of the layout, which places every cell on whole pixels.
    const qreal available = frame.width * 0.98 - 4 * pixel;
    QList<Fit_t> levels;
    levels.append(Fit_t{8.0, 7, {}, {}});
    // Then closer cells, and the type in half points down to 5 pt.
    for (qreal points = 8.0; points >= 5.0; points -= 0.5)
        levels.append(Fit_t{points, points >= 6.0 ? 2 : 1, {}, {}});

    QHash<int, QStringList> titleWords;
    for (int column : columns)
        titleWords.insert(column, wordsOf(model.headerData(column, Qt::Horizontal, Qt::DisplayRole).toString()));
    QHash<QPair<int, int>, QStringList> lines;
    QHash<int, int> rowLines;
    for (int row : rows) {
        int count = 1;
        for (int column : columns) {
            const QStringList cell
                = isFreeText(column) ? wordsOf(cellText(row, column)) : cellLines(row, column, landscape);
            lines.insert({row, column}, cell);
            if (!isFreeText(column))
                count = std::max(count, int(cell.size()));
        }
        rowLines.insert(row, count);
    }

    for (const Fit_t& level : std::as_const(levels)) {
        QFont font = frame.font;
        font.setPointSizeF(level.points);
        QFont bold = font;
        bold.setBold(true);
        const QFontMetricsF metrics(font, device);
        const QFontMetricsF boldMetrics(bold, device);
        const qreal padding = 2 * level.padding * pixel;
        qreal fixed = 0;
        QList<int> free;
        QHash<int, qreal> widths, least, whole;
        for (int column : columns) {
            qreal title = 0;
            for (const QString& word : titleWords.value(column))
                title = std::max(title, boldMetrics.horizontalAdvance(word));
            fixed += padding;
            if (isFreeText(column)) {
                // On one line when there is room; over the row's lines at the least.
                qreal oneLine = title, lined = title, firstWord = title;
                for (int row : rows) {
                    const QStringList& words = lines.value({row, column});
                    if (words.isEmpty())
                        continue;
                    oneLine = std::max(oneLine, metrics.horizontalAdvance(words.join(QLatin1Char(' '))));
                    lined = std::max(lined, wholeWidth(words, metrics, rowLines.value(row)));
                    firstWord = std::max(firstWord, metrics.horizontalAdvance(words.first() + QChar(0x2026)));
                }
                free.append(column);
                whole.insert(column, oneLine);
                least.insert(column, std::min(lined, std::max(firstWord, 8 * metrics.averageCharWidth())));
                continue;
            }
            const bool curve
                = column >= int(LoadedRunListField::LeftInnerAxis) && column <= int(LoadedRunListField::EngineTorque);
            qreal content = 0;
            for (int row : rows)
                for (const QString& line : lines.value({row, column}))
                    content = std::max(content, (curve ? boldMetrics : metrics).horizontalAdvance(line));
            widths.insert(column, std::max(title, content));
            // A curve cell has a pixel of border.
            fixed += widths.value(column) + (curve ? pixel : 0);
        }
        qreal left = available - fixed;
        for (int column : std::as_const(free))
            left -= least.value(column);
        if (left < 0 && &level != &levels.last())
            continue;
        if (fits)
            *fits = left >= 0;
        // What is left goes to the free texts, the one that needs less first.
        std::sort(free.begin(), free.end(),
                  [&](int a, int b) { return whole.value(a) - least.value(a) < whole.value(b) - least.value(b); });
        left = std::max<qreal>(0, left);
        for (qsizetype i = 0; i < free.size(); ++i) {
            const int column = free.at(i);
            const qreal extra = std::min(left / qreal(free.size() - i), whole.value(column) - least.value(column));
            widths.insert(column, least.value(column) + extra);
            left -= extra;
        }
        Fit_t chosen = level;
        for (int column : columns) {
            const qreal width = widths.value(column);
            chosen.titles.insert(column, wrapAtWords(titleWords.value(column), boldMetrics, width));
            if (isFreeText(column))
                for (int row : rows) {
                    const QStringList& words = lines.value({row, column});
                    chosen.texts.insert({row, column},
                                        words.isEmpty() ? QStringList()
                                                        : fitAtWords(words, metrics, width, rowLines.value(row)));
                }
        }
        return chosen;
    }
    return levels.last();
}

QString LoadedRunListHtmlWriter::graphLegendHtml(const QList<int>& columns, const QList<int>& axes, bool landscape,
                                                 const QCustomPlot* plot) const
{
    QList<int> remaining;
    for (int i = 0; i < columns.size(); ++i) {
        const int axis = axes.value(i, -1);
        if (axis >= 0 && !runTableAxisVisible(plot, axis))
            continue;
        if (!model.isColumnVisible(columns.at(i)))
            continue;
        remaining.append(columns.at(i));
    }
    QString html = runTableStyleElement + runTableStart + headerRowHtml(remaining);
    // Every run, visible or not; a legend never falls back to the print columns,
    // even when all of its own columns are gone.
    for (int row = 0; row < model.rowCount(); ++row)
        html += runCellsHtml(row, landscape, remaining);
    return html + runTableEnd;
}

QString LoadedRunListHtmlWriter::mainGraphLegendHtml(bool landscape, const QCustomPlot* plot) const
{
    using F = LoadedRunListField;
    const auto axis = [](PlotAxis a) { return int(a); };
    return graphLegendHtml({int(F::RunName), int(F::LeftOuterAxis), int(F::EngineTorque), int(F::LossPower),
                            int(F::WheelPower), int(F::EnginePower), int(F::RightOuterAxis)},
                           {-1, axis(PlotAxis::LeftOuter), axis(PlotAxis::LeftInner), axis(PlotAxis::RightInner),
                            axis(PlotAxis::RightInner), axis(PlotAxis::RightInner), axis(PlotAxis::RightOuter)},
                           landscape, plot);
}

QString LoadedRunListHtmlWriter::userGraphLegendHtml(bool landscape, const QCustomPlot* plot) const
{
    using F = LoadedRunListField;
    const auto axis = [](PlotAxis a) { return int(a); };
    return graphLegendHtml(
        {int(F::RunName), int(F::LeftOuterAxis), int(F::LeftInnerAxis), int(F::RightInnerAxis), int(F::RightOuterAxis)},
        {-1, axis(PlotAxis::LeftOuter), axis(PlotAxis::LeftInner), axis(PlotAxis::RightInner),
         axis(PlotAxis::RightOuter)},
        landscape, plot);
}

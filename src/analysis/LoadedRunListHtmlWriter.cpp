#include "analysis/LoadedRunListHtmlWriter.h"

#include "analysis/FrameHtmlLayout.h"
#include "analysis/LoadedRunListModel.h"
#include "analysis/ShowableText.h"

#include "runs/RunData.h"

#include <QDateTime>
#include <QFontMetricsF>
#include <QHeaderView>
#include <QImage>
#include <QRegularExpression>
#include <QTableView>
#include <QTextBoundaryFinder>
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

const QChar ellipsis(0x2026);

// A free text with the places where a line may end, as Unicode has them:
// after blanks and hyphens, between ideographs.
struct Breakable_t
{
    QString text;
    QList<qsizetype> breaks; // from 0 to the text's length

    Breakable_t() = default;
    explicit Breakable_t(const QString& from)
        : text(from.simplified())
    {
        breaks.append(0);
        QTextBoundaryFinder finder(QTextBoundaryFinder::Line, text);
        for (qsizetype at = finder.toNextBoundary(); at > 0; at = finder.toNextBoundary())
            if (at > breaks.last())
                breaks.append(at);
        if (breaks.last() < text.size())
            breaks.append(text.size());
    }
    qsizetype last() const { return breaks.size() - 1; }
    // From break `from` to break `to`, without the blank a line ends in.
    QString line(qsizetype from, qsizetype to) const
    {
        QString part = text.mid(breaks.at(from), breaks.at(to) - breaks.at(from));
        while (part.endsWith(QLatin1Char(' ')))
            part.chop(1);
        return part;
    }
};

// The largest of the positions after `from` (ascending, `count` of them) whose
// piece, measured by `width`, still fits: galloping, then bisecting, so each
// candidate is measured once and none far beyond the fitting one. `from` when
// not even the first fits.
template<typename Measure> qsizetype lastFitting(qsizetype from, qsizetype count, const Measure& fits)
{
    qsizetype good = from, bad = count, step = 1;
    while (good < count - 1) {
        const qsizetype next = std::min(good + step, count - 1);
        if (!fits(next)) {
            bad = next;
            break;
        }
        good = next;
        step *= 2;
    }
    while (bad - good > 1) {
        const qsizetype middle = good + (bad - good) / 2;
        if (fits(middle))
            good = middle;
        else
            bad = middle;
    }
    return good;
}

// The last break that ends a line started at `from` within `width`, with
// `tail` after it.
qsizetype lineEnd(const Breakable_t& text, qsizetype from, const QFontMetricsF& metrics, qreal width,
                  const QString& tail = QString())
{
    return lastFitting(from, text.breaks.size(),
                       [&](qsizetype to) { return metrics.horizontalAdvance(text.line(from, to) + tail) <= width; });
}

// What is left from break `from` cut to `width` with an ellipsis: at a break
// where one fits, else between graphemes.
QString cutLine(const Breakable_t& text, qsizetype from, const QFontMetricsF& metrics, qreal width)
{
    const qsizetype to = lineEnd(text, from, metrics, width, ellipsis);
    if (to > from)
        return text.line(from, to) + ellipsis;
    // Not even the first piece fits: it is cut between two of its graphemes.
    const QString piece = text.line(from, from + 1);
    QList<qsizetype> graphemes{0};
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, piece);
    for (qsizetype at = finder.toNextBoundary(); at > 0; at = finder.toNextBoundary())
        graphemes.append(at);
    const qsizetype kept = lastFitting(0, graphemes.size(), [&](qsizetype count) {
        return metrics.horizontalAdvance(piece.left(graphemes.at(count)) + ellipsis) <= width;
    });
    return piece.left(graphemes.at(kept)) + ellipsis;
}

// The text on at most `lines` lines no wider than `width`, broken where
// Unicode allows; what does not fit is cut with an ellipsis.
QStringList fitLines(const Breakable_t& text, const QFontMetricsF& metrics, qreal width, int lines)
{
    QStringList fitted;
    for (qsizetype from = 0; from < text.last();) {
        const qsizetype to = lineEnd(text, from, metrics, width);
        if (to == text.last()) {
            fitted.append(text.line(from, to));
            break;
        }
        if (to == from || fitted.size() + 1 >= lines) {
            fitted.append(cutLine(text, from, metrics, width));
            break;
        }
        fitted.append(text.line(from, to));
        from = to;
    }
    return fitted;
}

// Whether the whole text goes on `lines` lines of `width`.
bool fitsWhole(const Breakable_t& text, const QFontMetricsF& metrics, qreal width, int lines)
{
    qsizetype from = 0;
    for (int line = 0; line < lines && from < text.last(); ++line) {
        const qsizetype to = lineEnd(text, from, metrics, width);
        if (to == from)
            return false;
        from = to;
    }
    return from == text.last();
}

// The least width at which the text, `oneLine` wide, goes on `lines` lines
// without a cut; only said to be more than `room` when it is.
qreal wholeWidth(const Breakable_t& text, qreal oneLine, const QFontMetricsF& metrics, int lines, qreal room)
{
    if (lines <= 1 || oneLine > lines * room || text.breaks.size() <= 2)
        return oneLine;
    qreal low = oneLine / lines, high = oneLine;
    if (fitsWhole(text, metrics, low, lines))
        return low;
    for (int step = 0; step < 20 && high - low > 0.5; ++step) {
        const qreal middle = (low + high) / 2;
        if (fitsWhole(text, metrics, middle, lines))
            high = middle;
        else
            low = middle;
    }
    return high;
}

// How much of each text its reader needs to tell it from the others: up to
// the first character where it differs from every other one. The texts are
// cut to what a cell can show first, which bounds the comparisons too.
QList<QString> distinguishingParts(const QList<QString>& texts)
{
    QList<QString> parts;
    for (qsizetype i = 0; i < texts.size(); ++i) {
        const QString& text = texts.at(i);
        qsizetype shared = 0;
        for (qsizetype j = 0; j < texts.size(); ++j) {
            if (j == i)
                continue;
            const QString& other = texts.at(j);
            qsizetype same = 0;
            while (same < text.size() && same < other.size() && text.at(same) == other.at(same))
                ++same;
            shared = std::max(shared, same);
        }
        qsizetype length = std::min(text.size(), shared + 1);
        if (length < text.size() && text.at(length - 1).isHighSurrogate())
            ++length;
        parts.append(text.left(length));
    }
    return parts;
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
            } else {
                // Not set to a frame: one line at most as wide as the widest sheet.
                const QString text = ShowableText::cut(cellText(row, column), ShowableText::pageLineLength());
                html += QStringLiteral("<td>") + runTableEscaped(text) + QStringLiteral("</td>");
            }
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
                                              const RunTableFrame_t& frame, bool* fits, QStringList* leftOut) const
{
    if (fits)
        *fits = true;
    if (leftOut)
        leftOut->clear();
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
    bool fitted = true;
    const QString html = fittedHtml(landscape, columns, rows, fitTo(landscape, columns, rows, frame, &fitted));
    if (fits)
        *fits = fitted;
    const auto narrowEnough
        = [&frame](const QString& table) { return FrameHtmlLayout::size(table, frame).width() <= frame.width; };
    if (fitted || columns.size() <= 1 || narrowEnough(html))
        return html;
    // Wider than its place even in the smallest type, it would stand in the
    // margin: columns go until it fits, the comment (whose text is cut
    // anyway) first, then from the right, the run name last.
    QList<int> order;
    if (columns.contains(int(LoadedRunListField::Comment)))
        order.append(int(LoadedRunListField::Comment));
    for (qsizetype i = columns.size() - 1; i >= 0; --i)
        if (columns.at(i) != int(LoadedRunListField::Comment) && columns.at(i) != int(LoadedRunListField::RunName))
            order.append(columns.at(i));
    if (columns.contains(int(LoadedRunListField::RunName)))
        order.append(int(LoadedRunListField::RunName));
    // Tried in the smallest type only; the columns kept then take the largest that fits.
    const auto kept = [&](qsizetype count) {
        QList<int> kept = columns;
        for (qsizetype i = 0; i < count; ++i)
            kept.removeOne(order.at(i));
        return kept;
    };
    const auto without = [&](qsizetype count) {
        bool unused = true;
        return fittedHtml(landscape, kept(count), rows, fitTo(landscape, kept(count), rows, frame, &unused, true));
    };
    // The fewest left out that make it fit, bisected (fewer columns are never
    // wider); one column stays whatever it takes.
    const qsizetype most = order.size() - 1;
    qsizetype left = 1;
    QString narrowest = without(1);
    bool narrow = narrowEnough(narrowest);
    if (!narrow && most > 1) {
        left = most;
        narrowest = without(most);
        narrow = narrowEnough(narrowest);
        for (qsizetype tooWide = 1; narrow && left - tooWide > 1;) {
            const qsizetype middle = tooWide + (left - tooWide) / 2;
            const QString tried = without(middle);
            if (narrowEnough(tried)) {
                left = middle;
                narrowest = tried;
            } else {
                tooWide = middle;
            }
        }
    }
    if (leftOut)
        for (qsizetype i = 0; i < left; ++i)
            leftOut->append(model.headerData(order.at(i), Qt::Horizontal, Qt::DisplayRole).toString().simplified());
    if (!narrow)
        return narrowest;
    bool unused = true;
    const QString larger = fittedHtml(landscape, kept(left), rows, fitTo(landscape, kept(left), rows, frame, &unused));
    return narrowEnough(larger) ? larger : narrowest;
}

QString LoadedRunListHtmlWriter::fittedHtml(bool landscape, const QList<int>& columns, const QList<int>& rows,
                                            const Fit_t& fit) const
{
    QString html = runTableStyleElement + runTableStart + headerRowHtml(columns, &fit);
    for (int row : rows)
        html += runCellsHtml(row, landscape, columns, &fit);
    return html + runTableEnd;
}

QString LoadedRunListHtmlWriter::Fit_t::cellStyle() const
{
    return QStringLiteral("white-space: nowrap; font-size: %1pt; padding-left: %2px; padding-right: %2px; "
                          "padding-top: %3px; padding-bottom: %3px;")
        .arg(points)
        .arg(padding)
        .arg(vertical);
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
// least about eight letters wide (the name as wide as the part that tells it
// from the other runs' names), or as wide as its whole text needs over the
// lines its row has anyway; the name then takes all it needs, the comment the
// rest. Their texts break where Unicode allows over the row's lines, and what
// does not fit is cut. The type is the largest at which that fits the width
// and, when the frame has one, its height.
LoadedRunListHtmlWriter::Fit_t LoadedRunListHtmlWriter::fitTo(bool landscape, const QList<int>& columns,
                                                              const QList<int>& rows, const RunTableFrame_t& frame,
                                                              bool* fits, bool smallestOnly) const
{
    QImage screen(1, 1, QImage::Format_RGB32);
    QPaintDevice* device = const_cast<QPaintDevice*>(frame.device ? frame.device : &screen);
    // Style lengths are pixels of 1/96 inch; the layout scales them to its device.
    const qreal pixel = device->logicalDpiX() / 96.0;
    // Room for the rounding of the layout, which places every cell on whole pixels.
    const qreal available = frame.width * 0.98 - 4 * pixel;
    QList<Fit_t> levels;
    levels.append(Fit_t{8.0, 7, 4, {}, {}});
    // Then closer cells, and the type in half points down to 5 pt.
    for (qreal points = 8.0; points >= ShowableText::smallestPoints; points -= 0.5)
        levels.append(Fit_t{points, points >= 6.0 ? 2 : 1, points >= 6.0 ? 2 : 1, {}, {}});
    if (smallestOnly)
        levels.erase(levels.begin(), levels.end() - 1);

    QHash<int, QStringList> titleWords;
    for (int column : columns)
        titleWords.insert(column, wordsOf(model.headerData(column, Qt::Horizontal, Qt::DisplayRole).toString()));
    QHash<QPair<int, int>, QStringList> lines;
    QHash<QPair<int, int>, Breakable_t> texts;
    QHash<int, int> rowLines;
    for (int row : rows) {
        int count = 1;
        for (int column : columns) {
            if (isFreeText(column))
                continue;
            const QStringList cell = cellLines(row, column, landscape);
            lines.insert({row, column}, cell);
            count = std::max(count, int(cell.size()));
        }
        rowLines.insert(row, count);
        // Each text only as far as the row's lines of the whole width can show it.
        const qsizetype showable = ShowableText::length(available, device->logicalDpiX(), count);
        for (int column : columns)
            if (isFreeText(column))
                texts.insert({row, column},
                             Breakable_t(ShowableText::cut(cellText(row, column).simplified(), showable)));
    }
    QList<QString> names;
    for (int row : rows)
        names.append(texts.value({row, int(LoadedRunListField::RunName)}, Breakable_t()).text);
    const QList<QString> telling = distinguishingParts(names);

    for (const Fit_t& level : std::as_const(levels)) {
        const bool lastLevel = &level == &levels.last();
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
                const bool name = column == int(LoadedRunListField::RunName);
                const qreal letters = 8 * metrics.averageCharWidth();
                qreal oneLine = title, lowest = title;
                for (qsizetype i = 0; i < rows.size(); ++i) {
                    const Breakable_t& text = texts.value({rows.at(i), column}, Breakable_t());
                    if (text.text.isEmpty())
                        continue;
                    const qreal single = metrics.horizontalAdvance(text.text);
                    const qreal lined = wholeWidth(text, single, metrics, rowLines.value(rows.at(i)), available);
                    oneLine = std::max({oneLine, lined, single});
                    // Each row's text whole over its lines, or at least its first letters.
                    qreal shortest = letters;
                    if (name)
                        shortest = std::max(shortest,
                                            metrics.horizontalAdvance(telling.at(i).size() < text.text.size()
                                                                          ? telling.at(i) + ellipsis
                                                                          : telling.at(i)));
                    lowest = std::max(lowest, std::min(lined, shortest));
                }
                free.append(column);
                whole.insert(column, oneLine);
                least.insert(column, lowest);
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
        if (left < 0 && !lastLevel)
            continue;
        // What is left goes to the run name first, then to the comment.
        std::sort(free.begin(), free.end(), [](int a, int b) {
            return (a == int(LoadedRunListField::RunName)) > (b == int(LoadedRunListField::RunName));
        });
        bool wide = left >= 0;
        left = std::max<qreal>(0, left);
        for (int column : std::as_const(free)) {
            const qreal extra = std::min(left, whole.value(column) - least.value(column));
            widths.insert(column, least.value(column) + extra);
            left -= extra;
        }
        Fit_t chosen = level;
        for (int column : columns) {
            const qreal width = widths.value(column);
            chosen.titles.insert(column, wrapAtWords(titleWords.value(column), boldMetrics, width));
            if (isFreeText(column))
                for (int row : rows) {
                    const Breakable_t& text = texts.value({row, column}, Breakable_t());
                    chosen.texts.insert({row, column},
                                        text.text.isEmpty() ? QStringList()
                                                            : fitLines(text, metrics, width, rowLines.value(row)));
                }
        }
        const bool low = frame.height <= 0
            || FrameHtmlLayout::size(fittedHtml(landscape, columns, rows, chosen), frame).height() <= frame.height;
        if (!low && !lastLevel)
            continue;
        if (fits)
            *fits = wide && low;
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

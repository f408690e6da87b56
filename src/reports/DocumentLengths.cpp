/*
 * Bounds the lengths in a QTextDocument so that its layout gets finite sizes that fit the page,
 * and returns a readable list of what was changed. It works in two passes. The first holds each
 * value on its own to a fixed or page-derived limit, through frames, cells, lists, blocks and text
 * runs. The second runs only for a page with a size: it adds up lengths along each path of
 * nesting, scales them down where the sum exceeds the room left, and turns oversized widths into
 * percentages. The second pass needs the first, since its sums and factors assume finite numbers.
 * Both record their changes in the same list.
 */
#include "reports/DocumentLengths.h"

#include "reports/TemplateCommand.h"

#include <QHash>
#include <QFont>
#include <QList>
#include <QSet>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFormat>
#include <QTextFrame>
#include <QTextLength>
#include <QTextList>
#include <QTextTable>

#include <algorithm>
#include <cmath>

namespace {

// Selects which limit applies to a property and how its value is read. The first four kinds hold
// plain numbers, the last two hold QTextLength values, which carry their own unit.
enum class Kind {
    Length,  // pixels or points
    Picture, // pixels of a picture
    Levels,  // indent levels of the document's indent width
    Type,    // pixels of a font's size or spacing (points for a point size)
    // One QTextLength: fixed pixels, a percentage, or variable with no value to bound.
    TextLength,
    // A list of QTextLength, one for each column of a table.
    TextLengths
};

// One row of the table below: which property to look at, what to call it in the list of changes,
// and which limit to use.
struct Bounded_t
{
    int property;
    const char* name; // as the HTML or CSS names it
    Kind kind;
};

// Every length of a format the layout reads, by the format's property.
constexpr Bounded_t boundedProperties[] = {
    {QTextFormat::FrameBorder, "border", Kind::Length},
    {QTextFormat::FrameMargin, "margin", Kind::Length},
    {QTextFormat::FramePadding, "padding", Kind::Length},
    {QTextFormat::FrameTopMargin, "margin-top", Kind::Length},
    {QTextFormat::FrameBottomMargin, "margin-bottom", Kind::Length},
    {QTextFormat::FrameLeftMargin, "margin-left", Kind::Length},
    {QTextFormat::FrameRightMargin, "margin-right", Kind::Length},
    {QTextFormat::FrameWidth, "width", Kind::TextLength},
    {QTextFormat::FrameHeight, "height", Kind::TextLength},
    {QTextFormat::TableCellSpacing, "cellspacing", Kind::Length},
    {QTextFormat::TableCellPadding, "cellpadding", Kind::Length},
    {QTextFormat::TableColumnWidthConstraints, "column width", Kind::TextLengths},
    {QTextFormat::TableCellTopPadding, "padding-top", Kind::Length},
    {QTextFormat::TableCellBottomPadding, "padding-bottom", Kind::Length},
    {QTextFormat::TableCellLeftPadding, "padding-left", Kind::Length},
    {QTextFormat::TableCellRightPadding, "padding-right", Kind::Length},
    {QTextFormat::TableCellTopBorder, "border-top-width", Kind::Length},
    {QTextFormat::TableCellBottomBorder, "border-bottom-width", Kind::Length},
    {QTextFormat::TableCellLeftBorder, "border-left-width", Kind::Length},
    {QTextFormat::TableCellRightBorder, "border-right-width", Kind::Length},
    {QTextFormat::BlockTopMargin, "margin-top", Kind::Length},
    {QTextFormat::BlockBottomMargin, "margin-bottom", Kind::Length},
    {QTextFormat::BlockLeftMargin, "margin-left", Kind::Length},
    {QTextFormat::BlockRightMargin, "margin-right", Kind::Length},
    {QTextFormat::TextIndent, "text-indent", Kind::Length},
    {QTextFormat::LineHeight, "line-height", Kind::Type},
    {QTextFormat::BlockIndent, "-qt-block-indent", Kind::Levels},
    {QTextFormat::BlockTrailingHorizontalRulerWidth, "hr width", Kind::TextLength},
    {QTextFormat::ListIndent, "-qt-list-indent", Kind::Levels},
    {QTextFormat::FontPointSize, "font-size", Kind::Type},
    {QTextFormat::FontPixelSize, "font-size", Kind::Type},
    {QTextFormat::FontLetterSpacing, "letter-spacing", Kind::Type},
    {QTextFormat::FontWordSpacing, "word-spacing", Kind::Type},
    {QTextFormat::TextBaselineOffset, "vertical-align", Kind::Length},
    {QTextFormat::ImageWidth, "width", Kind::Picture},
    {QTextFormat::ImageHeight, "height", Kind::Picture},
};

// `value` within [-limit, limit], a NaN as 0.
double bounded(double value, double limit)
{
    // The NaN test must come first: every comparison with NaN is false, so std::clamp would hand
    // it back unchanged. An infinite value does compare and ends at the limit.
    return std::isnan(value) ? 0 : std::clamp(value, -limit, limit);
}

// Tells whether bounding altered the value, so that untouched formats are neither noted nor
// written back.
bool differs(double value, double clamped)
{
    return std::isnan(value) || value != clamped;
}

// Holds single values to their limits, without regard to nesting, and collects the notes on all
// changes. PageBound writes its notes here too.
class FormatClamp
{
public:
    // Turns the pixel limit into whole indent levels, at least one. The indent width counts as at
    // least 1, so a document with a width of 0 does not divide by zero.
    FormatClamp(const QTextDocument* document, const QSizeF& page)
        : indentLevels(std::max(
            1.0, std::floor(TemplateCommand::maxLengthPixels / std::max(1.0, double(document->indentWidth())))))
    {
        // With a real page the type limits shrink to shares of its shorter side, so they hold in
        // both orientations. For an empty page the general limit stays in force for all of them.
        if (page.width() > 0 && page.height() > 0) {
            fontPixels = std::min(fontPixels, std::min(page.width(), page.height()) * DocumentLengths::maxFontShare);
            // Converts at 96 pixels to 72 points: a limit of 400 pixels becomes 300 points. Point
            // and pixel sizes therefore stop at the same height on paper.
            fontPoints = std::min(fontPoints, fontPixels * 72 / 96);
            lineHeightPercent = DocumentLengths::maxLineHeightPercent;
            spacingPixels
                = std::min(spacingPixels, std::min(page.width(), page.height()) * DocumentLengths::maxSpacingShare);
        }
    }

    // True when `format` had a length beyond its limit; it has none then.
    bool clamp(QTextFormat& format)
    {
        // The |= below still calls clampProperty after an earlier change, so one oversized length
        // does not shield the ones after it.
        bool changed = false;
        for (const Bounded_t& b : boundedProperties) {
            // Properties that are absent stay absent. Writing one would replace an inherited or
            // default value with an explicit one.
            if (format.hasProperty(b.property))
                changed |= clampProperty(format, b);
        }
        return changed;
    }

    // Notes in the order they were made, each text once. DocumentLengths::clamp returns this list.
    QStringList changes;

    // Formats with QString::number's default of six significant digits, so values that differ only
    // beyond those give the same text and are listed once.
    void note(const char* name, double value, double clamped)
    {
        note(name, QString::number(value), QString::number(clamped));
    }

    void note(const char* name, const QString& value, const QString& clamped)
    {
        // Gives, for instance, "margin-left 900 → 450". A document may repeat the same oversized
        // length in thousands of cells, and the check below keeps that to one entry.
        const QString entry = QStringLiteral("%1 %2 \u2192 %3").arg(QLatin1String(name), value, clamped);
        if (!changes.contains(entry))
            changes.append(entry);
    }

private:
    // The limits for one document and page, fixed once the constructor is done. The initial values
    // below are those used without a page.
    double indentLevels;
    double fontPixels = TemplateCommand::maxLengthPixels;
    double fontPoints = TemplateCommand::maxLengthPixels;
    double lineHeightPercent = TemplateCommand::maxLengthPixels;
    double spacingPixels = TemplateCommand::maxLengthPixels;

    // The limit of a font's size or spacing in `format`, in its own unit.
    double typeLimit(const QTextFormat& format, int property) const
    {
        // Points and pixels need separate limits because the same number means a different size in
        // each.
        if (property == QTextFormat::FontPointSize)
            return fontPoints;
        if (property == QTextFormat::FontPixelSize)
            return fontPixels;
        // Letter spacing can be a percentage or an absolute amount, told apart by a second
        // property of the same format. The absolute kind falls through to the spacing limit at the
        // end, as word spacing does.
        if (property == QTextFormat::FontLetterSpacing
            && format.intProperty(QTextFormat::FontLetterSpacingType) == QFont::PercentageSpacing)
            return DocumentLengths::maxPercent;
        // A proportional line height is a percentage. The other types are in pixels and may reach
        // twice the largest font, though no more than the general limit.
        if (property == QTextFormat::LineHeight)
            return format.intProperty(QTextFormat::LineHeightType) == QTextBlockFormat::ProportionalHeight
                ? lineHeightPercent
                : std::min(TemplateCommand::maxLengthPixels, 2 * fontPixels);
        return spacingPixels;
    }

    // The length clamped by its kind; `changed` tells whether it was beyond.
    QTextLength clampedLength(const QTextLength& length, const char* name, bool* changed)
    {
        // Starts with the limit for fixed pixels; a percentage gets its own below, as its number
        // says nothing about pixels.
        double limit = TemplateCommand::maxLengthPixels;
        if (length.type() == QTextLength::PercentageLength)
            limit = DocumentLengths::maxPercent;
        else if (length.type() != QTextLength::FixedLength)
            return length; // a variable length has no value
        const double value = length.rawValue();
        const double clamped = bounded(value, limit);
        if (!differs(value, clamped))
            return length;
        // `changed` is set here but never reset, so a caller can pass the same flag for a whole
        // list of lengths and learn whether one of them was beyond its limit.
        note(name, value, clamped);
        *changed = true;
        return QTextLength(length.type(), clamped);
    }

    // Bounds one property that the format is known to have, and writes it back only if it was
    // beyond its limit. Returns whether it was.
    bool clampProperty(QTextFormat& format, const Bounded_t& b)
    {
        const QVariant value = format.property(b.property);
        bool changed = false;
        switch (b.kind) {
        case Kind::TextLength: {
            const QTextLength length = clampedLength(value.value<QTextLength>(), b.name, &changed);
            if (changed)
                format.setProperty(b.property, length);
            return changed;
        }
        // The columns' lengths are bounded one by one in a copy, and the whole list is written
        // back if at least one changed.
        case Kind::TextLengths: {
            QList<QTextLength> lengths = format.lengthVectorProperty(b.property);
            for (QTextLength& length : lengths)
                length = clampedLength(length, b.name, &changed);
            if (changed)
                format.setProperty(b.property, lengths);
            return changed;
        }
        case Kind::Length:
        case Kind::Picture:
        case Kind::Levels:
        case Kind::Type: {
            // The limit has the unit of the value: picture pixels, indent levels, the font unit
            // that typeLimit finds, or plain pixels.
            const double limit = b.kind == Kind::Picture ? DocumentLengths::maxPicturePixels
                : b.kind == Kind::Levels                 ? indentLevels
                : b.kind == Kind::Type                   ? typeLimit(format, b.property)
                                                         : TemplateCommand::maxLengthPixels;
            const double number = value.toDouble();
            const double clamped = bounded(number, limit);
            if (!differs(number, clamped))
                return false;
            // Noted before the conversion below, so for an integer property the note may show a
            // fraction that the stored value drops. Dropping it moves towards zero and thus stays
            // within the limit.
            note(b.name, number, clamped);
            // Integer properties stay integers (pixel sizes, indent levels).
            if (value.typeId() == QMetaType::Int)
                format.setProperty(b.property, int(clamped));
            else
                format.setProperty(b.property, clamped);
            return true;
        }
        }
        return false;
    }
};

// The room that lengths along a path of nesting may still take, in the
// document's pixels.
struct Room_t
{
    double width;
    double height;
};

// Bounds the lengths of frames, tables, cells, lists and blocks against the
// page: along any path of nesting they take together at most the page's
// share, each level what its outer ones left (the lengths a table's row
// shares, its spacing and every column's cell paddings, count together).
class PageBound
{
public:
    // The room for lengths is a share of the page, while pageWidth keeps the full width, since a
    // table may fill the sheet even though margins and paddings may not. `notes` is held by
    // reference and must outlive this object.
    PageBound(QTextDocument* document, const QSizeF& page, FormatClamp& notes)
        : document(document)
        , notes(notes)
        , page{page.width() * DocumentLengths::pageShare, page.height() * DocumentLengths::pageShare}
        , pageWidth(page.width())
    { }

    // The order matters. Frames come first because blocks look up the room their frame has left,
    // and boundWidths subtracts the frames' margins and paddings as they are after scaling.
    void apply()
    {
        // A parent is handled before its children, since what a child may take is what its parent
        // left. Siblings each get the same room: they lie on different paths.
        QList<std::pair<QTextFrame*, Room_t>> frames{{document->rootFrame(), page}};
        // The root frame's own margins are not counted; its content starts with the page's whole
        // share.
        rooms.insert(document->rootFrame(), page);
        while (!frames.isEmpty()) {
            const auto [frame, room] = frames.takeLast();
            for (QTextFrame* child : frame->childFrames()) {
                const Room_t inner = bound(child, room);
                rooms.insert(child, inner);
                frames.append({child, inner});
            }
        }
        boundBlocks();
        boundWidths();
    }

private:
    QTextDocument* document;
    FormatClamp& notes;
    Room_t page;
    // The full width of the page, not the share in `page`.
    double pageWidth;
    QHash<QTextFrame*, Room_t> rooms; // what each frame's content may still take

    // `value` times `factor`, noted under `name` when it changes.
    double scaled(const char* name, double value, double factor)
    {
        // Returns the very same value when there is nothing to scale, which lets boundCells detect
        // a change by plain comparison. The sign survives scaling, so a negative margin stays
        // negative.
        if (factor >= 1 || value == 0)
            return value;
        const double result = value * factor;
        notes.note(name, value, result);
        return result;
    }

    // The factor that makes `cost` fit: 300 in a room of 200 gives 2/3, and 150 in 200 gives 1. A
    // positive cost with no room left gives 0.
    static double factorFor(double cost, double room) { return cost > room ? std::max(0.0, room) / cost : 1.0; }

    struct Cost_t
    {
        double width = 0;
        double height = 0;
    };

    // A cell's padding or border on one side: its own, else the table's.
    static double cellPadding(const QTextCharFormat& cell, int property, double tablePadding)
    {
        return cell.hasProperty(property) ? cell.doubleProperty(property) : tablePadding;
    }

    // The lengths of the frame and, for a table, of its row: margins, border,
    // padding, the spacing beside every column and each column's widest cell
    // paddings and borders; the height of one row.
    static Cost_t cost(QTextFrame* frame)
    {
        // Lengths count by their absolute value, so opposite ones cannot cancel out: margins of
        // -500 and 500 cost 1000, not 0.
        const QTextFrameFormat f = frame->frameFormat();
        const double around = 2 * (std::abs(f.border()) + std::abs(f.padding()));
        Cost_t cost{std::abs(f.leftMargin()) + std::abs(f.rightMargin()) + around,
                    std::abs(f.topMargin()) + std::abs(f.bottomMargin()) + around};
        const auto* table = qobject_cast<QTextTable*>(frame);
        if (!table)
            return cost;
        const QTextTableFormat t = table->format();
        const double spacing = std::abs(t.cellSpacing());
        const double padding = t.cellPadding();
        // Spacing lies on both sides of every column: 3 columns with a spacing of 2 take 8.
        cost.width += spacing * (table->columns() + 1);
        cost.height += 2 * spacing;
        QList<double> columns(table->columns(), 0.0);
        double row = 0;
        for (int r = 0; r < table->rows(); ++r) {
            for (int c = 0; c < table->columns(); ++c) {
                const QTextTableCell cell = table->cellAt(r, c);
                // cellAt gives the same cell for every position that a span covers. It is counted
                // at its top left position only, so its paddings go to the first column it covers.
                if (cell.row() != r || cell.column() != c)
                    continue;
                const QTextCharFormat format = cell.format();
                // A cell has the table's border unless it sets its own.
                const double width = std::abs(cellPadding(format, QTextFormat::TableCellLeftPadding, padding))
                    + std::abs(cellPadding(format, QTextFormat::TableCellRightPadding, padding))
                    + std::abs(cellPadding(format, QTextFormat::TableCellLeftBorder, t.border()))
                    + std::abs(cellPadding(format, QTextFormat::TableCellRightBorder, t.border()));
                const double height = std::abs(cellPadding(format, QTextFormat::TableCellTopPadding, padding))
                    + std::abs(cellPadding(format, QTextFormat::TableCellBottomPadding, padding))
                    + std::abs(cellPadding(format, QTextFormat::TableCellTopBorder, t.border()))
                    + std::abs(cellPadding(format, QTextFormat::TableCellBottomBorder, t.border()));
                // A column is as wide as its most demanding cell, so cells of 4 and 10 in one
                // column cost 10. Columns add up, whereas of the rows only the tallest counts.
                columns[c] = std::max(columns.at(c), width);
                row = std::max(row, height);
            }
        }
        for (double column : std::as_const(columns))
            cost.width += column;
        cost.height += row;
        return cost;
    }

    // Scales the frame's lengths to fit `room`; what its content may take then.
    Room_t bound(QTextFrame* frame, const Room_t& room)
    {
        const Cost_t before = cost(frame);
        const double across = factorFor(before.width, room.width);
        const double down = factorFor(before.height, room.height);
        // Border and padding are single values that act in both directions, so they take the
        // stricter factor. With 0.5 across and 1 down, the side margins and the border are halved
        // while the top margin stays.
        const double both = std::min(across, down);
        if (both < 1) {
            auto* table = qobject_cast<QTextTable*>(frame);
            QTextFrameFormat f = frame->frameFormat();
            // These getters fall back to the frame's common margin where a side has none of its
            // own. Setting the four sides below gives each its own value, which then takes
            // precedence.
            const double left = f.leftMargin(), right = f.rightMargin(), top = f.topMargin(), bottom = f.bottomMargin();
            f.setLeftMargin(scaled("margin-left", left, across));
            f.setRightMargin(scaled("margin-right", right, across));
            f.setTopMargin(scaled("margin-top", top, down));
            f.setBottomMargin(scaled("margin-bottom", bottom, down));
            f.setBorder(scaled("border", f.border(), both));
            f.setPadding(scaled("padding", f.padding(), both));
            if (table) {
                // The frame format still carries the table's own properties, so converting it back
                // keeps the column widths and the rest.
                QTextTableFormat t = f.toTableFormat();
                const double padding = t.cellPadding();
                t.setCellSpacing(scaled("cellspacing", t.cellSpacing(), both));
                t.setCellPadding(scaled("cellpadding", padding, both));
                table->setFormat(t);
                // Handles cells with their own paddings or borders. The others follow the table's
                // values, which have just been scaled.
                boundCells(table, across, down);
            } else {
                frame->setFrameFormat(f);
            }
        }
        // Measured again rather than calculated, because border and padding may have shrunk more
        // than the margins. A cost of 300 in a room of 200 ends at 200 or a little less, and the
        // content gets the rest, possibly nothing.
        const Cost_t after = cost(frame);
        return {std::max(0.0, room.width - after.width), std::max(0.0, room.height - after.height)};
    }

    // Scales the paddings and borders that cells set for themselves, horizontal ones by `across`
    // and vertical ones by `down`.
    void boundCells(QTextTable* table, double across, double down)
    {
        struct Side_t
        {
            int property;
            const char* name;
            bool horizontal;
        };
        static const Side_t sides[] = {
            {QTextFormat::TableCellLeftPadding, "padding-left", true},
            {QTextFormat::TableCellRightPadding, "padding-right", true},
            {QTextFormat::TableCellTopPadding, "padding-top", false},
            {QTextFormat::TableCellBottomPadding, "padding-bottom", false},
            {QTextFormat::TableCellLeftBorder, "border-left-width", true},
            {QTextFormat::TableCellRightBorder, "border-right-width", true},
            {QTextFormat::TableCellTopBorder, "border-top-width", false},
            {QTextFormat::TableCellBottomBorder, "border-bottom-width", false},
        };
        for (int r = 0; r < table->rows(); ++r) {
            for (int c = 0; c < table->columns(); ++c) {
                QTextTableCell cell = table->cellAt(r, c);
                if (cell.row() != r || cell.column() != c)
                    continue;
                QTextCharFormat format = cell.format();
                bool changed = false;
                for (const Side_t& side : sides) {
                    // A cell without its own value must stay that way: it takes the table's, and a
                    // copy written here would cut that link.
                    if (!format.hasProperty(side.property))
                        continue;
                    const double value = format.doubleProperty(side.property);
                    const double result = scaled(side.name, value, side.horizontal ? across : down);
                    if (result != value) {
                        format.setProperty(side.property, result);
                        changed = true;
                    }
                }
                if (changed)
                    cell.setFormat(format);
            }
        }
    }

    // Four significant digits, so a third reads as 33.33%.
    static QString percentText(double percent) { return QString::number(percent, 'g', 4) + QLatin1Char('%'); }

    // Widths against the page: a table is as wide as the fixed widths of its
    // columns add up to, or its own width asks, however far past the page
    // (the cells beyond the sheet's edge are not printed; 1400 columns of
    // 2000 pixels overflowed the layout's positions and printed nothing).
    // What takes more than a frame's room is made a share of it instead,
    // which the layout fits to the room it finds, nested tables too.
    void boundWidths()
    {
        // Again from the outside in, now with the room in pixels that each frame finds. Top-level
        // frames start with the full page width.
        QList<std::pair<QTextFrame*, double>> frames;
        for (QTextFrame* child : document->rootFrame()->childFrames())
            frames.append({child, pageWidth});
        while (!frames.isEmpty()) {
            const auto [frame, room] = frames.takeLast();
            // A table grows past its own width to hold its columns: what they
            // may take is the room's; a share of a column is one of the table's width.
            const double box = boundFrameWidth(frame, room);
            const double costs = cost(frame).width;
            // `inner` is what the room leaves after the frame's own lengths, and the last argument
            // below is what its box leaves. A table of 50% in a room of 600 with costs of 20 has
            // 580 inside the room but 280 inside its box.
            const double inner = std::max(0.0, room - costs);
            auto* table = qobject_cast<QTextTable*>(frame);
            const QList<double> columns
                = table ? boundColumns(table, inner, std::max(0.0, box - costs)) : QList<double>();
            for (QTextFrame* child : frame->childFrames()) {
                double childRoom = inner;
                if (table) {
                    // A frame nested in a table gets the room of its cell rather than the table's:
                    // the sum of the columns the cell spans. If no cell is found, it keeps the
                    // whole inner room.
                    const QTextTableCell cell = table->cellAt(child->firstPosition());
                    if (cell.isValid()) {
                        childRoom = 0;
                        for (int c = cell.column(); c < cell.column() + cell.columnSpan() && c < columns.size(); ++c)
                            childRoom += columns.at(c);
                    }
                }
                frames.append({child, childRoom});
            }
        }
    }

    // The frame's own width (its margins included, as the layout takes it)
    // within `room`; returns what the frame takes.
    double boundFrameWidth(QTextFrame* frame, double room)
    {
        QTextFrameFormat f = frame->frameFormat();
        const QTextLength width = f.width();
        // Without a width of its own the frame may use the whole room. Leaving here for a room of
        // 0 also avoids the division below.
        if (width.type() == QTextLength::VariableLength || room <= 0)
            return room;
        // Both kinds are compared as a percentage of the room: a fixed 900 in 600 asks for 150 and
        // is cut to 100%, while a fixed 300 asks for 50 and takes 300.
        const double asked
            = width.type() == QTextLength::PercentageLength ? width.rawValue() : 100 * width.rawValue() / room;
        if (asked <= 100)
            return std::max(0.0, asked) * room / 100;
        if (width.type() == QTextLength::PercentageLength)
            notes.note("width", percentText(width.rawValue()), percentText(100));
        else
            notes.note("width", QString::number(width.rawValue()), percentText(100));
        f.setWidth(QTextLength(QTextLength::PercentageLength, 100));
        if (auto* table = qobject_cast<QTextTable*>(frame))
            table->setFormat(f.toTableFormat());
        else
            frame->setFrameFormat(f);
        return room;
    }

    // Fixed column widths that add up to more than `inner` become shares of
    // the table's width (`shared` of it left to its columns), all shares
    // together at most all of it. Returns what each column's content may take.
    QList<double> boundColumns(QTextTable* table, double inner, double shared)
    {
        QTextTableFormat t = table->format();
        QList<QTextLength> widths = t.columnWidthConstraints();
        // Columns without a constraint get a default QTextLength, which is variable, and surplus
        // constraints are dropped. This makes one entry for each column.
        widths.resize(table->columns());
        double fixed = 0, percent = 0;
        for (const QTextLength& w : std::as_const(widths)) {
            if (w.type() == QTextLength::FixedLength)
                fixed += std::max(0.0, w.rawValue());
            else if (w.type() == QTextLength::PercentageLength)
                percent += std::max(0.0, w.rawValue());
        }
        // Half a pixel of tolerance keeps widths that fit but for rounding as they are.
        if (fixed > inner + 0.5) {
            // With the shares asked for beside them, all of them together take
            // the table's width, less a pixel each: the layout rounds every
            // column's width to whole pixels of its device.
            const auto shares = std::count_if(widths.cbegin(), widths.cend(), [](const QTextLength& w) {
                return w.type() == QTextLength::PercentageLength || w.rawValue() > 0;
            });
            // Four shares in 400 pixels leave 99%. The lower bound of 50% keeps a table with more
            // columns than pixels from losing all its width.
            const double total = 100 * std::clamp(1 - double(shares) / std::max(1.0, shared), 0.5, 1.0);
            // The fixed widths together count as 100 beside the percentages asked for. Fixed 300
            // and 900, no percentages and 400 pixels to share give a total of 99.5, hence shares
            // of 24.875% and 74.625%.
            const double factor = total / (percent + 100);
            for (QTextLength& w : widths) {
                if (w.type() == QTextLength::FixedLength && w.rawValue() > 0) {
                    const double share = 100 * std::max(0.0, w.rawValue()) / fixed * factor;
                    notes.note("column width", QString::number(w.rawValue()), percentText(share));
                    w = QTextLength(QTextLength::PercentageLength, share);
                } else if (w.type() == QTextLength::PercentageLength) {
                    notes.note("column width", percentText(w.rawValue()), percentText(w.rawValue() * factor));
                    w = QTextLength(QTextLength::PercentageLength, w.rawValue() * factor);
                }
            }
            // The sum of the percentages after scaling, which equals `total`; the rooms below are
            // worked out from it.
            percent = (percent + 100) * factor;
            t.setColumnWidthConstraints(widths);
            table->setFormat(t);
        }
        // What each column offers to frames nested in it. Percentages that sum to more than 100
        // are divided by their sum, so together they stay within the table. Variable columns are
        // not split among themselves: each is given the whole remainder.
        QList<double> rooms(widths.size(), 0.0);
        double taken = 0;
        for (qsizetype c = 0; c < widths.size(); ++c) {
            const QTextLength& w = widths.at(c);
            if (w.type() == QTextLength::FixedLength)
                rooms[c] = std::max(0.0, w.rawValue());
            else if (w.type() == QTextLength::PercentageLength)
                rooms[c] = std::min(inner, shared) * std::max(0.0, w.rawValue()) / std::max(100.0, percent);
            taken += rooms.at(c);
        }
        // A column of no width asked for may take what the others leave.
        for (qsizetype c = 0; c < widths.size(); ++c)
            if (widths.at(c).type() == QTextLength::VariableLength)
                rooms[c] = std::max(0.0, inner - taken);
        return rooms;
    }

    // What the content of the frame the block is in may take.
    Room_t roomOf(const QTextBlock& block) const
    {
        // The innermost frame around the block, which for text in a cell is the table. A frame
        // without an entry counts as having the page's share.
        QTextFrame* frame = QTextCursor(block).currentFrame();
        return rooms.value(frame, page);
    }

    void boundBlocks()
    {
        // At least 1, as it is a divisor below.
        const double indentWidth = std::max(1.0, document->indentWidth());
        QSet<QTextList*> lists;
        struct Edit_t
        {
            int position;
            QTextBlockFormat format;
        };
        QList<Edit_t> edits;
        for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
            const Room_t room = roomOf(block);
            double listIndent = 0;
            if (QTextList* list = block.textList()) {
                QTextListFormat format = list->format();
                // Whole levels that fit the room: 130 pixels at 40 a level allow 3.
                const int levels = std::max(0, int(std::floor(room.width / indentWidth)));
                // Many blocks can share a list, so it is bounded at the first of them only. Its
                // format applies to all its items.
                if (!lists.contains(list) && format.indent() > levels) {
                    notes.note("-qt-list-indent", format.indent(), levels);
                    format.setIndent(levels);
                    list->setFormat(format);
                }
                lists.insert(list);
                // Read again from the list, so that a reduction made just above counts. These
                // pixels come off the room before the block's own lengths are measured.
                listIndent = list->format().indent() * indentWidth;
            }
            QTextBlockFormat format = block.blockFormat();
            const double width = std::abs(format.leftMargin()) + std::abs(format.rightMargin())
                + std::abs(format.textIndent()) + format.indent() * indentWidth;
            const double height = std::abs(format.topMargin()) + std::abs(format.bottomMargin());
            // In a room of 200 with a list indent of 40, block lengths of 320 must fit into 160
            // and are halved.
            const double across = factorFor(width, room.width - listIndent);
            const double down = factorFor(height, room.height);
            if (across >= 1 && down >= 1)
                continue;
            format.setLeftMargin(scaled("margin-left", format.leftMargin(), across));
            format.setRightMargin(scaled("margin-right", format.rightMargin(), across));
            format.setTextIndent(scaled("text-indent", format.textIndent(), across));
            if (across < 1 && format.indent() > 0) {
                // Levels are whole numbers and are rounded down, so they never take more than
                // their part: 3 levels at a factor of 0.5 become 1.
                const int levels = int(std::floor(format.indent() * across));
                notes.note("-qt-block-indent", format.indent(), levels);
                format.setIndent(levels);
            }
            format.setTopMargin(scaled("margin-top", format.topMargin(), down));
            format.setBottomMargin(scaled("margin-bottom", format.bottomMargin(), down));
            // Kept until the walk is over, as changing blocks would disturb it. The edits alter
            // formats and not text, so the stored positions stay valid.
            edits.append({block.position(), format});
        }
        if (edits.isEmpty())
            return;
        QTextCursor cursor(document);
        // Groups the edits, so the document handles them as one change and one undo step instead
        // of one for each block.
        cursor.beginEditBlock();
        for (const Edit_t& edit : std::as_const(edits)) {
            cursor.setPosition(edit.position);
            cursor.setBlockFormat(edit.format);
        }
        cursor.endEditBlock();
    }
};

} // namespace

// A null document gives an empty list. Without a page of positive size the single values are still
// bounded, but nothing is measured against the page.
QStringList DocumentLengths::clamp(QTextDocument* document, const QSizeF& page)
{
    if (!document)
        return {};
    FormatClamp clamp(document, page);

    // Frames and tables with their cells; a nested table is a child frame.
    QList<QTextFrame*> frames{document->rootFrame()};
    // The order of frames does not matter in this pass, since the limits for single values do not
    // depend on nesting.
    while (!frames.isEmpty()) {
        QTextFrame* frame = frames.takeLast();
        frames.append(frame->childFrames());
        auto* table = qobject_cast<QTextTable*>(frame);
        QTextFrameFormat format = frame->frameFormat();
        // Formats are copies, so a change takes effect only when it is set again, and unchanged
        // ones are not touched.
        if (clamp.clamp(format)) {
            if (table)
                table->setFormat(format.toTableFormat());
            else
                frame->setFrameFormat(format);
        }
        if (!table)
            continue;
        for (int row = 0; row < table->rows(); ++row) {
            for (int column = 0; column < table->columns(); ++column) {
                QTextTableCell cell = table->cellAt(row, column);
                if (cell.row() != row || cell.column() != column)
                    continue; // covered by a spanning cell
                QTextCharFormat cellFormat = cell.format();
                if (clamp.clamp(cellFormat))
                    cell.setFormat(cellFormat);
            }
        }
    }

    // Blocks, lists and characters (pictures are characters). The changes go
    // in after the walk, which they would otherwise disturb.
    struct BlockEdit_t
    {
        int position;
        QTextBlockFormat format;
        // The block's own character format, which is separate from the formats of its text runs
        // and matters even when the block is empty.
        QTextCharFormat charFormat;
        bool blockChanged;
        bool charChanged;
    };
    // A run of characters with one format, stored by position and length, because the fragment it
    // came from belongs to the walk.
    struct CharEdit_t
    {
        int position;
        int length;
        QTextCharFormat format;
    };
    QList<BlockEdit_t> blockEdits;
    QList<CharEdit_t> charEdits;
    QSet<QTextList*> lists;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        BlockEdit_t edit{block.position(), block.blockFormat(), block.charFormat(), false, false};
        edit.blockChanged = clamp.clamp(edit.format);
        edit.charChanged = clamp.clamp(edit.charFormat);
        if (edit.blockChanged || edit.charChanged)
            blockEdits.append(edit);
        // A list is reached through each of its items but needs bounding once.
        if (QTextList* list = block.textList(); list && !lists.contains(list)) {
            lists.insert(list);
            QTextListFormat listFormat = list->format();
            if (clamp.clamp(listFormat))
                list->setFormat(listFormat);
        }
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            // A fragment is a stretch of text with a single format. A picture stands in the text
            // as one character whose format holds its width and height.
            const QTextFragment fragment = it.fragment();
            QTextCharFormat format = fragment.charFormat();
            if (clamp.clamp(format))
                charEdits.append({fragment.position(), fragment.length(), format});
        }
    }
    if (!blockEdits.isEmpty() || !charEdits.isEmpty()) {
        QTextCursor cursor(document);
        cursor.beginEditBlock();
        for (const BlockEdit_t& edit : std::as_const(blockEdits)) {
            cursor.setPosition(edit.position);
            if (edit.blockChanged)
                cursor.setBlockFormat(edit.format);
            if (edit.charChanged)
                cursor.setBlockCharFormat(edit.charFormat);
        }
        for (const CharEdit_t& edit : std::as_const(charEdits)) {
            cursor.setPosition(edit.position);
            // Selects the run, because setCharFormat changes existing text only where there is a
            // selection. It replaces the whole format, which is fine as the edit holds a full
            // copy.
            cursor.setPosition(edit.position + edit.length, QTextCursor::KeepAnchor);
            cursor.setCharFormat(edit.format);
        }
        cursor.endEditBlock();
    }
    // Must follow the edits above, as PageBound reads the document afresh. An infinite length
    // there would give a factor of 0 and then NaN as the scaled result.
    if (page.width() > 0 && page.height() > 0)
        PageBound(document, page, clamp).apply();
    return clamp.changes;
}

#include "reports/DocumentLengths.h"

#include "reports/TemplateCommand.h"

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

enum class Kind {
    Length,  // pixels or points
    Picture, // pixels of a picture
    Levels,  // indent levels of the document's indent width
    TextLength,
    TextLengths
};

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
    {QTextFormat::LineHeight, "line-height", Kind::Length},
    {QTextFormat::BlockIndent, "-qt-block-indent", Kind::Levels},
    {QTextFormat::BlockTrailingHorizontalRulerWidth, "hr width", Kind::TextLength},
    {QTextFormat::ListIndent, "-qt-list-indent", Kind::Levels},
    {QTextFormat::FontPointSize, "font-size", Kind::Length},
    {QTextFormat::FontPixelSize, "font-size", Kind::Length},
    {QTextFormat::FontLetterSpacing, "letter-spacing", Kind::Length},
    {QTextFormat::FontWordSpacing, "word-spacing", Kind::Length},
    {QTextFormat::TextBaselineOffset, "vertical-align", Kind::Length},
    {QTextFormat::ImageWidth, "width", Kind::Picture},
    {QTextFormat::ImageHeight, "height", Kind::Picture},
};

// `value` within [-limit, limit], a NaN as 0.
double bounded(double value, double limit)
{
    return std::isnan(value) ? 0 : std::clamp(value, -limit, limit);
}

bool differs(double value, double clamped)
{
    return std::isnan(value) || value != clamped;
}

class FormatClamp
{
public:
    explicit FormatClamp(const QTextDocument* document)
        : indentLevels(std::max(
            1.0, std::floor(TemplateCommand::maxLengthPixels / std::max(1.0, double(document->indentWidth())))))
    { }

    // True when `format` had a length beyond its limit; it has none then.
    bool clamp(QTextFormat& format)
    {
        bool changed = false;
        for (const Bounded_t& b : boundedProperties) {
            if (format.hasProperty(b.property))
                changed |= clampProperty(format, b);
        }
        return changed;
    }

    QStringList changes;

private:
    double indentLevels;

    void note(const char* name, double value, double clamped)
    {
        const QString entry = QStringLiteral("%1 %2 \u2192 %3")
                                  .arg(QLatin1String(name), QString::number(value), QString::number(clamped));
        if (!changes.contains(entry))
            changes.append(entry);
    }

    // The length clamped by its kind; `changed` tells whether it was beyond.
    QTextLength clampedLength(const QTextLength& length, const char* name, bool* changed)
    {
        double limit = TemplateCommand::maxLengthPixels;
        if (length.type() == QTextLength::PercentageLength)
            limit = DocumentLengths::maxPercent;
        else if (length.type() != QTextLength::FixedLength)
            return length; // a variable length has no value
        const double value = length.rawValue();
        const double clamped = bounded(value, limit);
        if (!differs(value, clamped))
            return length;
        note(name, value, clamped);
        *changed = true;
        return QTextLength(length.type(), clamped);
    }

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
        case Kind::Levels: {
            const double limit = b.kind == Kind::Picture ? DocumentLengths::maxPicturePixels
                : b.kind == Kind::Levels                 ? indentLevels
                                                         : TemplateCommand::maxLengthPixels;
            const double number = value.toDouble();
            const double clamped = bounded(number, limit);
            if (!differs(number, clamped))
                return false;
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

} // namespace

QStringList DocumentLengths::clamp(QTextDocument* document)
{
    if (!document)
        return {};
    FormatClamp clamp(document);

    // Frames and tables with their cells; a nested table is a child frame.
    QList<QTextFrame*> frames{document->rootFrame()};
    while (!frames.isEmpty()) {
        QTextFrame* frame = frames.takeLast();
        frames.append(frame->childFrames());
        auto* table = qobject_cast<QTextTable*>(frame);
        QTextFrameFormat format = frame->frameFormat();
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
        QTextCharFormat charFormat;
        bool blockChanged;
        bool charChanged;
    };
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
        if (QTextList* list = block.textList(); list && !lists.contains(list)) {
            lists.insert(list);
            QTextListFormat listFormat = list->format();
            if (clamp.clamp(listFormat))
                list->setFormat(listFormat);
        }
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            QTextCharFormat format = fragment.charFormat();
            if (clamp.clamp(format))
                charEdits.append({fragment.position(), fragment.length(), format});
        }
    }
    if (blockEdits.isEmpty() && charEdits.isEmpty())
        return clamp.changes;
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
        cursor.setPosition(edit.position + edit.length, QTextCursor::KeepAnchor);
        cursor.setCharFormat(edit.format);
    }
    cursor.endEditBlock();
    return clamp.changes;
}

#include "reports/DocumentStructure.h"

#include "reports/LinkedStyleSheets.h"
#include "reports/TemplateCommand.h"

#include <QFont>
#include <QList>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextFragment>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>

#include <algorithm>
#include <utility>

namespace {

// The pictures among the characters of a block.
qint64 pictures(const QTextBlock& block)
{
    qint64 count = 0;
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        if (fragment.charFormat().isImageFormat())
            count += fragment.length();
    }
    return count;
}

// What the block's characters cost (TemplateCommand::maxTextCost), `tables`
// tables deep; `ownLine`: the block takes a line of its own (not the first of
// a cell, which the cell pays for).
qint64 textCost(const QTextBlock& block, int tables, bool ownLine)
{
    // Taller lines take more pages for the same text.
    const QTextBlockFormat paragraph = block.blockFormat();
    double lines = 1;
    if (paragraph.hasProperty(QTextFormat::LineHeight)) {
        const double height = paragraph.lineHeight();
        lines = paragraph.lineHeightType() == QTextBlockFormat::ProportionalHeight ? height / 100 : height / 20;
    }
    lines = std::max(1.0, lines);
    const QFont documentFont = block.document()->defaultFont();
    // The size Qt gives the type: size adjustments (<font size>, <h1>,
    // "xx-large") scale the document's, a pixel or point size replaces it.
    const auto weightOf = [&documentFont](const QTextCharFormat& format) {
        const bool sized = format.hasProperty(QTextFormat::FontPointSize)
            || format.hasProperty(QTextFormat::FontPixelSize) || format.hasProperty(QTextFormat::FontSizeAdjustment);
        const QFont font = sized ? format.font() : documentFont;
        const double pixels = font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF() * 96 / 72;
        double weight = std::max(1.0, pixels / 16);
        weight *= weight;
        if (format.hasProperty(QTextFormat::FontLetterSpacing)
            && format.intProperty(QTextFormat::FontLetterSpacingType) == QFont::AbsoluteSpacing)
            weight *= 1 + std::max(0.0, format.fontLetterSpacing()) / 8;
        return weight;
    };
    double cost = ownLine ? TemplateCommand::lineCost * weightOf(block.charFormat()) * lines : 0;
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        // A line break takes a line, as a paragraph does.
        const qsizetype breaks = fragment.text().count(QChar::LineSeparator);
        cost
            += (fragment.length() + breaks * (TemplateCommand::lineCost - 1)) * weightOf(fragment.charFormat()) * lines;
    }
    return qint64(std::min(cost, 1e12)) * TemplateCommand::depthWeight(tables);
}

} // namespace

void DocumentStructure::Counts_t::add(const Counts_t& other)
{
    tableNesting = std::max(tableNesting, other.tableNesting);
    elementNesting = std::max(elementNesting, other.elementNesting);
    styleCost += other.styleCost;
    if (sheetRefused.isEmpty())
        sheetRefused = other.sheetRefused;
    tableCells += other.tableCells;
    tableCellCost += other.tableCellCost;
    elements += other.elements;
    textCost += other.textCost;
}

DocumentStructure::Counts_t DocumentStructure::count(const QTextDocument* document)
{
    Counts_t counts;
    if (!document)
        return counts;
    // A frame with the number of tables around its contents; no recursion,
    // whatever the depth.
    QList<std::pair<QTextFrame*, int>> frames{{document->rootFrame(), 0}};
    while (!frames.isEmpty()) {
        const auto [frame, tables] = frames.takeLast();
        for (QTextFrame::iterator it = frame->begin(); !it.atEnd(); ++it) {
            if (QTextFrame* child = it.currentFrame()) {
                const auto* table = qobject_cast<QTextTable*>(child);
                const int depth = table ? tables + 1 : tables;
                if (table) {
                    counts.tableNesting = qMax(counts.tableNesting, depth);
                    const qint64 cells = qint64(table->rows()) * table->columns();
                    counts.tableCells += cells;
                    counts.tableCellCost += TemplateCommand::cellCost(cells, depth);
                }
                ++counts.elements;
                frames.append({child, depth});
                continue;
            }
            const QTextBlock block = it.currentBlock();
            counts.elements += pictures(block) + (tables == 0 ? 1 : 0);
            const auto* table = qobject_cast<QTextTable*>(frame);
            const bool firstOfCell = table && table->cellAt(block.position()).firstPosition() == block.position();
            counts.textCost += textCost(block, tables, !firstOfCell);
        }
    }
    return counts;
}

QString DocumentStructure::refusal(const QTextDocument* document, const QString& sourceName)
{
    return refusal(count(document), sourceName);
}

QString DocumentStructure::refusal(const Counts_t& counts, const QString& sourceName)
{
    if (!counts.sheetRefused.isEmpty())
        return LinkedStyleSheets::refusal(counts.sheetRefused, sourceName);
    if (counts.tableNesting > TemplateCommand::maxTableNesting)
        return TemplateCommand::limitRefusal(TemplateCommand::TableNestingLimit, sourceName);
    if (counts.elementNesting > TemplateCommand::maxElementNesting)
        return TemplateCommand::limitRefusal(TemplateCommand::ElementNestingLimit, sourceName);
    if (counts.styleCost > TemplateCommand::maxStyleCost)
        return TemplateCommand::limitRefusal(TemplateCommand::StyleLimit, sourceName);
    if (counts.elements > TemplateCommand::maxElements)
        return TemplateCommand::limitRefusal(TemplateCommand::ElementLimit, sourceName);
    if (counts.tableCellCost > TemplateCommand::maxTableCells)
        return TemplateCommand::limitRefusal(TemplateCommand::TableCellLimit, sourceName);
    if (counts.textCost > TemplateCommand::maxTextCost)
        return TemplateCommand::limitRefusal(TemplateCommand::TextLimit, sourceName);
    return QString();
}

#include "reports/DocumentStructure.h"

#include "reports/TemplateCommand.h"

#include <QList>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>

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

} // namespace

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
                    counts.tableCells += qint64(table->rows()) * table->columns();
                }
                ++counts.elements;
                frames.append({child, depth});
                continue;
            }
            const QTextBlock block = it.currentBlock();
            counts.elements += pictures(block) + (tables == 0 ? 1 : 0);
        }
    }
    return counts;
}

QString DocumentStructure::refusal(const QTextDocument* document, const QString& sourceName)
{
    const Counts_t counts = count(document);
    if (counts.tableNesting > TemplateCommand::maxTableNesting)
        return TemplateCommand::limitRefusal(TemplateCommand::TableNestingLimit, sourceName);
    if (counts.elements > TemplateCommand::maxElements)
        return TemplateCommand::limitRefusal(TemplateCommand::ElementLimit, sourceName);
    if (counts.tableCells > TemplateCommand::maxTableCells)
        return TemplateCommand::limitRefusal(TemplateCommand::TableCellLimit, sourceName);
    return QString();
}

/*
 * Follows growing HTML tag by tag and remembers what is still open at its end. update resumes at
 * scanned and keeps tables in step with the depth that nesting reports; standIn, cell and column
 * then answer from that state. The offsets kept here index the HTML last given to update, so
 * standIn needs that same text.
 */
#include "reports/PendingContext.h"

#include "reports/TagScanner.h"

void PendingContext::clear()
{
    scanned = 0;
    styles.clear();
    styleAt = -1;
    nesting = MarkupNesting();
    tables.clear();
}

void PendingContext::update(const QString& html)
{
    TagScanner tags(html, scanned);
    while (tags.next()) {
        if (tags.incompleteAt >= 0)
            break; // read again once the HTML goes on
        scanned = tags.position;
        const QString& name = tags.name;
        if (name == QLatin1String("style")) {
            if (!tags.closing && !tags.selfClosing) {
                styleAt = tags.start;
            } else if (tags.closing && styleAt >= 0) {
                const QString style = html.mid(styleAt, tags.position - styleAt);
                if (!styles.contains(style))
                    styles.append(style);
                styleAt = -1;
            }
            continue;
        }
        nesting.take(tags);
        // A tag can end several tables at once, so entries go until the depths agree.
        while (tables.size() > nesting.tableDepth())
            tables.removeLast();
        if (tables.size() < nesting.tableDepth()) {
            tables.append(Table_t{tags.start, html.mid(tags.start, tags.position - tags.start)});
        } else if (!tables.isEmpty() && !tags.closing) {
            Table_t& table = tables.last();
            if (name == QLatin1String("tr")) {
                ++table.row;
                // Back to -1, so that the first cell of the row becomes column 0.
                table.column = -1;
            } else if (name == QLatin1String("td") || name == QLatin1String("th")) {
                ++table.column;
            }
        }
    }
    if (tags.incompleteAt >= 0)
        scanned = tags.incompleteAt;
}

QString PendingContext::standIn(const QString& html) const
{
    QString standIn = styles.join(QString());
    // Inside a table all of it stands for itself.
    for (const MarkupNesting::Open_t& element : nesting.open()) {
        if (element.name == QLatin1String("table"))
            break;
        standIn += html.mid(element.start, element.end - element.start);
    }
    // A style sheet still open takes what follows as its own.
    qsizetype from = tables.isEmpty() ? -1 : tables.first().start;
    // The earlier start wins, as the text from there on includes the later one.
    if (styleAt >= 0 && (from < 0 || styleAt < from))
        from = styleAt;
    return from < 0 ? standIn : standIn + html.mid(from);
}

QString PendingContext::cell() const
{
    QString place;
    for (const Table_t& table : tables)
        place += QStringLiteral("%1:%2:%3/").arg(table.start).arg(table.row).arg(table.column);
    return place;
}

QString PendingContext::column() const
{
    QString place;
    for (const Table_t& table : tables)
        place += table.tag + QString::number(table.column) + QLatin1Char('/');
    return place;
}

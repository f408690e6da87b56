#include "reports/PendingContext.h"

#include "reports/TagScanner.h"

#include <QSet>

namespace {

// Elements that hold nothing.
bool isVoid(const QString& name)
{
    static const QSet<QString> names{QStringLiteral("area"),  QStringLiteral("base"),  QStringLiteral("br"),
                                     QStringLiteral("col"),   QStringLiteral("embed"), QStringLiteral("hr"),
                                     QStringLiteral("img"),   QStringLiteral("input"), QStringLiteral("link"),
                                     QStringLiteral("meta"),  QStringLiteral("param"), QStringLiteral("source"),
                                     QStringLiteral("track"), QStringLiteral("wbr"),   QStringLiteral("!doctype")};
    return names.contains(name);
}

// Elements the next of their kind closes, and the ones that end that search.
bool closedByItsKind(const QString& name)
{
    static const QSet<QString> names{QStringLiteral("p"), QStringLiteral("li"), QStringLiteral("dt"),
                                     QStringLiteral("dd")};
    return names.contains(name);
}

bool isContainer(const QString& name)
{
    static const QSet<QString> names{QStringLiteral("ul"),   QStringLiteral("ol"),         QStringLiteral("dl"),
                                     QStringLiteral("div"),  QStringLiteral("blockquote"), QStringLiteral("center"),
                                     QStringLiteral("body"), QStringLiteral("html")};
    return names.contains(name);
}

} // namespace

void PendingContext::clear()
{
    scanned = 0;
    styles.clear();
    styleAt = -1;
    open.clear();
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
        if (name == QLatin1String("table")) {
            if (tags.closing && !tables.isEmpty())
                tables.removeLast();
            else if (!tags.closing && !tags.selfClosing)
                tables.append(Table_t{tags.start, html.mid(tags.start, tags.position - tags.start)});
            continue;
        }
        if (!tables.isEmpty() && !tags.closing) {
            Table_t& table = tables.last();
            if (name == QLatin1String("tr")) {
                ++table.row;
                table.column = -1;
            } else if (name == QLatin1String("td") || name == QLatin1String("th")) {
                ++table.column;
            }
        }
        // Inside a table all of it stands for itself.
        if (!tables.isEmpty() || isVoid(name) || tags.selfClosing || name.isEmpty())
            continue;
        if (tags.closing) {
            for (qsizetype i = open.size() - 1; i >= 0; --i) {
                if (open.at(i).name == name) {
                    open.resize(i);
                    break;
                }
            }
            continue;
        }
        if (closedByItsKind(name)) {
            for (qsizetype i = open.size() - 1; i >= 0 && !isContainer(open.at(i).name); --i) {
                if (open.at(i).name == name) {
                    open.resize(i);
                    break;
                }
            }
        }
        open.append({name, html.mid(tags.start, tags.position - tags.start)});
    }
    if (tags.incompleteAt >= 0)
        scanned = tags.incompleteAt;
}

QString PendingContext::standIn(const QString& html) const
{
    QString standIn = styles.join(QString());
    for (const Open_t& element : open)
        standIn += element.tag;
    // A style sheet still open takes what follows as its own.
    qsizetype from = tables.isEmpty() ? -1 : tables.first().start;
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

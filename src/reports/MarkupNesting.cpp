#include "reports/MarkupNesting.h"

#include "reports/TagScanner.h"

#include <QSet>

#include <algorithm>

namespace {

bool isBlock(const QString& name)
{
    static const QSet<QString> names{
        QStringLiteral("p"),     QStringLiteral("div"), QStringLiteral("li"),     QStringLiteral("ul"),
        QStringLiteral("ol"),    QStringLiteral("dl"),  QStringLiteral("dt"),     QStringLiteral("dd"),
        QStringLiteral("h1"),    QStringLiteral("h2"),  QStringLiteral("h3"),     QStringLiteral("h4"),
        QStringLiteral("h5"),    QStringLiteral("h6"),  QStringLiteral("table"),  QStringLiteral("tr"),
        QStringLiteral("td"),    QStringLiteral("th"),  QStringLiteral("thead"),  QStringLiteral("tbody"),
        QStringLiteral("tfoot"), QStringLiteral("pre"), QStringLiteral("body"),   QStringLiteral("html"),
        QStringLiteral("hr"),    QStringLiteral("qt"),  QStringLiteral("center"), QStringLiteral("blockquote")};
    return names.contains(name);
}

} // namespace

bool MarkupNesting::isLevelless(const QString& name)
{
    static const QSet<QString> names{QStringLiteral("p"),    QStringLiteral("li"),    QStringLiteral("dt"),
                                     QStringLiteral("dd"),   QStringLiteral("tr"),    QStringLiteral("td"),
                                     QStringLiteral("th"),   QStringLiteral("thead"), QStringLiteral("tbody"),
                                     QStringLiteral("tfoot")};
    return names.contains(name);
}

bool MarkupNesting::isVoid(const QString& name)
{
    static const QSet<QString> names{QStringLiteral("area"),  QStringLiteral("base"),  QStringLiteral("br"),
                                     QStringLiteral("col"),   QStringLiteral("embed"), QStringLiteral("hr"),
                                     QStringLiteral("img"),   QStringLiteral("input"), QStringLiteral("link"),
                                     QStringLiteral("meta"),  QStringLiteral("param"), QStringLiteral("source"),
                                     QStringLiteral("track"), QStringLiteral("wbr"),   QStringLiteral("!doctype")};
    return names.contains(name);
}

void MarkupNesting::closeFrom(qsizetype index)
{
    for (qsizetype i = elements.size() - 1; i >= index; --i) {
        const QString& name = elements.at(i).name;
        if (!isLevelless(name))
            --levels;
        if (name == QLatin1String("table"))
            --tables;
    }
    elements.resize(std::max<qsizetype>(0, index));
}

void MarkupNesting::take(const TagScanner& tags)
{
    const QString& name = tags.name;
    if (tags.closing) {
        for (qsizetype i = elements.size() - 1; i >= 0; --i) {
            if (elements.at(i).name == name) {
                closeFrom(i);
                break;
            }
        }
        return;
    }
    if (tags.selfClosing || isVoid(name))
        return;
    // Where the parser hangs the element: the elements it closes go.
    const auto closeUpTo = [this](std::initializer_list<QLatin1String> parents) {
        for (qsizetype i = elements.size() - 1; i >= 0; --i) {
            if (std::find(parents.begin(), parents.end(), elements.at(i).name) != parents.end()) {
                closeFrom(i + 1);
                return;
            }
        }
    };
    if (name == QLatin1String("td") || name == QLatin1String("th")) {
        closeUpTo({QLatin1String("tr"), QLatin1String("table")});
    } else if (name == QLatin1String("tr")) {
        closeUpTo({QLatin1String("table"), QLatin1String("thead"), QLatin1String("tbody"), QLatin1String("tfoot")});
    } else if (name == QLatin1String("thead") || name == QLatin1String("tbody") || name == QLatin1String("tfoot")) {
        closeUpTo({QLatin1String("table")});
    } else if (name == QLatin1String("p")) {
        // A paragraph closes one that only inline elements stand in.
        qsizetype i = elements.size() - 1;
        while (i >= 0 && !isBlock(elements.at(i).name))
            --i;
        if (i >= 0 && elements.at(i).name == name)
            closeFrom(i);
    } else if (!elements.isEmpty() && elements.last().name == name
               && (name == QLatin1String("li") || name == QLatin1String("dt") || name == QLatin1String("dd"))) {
        closeFrom(elements.size() - 1);
    }
    elements.append({name, tags.start, tags.position});
    if (!isLevelless(name))
        deepestLevels = std::max(deepestLevels, ++levels);
    if (name == QLatin1String("table"))
        deepestTableLevels = std::max(deepestTableLevels, ++tables);
}

/*
 * Follows which elements are open as the tags of report HTML go by, and uses that to measure depth
 * and to find text that would not be printed. A TagScanner supplies the tags; take() first closes
 * what a start tag implies is ended, then pushes the new element on a stack. The level and table
 * counters move only together with that stack, while the deepest values only grow. lostText() runs
 * a nesting of its own over the whole text and judges each stretch between two tags by the
 * elements open there, before the next tag is taken.
 */
#include "reports/MarkupNesting.h"

#include "reports/TagScanner.h"

#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <optional>

namespace {

// Asked only by the paragraph rule in take(), where the nearest open block decides whether a p is
// closed. A name not listed counts as inline, unknown elements included.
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

// take() counts a level up and closeFrom() counts it down by this same test; if they differed,
// depth() would drift from the stack.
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

// Closes the element at `index` and all inside it, giving back the level and table each had added.
// An index equal to the size closes nothing, which closeUpTo relies on when the parent is already
// innermost.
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

// With table, tr and td open, a second td finds the tr as its nearest parent, drops the first td
// and is pushed in its place; depth() stays 1, since only the table counts as a level.
void MarkupNesting::take(const TagScanner& tags)
{
    const QString& name = tags.name;
    if (tags.closing) {
        // The innermost element of that name is the one ended, with whatever is still open inside
        // it: for div, b, i a </div> closes all three.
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
        // The nearest listed parent stays open and only what is inside it closes; with none open,
        // nothing closes. The search stops at the innermost table, so a cell of a nested table
        // leaves the outer row alone.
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
        // The nearer of section and table is the parent: after table, tbody, tr, td a new tr
        // closes the td and the old tr but keeps the tbody.
        closeUpTo({QLatin1String("table"), QLatin1String("thead"), QLatin1String("tbody"), QLatin1String("tfoot")});
    } else if (name == QLatin1String("thead") || name == QLatin1String("tbody") || name == QLatin1String("tfoot")) {
        closeUpTo({QLatin1String("table")});
    } else if (name == QLatin1String("body")) {
        if (!elements.isEmpty() && elements.last().name == QLatin1String("head"))
            closeFrom(elements.size() - 1);
    } else if (name == QLatin1String("p")) {
        // A paragraph closes one that only inline elements stand in.
        qsizetype i = elements.size() - 1;
        // With p, b, i open the search passes i and b and finds the p, so a new p closes all
        // three. With p, div open it stops at the div, and the new paragraph nests.
        while (i >= 0 && !isBlock(elements.at(i).name))
            --i;
        if (i >= 0 && elements.at(i).name == name)
            closeFrom(i);
    } else if (!elements.isEmpty() && elements.last().name == name
               && (name == QLatin1String("li") || name == QLatin1String("dt") || name == QLatin1String("dd"))) {
        // Unlike a cell, such an item closes its predecessor only when that is innermost: with li,
        // b open, a new li nests inside both.
        closeFrom(elements.size() - 1);
    }
    elements.append({name, tags.start, tags.position});
    if (!isLevelless(name))
        deepestLevels = std::max(deepestLevels, ++levels);
    if (name == QLatin1String("table"))
        deepestTableLevels = std::max(deepestTableLevels, ++tables);
}

// Copies up to the '>' of each void start tag, adds the slash, and leaves the '>' to head the next
// piece: <br> becomes <br />.
QString MarkupNesting::closeVoidElements(const QString& html)
{
    QString out;
    qsizetype copied = 0;
    for (TagScanner tags(html); tags.next();) {
        if (tags.closing || tags.selfClosing || !isVoid(tags.name) || tags.position < 1
            || html.at(tags.position - 1) != QLatin1Char('>'))
            continue;
        // A blank first: an unquoted value before it stays as it was.
        out += QStringView(html).sliced(copied, tags.position - 1 - copied);
        out += QStringLiteral(" /");
        copied = tags.position - 1;
    }
    // No tag was rewritten: a rewritten one cannot leave 0 here, as a '<' stands before its '>'.
    if (copied == 0)
        return html;
    out += QStringView(html).sliced(copied);
    return out;
}

QList<MarkupNesting::Lost_t> MarkupNesting::lostText(const QString& html)
{
    // A comment without its end is removed up to the end of the stretch, so what it holds is not
    // reported as text of a table or a hiding element.
    static const QRegularExpression comments(QStringLiteral("<!--.*?(-->|$)|<![^>]*>"),
                                             QRegularExpression::DotMatchesEverythingOption);
    const auto hiding = [](const QString& name) {
        return name == QLatin1String("head") || name == QLatin1String("title") || name == QLatin1String("style")
            || name == QLatin1String("script");
    };
    MarkupNesting nesting;
    // The open elements (by their start) that hold something already: the
    // parser keeps the first text of a table or a row in the element itself,
    // and prints none of it.
    QSet<qsizetype> filled;
    std::optional<Lost_t> hidden, outside, comment, quote;
    qsizetype textFrom = 0;
    TagScanner tags(html);
    // The turn in which `more` becomes false still runs its first half, for the text after the
    // last tag.
    for (bool more = true; more;) {
        more = tags.next();
        const qsizetype textTo = more ? tags.start : html.size();
        // A reference to the live stack, not a copy: after take() below it shows the elements with
        // the tag applied.
        const QList<Open_t>& open = nesting.open();
        if (textTo > textFrom && !open.isEmpty()) {
            const Open_t& innermost = open.last();
            const bool ownText = innermost.name != QLatin1String("head") && hiding(innermost.name);
            // Searches from the outermost element, so for text in a b inside a style inside a
            // head, the head is named. The result is dereferenced only when mayHide holds, which
            // rules out the end iterator.
            const auto hider
                = std::find_if(open.cbegin(), open.cend(), [&](const Open_t& e) { return hiding(e.name); });
            const bool mayHide = !ownText && hider != open.cend() && !hidden;
            // Only a table's or a row's first text matters of what it holds.
            const bool firstInTable
                = (innermost.name == QLatin1String("table") || innermost.name == QLatin1String("tr"))
                && !filled.contains(innermost.start);
            if (mayHide || firstInTable) {
                const QString text = html.mid(textFrom, textTo - textFrom).remove(comments).simplified();
                // Blanks and comments alone do not fill a table or row, so text after them can
                // still be its first.
                if (!text.isEmpty()) {
                    if (mayHide)
                        hidden = Lost_t{Lost_t::InHidingElement, hider->name, text, textFrom, QString()};
                    if (firstInTable) {
                        if (!outside)
                            outside = Lost_t{Lost_t::OutsideCells, innermost.name, text, textFrom, QString()};
                        filled.insert(innermost.start);
                    }
                }
            }
        }
        if (!more)
            break;
        if (tags.unclosedQuoteAt >= 0 && !quote)
            quote = Lost_t{Lost_t::UnclosedQuote, tags.name, html.mid(tags.start).simplified(), tags.start, QString()};
        nesting.take(tags);
        // What the tag put in its parent: an element of its own, or one that holds nothing.
        if (!tags.closing && !open.isEmpty()) {
            // If the innermost element is the one this tag opened, its parent now holds something;
            // otherwise the tag opened nothing and the innermost element itself does. In
            // <table><tr> the row fills the table, so text after </tr> is no longer the table's
            // first.
            if (open.last().start != tags.start)
                filled.insert(open.last().start);
            else if (open.size() > 1)
                filled.insert(open.at(open.size() - 2).start);
        }
        textFrom = tags.position;
    }
    if (tags.incompleteAt >= 0) {
        qsizetype i = tags.incompleteAt + 1;
        while (i < html.size() && html.at(i).isSpace())
            ++i;
        // Named when more than its opening stands after it.
        const QString rest = html.mid(tags.incompleteAt).simplified();
        const QString opening
            = html.mid(i).startsWith(QLatin1String("!--")) ? QStringLiteral("<!--") : QStringLiteral("<!");
        // `opening` counts the '<' but i stands at the '!', hence the - 1: for "<!-- x" i is 1 and
        // the test starts at 4, just past the dashes.
        if (i < html.size() && html.at(i) == QLatin1Char('!') && !html.mid(i + opening.size() - 1).trimmed().isEmpty())
            comment = Lost_t{Lost_t::UnclosedComment, QString(), rest, tags.incompleteAt, QString()};
    }
    QList<Lost_t> lost;
    for (const std::optional<Lost_t>& one : {hidden, outside, comment, quote}) {
        if (!one)
            continue;
        lost.append(*one);
        lost.last().opening = html.mid(one->at, 40);
    }
    return lost;
}

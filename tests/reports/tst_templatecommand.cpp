/*
 * Checks how report templates are handled as text: splitting and finding "${...}" commands,
 * cutting back oversized lengths, estimating what the markup will cost, and formatting field
 * values. Most tests come in pairs, where the "_data" function fills a table and its partner runs
 * once for each row. The estimates work on the raw text, so some tests also insert the same HTML
 * into a QTextDocument and require the counts taken from the built document to agree. The rows do
 * not depend on each other; what they share is the set-up done once by Units::init().
 */
#include "TestMain.h"

#include "lib/Units.h"
#include "reports/FieldValueText.h"
#include "reports/DocumentStructure.h"
#include "reports/TemplateCommand.h"

#include <QTest>
#include <QTextCursor>
#include <QTextDocument>

class TestTemplateCommand : public QObject
{
    Q_OBJECT

private slots:
    // Runs before the other tests; the field value tests look up units by quantity and name.
    void initTestCase() { Units::init(); }

    void splitWords_data()
    {
        // The expected words fit one rule: whitespace splits only where an even number of quotes
        // follows, and the quotes themselves are dropped. In the quoted path row, two quotes
        // follow the first blank, one follows the blank inside the path and none follows the last,
        // so the path alone stays whole.
        QTest::addColumn<QString>("command");
        QTest::addColumn<QStringList>("words");
        QTest::newRow("empty text is one empty word") << QString() << QStringList{QString()};
        // The first word is the command's name, so a command starting with a blank has an empty
        // name instead of being trimmed.
        QTest::newRow("leading blank gives an empty name")
            << QStringLiteral(" main_graph 10,10") << QStringList{QString(), "main_graph", "10,10"};
        QTest::newRow("trailing blank gives an empty last word")
            << QStringLiteral("main_graph 190,100 ") << QStringList{"main_graph", "190,100", QString()};
        QTest::newRow("whitespace runs split once")
            << QStringLiteral("run_info\t 0\n  brand") << QStringList{"run_info", "0", "brand"};
        QTest::newRow("quoted path with a blank is one word")
            << QStringLiteral("img \"your logo.png\" 40,*") << QStringList{"img", "your logo.png", "40,*"};
        // Quotes need not surround a whole word: a"b c"d keeps its inner blank and becomes "ab
        // cd".
        QTest::newRow("quotes inside a word go")
            << QStringLiteral("img a\"b c\"d 1,1") << QStringList{"img", "ab cd", "1,1"};
        // One quote follows the first blank, an odd number, so "img" and "a" stay together. No
        // quote follows the later blanks, and they split as usual.
        QTest::newRow("a lone quote joins what lies before it")
            << QStringLiteral("img \"a b 1,1") << QStringList{"img a", "b", "1,1"};
    }

    void splitWords()
    {
        QFETCH(QString, command);
        QFETCH(QStringList, words);
        QCOMPARE(TemplateCommand::splitWords(command), words);
    }

    void find_data()
    {
        // opening is the index of the "$" and closing that of the "}"; -1 stands for a position
        // that does not exist.
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("result");
        QTest::addColumn<int>("opening");
        QTest::addColumn<int>("closing");
        QTest::newRow("none") << QStringLiteral("plain <b>text</b>") << 0 << int(TemplateCommand::NoCommand) << -1
                              << -1;
        // In "ab${x}cd" the "$" is at index 2 and the "}" at index 5.
        QTest::newRow("one") << QStringLiteral("ab${x}cd") << 0 << int(TemplateCommand::Found) << 2 << 5;
        // The search starts at index 4, just behind the first command, which is how a caller steps
        // from one command to the next.
        QTest::newRow("after the start") << QStringLiteral("${a}${b}") << 4 << int(TemplateCommand::Found) << 4 << 7;
        // The first "}" ends the command even between quotes: it is at index 8, inside "a}b".
        QTest::newRow("quotes do not hide a brace")
            << QStringLiteral("${img \"a}b\" 1,1}") << 0 << int(TemplateCommand::Found) << 0 << 8;
        // The inner "${" is plain text of the outer command, which therefore ends at the "}" of
        // "${b}", index 7.
        QTest::newRow("no nesting") << QStringLiteral("${a ${b} c}") << 0 << int(TemplateCommand::Found) << 0 << 7;
        // The opening is still reported, so a caller can say where the unfinished command starts.
        QTest::newRow("unterminated") << QStringLiteral("x ${main_graph 1,1") << 0 << int(TemplateCommand::Unterminated)
                                      << 2 << -1;
    }

    void find()
    {
        QFETCH(QString, text);
        QFETCH(int, from);
        QFETCH(int, result);
        QFETCH(int, opening);
        QFETCH(int, closing);
        // Preset to -1, so the rows that expect -1 hold whether find() writes that value or leaves
        // the variable alone.
        qsizetype o = -1, c = -1;
        QCOMPARE(int(TemplateCommand::find(text, from, &o, &c)), result);
        QCOMPARE(int(o), opening);
        QCOMPARE(int(c), closing);
    }

    void arguments()
    {
        // The second parameter is an index into these words, with the command's name at 0; the
        // third is the value returned when there is no usable number.
        const QStringList words{"main_graph", "10,10", "x", "-3", "7"};
        QCOMPARE(TemplateCommand::intArgument(words, 2, 96), 96); // not a number
        QCOMPARE(TemplateCommand::intArgument(words, 9, 96), 96); // absent
        // intArgument() lets a negative number through, while indexArgument() below replaces the
        // same word by the default.
        QCOMPARE(TemplateCommand::intArgument(words, 3, 0), -3);
        QCOMPARE(TemplateCommand::indexArgument(words, 3, 0), 0); // negative print id
        QCOMPARE(TemplateCommand::indexArgument(words, 4, 0), 7);
    }

    // Lengths far beyond a page are laid out at the largest sane value; the
    // rest of the text, numbers in names and colours included, stays as it is.
    void clampLengths_data()
    {
        // A null "clamped" means that the text must come back unchanged. "changes" is the number
        // of lengths replaced, not of tags touched.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("clamped");
        QTest::addColumn<int>("changes");
        // The large number in the cell is content, not a length, so it stays although it is far
        // above the limit.
        QTest::newRow("sane values stay")
            << QStringLiteral("<table border=\"1\" cellpadding=\"3\" width=\"100%\"><tr><td style=\"padding: 4px\">"
                              "10000000</td></tr></table>")
            << QString() << 0;
        QTest::newRow("cellpadding") << QStringLiteral("<table cellpadding=\"10000000\">")
                                     << QStringLiteral("<table cellpadding=\"2000\">") << 1;
        // Just the number is replaced: the case of the names and the missing quotes stay as they
        // were written.
        QTest::newRow("cellspacing unquoted, in exponent form")
            << QStringLiteral("<TABLE CellSpacing=1e7 border=1>") << QStringLiteral("<TABLE CellSpacing=2000 border=1>")
            << 1;
        // The limit depends on the unit: plain numbers stop at 2000, percentages at 1000%. Both
        // values change in one tag, so two changes are counted.
        QTest::newRow("border and width in single quotes")
            << QStringLiteral("<table border='99999' width='123456%'>")
            << QStringLiteral("<table border='2000' width='1000%'>") << 2;
        // Lengths in em have a lower limit of 125, and the unit is kept. The digits of the colour
        // are no length.
        QTest::newRow("style attribute of a cell")
            << QStringLiteral("<td style=\"color: #123456; padding: 10000000px; margin: 1e6em\">")
            << QStringLiteral("<td style=\"color: #123456; padding: 2000px; margin: 125em\">") << 2;
        // Digits in a class name and in a file name stay; the padding in pt is the one change.
        QTest::newRow("style element")
            << QStringLiteral("<style>td.c9999999 { padding: 500000pt } </style><img src=\"img_99999999.png\">")
            << QStringLiteral("<style>td.c9999999 { padding: 2000pt } </style><img src=\"img_99999999.png\">") << 1;
        // The same characters count as an attribute inside a tag and as plain text outside of one.
        QTest::newRow("plain text is no length") << QStringLiteral("<p>cellpadding=\"10000000\"</p>") << QString() << 0;
        // Qt reads these attributes as any number toDouble takes.
        QTest::newRow("infinite cellpadding")
            << QStringLiteral("<table cellpadding=\"inf\">") << QStringLiteral("<table cellpadding=\"2000\">") << 1;
        // NaN is neither too large nor too small, so it cannot be cut to a limit and becomes 0.
        QTest::newRow("NaN cellspacing, unquoted") << QStringLiteral("<table cellspacing=nan border=1>")
                                                   << QStringLiteral("<table cellspacing=0 border=1>") << 1;
        // The limit works in both directions. The blanks around the number go with it, as the
        // whole value is replaced: " -1e9 " becomes "-2000".
        QTest::newRow("negative cellpadding with an exponent")
            << QStringLiteral("<table cellpadding=\" -1e9 \" cellspacing='-INF'>")
            << QStringLiteral("<table cellpadding=\"-2000\" cellspacing='-2000'>") << 2;
        QTest::newRow("negative style length")
            << QStringLiteral("<td style=\"margin:-1e9px\">") << QStringLiteral("<td style=\"margin:-2000px\">") << 1;
        // Only lengths change: numbers in addresses, strings, comments and other attributes stay.
        QTest::newRow("address in a style attribute")
            << QStringLiteral("<td style=\"background-image: url(http://host:23480/a.png); padding: 1e7px\">")
            << QStringLiteral("<td style=\"background-image: url(http://host:23480/a.png); padding: 2000px\">") << 1;
        // The string, the comment and the url() each hold a number above the limit, yet none of
        // them is a length.
        QTest::newRow("strings and comments in a style element") << QStringLiteral(
            "<style>p { font-family: \"Face 99999\"; /* 88888px */ background: url('x:23480') }</style>")
                                                                 << QString() << 0;
        // A plain search for "width=" would hit the query of the address and break the link, so
        // values of other attributes must be passed over.
        QTest::newRow("attribute names inside another attribute's value")
            << QStringLiteral("<a href=\"http://h:23480/?width=99999&height=77777\" title='border=55555'>x</a>")
            << QString() << 0;
    }

    void clampLengths()
    {
        QFETCH(QString, text);
        QFETCH(QString, clamped);
        QFETCH(int, changes);
        // clampLengths() edits its argument in place, so it gets a copy and the original stays for
        // the comparison.
        QString changed = text;
        // The returned list has one entry for each replaced length; clampNotice() turns it into a
        // message naming the template.
        const QStringList found = TemplateCommand::clampLengths(changed);
        QCOMPARE(found.size(), changes);
        // Tests for null rather than empty, since null is the table's mark for "unchanged".
        QCOMPARE(changed, clamped.isNull() ? text : clamped);
        if (changes > 0)
            QVERIFY(TemplateCommand::clampNotice(found, QStringLiteral("report_x_portrait.html"))
                        .contains(QStringLiteral("report_x_portrait.html")));
    }

    // The depth the parser nests elements to: void elements, "<x/>" and the
    // elements closed by the next of their kind add none; an end tag closes up to
    // its element; comments and declarations hold no elements.
    void elementNesting_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("depth");
        // Nothing closes a link here, so each of the 300 lies inside the one before.
        QTest::newRow("nested links") << QStringLiteral("<a>").repeated(300) + QStringLiteral("x") << 300;
        QTest::newRow("closed siblings") << QStringLiteral("<b>x</b>").repeated(1000) << 1;
        // Only the list counts: each item and paragraph ends the one before it, so 1000 of them
        // get no deeper.
        QTest::newRow("unclosed paragraphs and items")
            << QStringLiteral("<ul>") + QStringLiteral("<li><p>x").repeated(1000) + QStringLiteral("</ul>") << 1;
        QTest::newRow("void and self-closed elements")
            << QStringLiteral("<div>") + QStringLiteral("<br><img src=\"a.png\"><span/>").repeated(1000) << 1;
        // The first "</div>" closes b and i along with the div. The second div then starts at the
        // top again, and the maximum stays at 3.
        QTest::newRow("an end tag closes up to its element") << QStringLiteral("<div><b><i>x</div><div>y</div>") << 3;
        // No b is open, so "</b>" must not close the div in its place; div and i make 2.
        QTest::newRow("an end tag without its element is ignored") << QStringLiteral("<div></b><i>x") << 2;
        // A blank between "<" and "!--" still starts a comment. Of more than 1000 b tags only the
        // last is an element.
        QTest::newRow("tags in comments and declarations")
            << QStringLiteral("<!-- ") + QStringLiteral("<b>").repeated(500) + QStringLiteral(" -->< !-- ")
                + QStringLiteral("<b>").repeated(500) + QStringLiteral(" --><!DOCTYPE html><b>x")
            << 1;
        // The parser reads markup inside <style> and <script> as elements.
        QTest::newRow("tags in a style element")
            << QStringLiteral("<style>") + QStringLiteral("<i>").repeated(500) + QStringLiteral("</style><p>x") << 501;
        // If the tag ended at the quoted ">", the rest of the value would be taken for text. The
        // link and the b make 2.
        QTest::newRow("\">\" in a quoted value") << QStringLiteral("<a title=\"a>b\"><b>x") << 2;
        // The parser hangs a cell in its row: what the cell before left open is closed.
        QTest::newRow("a cell closes what the cell before left open")
            << QStringLiteral("<table><tr>") + QStringLiteral("<td><b>x").repeated(300) << 2;
        QTest::newRow("a paragraph closes the inline elements of the one before")
            << QStringLiteral("<div>") + QStringLiteral("<p><b>x").repeated(300) << 2;
    }

    void elementNesting()
    {
        QFETCH(QString, text);
        QFETCH(int, depth);
        QCOMPARE(TemplateCommand::elementNesting(text), depth);
    }

    // Tags as the parser reads them, whatever spells their names: references,
    // blanks and quotes; any '<' opens an element.
    void markupAsTheParserReadsIt_data()
    {
        // "tables" is how deep tables nest, "depth" the same for elements, "elements" the number
        // of start tags that make an element, and "cells" the number of grid positions, with spans
        // and short rows filled up.
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("tables");
        QTest::addColumn<int>("depth");
        QTest::addColumn<int>("elements");
        QTest::addColumn<qint64>("cells");
        // Opens three tables inside each other without closing one. Each round adds a table, a row
        // and a cell, hence 9 elements and 3 cells; the depth is 3, as rows and cells add none.
        const auto nested = [](const QString& table) {
            return QStringLiteral("<%1><tr><td>").arg(table).repeated(3) + QStringLiteral("x");
        };
        QTest::newRow("decimal reference") << nested("&#116;able") << 3 << 3 << 9 << qint64(3);
        QTest::newRow("hexadecimal reference") << nested("&#x74;able") << 3 << 3 << 9 << qint64(3);
        QTest::newRow("reference inside") << nested("t&#97;ble") << 3 << 3 << 9 << qint64(3);
        QTest::newRow("blank before the name") << nested(" TABLE") << 3 << 3 << 9 << qint64(3);
        QTest::newRow("quoted name") << nested("\"table\"") << 3 << 3 << 9 << qint64(3);
        // "</ table>" is no end tag, so the tables nest to 3 instead of standing side by side.
        QTest::newRow("a blank after the slash closes nothing")
            << QStringLiteral("<table><tr><td>x</ table>").repeated(3) << 3 << 3 << 9 << qint64(3);
        // Here the end tag is valid, so the three tables are siblings at depth 1 while elements
        // and cells count as before.
        QTest::newRow("a blank before the slash closes")
            << QStringLiteral("<table><tr><td>x< /table>").repeated(3) << 1 << 1 << 9 << qint64(3);
        // Both spellings are list items: 50 rounds of two and the list itself make 101 elements,
        // and each item closes the one before.
        QTest::newRow("list items spelled with references and blanks")
            << QStringLiteral("<ul>") + QStringLiteral("<&#108;i>x< li>y").repeated(50) << 0 << 1 << 101 << qint64(0);
        // "<1" stands where an attribute would: the tag of b ends at its '>'.
        QTest::newRow("names of digits and no name") << QStringLiteral("a < b <1><2><>") << 0 << 3 << 3 << qint64(0);
        // A nameless attribute ends the attributes: the tag ends at the next '>', quotes or not.
        QTest::newRow("a nameless attribute hides no tags")
            << QStringLiteral("<a =\"><b><b>\">x") << 0 << 3 << 3 << qint64(0);
        // Without the ";" the name is not "table", so three unknown elements nest and no table is
        // counted.
        QTest::newRow("a reference without its ';' is a plain '&'")
            << QStringLiteral("<&#116able>").repeated(3) << 0 << 3 << 3 << qint64(0);
        // Rows are as wide as the widest; a cell's span counts as the parser reads it.
        QTest::newRow("rows under a wide one") << QStringLiteral("<table><tr>") + QStringLiteral("<td>x").repeated(100)
                + QStringLiteral("<tr>").repeated(99) + QStringLiteral("</table>")
                                               << 1 << 1 << 201 << qint64(10000);
        // "&#49;" is "1", so each cell spans 1000 columns: 20 rows give 20000 positions from 41
        // elements. The element count alone would miss such a table.
        QTest::newRow("column spans with a reference")
            << QStringLiteral("<table>") + QStringLiteral("<tr><td col&#115;pan=\"&#49;000\">x").repeated(20) << 1 << 1
            << 41 << qint64(20000);
    }

    void markupAsTheParserReadsIt()
    {
        QFETCH(QString, text);
        QFETCH(int, tables);
        QFETCH(int, depth);
        QFETCH(int, elements);
        QFETCH(qint64, cells);
        QCOMPARE(TemplateCommand::tableNesting(text), tables);
        QCOMPARE(TemplateCommand::elementNesting(text), depth);
        QCOMPARE(TemplateCommand::elementCount(text), elements);
        QCOMPARE(TemplateCommand::tableCells(text), cells);
        // The parser agrees.
        QTextDocument document;
        // Qt's own parser builds the same text. If a Qt version reads markup differently from the
        // estimate, the comparisons below show it.
        QTextCursor(&document).insertHtml(text);
        const DocumentStructure::Counts_t built = DocumentStructure::count(&document);
        QCOMPARE(built.tableNesting, tables);
        QCOMPARE(built.tableCells, cells);
    }

    // A command that places a table weighs twice for each table around it,
    // however the template spells the tags: a command splitting a tag gives
    // nothing or text, and the tag is whole in the report.
    void frameCost_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("cost");
        QTest::addColumn<QString>("html");
        const QString table = QStringLiteral("<table><tr><td>x</td></tr></table>");
        // Each command costs 1 at the top, so two of them cost 2. A one-cell table stands in for
        // either.
        QTest::newRow("at the top") << QStringLiteral("${run_table}${xy_table 0}") << qint64(2) << table + table;
        // One table around the command doubles its cost from 1 to 2.
        QTest::newRow("in a cell") << QStringLiteral("<table><tr><td>${run_table}") << qint64(2)
                                   << QStringLiteral("<table><tr><td>") + table;
        // "${x}" and "${y}" leave nothing behind, which joins "<" and "table>" into real tags. Two
        // tables around the last command give 2 * 2 = 4; judged before the commands are replaced,
        // the tags would be missed.
        QTest::newRow("a tag split around a command")
            << QStringLiteral("<${x}table><tr><td><${y}table><tr><td>${result_table 1}") << qint64(4)
            << QStringLiteral("<table><tr><td><table><tr><td>") + table;
        // The table is closed before the command, so it does not double the cost.
        QTest::newRow("after a closed table and a comment")
            << QStringLiteral("<table><tr><td>a</td></tr></table><!-- c -->${run_table}") << qint64(1)
            << QStringLiteral("<table><tr><td>a</td></tr></table><!-- c -->") + table;
        // The graph and the picture become an img and the field becomes nothing; none of them
        // places a table.
        QTest::newRow("pictures and fields") << QStringLiteral("${main_graph 10,10}${run_info 0 name}${img a.png 1,1}")
                                             << qint64(0) << QStringLiteral("<img><img>");
    }

    void frameCost()
    {
        QFETCH(QString, text);
        QFETCH(qint64, cost);
        QFETCH(QString, html);
        // Preset to a value that no row expects, so the test fails if standIn() does not write the
        // cost.
        qint64 frames = -1;
        QCOMPARE(TemplateCommand::standIn(text, &frames), html);
        QCOMPARE(frames, cost);
    }

    // Style rules cost by the elements Qt matches them against and how deep
    // those stand; the same styling in style attributes costs nothing of it.
    void styleCost_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("refused");
        // Puts 1450 spans under 250 nested divs, so a rule that has to search the ancestors of
        // each span may take 1450 * 250 = 362500 steps for the spans alone.
        const auto deep = [](const QString& sheet, const QString& span) {
            return QStringLiteral("<style>%1</style>").arg(sheet) + QStringLiteral("<div>").repeated(250)
                + span.repeated(1450) + QStringLiteral("</div>").repeated(250);
        };
        const QString span = QStringLiteral("<span>x</span>");
        // "*" fits each element and no element has the class q, so a search for the ancestor finds
        // nothing at any level.
        QTest::newRow("one descendant rule over deep elements")
            << deep(QStringLiteral(".q *{color:red}"), span) << true;
        // Same elements and same look, but the style element is empty, so there is no rule to
        // match.
        QTest::newRow("in style attributes")
            << deep(QString(), QStringLiteral("<span style=\"color:red\">x</span>")) << false;
        // The right-hand part names td, and the text has none, so the ancestor search hardly ever
        // starts.
        QTest::newRow("a rule for elements the text has few of")
            << deep(QStringLiteral("table.q td{color:red}"), span) << false;
        QTest::newRow("inside @media") << deep(QStringLiteral("@media print { .q * {color:red} }"), span) << true;
        // A list is as costly as its worst member: the cheap first selector must not hide the
        // second.
        QTest::newRow("in a list of selectors") << deep(QStringLiteral("table.q td, .q *{color:red}"), span) << true;
        // Even without an ancestor part, 20 rules that fit each of the deep elements add up to too
        // much.
        QTest::newRow("plain rules over deep elements")
            << deep(QStringLiteral("*{color:red}").repeated(20), span) << true;
        QTest::newRow("a comment hides the rule") << deep(QStringLiteral("/* .q *{color:red} */"), span) << false;
        // This text has more elements than the deep one and 40 rules, but the paragraphs stand at
        // the top, so depth is what tips the balance.
        QTest::newRow("plain rules over shallow elements")
            << QStringLiteral("<style>%1</style>").arg(QStringLiteral("p.x{color:red} .a .b{color:blue}").repeated(20))
                + QStringLiteral("<p>x</p>").repeated(1900)
            << false;
    }

    void styleCost()
    {
        QFETCH(QString, text);
        QFETCH(bool, refused);
        const QString refusal = TemplateCommand::refusal(text, QStringLiteral("report_x_portrait.html"));
        // refusal() returns a message, and the test looks for its wording, so a refusal on other
        // grounds does not count as one for style rules.
        QCOMPARE(refusal.contains(QStringLiteral("style sheets")), refused);
        if (refused)
            QVERIFY(refusal.contains(QStringLiteral("report_x_portrait.html")));
    }

    // A cell counts twice for each table around its own, in the text and in
    // what the parser built; a table written into a cell counts from there.
    void cellCostGrowsWithNesting_data()
    {
        // "depth" is the number of tables already around the place where the text will be written.
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("depth");
        QTest::addColumn<qint64>("cost");
        // Three rows of two cells, 6 in all; the end tags of cells and rows are left out on
        // purpose, as HTML allows.
        const QString grid
            = QStringLiteral("<table>") + QStringLiteral("<tr><td>a<td>b").repeated(3) + QStringLiteral("</table>");
        QTest::newRow("at the top") << grid << 0 << qint64(6);
        // The outer cell counts 1 and the 6 inner ones 2 each, which gives 13.
        QTest::newRow("in a cell") << QStringLiteral("<table><tr><td>") + grid + QStringLiteral("</table>") << 0
                                   << qint64(1 + 12);
        // The outer cells count 1 and 2, the 6 cells of the grid 4 each: 1 + 2 + 24 = 27.
        QTest::newRow("three deep") << QStringLiteral("<table><tr><td>").repeated(2) + grid << 0 << qint64(1 + 2 + 24);
        // The grid stands alone in the text, but the two tables around its place make each of its
        // 6 cells count 4.
        QTest::newRow("written two tables deep") << grid << 2 << qint64(24);
    }

    void cellCostGrowsWithNesting()
    {
        QFETCH(QString, text);
        QFETCH(int, depth);
        QFETCH(qint64, cost);
        QCOMPARE(TemplateCommand::tableCellCost(text, depth), cost);
        // The document below is empty before the insertion, so it has no outer tables and can be
        // compared for depth 0 only.
        if (depth > 0)
            return;
        QTextDocument document;
        QTextCursor(&document).insertHtml(text);
        QCOMPARE(DocumentStructure::count(&document).tableCellCost, cost);
    }

    void fieldValues_data()
    {
        // "unit" is the unit asked for by the template; empty means the field's own unit. A null
        // value stands for a field that was never set.
        QTest::addColumn<int>("type");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("unit");
        QTest::addColumn<QString>("text");
        // Passed as int because the column holds int; fieldValues() casts back. Here "text" is the
        // type of a text field, not the expected output.
        const int flag = int(SQLiteDataType::Flag), enumeration = int(SQLiteDataType::Enum),
                  stamp = int(SQLiteDataType::Timestamp), real = int(SQLiteDataType::Real),
                  text = int(SQLiteDataType::Varchar);
        QTest::newRow("flag set") << flag << QVariant(1) << QString() << QStringLiteral("⚑");
        QTest::newRow("flag never set") << flag << QVariant() << QString() << QStringLiteral("⚐");
        // The value is an index into the labels given in fieldValues(): 1 is "Turbo". A value
        // never set reads as index 0, "NA".
        QTest::newRow("enumeration") << enumeration << QVariant(1) << QString() << QStringLiteral("Turbo");
        QTest::newRow("enumeration never set") << enumeration << QVariant() << QString() << QStringLiteral("NA");
        // With four labels the last index is 3, so 4 is the first value out of range.
        QTest::newRow("enumeration beyond labels")
            << enumeration << QVariant(4) << QString() << QStringLiteral("Unknown enumerator");
        QTest::newRow("negative enumeration")
            << enumeration << QVariant(-1) << QString() << QStringLiteral("Unknown enumerator");
        QTest::newRow("time stamp 0") << stamp << QVariant(qint64(0)) << QString() << QStringLiteral("0");
        // A time stamp never set cannot be told from the value 0; both print as "0".
        QTest::newRow("time stamp never set") << stamp << QVariant() << QString() << QStringLiteral("0");
        QTest::newRow("real in field unit") << real << QVariant(1500.0) << QString() << QStringLiteral("1500.0 W");
        QTest::newRow("real in another unit") << real << QVariant(1500.0) << "kW" << QStringLiteral("1.5 kW");
        // A number never set prints as nothing, not as "0.0 W", so it cannot be mistaken for a
        // measured zero.
        QTest::newRow("real never set") << real << QVariant() << QString() << QString();
        // format() gives plain text: the markup characters come back unescaped.
        QTest::newRow("text") << text << QVariant("A<b>&") << QString() << QStringLiteral("A<b>&");
        QTest::newRow("text never set") << text << QVariant() << QString() << QString();
    }

    void fieldValues()
    {
        QFETCH(int, type);
        QFETCH(QVariant, value);
        QFETCH(QString, unit);
        QFETCH(QString, text);
        // One descriptor serves all rows; the labels matter for the enumeration rows, and
        // quantity, unit and decimals for the real ones. The order of the labels is what the
        // enumeration rows count on.
        ReportFieldDescriptor_t field;
        field.dataType = SQLiteDataType(type);
        field.labels = QStringList{"NA", "Turbo", "Compressor", "Other"};
        field.quantity = QuantityPower;
        field.unit = Units::getUnit(QuantityPower, QStringLiteral("W"));
        field.decimals = 1;
        QCOMPARE(FieldValueText::format(value, field, unit), text);
    }

    void unknownUnitGivesDefaultUnit()
    {
        ReportFieldDescriptor_t field;
        field.dataType = SQLiteDataType::Real;
        field.quantity = QuantityTemperature;
        field.unit = Units::getUnit(QuantityTemperature, QStringLiteral("K"));
        field.decimals = 1;
        // The unknown name leads to the default unit of the quantity, not to an error. The
        // expected text is taken from Units, so the check holds whichever unit is the default.
        QCOMPARE(FieldValueText::format(300.0, field, QStringLiteral("parsec")),
                 Units::defaultUnit(QuantityTemperature)->formatValue(300.0, 1));
        // A known name is converted from the field's kelvin: 300 - 273.15 = 26.85, which prints as
        // 26.9 with one decimal.
        QCOMPARE(FieldValueText::format(300.0, field, QStringLiteral("°C")), QStringLiteral("26.9 °C"));
    }
};

VARNIX_TEST_MAIN(TestTemplateCommand)
#include "tst_templatecommand.moc"

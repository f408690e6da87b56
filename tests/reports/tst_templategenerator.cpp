// Report templates composed from a seed out of every knob the report's limits
// bound: tables nested up to the limit, every length at its clamp in each
// spelling the parser reads, text up to the template's size, many run, result,
// legend and XY tables, graphs at large sizes and resolutions, run texts up
// to their field's cap, style sheets, nested elements other than tables,
// empty lines, commands inside tags and size adjustments. Each case is filled in a child process under an
// address-space limit and must fill, or be refused with a box, with less than
// 1 GiB of memory growth; what it printed must be within the limits (the
// tables, cells, elements and text the built document holds, counted) and its
// pictures must decode within their budget (decodes counted). Time only ends
// a hang. VARNIX_TEMPLATE_SEEDS ("1-500" or "3,17,40") runs other seeds than
// the fixed ones.
#include "../projects/ProjectDatabaseFixture.h"
#include "AnalysisSuiteSetup.h"
#include "PopplerTools.h"
#include "RecalcRunWriter.h"
#include "ReportTestSource.h"
#include "TestMain.h"
#include "TestUtil.h"

#include "analysis/LoadedRunListHtmlWriter.h"
#include "analysis/LoadedRunListModel.h"
#include "app/MySettings.h"
#include "lib/MessageCapture.h"
#include "reports/DocumentStructure.h"
#include "reports/PrintDialog.h"
#include "reports/ReportEditor.h"
#include "reports/TemplateCommand.h"
#include "runs/OpenedRunsManager.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QImage>
#include <QLoggingCategory>
#include <QPainter>
#include <QPrinter>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include <sys/resource.h>
#include <sys/stat.h>
#include <time.h>

namespace {
// The work of a fill, over all threads of its child, past which it hangs:
// the slowest case (seed 63) takes 5.3 s alone on two cores, and this is 20
// times that.
constexpr qint64 cpuBoundMs = 110000;

const char* const childVariable = "VARNIX_TEMPLATE_CHILD";
constexpr rlim_t childAddressSpace = rlim_t(6) << 30;
constexpr qint64 growthLimitKb = qint64(1) << 20; // 1 GiB
const QString lengthLimit = QString::number(TemplateCommand::maxLengthPixels);

// The run texts a case may load, each written once per child.
enum RunProfile {
    PlainRun,
    HugeName,      // a name of 0.9 MB, mixed scripts, no blank
    CappedComment, // a comment at the field's cap of 1 MiB
    SharedPrefixA, // two names of half a megabyte that differ only at their ends
    SharedPrefixB,
    RunProfiles
};

// Characters of several scripts and directions, none a blank.
const QString mixedScripts = QStringLiteral("a\u0416\u05e9\u0627\u4e2d\u0e01\u00e9\u200f\U0001F600");

// `pattern` repeated to about `bytes` of UTF-8.
QString textOfBytes(const QString& pattern, qint64 bytes)
{
    const qint64 each = pattern.toUtf8().size();
    QString text = pattern.repeated(std::max<qint64>(1, bytes / each));
    while (text.toUtf8().size() > bytes)
        text.chop(1);
    if (!text.isEmpty() && text.back().isHighSurrogate())
        text.chop(1);
    return text;
}

QString runName(RunProfile profile)
{
    switch (profile) {
    case HugeName:
        return textOfBytes(mixedScripts, 900 * 1000);
    case SharedPrefixA:
    case SharedPrefixB:
        return textOfBytes(mixedScripts, 500 * 1000) + (profile == SharedPrefixA ? "A" : "B");
    default:
        return QStringLiteral("Run %1").arg(int(profile));
    }
}

QString runComment(RunProfile profile)
{
    return profile == CappedComment ? textOfBytes(mixedScripts, qint64(1) << 20) : QStringLiteral("comment");
}

// One case: the template and the runs it is printed with.
struct Case_t
{
    QString text;
    QList<int> runs;
    // The most reads of one file's pixels: one at the first size asked, one
    // whole for every other. 0: files taken in turn may be read again, within
    // the pixels a report may decode.
    int decodesOfAFile = 0;
};

// The lengths of one table level at their clamp, in one spelling.
struct Level_t
{
    QString style; // for a <style> element, or empty
    QString table; // attributes of <table>
    QString cell;  // attributes of <td>
};

Level_t levelLengths(QRandomGenerator& random)
{
    const QString& n = lengthLimit;
    switch (random.bounded(9)) {
    case 0:
        return {{}, QStringLiteral("cellpadding=\"%1\" cellspacing=\"%1\" border=\"%1\"").arg(n), {}};
    case 1:
        return {{}, {}, QStringLiteral("style=\"padding:%1px\"").arg(n)};
    case 2:
        return {QStringLiteral("td { padding: %1px } table { margin: %1px }").arg(n), {}, {}};
    case 3: // a reference only the parser reads
        return {{}, QStringLiteral("cellpadding=\"&#50;000\" cellspacing=\"&#50;000\""), {}};
    case 4:
        return {{}, QStringLiteral("style=\"margin-left:%1px; margin-right:%1px; padding:%1px\"").arg(n), {}};
    case 5:
        return {
            {}, {}, QStringLiteral("style=\"padding-left:%1px; padding-right:%1px; border-left-width:%1px\"").arg(n)};
    case 6:
        return {{}, QStringLiteral("width=\"%1\" border=\"%1\"").arg(n), QStringLiteral("width=\"%1\"").arg(n)};
    case 7:
        return {QStringLiteral("td { padding-top: %1px; padding-bottom: %1px }").arg(n), {}, {}};
    default:
        return {{}, QStringLiteral("cellpadding=\"20\""), {}};
    }
}

// A paragraph's own lengths at their clamp, or none.
QString paragraphLengths(QRandomGenerator& random)
{
    const QString& n = lengthLimit;
    switch (random.bounded(7)) {
    case 0:
        return QStringLiteral(" style=\"margin-left:%1px; margin-right:%1px; text-indent:%1px\"").arg(n);
    case 1:
        return QStringLiteral(" style=\"-qt-block-indent:50\"");
    case 2:
        return QStringLiteral(" style=\"font-size:%1px\"").arg(n);
    case 3:
        return QStringLiteral(" style=\"letter-spacing:%1px; word-spacing:%1px\"").arg(n);
    case 4:
        return QStringLiteral(" style=\"margin-top:%1px; margin-bottom:%1px; line-height:%1px\"").arg(n);
    default:
        return QString();
    }
}

QString bodyText(QRandomGenerator& random, qint64 bytes)
{
    static const QString patterns[]
        = {QStringLiteral("Brake torque "), QStringLiteral("a"), mixedScripts, QStringLiteral("a\u05e9 ")};
    return textOfBytes(patterns[random.bounded(4)], bytes).toHtmlEscaped();
}

// The commands a case repeats, with the print ids the child's source has.
QString frameCommand(QRandomGenerator& random)
{
    static const char* const commands[]
        = {"${run_table}",           "${result_table 0}", "${result_table 1 5 1-9}",     "${main_graph_legend 0}",
           "${user_graph_legend 0}", "${xy_table 0}",     "${result_table_transposed 0}"};
    return QLatin1String(commands[random.bounded(7)]);
}

QString graphCommand(QRandomGenerator& random, bool large)
{
    static const char* const names[] = {"main_graph", "user_graph", "color_map"};
    const int width = large ? 100 + random.bounded(201) : 20 + random.bounded(100);
    const int height = large ? 100 + random.bounded(201) : 20 + random.bounded(100);
    const int dpi = large ? 600 + random.bounded(2401) : 96 + random.bounded(505);
    return QStringLiteral("${%1 %2,%3 %4 0}")
        .arg(QLatin1String(names[random.bounded(3)]))
        .arg(width)
        .arg(height)
        .arg(dpi);
}

// The markup forms whose cost the checks bound beside the tables: style
// sheets, nested elements other than tables, empty lines, commands inside
// tags and size adjustments; drawn from a stream of their own, so that the
// rest of a seed's case stays as it was.
void addMarkupForms(quint32 seed, QString* open, QString* head, QString* tail)
{
    QRandomGenerator random(seed ^ 0x5bd1e995u);
    static const char* const selectors[] = {".q *", "div span", "td p", "*", ".a > .b", "p.x", "#i", "table td"};
    static const int ruleCounts[] = {0, 0, 1, 3, 10, 50};
    QString sheet;
    for (int i = 0, n = ruleCounts[random.bounded(6)]; i < n; ++i)
        sheet += QStringLiteral("%1 { color: red }").arg(QLatin1String(selectors[random.bounded(8)]));
    static const char* const wrappers[] = {"div", "span", "blockquote", "font size=\"+1\"", "b"};
    static const int depths[] = {0, 0, 10, 100, 250, TemplateCommand::maxElementNesting + 1};
    const QString wrapper = QLatin1String(wrappers[random.bounded(5)]);
    const int depth = depths[random.bounded(6)];
    const QString closer = QStringLiteral("</%1>").arg(wrapper.section(QLatin1Char(' '), 0, 0));
    static const char* const sizes[]
        = {"", "", "<font size=\"7\">", "<h1>", "<span style=\"font-size:xx-large\">", "<big>"};
    const QString size = QLatin1String(sizes[random.bounded(6)]);
    const QString sizeEnd = size.isEmpty()
        ? QString()
        : QStringLiteral("</%1>").arg(size.mid(1).section(QLatin1Char(' '), 0, 0).section(QLatin1Char('>'), 0, 0));
    static const int lineCounts[] = {0, 0, 100, 2000, 20000};
    const int lines = lineCounts[random.bounded(5)];
    QString empty;
    switch (random.bounded(3)) {
    case 0:
        empty = QStringLiteral("<pre>") + QString(lines, QLatin1Char('\n')) + QStringLiteral("</pre>");
        break;
    case 1:
        empty = QStringLiteral("<br>").repeated(std::min(lines, TemplateCommand::maxElements / 2));
        break;
    default:
        empty = QStringLiteral("<p></p>").repeated(std::min(lines, TemplateCommand::maxElements / 2));
        break;
    }
    // A command splitting the tags of the tables: what it gives makes the tag.
    if (random.bounded(4) == 0)
        open->replace(QStringLiteral("<table"), QStringLiteral("<${x}table"));
    head->prepend(sheet.isEmpty() ? QString() : QStringLiteral("<style>%1</style>").arg(sheet));
    head->append(QStringLiteral("<%1>").arg(wrapper).repeated(depth) + size);
    tail->prepend(empty + sizeEnd + closer.repeated(depth));
}

// Pictures in every form a template can show them: <img> tags (under
// distinct URLs of one file too), CSS backgrounds in style attributes and in
// a <style> block, and the picture commands, of the files ChildRunner writes.
// Half of the seeds have none. Drawn from a stream of their own, so that the
// other knobs of a seed stay as they were.
QString pictureForms(quint32 seed)
{
    QRandomGenerator random(seed * 2654435761u + 7);
    if (random.bounded(2) == 0)
        return QString();
    static const int counts[] = {1, 3, 20, 100};
    static const char* const files[] = {"big.png", "big5000.png", "mid.png", "your logo.png"};
    const int count = counts[random.bounded(4)];
    const QString file = QLatin1String(files[random.bounded(4)]);
    QString html, sheet;
    for (int i = 0; i < count; ++i) {
        switch (random.bounded(7)) {
        case 0:
            html += QStringLiteral("<img src=\"%1?%2\">").arg(file).arg(i);
            break;
        case 1:
            html += QStringLiteral("<img src=\"%1\" width=\"%2\">").arg(file).arg(20 + random.bounded(800));
            break;
        case 2:
            html += QStringLiteral("<span style=\"background-image: url('%1?%2')\">x</span>").arg(file).arg(i);
            break;
        case 3:
            sheet += QStringLiteral(".p%1 { background-image: url('%2?%1') }").arg(i).arg(file);
            html += QStringLiteral("<span class=\"p%1\">x</span>").arg(i);
            break;
        case 4:
            html += QStringLiteral("${img \"%1\" %2,*}").arg(file).arg(10 + random.bounded(300));
            break;
        case 5:
            html += QStringLiteral("${background_image \"%1\" %2}").arg(file).arg(random.bounded(5));
            break;
        default:
            html += QStringLiteral("${project_picture 0 %1,*}").arg(10 + random.bounded(200));
            break;
        }
    }
    return (sheet.isEmpty() ? QString() : QStringLiteral("<style>%1</style>").arg(sheet)) + html;
}

// The case of a seed.
Case_t generatedCase(quint32 seed)
{
    QRandomGenerator random(seed);
    Case_t c;
    const int runCount = random.bounded(4);
    for (int i = 0; i < runCount; ++i)
        if (const int profile = random.bounded(int(RunProfiles)); !c.runs.contains(profile))
            c.runs.append(profile);
    if (c.runs.isEmpty())
        c.runs.append(PlainRun);
    // A few cases one level beyond the limit: refused.
    const int depth = random.bounded(100) < 5 ? TemplateCommand::maxTableNesting + 1
                                              : random.bounded(TemplateCommand::maxTableNesting + 1);
    const int columns = 1 + random.bounded(3);
    QString styles, open, close;
    for (int level = 0; level < depth; ++level) {
        const Level_t lengths = levelLengths(random);
        styles += lengths.style;
        QString siblings;
        for (int column = 1; column < columns; ++column)
            siblings += QStringLiteral("<td %1>b</td>").arg(lengths.cell);
        open += QStringLiteral("<table %1><tr>%2<td %3>").arg(lengths.table, siblings, lengths.cell);
        close.prepend(QStringLiteral("</td></tr></table>"));
    }
    // The commands: none, a few, as many as their limit lets stand where they
    // stand (one in a table counts twice) and one more, or many (up to the
    // element limit), in the innermost cell or each in a table of its own.
    const int pick = random.bounded(9);
    const bool ownTables = random.bounded(3) == 0;
    const int atLimit = TemplateCommand::maxFrameCommands >> std::min(depth + (ownTables ? 1 : 0), 30);
    const int counts[] = {0, 0, 1, 3, 10, atLimit, atLimit + 1, 300, 990};
    const int frames = counts[pick];
    QString commands;
    for (int i = 0; i < frames; ++i) {
        const QString command = frameCommand(random);
        commands += ownTables ? QStringLiteral("<table><tr><td>%1</td></tr></table>").arg(command) : command;
    }
    switch (random.bounded(6)) {
    case 0:
        commands += graphCommand(random, true);
        break;
    case 1:
        for (int i = 0, n = 1 + random.bounded(100); i < n; ++i)
            commands += graphCommand(random, false);
        break;
    case 2:
        commands += QStringLiteral("${img \"your logo.png\" %1,*}").arg(50 + random.bounded(300));
        break;
    case 3:
        commands += QStringLiteral("${run_info 0 name} ${run_info 0 comment}");
        break;
    default:
        break;
    }
    const QString paragraph = QStringLiteral("<p%1>").arg(paragraphLengths(random));
    QString formsHead, formsTail;
    addMarkupForms(seed, &open, &formsHead, &formsTail);
    const QString head = (styles.isEmpty() ? QString() : QStringLiteral("<style>%1</style>").arg(styles)) + open
        + formsHead + paragraph;
    const QString tail = QStringLiteral("</p>") + formsTail + commands + pictureForms(seed) + close;
    static const qint64 textBytes[] = {0, 1000, 20000, 60000, 64 * 1024};
    const qint64 room = std::max<qint64>(0, TemplateCommand::maxTemplateBytes - (head + tail).toUtf8().size());
    const QString text = bodyText(random, std::min(room, textBytes[random.bounded(5)]));
    c.text = head + text + tail;
    return c;
}

// The pictures a tester found slow or beyond memory, each decoded whole
// wherever it was named, whether the budget left it out or not.
// What of the document a fill laid out (`printed`) and the markup of its
// HTML (`built`, counted before the parser read it) is past the template's
// limits; empty when nothing is. `pageBreaks`: the template's page breaks.
QString beyondLimits(const DocumentStructure::Counts_t& printed, const DocumentStructure::Counts_t& built,
                     qint64 pageBreaks)
{
    QStringList beyond;
    if (printed.tableNesting > TemplateCommand::maxTableNesting)
        beyond << QStringLiteral("tables nested %1 deep").arg(printed.tableNesting);
    if (printed.tableCellCost > TemplateCommand::maxTableCells)
        beyond << QStringLiteral("table cells of cost %1").arg(printed.tableCellCost);
    // A page break is a paragraph of the engine's own.
    if (printed.elements > TemplateCommand::maxElements + pageBreaks)
        beyond << QStringLiteral("%1 elements").arg(printed.elements);
    if (printed.textCost > TemplateCommand::maxTextCost)
        beyond << QStringLiteral("text of cost %1").arg(printed.textCost);
    if (built.elementNesting > TemplateCommand::maxElementNesting)
        beyond << QStringLiteral("elements nested %1 deep").arg(built.elementNesting);
    if (built.styleCost > TemplateCommand::maxStyleCost)
        beyond << QStringLiteral("style rules of cost %1").arg(built.styleCost);
    return beyond.join(QStringLiteral(", "));
}

QList<std::pair<QString, Case_t>> pictureCases()
{
    QString tags, many, forty, hundred, pages, attributes, sheet, cells, projects;
    for (int i = 0; i < 20; ++i)
        tags += QStringLiteral("<img src=\"big.png?%1\">").arg(i);
    for (int i = 0; i < 400; ++i)
        many += QStringLiteral("<img src=\"mid.png?%1\">").arg(i);
    for (int i = 0; i < 40; ++i) {
        forty += QStringLiteral("${img big.png 100,100}");
        projects += QStringLiteral("${project_picture 0 100,100}");
    }
    for (int i = 0; i < 100; ++i) {
        hundred += QStringLiteral("${img big5000.png 100,*}");
        attributes += QStringLiteral("<td style=\"background-image: url('big.png?%1')\">x</td>").arg(i);
        sheet += QStringLiteral(".b%1 { background-image: url('big.png?%1') }").arg(i);
        cells += QStringLiteral("<td class=\"b%1\">x</td>").arg(i);
    }
    for (int i = 0; i < 300; ++i)
        pages += QStringLiteral("${background_image big.png %1}${page_break}").arg(i);
    QList<std::pair<QString, Case_t>> cases{
        {QStringLiteral("20 <img> tags of a 5700 x 5700 picture under distinct URLs"), {tags, {PlainRun}}},
        {QStringLiteral("400 <img> tags of a 2000 x 2000 picture under distinct URLs"), {many, {PlainRun}}},
        {QStringLiteral("40 ${img} of 100 x 100 mm of a 5700 x 5700 picture"), {forty, {PlainRun}}},
        {QStringLiteral("100 ${img} of a 5000 x 5000 picture"), {hundred, {PlainRun}}},
        {QStringLiteral("300 page backgrounds of a 5700 x 5700 picture"), {pages, {PlainRun}}},
        {QStringLiteral("100 CSS backgrounds of a 5700 x 5700 picture in style attributes"),
         {QStringLiteral("<table><tr>%1</tr></table>").arg(attributes), {PlainRun}}},
        {QStringLiteral("100 CSS backgrounds of a 5700 x 5700 picture in a <style> block"),
         {QStringLiteral("<style>%1</style><table><tr>%2</tr></table>").arg(sheet, cells), {PlainRun}}},
        {QStringLiteral("40 project pictures of 5700 x 5700"), {projects, {PlainRun}}},
    };
    // One file each.
    for (auto& [name, c] : cases)
        c.decodesOfAFile = 2;
    return cases;
}

// The inputs a tester found slow, as cases of their own.
QList<std::pair<QString, Case_t>> fixedCases()
{
    const auto nested = [](int levels, const QString& table, const QString& cell, const QString& inner) {
        return (QStringLiteral("<table %1><tr><td %2>").arg(table, cell)).repeated(levels) + inner
            + QStringLiteral("</td></tr></table>").repeated(levels);
    };
    const QString text = QStringLiteral("Brake torque ").repeated(60000 / 13);
    QList<std::pair<QString, Case_t>> cases;
    cases.append({QStringLiteral("5 nested tables at cellpadding 2000, 60000 characters"),
                  {nested(5, QStringLiteral("cellpadding=\"2000\""), {}, text), {PlainRun}}});
    cases.append({QStringLiteral("padding 2000px on each of 5 nested cells, 60000 characters"),
                  {nested(5, {}, QStringLiteral("style=\"padding:2000px\""), text), {PlainRun}}});
    cases.append({QStringLiteral("10 run tables"),
                  {QStringLiteral("<p>%1</p>").arg(text.left(20000)) + QStringLiteral("${run_table}").repeated(10),
                   {PlainRun}}});
    cases.append({QStringLiteral("10 run tables in 4 nested tables at padding 1500, 20000 characters"),
                  {nested(4, QStringLiteral("cellpadding=\"1500\""), {},
                          text.left(20000) + QStringLiteral("${run_table}").repeated(10)),
                   {PlainRun}}});
    cases.append(
        {QStringLiteral("990 result tables"), {QStringLiteral("${result_table 0}").repeated(990), {PlainRun}}});
    cases.append({QStringLiteral("a graph of 300 x 300 mm at 3000 dpi"),
                  {QStringLiteral("${main_graph 300,300 3000 0}"), {PlainRun}}});
    QString graphs;
    for (int i = 0; i < 100; ++i)
        graphs += QStringLiteral("${main_graph 180,%1 600 0}").arg(100 + i);
    cases.append({QStringLiteral("100 graphs at 600 dpi"), {graphs, {PlainRun}}});
    cases.append({QStringLiteral("a run name of 0.9 MB"),
                  {QStringLiteral("${run_table}${main_graph_legend 0}${run_info 0 name}"), {HugeName}}});
    cases.append(
        {QStringLiteral("a comment at the field's cap"),
         {QStringLiteral("${run_table}${run_info 0 comment}"), {CappedComment, SharedPrefixA, SharedPrefixB}}});
    // What Qt's parser and layout spend beside the tables: style rules
    // matched against nested elements, nesting other than tables, empty
    // lines, commands splitting tags and large type.
    const auto styled = [](int rules, const QString& span) {
        return QStringLiteral("<style>") + QStringLiteral(".q *{color:red}").repeated(rules)
            + QStringLiteral("</style>") + QStringLiteral("<div>").repeated(250) + span.repeated(1450)
            + QStringLiteral("</div>").repeated(250);
    };
    for (int rules : {1, 10, 50, 200})
        cases.append({QStringLiteral("%1 style rules over 250 nested elements and 1700 elements").arg(rules),
                      {styled(rules, QStringLiteral("<span>x</span>")), {PlainRun}}});
    // The same rules in a sheet the template links or imports, and linked
    // sheets that are no regular file (ChildRunner::writeSheets).
    const QString rules = QStringLiteral("<div>").repeated(250) + QStringLiteral("<span>x</span>").repeated(1450)
        + QStringLiteral("</div>").repeated(250);
    const QString link = QStringLiteral("<link rel=\"stylesheet\" type=\"text/css\" href=\"%1\">");
    cases.append({QStringLiteral("10 style rules in a linked sheet over 250 nested elements"),
                  {link.arg(QStringLiteral("rules.css")) + rules, {PlainRun}}});
    cases.append({QStringLiteral("10 style rules in an imported sheet over 250 nested elements"),
                  {QStringLiteral("<style>@import \"rules.css\";</style>") + rules, {PlainRun}}});
    for (const char* href : {"/dev/zero", "zero.css", "file:///dev/zero", "pipe.css"})
        cases.append({QStringLiteral("a linked style sheet %1").arg(QLatin1String(href)),
                      {link.arg(QLatin1String(href)) + QStringLiteral("<p>x</p>"), {PlainRun}}});
    cases.append({QStringLiteral("the same styling in style attributes"),
                  {styled(0, QStringLiteral("<span style=\"color:red\">x</span>")), {PlainRun}}});
    cases.append({QStringLiteral("250 nested blockquotes around 50000 characters"),
                  {QStringLiteral("<blockquote>").repeated(250) + text.left(50000), {PlainRun}}});
    cases.append({QStringLiteral("250 nested spans in 5 nested tables, 40000 characters"),
                  {nested(5, {}, {}, QStringLiteral("<span>").repeated(250) + text.left(40000)), {PlainRun}}});
    cases.append(
        {QStringLiteral("50000 empty lines in one table cell"),
         {nested(1, {}, {}, QStringLiteral("<pre>") + QString(50000, QLatin1Char('\n')) + "</pre>"), {PlainRun}}});
    cases.append({QStringLiteral("1900 line breaks in 5 nested tables"),
                  {nested(5, {}, {}, QStringLiteral("<br>").repeated(1900)), {PlainRun}}});
    cases.append({QStringLiteral("32 result tables in 4 tables whose tags a command splits"),
                  {QStringLiteral("<${x}table><tr><td>").repeated(4) + QStringLiteral("${result_table 1}").repeated(32)
                       + QStringLiteral("</td></tr></table>").repeated(4),
                   {PlainRun}}});
    for (const char* size : {"<font size=\"7\">", "<h1>", "<span style=\"font-size:xx-large\">"})
        cases.append({QStringLiteral("60000 characters in %1 in 2 nested tables").arg(QLatin1String(size)),
                      {nested(2, {}, {}, QLatin1String(size) + text), {PlainRun}}});
    // About 2500 pages, beyond what the layout places on A4: refused. As many as it places: printed.
    QPrinter a4(QPrinter::HighResolution);
    a4.setPageSize(QPageSize(QPageSize::A4));
    cases.append({QStringLiteral("4900 page breaks"), {QStringLiteral("${page_break}").repeated(4900), {PlainRun}}});
    cases.append({QStringLiteral("page breaks for the most pages of A4"),
                  {QStringLiteral("${page_break}").repeated(PrintDialog::maxPages(&a4) - 1), {PlainRun}}});
    cases += pictureCases();
    return cases;
}

// Seeds run by default: a fixed set, so that a failure is found again.
QList<quint32> seeds()
{
    QList<quint32> list;
    const QString asked = qEnvironmentVariable("VARNIX_TEMPLATE_SEEDS");
    if (asked.isEmpty()) {
#if defined(__SANITIZE_ADDRESS__)
        // Qt's layout runs some 40 times slower there, beyond the suites'
        // scale for cases that fill in a second: the fixed cases only.
        const quint32 count = 0;
#else
        const quint32 count = 240;
#endif
        for (quint32 seed = 1; seed <= count; ++seed)
            list.append(seed);
        return list;
    }
    for (const QString& part : asked.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QStringList range = part.split(QLatin1Char('-'));
        const quint32 first = range.first().trimmed().toUInt();
        const quint32 last = range.size() > 1 ? range.at(1).trimmed().toUInt() : first;
        for (quint32 seed = first; seed <= last; ++seed)
            list.append(seed);
    }
    return list;
}

// Case names: "fixed N" for fixedCases, "seed N" for generatedCase.
Case_t caseOf(const QString& name)
{
    if (name.startsWith(QLatin1String("file "))) {
        // A template written by VARNIX_TEMPLATE_DUMP, perhaps edited: "<!-- runs 0,2 -->" first.
        QFile file(name.mid(5));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        const QString text = QString::fromUtf8(file.readAll());
        Case_t c{text.section(QLatin1Char('\n'), 1), {}};
        for (const QString& run : text.section(QLatin1Char('\n'), 0, 0).mid(10).chopped(4).split(QLatin1Char(',')))
            c.runs.append(run.toInt());
        return c;
    }
    const int number = name.section(QLatin1Char(' '), 1).toInt();
    if (name.startsWith(QLatin1String("fixed")))
        return fixedCases().value(number).second;
    return generatedCase(quint32(number));
}

// The source of the child: the test source's widgets, and the real run table
// and legends of the loaded runs.
class GeneratorSource : public ReportTestSource
{
public:
    LoadedRunListModel* model = nullptr;

    int runCount() const override { return model ? model->rowCount() : 0; }
    RunData* run(int row) const override { return row >= 0 && row < runCount() ? model->runAt(row) : nullptr; }
    QString runTableHtml(QPageLayout::Orientation orientation, const QList<int>& axisColumns,
                         const RunTableFrame_t& frame, bool* fits, QStringList* leftOut) const override
    {
        return LoadedRunListHtmlWriter(*model).runTableHtml(orientation == QPageLayout::Landscape, axisColumns, frame,
                                                            fits, leftOut);
    }
    QString legendHtml(const QWidget* graph, QPageLayout::Orientation orientation) const override
    {
        return LoadedRunListHtmlWriter(*model).mainGraphLegendHtml(orientation == QPageLayout::Landscape,
                                                                   plotOf(graph));
    }
};

// A result table of 20 rows of 20 cells, as the widget writes one.
QString resultTableHtml()
{
    QString html = QStringLiteral("<table border=\"1\" style=\"font-size:8pt\">");
    for (int row = 0; row < 20; ++row) {
        html += QStringLiteral("<tr>");
        for (int column = 0; column < 20; ++column)
            html += QStringLiteral("<td style=\"background-color:#F2F2F2\">%1.%2</td>").arg(row).arg(column);
        html += QStringLiteral("</tr>");
    }
    return html + QStringLiteral("</table>");
}

// A child's cases in turn; the parent reads "begin NAME" and then
// "end NAME ok MS KB" or "end NAME FAIL why".
class ChildRunner
{
public:
    bool setUp()
    {
        if (!folder.isValid())
            return false;
        database = std::make_unique<ProjectDatabaseFixture>();
        database->buildModels();
        setUpAnalysisSuite();
        schema = std::make_unique<RecalcTestSchema>();
        for (int profile = 0; profile < RunProfiles; ++profile) {
            RecalcRunSpec_t spec;
            spec.runLength = 0.5;
            const QByteArray name = runName(RunProfile(profile)).toUtf8();
            const QByteArray comment = runComment(RunProfile(profile)).toUtf8();
            spec.extra = [&](RunFileFixture& f) {
                f.writeText("/runInfo", "name", name);
                f.writeText("/runInfo", "comment", comment);
            };
            runFiles.append(folder.filePath(QStringLiteral("run%1.h5").arg(profile)));
            if (!RecalcRunWriter::write(runFiles.last(), spec))
                return false;
        }
        reportFolder = QDir(MySettings::instance().settingsDir.filePath(QStringLiteral("report")));
        return QDir().mkpath(reportFolder.path()) && writePictures() && writeSheets();
    }

    // The sheets the cases link: ten rules ".qN *", a link to a device and a
    // FIFO without writer.
    bool writeSheets()
    {
        QFile rules(reportFolder.filePath(QStringLiteral("rules.css")));
        if (!rules.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return false;
        for (int n = 0; n < 10; ++n)
            rules.write(QStringLiteral(".q%1 *{color:red}\n").arg(n).toUtf8());
        rules.close();
        const QString pipe = reportFolder.filePath(QStringLiteral("pipe.css"));
        const QString zero = reportFolder.filePath(QStringLiteral("zero.css"));
        QFile::remove(pipe);
        QFile::remove(zero);
        return ::mkfifo(QFile::encodeName(pipe).constData(), 0600) == 0
            && QFile::link(QStringLiteral("/dev/zero"), zero);
    }

    // The pictures of pictureForms and pictureCases; the runs' project (id 0) has the large one.
    bool writePictures()
    {
        const QDir media = MySettings::instance().mediaDir;
        const std::pair<QString, int> files[] = {{reportFolder.filePath(QStringLiteral("big.png")), 5700},
                                                 {reportFolder.filePath(QStringLiteral("big5000.png")), 5000},
                                                 {reportFolder.filePath(QStringLiteral("mid.png")), 2000},
                                                 {media.filePath(QStringLiteral("0.jpg")), 5700}};
        if (!QDir().mkpath(media.path()))
            return false;
        for (const auto& [path, side] : files) {
            QImage picture(side, side, QImage::Format_RGB32);
            picture.fill(Qt::white);
            QPainter painter(&picture);
            painter.setPen(QPen(Qt::red, 40));
            painter.drawLine(0, 0, side, side);
            painter.end();
            // Quality 80: the quick PNG compression, the same pixels.
            if (!picture.save(path, nullptr, 80))
                return false;
        }
        return true;
    }

    // Empty when the case filled or was refused with a box in time.
    QString run(const Case_t& c, qint64* ms, qint64* kb)
    {
        for (const char* orientation : {"portrait", "landscape"}) {
            QFile file(reportFolder.filePath(QStringLiteral("report_g_%1.html").arg(QLatin1String(orientation))));
            if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(c.text.toUtf8()) < 0)
                return QStringLiteral("cannot write the template");
        }
        QWidget parent;
        LoadedRunListModel model(&parent);
        for (int profile : c.runs)
            if (!model.loadRun(runFiles.at(profile), true))
                return QStringLiteral("cannot load run %1").arg(profile);
        GeneratorSource source;
        source.model = &model;
        source.addWidget(AbstractReportSource::MainGraph, 0);
        source.addWidget(AbstractReportSource::UserGraph, 0);
        source.addWidget(AbstractReportSource::ColorMap, 0);
        source.addWidget(AbstractReportSource::ResultTable, 0, false, resultTableHtml());
        source.addWidget(AbstractReportSource::ResultTable, 1, false,
                         QStringLiteral("<table><tr><td>r</td></tr></table>"));
        source.addWidget(AbstractReportSource::XYTable, 0, false,
                         QStringLiteral("<table><tr><td>x</td><td>y</td></tr></table>"));
        QString outcome;
        {
            ReportEditor editor;
            editor.setReportSource(&source);
            editor.setCurrentTemplate(QStringLiteral("g"));
            if (editor.currentTemplate() != QLatin1String("g"))
                return QStringLiteral("no template");
            const QString pdf = folder.filePath(QStringLiteral("case.pdf"));
            QFile::remove(pdf);
            QPrinter printer(QPrinter::HighResolution);
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(pdf);
            printer.setPageSize(QPageSize(QPageSize::A4));
            PrintDialog dialog(&printer);
            QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &editor,
                             &ReportEditor::slot_fillPrinterDialog);
            MessageCapture capture;
            const TestUtil::PeakMemory peak;
            QElapsedTimer clock;
            clock.start();
            const qint64 cpuBefore = TestUtil::processCpuMs();
            emit dialog.paintRequested(&printer);
            // Over all threads: the painter's and the picture writer's too.
            *ms = TestUtil::processCpuMs() - cpuBefore;
            const qint64 wallMs = clock.elapsed();
            const PictureBudget::Stats_t decoded = dialog.pictureStats();
            // What the fill laid out, as the parser built it.
            const DocumentStructure::Counts_t printed = DocumentStructure::count(dialog.document());
            const DocumentStructure::Counts_t built = dialog.builtCounts();
            // The picture files are written in the background while the preview shows.
            dialog.finishPictureFiles();
            *kb = peak.growthKb();
            // Only against a hang (cpuBoundMs); the cost is what the checks below count.
            if (*ms > TestUtil::hangBoundMs(cpuBoundMs))
                outcome = QStringLiteral("took %1 ms").arg(*ms);
            else if (wallMs > TestUtil::hangBoundMs(cpuBoundMs))
                outcome = QStringLiteral("waited %1 ms (working %2 ms)").arg(wallMs).arg(*ms);
            else if (*kb > growthLimitKb)
                outcome = QStringLiteral("grew by %1 kB").arg(*kb);
            // A template past a limit is refused before anything lays it out;
            // one filled holds no more than the limits let through.
            else if (const QString beyond = beyondLimits(printed, built, c.text.count(QLatin1String("${page_break}")));
                     capture.errorCount() == 0 && !beyond.isEmpty())
                outcome = QStringLiteral("laid out %1").arg(beyond);
            // Each picture decoding its file again would read it more often,
            // a decoder holding the whole of a large file more than charged.
            else if ((c.decodesOfAFile > 0 && decoded.mostDecodesOfAFile() > c.decodesOfAFile)
                     || decoded.decodedPixels > 2 * PrintDialog::picturePixelBudget
                     || decoded.chargedPixels > 2 * PrintDialog::picturePixelBudget
                     || decoded.chargedPixels < decoded.decodedPixels
                     || decoded.paintedPixels > PictureBudget::paintBudget)
                outcome = QStringLiteral("decoded a file %1 times, %2 pixels (%3 charged, %4 painted)")
                              .arg(decoded.mostDecodesOfAFile())
                              .arg(decoded.decodedPixels)
                              .arg(decoded.chargedPixels)
                              .arg(decoded.paintedPixels);
            else if (capture.errorCount() == 0 && !QFile::exists(pdf))
                outcome = QStringLiteral("neither filled nor refused with a box");
            else if (const int breaks = int(c.text.count(QLatin1String("${page_break}")));
                     capture.errorCount() == 0 && PopplerTools::available() && PopplerTools::pageCount(pdf) <= breaks)
                outcome = QStringLiteral("printed %1 pages for %2 page breaks")
                              .arg(PopplerTools::pageCount(pdf))
                              .arg(breaks);
        }
        openedRunsManager.closeAllRuns();
        return outcome;
    }

private:
    QTemporaryDir folder;
    QDir reportFolder;
    std::unique_ptr<ProjectDatabaseFixture> database;
    std::unique_ptr<RecalcTestSchema> schema;
    QStringList runFiles;
};

// A child running some of the cases, started again after the one that hung or crashed.
struct Worker_t
{
    std::unique_ptr<QProcess> process;
    QStringList cases; // not yet ended
    QString current;   // begun, not ended
    QElapsedTimer sinceBegin;
    QByteArray buffer;
};

} // namespace

class TestTemplateGenerator : public QObject
{
    Q_OBJECT

private:
    QStringList failures;
    int passed = 0;
    qint64 slowestMs = 0;
    QString slowest;

    void fail(QString failure)
    {
        // A fixed case with what it stands for.
        if (failure.startsWith(QLatin1String("fixed "))) {
            const int number = failure.section(QLatin1Char(' '), 1, 1).section(QLatin1Char(':'), 0, 0).toInt();
            failure.insert(failure.indexOf(QLatin1Char(':')),
                           QStringLiteral(" (%1)").arg(fixedCases().value(number).first));
        }
        qInfo().noquote() << "failed:" << failure;
        failures.append(failure);
    }

    void start(Worker_t& worker)
    {
        worker.process = std::make_unique<QProcess>();
        worker.process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        TestUtil::startChildFunction(*worker.process, childVariable, worker.cases.join(QLatin1Char(';')),
                                     QStringLiteral("casesChild"));
        worker.current.clear();
        worker.buffer.clear();
    }

    // Reads what the child told; false once it has nothing left to do.
    void read(Worker_t& worker)
    {
        worker.buffer += worker.process->readAllStandardOutput();
        for (qsizetype end; (end = worker.buffer.indexOf('\n')) >= 0;) {
            const QString line = QString::fromUtf8(worker.buffer.left(end));
            worker.buffer.remove(0, end + 1);
            if (line.startsWith(QLatin1String("begin "))) {
                worker.current = line.mid(6);
                worker.sinceBegin.start();
            } else if (line.startsWith(QLatin1String("end "))) {
                const QString name = line.mid(4).section(QLatin1Char('|'), 0, 0);
                const QString outcome = line.section(QLatin1Char('|'), 1);
                worker.cases.removeOne(name);
                worker.current.clear();
                if (outcome.startsWith(QLatin1String("ok"))) {
                    ++passed;
                    // "ok <ms> ms <kB> kB": the slowest, to set the hang guard by.
                    const qint64 ms = outcome.section(QLatin1Char(' '), 1, 1).toLongLong();
                    if (ms > slowestMs) {
                        slowestMs = ms;
                        slowest = name;
                    }
                } else
                    fail(name + QStringLiteral(": ") + outcome);
            }
        }
    }

    // After a child ended or was killed: its current case failed, the rest go on in a new one.
    void restart(Worker_t& worker, const QString& why)
    {
        read(worker);
        if (!worker.current.isEmpty()) {
            fail(worker.current + QStringLiteral(": ") + why);
            worker.cases.removeOne(worker.current);
        } else if (!worker.cases.isEmpty()) {
            // It ended before it began a case: no case is to blame, none is run again.
            fail(worker.cases.join(QStringLiteral(", ")) + QStringLiteral(": the child could not start"));
            worker.cases.clear();
        }
        worker.process.reset();
        if (!worker.cases.isEmpty())
            start(worker);
    }

private slots:
    // Every case fills, or is refused with a box, in time and memory.
    void generatedTemplates()
    {
        // The children count the pages of what they print with it.
        if (!PopplerTools::available()) {
            if (TestUtil::missingToolFails())
                QFAIL("poppler-utils are not installed: the page counts cannot be checked");
            qWarning("poppler-utils are not installed: the page counts are not checked");
        }
        QStringList names;
        for (int i = 0; i < fixedCases().size(); ++i)
            names.append(QStringLiteral("fixed %1").arg(i));
        for (quint32 seed : seeds())
            names.append(QStringLiteral("seed %1").arg(seed));
#if defined(__SANITIZE_ADDRESS__)
        // The sanitized suites run side by side already.
        const int workers = 1;
#else
        // Two cores a child: a fill writes its picture files on another thread meanwhile.
        const int workers = std::clamp(QThread::idealThreadCount() / 2, 1, 4);
#endif
        std::vector<Worker_t> pool(workers);
        for (int i = 0; i < names.size(); ++i)
            pool[i % workers].cases.append(names.at(i));
        for (Worker_t& worker : pool)
            if (!worker.cases.isEmpty())
                start(worker);
        // A case that took longer than this hangs; the child is killed.
        const qint64 patience = TestUtil::hangBoundMs(cpuBoundMs) + 30000;
        QElapsedTimer total;
        total.start();
        for (;;) {
            bool running = false;
            for (Worker_t& worker : pool) {
                if (!worker.process)
                    continue;
                running = true;
                worker.process->waitForReadyRead(20);
                read(worker);
                if (worker.process->state() == QProcess::NotRunning) {
                    const bool crashed
                        = worker.process->exitStatus() != QProcess::NormalExit || worker.process->exitCode() != 0;
                    restart(worker,
                            crashed ? QStringLiteral("the child crashed (exit %1)").arg(worker.process->exitCode())
                                    : QStringLiteral("the child ended"));
                    if (!crashed && worker.cases.isEmpty())
                        worker.process.reset();
                } else if (!worker.current.isEmpty() && worker.sinceBegin.elapsed() > patience) {
                    worker.process->kill();
                    worker.process->waitForFinished();
                    restart(worker, QStringLiteral("still running after %1 ms").arg(patience));
                }
            }
            if (!running)
                break;
        }
        qInfo("%d passed, %d failed of %d cases in %lld ms, the slowest %s in %lld ms", passed, int(failures.size()),
              int(names.size()), total.elapsed(), qPrintable(slowest), slowestMs);
        QVERIFY2(failures.isEmpty(), qPrintable(failures.join(QLatin1Char('\n'))));
    }

    void casesChild()
    {
        const QString asked = qEnvironmentVariable(childVariable);
        if (asked.isEmpty())
            QSKIP("runs only as the child of generatedTemplates");
#if !defined(__SANITIZE_ADDRESS__)
        // ASan's shadow needs more than any limit a case may have.
        rlimit limit{childAddressSpace, childAddressSpace};
        QCOMPARE(::setrlimit(RLIMIT_AS, &limit), 0);
#endif
        // The fill's debug lines would quote texts of a megabyte.
        QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false"));
        ChildRunner runner;
        QVERIFY(runner.setUp());
        for (const QString& name : asked.split(QLatin1Char(';'))) {
            std::printf("begin %s\n", qPrintable(name));
            std::fflush(stdout);
            qint64 ms = 0, kb = 0;
            const Case_t c = caseOf(name);
            // To look at a case: its template and runs into that folder.
            if (const QString dump = qEnvironmentVariable("VARNIX_TEMPLATE_DUMP"); !dump.isEmpty()) {
                QFile file(QDir(dump).filePath(QString(name).replace(QLatin1Char(' '), QLatin1Char('_')) + ".html"));
                QStringList runs;
                for (int run : c.runs)
                    runs << QString::number(run);
                if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
                    file.write(
                        QStringLiteral("<!-- runs %1 -->\n%2").arg(runs.join(QLatin1Char(',')), c.text).toUtf8());
            }
            const QString failure = runner.run(c, &ms, &kb);
            std::printf("end %s|%s\n", qPrintable(name),
                        qPrintable(failure.isEmpty() ? QStringLiteral("ok %1 ms %2 kB").arg(ms).arg(kb) : failure));
            std::fflush(stdout);
        }
    }
};

VARNIX_TEST_MAIN(TestTemplateGenerator)
#include "tst_templategenerator.moc"

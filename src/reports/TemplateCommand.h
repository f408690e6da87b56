#pragma once
// How a "${...}" command is found in a template text and split into words. The
// report engine, the mail templates and the result-screen page share it; each
// decides itself what a faulty or unknown command means.

#include <QString>
#include <QStringList>

class TemplateCommand
{
public:
    enum Search {
        NoCommand,   // no "${" at or after the start
        Found,       // a command from "${" to its "}"
        Unterminated // a "${" without a "}" after it
    };

    // Looks for the next command from `from` on. `opening` receives the index of
    // its "${" (also when unterminated), `closing` the index of its "}".
    static Search find(const QString& text, qsizetype from, qsizetype* opening, qsizetype* closing);

    // Splits at whitespace outside double quotes, keeping empty words, then
    // drops every double quote. An empty text gives one empty word.
    static QStringList splitWords(const QString& commandText);

    // Decimal integer word at `index`; the default when absent or not a number.
    static int intArgument(const QStringList& words, int index, int defaultValue);
    // As intArgument, but a negative number reads as 0 (print ids, pages).
    static int indexArgument(const QStringList& words, int index, int defaultValue);

    // Far beyond any real template (a few KiB, tables three deep). Qt's rich-text
    // layout recurses once per nested table and runs out of stack on thousands
    // of them, and takes minutes over megabytes: such texts never reach it. Its
    // time grows about threefold with each level of nested tables once they
    // cross pages: five levels with every length at its largest lay out in a
    // tenth of a second, ten took minutes. Its parser's time grows with the
    // square of the depth of nested elements (20000 take seconds), and so
    // with the number of pictures and of list items (5000 take seconds), and
    // it builds every row of a table as wide as its widest (1000 rows under
    // one of 1000 cells took 8 s from 9 KiB).
    // Text that changes script or direction every few characters costs the
    // shaping and the printing about 6 µs a byte however it is laid out
    // (a megabyte: 6 s); at the size limit such a template fills in half a
    // second. Larger ones are refused with a message, and the editor still
    // opens them.
    // The text checks read the markup as the parser does (see TagScanner)
    // and nest it as the parser does (MarkupNesting); DocumentStructure
    // checks the same limits again on what it built.
    static constexpr qint64 maxTemplateBytes = qint64(64) << 10;
    static constexpr int maxTableNesting = 5;
    static constexpr int maxElementNesting = 256;
    static constexpr int maxElements = 2000;
    static constexpr qint64 maxTableCells = 10000;
    // Every command that places a table (run, result, legend and XY tables)
    // has its table written, and for the run and result tables fitted, to its
    // place: ten run tables took 17 s, 990 result tables 23 s. Now each
    // costs some 30 ms of the fill on a slow machine, twice that for each
    // table around it (a command counts so: one at the top, two in a table,
    // four in a table in a table): 32 leave room for the rest of a report.
    static constexpr int maxFrameCommands = 32;
    // The template as the parser will read it, each report command standing
    // for the markup it adds (a table, a picture), so that a tag split around
    // a command is whole; `frameCost` receives the weight of the commands
    // that place a table where they stand (depthWeight).
    static QString standIn(const QString& text, qint64* frameCost);
    // Text costs the layout more inside tables (the cells of nested tables are
    // laid out several times over) and in larger or wider-spaced type: 60000
    // characters of changing scripts four tables deep took 3 s. What a report
    // holds is bounded by its cost (DocumentStructure): a character counts
    // once at the top, twice for each table around it, and by the square of
    // its type's size (as Qt sizes it) over 16 px. A paragraph, and a line
    // break, counts as the line it takes (the first paragraph of a cell comes
    // with the cell): the print draws a table cell's lines again for each
    // page it crosses, and 50000 empty lines in one cell took minutes.
    static constexpr qint64 maxTextCost = 4 * maxTemplateBytes;
    static constexpr int lineCost = 64;
    // Qt matches every rule of a style sheet against every element it may
    // apply to (a rule whose last part names an element only against those),
    // walking the element's ancestors for each: one rule ".q *" over 250
    // nested elements and 1700 elements took 0.8 s to parse, ten 8 s; a
    // descendant rule walks all of them for each, any rule some of them. An
    // element d elements deep counts 16 (d + 1) for each rule, and (d + 1)^2
    // more for each rule with a descendant part; 2^26 parse in half a second
    // (32 run tables of 8 runs, each with its style sheet, reach it). The
    // rules of the sheets the HTML links or imports count alike, and each of
    // their characters 16 besides: each piece that links one reads it again.
    static constexpr qint64 maxStyleCost = qint64(1) << 26;
    // What report HTML holds as the parser nests it (MarkupNesting), read in one scan.
    struct Markup_t
    {
        int tableNesting = 0;
        int elementNesting = 0;
        int elements = 0;
        qint64 tableCells = 0;
        qint64 tableCellCost = 0;
        qint64 styleCost = 0; // by maxStyleCost
    };
    // `depth`: the tables around the text; `linkedSheets`: the style sheets
    // it links and imports (LinkedStyleSheets).
    static Markup_t measure(const QString& text, int depth = 0, const QStringList& linkedSheets = {});
    // The weight of what stands inside `tables` tables: each doubles it.
    static qint64 depthWeight(int tables);
    // The deepest nesting of <table> elements (one left open counts as open to the end).
    static int tableNesting(const QString& text);
    // The deepest nesting of elements as the parser nests them, by
    // MarkupNesting::depth; comments and declarations hold no elements,
    // <style> and <script> do.
    static int elementNesting(const QString& text);
    // The number of elements (start tags, outside comments and declarations).
    static int elementCount(const QString& text);
    // The cells the parser builds for the tables: rows times the columns of
    // the widest row (its cells' column spans added up), for each table. The
    // tables the commands write count too, as they are written.
    static qint64 tableCells(const QString& text);
    // A cell costs the layout more the deeper its table nests (4000 cells took
    // 0.5 s at the top, 1.7 s five tables deep): the limit counts a cell of a
    // table at `level` (1 at the top) 2^(level - 1) times.
    static qint64 cellCost(qint64 cells, int level);
    // The cost of the text's table cells, the text standing inside `depth` tables.
    static qint64 tableCellCost(const QString& text, int depth = 0);

    enum Limit {
        TableNestingLimit,
        ElementNestingLimit,
        ElementLimit,
        TableCellLimit,
        FrameCommandLimit,
        TextLimit,
        StyleLimit
    };
    // Why HTML is refused by the limits on its markup (size aside), naming `sourceName`.
    static QString markupRefusal(const Markup_t& markup, const QString& sourceName);
    // The message for a template `sourceName` beyond `limit`.
    static QString limitRefusal(Limit limit, const QString& sourceName);
    // Why a template text is refused, naming `sourceName`; empty when it is not.
    // `byteSize` is the file's size when known (else the text's length counts).
    static QString refusal(const QString& text, const QString& sourceName, qint64 byteSize = -1);

    // Lengths far beyond any page (a cellpadding of 10^7 takes the layout minutes
    // over thousands of pages) are laid out at the largest sane value instead:
    // the table attributes cellpadding, cellspacing, border, width and height
    // (any number Qt reads there: signed, with an exponent, "inf" or "nan"),
    // and the lengths in style attributes and <style> elements (not inside
    // url(), strings or comments). Returns what was changed, one
    // "name=value → value" entry each; the text is changed in place.
    static constexpr double maxLengthPixels = 2000;
    static QStringList clampLengths(QString& text);
    // The message for what clampLengths changed in the template `sourceName`.
    static QString clampNotice(const QStringList& changes, const QString& sourceName);
};

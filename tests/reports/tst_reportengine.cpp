/*
 * Runs report templates through the editor and a print preview on a PDF printer, then checks the
 * messages, the laid-out document and the printed pages. A typical test writes its template with
 * editorFor, fills a ReportTestSource with runs and widgets, connects both through a ReportFill
 * and calls paint(), which sends the preview's own paint request. A refused template must leave an
 * empty document and no PDF; an accepted one must print. Templates that name FIFOs or devices run
 * beside a FifoReleaser or in a child process with limits, so that a blocked or endless read
 * becomes a failure. The tests share the loaded runs, the temporary folder and the template files
 * in the settings folder, so initTestCase has to succeed first and the tests must run one after
 * the other.
 */
#include "../projects/ProjectDatabaseFixture.h"
#include "PopplerTools.h"
#include "ReportTestSource.h"
#include "RunFileFixture.h"
#include "TestMain.h"
#include "TestUtil.h"

#include "app/MySettings.h"
#include "lib/MessageCapture.h"
#include "lib/Units.h"
#include "reports/PrintDialog.h"
#include "reports/ReportEditor.h"
#include "reports/TemplateCommand.h"
#include "runs/RunData.h"

#include <QElapsedTimer>
#include <QFile>
#include <QPrinter>
#include <QScopeGuard>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextImageFormat>
#include <qcustomplot.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// Replaces the whole file with the text in UTF-8. False means that the file could not be opened;
// the file is closed when the function returns, so a reader may open it right afterwards.
bool writeTextFile(const QString& path, const QString& text)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    file.write(text.toUtf8());
    return true;
}

// Compares channel by channel, with the tolerance included: at 50, a pixel of (205, 50, 50) still
// counts as pure red and (204, 0, 0) does not. The slack is needed because rendering a PDF page
// blends the colours at edges.
bool nearColor(QRgb pixel, QColor color, int tolerance = 50)
{
    return qAbs(qRed(pixel) - color.red()) <= tolerance && qAbs(qGreen(pixel) - color.green()) <= tolerance
        && qAbs(qBlue(pixel) - color.blue()) <= tolerance;
}

// Counts the pixels near a colour, which turns "is it printed, and how large" into a number. The
// tests compare it with an area computed from millimetres and the page's dpi, or with 0 when the
// colour must be absent.
int countNear(const QImage& image, QColor color)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += nearColor(image.pixel(x, y), color) ? 1 : 0;
    return count;
}

// Walks the blocks in document order and collects the format of each image fragment. A test can
// therefore index the result in the order of the picture commands in its template; a command that
// inserted nothing leaves no entry.
QList<QTextImageFormat> documentImages(QTextDocument* document)
{
    QList<QTextImageFormat> images;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            if (format.isImageFormat())
                images.append(format.toImageFormat());
        }
    }
    return images;
}
// Turns a reader blocked on a FIFO into a failure instead of a hang: from
// `patience` on it opens the FIFO for writing whenever a reader waits there and
// closes it again, so the reader sees an empty file and the test goes on.
class FifoReleaser
{
public:
    // The path is encoded once here, because the thread passes it to the system call again and
    // again. The thread captures this, so the object has to stay where it was built until the
    // destructor has joined the thread.
    FifoReleaser(const QString& fifo, std::chrono::milliseconds patience)
        : path(QFile::encodeName(fifo))
    {
        // Started in the body, when the mutex, the condition and the flags it uses are
        // constructed. Assigning it in the initialiser list would tie it to the order in which the
        // members are declared.
        thread = std::thread([this, patience] {
            std::unique_lock<std::mutex> lock(mutex);
            // The predicate makes this return true only when the destructor asked to stop, so a
            // test that finishes within the patience ends the thread without the FIFO ever being
            // opened and the count stays 0.
            if (wake.wait_for(lock, patience, [this] { return stopping; }))
                return;
            while (!stopping) {
                // Without O_NONBLOCK this open would itself wait for a reader, and the
                // destructor's join would then hang. With it, the call fails at once while nobody
                // has the FIFO open for reading.
                const int fd = ::open(path.constData(), O_WRONLY | O_NONBLOCK); // fails while no reader waits
                if (fd >= 0) {
                    ::close(fd);
                    // A successful open proves that a reader was there after the patience ran out.
                    // Closing the descriptor without writing gives that reader an end of file, so
                    // its read returns no data instead of waiting.
                    ++released;
                }
                // Polls about 50 times a second, because one template may open the FIFO more than
                // once. The wait gives up the mutex, so the destructor can set the flag and end
                // the loop without waiting out the 20 ms.
                wake.wait_for(lock, std::chrono::milliseconds(20), [this] { return stopping; });
            }
        });
    }
    // The flag is set under the mutex, so the thread cannot miss it between testing its predicate
    // and going to sleep. The join then keeps the members alive until the thread has left them.
    ~FifoReleaser()
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            stopping = true;
        }
        wake.notify_all();
        thread.join();
    }
    // How often a reader had waited longer than the patience.
    int releasedReaders() const { return released; }

private:
    QByteArray path;
    std::mutex mutex;
    std::condition_variable wake;
    bool stopping = false;
    // Atomic because the test reads the count from its own thread while the loop may still be
    // running, and releasedReaders does not take the mutex.
    std::atomic<int> released{0};
    std::thread thread;
};
} // namespace

namespace {

// A row of linkedStyleSheets: the HTML between two paragraphs, and the tag
// and the cause the refusal names (no tag: the report fills without a box).
struct LinkedSheetRow_t
{
    // Name of the test row. It is a byte array because linkedStyleSheets_data hands its characters
    // to QTest::newRow, which takes a C string.
    QByteArray tag;
    QString html;
    // Empty for rows that must print. linkedStyleSheetsChild uses it as the switch between the two
    // outcomes: no message and a PDF, or one error and no PDF.
    QString refusedTag;
    QString reason;
};

// Builds the same list in the same order at each call. That matters because the parent process
// passes a row to its child only as an index, and the child looks it up in a list it builds anew.
QList<LinkedSheetRow_t> linkedSheetRows()
{
    const QString link = QStringLiteral("<link rel=\"stylesheet\" type=\"text/css\" href=\"%1\">");
    const QString linkTag = QStringLiteral("<link href=\"%1\">");
    const QString notRegular = QStringLiteral("is not a regular file");
    QList<LinkedSheetRow_t> rows;
    // Four ways to reach something that is not a regular file: a device by its path, a symbolic
    // link to it in the report folder, a file URL, and a FIFO. All four must be refused for the
    // same cause.
    for (const char* href : {"/dev/zero", "zero.css", "file:///dev/zero", "pipe.css"})
        rows.append({href, link.arg(QLatin1String(href)), linkTag.arg(QLatin1String(href)), notRegular});
    // linkedStyleSheetsChild creates big.css with 100 << 20 bytes, which is the 100 MiB the
    // message has to name.
    rows.append({"big.css", link.arg(QStringLiteral("big.css")), linkTag.arg(QStringLiteral("big.css")),
                 QStringLiteral("is too large (100 MiB")});
    // Here the refusal quotes an @import instead of a <link>. The row at "url()" below expects the
    // same quoted spelling, so the message is written from the name that was read and not copied
    // from the template.
    rows.append({"@import of a FIFO", QStringLiteral("<style>@import \"pipe.css\";</style>"),
                 QStringLiteral("@import \"pipe.css\""), notRegular});
    rows.append({"@import url() of a device", QStringLiteral("<style>@import url(/dev/zero);</style>"),
                 QStringLiteral("@import \"/dev/zero\""), notRegular});
    rows.append({"@import of 100 MiB", QStringLiteral("<style>@import 'big.css';</style>"),
                 QStringLiteral("@import \"big.css\""), QStringLiteral("is too large (100 MiB")});
    // The <link> itself points to a small regular file; the fault lies one level down. The message
    // must name the inner @import, since that is the line the user has to change.
    rows.append({"a linked sheet importing a FIFO", link.arg(QStringLiteral("imports.css")),
                 QStringLiteral("@import \"pipe.css\""), notRegular});
    // Neither row may be refused: a link that is no style sheet is left alone, and a sheet that
    // does not exist is simply not applied.
    rows.append({"icon link", QStringLiteral("<link rel=\"icon\" href=\"icon.png\">"), QString(), QString()});
    rows.append({"missing sheet", link.arg(QStringLiteral("missing.css")), QString(), QString()});
    // Each sheet alone is small: the box names the total as the cause, not the sheet.
    QString imports = QStringLiteral("<style>@import \"filler.css\";");
    // The changing query makes 1000 different names for one file. By file sizes, filler.css takes
    // 53248 + 6 = 53254 bytes and 877 imports of 14 bytes bring that to 65532, still within 65536;
    // the next one passes it. The expected tag stops at the question mark, so the row does not
    // depend on which import is named.
    for (int i = 0; i < 1000; ++i)
        imports += QStringLiteral("@import \"small.css?%1\";").arg(i);
    // The row checks the cause as well as the tag: a single sheet of 14 bytes is far below the
    // cap, so a message that called it too large would mislead the user.
    rows.append({"1 000 imports of a 14-byte sheet after one of 52 KiB", imports + QStringLiteral("</style>"),
                 QStringLiteral("@import \"small.css?"),
                 QStringLiteral("its 14 bytes would take the style sheets past the 64 KiB they may take together")});
    // 30 000 bytes read, not the 90 000 of their text in UTF-8.
    rows.append({"a 30 KB Latin-1 sheet and a 12-byte one",
                 link.arg(QStringLiteral("latin1.css")) + link.arg(QStringLiteral("twelve.css")), QString(),
                 QString()});
    return rows;
}

// The environment variable that carries the row index from linkedStyleSheets to its child. When it
// is unset, linkedStyleSheetsChild skips itself, which is what happens in an ordinary run of the
// whole program.
const char* const linkedSheetVariable = "VARNIX_LINKED_SHEET_ROW";
// Far above what a report takes, far below what a device read whole takes.
#if defined(__SANITIZE_ADDRESS__)
// The sanitizer's shadow memory takes more than any such limit.
constexpr qint64 childAddressSpace = 0;
#else
// 3 GiB. The cast comes before the shift because 3 << 30 does not fit a 32-bit int.
constexpr qint64 childAddressSpace = qint64(3) << 30;
#endif

} // namespace

// One paint request of a preview on a PDF printer, as the preview sends it.
struct ReportFill
{
    // Declared before the dialog, so it is destroyed after it: the dialog keeps a pointer to this
    // printer.
    std::unique_ptr<QPrinter> printer;
    std::unique_ptr<PrintDialog> dialog;

    // Builds the printer completely before the dialog and the connection exist, so that the first
    // paint request already sees the A4 page, the orientation and the output file. The orientation
    // decides which of the template's two files the editor reads.
    ReportFill(ReportEditor& editor, const QString& pdf, QPageLayout::Orientation orientation = QPageLayout::Portrait)
    {
        printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(pdf);
        printer->setPageSize(QPageSize(QPageSize::A4));
        printer->setPageOrientation(orientation);
        dialog = std::make_unique<PrintDialog>(printer.get());
        // Sender and receiver live in the same thread, so the slot runs directly inside the emit
        // and paint() returns only when the fill is over.
        QObject::connect(dialog.get(), &QPrintPreviewDialog::paintRequested, &editor,
                         &ReportEditor::slot_fillPrinterDialog);
    }
    // Emits the signal without showing the dialog. Tests call it twice to stand for the preview
    // and the print that follows; the printer may be changed between the calls.
    void paint() { emit dialog->paintRequested(printer.get()); }
    // Runs of white space, paragraph breaks included, become one blank, and the ends are trimmed.
    // Two paragraphs "A" and "B" therefore compare as "A B", and a test need not know how the
    // document breaks its blocks.
    QString text() const { return dialog->document()->toPlainText().simplified(); }
};

// Qt Test calls the private slots in the order of their declaration, with initTestCase first and
// cleanupTestCase last wherever they stand. A slot ending in _data supplies the rows for the slot
// of the same name, which then runs once for each row.
class TestReportEngine : public QObject
{
    Q_OBJECT

private:
    // Held by pointer so that initTestCase can build it when the tests start and cleanupTestCase
    // can drop it while the test object still exists.
    std::unique_ptr<ProjectDatabaseFixture> database;
    QTemporaryDir dir;
    // The two runs that templates address by number: 0 is "Run <A>" and 1 is "Second". Numbers
    // from 2 on are therefore beyond the loaded runs. The objects belong to the test object
    // through their QObject parent.
    QList<RunData*> runs;
    int pdfCounter = 0;

    // Counts up before use, so each call gives a path that no earlier fill wrote. That is what
    // lets a test read "the PDF does not exist" as "this fill printed nothing".
    QString nextPdf() { return dir.filePath(QStringLiteral("report%1.pdf").arg(++pdfCounter)); }

    // Writes a minimal run file, lets the caller add or replace fields, and loads it. The name
    // serves both as the file name and as the run's name field, so two runs of one name would
    // share a file.
    RunData* makeRun(const QString& name, const std::function<void(RunFileFixture&)>& extra)
    {
        const QString path = dir.filePath(name + QStringLiteral(".h5"));
        {
            // The block ends the writer's life before RunData opens the same path, so the run is
            // read from a finished file.
            RunFileFixture f(path);
            f.writeMinimalRun();
            f.writeText("/runInfo", "name", name.toUtf8());
            extra(f);
            f.close();
        }
        auto* run = new RunData(path, this);
        // These calls return true on failure. The short circuit stops at the first one that fails,
        // and the caller gets a null pointer it has to check.
        if (run->openFile() || run->loadRunInfo() || run->loadProjectInfo())
            return nullptr;
        return run;
    }

    // The template "t" with these texts and an editor on it.
    std::unique_ptr<ReportEditor> editorFor(const QString& portrait, const QString& landscape = QString())
    {
        // The folder lies below the settings folder, where the editor looks for its templates, and
        // it is shared by all tests. Files that a test leaves there are still present for the next
        // one.
        const QDir folder(MySettings::instance().settingsDir.filePath(QStringLiteral("report")));
        QDir().mkpath(folder.path());
        // Both files are written each time, the landscape one empty unless a text is given.
        // Otherwise a landscape fill could pick up the text of an earlier test.
        if (!writeTextFile(folder.filePath(QStringLiteral("report_t_portrait.html")), portrait)
            || !writeTextFile(folder.filePath(QStringLiteral("report_t_landscape.html")), landscape))
            return nullptr;
        auto editor = std::make_unique<ReportEditor>();
        editor->setCurrentTemplate(QStringLiteral("t"));
        // Reads the name back, because selecting a template has no result to test here. A null
        // return makes the caller's QVERIFY stop the test before anything is painted.
        if (editor->currentTemplate() != QLatin1String("t"))
            return nullptr;
        return editor;
    }

    // Gives the source the widgets that the templates ask for by kind and print id. Several
    // expectations rest on the gaps: there is no main graph 2, and user graph 3 is the one that
    // graphsWithoutPlotGiveNothing expects to yield no picture.
    void fillSource(ReportTestSource& source)
    {
        for (RunData* run : runs)
            source.addRun(run);
        source.addWidget(AbstractReportSource::MainGraph, 0);
        source.addWidget(AbstractReportSource::UserGraph, 0);
        source.addWidget(AbstractReportSource::ColorMap, 0);
        source.addWidget(AbstractReportSource::MainGraph, 1, true, QStringLiteral("legend1"));
        source.addWidget(AbstractReportSource::UserGraph, 3, false, QStringLiteral("userlegend3"));
        source.addWidget(AbstractReportSource::ResultTable, 0, false, QStringLiteral("results0"));
        source.addWidget(AbstractReportSource::ResultTable, 1, false, QStringLiteral("results1"));
        source.addWidget(AbstractReportSource::XYTable, 0, false, QStringLiteral("xy0"));
        // Holds a table within a table, so one command adds two levels of nesting.
        // refusedTemplates places it inside tables that are one short of the limit.
        source.addWidget(AbstractReportSource::ResultTable, 5, false,
                         QStringLiteral("<table><tr><td><table><tr><td>r</td></tr></table></td></tr></table>"));
        // 20 rows of 20 cells, which is 400 cells for one command. The rows about the cell limit
        // divide the limit by this 400, so changing the size here means changing those divisors
        // too.
        source.addWidget(AbstractReportSource::ResultTable, 6, false,
                         QStringLiteral("<table>")
                             + (QStringLiteral("<tr>") + QStringLiteral("<td>r</td>").repeated(20)).repeated(20)
                             + QStringLiteral("</table>"));
    }

private slots:
    void cleanupTestCase() { database.reset(); }

    void initTestCase()
    {
        // The field catalogues are the program's own, over a real database.
        database = std::make_unique<ProjectDatabaseFixture>();
        database->buildModels();
        QVERIFY(runListModel && projectListModel);
        QVERIFY(dir.isValid());
        // Run 0 carries the values that templates ask for. The brackets and the ampersand in its
        // name and brand show whether field values are escaped, and the project id 7 is the base
        // name of the picture file that pictures() saves.
        runs.append(makeRun(QStringLiteral("Run <A>"), [](RunFileFixture& f) {
            f.writeText("/projectInfo", "brand", "Brand & <Co>");
            f.writeInt32("/projectInfo", "id", 7);
            f.writeDouble("/runInfo", "ambientTemperature", 293.15);
            f.writeInt32("/runInfo", "favourite", 1);
        }));
        // Run 1 has no temperature, no favourite flag and no project id, so it is the run for
        // "never set" and for the placeholder picture.
        runs.append(makeRun(QStringLiteral("Second"),
                            [](RunFileFixture& f) { f.writeText("/projectInfo", "brand", "Other"); }));
        // A null entry means that a run could not be loaded. Stopping here spares the later tests,
        // which hand these pointers to their sources unchecked.
        QVERIFY(runs.at(0) && runs.at(1));
    }

    // Each message starts with a position in the template, counted from 0 at the command's name:
    // in "ab${color_map}" the name starts at 4, after two letters and the two characters that open
    // the command.
    void stops_data()
    {
        QTest::addColumn<QString>("templateText");
        QTest::addColumn<QString>("message");
        const QString usage = QStringLiteral(". Usage: ${%1 width,height dpi printID}");
        QTest::newRow("graph without size, first pass")
            << QStringLiteral("<p>x</p>${main_graph}")
            << QStringLiteral("10 main_graph syntax error") + usage.arg("main_graph");
        QTest::newRow("colour map without size")
            << QStringLiteral("ab${color_map}") << QStringLiteral("4 color_map syntax error") + usage.arg("color_map");
        // A star is an error for a graph, though picture commands accept it: an image file has an
        // aspect ratio to compute the other side from.
        QTest::newRow("star in a graph size")
            << QStringLiteral("<p>ok</p>${main_graph 190,*}")
            << QStringLiteral("11 main_graph size syntax error") + usage.arg("main_graph");
        // Negative sides stop the report, while a side of 0 does not, as a row of
        // graphResolution_data shows.
        QTest::newRow("negative graph side")
            << QStringLiteral("${user_graph -5,10 96}")
            << QStringLiteral("2 user_graph size syntax error") + usage.arg("user_graph");
        QTest::newRow("field without key") << QStringLiteral("${run_info 0}")
                                           << QStringLiteral("2 run_info syntax error. Usage: ${run_info runNumber "
                                                             "keyName unitOverride}");
        QTest::newRow("unknown run key") << QStringLiteral("${run_info 0 noSuchKey}")
                                         << QStringLiteral("2 run_info key not found noSuchKey");
        // The key "name" is known to run_info, so this row shows that the two commands look their
        // keys up in separate catalogues.
        QTest::newRow("run key asked of the project")
            << QStringLiteral("A ${project_info 1 name}") << QStringLiteral("4 project_info key not found name");
        QTest::newRow("img without size")
            << QStringLiteral("${img x.png}") << QStringLiteral("2 img syntax error. Usage: ${img path width,height}");
        QTest::newRow("project picture without size") << QStringLiteral("${project_picture 0}")
                                                      << QStringLiteral("2 project_picture syntax error. Usage: "
                                                                        "${project_picture runNumber width,height}");
        QTest::newRow("background without path") << QStringLiteral("${background_image}")
                                                 << QStringLiteral("2 background_image syntax error. Usage: "
                                                                   "${background_image path page}");
        // Here the position is that of the opening itself, not of a name: 11 characters of bold
        // text, 12 of the run table command and one blank put it at 24. The commands before it are
        // valid, and still nothing may be printed.
        QTest::newRow("unterminated after good commands")
            << QStringLiteral("<b>good</b>${run_table} ${img") << QStringLiteral("24 Error parsing file");
    }

    // A stop has to undo everything: one message, no text in the document, none pending, no
    // background and no file. An exact count of one also shows that the fill does not go on to
    // report further faults.
    void stops()
    {
        QFETCH(QString, templateText);
        QFETCH(QString, message);
        auto editor = editorFor(templateText);
        QVERIFY(editor);
        ReportTestSource source;
        fillSource(source);
        editor->setReportSource(&source);
        const QString pdf = nextPdf();
        ReportFill fill(*editor, pdf);
        // Something of an earlier fill that must not survive the stop.
        fill.dialog->setBackgroundImage(QImage(4, 4, QImage::Format_RGB32), 0);
        // Created after the editor and the dialog, so the count covers what the paint request
        // itself reports.
        MessageCapture capture;
        fill.paint();
        QCOMPARE(capture.errorCount(), 1);
        QCOMPARE(capture.lastText(), message);
        QCOMPARE(fill.dialog->document()->toPlainText(), QString());
        // Text already gathered for the document but not yet inserted must go as well, or a later
        // paint would print it.
        QCOMPARE(fill.dialog->pendingText(), QString());
        QVERIFY(fill.dialog->backgrounds().isEmpty());
        QVERIFY2(!QFile::exists(pdf), "a stopped fill painted");
    }

    // Texts that would crash or freeze Qt's rich-text layout never reach it.
    void refusedTemplates_data()
    {
        QTest::addColumn<QString>("templateText");
        QTest::addColumn<QString>("reason"); // empty: the template is laid out
        const QString cell = QStringLiteral("<table><tr><td>");
        // The repeat count keeps the text within the size limit, so the nesting is the cause that
        // gets reported and not the size. The row after it nests exactly to the limit and must be
        // laid out, which fixes the limit as inclusive.
        QTest::newRow("unclosed tables up to the size limit")
            << cell.repeated(TemplateCommand::maxTemplateBytes / cell.size()) << "nests tables deeper";
        QTest::newRow("unclosed tables at the limit") << cell.repeated(TemplateCommand::maxTableNesting) << QString();
        // Each level doubles the layout's time: 16 levels took a minute and more.
        QTest::newRow("closed tables one level deeper")
            << QStringLiteral("<table border=\"1\" cellpadding=\"3\"><tr><td>a</td><td>b</td></tr><tr><td>c</td><td>")
                    .repeated(TemplateCommand::maxTableNesting + 1)
                + QStringLiteral("</td></tr></table>").repeated(TemplateCommand::maxTableNesting + 1)
            << "nests tables deeper";
        // 60000 paragraphs of 19 characters make 1140000 bytes, above the 1048576 of a MiB.
        QTest::newRow("above 1 MiB") << QStringLiteral("<p>Brake torque</p>").repeated(60000) << "too large";
        // Each level multiplies the layout's time: ten at cellpadding 500 took a minute.
        QTest::newRow("ten nested tables with cellpadding 500")
            << QStringLiteral("<table cellpadding=\"500\"><tr><td>a</td><td>").repeated(10) + QStringLiteral("x")
                + QStringLiteral("</td></tr></table>").repeated(10)
            << "nests tables deeper";
        // The parser's time grows with the square of the depth: 100000 took over a minute.
        const int links = int(TemplateCommand::maxTemplateBytes / 8);
        // One pair of tags takes 7 bytes; dividing the limit by 8 leaves room for the "x" and
        // keeps the size from being the cause.
        QTest::newRow("nested links up to the size limit")
            << QStringLiteral("<a>").repeated(links) + QStringLiteral("x") + QStringLiteral("</a>").repeated(links)
            << "nests elements deeper";
        // Pictures and list items take the parser time with the square of their number.
        QTest::newRow("pictures beyond the limit")
            << QStringLiteral("<img src=\"logo.png\">").repeated(TemplateCommand::maxElements + 1) << "more than";
        // One paragraph of a megabyte took 3 s, one word of a megabyte 25 s.
        const auto paragraph = [](const QString& word, qint64 bytes) {
            // Fills one paragraph to the given number of bytes: 7 go to the tags, and the rest is
            // divided by the word's length in UTF-8, not in characters. For "Brake torque " and a
            // megabyte that is 1048569 / 13 = 80659 words, 1048574 bytes in all.
            return QStringLiteral("<p>%1</p>").arg(word.repeated((bytes - 7) / word.toUtf8().size()));
        };
        const qint64 megabyte = qint64(1) << 20;
        QTest::newRow("a paragraph of a megabyte") << paragraph("Brake torque ", megabyte) << "too large";
        QTest::newRow("a word of a megabyte") << paragraph("a", megabyte) << "too large";
        const qint64 limit = TemplateCommand::maxTemplateBytes;
        QTest::newRow("a paragraph at the size limit") << paragraph("Brake torque ", limit) << QString();
        // One unbroken word may bring up a notice about its length. That is why refusedTemplates
        // asks accepted rows only for no error, and not for no message.
        QTest::newRow("a word at the size limit") << paragraph("a", limit) << QString();
        // Each change of script or direction costs the shaping and printing most.
        QTest::newRow("scripts changing at the size limit")
            << paragraph(QStringLiteral("a\u05e9 "), limit) << QString();
        QTest::newRow("a word of direction marks at the size limit")
            << paragraph(QStringLiteral("a\u200f"), limit) << QString();
        // The parser reads tag names spelled with references or after a blank:
        // these took from 3 s to minutes without a box.
        const QString nestedClose = QStringLiteral("</td></tr></table>");
        // The references spell "t", "t" and "a", so all three names read "table" once decoded. A
        // check that searched the raw text for "<table" would count no nesting in them.
        for (const char* table : {"&#116;able", "&#x74;able", "t&#97;ble"})
            QTest::addRow("ten nested <%s> with cellpadding 500", table)
                << QStringLiteral("<%1 cellpadding=\"500\"><tr><td>a</td><td>").arg(QLatin1String(table)).repeated(10)
                    + QStringLiteral("x") + nestedClose.repeated(10)
                << "nests tables deeper";
        QTest::newRow("twenty nested <&#116;able>") << QStringLiteral("<&#116;able><tr><td>a</td><td>").repeated(20)
                + QStringLiteral("x")
                + nestedClose.repeated(20) << "nests tables deeper";
        // The blank after the bracket hides the tag from a plain search too. The items are never
        // closed, so the elements have to be counted by their opening tags.
        QTest::newRow("< li> 10900 times in one list")
            << QStringLiteral("<ul>") + QStringLiteral("< li>x").repeated(10900) + QStringLiteral("</ul>")
            << "more than";
        QTest::newRow("<&#108;i> 6000 times") << QStringLiteral("<ul>") + QStringLiteral("<&#108;i>").repeated(6000)
                + QStringLiteral("</ul>") << "more than";
        // The parser builds every row as wide as the widest: a million cells from 9 KiB.
        QTest::newRow("a thousand rows under one of a thousand cells") << QStringLiteral("<table><tr>")
                + QStringLiteral("<td>x").repeated(999)
                + QStringLiteral("<tr>").repeated(999) << "cells";
        // A picture command adds a picture as an <img> does.
        QTest::newRow("picture commands beyond the limit")
            << QStringLiteral("${img \"your logo.png\" 1,1}").repeated(TemplateCommand::maxElements + 1) << "more than";
        // Every command that places a table counts against one cap: 600 run tables took 18 s.
        // One inside a table counts twice: it lays that table out again.
        QTest::newRow("run tables at the limit") << QStringLiteral("<table><tr><td>${run_table}</td></tr></table>")
                                                        .repeated(TemplateCommand::maxFrameCommands / 2)
                                                 << QString();
        QTest::newRow("run tables in tables beyond the limit")
            << QStringLiteral("<table><tr><td>${run_table}</td></tr></table>")
                   .repeated(TemplateCommand::maxFrameCommands / 2 + 1)
            << "commands that place a table";
        QTest::newRow("run tables beyond the limit")
            << QStringLiteral("${run_table}").repeated(TemplateCommand::maxFrameCommands + 1) << "run tables";
        // 990 result tables took 23 s: every command that places a table counts.
        QTest::newRow("tables of every command beyond the limit")
            << QStringLiteral("${result_table 0}${xy_table}${main_graph_legend 1}${result_table_transposed 1}")
                   .repeated(TemplateCommand::maxFrameCommands / 4 + 1)
            << "commands that place a table";
        // The tables the commands write count as cells where they stand.
        QTest::newRow("result tables beyond the cell limit")
            << QStringLiteral("${result_table 6}").repeated(TemplateCommand::maxTableCells / 400 + 1) << "cells";
        // With the divisor 800 there are only about half as many cells as in the row above, yet
        // the template is refused. Cells within an outer table thus weigh more than once, as the
        // row below shows by passing with nearly the same number outside a table.
        QTest::newRow("result tables in a table, beyond the cell limit") << QStringLiteral("<table><tr><td>")
                + QStringLiteral("${result_table 6}").repeated(TemplateCommand::maxTableCells / 800 + 1)
                                                                         << "cells";
        QTest::newRow("result tables within the cell limit")
            << QStringLiteral("${result_table 6}").repeated(TemplateCommand::maxTableCells / 800) << QString();
        // 60000 characters five tables deep took a minute with the lengths at their limits.
        QTest::newRow("text five tables deep")
            << cell.repeated(TemplateCommand::maxTableNesting) + QStringLiteral("Brake torque ").repeated(60000 / 13)
            << "more text";
        // A widget's table may hold tables of its own: they count once built.
        QTest::newRow("result table of nested tables inside tables nested to the limit")
            << cell.repeated(TemplateCommand::maxTableNesting - 1) + QStringLiteral("${result_table 5}")
            << "nests tables deeper";
        // A run table is one more table where it stands.
        QTest::newRow("run table inside tables nested to the limit") << cell.repeated(TemplateCommand::maxTableNesting)
                + QStringLiteral("${run_table}") << "nests tables deeper";
        // Each spelling repeated up to the size limit, markup in a style sheet
        // among them (the parser reads it as elements).
        const QList<std::pair<QString, QString>> spellings{
            {QStringLiteral("<&#116;able cellpadding=\"500\"><tr><td>"), "nests tables deeper"},
            {QStringLiteral("<&#x74;able cellpadding=\"500\"><tr><td>"), "nests tables deeper"},
            {QStringLiteral("<t&#97;ble cellpadding=\"500\"><tr><td>"), "nests tables deeper"},
            {QStringLiteral("< li>x"), "more than"},
            {QStringLiteral("<&#108;i>x"), "more than"},
            {QStringLiteral("<\"a\">"), "nests elements deeper"},
            {QStringLiteral("<1>"), "nests elements deeper"},
            {QStringLiteral("<style><a>"), "nests elements deeper"},
        };
        // Divides by the UTF-8 size because the limit is in bytes. The result never exceeds the
        // limit, so "too large" cannot hide the cause under test.
        for (const auto& [spelling, reason] : spellings)
            QTest::addRow("%s up to the size limit", qPrintable(spelling))
                << spelling.repeated(TemplateCommand::maxTemplateBytes / spelling.toUtf8().size()) << reason;
        // The <ul> is an element as well, so one item fewer than the limit makes exactly the
        // limit, which must still be laid out.
        QTest::newRow("list items at the limit") << QStringLiteral("<ul>")
                + QStringLiteral("<li>Run</li>").repeated(TemplateCommand::maxElements - 1)
                + QStringLiteral("</ul>") << QString();
    }

    // Follows two paths after the same paint: with no reason the PDF must exist and no error
    // appear; with a reason there must be one error naming both the cause and the template, an
    // empty document and no PDF.
    void refusedTemplates()
    {
        QFETCH(QString, templateText);
        QFETCH(QString, reason);
        auto editor = editorFor(templateText);
        QVERIFY(editor);
        ReportTestSource source;
        fillSource(source);
        editor->setReportSource(&source);
        const QString pdf = nextPdf();
        ReportFill fill(*editor, pdf);
        MessageCapture capture;
        // The refusal is logged as well as shown. Expecting the log line makes the test fail if it
        // is missing, so it may only be announced for rows that are refused.
        if (!reason.isEmpty())
            QTest::ignoreMessage(QtDebugMsg, QRegularExpression(reason));
        QElapsedTimer clock;
        clock.start();
        fill.paint();
        // Only ends a hang (the faults took minutes): the slowest row alone, the
        // list items at the limit, takes 1.1 s on two cores.
        QVERIFY2(clock.elapsed() < TestUtil::hangBoundMs(30000), qPrintable(QString::number(clock.elapsed())));
        if (reason.isEmpty()) {
            QCOMPARE(capture.errorCount(), 0);
            QVERIFY(QFile::exists(pdf));
            return;
        }
        QCOMPARE(capture.errorCount(), 1);
        // The template's name must be in the message: a user with several templates could not tell
        // otherwise which file to change.
        QVERIFY2(capture.lastText().contains(reason)
                     && capture.lastText().contains(QStringLiteral("report_t_portrait")),
                 qPrintable(capture.lastText()));
        QCOMPARE(fill.dialog->document()->toPlainText(), QString());
        QVERIFY(!QFile::exists(pdf));
    }

    // A length of 10^7 would take the layout minutes: the preview lays it out at
    // the largest sane value and says so, naming the template; the file keeps it.
    void hugeLengthsAreLaidOutSmaller()
    {
        // Three lengths of 10^7 in one table, two as attributes and one in a style, which must
        // still give a single notice.
        const QString text = QStringLiteral("<table border=\"1\" cellpadding=\"10000000\" cellspacing=\"10000000\">"
                                            "<tr><td style=\"padding: 10000000px\">kept</td></tr></table>");
        auto editor = editorFor(text);
        QVERIFY(editor);
        ReportTestSource source;
        fillSource(source);
        editor->setReportSource(&source);
        const QString pdf = nextPdf();
        ReportFill fill(*editor, pdf);
        MessageCapture capture;
        fill.paint();
        // The notice counts as a message but not as an error, hence the two different numbers: the
        // report is printed, only with smaller lengths.
        QCOMPARE(capture.errorCount(), 0);
        QCOMPARE(capture.count(), 1);
        QVERIFY2(capture.lastText().contains(QStringLiteral("report_t_portrait"))
                     && capture.lastText().contains(QStringLiteral("cellpadding")),
                 qPrintable(capture.lastText()));
        QVERIFY(fill.text().contains(QStringLiteral("kept")));
        QVERIFY(QFile::exists(pdf));
        // Reads the template back from the disk, because the bounding must act on the text being
        // laid out and leave the user's file alone.
        QFile file(editor->reportFolder().filePath(QStringLiteral("report_t_portrait.html")));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(file.readAll()), text);
    }

    // Lengths Qt reads as infinite, undefined or hugely negative took the layout
    // minutes; so did the largest lengths multiplied by nesting. Laid out within
    // 2 s, with the notice naming the template; the file keeps its text.
    void craftedLengthsLayOutQuickly_data()
    {
        QTest::addColumn<QString>("templateText");
        // The notation shows which stage found the length. "cellpadding=inf", with an equals sign,
        // quotes the template as written; "cellpadding 1e+09", with a blank, gives the number
        // after the parser has read it.
        QTest::addColumn<QString>("clamped");
        const QString cell = QStringLiteral("<tr><td>a</td><td>b</td></tr><tr><td>c</td><td>%1</td></tr>");
        QTest::newRow("infinite cellpadding") << QStringLiteral("<table cellpadding=\"inf\">") + cell.arg("x")
                + QStringLiteral("</table>") << "cellpadding=inf";
        QTest::newRow("NaN cellspacing") << QStringLiteral("<table cellspacing=\"nan\" border=\"1\">") + cell.arg("x")
                + QStringLiteral("</table>")
                                         << "cellspacing=nan";
        QTest::newRow("cellpadding -1e9")
            << QStringLiteral("<table cellpadding=\"-1e9\">") + cell.arg("x") + QStringLiteral("</table>")
            << "cellpadding=-1e9";
        // The same lengths spelled so that only the parser sees them: it reads
        // character references in double-quoted and unquoted values, in
        // attribute names and in style sheets, and CSS escapes. More than 400 s
        // each, without a notice.
        const auto table = [&cell](const QString& attributes) {
            // Builds a table around the given attributes, so a row differs from the next in the
            // spelling of one length and in nothing else.
            return QStringLiteral("<table %1>").arg(attributes) + cell.arg("x") + QStringLiteral("</table>");
        };
        // The reference decodes to "i", so the value is "inf" only after decoding. The rows below
        // do the same with "1" in decimal and with "1e9" in hexadecimal.
        QTest::newRow("inf as a decimal reference") << table("cellpadding=\"&#105;nf\"") << "cellpadding inf";
        QTest::newRow("1e9 with a decimal reference") << table("cellpadding=\"&#49;e9\"") << "cellpadding 1e+09";
        QTest::newRow("1e9 in hexadecimal references")
            << table("cellspacing=\"&#x31;&#x65;&#x39;\"") << "cellspacing 1e+09";
        QTest::newRow("upper-case X") << table("cellpadding=\"&#X31;e9\"") << "cellpadding 1e+09";
        QTest::newRow("INF in upper case") << table("cellpadding=\"&#73;NF\"") << "cellpadding inf";
        QTest::newRow("leading zeros") << table("cellpadding=\"&#0000049;e9\"") << "cellpadding 1e+09";
        QTest::newRow("blanks as references") << table("cellpadding=\"&#32;1e9&#9;\"") << "cellpadding 1e+09";
        QTest::newRow("named entity") << table("cellpadding=\"&nbsp;1e9\"") << "cellpadding 1e+09";
        QTest::newRow("unquoted reference") << table("cellpadding=&#49;e9 border=1") << "cellpadding 1e+09";
        // The reference stands for the "p" in the attribute's name. A search for "cellpadding" in
        // the raw template would find nothing.
        QTest::newRow("attribute name with a reference") << table("cell&#112;adding=\"1e9\"") << "cellpadding 1e+09";
        // The template's own clamp reads tags as the parser does: it finds this one itself.
        QTest::newRow("blank after the opening bracket")
            << QStringLiteral("< table cellpadding=\"1e9\">") + cell.arg("x") + QStringLiteral("</table>")
            << "cellpadding=1e9";
        QTest::newRow("style attribute with a reference")
            << QStringLiteral("<table><tr><td style=\"padding: &#49;e9px\">a</td></tr></table>") << "padding-top 1e+09";
        QTest::newRow("table margin with a reference") << table("style=\"margin: &#49;e9px\"") << "margin-top 1e+09";
        QTest::newRow("style element with a reference")
            << QStringLiteral("<style>td { padding: &#49;e9px }</style><table><tr><td>a</td></tr></table>")
            << "padding-top 1e+09";
        // In CSS a backslash followed by hexadecimal digits stands for a character; 78 is "x", so
        // the unit reads "px". The style attribute goes through the CSS parser, so character
        // references are not the only disguise.
        QTest::newRow("CSS escape in the unit")
            << QStringLiteral("<table><tr><td style=\"padding: 1e9p\\78\">a</td></tr></table>") << "padding-top 1e+09";
        // The run table's place is measured on the printer's page: more than 120 s.
        QTest::newRow("run table after a length with a reference")
            << table("cellpadding=\"&#49;e9\"") + QStringLiteral("${run_table}") << "cellpadding 1e+09";
        QTest::newRow("run table in a cell with a length with a reference")
            << QStringLiteral("<table cellpadding=\"&#49;e9\"><tr><td>${run_table}</td></tr></table>")
            << "cellpadding 1e+09";
        // Builds the tables from the inside out: each pass puts the text so far into the last cell
        // of a new table. After the loop there are exactly as many levels as the nesting limit
        // allows, so the template is accepted and the lengths are what is tested.
        QString nested = QStringLiteral("x");
        for (int level = 0; level < TemplateCommand::maxTableNesting; ++level)
            nested = QStringLiteral("<table cellpadding=\"1e7\" cellspacing=\"1e7\" border=\"1e7\">") + cell.arg(nested)
                + QStringLiteral("</table>");
        QTest::newRow("tables nested to the limit, every length beyond a page") << nested << "cellpadding=1e7";
        // Within their limits, but together wider than the page: 50 s with 60000 characters.
        QTest::newRow("tables nested to the limit, cell paddings at their limit")
            << QStringLiteral("<table cellpadding=\"2000\"><tr><td>").repeated(TemplateCommand::maxTableNesting)
                + QStringLiteral("Brake torque ").repeated(400)
                + QStringLiteral("</td></tr></table>").repeated(TemplateCommand::maxTableNesting)
            << "cellpadding 2000";
        // The same sum of paddings, set by a style on the cells instead of by the table's
        // attribute. It ends up in the cells' own padding, which is why the notice names
        // padding-left.
        QTest::newRow("cells padded at their limit in a style attribute")
            << QStringLiteral("<table><tr><td style=\"padding: 2000px\">").repeated(TemplateCommand::maxTableNesting)
                + QStringLiteral("Brake torque ").repeated(400)
                + QStringLiteral("</td></tr></table>").repeated(TemplateCommand::maxTableNesting)
            << "padding-left 2000";
    }

    // A template with crafted lengths must still print, with one notice however many lengths it
    // holds, and that notice has to name the length that was bounded.
    void craftedLengthsLayOutQuickly()
    {
        QFETCH(QString, templateText);
        QFETCH(QString, clamped);
        auto editor = editorFor(templateText);
        QVERIFY(editor);
        ReportTestSource source;
        fillSource(source);
        editor->setReportSource(&source);
        const QString pdf = nextPdf();
        ReportFill fill(*editor, pdf);
        MessageCapture capture;
        QElapsedTimer clock;
        clock.start();
        fill.paint();
        // Only ends a hang (each fault took minutes); what is asserted is that
        // the lengths were bounded. The slowest row alone takes 0.14 s on two cores.
        QVERIFY2(clock.elapsed() < TestUtil::hangBoundMs(10000), qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(capture.errorCount(), 0);
        QCOMPARE(capture.count(), 1);
        QVERIFY2(capture.lastText().contains(QStringLiteral("report_t_portrait"))
                     && capture.lastText().contains(clamped),
                 qPrintable(capture.lastText()));
        QVERIFY(QFile::exists(pdf));
        QFile file(editor->reportFolder().filePath(QStringLiteral("report_t_portrait.html")));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(file.readAll()), templateText);
    }

    // A run text of a megabyte of changing scripts takes seconds to shape and
    // print: the fields of a report share as much as a template holds, the
    // rest is cut, and the user is told.
    void longFieldsAreCut()
    {
        // 35000 times three characters, or four bytes in UTF-8: 140000 bytes for one field. The
        // template prints it twice, so the second field meets a budget the first has already drawn
        // on.
        const QString comment = QStringLiteral("a\u05e9 ").repeated(35000);
        // This run is not added to the shared list, so the run numbers the other tests rely on
        // stay as they are. In the source below it is number 0.
        RunData* run = makeRun(QStringLiteral("Long"),
                               [&comment](RunFileFixture& f) { f.writeText("/runInfo", "comment", comment.toUtf8()); });
        QVERIFY(run);
        auto editor = editorFor(QStringLiteral("<p>${run_info 0 comment}</p><p>${run_info 0 comment}</p>"));
        QVERIFY(editor);
        ReportTestSource source;
        source.addRun(run);
        editor->setReportSource(&source);
        const QString pdf = nextPdf();
        ReportFill fill(*editor, pdf);
        MessageCapture capture;
        QElapsedTimer clock;
        clock.start();
        fill.paint();
        // Only ends a hang; the cut is asserted on the text's size. Alone on two
        // cores the fill takes about 1 s.
        QVERIFY2(clock.elapsed() < TestUtil::hangBoundMs(30000), qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(capture.errorCount(), 0);
        QVERIFY2(capture.lastText().contains(QStringLiteral("cuts them")), qPrintable(capture.lastText()));
        const QString text = fill.dialog->document()->toPlainText();
        // The beginning has to survive: a fill that dropped a field that is too long, instead of
        // cutting it, would fail here.
        QVERIFY(text.startsWith(comment.left(1000)));
        // size() counts UTF-16 units, of which this text has 3 for every 4 bytes. The extra 4
        // leave room for what the document adds around the fields, such as the line break between
        // the two paragraphs.
        QVERIFY2(text.size() <= TemplateCommand::maxTemplateBytes + 4, qPrintable(QString::number(text.size())));
        QVERIFY(QFile::exists(pdf));
    }

    // A word longer than any line is laid out with breaks, and the user is told
    // its length; short lines are no such word. The template keeps its text.
    void longWordsAreBrokenUp_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("told"); // in the box; empty: no box
        // The length told is 3001 where a blank follows the word. In changesAreToldOncePerReport
        // the paragraph ends with the word, and the same 3000 letters are told as 3000.
        QTest::newRow("a word of 3000 characters")
            << QStringLiteral("<p>Brake %1 torque</p>").arg(QStringLiteral("a").repeated(3000))
            << QStringLiteral("3001 characters");
        QString lines;
        // Gives line000 to line199, 1400 characters without one blank. A check that looked only
        // for blanks would take them for one long word, though <br> ends each line.
        for (int i = 0; i < 200; ++i)
            lines += QStringLiteral("line%1<br>").arg(i, 3, 10, QLatin1Char('0'));
        QTest::newRow("200 short lines broken by <br>") << QStringLiteral("<p>%1 torque</p>").arg(lines) << QString();
    }

    void longWordsAreBrokenUp()
    {
        QFETCH(QString, text);
        QFETCH(QString, told);
        auto editor = editorFor(text);
        QVERIFY(editor);
        ReportTestSource source;
        fillSource(source);
        editor->setReportSource(&source);
        const QString pdf = nextPdf();
        ReportFill fill(*editor, pdf);
        MessageCapture capture;
        fill.paint();
        QCOMPARE(capture.errorCount(), 0);
        if (told.isEmpty()) {
            QVERIFY2(capture.count() == 0, qPrintable(capture.lastText()));
            // The zero-width space is the break that is put into long words. It must not turn up
            // in a text that needed none, where it would spoil searching and copying in the PDF.
            QVERIFY(!fill.dialog->document()->toPlainText().contains(QChar(0x200B)));
        } else {
            QCOMPARE(capture.count(), 1);
            QVERIFY2(capture.lastText().contains(QStringLiteral("report_t_portrait"))
                         && capture.lastText().contains(told),
                     qPrintable(capture.lastText()));
            // Looks in the document for the break that the file must not contain; the comparison
            // at the end shows that the template is unchanged.
            QVERIFY(fill.dialog->document()->toPlainText().contains(QChar(0x200B)));
        }
        QVERIFY(fill.text().contains(QStringLiteral("torque")));
        QVERIFY(QFile::exists(pdf));
        QFile file(editor->reportFolder().filePath(QStringLiteral("report_t_portrait.html")));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(file.readAll()), text);
    }

    // A box that tells what the preview changed comes once per report: the
    // print after the preview (a paint request of its own) shows it no more;
    // another report shows it again.
    void changesAreToldOncePerReport_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("told");
        QTest::newRow("lengths far beyond a page")
            << QStringLiteral("<table cellpadding=\"10000000\"><tr><td>kept</td></tr></table>")
            << QStringLiteral("lengths far beyond a page");
        QTest::newRow("a word longer than any line")
            << QStringLiteral("<p>%1</p>").arg(QStringLiteral("a").repeated(3000)) << QStringLiteral("3000 characters");
    }

    // Uses one editor for two fills. Repeated paint requests on the first dialog stay silent after
    // the first, and a second dialog brings the message back, so the memory of it must end with
    // the report and not live as long as the editor.
    void changesAreToldOncePerReport()
    {
        QFETCH(QString, text);
        QFETCH(QString, told);
        auto editor = editorFor(text);
        QVERIFY(editor);
        ReportTestSource source;
        fillSource(source);
        editor->setReportSource(&source);
        MessageCapture capture;
        {
            ReportFill fill(*editor, nextPdf());
            fill.paint(); // the preview
            fill.paint(); // the print
            fill.paint();
            QCOMPARE(capture.errorCount(), 0);
            QVERIFY2(capture.count() == 1 && capture.lastText().contains(told),
                     qPrintable(QStringLiteral("%1 boxes, the last: %2").arg(capture.count()).arg(capture.lastText())));
        }
        ReportFill another(*editor, nextPdf());
        another.paint();
        // The capture spans both reports: one message from the first and one from the second make
        // 2.
        QCOMPARE(capture.count(), 2);
        QVERIFY(capture.lastText().contains(told));
    }

    // A path that names a FIFO would block the reader for good: it counts as a
    // missing picture, the template itself as a missing template.
    void fifosAreNoPictures()
    {
        // The same FIFO is named by a picture command and by a background command, as each of them
        // opens its file in its own way.
        auto editor = editorFor(QStringLiteral("<p>before</p>${img pipe.png 10,10}${background_image pipe.png 0}"
                                               "<p>after</p>"));
        QVERIFY(editor);
        const QString pipe = editor->reportFolder().filePath(QStringLiteral("pipe.png"));
        // mkfifo fails when the name exists, so a leftover of an earlier test has to go first. A
        // failing remove is fine here, since it means there was nothing to remove.
        QFile::remove(pipe);
        QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
        ReportTestSource source;
        fillSource(source);
        editor->setReportSource(&source);
        const QString pdf = nextPdf();
        {
            ReportFill fill(*editor, pdf);
            // Each call expects one log line, so there are two: one for the picture and one for
            // the background.
            QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("image not found.*pipe.png")));
            QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("image not found.*pipe.png")));
            fill.paint();
            QVERIFY(fill.dialog->backgrounds().isEmpty());
            QVERIFY(fill.dialog->document()->toPlainText().contains(QStringLiteral("after")));
            QVERIFY(QFile::exists(pdf));
        }

        // The editor is already set to the template when the file is swapped, so the paint request
        // is what meets the FIFO. With the template unreadable there is nothing to print, hence an
        // error and not a log line.
        const QString templatePath = editor->reportFolder().filePath(QStringLiteral("report_t_portrait.html"));
        QVERIFY(QFile::remove(templatePath));
        QCOMPARE(::mkfifo(QFile::encodeName(templatePath).constData(), 0600), 0);
        ReportFill fill(*editor, nextPdf());
        MessageCapture capture;
        fill.paint();
        QCOMPARE(capture.errorCount(), 1);
        QVERIFY2(capture.lastText().startsWith(QStringLiteral("Error opening report template ")),
                 qPrintable(capture.lastText()));
        // The next editorFor opens this very path for writing, which would wait for ever on a FIFO
        // that nobody reads.
        QFile::remove(templatePath);
        QFile::remove(pipe);
    }

    // Pictures and style sheets named by the HTML itself: Qt reads those
    // files before any hook of ours, so a FIFO must never reach the document.
    void filesNamedInHtml_data()
    {
        QTest::addColumn<QString>("html");
        QTest::addColumn<bool>("fifo");
        QTest::addColumn<bool>("inWorkingFolder");
        const QString picture = QStringLiteral("<img src=\"%1\" width=\"300\" height=\"300\">");
        const QString cell = QStringLiteral("<table><tr><td background=\"%1\" width=300>x</td></tr></table>");
        QTest::newRow("img src, FIFO") << picture.arg(QStringLiteral("pipe.png")) << true << false;
        // Not in the report folder: Qt then loads the picture by its bare name.
        QTest::newRow("img src, FIFO in the working folder") << picture.arg(QStringLiteral("pipe.png")) << true << true;
        // %FOLDER% stands for the report folder, whose path filesNamedInHtml puts in before it
        // writes the template.
        QTest::newRow("img src, FIFO by absolute path")
            << picture.arg(QStringLiteral("%FOLDER%/pipe.png")) << true << false;
        QTest::newRow("cell background, FIFO") << cell.arg(QStringLiteral("pipe.png")) << true << false;
        QTest::newRow("style url, FIFO") << QStringLiteral("<p style=\"background-image: url(pipe.png)\">x</p>") << true
                                         << false;
        // The two regular rows are the counterpart: without them, a fill that dropped every
        // picture named in the HTML would pass.
        QTest::newRow("img src, regular") << picture.arg(QStringLiteral("red.png")) << false << false;
        QTest::newRow("cell background, regular") << cell.arg(QStringLiteral("red.png")) << false << false;
    }

    void filesNamedInHtml()
    {
        QFETCH(QString, html);
        QFETCH(bool, fifo);
        QFETCH(bool, inWorkingFolder);
        const QDir folder(MySettings::instance().settingsDir.filePath(QStringLiteral("report")));
        html.replace(QLatin1String("%FOLDER%"), folder.absolutePath());
        auto editor = editorFor(QStringLiteral("<p>before</p>") + html + QStringLiteral("<p>after</p>"));
        QVERIFY(editor);
        QTemporaryDir workingFolder;
        QVERIFY(workingFolder.isValid());
        const QString previousFolder = QDir::currentPath();
        // Restores the working folder on every way out, a failed QVERIFY included. It is declared
        // after the temporary folder and so runs before that folder is deleted.
        const auto restoreFolder = qScopeGuard([&] { QDir::setCurrent(previousFolder); });
        // Entered for all rows, so that a bare file name cannot be found by chance in the folder
        // the tests were started from.
        QVERIFY(QDir::setCurrent(workingFolder.path()));
        const QString pipe
            = (inWorkingFolder ? QDir(workingFolder.path()) : folder).filePath(QStringLiteral("pipe.png"));
        // Removed from the report folder even when the FIFO goes into the working folder: the name
        // must not be found in the report folder there, or the second place would not be searched.
        QFile::remove(folder.filePath(QStringLiteral("pipe.png")));
        QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
        QImage red(60, 60, QImage::Format_RGB32);
        red.fill(Qt::red);
        QVERIFY(red.save(folder.filePath(QStringLiteral("red.png"))));
        const QString pdf = nextPdf();
        int released = 0;
        {
            // Created before the fill and destroyed after it, so the FIFO is watched for as long
            // as the fill can read. Ten seconds are far more than a fill takes, so a count above 0
            // means a blocked reader and not a slow machine.
            const FifoReleaser releaser(pipe, std::chrono::seconds(10));
            ReportFill fill(*editor, pdf);
            if (fifo)
                QTest::ignoreMessage(QtDebugMsg,
                                     QRegularExpression(QStringLiteral("not found, no regular file.*pipe.png")));
            MessageCapture capture;
            fill.paint();
            // Read inside the block, while the releaser still exists, and compared after it, when
            // the FIFO has been removed. A failure therefore leaves no FIFO behind for the next
            // row.
            released = releaser.releasedReaders();
            QCOMPARE(capture.errorCount(), 0);
            QVERIFY(fill.text().contains(QStringLiteral("after")));
        }
        QFile::remove(pipe);
        QCOMPARE(released, 0);
        // Everything that can be checked without rendering the page stands above this line; the
        // pixels below need Poppler.
        VARNIX_REQUIRE_POPPLER();
        const QImage page = PopplerTools::page(pdf, 1, 30);
        QVERIFY(!page.isNull());
        // 300 px of a 96 dpi layout is about 80 mm: a red square, or a red band behind the cell text.
        const int redPixels = countNear(page, Qt::red);
        // At 30 dpi, 300 of 96 pixels per inch are about 94 pixels. The square has some 8800 red
        // pixels; the cell's band needs a little more than two pixel rows to pass 200.
        QVERIFY2(fifo ? redPixels == 0 : redPixels > 200, qPrintable(QString::number(redPixels)));
    }

    // Style sheets the HTML loads itself come only from regular files within
    // the cap, else the template is refused with a box naming the tag and the
    // cause; what follows a <link> prints. A device read whole would take the
    // machine's memory: each row runs in a child under an address-space limit,
    // where such a read fails the row.
    void linkedStyleSheets_data()
    {
        QTest::addColumn<int>("row");
        // The row's only value is its index, because that is all the child can be given through an
        // environment variable.
        const QList<LinkedSheetRow_t> rows = linkedSheetRows();
        for (int i = 0; i < rows.size(); ++i)
            QTest::newRow(rows.at(i).tag.constData()) << i;
    }

    // Starts this test program again for the one function linkedStyleSheetsChild, with the row in
    // the environment. Running out of memory then ends the child and not the whole test run.
    void linkedStyleSheets()
    {
        QFETCH(int, row);
        // Alone on two cores a row takes under 1.5 s; the bound only ends a hang.
        const TestUtil::ChildRun_t run = TestUtil::runLimitedChild(
            linkedSheetVariable, QString::number(row), QStringLiteral("linkedStyleSheetsChild"),
            TestUtil::ChildLimits_t{childAddressSpace, 0}, int(TestUtil::hangBoundMs(30000)));
        QVERIFY2(run.failure().isEmpty(), qPrintable(run.failure()));
        // A child that skipped its function may end without a failure too. Asking for the PASS
        // line makes sure that the row really ran.
        QVERIFY2(run.output.contains(QStringLiteral("PASS   : TestReportEngine::linkedStyleSheetsChild()")),
                 qPrintable(run.output.right(4000)));
    }

    // Does the work for one row in the child process. It creates each of the files that the rows
    // name, whichever row runs, then fills the report once and compares the outcome with the row.
    void linkedStyleSheetsChild()
    {
        const QString variable = qEnvironmentVariable(linkedSheetVariable);
        if (variable.isEmpty())
            QSKIP("runs only as the child of linkedStyleSheets");
        const LinkedSheetRow_t row = linkedSheetRows().value(variable.toInt());
        // The W's after the sheet make a text that occurs nowhere else in the report. Finding it
        // in the PDF shows that a <link>, which has no end tag, did not swallow what follows.
        auto editor = editorFor(QStringLiteral("<p>before</p>") + row.html + QStringLiteral("<p>WWWWWWWW after</p>"));
        QVERIFY(editor);
        const QDir folder = editor->reportFolder();
        const QString pipe = folder.filePath(QStringLiteral("pipe.css"));
        const QString big = folder.filePath(QStringLiteral("big.css"));
        const QString zero = folder.filePath(QStringLiteral("zero.css"));
        // Set up before the files are created, so a check that fails halfway still cleans up.
        // Removing zero.css removes the link, not the device it points to.
        const auto cleanUp = qScopeGuard([&] {
            for (const QString& path : {pipe, big, zero})
                QFile::remove(path);
        });
        for (const QString& path : {pipe, big, zero})
            QFile::remove(path);
        QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), zero));
        {
            QFile file(big); // sparse
            // Resizing sets the length to 104857600 bytes without writing them, so the file costs
            // almost no disk space and no time, yet reports the full size to whoever asks.
            QVERIFY(file.open(QIODevice::WriteOnly) && file.resize(qint64(100) << 20));
        }
        QVERIFY(writeTextFile(folder.filePath(QStringLiteral("imports.css")), QStringLiteral("@import \"pipe.css\";")));
        QVERIFY(writeTextFile(folder.filePath(QStringLiteral("small.css")), QStringLiteral("b{color:red;}\n")));
        QVERIFY(writeTextFile(folder.filePath(QStringLiteral("twelve.css")), QStringLiteral("b{color:red}")));
        // 52 KiB of x and 6 characters of comment marks: a valid sheet that styles nothing and
        // leaves about 12 KiB of the 64 KiB for the imports after it.
        QVERIFY(writeTextFile(folder.filePath(QStringLiteral("filler.css")),
                              QStringLiteral("/* %1 */").arg(QString(52 << 10, QLatin1Char('x')))));
        {
            // 30 000 bytes of Latin-1, each "é" no UTF-8.
            QFile file(folder.filePath(QStringLiteral("latin1.css")));
            QVERIFY(file.open(QIODevice::WriteOnly));
            // 3 + 29994 + 3 bytes make 30000, and twelve.css brings them to 30012, within the cap.
            // Read as UTF-8, each invalid byte would become a replacement character of three
            // bytes, 89988 in all, and a count of the decoded text would refuse the row.
            file.write("/* " + QByteArray(29994, char(0xE9)) + " */");
        }
        ReportTestSource source;
        fillSource(source);
        editor->setReportSource(&source);
        const QString pdf = nextPdf();
        int released = 0;
        {
            const FifoReleaser releaser(pipe, std::chrono::seconds(10));
            ReportFill fill(*editor, pdf);
            MessageCapture capture;
            fill.paint();
            released = releaser.releasedReaders();
            if (row.refusedTag.isEmpty()) {
                // Stricter than asking for no errors: an icon link, a missing sheet or a sheet
                // within the cap must not bring up a notice either.
                QVERIFY2(capture.count() == 0, qPrintable(capture.lastText()));
            } else {
                QCOMPARE(capture.errorCount(), 1);
                QVERIFY2(capture.lastText().contains(row.refusedTag) && capture.lastText().contains(row.reason),
                         qPrintable(capture.lastText()));
            }
        }
        QCOMPARE(released, 0);
        // One comparison covers both directions: a refused template must not print, an accepted
        // one must.
        QCOMPARE(QFile::exists(pdf), row.refusedTag.isEmpty());
        if (!row.refusedTag.isEmpty())
            return;
        VARNIX_REQUIRE_POPPLER();
        const QString printed = PopplerTools::text(pdf);
        QVERIFY2(printed.contains(QStringLiteral("WWWWWWWW after")), qPrintable(printed));
    }

    // A linked or imported sheet within the cap still styles the report.
    void linkedSheetStyles_data()
    {
        QTest::addColumn<QString>("html");
        QTest::newRow("link") << QStringLiteral("<link type=\"text/css\" href=\"red.css\">");
        QTest::newRow("link without quotes, then </link>")
            << QStringLiteral("<link type=text/css href=red.css></link>");
        QTest::newRow("@import") << QStringLiteral("<style>@import url(\"red.css\");</style>");
        QTest::newRow("@import of a sheet importing it") << QStringLiteral("<style>@import 'outer.css';</style>");
    }

    void linkedSheetStyles()
    {
        QFETCH(QString, html);
        auto editor = editorFor(html + QStringLiteral("<p class=\"x\">styled</p><p>plain</p>"));
        QVERIFY(editor);
        const QDir folder = editor->reportFolder();
        // The colour and the size both differ from the defaults, so finding them on the text
        // proves that the sheet was read. The class selector lets the second paragraph show that
        // the rule is not applied to everything.
        QVERIFY(writeTextFile(folder.filePath(QStringLiteral("red.css")),
                              QStringLiteral(".x { color: #ff0000; font-size: 30pt }")));
        QVERIFY(writeTextFile(folder.filePath(QStringLiteral("outer.css")), QStringLiteral("@import \"red.css\";")));
        ReportTestSource source;
        fillSource(source);
        editor->setReportSource(&source);
        ReportFill fill(*editor, nextPdf());
        MessageCapture capture;
        fill.paint();
        QCOMPARE(capture.errorCount(), 0);
        // Keyed by the fragment's text, which works because the two paragraphs have different
        // texts and each is a single fragment.
        QMap<QString, QTextCharFormat> formats;
        for (QTextBlock block = fill.dialog->document()->begin(); block.isValid(); block = block.next())
            for (auto it = block.begin(); !it.atEnd(); ++it)
                formats.insert(it.fragment().text(), it.fragment().charFormat());
        QVERIFY(formats.contains(QStringLiteral("styled")) && formats.contains(QStringLiteral("plain")));
        QCOMPARE(formats.value(QStringLiteral("styled")).foreground().color(), QColor(Qt::red));
        QCOMPARE(formats.value(QStringLiteral("styled")).fontPointSize(), 30.0);
        QVERIFY(formats.value(QStringLiteral("plain")).foreground().color() != QColor(Qt::red));
    }

    // Text the parser reads and does not print is named in the notice, with
    // where it stands; text it prints is not.
    void hiddenTextIsNamed_data()
    {
        QTest::addColumn<QString>("html");
        QTest::addColumn<QStringList>("named"); // the notice holds each; none: it is empty and WWWWWWWW prints
        // Expected parts for an element that swallows the text: its tag in angle brackets, and the
        // hidden text itself.
        const auto hidden = [](const char* element) {
            return QStringList{QLatin1Char('<') + QLatin1String(element) + QLatin1Char('>'),
                               QStringLiteral("WWWWWWWW")};
        };
        QTest::newRow("title left open") << QStringLiteral("<title>Report<p>WWWWWWWW</p>") << hidden("title");
        QTest::newRow("head without body")
            << QStringLiteral("<head><style>p{}</style></head><head><p>WWWWWWWW</p>") << hidden("head");
        QTest::newRow("style left open") << QStringLiteral("<style>p{}<p>WWWWWWWW</p>") << hidden("style");
        // The <body> ends the open head, so its content prints and the notice must stay empty.
        QTest::newRow("head closed by body")
            << QStringLiteral("<head><title>T</title><body><p>WWWWWWWW</p>") << QStringList();
        // The parser keeps the first text of a table or a row in the element
        // itself and prints none of it; text after a cell or an element prints.
        QTest::newRow("text before the first row")
            << QStringLiteral("<p>before</p>\n<table>alpha WWWWWWWW<tr><td>cell</td></tr></table>")
            << QStringList{QStringLiteral("<table>"), QStringLiteral("\"alpha WWWWWWWW\""), QStringLiteral("line 2")};
        QTest::newRow("text after <tr>") << QStringLiteral("<table><tr>WWWWWWWW<td>cell</td></tr></table>")
                                         << QStringList{QStringLiteral("<tr>"), QStringLiteral("\"WWWWWWWW\"")};
        // The new <tr> closes the open cell and row on its own, so the text stands directly in a
        // row though no </td> was written.
        QTest::newRow("text after a <tr> that closes a cell")
            << QStringLiteral("<table><tr><td>a<tr>WWWWWWWW<td>c</table>")
            << QStringList{QStringLiteral("<tr>"), QStringLiteral("\"WWWWWWWW\"")};
        QTest::newRow("text after a cell")
            << QStringLiteral("<table><tr><td>cell</td>WWWWWWWW</tr></table>") << QStringList();
        QTest::newRow("text after a row")
            << QStringLiteral("<table><tr><td>cell</td></tr>WWWWWWWW</table>") << QStringList();
        QTest::newRow("text before the rows of a table in a cell")
            << QStringLiteral("<table><tr><td>a<table>WWWWWWWW<tr><td>b</td></tr></table></td></tr></table>")
            << QStringList{QStringLiteral("<table>"), QStringLiteral("\"WWWWWWWW\"")};
        // The near twin of the row that has its text before the first row: the <tbody> in between
        // is enough to make the text print, so a notice here would be a false alarm.
        QTest::newRow("text in <tbody> before its rows")
            << QStringLiteral("<table><tbody>WWWWWWWW<tr><td>cell</td></tr></tbody></table>") << QStringList();
        QTest::newRow("text in a table after an element")
            << QStringLiteral("<table><b>x</b>WWWWWWWW<tr><td>cell</td></tr></table>") << QStringList();
        // Never closed, a comment or a quoted value takes all that follows.
        QTest::newRow("comment never closed")
            << QStringLiteral("<p>before</p>\n<!-- note <p>WWWWWWWW</p>")
            << QStringList{QStringLiteral("comment"), QStringLiteral("\"<!-- note <p>WWWWWWWW</p>\""),
                           QStringLiteral("line 2")};
        // The quote is never closed, so the value runs to the end of the template and takes the
        // paragraph with it. The notice has to quote from the start of the tag, where the user
        // must look.
        QTest::newRow("quote never closed")
            << QStringLiteral("<p>before</p>\n<img alt=\"x><p>WWWWWWWW</p>")
            << QStringList{QStringLiteral("quote"), QStringLiteral("<img>"),
                           QStringLiteral("\"<img alt=\"x><p>WWWWWWWW</p>\""), QStringLiteral("line 2")};
        QTest::newRow("comment and quote closed")
            << QStringLiteral("<!-- note --><p title=\"x\">WWWWWWWW</p>") << QStringList();
        // An element that holds nothing takes nothing after it.
        QTest::newRow("<meta> in a paragraph")
            << QStringLiteral("<p>alpha <meta name=\"x\"> WWWWWWWW charlie</p>") << QStringList();
        QTest::newRow("<meta> in a paragraph, no blank")
            << QStringLiteral("<p>alpha<meta name=\"x\">WWWWWWWW charlie</p>") << QStringList();
    }

    // Takes the notice from the dialog and not from a message box: text that does not print is no
    // error, and the fill goes through.
    void hiddenTextIsNamed()
    {
        QFETCH(QString, html);
        QFETCH(QStringList, named);
        auto editor = editorFor(html);
        QVERIFY(editor);
        ReportTestSource source;
        fillSource(source);
        editor->setReportSource(&source);
        ReportFill fill(*editor, nextPdf());
        MessageCapture capture;
        fill.paint();
        QCOMPARE(capture.errorCount(), 0);
        const QString notice = fill.dialog->notice();
        if (named.isEmpty()) {
            QVERIFY2(notice.isEmpty(), qPrintable(notice));
            // An empty notice alone is not enough; the text also has to be in the document, or the
            // notice would be wrong by its silence.
            QVERIFY2(fill.text().contains(QStringLiteral("WWWWWWWW")), qPrintable(fill.text()));
        } else {
            for (const QString& part : std::as_const(named))
                QVERIFY2(notice.contains(part), qPrintable(part + QStringLiteral(" not in: ") + notice));
        }
    }

    void missingTemplate()
    {
        auto editor = editorFor(QStringLiteral("x"));
        QVERIFY(editor);
        // The portrait file stays in place, so the error also shows that a landscape page does not
        // fall back to it.
        QFile::remove(editor->reportFolder().filePath(QStringLiteral("report_t_landscape.html")));
        const QString pdf = nextPdf();
        ReportFill fill(*editor, pdf, QPageLayout::Landscape);
        MessageCapture capture;
        fill.paint();
        QCOMPARE(capture.lastText(),
                 QStringLiteral("Error opening report template ")
                     + editor->reportFolder().absoluteFilePath(QStringLiteral("report_t_landscape.html")));
        QVERIFY(!QFile::exists(pdf));
    }

    void output_data()
    {
        QTest::addColumn<QString>("templateText");
        QTest::addColumn<QString>("text");
        QTest::newRow("empty template") << QString() << QString();
        QTest::newRow("no commands") << QStringLiteral("<p>plain <b>text</b></p>") << QStringLiteral("plain text");
        QTest::newRow("empty command is stray") << QStringLiteral("a${}b") << QStringLiteral("ab");
        // Nothing after the opening may precede the name. Such strays vanish from the text and are
        // only logged, in contrast to known commands with bad arguments, which stop the report.
        QTest::newRow("blank before the name is stray") << QStringLiteral("a${ run_table}b") << QStringLiteral("ab");
        QTest::newRow("names are case-sensitive") << QStringLiteral("a${Run_table}b") << QStringLiteral("ab");
        QTest::newRow("run beyond the loaded ones") << QStringLiteral("${run_info 5 name}") << QStringLiteral("[]");
        QTest::newRow("run number not a number") << QStringLiteral("${project_info x brand}") << QStringLiteral("[]");
        // The key is unknown, yet there is no error: for a run that is not loaded the command
        // gives "[]" before the key is looked at. The same key asked of run 0 stops the report in
        // stops_data.
        QTest::newRow("run beyond, unknown key") << QStringLiteral("${run_info 2 noSuchKey}") << QStringLiteral("[]");
        // The brackets and the ampersand come out unchanged, so the values were escaped before
        // they went into the HTML. Unescaped, "<A>" would be read as a tag and disappear.
        QTest::newRow("field values stay text")
            << QStringLiteral("${run_info 0 name}|${project_info 0 brand}") << QStringLiteral("Run <A>|Brand & <Co>");
        QTest::newRow("second run") << QStringLiteral("${project_info 1 brand}") << QStringLiteral("Other");
        QTest::newRow("flag") << QStringLiteral("${run_info 0 favourite}${run_info 1 favourite}")
                              << QStringLiteral("⚑⚐");
        QTest::newRow("real in a named unit")
            << QStringLiteral("${run_info 0 ambientTemperature K}") << QStringLiteral("293 K");
        // Run 1 has no temperature in its file. The field is empty rather than 0, and the outer
        // brackets make this visible after the text has been trimmed.
        QTest::newRow("real never set") << QStringLiteral("[${run_info 1 ambientTemperature}]") << QStringLiteral("[]");
        QTest::newRow("internal fields count") << QStringLiteral("${project_info 0 id}") << QStringLiteral("7");
        QTest::newRow("tables and legends")
            << QStringLiteral("${xy_table} ${result_table_transposed 1} ${main_graph_legend 1} ${user_graph_legend 3}")
            << QStringLiteral("XY:xy0 T:results1 legend1 userlegend3");
        QTest::newRow("further words are ignored")
            << QStringLiteral("${xy_table 0 more words}") << QStringLiteral("XY:xy0");
        // xy0 is the only XY table in the source, so a print id of -3 must have been taken as 0.
        QTest::newRow("negative print id is 0") << QStringLiteral("${xy_table -3}") << QStringLiteral("XY:xy0");
        QTest::newRow("run table") << QStringLiteral("${run_table}") << QStringLiteral("Run <A> Second");
    }

    void output()
    {
        QFETCH(QString, templateText);
        QFETCH(QString, text);
        auto editor = editorFor(templateText);
        QVERIFY(editor);
        ReportTestSource source;
        fillSource(source);
        editor->setReportSource(&source);
        const QString pdf = nextPdf();
        ReportFill fill(*editor, pdf);
        MessageCapture capture;
        // These are the three rows with stray commands. The log line is expected for them alone,
        // because an expected message that does not come fails the test.
        if (templateText.contains(QLatin1String("${}")) || templateText.contains(QLatin1String("${ "))
            || templateText.contains(QLatin1String("Run_")))
            QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("Unknown command")));
        fill.paint();
        // Counts notices as well as errors, so even the stray commands must not open a box.
        QCOMPARE(capture.count(), 0);
        QCOMPARE(fill.text(), text);
        QVERIFY(QFile::exists(pdf));
    }

    void resultTableWords_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QList<int>>("counts");
        // First and last row of the range, counted from 1. INT_MAX as the last row stands for "to
        // the end".
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("last");
        QTest::addColumn<QString>("text");
        QTest::newRow("defaults") << QStringLiteral("${result_table}") << QList<int>{0} << 1 << INT_MAX
                                  << QStringLiteral("results0");
        // The words after the command are the print id, the header counts and the range: here
        // table 1, a count of 0 and rows 3 to 5.
        QTest::newRow("rows 3-5 under one header")
            << QStringLiteral("${result_table 1 0 3-5}") << QList<int>{0} << 3 << 5 << QStringLiteral("results1");
        QTest::newRow("header every 10") << QStringLiteral("${result_table 1 10}") << QList<int>{10} << 1 << INT_MAX
                                         << QStringLiteral("results1");
        // The end of the range is no number, so it is open; the start is kept. The two counts are
        // passed on in the order in which they are written.
        QTest::newRow("5 to the end") << QStringLiteral("${result_table 1 12,30 5-x}") << QList<int>{12, 30} << 5
                                      << INT_MAX << QStringLiteral("results1");
        // A count that is no number becomes 0 without dropping the one after it, and a lone 7
        // without a dash is no range, so all rows are taken.
        QTest::newRow("no range") << QStringLiteral("${result_table 0 a,4 7}") << QList<int>{0, 4} << 1 << INT_MAX
                                  << QStringLiteral("results0");
    }

    void resultTableWords()
    {
        QFETCH(QString, command);
        QFETCH(QList<int>, counts);
        QFETCH(int, first);
        QFETCH(int, last);
        QFETCH(QString, text);
        auto editor = editorFor(command);
        QVERIFY(editor);
        ReportTestSource source;
        fillSource(source);
        editor->setReportSource(&source);
        ReportFill fill(*editor, nextPdf());
        fill.paint();
        // One call for one command: the table is not built again for a later pass. The remaining
        // checks read what the source recorded of that call.
        QCOMPARE(source.resultTableCalls.size(), 1);
        QCOMPARE(source.resultTableCalls.first().headerCounts, counts);
        QCOMPARE(source.resultTableCalls.first().first, first);
        QCOMPARE(source.resultTableCalls.first().last, last);
        QCOMPARE(fill.text(), text);
    }

    void graphResolution_data()
    {
        QTest::addColumn<QString>("command");
        // The scale at which the source was asked to render. The rows with a dpi fit 600 / dpi: 4
        // at 150 and 2 at 300. At 1200 that would be 0.5, and the expected 1 shows that the scale
        // does not go below 1.
        QTest::addColumn<int>("scale");
        QTest::newRow("no dpi") << QStringLiteral("${main_graph 50,20}") << 6;
        QTest::newRow("blank after the size") << QStringLiteral("${main_graph 50,20 }") << 6;
        // A dpi of 0 must count as none given; used as it stands, it would end up as a divisor.
        QTest::newRow("dpi 0") << QStringLiteral("${main_graph 50,20 0}") << 6;
        QTest::newRow("dpi 150, print id -3") << QStringLiteral("${main_graph 50,20 150 -3}") << 4;
        QTest::newRow("dpi 1200") << QStringLiteral("${color_map 50,20 1200}") << 1;
        QTest::newRow("zero side") << QStringLiteral("${user_graph 0,20 300}") << 2;
    }

    void graphResolution()
    {
        QFETCH(QString, command);
        QFETCH(int, scale);
        auto editor = editorFor(command);
        QVERIFY(editor);
        ReportTestSource source;
        fillSource(source);
        editor->setReportSource(&source);
        ReportFill fill(*editor, nextPdf());
        MessageCapture capture;
        fill.paint();
        QCOMPARE(capture.count(), 0);
        // Compares the whole list, so it also shows that the graph is rendered only once for the
        // fill.
        QCOMPARE(source.pixmapScales, QList<int>{scale});
    }

    void missingGraphIsReportedOncePerPass()
    {
        // The source has main graphs 0 and 1 only. Unlike a syntax error, a missing widget does
        // not stop the report: the text on both sides must print.
        auto editor = editorFor(QStringLiteral("<p>A</p>${main_graph 100,50 96 2}<p>B ${run_info 1 name}</p>"));
        QVERIFY(editor);
        ReportTestSource source;
        fillSource(source);
        editor->setReportSource(&source);
        const QString pdf = nextPdf();
        ReportFill fill(*editor, pdf);
        MessageCapture capture;
        fill.paint();
        // The fill goes over the template twice, once to collect and once to write, and each pass
        // reports the missing widget.
        QCOMPARE(capture.errorCount(), 2);
        QVERIFY(
            capture.lastText().startsWith(QStringLiteral("Widget not found with requested Print ID: main_graph 2\n")));
        QCOMPARE(fill.text(), QStringLiteral("A B Second"));
        // No render was asked for, so the missing graph was not replaced by another one.
        QVERIFY(source.pixmapScales.isEmpty());
        QVERIFY(QFile::exists(pdf));
    }

    void graphsWithoutPlotGiveNothing()
    {
        auto editor = editorFor(QStringLiteral("<p>A</p>${user_graph 100,50 96 3}${run_table}"));
        QVERIFY(editor);
        ReportTestSource source;
        fillSource(source);
        editor->setReportSource(&source);
        ReportFill fill(*editor, nextPdf());
        MessageCapture capture;
        fill.paint();
        QCOMPARE(capture.count(), 0);
        QVERIFY(documentImages(fill.dialog->document()).isEmpty());
        // One run table, built with an empty list of axis columns: a graph that has no plot adds
        // none.
        QCOMPARE(source.runTableAxisColumns, QList<QList<int>>{QList<int>{}});
    }

    void runTableAxisColumns()
    {
        // The run table stands ahead of the graphs whose axes decide its columns.
        auto editor
            = editorFor(QStringLiteral("${run_table}${main_graph 10,10}${user_graph 10,10}${main_graph 10,10 96 1}"));
        QVERIFY(editor);
        ReportTestSource source;
        fillSource(source);
        // Main graph 0 shows an outer left axis; user graph 0 the plot's default inner left one.
        QCustomPlot* main = source.plotOf(source.printWidgets(AbstractReportSource::MainGraph).first());
        // The change is made before the paint request, because the axes are read from the plots
        // during the fill. The added axis is the second one on the left, which makes it the outer
        // one.
        main->axisRect()->addAxis(QCPAxis::atLeft);
        main->axisRect()->axis(QCPAxis::atRight)->setVisible(true); // inner: not a main-graph column
        editor->setReportSource(&source);
        ReportFill fill(*editor, nextPdf());
        fill.paint();
        // Collected before any output, so the run table before the graphs sees them.
        QCOMPARE(source.runTableAxisColumns, (QList<QList<int>>{QList<int>{5, 4}}));
    }

    void landscapeReadsItsOwnFile()
    {
        auto editor = editorFor(QStringLiteral("PORTRAIT"), QStringLiteral("LANDSCAPE"));
        QVERIFY(editor);
        const QString pdf = nextPdf();
        // No report source is set here: a template without commands is filled without one.
        ReportFill fill(*editor, pdf, QPageLayout::Landscape);
        fill.paint();
        QCOMPARE(fill.text(), QStringLiteral("LANDSCAPE"));
        VARNIX_REQUIRE_POPPLER();
        // A4 is 595 by 842 points, so the larger number coming first shows that the page itself
        // was turned, and not only the other file read.
        QVERIFY2(PopplerTools::pageSize(pdf).startsWith(QStringLiteral("842 x 595")),
                 qPrintable(PopplerTools::pageSize(pdf)));
    }

    void pictures()
    {
        // The quotes keep a file name with a blank together as one word. The star leaves a side to
        // the picture's aspect ratio.
        auto editor = editorFor(QStringLiteral("${img \"my logo.png\" 40,*}${img missing.png 10,10}"
                                               "${project_picture 0 30,*}${img \"my logo.png\" *,*}"));
        QVERIFY(editor);
        QImage logo(200, 100, QImage::Format_RGB32);
        logo.fill(Qt::yellow);
        QVERIFY(logo.save(editor->reportFolder().filePath(QStringLiteral("my logo.png"))));
        QImage project(160, 80, QImage::Format_RGB32);
        project.fill(Qt::cyan);
        // 7 is the project id that initTestCase gave to run 0; the command finds the picture
        // through that number.
        QVERIFY(project.save(MySettings::instance().mediaDir.filePath(QStringLiteral("7.jpg"))));
        ReportTestSource source;
        fillSource(source);
        editor->setReportSource(&source);
        ReportFill fill(*editor, nextPdf());
        MessageCapture capture;
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("image not found.*missing.png")));
        fill.paint();
        // "*,*" is reported, and the picture still goes in.
        QCOMPARE(capture.errorCount(), 1);
        QCOMPARE(capture.lastText(), QStringLiteral("invalid image size*,*"));
        const QList<QTextImageFormat> images = documentImages(fill.dialog->document());
        // Four commands but three pictures, since the missing file leaves none: 0 is the logo, 1
        // the project picture and 2 the logo again.
        QCOMPARE(images.size(), 3);
        // Must come before the picture names are opened as files below, as the files may not be
        // complete until then.
        fill.dialog->finishPictureFiles();
        // 40 mm wide at 300 dpi on a 96 dpi layout, height from the aspect ratio.
        const double s = 300.0 / fill.dialog->document()->documentLayout()->paintDevice()->logicalDpiX();
        // 40 mm at 300 dpi are 472.4, rounded to 472 pixels; on a 96 dpi layout s is 3.125, which
        // gives a width of 151.04. Rounding comes before the division, so the expected value has
        // to be computed in the same order.
        QCOMPARE(images.at(0).width(), qRound(40 * 300 / 25.4) / s);
        QCOMPARE(images.at(0).height(), qRound(20 * 300 / 25.4) / s);
        // Read back from the file whose name the document holds. The mask drops the alpha byte,
        // which says nothing about the colour.
        QCOMPARE(QImage(images.at(1).name()).pixelColor(0, 0).rgb() & 0xffffff, QColor(Qt::cyan).rgb() & 0xffffff);
        // The project picture is 160 by 80, so 30 mm of width give 15 mm of height.
        QCOMPARE(images.at(1).height(), qRound(15 * 300 / 25.4) / s);
    }

    void projectPictureFallsBackToPlaceholder()
    {
        // Two ways to have no picture: run 1 is loaded but has no project id, and run 9 is not
        // loaded at all. Neither may leave a gap or raise an error that stops the report.
        auto editor = editorFor(QStringLiteral("${project_picture 1 30,*}${project_picture 9 30,20}"));
        QVERIFY(editor);
        ReportTestSource source;
        fillSource(source);
        editor->setReportSource(&source);
        ReportFill fill(*editor, nextPdf());
        fill.paint();
        const QList<QTextImageFormat> images = documentImages(fill.dialog->document());
        QCOMPARE(images.size(), 2);
        fill.dialog->finishPictureFiles();
        const QImage placeholder(QStringLiteral(":/resources/no-image.png"));
        QVERIFY(!placeholder.isNull());
        // The file keeps the placeholder's own pixel size; the 30 mm from the command only set how
        // large it is shown.
        QCOMPARE(QImage(images.at(0).name()).size(), placeholder.size());
    }

    // A second paint request (the preview's print button, a new page set-up)
    // reuses the plot picture only where it would render the same one.
    void repaintReusesPlotPictures_data()
    {
        QTest::addColumn<QString>("change");
        // Renders in total after both paint requests: 1 means that the second one reused the
        // picture, 2 that it was rendered again.
        QTest::addColumn<int>("renders");
        QTest::newRow("nothing, as the print button") << QString() << 1;
        QTest::newRow("page size") << QStringLiteral("A5") << 2;
        QTest::newRow("orientation") << QStringLiteral("landscape") << 2;
        QTest::newRow("printer resolution") << QStringLiteral("resolution") << 2;
        QTest::newRow("plot replotted with a new pen") << QStringLiteral("replot") << 2;
    }

    void repaintReusesPlotPictures()
    {
        VARNIX_REQUIRE_POPPLER();
        QFETCH(QString, change);
        QFETCH(int, renders);
        const QString text = QStringLiteral("<p>above</p>${main_graph 100,50 96}");
        // The same text goes into both files, because the row that turns the page makes the second
        // paint read the landscape one.
        auto editor = editorFor(text, text);
        QVERIFY(editor);
        ReportTestSource source;
        fillSource(source);
        editor->setReportSource(&source);
        const QString first = nextPdf();
        ReportFill fill(*editor, first);
        fill.paint();
        // Checked before the change, so that a second render cannot be confused with a first paint
        // that rendered twice.
        QCOMPARE(source.pixmapScales.size(), 1);
        QCustomPlot* plot = source.plotOf(source.printWidgets(AbstractReportSource::MainGraph).value(0));
        QVERIFY(plot);
        // The colour the curve must have in the second PDF. The replot row changes it, and the
        // checks below then look for the new pen and for no trace of the old one.
        QColor curve(255, 0, 0);
        if (change == QLatin1String("A5")) {
            fill.printer->setPageSize(QPageSize(QPageSize::A5));
        } else if (change == QLatin1String("landscape")) {
            fill.printer->setPageOrientation(QPageLayout::Landscape);
        } else if (change == QLatin1String("resolution")) {
            fill.printer->setResolution(300);
        } else if (change == QLatin1String("replot")) {
            curve = QColor(0, 200, 0);
            plot->graph(0)->setPen(QPen(curve, 8));
            plot->replot();
        }
        const QString second = nextPdf();
        // A new file name keeps the first PDF, which is compared with the second when the picture
        // was reused.
        fill.printer->setOutputFileName(second);
        MessageCapture capture;
        fill.paint();
        QCOMPARE(capture.count(), 0);
        QCOMPARE(source.pixmapScales.size(), renders);

        // Either way the second PDF holds the plot of its time at 100 x 50 mm.
        const QImage page = PopplerTools::page(second, 1, 40);
        QVERIFY(!page.isNull());
        const double pxPerMm = 40 / 25.4;
        // At 40 dpi the plot measures 157.5 by 78.7 pixels, about 12400 in area. The blue ground
        // is counted against that with 15 percent of slack, as the curve and the blended edges
        // take some of it away.
        const double expected = 100 * pxPerMm * 50 * pxPerMm;
        const int blue = countNear(page, QColor(0, 0, 255));
        QVERIFY2(qAbs(blue - expected) < 0.15 * expected, qPrintable(QString::number(blue)));
        QVERIFY(countNear(page, curve) > 20);
        if (curve != QColor(255, 0, 0))
            QCOMPARE(countNear(page, QColor(255, 0, 0)), 0);
        // A reused picture must also be placed as before, so the two pages must agree in size and
        // in the exact number of blue pixels.
        if (renders == 1) {
            const QImage before = PopplerTools::page(first, 1, 40);
            QCOMPARE(page.size(), before.size());
            QCOMPARE(blue, countNear(before, QColor(0, 0, 255)));
        }
    }

    void reportToPdf()
    {
        VARNIX_REQUIRE_POPPLER();
        // One report with all the main parts: a background without a page number, one for page 1
        // that is missing, a graph, fields and a page break. Pages count from 0 in the command, so
        // the first background belongs to the first printed page.
        auto editor = editorFor(QStringLiteral("${background_image bg.png}${background_image missing.png 1}"
                                               "<p><b>Your company name</b></p>${main_graph 100,50 96}"
                                               "<p>Power correction: ${run_info 0 name}</p>${page_break}"
                                               "<p>Second page ${run_info 1 name}</p>"));
        QVERIFY(editor);
        QImage background(50, 70, QImage::Format_RGB32);
        background.fill(QColor(0, 200, 0));
        QVERIFY(background.save(editor->reportFolder().filePath(QStringLiteral("bg.png"))));
        ReportTestSource source;
        fillSource(source);
        editor->setReportSource(&source);
        const QString pdf = nextPdf();
        ReportFill fill(*editor, pdf);
        MessageCapture capture;
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("image not found.*missing.png")));
        fill.paint();
        // The missing background is only logged, so the message count stays 0 while the log line
        // is expected above.
        QCOMPARE(capture.count(), 0);
        QCOMPARE(PopplerTools::pageCount(pdf), 2);
        // The extracted text has a form feed at the end of each page, so the split gives one entry
        // for each page. value() returns an empty string for a page that is not there, which fails
        // the check instead of crashing.
        const QStringList pages = PopplerTools::text(pdf).split(QLatin1Char('\f'));
        QVERIFY(pages.value(0).contains(QStringLiteral("Your company name")));
        QVERIFY(pages.value(0).contains(QStringLiteral("Power correction: Run <A>")));
        QVERIFY(pages.value(1).contains(QStringLiteral("Second page Second")));
        const QImage first = PopplerTools::page(pdf, 1, 40);
        const QImage second = PopplerTools::page(pdf, 2, 40);
        // The background fills page 1 only; the plot (blue, red curve) stands on it.
        QVERIFY(nearColor(first.pixel(first.width() / 2, first.height() * 8 / 10), QColor(0, 200, 0)));
        QVERIFY(nearColor(second.pixel(second.width() / 2, second.height() * 8 / 10), Qt::white));
        // The plot covers about 12400 pixels at this resolution; 1000 is enough to tell that it
        // was drawn on top of the background and not beneath it.
        QVERIFY(countNear(first, QColor(0, 0, 255)) > 1000);
        QVERIFY(countNear(first, QColor(255, 0, 0)) > 20);
        QCOMPARE(countNear(second, QColor(0, 0, 255)), 0);
    }
};

// Supplies the program's main function for the class. The include after it is needed because a
// class with Q_OBJECT that is defined in a .cpp file has its generated meta-object code compiled
// as part of that same file.
VARNIX_TEST_MAIN(TestReportEngine)
#include "tst_reportengine.moc"

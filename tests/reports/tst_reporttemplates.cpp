/*
 * Prints the built-in report templates to PDF through the report editor's preview slot and checks
 * what lands on the pages, after first checking parts of the template sources themselves. One
 * small run file, written and loaded at the start, supplies the field values, while each printing
 * test builds its own editor and report source around it. Most printing goes through a shared
 * helper that stores the margins, sets up the printer, emits the preview's paint signal and hands
 * back the PDF path. The tests then search the text, count coloured pixels or compare word
 * positions. The stored margins outlast a single print, so the helper sets or clears them each
 * time.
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
#include "runs/RunData.h"

#include <QDir>
#include <QFile>
#include <QPrinter>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>

#include <algorithm>
#include <memory>
#include <optional>

// Lets the optional margins travel in a QVariant, which a Qt Test data column needs. The macro has
// to stand at global scope, outside the unnamed namespace below.
Q_DECLARE_METATYPE(std::optional<QMarginsF>)

namespace {
// A resource that cannot be opened gives an empty string, so a check that some part is contained
// in the text fails instead of crashing.
QString resourceText(const QString& name)
{
    QFile file(QStringLiteral(":/resources/report/") + name);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Looks only at the middle third of the height and the left eighth of the width. A 240 x 300
// picture is searched in rows 100 to 199 and columns 0 to 29, 3000 pixels in all. A null image has
// no rows, so it counts 0 and fails the callers' lower limits.
int darkPixelsInBand(const QImage& page)
{
    int dark = 0;
    for (int y = page.height() / 3; y < 2 * page.height() / 3; ++y)
        for (int x = 0; x < page.width() / 8; ++x)
            dark += qGray(page.pixel(x, y)) < 60 ? 1 : 0;
    return dark;
}

// Searches the whole picture. The limits are strict and all three channels must pass: 255,0,0
// counts, while 200,0,0 and the pale edge pixel 255,128,128 do not. The count is therefore lower
// than the number of pixels a smoothed line touches.
int redPixels(const QImage& page)
{
    int red = 0;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x) {
            const QRgb p = page.pixel(x, y);
            red += qRed(p) > 200 && qGreen(p) < 80 && qBlue(p) < 80 ? 1 : 0;
        }
    return red;
}
} // namespace

// Qt Test calls the private slots in the order they are declared, with initTestCase first and
// cleanupTestCase last. The tests between them share the run and the temporary folder but do not
// depend on each other's results.
class TestReportTemplates : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<ProjectDatabaseFixture> database;
    QTemporaryDir dir;
    // Created in initTestCase with this object as its QObject parent, which deletes it; report
    // sources are only handed the pointer.
    RunData* run = nullptr;

    // Paints the built-in template through a preview on a PDF printer set up as
    // the report editor sets it up: A4, the whole sheet, the stored page layout,
    // with `margins` stored first (none: the printer's own).
    QString printTemplate(ReportEditor& editor, const QString& name, ReportTestSource& source, MessageCapture& capture,
                          QString* documentText = nullptr,
                          const std::optional<QMarginsF>& margins = QMarginsF(7, 7, 7, 7))
    {
        // The file is named after the template alone, so the three certificate prints made through
        // this helper share one path. A caller has to read its PDF before the next print of the
        // same template.
        const QString pdf = dir.filePath(name + QStringLiteral(".pdf"));
        editor.setCurrentTemplate(name);
        editor.setReportSource(&source);
        const QString marginsKey = QStringLiteral("Printer/Margins");
        // The setting stays in place between calls. Without the removal, the "none stored" row
        // would still find the 7 mm margins written by the row before it.
        if (margins)
            MySettings::instance().setValue(marginsKey, QVariant::fromValue(*margins));
        else
            MySettings::instance().remove(marginsKey);
        QPrinter printer(QPrinter::HighResolution);
        printer.setPageSize(QPageSize(QPageSize::A4));
        // Has to follow the margin change above, or the old values would be loaded. The
        // orientation is set afterwards, so portrait holds whatever the stored layout says.
        MySettings::instance().loadPrinterSettings(&printer);
        printer.setPageOrientation(QPageLayout::Portrait);
        // The .pdf suffix also makes QPrinter switch to PDF output, so no format is set here.
        printer.setOutputFileName(pdf);
        PrintDialog dialog(&printer);
        QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &editor, &ReportEditor::slot_fillPrinterDialog);
        // The dialog is never shown: emitting its signal by hand runs the connected slot directly,
        // and the painting is over when emit returns.
        emit dialog.paintRequested(&printer);
        Q_UNUSED(capture);
        // Has to be read here, because the dialog and its document end with this function.
        if (documentText)
            *documentText = dialog.document()->toPlainText();
        // With VARNIX_SCREENSHOT_DIR set the PDF is kept there, to be looked at.
        const QString folder = qEnvironmentVariable("VARNIX_SCREENSHOT_DIR");
        if (!folder.isEmpty()) {
            QDir().mkpath(folder);
            // QFile::copy does not overwrite, so a PDF kept from an earlier run would otherwise
            // stay in place.
            QFile::remove(QDir(folder).filePath(name + QStringLiteral(".pdf")));
            QFile::copy(pdf, QDir(folder).filePath(name + QStringLiteral(".pdf")));
        }
        return pdf;
    }

private slots:
    void cleanupTestCase() { database.reset(); }

    // When a check fails in here, Qt Test skips the test functions, so they can use the models and
    // the run without checking them again.
    void initTestCase()
    {
        // The field catalogues are the program's own, over a real database.
        database = std::make_unique<ProjectDatabaseFixture>();
        database->buildModels();
        QVERIFY(runListModel && projectListModel);
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("road.h5"));
        {
            // The inner block ends the writer's life before the same file is opened for reading
            // below. The values written here are the ones graphReport looks for: the name, the
            // brand and model as "Vexo GT", and standard 1 as its label.
            RunFileFixture f(path);
            f.writeMinimalRun();
            f.writeText("/runInfo", "name", "Road run");
            f.writeText("/projectInfo", "brand", "Vexo");
            f.writeText("/projectInfo", "model", "GT");
            f.writeInt32("/runInfo", "enginePowerCorrectionStandard", 1);
            f.close();
        }
        run = new RunData(path, this);
        // Each loader has to return a false value to pass. The && keeps the order and stops at the
        // first failure, so nothing is loaded from a file that did not open.
        QVERIFY(!run->openFile() && !run->loadRunInfo() && !run->loadProjectInfo());
    }

    void builtInStructure()
    {
        const QString graphPortrait = resourceText(QStringLiteral("report_graph_portrait.html"));
        for (const char* part : {"${main_graph 190,100 120}", "${run_table}", "${page_break}",
                                 "${user_graph 190,200 120}", "Your company name", "Power correction: ",
                                 "${run_info 0 enginePowerCorrectionStandard}", "${project_info 0 description}",
                                 "${project_info 0 vehicleId} ${project_info 0 brand} ${project_info 0 model} "
                                 "${project_info 0 series} ${project_info 0 displacement}"})
            QVERIFY2(graphPortrait.contains(QLatin1String(part)), part);
        // indexOf gives -1 for a missing text, which would pass as "earlier"; the loop above has
        // already made sure both parts are there.
        QVERIFY(graphPortrait.indexOf(QLatin1String("${run_table}"))
                < graphPortrait.indexOf(QLatin1String("${page_break}")));
        const QString graphLandscape = resourceText(QStringLiteral("report_graph_landscape.html"));
        QVERIFY(graphLandscape.contains(QLatin1String("${main_graph 277,110 120}")));
        QVERIFY(graphLandscape.contains(QLatin1String("${user_graph 277,180 120}")));
        QVERIFY(resourceText(QStringLiteral("report_table_portrait.html")).contains(QLatin1String("${result_table}")));
        // simplified() folds line breaks and runs of spaces, so only the two HTML comments matter.
        // With no printable content in this form, landscapeCertificatePrintsPortrait expects the
        // portrait pages.
        QCOMPARE(resourceText(QStringLiteral("report_certificate_landscape.html")).simplified(),
                 QStringLiteral("<!-- not yet available --> <!-- you can make your own :) -->"));
        // Pictures by bare name: they are found wherever the report folder is.
        for (const char* name : {"report_graph_portrait.html", "report_certificate_portrait.html"})
            QVERIFY(!resourceText(QLatin1String(name)).contains(QLatin1String("/home/")));
    }

    void graphReport()
    {
        VARNIX_REQUIRE_POPPLER();
        ReportEditor editor;
        ReportTestSource source;
        source.addRun(run);
        source.addWidget(AbstractReportSource::MainGraph, 0);
        source.addWidget(AbstractReportSource::UserGraph, 0);
        MessageCapture capture;
        const QString pdf = printTemplate(editor, QStringLiteral("graph"), source, capture);
        QCOMPARE(capture.count(), 0);
        QCOMPARE(PopplerTools::pageCount(pdf), 2);
        // Poppler's text ends each page with a form feed, so index 0 is the first page. value()
        // gives an empty string for a missing page, which fails the checks below without an
        // out-of-range access.
        const QStringList pages = PopplerTools::text(pdf).split(QLatin1Char('\f'));
        QVERIFY2(pages.value(0).contains(QStringLiteral("Your company name")), qPrintable(pages.value(0)));
        // The label comes from the field catalogue, looked up with the 1 written in initTestCase,
        // so rewording it does not break the test. An empty label has to be ruled out first, since
        // "Power correction: " alone would then match.
        const QString standard = runListModel->descriptor(RunField_enginePowerCorrectionStandard)->enumLabels->value(1);
        QVERIFY(!standard.isEmpty());
        QVERIFY(pages.value(0).contains(QStringLiteral("Power correction: ") + standard));
        QVERIFY(pages.value(0).contains(QStringLiteral("Road run")));
        QVERIFY(pages.value(0).contains(QStringLiteral("Vexo GT")));
        // Both graphs, drawn in the run's colour, one on each page; the logo from the report folder.
        QVERIFY(redPixels(PopplerTools::page(pdf, 1, 40)) > 50);
        QVERIFY(redPixels(PopplerTools::page(pdf, 2, 40)) > 50);
        QCOMPARE(source.pixmapScales, (QList<int>{5, 5}));
    }

    // With no run added, fields print as "[]" while the fixed text and the table still appear. The
    // checks read the preview's document instead of the PDF, so Poppler is not needed.
    void tableReportWithoutRuns()
    {
        ReportEditor editor;
        ReportTestSource source;
        source.addWidget(AbstractReportSource::ResultTable, 0, false, QStringLiteral("<p>result rows</p>"));
        MessageCapture capture;
        QString text;
        printTemplate(editor, QStringLiteral("table"), source, capture, &text);
        QCOMPARE(capture.count(), 0);
        QVERIFY(text.contains(QStringLiteral("Your company name")));
        QVERIFY(text.contains(QStringLiteral("[] [] [] [] []")));
        QVERIFY(text.contains(QStringLiteral("Power correction: []")));
        QVERIFY(text.contains(QStringLiteral("result rows")));
    }

    void certificateOnBothBackgrounds()
    {
        VARNIX_REQUIRE_POPPLER();
        ReportEditor editor;
        ReportTestSource source;
        source.addRun(run);
        source.addWidget(AbstractReportSource::MainGraph, 0);
        source.addWidget(AbstractReportSource::UserGraph, 0);
        MessageCapture capture;
        const QString pdf = printTemplate(editor, QStringLiteral("certificate"), source, capture);
        QCOMPARE(capture.count(), 0);
        QCOMPARE(PopplerTools::pageCount(pdf), 2);
        const QString text = PopplerTools::text(pdf);
        QVERIFY2(text.contains(QStringLiteral("for custom engine calibration")), qPrintable(text));
        QVERIFY(text.contains(QStringLiteral("Make:")));
        // The black band along the left edge of both backgrounds.
        QVERIFY(darkPixelsInBand(PopplerTools::page(pdf, 1, 30)) > 100);
        QVERIFY(darkPixelsInBand(PopplerTools::page(pdf, 2, 30)) > 100);
    }

    // The certificate's text lies inside the frames of its background, clear of
    // the side bar and the frame lines, on A4 with the 7 mm margins it asks for
    // and with the printer's own 10 pt; both pages stay two.
    void certificateTextInsideItsFrames_data()
    {
        QTest::addColumn<std::optional<QMarginsF>>("margins");
        // The column type has to match the one in QFETCH exactly. The empty optional in the second
        // row makes printTemplate remove the stored margins.
        QTest::newRow("7 mm stored") << std::optional<QMarginsF>(QMarginsF(7, 7, 7, 7));
        QTest::newRow("none stored") << std::optional<QMarginsF>();
    }

    void certificateTextInsideItsFrames()
    {
        QFETCH(std::optional<QMarginsF>, margins);
        VARNIX_REQUIRE_POPPLER();
        ReportEditor editor;
        ReportTestSource source;
        source.addRun(run);
        source.addWidget(AbstractReportSource::MainGraph, 0);
        source.addWidget(AbstractReportSource::UserGraph, 0);
        MessageCapture capture;
        const QString pdf = printTemplate(editor, QStringLiteral("certificate"), source, capture, nullptr, margins);
        QCOMPARE(PopplerTools::pageCount(pdf), 2);
        // The outer lines of the first background's frames, in pixels of the
        // 1131 x 1600 picture, which fills the sheet.
        const QList<QRect> framePixels{{QPoint(105, 30), QPoint(1104, 279)},   {QPoint(105, 305), QPoint(724, 634)},
                                       {QPoint(745, 305), QPoint(1104, 634)},  {QPoint(105, 655), QPoint(1104, 804)},
                                       {QPoint(105, 825), QPoint(1104, 1244)}, {QPoint(105, 1265), QPoint(1104, 1564)}};
        // Scales picture pixels to points on an A4 sheet of 595.276 x 841.89. The first frame
        // starts at 105 * 0.5263 = 55.3 across and 30 * 0.5262 = 15.8 down. QRect counts both
        // corners, so it is 1000 pixels or 526.3 points wide. Drawn in by 2 points on each side to
        // stay off the lines, it spans about 57.3 to 579.6 across.
        const double sx = 595.276 / 1131.0, sy = 841.89 / 1600.0;
        QList<QRectF> frames;
        for (const QRect& r : framePixels)
            frames.append(QRectF(r.left() * sx, r.top() * sy, r.width() * sx, r.height() * sy).adjusted(2, 2, -2, -2));
        const QList<PopplerTools::Word_t> words = PopplerTools::words(pdf, 1);
        // Without a minimum number of words, a page with no text would pass, as nothing could lie
        // outside.
        QVERIFY(words.size() > 20);
        QStringList outside;
        for (const PopplerTools::Word_t& word : words) {
            // The whole box has to fit in one frame. A word from 375 to 385 points across, in the
            // row of the second and third frames, counts as outside: one ends near 379.6 and the
            // other starts near 394.1.
            if (std::none_of(frames.cbegin(), frames.cend(), [&](const QRectF& f) { return f.contains(word.box); }))
                outside << QStringLiteral("%1 (%2, %3)").arg(word.text).arg(word.box.x()).arg(word.box.y());
        }
        QVERIFY2(outside.isEmpty(), qPrintable(outside.join(QStringLiteral(", "))));
    }

    // The certificate has no landscape form: asked for landscape, the preview
    // prints its portrait pages on the A4 sheet they are made for and says so,
    // instead of one empty page.
    void landscapeCertificatePrintsPortrait()
    {
        VARNIX_REQUIRE_POPPLER();
        ReportEditor editor;
        ReportTestSource source;
        source.addRun(run);
        source.addWidget(AbstractReportSource::MainGraph, 0);
        source.addWidget(AbstractReportSource::UserGraph, 0);
        editor.setCurrentTemplate(QStringLiteral("certificate"));
        editor.setReportSource(&source);
        const QString pdf = dir.filePath(QStringLiteral("certificate_landscape.pdf"));
        // Set up by hand because printTemplate forces portrait. Only landscape is asked for, so
        // the A4 portrait sheet checked below has to come from the preview slot.
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        printer.setPageOrientation(QPageLayout::Landscape);
        PrintDialog dialog(&printer);
        QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &editor, &ReportEditor::slot_fillPrinterDialog);
        MessageCapture capture;
        emit dialog.paintRequested(&printer);
        QCOMPARE(capture.count(), 0);
        QCOMPARE(PopplerTools::pageCount(pdf), 2);
        // Width comes first, so a sheet left in landscape would start with 842. Only the beginning
        // is compared, leaving room for text after the size.
        QVERIFY2(PopplerTools::pageSize(pdf).startsWith(QStringLiteral("595 x 842")),
                 qPrintable(PopplerTools::pageSize(pdf)));
        QVERIFY(PopplerTools::text(pdf).contains(QStringLiteral("Measurements")));
        QVERIFY2(dialog.notice().contains(QStringLiteral("landscape")) && dialog.notice().contains("A4 portrait"),
                 qPrintable(dialog.notice()));
    }
};

// The moc include that follows is needed because the Q_OBJECT class is defined in a .cpp file.
VARNIX_TEST_MAIN(TestReportTemplates)
#include "tst_reporttemplates.moc"

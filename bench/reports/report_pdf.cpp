// Report benchmark: one fill of a four-plot report, from the paint request to
// the closed PDF on a high-resolution PDF printer. Three runs of 2 minutes at
// 500 Hz are drawn as curves in two main graphs (print ids 0 and 1), a user
// graph and a colour map; the template also holds the run table and a result
// table. Prints the seconds, the ratio to the 2 s target, peak memory and the
// shares of plot rendering, PNG writing and painting. Then the same through
// the report editor's print (its printer set-up, the preview's first fill and
// the preview's PDF, then its print button's paint request) with the built-in
// "graph" template and the four plots; min / median / max over the repeats.
//
//   bench_reports_report_pdf [--repeat N]

#include "ReportTestSource.h"
#include "TestUtil.h"

#include "app/MySettings.h"
#include "lib/Units.h"
#include "reports/PrintDialog.h"
#include "reports/ReportEditor.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTimer>
#include <qcustomplot.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

// Power-run curves: 2 minutes at 500 Hz per run.
void addRunCurves(QCustomPlot* plot)
{
    const int samples = 2 * 60 * 500;
    const QColor colors[3] = {QColor(220, 30, 30), QColor(30, 120, 220), QColor(40, 160, 60)};
    for (int run = 0; run < 3; ++run) {
        QVector<double> x(samples), y(samples);
        for (int i = 0; i < samples; ++i) {
            x[i] = 1000 + 6000.0 * i / samples;
            y[i] = 80 + 40 * std::sin(x[i] / 2500.0) + run * 5 + 0.5 * std::sin(i * 0.37);
        }
        QCPGraph* graph = plot->addGraph();
        graph->setPen(QPen(colors[run], 2));
        graph->setData(x, y, true);
    }
    plot->rescaleAxes();
}

void addColorMap(QCustomPlot* plot)
{
    auto* map = new QCPColorMap(plot->xAxis, plot->yAxis);
    map->data()->setSize(200, 100);
    map->data()->setRange(QCPRange(1000, 7000), QCPRange(0, 100));
    for (int i = 0; i < 200; ++i)
        for (int j = 0; j < 100; ++j)
            map->data()->setCell(i, j, std::sin(i / 20.0) * std::cos(j / 10.0));
    map->setGradient(QCPColorGradient::gpJet);
    map->rescaleDataRange();
    plot->rescaleAxes();
}

// Times every plot picture it hands out.
class TimedSource : public ReportTestSource
{
public:
    mutable qint64 renderNs = 0;
    mutable QList<QPixmap> pictures;
    QPixmap plotPixmap(QWidget* widget, int width, int height, double scale) const override
    {
        QElapsedTimer timer;
        timer.start();
        QPixmap picture = ReportTestSource::plotPixmap(widget, width, height, scale);
        renderNs += timer.nsecsElapsed();
        pictures.append(picture);
        return picture;
    }
};

QString resultTable()
{
    QString html = QStringLiteral("<table style='font-size:8pt' border='1' cellspacing='0'>");
    for (int row = 0; row < 40; ++row) {
        html += QStringLiteral("<tr>");
        for (int column = 0; column < 8; ++column)
            html += QStringLiteral("<td>%1</td>").arg(row * 10.0 + column, 0, 'f', 1);
        html += QStringLiteral("</tr>");
    }
    return html + QStringLiteral("</table>");
}

// "min / median / max" of the figures.
QString spread(std::vector<double> seconds)
{
    if (seconds.empty())
        return QStringLiteral("-");
    std::sort(seconds.begin(), seconds.end());
    const size_t n = seconds.size();
    const double median = n % 2 ? seconds[n / 2] : (seconds[n / 2 - 1] + seconds[n / 2]) / 2;
    return QStringLiteral("%1 / %2 / %3 s")
        .arg(seconds.front(), 0, 'f', 3)
        .arg(median, 0, 'f', 3)
        .arg(seconds.back(), 0, 'f', 3);
}

double median(std::vector<double> seconds)
{
    if (seconds.empty())
        return 0;
    std::sort(seconds.begin(), seconds.end());
    const size_t n = seconds.size();
    return n % 2 ? seconds[n / 2] : (seconds[n / 2 - 1] + seconds[n / 2]) / 2;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    int repeat = 3;
    for (int i = 1; i + 1 < argc; ++i)
        if (qstrcmp(argv[i], "--repeat") == 0)
            repeat = qMax(1, atoi(argv[i + 1]));

    TestUtil::TemporaryHome home;
    Units::init();
    MySettings::instance();
    QTemporaryDir dir;

    const QString report = MySettings::instance().settingsDir.filePath(QStringLiteral("report"));
    QDir().mkpath(report);
    const QByteArray text = "<p><b>Your company name</b></p>${main_graph 190,100 120}${main_graph 190,100 120 1}"
                            "${run_table}${page_break}${user_graph 190,100 120}${color_map 190,100 120}"
                            "${result_table}";
    for (const char* suffix : {"_portrait.html", "_landscape.html"}) {
        QFile file(report + QStringLiteral("/report_bench") + QLatin1String(suffix));
        if (!file.open(QIODevice::WriteOnly))
            return 1;
        file.write(text);
    }

    // The built-in templates and their pictures, as a first start installs them.
    const QDir builtIn(QStringLiteral(":/resources/report"));
    for (const QString& entry : builtIn.entryList(QDir::Files))
        QFile::copy(builtIn.filePath(entry), report + QLatin1Char('/') + entry);
    if (!QFileInfo::exists(report + QStringLiteral("/report_graph_portrait.html")))
        std::printf("the built-in \"graph\" template is missing\n");

    ReportEditor editor;
    editor.setCurrentTemplate(QStringLiteral("bench"));
    TimedSource source;
    for (int id = 0; id < 2; ++id)
        addRunCurves(source.plotOf(source.addWidget(AbstractReportSource::MainGraph, id)));
    addRunCurves(source.plotOf(source.addWidget(AbstractReportSource::UserGraph, 0)));
    addColorMap(source.plotOf(source.addWidget(AbstractReportSource::ColorMap, 0)));
    source.addWidget(AbstractReportSource::ResultTable, 0, false, resultTable());
    editor.setReportSource(&source);
    // The plots' first queued replot, as plots on screen have had theirs.
    for (int id = 0; id < 2; ++id)
        source.plotOf(source.printWidgets(AbstractReportSource::MainGraph).value(id))->replot();
    source.plotOf(source.printWidgets(AbstractReportSource::UserGraph).value(0))->replot();
    source.plotOf(source.printWidgets(AbstractReportSource::ColorMap).value(0))->replot();
    QCoreApplication::processEvents();

    std::printf("report_pdf: 3 runs x 120 s x 500 Hz, 4 plots at 190,100 120 dpi, run table, result table\n");
    std::vector<double> fills;
    for (int r = 0; r < repeat; ++r) {
        const QString pdf = dir.filePath(QStringLiteral("bench%1.pdf").arg(r));
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        printer.setPageSize(QPageSize(QPageSize::A4));
        PrintDialog dialog(&printer);
        QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &editor, &ReportEditor::slot_fillPrinterDialog);
        source.renderNs = 0;
        source.pictures.clear();
        QElapsedTimer total;
        total.start();
        emit dialog.paintRequested(&printer);
        const double seconds = total.nsecsElapsed() / 1e9;

        // The shares, measured again on the same pictures and document.
        QElapsedTimer png;
        png.start();
        for (const QPixmap& picture : std::as_const(source.pictures)) {
            QBuffer buffer;
            buffer.open(QIODevice::WriteOnly);
            picture.toImage().save(&buffer, "PNG");
        }
        const double pngSeconds = png.nsecsElapsed() / 1e9;
        QElapsedTimer fastPng;
        fastPng.start();
        for (const QPixmap& picture : std::as_const(source.pictures)) {
            QBuffer buffer;
            buffer.open(QIODevice::WriteOnly);
            picture.toImage().save(&buffer, "PNG", 80); // zlib level 1
        }
        const double fastPngSeconds = fastPng.nsecsElapsed() / 1e9;
        QPrinter again(QPrinter::HighResolution);
        again.setOutputFormat(QPrinter::PdfFormat);
        again.setOutputFileName(dir.filePath(QStringLiteral("again%1.pdf").arg(r)));
        again.setPageSize(QPageSize(QPageSize::A4));
        QElapsedTimer paint;
        paint.start();
        dialog.printDocument(&again);
        const double paintSeconds = paint.nsecsElapsed() / 1e9;
        const double renderSeconds = source.renderNs / 1e9;
        std::printf("fill %d: %.3f s (%.2f x target 2 s), PDF %lld bytes; render %.3f s (%.0f %%), "
                    "PNG of the same pictures %.3f s at the default level, %.3f s at zlib level 1 (%.0f %%; the "
                    "preview writes at level 1 in the background), paint %.3f s (%.0f %%)\n",
                    r + 1, seconds, seconds / 2.0, qlonglong(QFileInfo(pdf).size()), renderSeconds,
                    100 * renderSeconds / seconds, pngSeconds, fastPngSeconds, 100 * fastPngSeconds / seconds,
                    paintSeconds, 100 * paintSeconds / seconds);
        fills.push_back(seconds);
    }
    std::printf("fill min / median / max %s, median ratio %.2f to the 2 s target, peak memory %lld kB\n",
                qPrintable(spread(fills)), median(fills) / 2.0, TestUtil::procStatusKb("VmHWM"));

    // The same through the editor's own print: its printer set-up (high
    // resolution, stored settings, the page orientation), the preview filled as
    // it opens, then the preview's PDF (what the e-mail buttons attach).
    editor.setReportSource(&source);
    for (const QString& name : {QStringLiteral("graph"), QStringLiteral("bench")}) {
        editor.setCurrentTemplate(name);
        if (editor.currentTemplate() != name) {
            std::printf("no template \"%s\"\n", qPrintable(name));
            continue;
        }
        double previewSeconds = 0, pdfSeconds = 0, printSeconds = 0;
        std::vector<double> totals, previews, prints;
        qint64 pdfBytes = 0;
        for (int r = 0; r < repeat; ++r) {
            QElapsedTimer total;
            QElapsedTimer step;
            bool done = false;
            // Runs once the preview's modal loop is up, i.e. after its first fill.
            std::function<void()> onShown;
            onShown = [&] {
                auto* dialog = qobject_cast<PrintDialog*>(QApplication::activeModalWidget());
                if (!dialog) {
                    QTimer::singleShot(1, onShown);
                    return;
                }
                previewSeconds = step.nsecsElapsed() / 1e9;
                step.restart();
                const QString pdf = dialog->printToPdf();
                pdfSeconds = step.nsecsElapsed() / 1e9;
                pdfBytes = QFileInfo(pdf).size();
                // The preview's print button: the same paint request again, on its printer.
                QPrinter* printer = dialog->printer();
                const QPrinter::OutputFormat format = printer->outputFormat();
                const QString output = printer->outputFileName();
                printer->setOutputFormat(QPrinter::PdfFormat);
                printer->setOutputFileName(dir.filePath(QStringLiteral("printed.pdf")));
                step.restart();
                emit dialog->paintRequested(printer);
                printSeconds = step.nsecsElapsed() / 1e9;
                printer->setOutputFileName(output);
                printer->setOutputFormat(format);
                done = true;
                dialog->reject();
            };
            QTimer::singleShot(0, onShown);
            total.start();
            step.start();
            editor.slot_print();
            const double seconds = total.nsecsElapsed() / 1e9;
            if (!done) {
                std::printf("slot_print with \"%s\": no preview seen\n", qPrintable(name));
                break;
            }
            totals.push_back(previewSeconds + pdfSeconds);
            previews.push_back(previewSeconds);
            prints.push_back(printSeconds);
            std::printf("slot_print, template \"%s\" %d: preview filled %.3f s, its PDF %.3f s (%lld bytes); "
                        "to PDF %.3f s (%.2f x target 2 s); its print button %.3f s; with closing %.3f s\n",
                        qPrintable(name), r + 1, previewSeconds, pdfSeconds, qlonglong(pdfBytes),
                        previewSeconds + pdfSeconds, (previewSeconds + pdfSeconds) / 2.0, printSeconds, seconds);
        }
        std::printf("slot_print, template \"%s\": to PDF min / median / max %s, median ratio %.2f to the 2 s "
                    "target; preview filled %s; print button %s\n",
                    qPrintable(name), qPrintable(spread(totals)), median(totals) / 2.0, qPrintable(spread(previews)),
                    qPrintable(spread(prints)));
    }
    return 0;
}

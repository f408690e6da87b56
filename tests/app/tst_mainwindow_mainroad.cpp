// The main road of a new user through the real main window: create a project,
// add three example runs, open them in ANALYZE, compare them on the main graph,
// change the power-correction standard, print the graph report to PDF and PNG,
// and find everything again after a restart.

#include "TestMain.h"
#include "analysis/AMdiMainGraph.h"
#include "analysis/AMdiMainGraphItem.h"
#include "analysis/AMdiUserGraph.h"
#include "analysis/AMdiUserGraphItem.h"
#include "analysis/AnalyzeWidget.h"
#include "analysis/ComparePlot.h"
#include "analysis/ComparePlotAxis.h"
#include "analysis/PlotAxis.h"
#include "analysis/LoadedRunListField.h"
#include "analysis/LoadedRunListController.h"
#include "analysis/LoadedRunListModel.h"
#include "analysis/PixelReducedCurve.h"
#include "analysis/TrackingLine.h"
#include "app/MySettings.h"
#include "app/mainwindow/MainUI.h"
#include "app/mainwindow/Ui_UI.h"
#include "app/paths/PathSaver.h"
#include "channels/ChannelId.h"
#include "channels/ChannelSetup.h"
#include "dyno/Settings.h"
#include "lib/MessageCapture.h"
#include "lib/fitting/PowerCorrection.h"
#include "projects/ProjectListModel.h"
#include "projects/Projects.h"
#include "projects/RunListModel.h"
#include "projects/TableEditor.h"
#include "reports/PrintDialog.h"
#include "reports/ReportEditor.h"
#include "runs/RunData.h"
#include "runs/RunFieldCatalogue.h"
#include "runs/VectorChannel.h"
#include "widgets/menu/MyMenu.h"
#include "widgets/sqlview/MySQLTableView.h"
#include "widgets/statusbar/Statusbar.h"

#include "RecalcRunWriter.h"
#include "TestUtil.h"

#include <QApplication>
#include <QAction>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QMenu>
#include <QMutex>
#include <QProcess>
#include <QPushButton>
#include <QSplitter>
#include <QSplitterHandle>
#include <QTabBar>
#include <QTableView>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <qcustomplot.h>

#include <cmath>
#include <memory>

namespace {

// Qt may call a message handler from any thread, so the handler and the final check in
// step7_restart both take this mutex before touching roadCriticalLines.
QMutex roadLogMutex;
QStringList roadCriticalLines;
// Holds what qInstallMessageHandler returned in initTestCase; cleanupTestCase puts it back.
QtMessageHandler roadPreviousHandler = nullptr;

// Keeps critical and fatal lines for the check at the end of step7_restart and passes output on to
// the handler that was installed before. Qt numbers its types debug 0, warning 1, critical 2,
// fatal 3 and info 4, so the comparison with QtWarningMsg drops debug lines but lets info lines
// through.
void roadRecordLine(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (type == QtCriticalMsg || type == QtFatalMsg) {
        // The lock ends with this block, so the previous handler runs without it.
        QMutexLocker lock(&roadLogMutex);
        roadCriticalLines << text;
    }
    if (roadPreviousHandler && type >= QtWarningMsg)
        roadPreviousHandler(type, context, text);
}

// What is written into one run file and later expected back from the application. Power is in
// watts, pressure in pascals and humidity in percent; step5_powerCorrection converts to kelvin and
// to a 0..1 humidity before it computes its own factor.
struct RoadRun_t
{
    QString name;
    double peakPower;
    double celsius;
    double pressure;
    double humidity;
};

// The names must stay in alphabetical order, because step2_projectWithRuns compares a sorted list
// with them. The peak powers must differ, because step4_mainGraph expects three different values
// under the tracking line. Each run has its own ambient conditions, so a factor computed from
// another run's conditions shows up in step5_powerCorrection.
const RoadRun_t roadRuns[3] = {
    {QStringLiteral("Road pull A"), 150e3, 25.0, 99000.0, 40.0},
    {QStringLiteral("Road pull B"), 146e3, 27.5, 98600.0, 45.0},
    {QStringLiteral("Road pull C"), 154e3, 22.0, 99500.0, 35.0},
};

// Builds a roller pull with the run's peak power and writes it to the path; the result is false
// when the writer fails. The two ambient records carry the same conditions, so the expected
// correction factor does not depend on the sample that is compared.
bool writeRoadRun(const QString& path, const RoadRun_t& run, qint64 created)
{
    RecalcRunSpec_t spec = RecalcRunWriter::rollerPull(20.0, run.peakPower);
    spec.creationTimestamp = created;
    spec.ambient = {RecalcRunWriter::ambientRecord(run.pressure, run.celsius, run.humidity, 0),
                    RecalcRunWriter::ambientRecord(run.pressure, run.celsius, run.humidity, 21000)};
    const QByteArray name = run.name.toUtf8();
    // The name goes into the file as UTF-8 bytes. Later steps match loaded runs to roadRuns by
    // this name, so it has to be unique per run. The lambda holds its own copy.
    spec.extra = [name](RunFileFixture& f) { f.writeText("/runInfo", "name", name); };
    return RecalcRunWriter::write(path, spec);
}

// Answers the next modal popup menu with the action whose text matches.
void chooseMenuAction(const std::function<bool(const QString&)>& match, QStringList* seen)
{
    // Must be called before the click that opens the menu: a modal menu blocks the caller, and
    // this timer then fires inside the menu's own event loop. While no popup is open, the function
    // arms itself again, so it waits as long as needed. The list behind "seen" has to live until
    // the menu is answered.
    QTimer::singleShot(0, [match, seen] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu) {
            chooseMenuAction(match, seen);
            return;
        }
        for (QAction* action : menu->actions()) {
            *seen << action->text();
            // The first match wins. Making the action active and pressing Return takes the menu's
            // keyboard path, which also closes the menu, where a bare trigger() would leave it
            // open.
            if (match(action->text())) {
                menu->setActiveAction(action);
                QTest::keyClick(menu, Qt::Key_Return);
                return;
            }
        }
        // Without a match the menu is closed, so that the blocked caller gets control back and the
        // test can fail on its own checks.
        menu->close();
    });
}

// Right-click near the bottom axis of the plot, then "Choose channel" and the
// channel's entry of its submenu, by the keyboard.
void chooseBottomAxisChannel(QWidget* plot, const QString& name, QStringList* seen)
{
    // Three pixels above the lower edge, in the middle of the width, so the click lands in the
    // bottom axis area and not among the curves.
    const QPoint pos(plot->width() / 2, plot->height() - 3);
    QContextMenuEvent event(QContextMenuEvent::Mouse, pos, plot->mapToGlobal(pos));
    QApplication::sendEvent(plot, &event);
    // The popup is looked up after the event has been delivered, so this relies on the plot
    // opening its menu without blocking. If there is none, the function returns quietly and the
    // caller notices that the axis channel did not change.
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (!menu)
        return;
    for (QAction* action : menu->actions()) {
        *seen << action->text();
        if (!action->menu() || !action->text().contains(QLatin1String("Choose channel")))
            continue;
        // Key_Right opens the submenu of the active action. It has to be open before an entry can
        // be made active and accepted with Return.
        menu->setActiveAction(action);
        QTest::keyClick(menu, Qt::Key_Right);
        QMenu* sub = action->menu();
        for (QAction* entry : sub->actions()) {
            *seen << entry->text();
            if (entry->text() == name) {
                sub->setActiveAction(entry);
                QTest::keyClick(sub, Qt::Key_Return);
                return;
            }
        }
    }
    menu->close();
}

// Mouse drag on a splitter handle, as a user moves it.
void dragSplitterHandle(QSplitter* splitter, int handle, int distance)
{
    // Handle i of a QSplitter sits between widgets i-1 and i, and handle 0 is hidden, so useful
    // numbers start at 1. A positive distance moves the handle down in a vertical splitter and
    // right in a horizontal one.
    QSplitterHandle* h = splitter->handle(handle);
    const QPoint start = h->rect().center();
    const QPoint end = start + (splitter->orientation() == Qt::Vertical ? QPoint(0, distance) : QPoint(distance, 0));
    QMouseEvent press(QEvent::MouseButtonPress, start, h->mapToGlobal(start), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(h, &press);
    // During a drag the left button belongs in the "buttons" state while the event's own button is
    // NoButton; the handle ignores moves without a held left button.
    QMouseEvent move(QEvent::MouseMove, end, h->mapToGlobal(end), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(h, &move);
    QMouseEvent release(QEvent::MouseButtonRelease, end, h->mapToGlobal(end), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(h, &release);
}

// Returns the standard output of a command-line tool. A tool that does not start, runs longer than
// 60 seconds or exits with a non-zero code gives an empty string, the same as a tool that prints
// nothing, so callers check for the content they expect.
QString runTool(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return QString();
    return QString::fromUtf8(process.readAllStandardOutput());
}

// Reads the "Pages:" line that pdfinfo prints; "Pages:          3" gives 3. The result is -1 when
// the tool failed or the line is absent, which can't equal an expected count of one or more.
int pdfPageCount(const QString& pdf)
{
    const QString info = runTool(QStringLiteral("pdfinfo"), {pdf});
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(info);
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

// Pixels within `tolerance` of the colour in each channel.
int colourPixels(const QImage& image, const QColor& colour, int tolerance = 40)
{
    // In Format_RGB32 each pixel is one QRgb, which makes the cast of the scan line below valid
    // whatever format the image was loaded in. With the default tolerance, (160, 40, 40) still
    // counts as (200, 0, 0) but (159, 40, 40) does not, so partly blended edge pixels of a curve
    // are included.
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    int count = 0;
    for (int y = 0; y < rgb.height(); ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        for (int x = 0; x < rgb.width(); ++x) {
            const QRgb p = line[x];
            if (std::abs(qRed(p) - colour.red()) <= tolerance && std::abs(qGreen(p) - colour.green()) <= tolerance
                && std::abs(qBlue(p) - colour.blue()) <= tolerance)
                ++count;
        }
    }
    return count;
}

} // namespace

// Qt Test runs the slots in the order they are declared, and each step builds on what the earlier
// ones left behind: the project and its runs from step 2, the loaded runs from step 3, the chosen
// correction standard from step 5. Steps can't be reordered or run alone. One window serves steps
// 1 to 6; step7_restart replaces it with a second one over the same home.
class TstMainWindowMainRoad : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestUtil::TemporaryHome> home;
    // Declared after the home so that it is destroyed first. The ui(), loaded() and runCommands()
    // helpers dereference it and may be used only while a window exists.
    std::unique_ptr<MainUI> window;
    QTemporaryDir runFolder;
    // Entry i is the file written from roadRuns[i]; step3b_peakFigures uses this to get from a
    // file name to the expected power.
    QStringList runPaths;
    QString projectBrand = QStringLiteral("Roadster");
    QString projectModel = QStringLiteral("GT 2.0");
    // Sizes after the drag in step7_restart, kept across the restart for comparison.
    QList<int> analyzeSplitterSizes;

    Ui_UI* ui() const { return window->form(); }
    LoadedRunListModel* loaded() const { return ui()->analyze->loadedRuns(); }
    LoadedRunListController* runCommands() const { return ui()->analyze->loadedRunsController(); }

    // Gives the first main graph of the window, or null when the desktop has none, which callers
    // have to check.
    AMdiMainGraph* mainGraph() const
    {
        const QList<AMdiMainGraph*> graphs = window->findChildren<AMdiMainGraph*>();
        return graphs.isEmpty() ? nullptr : graphs.first();
    }

    // Shows a new window and waits until it is exposed and its delayed start-up stage is done, so
    // that the steps do not act on a half-built window.
    void startWindow()
    {
        window = std::make_unique<MainUI>();
        window->resize(1400, 900);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        QTRY_VERIFY_WITH_TIMEOUT(window->isDelayedStageDone(), 5000);
    }

private slots:
    void initTestCase()
    {
        // The home has to exist before the first window or settings access, and it is released
        // last in cleanupTestCase.
        home = std::make_unique<TestUtil::TemporaryHome>();
        QVERIFY(runFolder.isValid());
        // The runs are dated one hour back and a minute apart, at 60, 59 and 58 minutes before
        // now, so their timestamps differ and none lies in the future.
        const qint64 created = QDateTime::currentMSecsSinceEpoch() - 3600000;
        for (int i = 0; i < 3; ++i) {
            runPaths << runFolder.filePath(QStringLiteral("road_%1.h5").arg(i + 1));
            QVERIFY(writeRoadRun(runPaths.last(), roadRuns[i], created + i * 60000));
        }
        // The file dialog of "Open run log files" answers with the three runs.
        PathSaver::setFileDialogRunner([this](QFileDialog& dialog) {
            // A file dialog takes several names as one quoted, space-separated string: "road_1.h5"
            // "road_2.h5" "road_3.h5". The runner returns Accepted itself, so no dialog has to be
            // answered by hand.
            QStringList quoted;
            for (const QString& path : std::as_const(runPaths))
                quoted << QLatin1Char('"') + QFileInfo(path).fileName() + QLatin1Char('"');
            dialog.setDirectory(runFolder.path());
            dialog.selectFile(quoted.join(QLatin1Char(' ')));
            return int(QDialog::Accepted);
        });
        // Installed last, so that recording begins after the run files are written and covers both
        // windows.
        roadPreviousHandler = qInstallMessageHandler(roadRecordLine);
    }

    void cleanupTestCase()
    {
        // The order matters. The window goes first, while the handler, settings and home it may
        // use are still there. The dialog runner captures this object and must be removed before
        // the object dies. The settings instance is destroyed before its home.
        window.reset();
        qInstallMessageHandler(roadPreviousHandler);
        PathSaver::setFileDialogRunner({});
        MySettings::destroyInstance();
        home.reset();
    }

    void step1_start()
    {
        // Created before the window, so that messages raised during start-up are counted too.
        MessageCapture capture;
        startWindow();
        QCOMPARE(ui()->tabWidget_main->count(), 3);
        QCOMPARE(ui()->tabWidget_main->tabText(Ui_UI::ProjectsTab), QString("PROJECTS"));
        QVERIFY(ui()->tabWidget_main->tabText(Ui_UI::AnalyzeTab).contains("ANALYZE"));
        QCOMPARE(ui()->tabWidget_main->tabText(Ui_UI::SettingsTab), QString("SETTINGS"));
        QVERIFY(ui()->statusbar->isVisibleTo(window.get()));
        QCOMPARE(capture.errorCount(), 0);
    }

    void step2_projectWithRuns()
    {
        MessageCapture capture;
        Projects* projects = ui()->projects;
        ui()->tabWidget_main->setCurrentIndex(Ui_UI::ProjectsTab);
        projects->projectsView->tableView->setFocus();
        // The N key in the projects table creates the project. The row appears through the event
        // loop, hence the waiting compare.
        QTest::keyClick(projects->projectsView->tableView, Qt::Key_N);
        QTRY_COMPARE(projects->projectModel->rowCount(), 1);
        // What the user types into the project's row editor.
        QVERIFY(projects->projectModel->setDataRawByRowAndId(0, ProjectField_brand, projectBrand));
        QVERIFY(projects->projectModel->setDataRawByRowAndId(0, ProjectField_model, projectModel));

        projects->runsView->tableView->setFocus();
        // The L key in the runs table opens the "Open run log files" dialog, which the runner from
        // initTestCase answers with all three files.
        QTest::keyClick(projects->runsView->tableView, Qt::Key_L);
        QTRY_COMPARE(projects->runModel->rowCount(), 3);
        QCOMPARE(capture.errorCount(), 0);
        QStringList names;
        for (int row = 0; row < 3; ++row) {
            names << projects->runModel->dataRawByRowAndId(row, RunField_name).toString();
            QVERIFY(runPaths.contains(projects->runModel->dataRawByRowAndId(row, RunField_filename).toString()));
        }
        // The rows may come in any order, so the names are sorted before they are compared.
        names.sort();
        QCOMPARE(names, QStringList({roadRuns[0].name, roadRuns[1].name, roadRuns[2].name}));
    }

    void step3_openRuns()
    {
        MessageCapture capture;
        QTableView* view = ui()->projects->runsView->tableView;
        view->setFocus();
        view->selectAll();
        QTest::keyClick(view, Qt::Key_Return);
        // Opening reads three complete files, so this wait gets 30 seconds instead of the default
        // five.
        QTRY_COMPARE_WITH_TIMEOUT(loaded()->rowCount(), 3, 30000);
        QTRY_VERIFY(ui()->tabWidget_main->tabText(Ui_UI::AnalyzeTab).contains("ANALYZE (3)"));
        QCOMPARE(capture.errorCount(), 0);
        for (int row = 0; row < 3; ++row) {
            QVERIFY(loaded()->runAt(row));
            // The curve colour cells of the row.
            for (int column = 4; column < 8; ++column)
                QVERIFY2(loaded()->cellColor(row, column).isValid(),
                         qPrintable(QString("row %1 column %2").arg(row).arg(column)));
        }

        // Once more: the model refuses a run already open.
        view->clearSelection();
        // The error count was zero just above, so any error from here on comes from opening this
        // one run a second time.
        view->selectRow(0);
        QTest::keyClick(view, Qt::Key_Return);
        QTRY_VERIFY(capture.errorCount() >= 1);
        QVERIFY(capture.lastText().contains("File already opened in this session"));
        QCOMPARE(loaded()->rowCount(), 3);
    }

    // Enter on runs that are all open already: one box, naming each of them.
    void step3a_reopenedRunsInOneMessage()
    {
        MessageCapture capture;
        QTableView* view = ui()->projects->runsView->tableView;
        view->setFocus();
        view->selectAll();
        QTest::keyClick(view, Qt::Key_Return);
        // Waits for the first message, then requires exactly one. Its text is the heading followed
        // by one path per line; the paths are sorted on both sides because their order is not part
        // of the check.
        QTRY_VERIFY(capture.errorCount() >= 1);
        QCOMPARE(capture.errorCount(), 1);
        QStringList lines = capture.lastText().split(QLatin1Char('\n'));
        QCOMPARE(lines.takeFirst(), QString("File already opened in this session"));
        lines.sort();
        QStringList expected = runPaths;
        expected.sort();
        QCOMPARE(lines, expected);
        QCOMPARE(loaded()->rowCount(), 3);
    }

    // Checks the figures shown in the runs table, not the loaded curves. The first loop only tells
    // "no figures at all" apart from a wrong figure, to give a clearer message.
    void step3b_peakFigures()
    {
        RunListModel* runs = ui()->projects->runModel;
        bool any = false;
        for (int row = 0; row < 3; ++row)
            any = any || runs->dataRawByRowAndId(row, RunField_measuredWheelPower).toDouble() > 0;
        QVERIFY2(any, "The runs table has no peak figures (run statistics)");
        for (int row = 0; row < 3; ++row) {
            const double peak = runs->dataRawByRowAndId(row, RunField_measuredWheelPower).toDouble();
            // Table rows need not follow the order of roadRuns, so the file name leads to the
            // right entry. An unknown file gives -1 and has to be caught before it is used as an
            // index.
            const int i = int(runPaths.indexOf(runs->dataRawByRowAndId(row, RunField_filename).toString()));
            QVERIFY(i >= 0);
            // The peak figure of the run's wheel power, near the power written.
            QVERIFY2(std::abs(peak - roadRuns[i].peakPower) < 0.05 * roadRuns[i].peakPower,
                     qPrintable(QString("peak wheel power %1 of %2").arg(peak).arg(roadRuns[i].name)));
        }
    }

    void step4_mainGraph()
    {
        ui()->tabWidget_main->setCurrentIndex(Ui_UI::AnalyzeTab);
        AMdiMainGraph* graph = mainGraph();
        QVERIFY2(graph, "The default analysis desktop has no main graph");
        QTRY_COMPARE(graph->getItems().size(), 3);
        bool drawn = false;
        for (AMdiMainGraphItem* item : graph->getItems())
            for (int c = 0; c < AMdiMainGraphItem::CurveCount; ++c)
                drawn = drawn || (item->curve(c) && !PixelReducedCurve::Samples(item->curve(c)).isEmpty());
        QVERIFY2(drawn, "The main graph draws no curves");
        // Lowest and highest x key of one curve. An empty curve gives (+inf, -inf), which can't
        // match a real maximum.
        auto curveSpan = [&](int item, int curveIndex) {
            const PixelReducedCurve::Samples samples(graph->getItems().at(item)->curve(curveIndex));
            double lo = qInf(), hi = -qInf();
            for (int i = 0; i < samples.size(); ++i) {
                lo = qMin(lo, samples.at(i).key);
                hi = qMax(hi, samples.at(i).key);
            }
            return QPair<double, double>(lo, hi);
        };
        int curves = 0;
        for (int i = 0; i < 3; ++i) {
            AMdiMainGraphItem* item = graph->getItems().at(i);
            QVERIFY(item->runData());
            for (int c = 0; c < AMdiMainGraphItem::CurveCount; ++c) {
                if (!item->hasChannel(c) || !item->curve(c) || !item->curve(c)->visible())
                    continue;
                ++curves;
                const PixelReducedCurve::Samples samples(item->curve(c));
                QVERIFY(!samples.isEmpty());
                // Non-finite samples are skipped, so gaps in a curve are allowed; a curve made up
                // only of them leaves the peak at -inf and fails.
                double peak = -qInf();
                for (int i = 0; i < samples.size(); ++i)
                    if (std::isfinite(samples.at(i).value))
                        peak = qMax(peak, samples.at(i).value);
                QVERIFY2(std::isfinite(peak), "Main graph curves hold no finite value");
            }
        }
        QVERIFY(curves >= 3);

        // Engine speed, road speed and time through the bottom axis's "Choose channel" menu:
        // each rebuilds the curves over that channel of every run.
        ComparePlot* plot = graph->getPlot();
        // The next arrays share one index: the menu text, the channel behind it, the key the axis
        // reports after the choice, and the largest value written.
        const QString kindNames[3]
            = {QStringLiteral("Engine speed"), QStringLiteral("Road speed"), QStringLiteral("Time")};
        const ChannelId kindChannels[3] = {ChannelId::engineSpeed, ChannelId::dynoSpeed, ChannelId::selectedTime};
        const char* const masterSetupKeys[3]
            = {"mainCompareGraph_engineSpeed", "mainCompareGraph_dynoSpeed", "mainCompareGraph_time"};
        // Largest SI value of the pull: 7000 rpm, 200 km/h, 20 s.
        const double maxima[3] = {7000.0 * 2.0 * M_PI / 60.0, 200.0 / 3.6, 20.0};
        // Engine speed comes last on purpose: the tracking line check below needs the graph to be
        // left on that axis.
        for (int kind : {1, 2, 0}) {
            QStringList seen;
            chooseBottomAxisChannel(plot, kindNames[kind], &seen);
            // A menu or entry that was not found also ends here, as a timeout, because
            // chooseBottomAxisChannel reports nothing itself.
            QTRY_COMPARE_WITH_TIMEOUT(plot->plotAxis(PlotAxis::Bottom).channelKey(),
                                      QString::fromLatin1(masterSetupKeys[kind]), 2000);
            Q_UNUSED(seen);
            for (int i = 0; i < 3; ++i) {
                AMdiMainGraphItem* item = graph->getItems().at(i);
                VectorChannel* master = item->runData()->getVectorChannel(kindChannels[kind], 0);
                QVERIFY(master);
                const QPair<int, int> range = item->runData()->getSelectionIndexRange();
                const QList<double> shown = master->getValues();
                const QList<double>& raw = master->getRawValues();
                double shownMax = -qInf(), rawMax = -qInf();
                // The range includes its last index, and only the selected part of the run is
                // drawn. The curve is compared with the displayed values, while the written limits
                // are compared with the raw SI ones.
                for (int k = range.first; k <= range.second && k < shown.size(); ++k) {
                    if (std::isfinite(shown[k]))
                        shownMax = qMax(shownMax, shown[k]);
                    if (std::isfinite(raw[k]))
                        rawMax = qMax(rawMax, raw[k]);
                }
                QTRY_COMPARE(curveSpan(i, 2).second, shownMax);
                // Five percent is allowed: for engine speed that is 733.0 rad/s give or take about
                // 36.7.
                QVERIFY2(std::abs(rawMax - maxima[kind]) < 0.05 * maxima[kind],
                         qPrintable(QString("%1 of run %2 up to %3").arg(kindNames[kind]).arg(i).arg(rawMax)));
            }
        }

        // The tracking line half-way along the engine-speed axis shows values for every run, further
        // right other values.
        TrackingLine* line = plot->getTrackingLine();
        QVERIFY(line);
        // Moves the mouse to a fraction of the visible x range and returns each run's text in the
        // RightInnerAxis column. On a range of 100 to 700, a fraction of 0.5 points at 400 and 0.8
        // at 580.
        auto valuesAt = [&](double fraction) {
            const QCPRange range = plot->xAxis->range();
            const double x = range.lower + fraction * range.size();
            const QPoint pos(qRound(plot->xAxis->coordToPixel(x)), plot->axisRect()->center().y());
            QMouseEvent move(QEvent::MouseMove, pos, plot->mapToGlobal(pos), Qt::NoButton, Qt::NoButton,
                             Qt::NoModifier);
            QApplication::sendEvent(plot, &move);
            // Lets queued updates from the mouse move reach the table before its cells are read.
            QApplication::processEvents();
            QStringList texts;
            for (int row = 0; row < 3; ++row)
                texts << loaded()->data(loaded()->index(row, int(LoadedRunListField::RightInnerAxis))).toString();
            return texts;
        };
        const QStringList middle = valuesAt(0.5);
        const QStringList right = valuesAt(0.8);
        for (int row = 0; row < 3; ++row) {
            QVERIFY2(!middle.at(row).isEmpty() && !right.at(row).isEmpty(),
                     qPrintable(QString("run %1 without a value").arg(row)));
            QVERIFY2(middle.at(row) != right.at(row), qPrintable(middle.at(row)));
        }
        // Three runs of different peak power show three values.
        QCOMPARE(QSet<QString>(middle.begin(), middle.end()).size(), 3);
    }

    void step5_powerCorrection()
    {
        auto* standard = ui()->settings->findChild<QComboBox*>(QStringLiteral("comboBox_settings_powerCorrection"));
        QVERIFY(standard);
        ui()->tabWidget_main->setCurrentIndex(Ui_UI::SettingsTab);
        // The new index must differ from the current one, since a combo box sends no change signal
        // otherwise: 1 becomes 5, anything else becomes 1.
        const int chosen = standard->currentIndex() == 1 ? 5 : 1;
        standard->setCurrentIndex(chosen);
        QTRY_COMPARE(loaded()->runAt(0)->getRunInfo(RunField_enginePowerCorrectionStandard).toInt(), chosen);
        for (int row = 0; row < 3; ++row) {
            RunData* run = loaded()->runAt(row);
            const QString name = run->getRunInfo(RunField_name).toString();
            // Loaded rows are matched by name, not position. The loop below takes references, so
            // the pointer leads into roadRuns and stays valid after it.
            const RoadRun_t* written = nullptr;
            for (const RoadRun_t& r : roadRuns)
                if (r.name == name)
                    written = &r;
            QVERIFY(written);
            VectorChannel* power = run->getVectorChannel(ChannelId::enginePower, 0);
            VectorChannel* corrected = run->getVectorChannel(ChannelId::engineCorrectedPower, 0);
            QVERIFY(power && corrected);
            // A sample 14 seconds into the 20 second pull; at 100 samples per second that would be
            // index 1400.
            const qsizetype i = qsizetype(14.0 * run->sampleRate());
            QVERIFY(i < power->getRawValues().size());
            QVERIFY2(std::isfinite(power->getRawValues().at(i)), "The recalculated engine power is NaN");
            // The engine of the project, as the run holds it.
            const int engineClass = ProjectListModel::engineTypeFromFuelAndBoost(
                run->getProjectInfo(ProjectField_engineFuelType, 0).toInt(),
                run->getProjectInfo(ProjectField_engineBoostType, 0).toInt());
            double efficiency = run->getProjectInfo(ProjectField_engineEfficiency, 1.0).toDouble();
            // Written as a negated comparison so that NaN is caught together with zero and
            // negative values.
            if (!(efficiency > 0.0))
                efficiency = 1.0;
            // The expected factor is computed from the conditions written to the file, for example
            // 25 °C as 298.15 K and 40 % as 0.40, and from the project values held by the run.
            const double expected = powerCorrectionFactor(
                written->celsius + 273.15, written->pressure, written->humidity / 100.0, unsigned(chosen), engineClass,
                efficiency, run->getProjectInfo(ProjectField_engineCorrectionFactor, 1.0).toDouble());
            // A factor too close to 1 would let uncorrected power pass the next check, so the
            // chosen conditions must move it by more than 0.001.
            QVERIFY(std::abs(expected - 1.0) > 1e-3);
            QVERIFY2(std::abs(corrected->getRawValues().at(i) / power->getRawValues().at(i) - expected) < 1e-6,
                     qPrintable(QString("%1: %2 / %3 vs %4")
                                    .arg(name)
                                    .arg(corrected->getRawValues().at(i))
                                    .arg(power->getRawValues().at(i))
                                    .arg(expected)));
        }
    }

    void step6_report()
    {
        ui()->tabWidget_main->setCurrentIndex(Ui_UI::AnalyzeTab);
        // Every column goes into the report's run table at first, wider than a
        // page: the user keeps the peaks and the run name through the header menu.
        QTableView* runTable = ui()->analyze->runTable();
        QHeaderView* header = runTable->horizontalHeader();
        for (int column = 12; column <= 26; ++column) {
            if (column == int(LoadedRunListField::RunName))
                continue;
            // The section position is relative to the viewport, so the column is scrolled into
            // view first; otherwise the point could lie outside the header.
            runTable->scrollTo(loaded()->index(0, column));
            const QPoint at = header->mapToGlobal(QPoint(
                header->sectionViewportPosition(column) + header->sectionSize(column) / 2, header->height() / 2));
            // The caller owns the returned menu. It is not shown here; its action is triggered
            // directly.
            std::unique_ptr<MyMenu> menu(runCommands()->contextMenuAt(at));
            QVERIFY(menu);
            QAction* hide = nullptr;
            for (QAction* action : menu->actions())
                if (action->text() == QStringLiteral("Hide in report run table"))
                    hide = action;
            QVERIFY2(hide, qPrintable(QString::number(column)));
            hide->trigger();
        }
        MessageCapture capture;
        const QString standardName
            = ui()->settings->findChild<QComboBox*>(QStringLiteral("comboBox_settings_powerCorrection"))->currentText();
        QStringList menuTexts;
        chooseMenuAction([](const QString& text) { return text == "graph" || text.contains("graph_portrait"); },
                         &menuTexts);
        QString pdfPath;
        QString pngPath = runFolder.filePath(QStringLiteral("report.png"));
        bool previewSeen = false;
        bool pngSaved = false;
        QString pdfAfterImage;
        int documentPages = 0;
        // Polls every 20 ms until a visible print dialog exists, then prints, saves and closes it.
        // It works on locals of this method by reference, which is valid because it runs inside
        // the click() below.
        std::function<void()> answerPreview = [&] {
            PrintDialog* preview = nullptr;
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* p = qobject_cast<PrintDialog*>(w); p && p->isVisible())
                    preview = p;
            if (!preview) {
                QTimer::singleShot(20, answerPreview);
                return;
            }
            previewSeen = true;
            QApplication::processEvents();
            // The preview's PDF lives in its private folder until it closes.
            const QString printed = preview->printToPdf();
            if (!printed.isEmpty() && QFile::copy(printed, runFolder.filePath(QStringLiteral("report.pdf"))))
                pdfPath = runFolder.filePath(QStringLiteral("report.pdf"));
            pngSaved = preview->saveImage(pngPath, 100);
            // And the other order: the PDF printed after the picture has the same pages.
            const QString again = preview->printToPdf();
            if (!again.isEmpty() && QFile::copy(again, runFolder.filePath(QStringLiteral("after-image.pdf"))))
                pdfAfterImage = runFolder.filePath(QStringLiteral("after-image.pdf"));
            preview->reject();
        };
        // Both answers, for the menu and for the preview, have to be queued before the click,
        // because click() returns only after menu and dialog are closed.
        QTimer::singleShot(0, answerPreview);
        ui()->printButton->click();
        QVERIFY2(previewSeen, qPrintable(menuTexts.join(", ")));
        for (const auto& m : capture.messages())
            QVERIFY2(m.kind != MessageKind::Error, qPrintable(m.text));

        QVERIFY(QFileInfo::exists(pdfPath));
        const QString persistent = pdfPath;
        // The template's pages: one more than its page breaks.
        QFile templateFile(
            window->reportEditor()->reportFolder().filePath(QStringLiteral("report_graph_portrait.html")));
        QVERIFY(templateFile.open(QIODevice::ReadOnly));
        // Two page breaks in the template mean three pages.
        documentPages = int(templateFile.readAll().count("${page_break}")) + 1;
        QCOMPARE(pdfPageCount(persistent), documentPages);
        QVERIFY(QFileInfo::exists(pdfAfterImage));
        QCOMPARE(pdfPageCount(pdfAfterImage), documentPages);
        // The final "-" makes pdftotext write to standard output, which is where runTool reads.
        const QString text = runTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), persistent, "-"});
        QVERIFY(text.contains("Your company name"));
        // The name was read from the settings after step5_powerCorrection changed it, so the
        // report has to show the new standard.
        QVERIFY2(text.contains("Power correction: " + standardName), qPrintable(text));
        QVERIFY(text.contains(projectBrand));
        QVERIFY(text.contains(projectModel));
        for (const RoadRun_t& r : roadRuns)
            QVERIFY2(text.contains(r.name), qPrintable(text));

        // The pages at 300 dpi: the main graph's curves in every run's colour.
        const QString prefix = runFolder.filePath(QStringLiteral("page"));
        runTool(QStringLiteral("pdftoppm"),
                {QStringLiteral("-r"), QStringLiteral("300"), QStringLiteral("-png"), persistent, prefix});
        // pdftoppm pads page numbers to the width of the page count: three pages give page-1.png,
        // twelve give page-01.png. The last page needs no padding, as its number already has full
        // width.
        QImage first(prefix + (documentPages >= 10 ? "-01.png" : "-1.png"));
        QVERIFY(!first.isNull());
        QImage last(prefix + QStringLiteral("-%1.png").arg(documentPages));
        QVERIFY(!last.isNull());
        QVERIFY(pngSaved);
        QVERIFY(!QImage(pngPath).isNull());
        AMdiMainGraph* graph = mainGraph();
        QVERIFY(graph);
        for (int row = 0; row < 3; ++row) {
            const QColor colour = graph->getItems().at(row)->curve(0)->pen().color();
            QVERIFY2(colourPixels(first, colour) > 200, qPrintable(colour.name()));
        }
        // The user graph, on the last page, in the colours of its own curves.
        auto* userGraph = window->findChild<AMdiUserGraph*>();
        QVERIFY(userGraph);
        QCOMPARE(userGraph->getItems().size(), 3);
        for (AMdiUserGraphItem* item : userGraph->getItems()) {
            // The first curve that holds data stands for the item, since a user graph item can
            // have empty curves.
            QCPCurve* shown = nullptr;
            for (int i = 0; i < item->curveCount() && !shown; ++i)
                if (item->curve(i) && item->curve(i)->dataCount() > 0)
                    shown = item->curve(i);
            QVERIFY(shown);
            const QColor colour = shown->pen().color();
            // The colour check counts only for reports of more than one page.
            QVERIFY2(colourPixels(last, colour) > 50 || documentPages == 1, qPrintable(colour.name()));
        }
        QVERIFY(pngSaved);
        const QImage png(pngPath);
        QVERIFY(!png.isNull());
        for (int row = 0; row < 3; ++row)
            QVERIFY(colourPixels(png, graph->getItems().at(row)->curve(0)->pen().color()) > 20);
    }

    void step7_restart()
    {
        // The user makes the project the active one (double click), which brings ANALYZE forward.
        emit ui()->projects->projectsView->signal_doubleClicked(0);
        // Row 0 has to be the active project before the restart, because the second window is
        // expected to bring it back.
        QCOMPARE(ui()->projects->projectModel->getActiveProjectRow(), 0);
        ui()->tabWidget_main->setCurrentIndex(Ui_UI::AnalyzeTab);
        QSplitter* analyze = ui()->analyze;
        // Moves the splitter away from its start position, so that sizes equal to the defaults
        // would not pass as restored ones.
        dragSplitterHandle(analyze, 1, 60);
        analyzeSplitterSizes = analyze->sizes();
        // Closing first sends the close event a user would cause; only then is the window
        // destroyed. The reset also ends the first window before startWindow() builds the next, as
        // assigning a new one would otherwise construct it while the old one is alive.
        window->close();
        window.reset();

        MessageCapture capture;
        startWindow();
        Projects* projects = ui()->projects;
        QCOMPARE(projects->projectModel->rowCount(), 1);
        QCOMPARE(projects->projectModel->dataRawByRowAndId(0, ProjectField_brand).toString(), projectBrand);
        // The active project comes back shown, its runs listed and ready, without a click.
        QCOMPARE(projects->projectModel->getActiveProjectRow(), 0);
        QCOMPARE(projects->projectsView->tableView->selectionModel()->selectedRows().size(), 1);
        QCOMPARE(projects->editor->getRow(), 0);
        QCOMPARE(projects->runModel->rowCount(), 3);
        QVERIFY(projects->runsView->isEnabled());
        QVERIFY(projects->activateButton->isEnabled());
        ui()->tabWidget_main->setCurrentIndex(Ui_UI::AnalyzeTab);
        // The sizes may settle only after the tab is laid out, so the compare waits.
        QTRY_COMPARE(ui()->analyze->sizes(), analyzeSplitterSizes);
        QCOMPARE(capture.errorCount(), 0);
        // Covers everything logged since initTestCase, including the closing of the first window.
        QMutexLocker lock(&roadLogMutex);
        QVERIFY2(roadCriticalLines.isEmpty(), qPrintable(roadCriticalLines.join('\n')));
    }
};

// The .moc include below is needed because a class with Q_OBJECT is defined in this .cpp; without
// it the meta-object code would be undefined at link time.
VARNIX_TEST_MAIN(TstMainWindowMainRoad)
#include "tst_mainwindow_mainroad.moc"

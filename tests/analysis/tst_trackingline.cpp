/*
 * Drives the tracking line of a ComparePlot with hand-made curves and synthetic mouse events, and
 * checks its labels, texts, signals and painting. Two run files are written and opened once, and
 * their runs are tied to the curves as a property, so that a label or a sync signal can be traced
 * back to a run. Each test builds its own plot with a fixed pixel layout, which is what lets it
 * state expected values as exact numbers. Label and text tests call the line directly, while the
 * mouse tests send events to the plot and wait for the line's delayed repaint.
 */
#include "RecalcRunWriter.h"
#include "TestMain.h"
#include "TestUtil.h"

#include "analysis/ComparePlot.h"
#include "analysis/TrackingLine.h"
#include "app/MySettings.h"
#include "channels/ChannelSetup.h"
#include "channels/ChannelSetupModel.h"
#include "channels/ChannelSetupTables.h"
#include "channels/Channels.h"
#include "channels/DeviceProfile.h"
#include "lib/Quantity.h"
#include "lib/Units.h"
#include "lib/ui/AppColors.h"
#include "runs/OpenedRunsManager.h"
#include "runs/RunData.h"

#include <QApplication>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// Axis rect (50, 20) 320 x 240 in a 400 x 300 plot.
void fixTrackingPlotLayout(ComparePlot& plot)
{
    // Automatic margins would follow the width of the tick labels and move the rect. With fixed
    // ones its width is 400 - 50 - 30 = 320 and its height 300 - 20 - 40 = 240, the numbers the
    // pixel arithmetic of the tests relies on.
    plot.axisRect()->setAutoMargins(QCP::msNone);
    plot.axisRect()->setMargins(QMargins(50, 20, 30, 40));
    plot.resize(400, 300);
    plot.show();
    QVERIFY(QTest::qWaitForWindowExposed(&plot));
    // The replot lays the axis rect out at the new size, so that coordinate and pixel conversions
    // are right from here on.
    plot.replot();
}

// For a move, button stays NoButton and buttons tells what is held; for a release, button is the
// one let go and buttons no longer holds it.
void sendTrackingMouse(QWidget* widget, QEvent::Type type, QPoint pos, Qt::MouseButton button = Qt::NoButton,
                       Qt::MouseButtons buttons = Qt::NoButton)
{
    QMouseEvent event(type, QPointF(pos), widget->mapToGlobal(QPointF(pos)), button, buttons, Qt::NoModifier);
    // sendEvent delivers at once, so whatever the handlers do directly is done on return; only
    // work put off to a timer needs a wait.
    QApplication::sendEvent(widget, &event);
}

QCPCurve* addTrackingCurve(ComparePlot& plot, QCPAxis* valueAxis, const QList<double>& keys,
                           const QList<double>& values, RunData* run)
{
    // The constructor registers the curve with the plot of its axes, which then owns and deletes
    // it.
    auto* curve = new QCPCurve(plot.xAxis, valueAxis);
    // The curve parameter t is the point's index, so a time of 1.0 reported for a curve means its
    // second point, whatever its x is.
    for (int i = 0; i < keys.size(); ++i)
        curve->addData(i, keys[i], values[i]);
    // A null run is stored as well; curveWithoutRunLabelsButSyncsNothing() depends on that.
    curve->setProperty("rundata", QVariant::fromValue(run));
    curve->setProperty("channelKey", QStringLiteral("k"));
    return curve;
}

// Counts the paints of a widget.
class TrackingPaintCounter : public QObject
{
public:
    int paints = 0;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        // False lets the event go on to the widget, so counting does not suppress the paint.
        return false;
    }
};

} // namespace

class TestTrackingLine : public QObject
{
    Q_OBJECT

private:
    // Declared first and therefore destroyed last, after the schema and the run directory.
    std::unique_ptr<TestUtil::TemporaryHome> home;
    QTemporaryDir runDir;
    std::unique_ptr<RecalcTestSchema> schema;
    // Opened in initTestCase() and shared by the tests, which only attach them to curves; they
    // must stay open until cleanupTestCase().
    RunData* runA = nullptr;
    RunData* runB = nullptr;
    int keyCounter = 0;

    RunData* openRun(const QString& name)
    {
        const QString path = runDir.filePath(name + QStringLiteral(".h5"));
        // A failed write gives null, which initTestCase() turns into a failure before any test
        // uses the run.
        if (!RecalcRunWriter::write(path, RecalcRunWriter::rollerPull(1.0)))
            return nullptr;
        return openedRunsManager.openRun(path);
    }

    // Sets the mode through the settings, for tests that go through mouse events; labelModes()
    // hands its mode to collectLabels() instead. Nothing here sets the value back.
    void setMode(int mode)
    {
        MySettings::instance().setValue(QStringLiteral("UserSetting/comboBox_settings_trackingLineMode"), mode);
    }

    // Four curves crossing x = 5 at their point 1: A on run A at 20 (left inner), B on run A
    // at 50 (right inner), C on run B at 60 (left inner), D on run B at 30 (left outer).
    void addFourCurves(ComparePlot& plot)
    {
        plot.xAxis->setRange(0, 10);
        for (QCPAxis* axis : {plot.yAxis, plot.yAxis2, plot.getLeftOuterAxis()}) {
            axis->setRange(0, 100);
            axis->setVisible(true);
        }
        // The order of adding matters: labelArrows() fetches A, B and D as plottables 0, 1 and 3,
        // and labelModes() expects "ABCD" when every label is shown.
        addTrackingCurve(plot, plot.yAxis, {0, 4, 6, 10}, {10, 20, 30, 40}, runA)->setName("A");
        addTrackingCurve(plot, plot.yAxis2, {0, 4, 6, 10}, {40, 50, 60, 70}, runA)->setName("B");
        addTrackingCurve(plot, plot.yAxis, {0, 4, 6, 10}, {50, 60, 70, 80}, runB)->setName("C");
        addTrackingCurve(plot, plot.getLeftOuterAxis(), {0, 4, 6, 10}, {20, 30, 40, 50}, runB)->setName("D");
    }

    // Joins the curve names in label order, so one string checks both the choice and the order; a
    // label without a curve shows as "?".
    static QString names(const QList<TrackingLine::LabelData>& labels)
    {
        QString result;
        for (const TrackingLine::LabelData& label : labels)
            result += label.curve ? label.curve->name() : QStringLiteral("?");
        return result;
    }

private slots:
    void initTestCase()
    {
        home = std::make_unique<TestUtil::TemporaryHome>();
        QVERIFY(runDir.isValid());
        Units::init();
        MySettings::instance();
        deviceProfile.setDeviceCode(1);
        channels.initChannels();
        schema = std::make_unique<RecalcTestSchema>();
        AppColors::init(false);
        runA = openRun("trackA");
        runB = openRun("trackB");
        QVERIFY(runA && runB);
    }

    void cleanupTestCase() { openedRunsManager.closeAllRuns(); }

    void labelModes_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("shown");
        // The mouse at y = 58 lies nearest C; B is the only right-axis label.
        QTest::newRow("one") << 0 << "C";
        // With the axes all at 0 to 100, the distances from 58 are C 2, B 8, D 28 and A 38. The
        // nearest on the left is therefore C and on the right B.
        QTest::newRow("left and right") << 1 << "CB";
        QTest::newRow("all") << 2 << "ABCD";
        // The nearest curve picks the run: C belongs to run B, so D, the other curve of that run,
        // is shown with it although B is nearer to the mouse.
        QTest::newRow("single run") << 3 << "CD";
        QTest::newRow("unknown mode") << 7 << "";
    }
    void labelModes()
    {
        QFETCH(int, mode);
        QFETCH(QString, shown);
        ComparePlot plot;
        fixTrackingPlotLayout(plot);
        addFourCurves(plot);
        // The x position is given in axis coordinates but the mouse height in pixels, hence the
        // conversion of 58.
        const TrackingLine::Labels_t labels
            = plot.getTrackingLine()->collectLabels(5.0, int(plot.yAxis->coordToPixel(58)), mode);
        QCOMPARE(names(labels.shown), shown);
        // The synchronisation names the nearest curve's run whatever the mode.
        QCOMPARE(labels.bestRun, runB);
        // The time is the curve parameter of point 1, not the x of 5.0 that was asked for.
        QCOMPARE(labels.bestTime, 1.0);
    }

    void curveCrossingThreeTimes()
    {
        ComparePlot plot;
        fixTrackingPlotLayout(plot);
        plot.xAxis->setRange(0, 10);
        plot.yAxis->setRange(0, 100);
        // The curve runs forth, back and forth again between x = 0 and 10, so each of its three
        // segments crosses x = 5.
        addTrackingCurve(plot, plot.yAxis, {0, 10, 0, 10}, {10, 20, 30, 40}, runA);
        // Out of the value range: no label.
        addTrackingCurve(plot, plot.yAxis, {0, 10}, {150, 160}, runB);
        const auto labels = plot.getTrackingLine()->collectLabels(5.0, 100, 2);
        QCOMPARE(labels.shown.size(), 3);
        // The second crossing lies between point 1 at 20 and point 2 at 30. The label takes the
        // value of the segment's first point, 20, and not the 25 halfway.
        QCOMPARE(labels.shown[1].value, 20.0);
    }

    void curveWithoutRunLabelsButSyncsNothing()
    {
        ComparePlot plot;
        fixTrackingPlotLayout(plot);
        plot.xAxis->setRange(0, 10);
        plot.yAxis->setRange(0, 100);
        addTrackingCurve(plot, plot.yAxis, {0, 10}, {10, 20}, nullptr);
        const auto labels = plot.getTrackingLine()->collectLabels(5.0, 100, 0);
        QCOMPARE(labels.shown.size(), 1);
        QCOMPARE(labels.bestRun, nullptr);
    }

    // The arrows point to the side of the curve's value axis, left ones before the text and right
    // ones after it; one stands for the inner axis and two for the outer.
    void labelArrows()
    {
        ComparePlot plot;
        fixTrackingPlotLayout(plot);
        addFourCurves(plot);
        plot.getRightOuterAxis()->setRange(0, 100);
        QCPCurve* outerRight = addTrackingCurve(plot, plot.getRightOuterAxis(), {0, 10}, {1, 2}, runA);
        TrackingLine* line = plot.getTrackingLine();
        const auto label = [](QCPCurve* curve, double value) {
            TrackingLine::LabelData data;
            data.curve = curve;
            data.value = value;
            return data;
        };
        const auto curve = [&plot](int i) { return qobject_cast<QCPCurve*>(plot.plottable(i)); };
        QCOMPARE(line->labelText(label(curve(0), 20)), "\u2190" + plot.axisValueText(plot.yAxis, 20));
        QCOMPARE(line->labelText(label(curve(3), 30)),
                 "\u2190\u2190" + plot.axisValueText(plot.getLeftOuterAxis(), 30));
        QCOMPARE(line->labelText(label(curve(1), 50)), plot.axisValueText(plot.yAxis2, 50) + "\u2192");
        QCOMPARE(line->labelText(label(outerRight, 2)),
                 plot.axisValueText(plot.getRightOuterAxis(), 2) + "\u2192\u2192");

        // The message must be announced before the call that prints it. It has to match to the
        // letter, signature included, and the test also fails if it never comes, which proves that
        // a label without a curve takes this branch.
        QTest::ignoreMessage(QtDebugMsg,
                             "void TrackingLine::paintLabel(QPainter&, const LabelData&) No graph or curve available");
        QImage image(10, 10, QImage::Format_ARGB32);
        QPainter painter(&image);
        line->paintLabel(painter, TrackingLine::LabelData());
    }

    void distanceText_data()
    {
        QTest::addColumn<int>("quantity");
        QTest::addColumn<QString>("unit");
        QTest::addColumn<double>("span"); // axis range over the 320 px of the rect
        QTest::addColumn<QString>("suffix");
        // 3.2 s over 320 px is 0.01 s per pixel, so two pixels are 0.02 s and 1 / 0.02 = 50 Hz.
        // The next row has the same distance as 20 ms, so the frequency must allow for the unit.
        QTest::newRow("seconds") << int(QuantityTime) << "s" << 3.2 << " / 50.0Hz";
        QTest::newRow("milliseconds") << int(QuantityTime) << "ms" << 3200.0 << " / 50.0Hz";
        QTest::newRow("not time") << int(QuantityUnitless) << "" << 3.2 << "";
    }
    void distanceText()
    {
        QFETCH(int, quantity);
        QFETCH(QString, unit);
        QFETCH(double, span);
        QFETCH(QString, suffix);
        ComparePlot plot;
        fixTrackingPlotLayout(plot);
        // The counter goes up before it is used, so the rows ask for trackTime1, trackTime2 and so
        // on and never share a key.
        ChannelSetup* setup
            = analyzeSetupModel->getSetup(QStringLiteral("trackTime%1").arg(++keyCounter), "Time", quantity);
        if (!unit.isEmpty())
            setup->setUnitByName(unit);
        setup->decimals = 3;
        plot.plotAxis(PlotAxis::Bottom).setChannelSetup(setup);
        plot.xAxis->setRange(0, span);
        // Two pixels between the rectangle's left and right edges: 0.02 s.
        const QRect measure(QPoint(100, 50), QPoint(102, 80));
        // Taken from edge to edge: QRect counts both end pixels, so the width() of this rectangle
        // is 3 and would give 0.03 s instead.
        const double distance = plot.xAxis->pixelToCoord(102) - plot.xAxis->pixelToCoord(100);
        QCOMPARE(plot.getTrackingLine()->distanceText(measure), setup->getValueText(distance) + suffix);
    }

    void mouseAndSignals()
    {
        ComparePlot plot;
        fixTrackingPlotLayout(plot);
        plot.show();
        QVERIFY(QTest::qWaitForWindowExposed(&plot));
        // One unit per pixel: the x value is the mouse position less the left margin of 50, so the
        // last move at 109 gives 59.
        plot.xAxis->setRange(0, 320);
        TrackingLine* line = plot.getTrackingLine();
        QCOMPARE(line->geometry(), plot.rect());
        QSignalSpy xValues(line, &TrackingLine::signal_newXValue);
        QSignalSpy syncs(line, &TrackingLine::signal_syncTrackingLines);
        TrackingPaintCounter counter;
        line->installEventFilter(&counter);

        // A burst of moves: one repaint 40 ms after the first, at the last position.
        for (int x = 100; x < 110; ++x)
            sendTrackingMouse(&plot, QEvent::MouseMove, QPoint(x, 100));
        // The x value is sent with every move and without delay, while showing the line waits for
        // the timer; that is why the line is still hidden here.
        QCOMPARE(xValues.count(), 10);
        QCOMPARE(xValues.last().at(0).toDouble(), 59.0);
        QVERIFY(!line->isVisible());
        QTRY_VERIFY(line->isVisible());
        // Leaves time for a second repaint to turn up before the paints are counted.
        QTest::qWait(100);
        QCOMPARE(counter.paints, 1);
        QVERIFY(!syncs.isEmpty()); // no curves: a null run
        QCOMPARE(syncs.last().at(0).value<RunData*>(), nullptr);

        // On the rect's left edge: no x value, the sync carries a null run.
        xValues.clear();
        // The burst already left syncs behind; without clearing them the wait below would end at
        // once on an old one.
        syncs.clear();
        sendTrackingMouse(&plot, QEvent::MouseMove, QPoint(50, 100));
        QCOMPARE(xValues.count(), 0);
        QTRY_VERIFY(!syncs.isEmpty());
        QCOMPARE(syncs.last().at(0).value<RunData*>(), nullptr);
        QCOMPARE(syncs.last().at(1).toDouble(), -1.0);

        // A resize hides the line until the mouse moves again.
        QVERIFY(line->isVisible());
        plot.resize(420, 310);
        QCOMPARE(line->geometry(), plot.rect());
        QVERIFY(!line->isVisible());
        // Twice the repaint delay, so a shot still pending from before the resize would have
        // brought the line back by now.
        QTest::qWait(80);
        QVERIFY(!line->isVisible());
    }

    void linesFollowEachOther()
    {
        // In mode 0 the line labels just the nearest curve.
        setMode(0);
        ComparePlot first;
        ComparePlot second;
        for (ComparePlot* plot : {&first, &second}) {
            fixTrackingPlotLayout(*plot);
            addFourCurves(*plot);
            plot->show();
        }
        QVERIFY(QTest::qWaitForWindowExposed(&second));
        TrackingLine* a = first.getTrackingLine();
        TrackingLine* b = second.getTrackingLine();
        // Every line to every line, the sender included, as the loaded-runs model wires them.
        for (TrackingLine* from : {a, b})
            for (TrackingLine* to : {a, b})
                connect(from, &TrackingLine::signal_syncTrackingLines, to, &TrackingLine::slot_syncTrackingLines);
        QSignalSpy fromA(a, &TrackingLine::signal_syncTrackingLines);
        QSignalSpy fromB(b, &TrackingLine::signal_syncTrackingLines);

        // x = 5 is pixel 50 + 160 = 210 exactly, so the cast to int loses nothing there; in y it
        // costs less than a pixel, too little to make another curve than C the nearest.
        sendTrackingMouse(&first, QEvent::MouseMove,
                          QPoint(int(first.xAxis->coordToPixel(5)), int(first.yAxis->coordToPixel(58))));
        QTRY_VERIFY(!fromA.isEmpty());
        QCOMPARE(fromA.last().at(0).value<RunData*>(), runB);
        QCOMPARE(fromA.last().at(1).toDouble(), 1.0);
        // The other line follows without answering; the sender ignored its own echo.
        QTRY_VERIFY(b->isVisible());
        // An answer from the second line would come from its delayed shot, so the empty spy means
        // something only after this wait.
        QTest::qWait(80);
        QVERIFY(fromB.isEmpty());
        QVERIFY(a->isVisible());
        // Still one signal: the echo that reached the sender did not start another round.
        QCOMPARE(fromA.count(), 1);

        // A null run hides the follower at the next shot.
        b->slot_syncTrackingLines(nullptr, -1);
        QTRY_VERIFY(!b->isVisible());
    }

    void measureNeedsAcceptedPress()
    {
        ComparePlot plot;
        fixTrackingPlotLayout(plot);
        plot.show();
        QVERIFY(QTest::qWaitForWindowExposed(&plot));
        // The measure draws text near the press; compare a picture of the line with and without it.
        plot.xAxis->setRange(0, 320);
        TrackingLine* line = plot.getTrackingLine();
        sendTrackingMouse(&plot, QEvent::MouseMove, QPoint(300, 200));
        QTRY_VERIFY(line->isVisible());
        // The reference picture is taken with the mouse at (300, 200), where the later moves end
        // too, so a difference comes from the measure and not from the line's position.
        const QImage plain = line->grab().toImage();
        sendTrackingMouse(&plot, QEvent::MouseButtonPress, QPoint(100, 60), Qt::LeftButton, Qt::LeftButton);
        sendTrackingMouse(&plot, QEvent::MouseMove, QPoint(300, 200), Qt::NoButton, Qt::LeftButton);
        // Longer than the repaint delay, so the measure is in the line's state before it is
        // grabbed.
        QTest::qWait(60);
        QVERIFY(line->grab().toImage() != plain);
        sendTrackingMouse(&plot, QEvent::MouseButtonRelease, QPoint(300, 200), Qt::LeftButton, Qt::NoButton);
        // The release zoomed the plot; without a held press the measure is gone.
        sendTrackingMouse(&plot, QEvent::MouseMove, QPoint(300, 200));
        QTest::qWait(60);
        // The zoom changed the axis ranges, so the first picture no longer serves for comparison
        // and a new reference is needed.
        const QImage zoomed = line->grab().toImage();
        // A press with Ctrl starts no measure.
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(100, 60), plot.mapToGlobal(QPointF(100, 60)),
                          Qt::LeftButton, Qt::LeftButton, Qt::ControlModifier);
        QApplication::sendEvent(&plot, &press);
        // The left button is reported as held, just as in the measuring move above; only the
        // modifier of the press differs, so an unchanged picture is due to Ctrl.
        sendTrackingMouse(&plot, QEvent::MouseMove, QPoint(300, 200), Qt::NoButton, Qt::LeftButton);
        QTest::qWait(60);
        QCOMPARE(line->grab().toImage(), zoomed);
    }
};

// The moc output is included after the class because a Q_OBJECT class declared in a source file
// has no header from which its generated code could see the definition.
VARNIX_TEST_MAIN(TestTrackingLine)
#include "tst_trackingline.moc"

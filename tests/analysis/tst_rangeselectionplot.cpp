/*
 * Tests RangeSelectionPlot, the plot that shows a run's engine speed and road speed over time and
 * lets the user mark a time span. Two generated runs are written to a temporary directory, loaded
 * once and shared by the tests: one complete, one without engine speed samples. Tests that look at
 * the axes, the shaded band or the scroll bar show the plot first and send it synthetic mouse and
 * key events. They then compare the axis range, the band's geometry and the emitted signals. As
 * the runs and channel setups are shared, a test that depends on a stored selection sets it
 * itself, and a changed unit is put back.
 */
#include "TestMain.h"
#include "RecalcRunWriter.h"
#include "TestUtil.h"

#include "analysis/AnalysisModule.h"
#include "analysis/RangeSelectionPlot.h"
#include "app/MySettings.h"
#include "channels/ChannelSetup.h"
#include "channels/Channels.h"
#include "channels/DeviceProfile.h"
#include "lib/MessageCapture.h"
#include "lib/Unit.h"
#include "lib/Units.h"
#include "lib/ui/AppColors.h"
#include "runs/RunData.h"
#include "runs/RunFieldCatalogue.h"
#include "runs/VectorChannel.h"
#include "tables/RunRangeDialog.h"
#include "tables/RunRangeHooks.h"
#include "widgets/numbers/SpinBoxWithUnit.h"

#include <QPushButton>
#include <QRubberBand>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <ctime>
#include <limits>
#include <memory>

namespace {

// The using-declaration makes the protected getTickLabel reachable from here. The name still
// denotes the base class's member, so a pointer taken through this struct can be called on a plain
// QCPAxisTickerDateTime, as timeLabels does.
struct RangeTickerAccess : QCPAxisTickerDateTime
{
    using QCPAxisTickerDateTime::getTickLabel;
};

// Delivers one mouse event synchronously, so its effects are in place on return. As in Qt's own
// events, button is the one that changed and buttons is the state after the change.
void sendRangeMouse(QWidget* widget, QEvent::Type type, QPoint pos, Qt::MouseButton button, Qt::MouseButtons buttons)
{
    QMouseEvent event(type, QPointF(pos), widget->mapToGlobal(QPointF(pos)), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

// Converts a time to a pixel position at half the height of the axis rect. The axis needs its
// final layout, so callers run showPlot first. Rounding to whole pixels is why the drag tests
// allow a tolerance.
QPoint pixelOf(RangeSelectionPlot& plot, double time)
{
    return QPoint(int(std::lround(plot.timeAxis->coordToPixel(time))), plot.plot->axisRect()->center().y());
}

// A left-button drag on the plot between two pixel positions.
void dragPixels(RangeSelectionPlot& plot, QPoint a, QPoint b)
{
    // A press already counts the left button as held; the moves below name no changed button but
    // keep it held, and the release leaves none held.
    sendRangeMouse(plot.plot, QEvent::MouseButtonPress, a, Qt::LeftButton, Qt::LeftButton);
    sendRangeMouse(plot.plot, QEvent::MouseMove, (a + b) / 2, Qt::NoButton, Qt::LeftButton);
    sendRangeMouse(plot.plot, QEvent::MouseMove, b, Qt::NoButton, Qt::LeftButton);
    sendRangeMouse(plot.plot, QEvent::MouseButtonRelease, b, Qt::LeftButton, Qt::NoButton);
}

void dragPlot(RangeSelectionPlot& plot, double from, double to)
{
    // Both positions are computed before the press, so a view that moves during the drag does not
    // shift the end point.
    dragPixels(plot, pixelOf(plot, from), pixelOf(plot, to));
}

// Gives the plot a fixed size and waits until it is on screen. The final replot lays out the axes
// at that size, which coordToPixel and the band's geometry depend on.
void showPlot(RangeSelectionPlot& plot)
{
    plot.resize(800, 300);
    plot.show();
    QVERIFY(QTest::qWaitForWindowExposed(&plot));
    plot.plot->replot();
}

} // namespace

// Holds the two shared runs and the tests. QtTest calls initTestCase first and cleanupTestCase
// last; a slot ending in _data supplies the rows for the test of the same name.
class TestRangeSelectionPlot : public QObject
{
    Q_OBJECT

private:
    // Members are destroyed in reverse order: the runs go before the directory that holds their
    // files, and the temporary home goes last.
    std::unique_ptr<TestUtil::TemporaryHome> home;
    std::unique_ptr<RecalcTestSchema> schema;
    QTemporaryDir dir;
    std::unique_ptr<RunData> run;
    std::unique_ptr<RunData> noEngineRun;

    // Writes the spec to a file, then opens, loads and recalculates it. openFile and
    // loadAllRunData return a true value on failure, recalculate a nonzero one; the chain stops at
    // the first failure and the caller gets nullptr. The message capture stays alive through these
    // steps.
    std::unique_ptr<RunData> loadRun(const QString& name, const RecalcRunSpec_t& spec)
    {
        const QString path = dir.filePath(name);
        if (!RecalcRunWriter::write(path, spec))
            return nullptr;
        auto loaded = std::make_unique<RunData>(path);
        MessageCapture boxes;
        if (loaded->openFile() || loaded->loadAllRunData() || loaded->recalculate(false) != 0)
            return nullptr;
        return loaded;
    }

private slots:
    void initTestCase()
    {
        // The temporary home has to exist before MySettings::instance() is first called. Units,
        // device code and channels are set up before the runs are loaded.
        home = std::make_unique<TestUtil::TemporaryHome>();
        schema = std::make_unique<RecalcTestSchema>();
        QVERIFY(dir.isValid());
        Units::init();
        MySettings::instance();
        deviceProfile.setDeviceCode(1);
        channels.initChannels();
        AppColors::init(false);
        run = loadRun(QStringLiteral("plot.h5"), RecalcRunWriter::rollerPull(60.0));
        QVERIFY(run);
        // Same kind of run, but with the list at index 2 emptied and marked to stay empty. The
        // loaded run has no engine speed samples while its road speed remains, which
        // noEngineSpeedShowsText checks.
        RecalcRunSpec_t noEngine = RecalcRunWriter::rollerPull(10.0);
        noEngine.freq[2].clear();
        noEngine.keepFreqEmpty[2] = true;
        noEngineRun = loadRun(QStringLiteral("noengine.h5"), noEngine);
        QVERIFY(noEngineRun);
    }

    void cleanupTestCase()
    {
        // The hook belongs to the shared hooks object and not to this class, so it is dropped
        // here, before the runs.
        RunRangeHooks::hooks().createPlot.reset();
        run.reset();
        noEngineRun.reset();
    }

    // Graph 0 must carry the engine speed and graph 1 the road speed, sample for sample. The plot
    // need not be shown for this, as the data and ranges are set by setRunData.
    void showsTheRunsSpeeds()
    {
        RangeSelectionPlot plot;
        plot.setRunData(run.get());
        VectorChannel* engine = run->getVectorChannel(ChannelId::engineSpeed, 0);
        const int samples = engine->sampleCount();
        QVERIFY(samples > 0);
        QCOMPARE(plot.plot->graph(0)->dataCount(), samples);
        QCOMPARE(plot.plot->graph(1)->dataCount(), run->getVectorChannel(ChannelId::dynoSpeed, 0)->sampleCount());
        QCOMPARE(plot.valueAxis(0)->label(), engine->getDisplayNameWithUnit());
        QVERIFY(plot.valueAxis(1)->visible());
        QVERIFY(!plot.emptyDataText());
        // The time axis spans exactly the first to the last raw time, with no margin on either
        // side.
        const QList<double>& time = engine->getTimeVector()->getRawValues();
        QCOMPARE(plot.timeAxis->range(), QCPRange(time.first(), time.last()));
        QCOMPARE(plot.dataRange(), qMakePair(time.first(), time.last()));
        // Each axis reads in its graph's colour.
        QCOMPARE(plot.plot->graph(0)->pen().color(), plot.valueAxis(0)->tickLabelColor());
        QCOMPARE(plot.plot->graph(1)->pen().color(), plot.valueAxis(1)->tickLabelColor());
        // Without this check, two graphs drawn in one colour would still pass the comparisons
        // above.
        QVERIFY(plot.plot->graph(0)->pen().color() != plot.plot->graph(1)->pen().color());
    }

    void storedSelection_data()
    {
        QTest::addColumn<double>("start");
        QTest::addColumn<double>("end");
        QTest::addColumn<bool>("shown");
        QTest::newRow("none") << 0.0 << 0.0 << false;
        QTest::newRow("12.5 to 40") << 12.5 << 40.0 << true;
    }

    // A stored selection is shaded over its span; 0 to 0 is no selection.
    void storedSelection()
    {
        QFETCH(double, start);
        QFETCH(double, end);
        QFETCH(bool, shown);
        run->setSelection({start, end});
        RangeSelectionPlot plot;
        plot.setRunData(run.get());
        showPlot(plot);
        QCOMPARE(plot.isSelectionShown(), shown);
        // isHidden reports whether the band itself was hidden, whatever the state of its parents,
        // so it tells the band's own state apart from the window's.
        QCOMPARE(!plot.selectionBand->isHidden(), shown);
        if (!shown)
            return;
        // Just the row with shown set gets here, so the checks below use its numbers 12.5 and 40
        // directly. A further shown row would need start and end in their place.
        const QRect band = plot.selectionBand->geometry();
        const QRect rect = plot.plot->axisRect()->rect();
        QVERIFY(std::abs(band.left() - plot.timeAxis->coordToPixel(12.5)) <= 1.0);
        // QRect::right() is left + width - 1, one pixel short of the far edge; with rounding on
        // top this side is allowed two pixels.
        QVERIFY(std::abs(band.right() - plot.timeAxis->coordToPixel(40.0)) <= 2.0);
        QCOMPARE(band.top(), rect.top());
        QCOMPARE(band.bottom(), rect.bottom());
        // Zoomed out of view to the right: the band keeps to the axis rect.
        plot.timeAxis->setRange(30.0, 60.0);
        plot.plot->replot();
        // The selection starts at 12.5, left of the axis range that now begins at 30, so the band
        // has to be cut at the axis rect's left edge.
        QCOMPARE(plot.selectionBand->geometry().left(), rect.left());
    }

    void noEngineSpeedShowsText()
    {
        RangeSelectionPlot plot;
        plot.setRunData(noEngineRun.get());
        QVERIFY(plot.emptyDataText());
        QVERIFY(plot.emptyDataText()->visible());
        QCOMPARE(plot.emptyDataText()->text(), QStringLiteral("Engine Speed data empty"));
        // A position given as a ratio of the axis rect stays in the middle whatever the axis
        // ranges are; plot coordinates would move with zoom and pan.
        QCOMPARE(plot.emptyDataText()->position->type(), QCPItemPosition::ptAxisRectRatio);
        QCOMPARE(plot.emptyDataText()->position->coords(), QPointF(0.5, 0.5));
        // Road speed is drawn all the same.
        QVERIFY(plot.plot->graph(1)->dataCount() > 0);
    }

    // A later run replaces all of the earlier one: the text goes once a run
    // has engine speed and comes back for one without; a selection the new
    // run does not store is not shown.
    void laterRunReplacesTheEarlier()
    {
        // The runs store different selections, none and 2 to 4, so a selection carried over from
        // the earlier run would show.
        run->setSelection({0.0, 0.0});
        noEngineRun->setSelection({2.0, 4.0});
        RangeSelectionPlot plot;
        plot.setRunData(noEngineRun.get());
        QVERIFY(plot.emptyDataText());
        QVERIFY(plot.isSelectionShown());
        const int items = plot.plot->itemCount();
        plot.setRunData(run.get());
        QVERIFY(!plot.emptyDataText());
        // The text is the one item that goes. Together with the count after the third setRunData
        // this shows that items do not pile up from run to run.
        QCOMPARE(plot.plot->itemCount(), items - 1);
        QVERIFY(!plot.isSelectionShown());
        QCOMPARE(plot.plot->graph(0)->dataCount(), run->getVectorChannel(ChannelId::engineSpeed, 0)->sampleCount());
        plot.setRunData(noEngineRun.get());
        QVERIFY(plot.emptyDataText());
        QCOMPARE(plot.plot->itemCount(), items);
        // Puts the shared run back to no selection for later tests.
        noEngineRun->setSelection({0.0, 0.0});
    }

    // The engine speed axis labels its ticks in the setup's decimals, or with
    // as many as the step needs.
    void valueLabelsNameTheirTicks()
    {
        RangeSelectionPlot plot;
        plot.setRunData(run.get());
        showPlot(plot);
        // The small ranges need steps below the usual ones, so labels rounded to too few decimals
        // would no longer match their ticks; 10000 covers the normal case.
        for (double upper : {1.0, 10.0, 10000.0}) {
            plot.setAxisRange(0, 0.0, upper);
            plot.plot->replot();
            QCPAxis* axis = plot.valueAxis(0);
            // Ticks are generated by the replot. With fewer than two of them the comparison of
            // labels and values would prove little.
            QVERIFY(axis->tickVector().size() >= 2);
            QString why;
            QVERIFY2(TestUtil::labelsNameValues(axis->tickVectorLabels(), axis->tickVector(), &why), qPrintable(why));
        }
    }

    // Equal bounds are widened by 1 to each side, so 5 to 5 becomes 4 to 6. One NaN bound discards
    // the other as well: NaN to 3 gives -1 to 1.
    void axisRange_data()
    {
        QTest::addColumn<double>("lower");
        QTest::addColumn<double>("upper");
        QTest::addColumn<double>("shownLower");
        QTest::addColumn<double>("shownUpper");
        const double nan = std::numeric_limits<double>::quiet_NaN();
        QTest::newRow("plain") << 0.0 << 250.0 << 0.0 << 250.0;
        QTest::newRow("equal bounds widened") << 5.0 << 5.0 << 4.0 << 6.0;
        QTest::newRow("NaN bound") << nan << 3.0 << -1.0 << 1.0;
    }

    void axisRange()
    {
        QFETCH(double, lower);
        QFETCH(double, upper);
        QFETCH(double, shownLower);
        QFETCH(double, shownUpper);
        RangeSelectionPlot plot;
        plot.setAxisRange(1, lower, upper);
        QCOMPARE(plot.valueAxis(1)->range().lower, shownLower);
        QCOMPARE(plot.valueAxis(1)->range().upper, shownUpper);
    }

    // Seconds since the run's start read as minutes and seconds, in any time zone.
    void timeLabels()
    {
        const QByteArray zone = qgetenv("TZ");
        // An offset with half an hour in it shows up in the minutes: 0 seconds formatted in this
        // local time would read 30:00. A zone of whole hours would hide that mistake. tzset makes
        // the C library read the variable again.
        qputenv("TZ", "Asia/Kolkata"); // +05:30
        tzset();
        RangeSelectionPlot plot;
        auto ticker = plot.timeAxis->ticker().dynamicCast<QCPAxisTickerDateTime>();
        QVERIFY(ticker);
        QCOMPARE(ticker->tickStepStrategy(), QCPAxisTicker::tssMeetTickCount);
        const auto label = &RangeTickerAccess::getTickLabel;
        // The parentheses around the member access are needed because a call binds tighter than
        // ->*. 75 seconds are 1 minute and 15 seconds.
        QCOMPARE((ticker.data()->*label)(75.0, QLocale::c(), 'g', 6), QStringLiteral("01:15"));
        QCOMPARE((ticker.data()->*label)(0.0, QLocale::c(), 'g', 6), QStringLiteral("00:00"));
        // A null array means the variable was not set, which differs from set but empty, so it is
        // removed again instead of being set to an empty value.
        if (zone.isNull())
            qunsetenv("TZ");
        else
            qputenv("TZ", zone);
        tzset();
    }

    // A selection set by code is stored and shown without a signal. A listener that calls
    // setSelection in response to a change therefore gets no echo.
    void setSelectionAnnouncesNothing()
    {
        RangeSelectionPlot plot;
        plot.setRunData(run.get());
        QSignalSpy spy(&plot, &RangeSelectionPlot::signal_newSelection);
        plot.setSelection(1.0, 3.0);
        QCOMPARE(plot.selection(), qMakePair(1.0, 3.0));
        QVERIFY(plot.isSelectionShown());
        QCOMPARE(spy.count(), 0);
    }

    // Both directions must give the same span, with the smaller time as the start.
    void dragMarksASpan_data()
    {
        QTest::addColumn<double>("from");
        QTest::addColumn<double>("to");
        QTest::newRow("left to right") << 4.0 << 19.0;
        QTest::newRow("right to left") << 19.0 << 4.0;
    }

    void dragMarksASpan()
    {
        QFETCH(double, from);
        QFETCH(double, to);
        run->setSelection({0.0, 0.0});
        RangeSelectionPlot plot;
        plot.setRunData(run.get());
        showPlot(plot);
        QSignalSpy spy(&plot, &RangeSelectionPlot::signal_newSelection);
        dragPlot(plot, from, to);
        // One signal for the whole drag: the two intermediate moves announce nothing.
        QCOMPARE(spy.count(), 1);
        const double start = spy.first().at(0).toDouble();
        const double end = spy.first().at(1).toDouble();
        // The time that one pixel covers. Press and release are rounded to whole pixels, so the
        // ends may miss the requested times by a little, and two pixels are allowed.
        const double pixel = plot.timeAxis->range().size() / plot.plot->axisRect()->width();
        QVERIFY(std::abs(start - std::min(from, to)) < 2 * pixel);
        QVERIFY(std::abs(end - std::max(from, to)) < 2 * pixel);
        QCOMPARE(plot.selection(), qMakePair(start, end));
        QVERIFY(!plot.selectionBand->isHidden());
        QVERIFY(std::abs(plot.selectionBand->geometry().left() - plot.timeAxis->coordToPixel(start)) <= 1.0);
        // The run is not changed by the plot itself.
        QCOMPARE(run->getSelection(), qMakePair(0.0, 0.0));
    }

    // A drag past the axis rect's right edge ends at the data's end; zoomed in, it scrolls.
    void dragPastTheEnd()
    {
        RangeSelectionPlot plot;
        plot.setRunData(run.get());
        showPlot(plot);
        QSignalSpy spy(&plot, &RangeSelectionPlot::signal_newSelection);
        const QRect rect = plot.plot->axisRect()->rect();
        // The release lies 40 pixels outside the axis rect. Its time would be past the data, so
        // the end is held at the last time exactly.
        dragPixels(plot, pixelOf(plot, 30.0), QPoint(rect.right() + 40, rect.center().y()));
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.first().at(1).toDouble(), plot.dataRange().second);

        // At full view the scroll bar has nowhere to go. One zoom step shows the middle half of
        // the data and leaves a quarter on the right to scroll into.
        QTest::keyClick(&plot, Qt::Key_Plus);
        const int before = plot.scrollBar->value();
        const double upper = plot.timeAxis->range().upper;
        dragPixels(plot, rect.center(), QPoint(rect.right() + 40, rect.center().y()));
        QVERIFY(plot.scrollBar->value() > before);
        QVERIFY(plot.timeAxis->range().upper > upper);
    }

    // Plus halves and minus doubles the time span; the scroll bar covers the
    // rest of the data; nothing pans or zooms past the data.
    void zoomAndScroll()
    {
        RangeSelectionPlot plot;
        plot.setRunData(run.get());
        showPlot(plot);
        const QPair<double, double> data = plot.dataRange();
        const double length = data.second - data.first;
        QCOMPARE(plot.scrollBar->maximum(), 0);

        // The first step keeps the centre as well as halving the span, which is why the centre is
        // compared with the middle of the data.
        QTest::keyClick(&plot, Qt::Key_Plus);
        QCPRange range = plot.timeAxis->range();
        QVERIFY(std::abs(range.size() - length / 2) < 1e-9);
        QVERIFY(std::abs(range.center() - (data.first + data.second) / 2) < 1e-9);
        QTest::keyClick(&plot, Qt::Key_Plus);
        range = plot.timeAxis->range();
        QVERIFY(std::abs(range.size() - length / 4) < 1e-9);
        // The scroll bar counts hundredths of a second and cuts off the rest. For 60 s of data
        // zoomed to 15 s the maximum is 4500 and the page step 1500.
        QCOMPARE(plot.scrollBar->maximum(), int(std::trunc((length - range.size()) * 100)));
        QCOMPARE(plot.scrollBar->pageStep(), int(std::trunc(range.size() * 100)));
        QVERIFY(plot.scrollBar->singleStep() > 0 && plot.scrollBar->singleStep() < plot.scrollBar->pageStep());

        // The arrow keys step the scroll bar, and the view with it.
        const int value = plot.scrollBar->value();
        QTest::keyClick(&plot, Qt::Key_Right);
        QCOMPARE(plot.scrollBar->value(), value + plot.scrollBar->singleStep());
        QVERIFY(plot.timeAxis->range().lower > range.lower);
        QTest::keyClick(&plot, Qt::Key_Left);
        QCOMPARE(plot.scrollBar->value(), value);

        // The scroll bar's end shows the run's end.
        plot.scrollBar->setValue(plot.scrollBar->maximum());
        // Cutting to hundredths can leave the view up to 0.01 s short of the run's end, hence the
        // tolerance of 0.02.
        QVERIFY(std::abs(plot.timeAxis->range().upper - data.second) < 0.02);
        QVERIFY(std::abs(plot.timeAxis->range().size() - length / 4) < 0.02);
        plot.scrollBar->setValue(0);
        QCOMPARE(plot.timeAxis->range().lower, data.first);

        // The middle button pans the time axis only, and not before the start.
        const QCPRange values = plot.valueAxis(0)->range();
        const QRect rect = plot.plot->axisRect()->rect();
        sendRangeMouse(plot.plot, QEvent::MouseButtonPress, rect.center(), Qt::MiddleButton, Qt::MiddleButton);
        // The view is at the run's start, so dragging right asks for times before it and must be
        // held there. The 30 pixels downward would move the value axis if that could be panned.
        sendRangeMouse(plot.plot, QEvent::MouseMove, rect.center() + QPoint(200, 30), Qt::NoButton, Qt::MiddleButton);
        sendRangeMouse(plot.plot, QEvent::MouseButtonRelease, rect.center() + QPoint(200, 30), Qt::MiddleButton,
                       Qt::NoButton);
        QVERIFY(plot.timeAxis->range().lower >= data.first);
        QCOMPARE(plot.valueAxis(0)->range(), values);
        sendRangeMouse(plot.plot, QEvent::MouseButtonPress, rect.center(), Qt::MiddleButton, Qt::MiddleButton);
        // Dragging left moves the view to later times, and the scroll bar has to follow a pan just
        // as the view follows the scroll bar.
        sendRangeMouse(plot.plot, QEvent::MouseMove, rect.center() - QPoint(100, 0), Qt::NoButton, Qt::MiddleButton);
        sendRangeMouse(plot.plot, QEvent::MouseButtonRelease, rect.center() - QPoint(100, 0), Qt::MiddleButton,
                       Qt::NoButton);
        QVERIFY(plot.timeAxis->range().lower > data.first);
        QVERIFY(plot.scrollBar->value() > 0);

        // Zooming out stops at the data.
        for (int i = 0; i < 10; ++i)
            QTest::keyClick(&plot, Qt::Key_Minus);
        // From a quarter of the span two steps are enough to reach full view; the remaining ones
        // check that the range does not grow beyond the data.
        QCOMPARE(plot.timeAxis->range(), QCPRange(data.first, data.second));
        QCOMPARE(plot.scrollBar->maximum(), 0);
        QCOMPARE(plot.valueAxis(0)->range(), values);
    }

    // The tools' channels: a setup change redraws the graph in the new unit.
    void followsTheChannelsUnit()
    {
        VectorChannel* road = run->getVectorChannel(ChannelId::dynoSpeed, 0);
        RangeSelectionPlot plot;
        plot.setChannel(0, road);
        const Unit* unit = road->setup->unit;
        const QString before = plot.valueAxis(0)->label();
        QCOMPARE(before, road->getDisplayNameWithUnit());
        // Picks whichever of mph and km/h is not in use, so the test does not depend on the unit
        // the setup starts with.
        const Unit* other
            = Units::getUnit(int(road->setup->unitType),
                             unit->name == QStringLiteral("mph") ? QStringLiteral("km/h") : QStringLiteral("mph"));
        QVERIFY(other && other != unit);
        // The unit is a plain field, so the assignment alone tells nobody; the signal makes the
        // plot read the setup again. The old unit is restored the same way below, as the setup
        // outlives this test.
        road->setup->unit = other;
        emit road->setup->signal_setupChanged();
        QCOMPARE(plot.valueAxis(0)->label(), road->getDisplayNameWithUnit());
        QVERIFY(plot.valueAxis(0)->label() != before);
        // One sample is enough to show that the graph's data was converted anew and not just the
        // label.
        QCOMPARE(plot.plot->graph(0)->data()->at(5)->value, road->getValues().at(5));
        road->setup->unit = unit;
        emit road->setup->signal_setupChanged();

        // A cleared graph takes the same channel again.
        plot.clearChannel(0);
        QCOMPARE(plot.plot->graph(0)->dataCount(), 0);
        QVERIFY(!plot.valueAxis(0)->visible());
        plot.setChannel(0, road);
        QCOMPARE(plot.plot->graph(0)->dataCount(), road->sampleCount());
    }

    // The ANALYZE tab puts this plot into the run range dialog.
    void inTheRunRangeDialog()
    {
        // install must come before the dialog is built, since the dialog looks for its plot during
        // construction.
        AnalysisModule::install(nullptr);
        run->setSelection({0.0, 20.0});
        RunRangeDialog dialog(run.get(), nullptr);
        auto* plot = dialog.findChild<RangeSelectionPlot*>();
        QVERIFY(plot);
        QCOMPARE(plot->minimumHeight(), 100);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        plot->plot->replot();

        QSignalSpy spy(&dialog, &RunRangeDialog::signal_newSelection);
        // The dialog passes the plot's announcement on through its own signal and leaves the run's
        // stored selection alone.
        dragPlot(*plot, 5.0, 8.0);
        QCOMPARE(spy.count(), 1);
        // Only announced: the run keeps its selection.
        QCOMPARE(run->getSelection(), qMakePair(0.0, 20.0));

        dialog.findChild<SpinBoxWithUnit*>(QStringLiteral("RunRangeDialog/runTimeMin"))->slot_setValueSI(3.0);
        dialog.findChild<SpinBoxWithUnit*>(QStringLiteral("RunRangeDialog/runTimeMax"))->slot_setValueSI(6.0);
        // The spy starts after the boxes were set, so it counts just what the click on SELECT
        // brings about.
        QSignalSpy plotSpy(plot, &RangeSelectionPlot::signal_newSelection);
        QList<QPushButton*> selectButtons;
        for (QPushButton* button : dialog.findChildren<QPushButton*>())
            if (button->text() == QStringLiteral("SELECT"))
                selectButtons << button;
        // The buttons are told apart by their order among the dialog's children, so a new SELECT
        // button has to fail here before the wrong one is clicked.
        QCOMPARE(selectButtons.size(), 3);
        selectButtons.at(2)->click(); // the run-time row
        // This is the point where the run itself changes. The plot follows it without emitting, or
        // the change would travel back to the dialog.
        QCOMPARE(run->getSelection(), qMakePair(3.0, 6.0));
        QCOMPARE(plot->selection(), qMakePair(3.0, 6.0));
        QCOMPARE(plotSpy.count(), 0);
    }
};

// The Q_OBJECT class is defined in this source file, so moc's output is included below, after the
// class.
VARNIX_TEST_MAIN(TestRangeSelectionPlot)
#include "tst_rangeselectionplot.moc"

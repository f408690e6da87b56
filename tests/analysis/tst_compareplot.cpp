/*
 * Drives ComparePlot through its public interface and checks its axes, mouse and keyboard
 * handling, background picture, export, texts, markers and curve reduction. QtTest calls the
 * private slots in turn, and a slot with a matching _data slot runs once per row of that table.
 * Each test builds its own plot, so ranges, items and curves do not carry over; the settings,
 * channels and opened runs prepared in initTestCase are shared by the whole class. Tests that
 * depend on pixels first call fixComparePlotLayout, whose known axis rect is the base of their
 * expected numbers. Mouse events are sent straight to the widget, and runs come from files written
 * into a temporary directory.
 */
#include "RecalcRunWriter.h"
#include "TestMain.h"
#include "TestUtil.h"

#include "analysis/ComparePlot.h"
#include "analysis/PixelReducedCurve.h"
#include "analysis/TrackingLine.h"
#include "app/MySettings.h"
#include "channels/ChannelSetup.h"
#include "channels/ChannelSetupModel.h"
#include "channels/ChannelSetupTables.h"
#include "channels/Channels.h"
#include "channels/DeviceProfile.h"
#include "lib/Units.h"
#include "lib/ui/AppColors.h"
#include "runs/OpenedRunsManager.h"
#include "runs/RunData.h"

#include <QApplication>
#include <QMouseEvent>
#include <QRubberBand>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <cmath>
#include <memory>

namespace {

// Fixed margins so the axis rect is known: 400 x 300 gives (50, 20) 320 x 240.
void fixComparePlotLayout(ComparePlot& plot, int width = 400, int height = 300)
{
    // Automatic margins would follow the tick labels and so change with the axis ranges. With them
    // off, the margins left 50, top 20, right 30 and bottom 40 leave 400 - 80 = 320 by 300 - 60 =
    // 240 pixels.
    plot.axisRect()->setAutoMargins(QCP::msNone);
    plot.axisRect()->setMargins(QMargins(50, 20, 30, 40));
    // A known colour outside the picture, which the export tests look for pixel by pixel.
    plot.setBackground(Qt::white);
    plot.resize(width, height);
    plot.show();
    QVERIFY(QTest::qWaitForWindowExposed(&plot));
    // The replot applies the new margins and size to the layout, so axisRect()->rect() and the
    // pixel conversions are right once this returns.
    plot.replot();
}

// Delivers the event synchronously, so the caller can check the plot on the next line. Here button
// is the one that changed and buttons is the set held after the event: a move passes Qt::NoButton
// with the held button in buttons, and a release passes Qt::NoButton as buttons.
void sendComparePlotMouse(QWidget* widget, QEvent::Type type, QPoint pos, Qt::MouseButton button,
                          Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QMouseEvent event(type, QPointF(pos), widget->mapToGlobal(QPointF(pos)), button, buttons, modifiers);
    QApplication::sendEvent(widget, &event);
}

// Builds a curve whose parameter t is the index of the point, which is why the marker tests can
// expect times such as 1. Lists must be of equal length, as values is read at each index of keys.
// The plot of the axes owns the curve.
QCPCurve* addComparePlotCurve(ComparePlot& plot, QCPAxis* valueAxis, const QList<double>& keys,
                              const QList<double>& values, RunData* run, const QString& channelKey)
{
    auto* curve = new QCPCurve(plot.xAxis, valueAxis);
    for (int i = 0; i < keys.size(); ++i)
        curve->addData(i, keys[i], values[i]);
    // These two properties tie the curve to its run and channel; markersAtPoint expects its
    // markers on this run and under this key. The run is stored as a plain pointer and may be
    // null, as in peakMarker.
    curve->setProperty("rundata", QVariant::fromValue(run));
    curve->setProperty("channelKey", channelKey);
    return curve;
}

} // namespace

// Lets PlotAxis be used as a column type in plotAxisAt_data and be read back with QFETCH.
Q_DECLARE_METATYPE(PlotAxis)

class TestComparePlot : public QObject
{
    Q_OBJECT

private:
    // Members are destroyed in reverse order, so the schema and the run directory go first and the
    // temporary home goes last.
    std::unique_ptr<TestUtil::TemporaryHome> home;
    QTemporaryDir runDir;
    std::unique_ptr<RecalcTestSchema> schema;
    // Incremented before use, so each setup requested from the shared model gets a key of its own:
    // plotText1, plotText2 and so on.
    int keyCounter = 0;

    // Writes a generated run to a file and opens it through the shared manager. Names must differ
    // between calls, as the name alone decides the file path. Returns null if the file can't be
    // written, so callers check the result before use.
    RunData* openRun(const QString& name)
    {
        const QString path = runDir.filePath(name + QStringLiteral(".h5"));
        if (!RecalcRunWriter::write(path, RecalcRunWriter::rollerPull(1.0)))
            return nullptr;
        return openedRunsManager.openRun(path);
    }

private slots:
    void initTestCase()
    {
        // Has to exist before MySettings::instance() is called below, so that the home directory
        // is already the temporary one by then.
        home = std::make_unique<TestUtil::TemporaryHome>();
        QVERIFY(runDir.isValid());
        Units::init();
        MySettings::instance();
        deviceProfile.setDeviceCode(1);
        channels.initChannels();
        schema = std::make_unique<RecalcTestSchema>();
        AppColors::init(false);
    }

    // Runs are closed while their files still exist: runDir deletes its contents only when the
    // test object is destroyed, after this slot.
    void cleanupTestCase() { openedRunsManager.closeAllRuns(); }

    void constructionNamesAndAxes()
    {
        ComparePlot plot;
        // The row number is the plot axis index, so the order matters. The loop below runs to
        // PlotAxisCount, not to the end of this array, so a new plot axis needs a row here at its
        // own index.
        const struct
        {
            const char* name;
            const char* symbol;
            QCPAxis* axis;
        } expected[] = {{"left_inner", "   \u2190  ", plot.yAxis},
                        {"right_inner", "\u2192  ", plot.yAxis2},
                        {"bottom", "\u2193  ", plot.xAxis},
                        {"left_outer", "\u2190\u2190 ", plot.getLeftOuterAxis()},
                        {"right_outer", "   \u2192\u2192 ", plot.getRightOuterAxis()}};
        for (int i = 0; i < ComparePlot::PlotAxisCount; ++i) {
            QCOMPARE(plot.plotAxis(i).name, QString(expected[i].name));
            QCOMPARE(plot.plotAxis(i).menuSymbol, QString::fromUtf8(expected[i].symbol));
            QCOMPARE(plot.plotAxis(i).getAxis(), expected[i].axis);
            QCOMPARE(plot.plotAxisOf(expected[i].axis), i);
            QVERIFY(plot.plotAxis(i).limitLine(0)); // the axis got its plot
        }
        // The top axis belongs to the plot but is not one of the five plot axes, so it gives the
        // same -1 as a null pointer.
        QCOMPARE(plot.plotAxisOf(plot.xAxis2), -1);
        QCOMPARE(plot.plotAxisOf(nullptr), -1);
        QCOMPARE(plot.plotAxis(PlotAxis::LeftOuter).displayName, QString("left outer"));

        // Outer axes lie outside the inner ones; only the bottom axis shows at start.
        QCOMPARE(plot.axisRect()->axes(QCPAxis::atLeft), (QList<QCPAxis*>{plot.yAxis, plot.getLeftOuterAxis()}));
        QCOMPARE(plot.axisRect()->axes(QCPAxis::atRight), (QList<QCPAxis*>{plot.yAxis2, plot.getRightOuterAxis()}));
        QVERIFY(plot.xAxis->visible());
        for (QCPAxis* axis : {plot.yAxis, plot.yAxis2, plot.getLeftOuterAxis(), plot.getRightOuterAxis()})
            QVERIFY(!axis->visible());
        QCOMPARE(plot.xAxis->labelPadding(), 2);
        QVERIFY(!plot.getLeftOuterAxis()->subTicks());

        // Later items lie on the background layer, above the picture item.
        QCOMPARE(plot.currentLayer()->name(), QString("background"));
        QCOMPARE(plot.getBackgroundItem()->layer()->name(), QString("background"));
        // QCustomPlot puts a new item on the current layer, at the end of that layer's children,
        // and draws children in list order. A higher index than the picture's therefore means the
        // text is painted over it.
        auto* later = new QCPItemText(&plot);
        QCOMPARE(later->layer()->name(), QString("background"));
        QVERIFY(later->layer()->children().indexOf(later)
                > later->layer()->children().indexOf(plot.getBackgroundItem()));
        QVERIFY(plot.getTrackingLine());
        QCOMPARE(plot.getTrackingLine()->parentWidget(), &plot);
    }

    void rubberBandPress_data()
    {
        QTest::addColumn<QPoint>("offset"); // from the axis rect's top left
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("shown");
        QTest::newRow("inside") << QPoint(100, 100) << int(Qt::NoModifier) << true;
        QTest::newRow("top left border") << QPoint(0, 0) << int(Qt::NoModifier) << true;
        // The border counts on both sides. Offset (320, 240) is pixel (370, 260), one past
        // QRect::right() and QRect::bottom(), which are 369 and 259, and still starts a band; y
        // offset 241 in a later row does not.
        QTest::newRow("bottom right border") << QPoint(320, 240) << int(Qt::NoModifier) << true;
        QTest::newRow("one left of the rect") << QPoint(-1, 100) << int(Qt::NoModifier) << false;
        QTest::newRow("one below the rect") << QPoint(100, 241) << int(Qt::NoModifier) << false;
        // A modifier alone turns the band off: the position is the same as in the first row.
        QTest::newRow("ctrl") << QPoint(100, 100) << int(Qt::ControlModifier) << false;
        QTest::newRow("shift") << QPoint(100, 100) << int(Qt::ShiftModifier) << false;
    }
    void rubberBandPress()
    {
        QFETCH(QPoint, offset);
        QFETCH(int, modifiers);
        QFETCH(bool, shown);
        ComparePlot plot;
        fixComparePlotLayout(plot);
        plot.show();
        // Pins the rect the offsets are measured from. If the layout changes, this fails first and
        // not the border rows.
        QCOMPARE(plot.axisRect()->rect(), QRect(50, 20, 320, 240));
        const QCPRange before = plot.xAxis->range();
        const QPoint pos = QPoint(50, 20) + offset;
        sendComparePlotMouse(&plot, QEvent::MouseButtonPress, pos, Qt::LeftButton, Qt::LeftButton,
                             Qt::KeyboardModifiers(modifiers));
        QCOMPARE(plot.getRubberBand()->isVisible(), shown);
        // A drag of 30 px up and left is far above the smallest band that zooms, so whether the
        // range changes depends only on the press. For the top left row it also ends outside the
        // axis rect.
        sendComparePlotMouse(&plot, QEvent::MouseMove, pos + QPoint(-30, -30), Qt::NoButton, Qt::LeftButton,
                             Qt::KeyboardModifiers(modifiers));
        sendComparePlotMouse(&plot, QEvent::MouseButtonRelease, pos + QPoint(-30, -30), Qt::LeftButton, Qt::NoButton,
                             Qt::KeyboardModifiers(modifiers));
        QVERIFY(!plot.getRubberBand()->isVisible());
        // Only a shown band zooms; the left button never pans.
        QCOMPARE(plot.xAxis->range() != before, shown);
    }

    void rubberBandRelease_data()
    {
        QTest::addColumn<QPoint>("drag");
        QTest::addColumn<bool>("zooms");
        // A QRect made from two corners contains both, so a drag of 1 px gives a band 2 px wide.
        // Both sides must reach 3 px for a zoom: here the height is 51 but the width is too small.
        QTest::newRow("2 px wide") << QPoint(1, 50) << false;
        QTest::newRow("2 px high") << QPoint(50, 1) << false;
        QTest::newRow("3 x 3") << QPoint(2, 2) << true;
        // Drags up and left, so the raw rectangle has negative sides and must be normalized before
        // it can serve as the band.
        QTest::newRow("backwards") << QPoint(-60, -40) << true;
    }
    void rubberBandRelease()
    {
        QFETCH(QPoint, drag);
        QFETCH(bool, zooms);
        ComparePlot plot;
        fixComparePlotLayout(plot);
        plot.show();
        // One unit per pixel on the inner axes, while the left outer axis gets another scale. This
        // shows that each axis is zoomed in its own units.
        plot.xAxis->setRange(0, 320);
        plot.yAxis->setRange(0, 240);
        plot.getLeftOuterAxis()->setRange(-10, 10);
        const QPoint from(150, 120);
        const QPoint to = from + drag;
        const QRect band = QRect(from, to).normalized();
        // Expected ranges are worked out before the drag, as the zoom changes the very conversion
        // used here. For the 3 x 3 row the band spans pixels 150 to 152, which is 100 to 102 on
        // the x axis.
        const QCPRange x(plot.xAxis->pixelToCoord(band.left()), plot.xAxis->pixelToCoord(band.right()));
        // Pixel y grows downwards, so the bottom of the band gives the lower bound and the top
        // gives the upper one.
        const QCPRange y(plot.yAxis->pixelToCoord(band.bottom()), plot.yAxis->pixelToCoord(band.top()));
        const QCPRange outer(plot.getLeftOuterAxis()->pixelToCoord(band.bottom()),
                             plot.getLeftOuterAxis()->pixelToCoord(band.top()));

        sendComparePlotMouse(&plot, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
        sendComparePlotMouse(&plot, QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
        QCOMPARE(plot.getRubberBand()->geometry(), band);
        sendComparePlotMouse(&plot, QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
        QVERIFY(!plot.getRubberBand()->isVisible());
        if (zooms) {
            QCOMPARE(plot.xAxis->range(), x);
            QCOMPARE(plot.yAxis->range(), y);
            QCOMPARE(plot.getLeftOuterAxis()->range(), outer);
        } else {
            QCOMPARE(plot.xAxis->range(), QCPRange(0, 320));
        }
    }

    void rightPressHidesBand()
    {
        ComparePlot plot;
        fixComparePlotLayout(plot);
        plot.show();
        sendComparePlotMouse(&plot, QEvent::MouseButtonPress, QPoint(100, 100), Qt::LeftButton, Qt::LeftButton);
        QVERIFY(plot.getRubberBand()->isVisible());
        // The left button is still held, hence both buttons in the set: the second press has to
        // end a drag in progress.
        sendComparePlotMouse(&plot, QEvent::MouseButtonPress, QPoint(120, 120), Qt::RightButton,
                             Qt::LeftButton | Qt::RightButton);
        QVERIFY(!plot.getRubberBand()->isVisible());
    }

    void middleButtonPans()
    {
        ComparePlot plot;
        fixComparePlotLayout(plot);
        plot.show();
        // With 320 units on 320 px and 240 on 240 px, the mouse distance in pixels can be read
        // directly as the shift of the ranges.
        plot.xAxis->setRange(0, 320);
        plot.yAxis->setRange(0, 240);
        sendComparePlotMouse(&plot, QEvent::MouseButtonPress, QPoint(150, 100), Qt::MiddleButton, Qt::MiddleButton);
        // Moving right lowers both x bounds by 40. Moving down raises both y bounds by 20, as
        // values grow upwards on the screen.
        sendComparePlotMouse(&plot, QEvent::MouseMove, QPoint(190, 120), Qt::NoButton, Qt::MiddleButton);
        sendComparePlotMouse(&plot, QEvent::MouseButtonRelease, QPoint(190, 120), Qt::MiddleButton, Qt::NoButton);
        // Dragged 40 px right and 20 px down: the content follows the mouse.
        QCOMPARE(plot.xAxis->range(), QCPRange(-40, 280));
        QCOMPARE(plot.yAxis->range(), QCPRange(20, 260));
        QVERIFY(!plot.getRubberBand()->isVisible());
    }

    void keyboard()
    {
        ComparePlot plot;
        fixComparePlotLayout(plot);
        // Ranges of different size and position, one per axis in the order of the list below, so
        // that a step taken from the wrong axis would show.
        const QCPRange ranges[] = {{0, 10}, {-3, 7}, {0, 100}, {-5, 5}, {1, 2}, {100, 300}};
        const QList<QCPAxis*> axes{
            plot.xAxis, plot.xAxis2, plot.yAxis, plot.yAxis2, plot.getLeftOuterAxis(), plot.getRightOuterAxis()};
        for (int i = 0; i < axes.size(); ++i)
            axes[i]->setRange(ranges[i]);

        // Plus halves each range around its centre: 0 to 10 has centre 5 and becomes 2.5 to 7.5.
        QTest::keyClick(&plot, Qt::Key_Plus);
        QCOMPARE(plot.xAxis->range(), QCPRange(2.5, 7.5));
        QCOMPARE(plot.yAxis2->range(), QCPRange(-2.5, 2.5));
        QTest::keyClick(&plot, Qt::Key_Plus);
        // Two steps out undo the two steps in, on the top axis too, though it is not a plot axis.
        QTest::keyClick(&plot, Qt::Key_Minus);
        QTest::keyClick(&plot, Qt::Key_Minus);
        for (int i = 0; i < axes.size(); ++i) {
            // qFuzzyCompare is relative and of no use near zero, and some bounds are 0. Adding
            // 1000 to both sides turns it into an absolute tolerance of about 1e-9.
            QVERIFY2(qFuzzyCompare(axes[i]->range().lower + 1000, ranges[i].lower + 1000),
                     qPrintable(QString::number(i)));
            QVERIFY2(qFuzzyCompare(axes[i]->range().upper + 1000, ranges[i].upper + 1000),
                     qPrintable(QString::number(i)));
        }

        // Left and right move the horizontal axes by a tenth of their range, here 1 of 10, and
        // leave the vertical ones alone.
        QTest::keyClick(&plot, Qt::Key_Left);
        QCOMPARE(plot.xAxis->range(), QCPRange(-1, 9));
        QCOMPARE(plot.yAxis->range(), QCPRange(0, 100));
        QTest::keyClick(&plot, Qt::Key_Right);
        QCOMPARE(plot.xAxis->range(), QCPRange(0, 10));
        // Up and down do the same for the vertical axes, each by a tenth of its own size: 10 for
        // the range 0 to 100, but 20 for 100 to 300.
        QTest::keyClick(&plot, Qt::Key_Up);
        QCOMPARE(plot.yAxis->range(), QCPRange(10, 110));
        QCOMPARE(plot.getRightOuterAxis()->range(), QCPRange(120, 320));
        QCOMPARE(plot.xAxis->range(), QCPRange(0, 10));
        QTest::keyClick(&plot, Qt::Key_Down);
        QCOMPARE(plot.yAxis->range(), QCPRange(0, 100));
    }

    void zoomFactor_data()
    {
        QTest::addColumn<double>("factor");
        QTest::newRow("in 4") << 4.0;
        QTest::newRow("out 0.25") << 0.25;
        QTest::newRow("in 1.5") << 1.5;
    }
    // The zoom keeps the centre and divides the size by the factor. For 10 to 30 and factor 4 the
    // size 20 becomes 5, giving 17.5 to 22.5; factor 0.25 gives -20 to 60. It works on ranges
    // alone, so the plot needs no layout.
    void zoomFactor()
    {
        QFETCH(double, factor);
        ComparePlot plot;
        plot.yAxis->setRange(10, 30);
        plot.getLeftOuterAxis()->setRange(-8, 0);
        plot.zoom(factor);
        QCOMPARE(plot.yAxis->range(), QCPRange(20 - 20 / (2 * factor), 20 + 20 / (2 * factor)));
        QCOMPARE(plot.getLeftOuterAxis()->range(), QCPRange(-4 - 8 / (2 * factor), -4 + 8 / (2 * factor)));
    }

    // Fitting 160 x 60 into the rect doubles it to 320 x 120; of the 120 px left in height,
    // position 50 puts 60 above, so y is 20 + 60 = 80. The 520 px picture overhangs by 200:
    // position 0 starts it at 50 - 200 = -150, so that the right edges meet, and position 100
    // lines up the left edges.
    void backgroundPlacement_data()
    {
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("position");
        QTest::addColumn<QRect>("placed");
        // Axis rect (50, 20) 320 x 240.
        QTest::newRow("fitted and centred")
            << QSize(160, 60) << int(Qt::KeepAspectRatio) << 50 << QRect(50, 80, 320, 120);
        QTest::newRow("200 wider, position 0")
            << QSize(520, 240) << int(Qt::KeepAspectRatioByExpanding) << 0 << QRect(-150, 20, 520, 240);
        QTest::newRow("200 wider, position 100")
            << QSize(520, 240) << int(Qt::KeepAspectRatioByExpanding) << 100 << QRect(50, 20, 520, 240);
    }
    void backgroundPlacement()
    {
        QFETCH(QSize, picture);
        QFETCH(int, mode);
        QFETCH(int, position);
        QFETCH(QRect, placed);
        ComparePlot plot;
        fixComparePlotLayout(plot);
        QVERIFY(!plot.getBackgroundItem()->visible());
        EnhancedPixmap background;
        QPixmap red(picture);
        red.fill(Qt::red);
        background = red;
        background.scaleMode = mode;
        background.horizontalPosition = position;
        background.verticalPosition = position;
        plot.slot_setEnhancedBackground(background);
        QVERIFY(plot.getBackgroundItem()->visible());
        QCOMPARE(plot.getBackgroundItem()->pixmap().size(), placed.size());
        QCOMPARE(plot.getBackgroundItem()->topLeft->pixelPosition().toPoint(), placed.topLeft());

        // Drawn behind the plot, inside the axis rect only.
        const QImage shot = plot.toPixmapEnhanced(0, 0, 1.0).toImage();
        // The export at own size and scale 1 has the same coordinates as the widget. The picture
        // may reach beyond the axis rect, so the probe is the centre of the part they share.
        const QPoint inside = placed.intersected(QRect(50, 20, 320, 240)).center();
        QCOMPARE(shot.pixelColor(inside), QColor(Qt::red));
        QCOMPARE(shot.pixelColor(10, 10), QColor(Qt::white));

        // An empty picture hides the item.
        plot.slot_setEnhancedBackground(EnhancedPixmap());
        QVERIFY(!plot.getBackgroundItem()->visible());
    }

    void backgroundBelowOnePixelKeepsPicture()
    {
        ComparePlot plot;
        fixComparePlotLayout(plot);
        plot.show();
        EnhancedPixmap background;
        QPixmap red(20, 20);
        red.fill(Qt::red);
        background = red;
        QSignalSpy placed(&plot, &QCustomPlot::afterReplot);
        plot.slot_setEnhancedBackground(background);
        // Waits until the first picture has been placed and drawn. Otherwise its replot could
        // arrive later and be counted by the second spy.
        QTRY_VERIFY(placed.count() > 0);
        const QSize placedSize = plot.getBackgroundItem()->pixmap().size();
        QVERIFY(!placedSize.isEmpty());
        // The item holds the picture already scaled to its place, not the 20 x 20 original.
        QCOMPARE(placedSize, background.placement(plot.axisRect()->rect()).size());
        QSignalSpy replots(&plot, &QCustomPlot::afterReplot);
        // Scale 0 leaves no pixel to draw. The call has to keep the last placed picture and must
        // not ask for a replot.
        background.scale = 0;
        plot.slot_setEnhancedBackground(background);
        // A replot the call queued runs before a zero timer started after it.
        bool flushed = false;
        QTimer::singleShot(0, &plot, [&flushed] { flushed = true; });
        QTRY_VERIFY(flushed);
        QCOMPARE(replots.count(), 0);
        QCOMPARE(plot.getBackgroundItem()->pixmap().size(), placedSize);
    }

    void exportSizes()
    {
        ComparePlot plot;
        fixComparePlotLayout(plot);
        plot.show();
        QVERIFY(QTest::qWaitForWindowExposed(&plot));
        EnhancedPixmap background;
        QPixmap red(100, 50);
        red.fill(Qt::red);
        background = red;
        plot.slot_setEnhancedBackground(background);
        plot.replot();
        // Reference image of the widget. The replot just before it and the one before the last
        // comparison make both grabs show a freshly drawn plot.
        const QImage before = plot.grab().toImage();
        const QPointF placedBefore = plot.getBackgroundItem()->topLeft->pixelPosition();

        // Width and height 0 mean the widget's own size.
        const QPixmap own = plot.toPixmapEnhanced(0, 0, 1.0);
        QCOMPARE(own.size(), QSize(400, 300));

        // 800 x 600 layout: axis rect (50, 20) 720 x 540, picture 720 x 360 from y 110.
        const QImage big = plot.toPixmapEnhanced(800, 600, 2.0).toImage();
        QCOMPARE(big.size(), QSize(1600, 1200));
        // Probes are given in layout coordinates and doubled for scale 2. The picture covers x 50
        // to 770 and y 110 to 470, so (60, 115) and (760, 465) lie just inside opposite corners,
        // while y 100 and y 480 are just above and below it, still within the axis rect.
        QCOMPARE(big.pixelColor(2 * 60, 2 * 115), QColor(Qt::red));
        QCOMPARE(big.pixelColor(2 * 760, 2 * 465), QColor(Qt::red));
        QCOMPARE(big.pixelColor(2 * 60, 2 * 100), QColor(Qt::white));
        QCOMPARE(big.pixelColor(2 * 60, 2 * 480), QColor(Qt::white));

        // The widget is as before.
        QCOMPARE(plot.getBackgroundItem()->topLeft->pixelPosition(), placedBefore);
        plot.replot();
        QCOMPARE(plot.grab().toImage(), before);
    }

    void exportWithoutPixels()
    {
        ComparePlot plot;
        fixComparePlotLayout(plot);
        // Must be registered before the call, and QtTest fails the test if the message doesn't
        // appear. The text contains the function's signature, so it has to change along with it.
        QTest::ignoreMessage(
            QtDebugMsg, "QPixmap ComparePlot::toPixmapEnhanced(int, int, double) Couldn't activate painter on pixmap");
        // Scale 0 makes a pixmap of no size, on which no painter can start. The result is a null
        // pixmap, and the viewport must be back at the widget's size even on this path.
        QVERIFY(plot.toPixmapEnhanced(100, 100, 0.0).isNull());
        QCOMPARE(plot.viewport(), QRect(0, 0, 400, 300));
    }

    // The nearest edge wins, and the left one wins a tie: (200, 50) is 200 px from both sides, and
    // (5, 295) is 5 px from both the left and the bottom. The top edge has no plot axis, so being
    // 50 px from it does not count.
    void plotAxisAt_data()
    {
        QTest::addColumn<QPoint>("pos");
        QTest::addColumn<PlotAxis>("axis");
        // Widget 400 x 300.
        QTest::newRow("midway left and right") << QPoint(200, 50) << PlotAxis::LeftInner;
        QTest::newRow("near the right") << QPoint(390, 100) << PlotAxis::RightInner;
        QTest::newRow("near the bottom") << QPoint(200, 290) << PlotAxis::Bottom;
        QTest::newRow("bottom left corner tie") << QPoint(5, 295) << PlotAxis::LeftInner;
        QTest::newRow("near the left") << QPoint(10, 150) << PlotAxis::LeftInner;
    }
    void plotAxisAt()
    {
        QFETCH(QPoint, pos);
        QFETCH(PlotAxis, axis);
        ComparePlot plot;
        plot.resize(400, 300);
        // Compares addresses: the result has to be the plot's own axis object, not an equal copy.
        QCOMPARE(plot.plotAxisAt(pos), &plot.plotAxis(axis));
    }

    void valueTexts()
    {
        ComparePlot plot;
        ChannelSetup* setup = analyzeSetupModel->getSetup(QStringLiteral("plotText%1").arg(++keyCounter), "Text", 0);
        setup->decimals = 2;
        plot.plotAxis(PlotAxis::LeftInner).setChannelSetup(setup);
        // Once a setup is assigned, its formatting replaces that of the axis ticker.
        QCOMPARE(plot.axisValueText(plot.yAxis, 1.23456), setup->getValueText(1.23456));
        // Without a setup the ticker formats in the C locale.
        plot.yAxis2->setNumberFormat("f");
        plot.yAxis2->setNumberPrecision(3);
        QCOMPARE(plot.axisValueText(plot.yAxis2, 1234.56789), QString("1234.568"));
        // An axis that is no plot axis still gets a text, in its default number format.
        QCOMPARE(plot.axisValueText(plot.xAxis2, 0.5), QString("0.5"));
    }

    void textAlignment_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<bool>("above");
        // Range 0 .. 10.
        QTest::newRow("middle hangs below") << 5.0 << false;
        QTest::newRow("near lower stands above") << 2.0 << true;
        QTest::newRow("near upper hangs below") << 9.0 << false;
    }
    void textAlignment()
    {
        QFETCH(double, value);
        QFETCH(bool, above);
        ComparePlot plot;
        plot.yAxis->setRange(0, 10);
        auto* text = new QCPItemText(&plot);
        text->position->setAxes(plot.xAxis, plot.yAxis);
        text->position->setCoords(1, value);
        plot.arrangeTextItems();
        // AlignBottom puts the lower edge of the text at the point, so the text stands above it;
        // AlignTop makes it hang below. The 5 px of padding are on the side facing the point and
        // keep the two apart.
        QCOMPARE(text->positionAlignment(),
                 above ? Qt::AlignBottom | Qt::AlignHCenter : Qt::AlignTop | Qt::AlignHCenter);
        QCOMPARE(text->padding(), above ? QMargins(0, 0, 0, 5) : QMargins(0, 5, 0, 0));
    }

    // The points have t 0 to 3. The marker takes the last point with t strictly below the given
    // time, so 2.0 still gives the point at t 1, which is (20, 2). With no earlier point it takes
    // the first, and beyond the end the last.
    void peakMarker_data()
    {
        QTest::addColumn<double>("t");
        QTest::addColumn<double>("key");
        QTest::addColumn<double>("value");
        QTest::newRow("between points takes the earlier") << 1.5 << 20.0 << 2.0;
        QTest::newRow("on a point takes the one before") << 2.0 << 20.0 << 2.0;
        QTest::newRow("first") << 0.0 << 10.0 << 1.0;
        QTest::newRow("past the end") << 9.0 << 40.0 << 4.0;
    }
    void peakMarker()
    {
        QFETCH(double, t);
        QFETCH(double, key);
        QFETCH(double, value);
        ComparePlot plot;
        QCPCurve* curve = addComparePlotCurve(plot, plot.yAxis, {10, 20, 30, 40}, {1, 2, 3, 4}, nullptr, "c");
        curve->setPen(QPen(Qt::blue));
        const auto [tracer, text] = plot.addPeakMarker(curve, t);
        QVERIFY(tracer && text);
        QCOMPARE(tracer->position->coords(), QPointF(key, value));
        QCOMPARE(text->position->coords(), QPointF(key, value));
        QCOMPARE(text->position->valueAxis(), plot.yAxis);
        QCOMPARE(text->text(), plot.axisValueText(plot.yAxis, value));
        QCOMPARE(text->color(), QColor(Qt::blue));
        QCOMPARE(tracer->style(), QCPItemTracer::tsCircle);

        // A curve without points has nothing to mark, so both pointers are null and callers must
        // check them.
        QCPCurve* empty = addComparePlotCurve(plot, plot.yAxis, {}, {}, nullptr, "e");
        const auto none = plot.addPeakMarker(empty, t);
        QVERIFY(!none.first && !none.second);
    }

    void markersAtPoint()
    {
        RunData* first = openRun("markerA");
        RunData* second = openRun("markerB");
        QVERIFY(first && second);
        ComparePlot plot;
        fixComparePlotLayout(plot);
        plot.xAxis->setRange(0, 10);
        plot.yAxis->setRange(0, 100);
        // Both cross x = 5 between their points 1 and 2; the second lies nearer y = 70.
        addComparePlotCurve(plot, plot.yAxis, {0, 4, 6, 10}, {10, 20, 30, 40}, first, "power");
        addComparePlotCurve(plot, plot.yAxis, {0, 4, 6, 10}, {50, 60, 70, 80}, second, "torque");
        // At x = 5 the curves have the values 25 and 65, so a click at 70 is 5 away from the
        // second and 45 from the first. Pixels are whole numbers, hence the truncation.
        const QPoint click(int(plot.xAxis->coordToPixel(5)), int(plot.yAxis->coordToPixel(70)));

        // The edge itself counts as outside here, so no run gets a marker.
        plot.addMarkerAt(QPoint(50, click.y()), true, false); // on the rect's left edge
        QVERIFY(first->getMarkerTimes().isEmpty());

        // With these flags only the curve nearest to the click is marked, on its own run and with
        // its channel key. The time is 1, the t of the earlier of the two points around x = 5.
        plot.addMarkerAt(click, false, true);
        QVERIFY(first->getMarkerTimes().isEmpty());
        QCOMPARE(second->getMarkerTimes(), QList<double>{1});
        QCOMPARE(second->getMarkerChannels(), QStringList{"torque"});

        QSignalSpy updates(first, &RunData::signal_updateMarkers);
        // With the flags swapped, the marker goes to the runs of both curves and carries an empty
        // channel. A time a run already has is not added again.
        plot.addMarkerAt(click, true, false);
        QCOMPARE(first->getMarkerTimes(), QList<double>{1});
        QCOMPARE(first->getMarkerChannels(), QStringList{QString()});
        QCOMPARE(second->getMarkerTimes(), QList<double>{1}); // already had it
        QCOMPARE(updates.count(), 1);
        // Repeating the click changes nothing, so the run must not announce an update either.
        plot.addMarkerAt(click, true, false);
        QCOMPARE(first->getMarkerTimes().size(), 1);
        QCOMPARE(updates.count(), 1);
    }

    // A replot makes the reductions its shown curves need before drawing (side by
    // side), each the one the curve would make itself; a hidden curve makes none, and
    // after a zoom a large curve still draws its last reduction while the new one is made.
    void replotReducesShownCurvesBeforeDrawing()
    {
        ComparePlot plot;
        fixComparePlotLayout(plot, 800, 500);
        // Two curves below the background size, one well above it and one that will be hidden. The
        // checks further down refer to them by index.
        const int counts[4] = {5000, 20000, 2 * PixelReducedCurve::BackgroundPointCount, 20000};
        QList<PixelReducedCurve*> curves;
        for (int c = 0; c < 4; ++c) {
            auto* curve = new PixelReducedCurve(plot.xAxis, plot.yAxis);
            QList<double> t, keys, values;
            for (int i = 0; i < counts[c]; ++i) {
                const double x = double(i) / counts[c];
                t.append(i);
                keys.append(100.0 * x);
                // A wave with one single sample raised by 40 a third of the way along. Values stay
                // between 37 and 103, inside the y range set below.
                values.append(50.0 + (10.0 + c) * std::sin((4 + c) * M_PI * x) + (i == counts[c] / 3 ? 40.0 : 0.0));
            }
            curve->setSource(t, {keys}, {values}, 0, counts[c]);
            curves.append(curve);
        }
        curves.last()->setVisible(false);
        plot.xAxis->setRange(0, 100);
        plot.yAxis->setRange(0, 120);
        // Draws within the call, so the state of the curves can be checked at once without running
        // the event loop.
        plot.replot(QCustomPlot::rpImmediateRefresh);

        // The lambdas read the axes as they are when called. They must be used before the zoom
        // below, while the mapping is still the one the curves were reduced with.
        const auto keyPixel = [&plot](double k) { return plot.xAxis->coordToPixel(k); };
        const auto valuePixel = [&plot](double v) { return plot.yAxis->coordToPixel(v); };
        for (int c = 0; c < 3; ++c) {
            PixelReducedCurve* curve = curves[c];
            QVERIFY(curve->reductionIsCurrent());
            // The draw took the prepared reduction: asking again makes no new one.
            const QSharedPointer<QCPCurveDataContainer> made = curve->lastReduction();
            QCOMPARE(curve->drawnData(), made);
            // A fresh reduction of the same source with the same mapping has to match point by
            // point and exactly, without tolerance.
            const QVector<QCPCurveData> expected
                = PixelReducedCurve::reduce(curve->source(), keyPixel, valuePixel, 0.45);
            QCOMPARE(made->size(), int(expected.size()));
            for (int i = 0; i < made->size(); ++i) {
                const QCPCurveData& p = *(made->constBegin() + i);
                QCOMPARE(p.t, expected[i].t);
                QCOMPARE(p.key, expected[i].key);
                QCOMPARE(p.value, expected[i].value);
            }
        }
        // The hidden curve was never reduced, so its pointer is still null.
        QVERIFY(!curves.last()->lastReduction());

        // Holding the shared pointer keeps the old reduction alive, so equality after the zoom
        // means the same object and not a reused address.
        const QSharedPointer<QCPCurveDataContainer> large = curves[2]->lastReduction();
        plot.xAxis->setRange(20, 60);
        plot.replot(QCustomPlot::rpImmediateRefresh);
        QVERIFY(curves[0]->reductionIsCurrent());
        QVERIFY(curves[1]->reductionIsCurrent());
        // Checked straight after the replot, before the event loop runs again: the large curve has
        // its new reduction under way and still offers the old one. QTRY_VERIFY then runs the loop
        // until the new one has been taken over.
        QVERIFY(curves[2]->reductionPending());
        QCOMPARE(curves[2]->lastReduction(), large);
        QTRY_VERIFY(curves[2]->reductionIsCurrent());
    }
};

// The test class is declared in a .cpp file, so the moc output for its Q_OBJECT has to be included
// at the end of this same file.
VARNIX_TEST_MAIN(TestComparePlot)
#include "tst_compareplot.moc"

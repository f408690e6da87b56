/*
 * Checks a pixmap that carries its own scale mode, size in percent and position, the rectangle
 * computed from these, and the plot item that paints the result. Mode and percentage give the size
 * of the picture; the two positions then share out the room left in the target. The last test
 * renders a real plot and reads single pixels back. QPixmap and the plot widget need a running
 * application object before the first slot.
 */
#include "TestMain.h"
#include "lib/pixmap/EnhancedBackgroundItem.h"
#include "lib/pixmap/EnhancedPixmap.h"

#include <QtTest>
#include <qcustomplot.h>

class TstPixmap : public QObject
{
    Q_OBJECT

private slots:
    void defaults()
    {
        const EnhancedPixmap p;
        QVERIFY(p.isNull());
        // The field is a plain int, and QCOMPARE wants the same type on both sides, hence the
        // cast.
        QCOMPARE(p.scaleMode, int(Qt::KeepAspectRatio));
        QCOMPARE(p.scale, 100);
        QCOMPARE(p.horizontalPosition, 50);
        QCOMPARE(p.verticalPosition, 50);
    }

    void copyAndAssignment()
    {
        QPixmap red(4, 3);
        red.fill(Qt::red);
        EnhancedPixmap a;
        a = red;
        a.scaleMode = Qt::IgnoreAspectRatio;
        a.scale = 40;
        a.horizontalPosition = 10;
        a.verticalPosition = 90;

        // A copy takes picture and placement.
        const EnhancedPixmap copy(a);
        EnhancedPixmap assigned;
        assigned = a;
        // Runs the same checks on the copy constructor's and the assignment's result. The cast
        // gives both pointers one type, which the braced list needs.
        for (const EnhancedPixmap* p : {&copy, const_cast<const EnhancedPixmap*>(&assigned)}) {
            QCOMPARE(p->size(), QSize(4, 3));
            QCOMPARE(p->toImage().pixelColor(0, 0), QColor(Qt::red));
            QCOMPARE(p->scaleMode, int(Qt::IgnoreAspectRatio));
            QCOMPARE(p->scale, 40);
            QCOMPARE(p->horizontalPosition, 10);
            QCOMPARE(p->verticalPosition, 90);
        }

        // A plain picture replaces only the pixels.
        QPixmap blue(7, 2);
        blue.fill(Qt::blue);
        a = blue;
        QCOMPARE(a.size(), QSize(7, 2));
        QCOMPARE(a.toImage().pixelColor(0, 0), QColor(Qt::blue));
        QCOMPARE(a.scale, 40);
        QCOMPARE(a.horizontalPosition, 10);
        QCOMPARE(a.verticalPosition, 90);
        QCOMPARE(a.scaleMode, int(Qt::IgnoreAspectRatio));
        // ... and the earlier copy is not touched.
        QCOMPARE(copy.size(), QSize(4, 3));
    }

    void travelsInVariants()
    {
        // The lookup by name finds a registered type only. It comes ahead of fromValue() so that
        // it doesn't lean on that call.
        QVERIFY(QMetaType::fromName("EnhancedPixmap").isValid());
        EnhancedPixmap p;
        p = QPixmap(2, 2);
        p.scale = 33;
        const QVariant v = QVariant::fromValue(p);
        QCOMPARE(v.typeName(), "EnhancedPixmap");
        QCOMPARE(v.value<EnhancedPixmap>().scale, 33);
        QCOMPARE(v.value<EnhancedPixmap>().size(), QSize(2, 2));
    }

    void placement_data()
    {
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("scale");
        QTest::addColumn<int>("h");
        QTest::addColumn<int>("v");
        QTest::addColumn<QRect>("expected");
        // A null rectangle stands for nothing to draw.
        const QRect none;
        // Target is 200 x 100 at (10, 20).
        QTest::newRow("keep, centred") << QSize(50, 50) << 1 << 100 << 50 << 50 << QRect(60, 20, 100, 100);
        QTest::newRow("keep, left top") << QSize(50, 50) << 1 << 100 << 0 << 0 << QRect(10, 20, 100, 100);
        QTest::newRow("keep, right") << QSize(50, 50) << 1 << 100 << 100 << 0 << QRect(110, 20, 100, 100);
        // Half of the target is a box of 100 x 50, in which the square becomes 50 x 50. The free
        // room of 150 and 50 is used in full: 10 + 150 = 160 and 20 + 50 = 70.
        QTest::newRow("keep, half size, bottom right")
            << QSize(50, 50) << 1 << 50 << 100 << 100 << QRect(160, 70, 50, 50);
        QTest::newRow("ignore fills target") << QSize(50, 50) << 0 << 100 << 0 << 0 << QRect(10, 20, 200, 100);
        // To cover a width of 200 the square becomes 200 x 200, 100 too high; half of the excess
        // goes above the target: 20 - 50 = -30.
        QTest::newRow("expanding overhangs") << QSize(50, 50) << 2 << 100 << 50 << 50 << QRect(10, -30, 200, 200);
        QTest::newRow("unknown mode keeps aspect") << QSize(50, 50) << 7 << 100 << 50 << 50 << QRect(60, 20, 100, 100);
        // The free width is 199, and half of it, 99.5, is cut to 99, so x = 10 + 99 = 109.
        QTest::newRow("offset truncates") << QSize(1, 100) << 1 << 100 << 50 << 50 << QRect(109, 20, 1, 100);
        // Larger than the target: position 0 lines up the right edges, 100 the left ones.
        QTest::newRow("wider, position 0") << QSize(50, 50) << 0 << 200 << 0 << 0 << QRect(-190, -80, 400, 200);
        // The picture is 200 wider than the target. Position 100 leaves x at 10, while position 0
        // in the row above moves it by the whole excess to 10 - 200 = -190.
        QTest::newRow("wider, position 100") << QSize(50, 50) << 0 << 200 << 100 << 100 << QRect(10, 20, 400, 200);
        // One percent is a box of 2 x 1, which holds a 1 x 1 square. Half of the free 199 and 99
        // is cut to 99 and 49, which gives 109 and 69.
        QTest::newRow("one percent box") << QSize(50, 50) << 1 << 1 << 50 << 50 << QRect(109, 69, 1, 1);
        QTest::newRow("zero scale draws nothing") << QSize(50, 50) << 1 << 0 << 50 << 50 << none;
        QTest::newRow("null picture") << QSize() << 1 << 100 << 50 << 50 << none;
    }
    void placement()
    {
        QFETCH(QSize, picture);
        QFETCH(int, mode);
        QFETCH(int, scale);
        QFETCH(int, h);
        QFETCH(int, v);
        QFETCH(QRect, expected);
        EnhancedPixmap p;
        // An invalid size leaves the pixmap null. Otherwise the size alone matters here, so the
        // pixels are never filled.
        if (picture.isValid())
            p = QPixmap(picture);
        p.scaleMode = mode;
        p.scale = scale;
        p.horizontalPosition = h;
        p.verticalPosition = v;
        QCOMPARE(p.placement(QRect(10, 20, 200, 100)), expected);
    }

    // The plot draws the placed picture behind everything, inside its axis rect.
    void backgroundItemDrawsPlacedPicture()
    {
        QCustomPlot plot;
        plot.resize(300, 200);
        plot.setBackground(Qt::white);
        // With hidden axes and no margins the axis rect covers the whole 300 x 200 plot. Otherwise
        // the target rectangle would be smaller and axis lines could cross the sampled pixels.
        plot.xAxis->setVisible(false);
        plot.yAxis->setVisible(false);
        plot.axisRect()->setAutoMargins(QCP::msNone);
        plot.axisRect()->setMargins(QMargins(0, 0, 0, 0));
        // The plot takes ownership of its items, so this one is not deleted here.
        auto* item = new EnhancedBackgroundItem(&plot);
        QCOMPARE(item->layer()->name(), QString("background"));
        plot.replot();

        EnhancedPixmap p;
        QPixmap red(10, 10);
        red.fill(Qt::red);
        p = red;
        p.horizontalPosition = 0; // left part of the plot, full height
        item->setPixmap(p);
        QCOMPARE(item->pixmap().horizontalPosition, 0);

        // toPixmap() draws at once at the given size, so the test needs neither a visible window
        // nor an event loop.
        const QImage shot = plot.toPixmap(300, 200).toImage();
        QCOMPARE(item->targetRect(), QRect(0, 0, 300, 200));
        // The square picture becomes 200 x 200 at the left edge, so x = 50 lies inside it and x =
        // 250 shows the white background.
        QCOMPARE(shot.pixelColor(50, 100), QColor(Qt::red));
        QCOMPARE(shot.pixelColor(250, 100), QColor(Qt::white));

        // A null picture must take the old one off the plot again.
        item->setPixmap(EnhancedPixmap());
        QCOMPARE(plot.toPixmap(300, 200).toImage().pixelColor(50, 100), QColor(Qt::white));
    }
};

VARNIX_TEST_MAIN(TstPixmap)
#include "tst_pixmap.moc"

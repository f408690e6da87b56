/*
 * Checks the 1D and 2D maps of the functions library with Qt Test: lookup between bins, inserting
 * and removing rows and columns, interpolation of cell ranges, axis texts and signals, and storage
 * as XML. Qt Test calls a slot ending in _data first to fill a table, then runs the slot of the
 * same name once per row, fetching the columns by name. The 2D tests mostly fill a map through
 * fillMap, call one operation and compare the values that remain. Results that may hold NaN are
 * compared through sameValue and sameList or tested with std::isnan, because NaN is not equal to
 * itself.
 */
#include "TestMain.h"

#include "functions/Map1D.h"
#include "functions/Map2D.h"
#include "lib/Units.h"

#include <QDomDocument>
#include <QSignalSpy>
#include <QtTest>
#include <cmath>
#include <limits>

namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();

// Writes bins and values straight into the map's fields, with no setter involved. The values run
// row by row, so the cell at row r and column c is values[r * xs.size() + c]. With two X bins, {1,
// 2, 3, 4} puts 1 and 2 in the first Y row and 3 and 4 in the second.
void fillMap(Map2D& map, const QList<double>& xs, const QList<double>& ys, const QList<double>& values)
{
    map.axes[Map2D::AxisX].bins = xs;
    map.axes[Map2D::AxisY].bins = ys;
    map.values = values;
}

// NaN matches only NaN. For finite numbers the tolerance is 1e-9 up to a magnitude of 1 and grows
// with b above that, so pass the expected value as b. For b = 1234570 it is about 0.0012, which
// still tells 1234567 from 1234570.
bool sameValue(double a, double b)
{
    if (std::isnan(a) || std::isnan(b))
        return std::isnan(a) && std::isnan(b);
    return qAbs(a - b) <= 1e-9 * qMax(1.0, qAbs(b));
}

// Sizes are compared first, which keeps b[i] within range and makes a missing or surplus cell a
// mismatch.
bool sameList(const QList<double>& a, const QList<double>& b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (!sameValue(a[i], b[i]))
            return false;
    return true;
}

// The caller supplies doc and has to keep it alive while using the element, which is a handle into
// that document's tree.
QDomElement parseElement(QDomDocument& doc, const QString& xml)
{
    // The explicit bool() works both where setContent returns a bool and where it returns Qt's
    // ParseResult, and maybe_unused silences the warning about the unread variable.
    [[maybe_unused]] const bool parsed = bool(doc.setContent(xml));
    return doc.documentElement();
}

} // namespace

class TestMaps : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs initTestCase once before the other slots, so this comes ahead of every
    // Units::getUnit call below.
    void initTestCase() { Units::init(); }

    void lookup2D_data()
    {
        // The column types must match those in QFETCH exactly, and each row has to stream its
        // cells in the order of the columns.
        QTest::addColumn<QList<double>>("xs");
        QTest::addColumn<QList<double>>("ys");
        QTest::addColumn<QList<double>>("values");
        QTest::addColumn<double>("x");
        QTest::addColumn<double>("y");
        QTest::addColumn<double>("expected");

        const QList<double> x2{0, 10}, y2{0, 100}, v4{1, 2, 3, 4};
        // Halfway in both directions gives the mean of the four corners: (1 + 2 + 3 + 4) / 4 =
        // 2.5.
        QTest::newRow("bilinear inside") << x2 << y2 << v4 << 5.0 << 50.0 << 2.5;
        // Outside the bins the edge value holds and nothing is extrapolated. Here x is held at 0,
        // and halfway between 1 and 3 along Y is 2.
        QTest::newRow("left of the first column") << x2 << y2 << v4 << -5.0 << 50.0 << 2.0;
        QTest::newRow("beyond both last bins") << x2 << y2 << v4 << 20.0 << 200.0 << 4.0;
        QTest::newRow("NaN x") << x2 << y2 << v4 << kNaN << 50.0 << kNaN;
        QTest::newRow("NaN y") << x2 << y2 << v4 << 5.0 << kNaN << kNaN;
        QTest::newRow("on a corner") << x2 << y2 << v4 << 10.0 << 0.0 << 2.0;
        // One X bin: linear along Y only, 1 + 2 * y / 100.
        QTest::newRow("one X bin") << QList<double>{3} << y2 << QList<double>{1, 3} << 99.0 << 25.0 << 1.5;
        QTest::newRow("one X and one Y bin")
            << QList<double>{3} << QList<double>{7} << QList<double>{8} << 0.0 << 0.0 << 8.0;
        // A duplicated column makes a step.
        const QList<double> xStep{0, 10, 10, 20}, yOne{0}, vStep{1, 2, 5, 6};
        QTest::newRow("step, below") << xStep << yOne << vStep << 9.0 << 0.0 << 1.9;
        // Exactly on the doubled bin 10 the later column counts, so the result is 5 and not 2.
        // Just below, at 9, the first segment still applies: 1 + 0.9 * (2 - 1) = 1.9.
        QTest::newRow("step, on") << xStep << yOne << vStep << 10.0 << 0.0 << 5.0;
        QTest::newRow("step, above") << xStep << yOne << vStep << 15.0 << 0.0 << 5.5;
        // Without bins on one of the axes there is no cell to read, and the lookup answers NaN.
        // Map1D differs here: with no points it returns its input.
        QTest::newRow("empty X") << QList<double>{} << y2 << QList<double>{} << 1.0 << 1.0 << kNaN;
        QTest::newRow("empty Y") << x2 << QList<double>{} << QList<double>{} << 1.0 << 1.0 << kNaN;
        // The NaN corner has a weight of only 0.05 * 0.01 = 0.0005, yet the whole result must
        // become NaN.
        QTest::newRow("NaN cell, small weight") << x2 << y2 << QList<double>{1, 2, 3, kNaN} << 0.5 << 1.0 << kNaN;
    }

    void lookup2D()
    {
        QFETCH(QList<double>, xs);
        QFETCH(QList<double>, ys);
        QFETCH(QList<double>, values);
        QFETCH(double, x);
        QFETCH(double, y);
        QFETCH(double, expected);
        Map2D map;
        fillMap(map, xs, ys, values);
        QVERIFY2(sameValue(map.lookup.valueAt(x, y), expected), qPrintable(QString::number(map.lookup.valueAt(x, y))));
    }

    // A lookup object that has already answered other queries must give the same result as a new
    // one. One map is kept for all queries, while a fresh map is built for each comparison.
    void lookup2DCacheFarAwayEqualsFresh()
    {
        const QList<double> xs{0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
        const QList<double> ys{0, 10, 20, 30};
        QList<double> values;
        for (int r = 0; r < ys.size(); ++r)
            for (int c = 0; c < xs.size(); ++c)
                values.append(r * 100 + c * c);
        Map2D walked;
        fillMap(walked, xs, ys, values);
        // The order jumps between distant cells and leaves the bins at both ends, so an index kept
        // from the query before is mostly wrong for the next one.
        const QList<QPointF> queries{{8.5, 25}, {0.5, 5}, {7.2, 29}, {-3, -3}, {100, 100}, {4.4, 12}};
        for (const QPointF& q : queries) {
            Map2D fresh;
            fillMap(fresh, xs, ys, values);
            QCOMPARE(walked.lookup.valueAt(q.x(), q.y()), fresh.lookup.valueAt(q.x(), q.y()));
        }
        // Cached indices beyond the bins after columns and rows were removed.
        walked.lookup.valueAt(9, 30);
        while (walked.columnCount() > 2)
            walked.removeColumn(walked.columnCount() - 1);
        // The higher row goes first, since removing row 2 would move row 3 down to index 2. What
        // remains is X 0, 1 and Y 0, 10.
        walked.removeRow(3);
        walked.removeRow(2);
        Map2D fresh;
        fresh = walked;
        QCOMPARE(walked.lookup.valueAt(0.5, 5), fresh.lookup.valueAt(0.5, 5));
        // Corners 0, 1 / 100, 101 over X 0, 1 and Y 0, 10.
        QVERIFY(sameValue(walked.lookup.valueAt(0.5, 5), 50.5));
    }

    void lookup1D_data()
    {
        QTest::addColumn<QList<QPointF>>("points");
        QTest::addColumn<double>("x");
        QTest::addColumn<double>("expected");
        const QList<QPointF> line{{0, 0}, {10, 100}, {20, 50}};
        // 15 lies halfway between the points at 10 and 20, so the result is halfway between 100
        // and 50.
        QTest::newRow("between") << line << 15.0 << 75.0;
        QTest::newRow("below") << line << -5.0 << 0.0;
        QTest::newRow("above") << line << 30.0 << 50.0;
        // A map without points passes its input through unchanged.
        QTest::newRow("empty gives input") << QList<QPointF>{} << 42.5 << 42.5;
        QTest::newRow("one point") << QList<QPointF>{{3, 7}} << -100.0 << 7.0;
        QTest::newRow("NaN") << line << kNaN << kNaN;
    }

    void lookup1D()
    {
        QFETCH(QList<QPointF>, points);
        QFETCH(double, x);
        QFETCH(double, expected);
        Map1D map;
        map.points = points;
        QVERIFY(sameValue(map.valueAt(x), expected));
        // A copy looks up its own points.
        Map1D copy;
        copy = map;
        // Emptying the original exposes a copy that still reads from it, since an empty map would
        // return x itself. In the "between" row that would be 15 instead of 75.
        map.points.clear();
        QVERIFY(sameValue(copy.valueAt(x), expected));
    }

    void insertAndRemove_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<int>("index");
        QTest::addColumn<QList<double>>("xs");
        QTest::addColumn<QList<double>>("ys");
        QTest::addColumn<QList<double>>("values");
        QTest::addColumn<QList<double>>("expectedXs");
        QTest::addColumn<QList<double>>("expectedYs");
        QTest::addColumn<QList<double>>("expectedValues");

        const QList<double> xs{1, 2}, ys{10, 20, 30}, v{1, 2, 3, 4, 5, 6};
        // With no row to copy, the new one gets bin 0 and a zero for each of the two columns.
        QTest::newRow("row into empty") << "row" << 0 << xs << QList<double>{} << QList<double>{} << xs
                                        << QList<double>{0} << QList<double>{0, 0};
        // An index past the end copies the last row, bin included, so 30 and the cells 5, 6 appear
        // twice.
        QTest::newRow("row past the end") << "row" << 5 << xs << ys << v << xs << QList<double>{10, 20, 30, 30}
                                          << QList<double>{1, 2, 3, 4, 5, 6, 5, 6};
        QTest::newRow("row 1") << "row" << 1 << xs << ys << v << xs << QList<double>{10, 20, 20, 30}
                               << QList<double>{1, 2, 3, 4, 3, 4, 5, 6};
        // A negative index has no source row either: a row with bin 0 and zero cells is put in
        // front.
        QTest::newRow("negative row") << "row" << -1 << xs << ys << v << xs << QList<double>{0, 10, 20, 30}
                                      << QList<double>{0, 0, 1, 2, 3, 4, 5, 6};
        // Inserting a column adds one cell to every row, so the copies of 1, 3 and 5 land at
        // different places in the flat list.
        QTest::newRow("column 0") << "column" << 0 << xs << ys << v << QList<double>{1, 1, 2} << ys
                                  << QList<double>{1, 1, 2, 3, 3, 4, 5, 5, 6};
        QTest::newRow("column into empty") << "column" << 3 << QList<double>{} << ys << QList<double>{}
                                           << QList<double>{0} << ys << QList<double>{0, 0, 0};
        QTest::newRow("column past the end") << "column" << 9 << xs << ys << v << QList<double>{1, 2, 2} << ys
                                             << QList<double>{1, 2, 2, 3, 4, 4, 5, 6, 6};
        QTest::newRow("remove row 1") << "removeRow" << 1 << xs << ys << v << xs << QList<double>{10, 30}
                                      << QList<double>{1, 2, 5, 6};
        // Removing a column takes one cell out of each row, leaving 2, 4 and 6.
        QTest::newRow("remove column 0") << "removeColumn" << 0 << xs << ys << v << QList<double>{2} << ys
                                         << QList<double>{2, 4, 6};
    }

    void insertAndRemove()
    {
        QFETCH(QString, operation);
        QFETCH(int, index);
        QFETCH(QList<double>, xs);
        QFETCH(QList<double>, ys);
        QFETCH(QList<double>, values);
        Map2D map;
        fillMap(map, xs, ys, values);
        if (operation == "row")
            map.insertRowCopy(index);
        else if (operation == "column")
            map.insertColumnCopy(index);
        else if (operation == "removeRow")
            map.removeRow(index);
        else
            map.removeColumn(index);
        QTEST(map.axes[Map2D::AxisX].bins, "expectedXs");
        QTEST(map.axes[Map2D::AxisY].bins, "expectedYs");
        QTEST(map.values, "expectedValues");
    }

    void interpolation_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QList<double>>("xs");
        QTest::addColumn<QList<double>>("ys");
        QTest::addColumn<QList<double>>("values");
        QTest::addColumn<QList<int>>("rect"); // r0, c0, r1, c1
        QTest::addColumn<QList<double>>("expected");

        // 3 x 3, X 0, 1, 4 and Y 0, 2, 10.
        const QList<double> xs{0, 1, 4}, ys{0, 2, 10};
        const QList<double> v{0, 9, 40, 9, 9, 9, 100, 9, 200};
        // Within each row the outer cells stay and the inner one follows the bin distance, not the
        // index. X = 1 is a quarter of the way from 0 to 4, so row 0 gets 10 and row 2 gets 100 +
        // 0.25 * 100 = 125.
        QTest::newRow("horizontal") << "h" << xs << ys << v << QList<int>{0, 0, 2, 2}
                                    << QList<double>{0, 10, 40, 9, 9, 9, 100, 125, 200};
        // The first row index may be greater than the second. Y = 2 is a fifth of the way from 0
        // to 10, which gives 20 in column 0 and 40 + 0.2 * 160 = 72 in column 2.
        QTest::newRow("vertical, rows swapped")
            << "v" << xs << ys << v << QList<int>{2, 0, 0, 2} << QList<double>{0, 9, 40, 20, 9, 72, 100, 9, 200};
        // Only the four corners count, so the old 9s on the edges are replaced too. The centre is
        // 10 + 0.2 * (125 - 10) = 33.
        QTest::newRow("bilinear") << "b" << xs << ys << v << QList<int>{0, 0, 2, 2}
                                  << QList<double>{0, 10, 40, 20, 33, 72, 100, 125, 200};
        // Equal end bins leave the cells as they were.
        const QList<double> flat{5, 5, 5};
        QTest::newRow("horizontal, equal end bins") << "h" << flat << ys << v << QList<int>{0, 0, 2, 2} << v;
        QTest::newRow("vertical, equal end bins") << "v" << xs << flat << v << QList<int>{0, 0, 2, 2} << v;
        // Only Y is flat here, but the X direction must not be interpolated either: all cells
        // stay.
        QTest::newRow("bilinear, equal end bins") << "b" << xs << flat << v << QList<int>{0, 0, 2, 2} << v;
        // Row 3 does not exist in a map of three rows. The call must change nothing, not even the
        // part of the range that lies inside.
        QTest::newRow("outside the map") << "b" << xs << ys << v << QList<int>{0, 0, 3, 2} << v;
    }

    void interpolation()
    {
        QFETCH(QString, operation);
        QFETCH(QList<double>, xs);
        QFETCH(QList<double>, ys);
        QFETCH(QList<double>, values);
        QFETCH(QList<int>, rect);
        QFETCH(QList<double>, expected);
        Map2D map;
        fillMap(map, xs, ys, values);
        if (operation == "h")
            map.interpolateHorizontally(rect[0], rect[1], rect[2], rect[3]);
        else if (operation == "v")
            map.interpolateVertically(rect[0], rect[1], rect[2], rect[3]);
        else
            map.interpolate(rect[0], rect[1], rect[2], rect[3]);
        QVERIFY2(sameList(map.values, expected), qPrintable(doublesToString(map.values)));
    }

    void interpolateBins_data()
    {
        QTest::addColumn<QList<double>>("bins");
        QTest::addColumn<QList<double>>("expected");
        QTest::newRow("none") << QList<double>{} << QList<double>{};
        QTest::newRow("one") << QList<double>{4} << QList<double>{4};
        QTest::newRow("two") << QList<double>{4, 1} << QList<double>{4, 1};
        // The first and last bins stay and those between are spread evenly, whatever they held: 7
        // and 3 become 10/3 and 20/3.
        QTest::newRow("four") << QList<double>{0, 7, 3, 10} << QList<double>{0, 10.0 / 3, 20.0 / 3, 10};
    }

    void interpolateBins()
    {
        QFETCH(QList<double>, bins);
        QFETCH(QList<double>, expected);
        Map2DAxis axis;
        axis.bins = bins;
        axis.interpolateBins();
        QVERIFY(sameList(axis.bins, expected));
    }

    void axisTextsAndSignals()
    {
        Map2DAxis axis;
        // The spy is attached before any change, so it counts every signal from here on.
        QSignalSpy spy(&axis, &Map2DAxis::signal_setupChanged);
        axis.bins = {1000};
        const Unit* kmh = Units::getUnit(QuantitySpeed, QStringLiteral("km/h"));
        QVERIFY(kmh && kmh->name == QStringLiteral("km/h"));
        axis.setUnit(kmh);
        axis.setUnit(kmh);
        axis.setDecimals(1);
        // Two setUnit calls, the second with the unit already set, and one setDecimals call make
        // three signals. Assigning bins directly emits none.
        QCOMPARE(spy.count(), 3);
        // Bins are stored in the base unit and converted only for display: 1000 * 3.6 = 3600,
        // shown with one decimal.
        QCOMPARE(axis.binText(0), QStringLiteral("3600.0"));
        QCOMPARE(axis.binText(1), QStringLiteral("?"));
        QCOMPARE(axis.binText(-1), QStringLiteral("?"));
        // setBin takes the number in the displayed unit and converts it back, so 36 km/h is stored
        // as 10. An index without a bin is refused with false, and neither call emits the signal,
        // as the unchanged count shows.
        QVERIFY(axis.setBin(0, 36.0));
        QVERIFY(sameValue(axis.bins[0], 10.0));
        QVERIFY(!axis.setBin(1, 1.0));
        QCOMPARE(spy.count(), 3);
    }

    // Maps store NaN cells as "nan" and must read them back through the text stream.
    void numberListsKeepNanAndInf()
    {
        // Every number is followed by a blank, the last one included.
        QCOMPARE(doublesToString({kNaN, qInf(), -qInf(), 0.5}), QStringLiteral("nan inf -inf 0.5 "));
        const QList<double> back = doublesFromString(QStringLiteral("nan inf -inf 0.5 "));
        QCOMPARE(back.size(), 4);
        QVERIFY(std::isnan(back[0]));
        QCOMPARE(back[1], qInf());
        QCOMPARE(back[2], -qInf());
        QCOMPARE(back[3], 0.5);
    }

    void read2D_data()
    {
        QTest::addColumn<QString>("xml");
        QTest::addColumn<QList<double>>("expectedValues");
        QTest::addColumn<int>("expectedXDecimals");
        QTest::addColumn<bool>("expectedInvertY");

        // In the XML axis_0 is Y and axis_1 is X, hence 2 expected decimals and 2 rows of 3 cells.
        // Four values are given for six cells, and the missing ones are filled with NaN.
        QTest::newRow("too few values") << "<map2d vector='1 2 3 4 ' invertY='0'><axis_0 decimals='1' bins='0 1 '/>"
                                           "<axis_1 decimals='2' bins='0 1 2 '/><axis_2 decimals='0' bins=''/></map2d>"
                                        << QList<double>{1, 2, 3, 4, kNaN, kNaN} << 2 << false;
        // Surplus values are cut off at 2 * 3 = 6. For invertY, the number 2 counts as true, while
        // a missing attribute or text such as 'x' counts as false.
        QTest::newRow("too many values")
            << "<map2d vector='1 2 3 4 5 6 7 8 ' invertY='2'><axis_0 bins='0 1 '/><axis_1 bins='0 1 2 '/></map2d>"
            << QList<double>{1, 2, 3, 4, 5, 6} << 0 << true;
        // With no X bins the map has no cells, so all four given values are dropped.
        QTest::newRow("no X axis") << "<map2d vector='1 2 3 4 '><axis_0 bins='0 1 '/></map2d>" << QList<double>{} << 0
                                   << false;
        QTest::newRow("decimals not a number")
            << "<map2d vector='7 ' invertY='x'><axis_0 bins='0 '/><axis_1 decimals='abc' bins='0 '/></map2d>"
            << QList<double>{7} << 0 << false;
        // 4294967296 is 2 to the power of 32, too large for a 32-bit integer. It reads as 0, like
        // text that is no number.
        QTest::newRow("decimals beyond 32 bits")
            << "<map2d vector='7 '><axis_0 bins='0 '/><axis_1 decimals='4294967296' bins='0 '/></map2d>"
            << QList<double>{7} << 0 << false;
        // If the 2 at the end were lost, the list would be padded to 1, nan, and the comparison
        // would fail.
        QTest::newRow("hand-written list without trailing blank keeps its last number")
            << "<map2d vector='1 2'><axis_0 bins='0 '/><axis_1 bins='0 1 '/></map2d>" << QList<double>{1, 2} << 0
            << false;
    }

    void read2D()
    {
        QFETCH(QString, xml);
        QDomDocument doc;
        const QDomElement element = parseElement(doc, xml);
        QVERIFY(!element.isNull());
        Map2D map;
        map.readXml(element, {QuantityUnitless, QuantityUnitless, QuantityUnitless});
        QFETCH(QList<double>, expectedValues);
        QVERIFY2(sameList(map.values, expectedValues), qPrintable(doublesToString(map.values)));
        QTEST(map.axes[Map2D::AxisX].decimals, "expectedXDecimals");
        QTEST(map.invertY, "expectedInvertY");
    }

    void roundTrip2D()
    {
        const Unit* kmh = Units::getUnit(QuantitySpeed, QStringLiteral("km/h"));
        Map2D map;
        fillMap(map, {0, 10}, {0, 100}, {1.5, kNaN, 1234567, 0.00001});
        map.axes[Map2D::AxisX].unit = kmh;
        map.axes[Map2D::AxisX].decimals = -2;
        map.axes[Map2D::AxisC].decimals = 3;
        map.invertY = true;
        QDomDocument doc;
        QDomElement element = doc.createElement(QStringLiteral("map2d"));
        doc.appendChild(element);
        map.writeXml(element);
        // Numbers are written with six significant digits, so 1234567 becomes 1.23457e+06. That is
        // why 1234570 is expected after reading back.
        QCOMPARE(element.attribute(QStringLiteral("vector")), QStringLiteral("1.5 nan 1.23457e+06 1e-05 "));
        QCOMPARE(element.attribute(QStringLiteral("invertY")), QStringLiteral("1"));
        QCOMPARE(element.firstChildElement(QStringLiteral("axis_0")).hasAttribute(QStringLiteral("unit")), false);
        QCOMPARE(element.firstChildElement(QStringLiteral("axis_2")).attribute(QStringLiteral("bins")), QString());

        Map2D back;
        // The quantities follow the axis numbers in the XML: Y, X, then C. Speed must stand second
        // for the km/h of the X axis to be found again.
        back.readXml(element, {QuantityUnitless, QuantitySpeed, QuantityUnitless});
        QVERIFY(sameList(back.values, {1.5, kNaN, 1234570, 0.00001}));
        QCOMPARE(back.axes[Map2D::AxisX].bins, QList<double>({0, 10}));
        QCOMPARE(back.axes[Map2D::AxisX].unit, kmh);
        QCOMPARE(back.axes[Map2D::AxisX].decimals, -2);
        QCOMPARE(back.axes[Map2D::AxisC].decimals, 3);
        // An axis without a unit reads as its quantity's default unit.
        QCOMPARE(back.axes[Map2D::AxisY].unit, Units::defaultUnit(QuantityUnitless));
        QVERIFY(back.invertY);

        Map2D copy(back);
        QVERIFY(copy.invertY);
        // The lookup holds a pointer to its map. A copy has to point to itself, otherwise it would
        // read the cells of the map it was made from.
        QCOMPARE(copy.lookup.map, &copy);
    }

    void roundTrip1D()
    {
        const Unit* kmh = Units::getUnit(QuantitySpeed, QStringLiteral("km/h"));
        Map1D map;
        map.points = {{0, 1.5}, {10, kNaN}, {1234567, 0.5}};
        map.axes[Map1D::AxisInput].unit = kmh;
        map.axes[Map1D::AxisOutput].decimals = 4;
        QDomDocument doc;
        QDomElement element = doc.createElement(QStringLiteral("map1d"));
        doc.appendChild(element);
        map.writeXml(element);
        // Each point is written as x,y followed by a blank, with the same six digits as in the 2D
        // map, so the last x comes back as 1234570.
        QCOMPARE(element.attribute(QStringLiteral("vector")), QStringLiteral("0,1.5 10,nan 1.23457e+06,0.5 "));
        QVERIFY(!element.firstChildElement(QStringLiteral("axis_0")).hasAttribute(QStringLiteral("bins")));

        Map1D back;
        // Speed stands second again, here for the input axis.
        back.readXml(element, {QuantityUnitless, QuantitySpeed});
        QCOMPARE(back.points.size(), 3);
        QCOMPARE(back.points[2], QPointF(1234570, 0.5));
        QVERIFY(std::isnan(back.points[1].y()));
        QCOMPARE(back.axes[Map1D::AxisInput].unit, kmh);
        QCOMPARE(back.axes[Map1D::AxisOutput].decimals, 4);

        // A hand-written list without the trailing blank keeps its last point.
        QDomDocument hand;
        Map1D handMap;
        handMap.readXml(parseElement(hand, "<map1d vector='0,1 2,3'/>"), {QuantityUnitless, QuantityUnitless});
        QCOMPARE(handMap.points, QList<QPointF>({{0, 1}, {2, 3}}));
    }
};

// The .moc include below is needed because a class with Q_OBJECT is defined in this .cpp file. It
// has to come after the class, whose definition the generated code uses.
VARNIX_TEST_MAIN(TestMaps)
#include "tst_maps.moc"

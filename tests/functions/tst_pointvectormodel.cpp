/*
 * Checks a table model that edits a caller's list of points, a proxy that shows x as steps, and a
 * plot drawn from the same model. Row 0 holds y and row 1 holds x, with one column per point. A
 * test builds the list, hands the model its address, edits through the model or proxy and then
 * reads the list itself, so the list has to outlive the model. Signal spies tell an edit in place
 * from a moved column. The plot tests attach a view and compare its ranges, labels and marker with
 * the points.
 */
#include "TestMain.h"
#include "TestUtil.h"

#include "functions/PointVectorModel.h"
#include "functions/PointVectorPlotView.h"
#include "functions/RelativeXProxyModel.h"
#include "lib/Unit.h"
#include "lib/Units.h"

#include <QItemSelectionModel>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QtTest>
#include <cmath>
#include <limits>
#include <QWheelEvent>
#include <qtestspontaneevent.h>

namespace {

using Points = QList<QPointF>;
const double modelNaN = std::numeric_limits<double>::quiet_NaN();

// Each y is the point's starting index, so after an edit ysOf() shows where every point went: y of
// 1, 2, 0 means the first point moved to the end.
Points pointsAt(const QList<double>& xs)
{
    Points points;
    for (int i = 0; i < xs.size(); ++i)
        points.append(QPointF(xs[i], i));
    return points;
}

QList<double> xsOf(const Points& points)
{
    QList<double> xs;
    for (const QPointF& p : points)
        xs.append(p.x());
    return xs;
}

QList<double> ysOf(const Points& points)
{
    QList<double> ys;
    for (const QPointF& p : points)
        ys.append(p.y());
    return ys;
}

QStringList rowTexts(const QAbstractItemModel& model, int row)
{
    QStringList texts;
    for (int column = 0; column < model.columnCount(); ++column)
        texts.append(model.data(model.index(row, column)).toString());
    return texts;
}

// The ticks are a map keyed by position, so the labels come out in ascending order of coordinate,
// not in the order they were added. A tick without text still yields an empty string.
QStringList tickLabels(const QSharedPointer<QCPAxisTickerText>& ticker)
{
    return ticker->ticks().values();
}

} // namespace

// The slots share no members; each builds its own list and model. Qt Test runs a slot once for
// every row of the function with the same name and the suffix _data, and the QFETCH names must
// match the column names there.
class TestPointVectorModel : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The expected texts use a decimal point, so the default locale is fixed before anything
        // is formatted. The unit table has to be filled before the tests ask for a unit by name.
        QLocale::setDefault(QLocale::c());
        Units::init();
    }

    // Both rows exist without any point, because they stand for the coordinates and not for data.
    // A horizontal header is just its section number, even for section 3 of a model with no
    // columns, and the absent cell 0,0 has to give an invalid value.
    void emptyModelShape()
    {
        Points points;
        PointVectorModel model(nullptr, &points);
        QCOMPARE(model.rowCount(), 2);
        QCOMPARE(model.columnCount(), 0);
        QCOMPARE(model.headerData(0, Qt::Vertical).toString(), QString("y"));
        QCOMPARE(model.headerData(1, Qt::Vertical).toString(), QString("x"));
        QCOMPARE(model.headerData(3, Qt::Horizontal).toInt(), 3);
        QVERIFY(!model.headerData(0, Qt::Vertical, Qt::EditRole).isValid());
        QVERIFY(!model.data(model.index(0, 0)).isValid());
    }

    // A new x moves its point past every smaller x. In the first row, 0 becomes 25 and passes 10
    // and 20, so the old columns end up in the order 1, 2, 0, 3.
    void settingXKeepsOrder_data()
    {
        QTest::addColumn<QList<double>>("xs");
        QTest::addColumn<int>("column");
        QTest::addColumn<double>("x");
        QTest::addColumn<QList<double>>("expectedXs");
        QTest::addColumn<QList<double>>("expectedYs"); // the y are the old column numbers
        QTest::addColumn<bool>("moved");
        QTest::newRow("past two") << QList<double>{0, 10, 20, 30} << 0 << 25.0 << QList<double>{10, 20, 25, 30}
                                  << QList<double>{1, 2, 0, 3} << true;
        // The moved point stops before an equal x: the old column 0 lands in front of the old
        // column 2, giving y of 1, 0, 2.
        QTest::newRow("onto a neighbour's x goes first")
            << QList<double>{0, 10, 20} << 0 << 20.0 << QList<double>{10, 20, 20} << QList<double>{1, 0, 2} << true;
        // Equality with the right-hand neighbour does not break the order, so this is an edit in
        // place.
        QTest::newRow("equal to the next stays")
            << QList<double>{0, 10, 20} << 1 << 20.0 << QList<double>{0, 20, 20} << QList<double>{0, 1, 2} << false;
        QTest::newRow("backwards") << QList<double>{0, 10, 20} << 2 << 5.0 << QList<double>{0, 5, 10}
                                   << QList<double>{0, 2, 1} << true;
        // NaN has no place in an ordering, so the point keeps its column and its neighbours stay
        // as they are.
        QTest::newRow("NaN stays") << QList<double>{0, 10, 20} << 1 << modelNaN << QList<double>{0, modelNaN, 20}
                                   << QList<double>{0, 1, 2} << false;
    }
    // Besides the resulting list, this pins down how the edit is announced, since views and
    // selections follow the signals.
    void settingXKeepsOrder()
    {
        QFETCH(QList<double>, xs);
        QFETCH(int, column);
        QFETCH(double, x);
        QFETCH(QList<double>, expectedXs);
        QFETCH(QList<double>, expectedYs);
        QFETCH(bool, moved);
        Points points = pointsAt(xs);
        PointVectorModel model(nullptr, &points);
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        QSignalSpy inserted(&model, &QAbstractItemModel::columnsInserted);
        QVERIFY(model.setData(model.index(1, column), x));
        VARNIX_FUZZY_COMPARE(xsOf(points), expectedXs, 1e-12);
        QCOMPARE(ysOf(points), expectedYs);
        // A move shows up as one column insertion and no dataChanged; an edit in place is exactly
        // the reverse.
        QCOMPARE(inserted.count(), moved ? 1 : 0);
        QCOMPARE(changed.count(), moved ? 0 : 1);
    }

    // The list keeps base units and the factor is applied on the way out and in. With mV the
    // factor is 1000, so a stored 0.002 reads as 2.0, and an entered 3.0 is stored as 0.003.
    void unitsConvertShownAndEntered()
    {
        Points points{{1, 0.002}, {2, modelNaN}};
        PointVectorModel model(nullptr, &points);
        model.units[0] = Units::getUnit(QuantityVoltage, "mV");
        QCOMPARE(model.units[0]->factor, 1000.0);
        QCOMPARE(model.data(model.index(0, 0), Qt::EditRole).toDouble(), 2.0);
        QCOMPARE(model.data(model.index(0, 0)).toString(), QString("2.00"));
        QCOMPARE(model.data(model.index(0, 1)).toString(), QString("?"));
        QVERIFY(model.setData(model.index(0, 0), 3.0));
        QCOMPARE(points[0].y(), 0.003);
        // Writing works through the edit role, which is the default, and for existing columns:
        // with two points, column 2 is already out of range.
        QVERIFY(!model.setData(model.index(0, 0), 4.0, Qt::DisplayRole));
        QVERIFY(!model.setData(model.index(0, 2), 4.0));
        // Negative decimals select exponent form; -2 gives two digits after the point, so 1234
        // reads 1.23e+03. The x is changed in the list behind the model's back and still shows,
        // because the model reads the list on each request.
        model.setDecimals(1, -2);
        points[0].setX(1234);
        QCOMPARE(model.data(model.index(1, 0)).toString(), QString("1.23e+03"));
    }

    // A refused operation must leave the list as it was, which is why those rows expect the same
    // two points again.
    void insertAndRemoveColumns_data()
    {
        QTest::addColumn<Points>("points");
        QTest::addColumn<QString>("operation");
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("result");
        QTest::addColumn<Points>("expected");
        const Points two{{0, 1}, {5, 2}};
        QTest::newRow("insert into empty") << Points{} << "insert" << 0 << 1 << true << Points{{0, 0}};
        // Position -1 is accepted as the front and gives a new point at 0,0, not a copy of the
        // first point 0,1.
        QTest::newRow("insert at -1") << two << "insert" << -1 << 1 << true << Points{{0, 0}, {0, 1}, {5, 2}};
        // New columns take the values of the point they are put before, so x stays sorted: two
        // columns at 1 give the point 5,2 three times in all. At the end, the last point is copied
        // instead.
        QTest::newRow("insert before") << two << "insert" << 1 << 2 << true << Points{{0, 1}, {5, 2}, {5, 2}, {5, 2}};
        QTest::newRow("insert at the end") << two << "insert" << 2 << 1 << true << Points{{0, 1}, {5, 2}, {5, 2}};
        QTest::newRow("insert beyond the end") << two << "insert" << 3 << 1 << false << two;
        QTest::newRow("remove") << two << "remove" << 0 << 1 << true << Points{{5, 2}};
        QTest::newRow("remove negative") << two << "remove" << -1 << 1 << false << two;
        // A range that is only partly valid is refused as a whole; column 1 exists but column 2
        // does not, and neither is removed.
        QTest::newRow("remove past the end") << two << "remove" << 1 << 2 << false << two;
    }
    void insertAndRemoveColumns()
    {
        QFETCH(Points, points);
        QFETCH(QString, operation);
        QFETCH(int, column);
        QFETCH(int, count);
        QFETCH(bool, result);
        QFETCH(Points, expected);
        PointVectorModel model(nullptr, &points);
        QSignalSpy inserted(&model, &QAbstractItemModel::columnsInserted);
        QSignalSpy removed(&model, &QAbstractItemModel::columnsRemoved);
        const bool done
            = operation == "insert" ? model.insertColumns(column, count) : model.removeColumns(column, count);
        QCOMPARE(done, result);
        QCOMPARE(points, expected);
        // Success is announced by a single signal for the whole block, even for a count of 2, and
        // a refusal by none.
        QCOMPARE(inserted.count() + removed.count(), result ? 1 : 0);
    }

    // Only the two row headers can be renamed, and the change has to be signalled because the plot
    // takes its axis labels from them.
    void rowLabels()
    {
        Points points;
        PointVectorModel model(nullptr, &points);
        QSignalSpy header(&model, &QAbstractItemModel::headerDataChanged);
        QVERIFY(model.setHeaderData(1, Qt::Vertical, "speed [RPM]", Qt::DisplayRole));
        QCOMPARE(model.headerData(1, Qt::Vertical).toString(), QString("speed [RPM]"));
        QCOMPARE(header.count(), 1);
        QVERIFY(!model.setHeaderData(2, Qt::Vertical, "z"));
        QVERIFY(!model.setHeaderData(0, Qt::Horizontal, "z"));
    }

    // Entering a step moves the point and all points after it by the same amount. From 0, 10, 25,
    // a step of 5 in column 1 gives 0, 5, 20: the last step stays 15. A step below zero is taken
    // as 0, giving 0, 0, 15.
    void relativeX_data()
    {
        QTest::addColumn<double>("entered");
        QTest::addColumn<QList<double>>("expected");
        QTest::newRow("smaller step") << 5.0 << QList<double>{0, 5, 20};
        QTest::newRow("negative step is 0") << -3.0 << QList<double>{0, 0, 15};
        QTest::newRow("larger step") << 12.0 << QList<double>{0, 12, 27};
    }
    // Until relative mode is set, the proxy passes x through unchanged. Afterwards each x is shown
    // as the signed distance from the point before it, while the y row stays the same.
    void relativeX()
    {
        QFETCH(double, entered);
        QFETCH(QList<double>, expected);
        Points points = pointsAt({0, 10, 25});
        PointVectorModel model(nullptr, &points);
        model.setDecimals(1, 0);
        RelativeXProxyModel proxy(nullptr);
        proxy.setSourceModel(&model);
        QCOMPARE(rowTexts(proxy, 1), QStringList({"0", "10", "25"}));
        proxy.setRelativeMode();
        QCOMPARE(rowTexts(proxy, 1), QStringList({"+0", "+10", "+15"}));
        QCOMPARE(rowTexts(proxy, 0), rowTexts(model, 0));
        // Steps are never negative and later points shift along, so the order cannot change. A
        // column insertion here would mean that the edit went through the reordering path.
        QSignalSpy reordered(&model, &QAbstractItemModel::columnsInserted);
        QVERIFY(proxy.setData(proxy.index(1, 1), entered));
        QCOMPARE(xsOf(points), expected);
        QCOMPARE(ysOf(points), QList<double>({0, 1, 2}));
        QCOMPARE(reordered.count(), 0);
    }

    // Reading takes pairs separated by white space and stops at the first text that does not fit,
    // keeping the pairs before it. A header line therefore yields nothing at all, and "1,2,3,4"
    // yields only 1,2. The character between x and y may be something other than a comma.
    void textForm_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<Points>("points");
        const Points three{{0, 0}, {1500, 12.5}, {3000, 20}};
        QTest::newRow("written form") << "0,0 1500,12.5 3000,20 " << three;
        QTest::newRow("one pair a line") << "0,0 1500,12.5\n3000,20\n" << three;
        QTest::newRow("header line") << "x,y\n0,0 1,1 " << Points{};
        QTest::newRow("pairs need white space") << "1,2,3,4" << Points{{1, 2}};
        QTest::newRow("decimal commas") << "1,5;2,5" << Points{{1, 5}};
        QTest::newRow("empty") << "" << Points{};
        QTest::newRow("other separator") << "1;2 3;4 " << Points{{1, 2}, {3, 4}};
    }
    void textForm()
    {
        QFETCH(QString, text);
        QFETCH(Points, points);
        QCOMPARE(PointVectorModel::fromText(text), points);
    }

    // Numbers are written with six significant digits, so 1234567.891 becomes 1.23457e+06 and
    // loses precision on the way back. Each pair ends with a space, including the last.
    void textFormWriting()
    {
        QCOMPARE(PointVectorModel::toText({{0, 0}, {1500, 12.5}, {3000, 20}}), QString("0,0 1500,12.5 3000,20 "));
        QCOMPARE(PointVectorModel::toText({}), QString());
        QCOMPARE(PointVectorModel::toText({{1234567.891, 0.000025}}), QString("1.23457e+06,2.5e-05 "));
        const double inf = std::numeric_limits<double>::infinity();
        const QString special = PointVectorModel::toText({{modelNaN, inf}, {-inf, 0}});
        QCOMPARE(special, QString("nan,inf -inf,0 "));
        // NaN and the infinities have to survive the round trip. NaN is tested with isnan because
        // it is unequal to itself.
        const Points back = PointVectorModel::fromText(special);
        QCOMPARE(back.size(), 2);
        QVERIFY(std::isnan(back[0].x()));
        QCOMPARE(back[0].y(), inf);
        QCOMPARE(back[1].x(), -inf);
    }

    // ---- plot -------------------------------------------------------------------------

    void plotRangesAndTicks_data()
    {
        QTest::addColumn<Points>("points");
        QTest::addColumn<int>("decimalsX");
        QTest::addColumn<int>("decimalsY");
        QTest::addColumn<QCPRange>("xRange");
        QTest::addColumn<QCPRange>("yRange");
        QTest::addColumn<QStringList>("xLabels");
        QTest::addColumn<QStringList>("yLabels");
        const QCPRange unchanged(-7, 7); // set before the model is attached
        // A single point has no span, so the margin is 5 % of its value: 4 gives 3.8 to 4.2, and
        // 10 gives 9.5 to 10.5.
        QTest::newRow("one point") << Points{{4, 10}} << 2 << 2 << QCPRange(3.8, 4.2) << QCPRange(9.5, 10.5)
                                   << QStringList{"4.00"} << QStringList{"10.00"};
        // Five per cent of 0 would be an empty range, so the axes keep the range they had, as they
        // do without points.
        QTest::newRow("one point at zero")
            << Points{{0, 0}} << 2 << 2 << unchanged << unchanged << QStringList{"0.00"} << QStringList{"0.00"};
        QTest::newRow("empty") << Points{} << 2 << 2 << unchanged << unchanged << QStringList{} << QStringList{};
        // The margin is 5 % of the span, 0.5 on either side of 0 to 10. The tick at 1 is too close
        // to the one at 0 and loses its text but not its place; the tick at 3 is far enough away
        // to keep it.
        QTest::newRow("crowded ticks") << Points{{0, 0}, {1, 0.5}, {3, 2}, {10, 10}} << 0 << 1 << QCPRange(-0.5, 10.5)
                                       << QCPRange(-0.5, 10.5) << QStringList{"0", "", "3", "10"}
                                       << QStringList{"0.0", "", "2.0", "10.0"};
    }
    void plotRangesAndTicks()
    {
        QFETCH(Points, points);
        QFETCH(int, decimalsX);
        QFETCH(int, decimalsY);
        QFETCH(QCPRange, xRange);
        QFETCH(QCPRange, yRange);
        QFETCH(QStringList, xLabels);
        QFETCH(QStringList, yLabels);
        PointVectorModel model(nullptr, &points);
        model.setDecimals(1, decimalsX);
        model.setDecimals(0, decimalsY);
        PointVectorPlotView plot(nullptr);
        // A range that the data would not produce makes it visible whether attaching the model
        // touched the axes.
        plot.xAxis->setRange(-7, 7);
        plot.yAxis->setRange(-7, 7);
        plot.setModel(&model);
        QCOMPARE(plot.xAxis->range().lower, xRange.lower);
        QCOMPARE(plot.xAxis->range().upper, xRange.upper);
        QCOMPARE(plot.yAxis->range().lower, yRange.lower);
        QCOMPARE(plot.yAxis->range().upper, yRange.upper);
        QCOMPARE(tickLabels(plot.xTickerText()), xLabels);
        QCOMPARE(tickLabels(plot.yTickerText()), yLabels);
        QCOMPARE(plot.graph(0)->dataCount(), points.size());
        QCOMPARE(plot.markerItem()->text(), QString("X"));
        // Without a selection the marker sits on the first point, or on the origin when there is
        // none.
        const QPointF marker = plot.markerItem()->position->coords();
        QCOMPARE(marker, points.isEmpty() ? QPointF(0, 0) : points.first());
    }

    void plotFollowsModel()
    {
        Points points{{0, 0}, {1000, 10}};
        PointVectorModel model(nullptr, &points);
        PointVectorPlotView plot(nullptr);
        plot.setModel(&model);
        QCOMPARE(plot.xAxis->label(), QString("x"));
        model.setHeaderData(0, Qt::Vertical, "power [kW]");
        QCOMPARE(plot.yAxis->label(), QString("power [kW]"));

        // Assigning a unit directly emits nothing, so the model has to be told to announce the
        // change. The plot works in shown units: x of 1000 becomes 1000000, and the 5 % margin
        // raises the upper end to 1050000.
        model.units[1] = Units::getUnit(QuantityVoltage, "mV");
        model.announceAllChanged();
        QCOMPARE(plot.xAxis->range().upper, 1000000 * 1.05);
        QCOMPARE(plot.graph(0)->data()->at(1)->key, 1000000.0);

        // The marker follows the selected column, again in shown units, and goes back to the first
        // point once the selection is cleared.
        QItemSelectionModel selection(&model);
        plot.setSelectionModel(&selection);
        selection.select(model.index(0, 1), QItemSelectionModel::ClearAndSelect);
        QCOMPARE(plot.markerItem()->position->coords(), QPointF(1000000, 10));
        selection.clearSelection();
        QCOMPARE(plot.markerItem()->position->coords(), QPointF(0, 0));
    }

    // The plot must leave the wheel to the surrounding scroll area and must not zoom. The area is
    // declared after the model and owns the page, so the plot is destroyed while its model still
    // exists.
    void wheelOverPlotScrollsThePage()
    {
        Points points{{0, 0}, {10, 10}};
        PointVectorModel model(nullptr, &points);
        QScrollArea area;
        auto* page = new QWidget;
        auto* layout = new QVBoxLayout(page);
        auto* plot = new PointVectorPlotView(page);
        plot->setModel(&model);
        plot->setMinimumHeight(400);
        layout->addWidget(plot);
        layout->addSpacing(2000);
        // The 400 high plot and the 2000 of spacing exceed the 300 high area, so there is room to
        // scroll down.
        area.setWidget(page);
        area.resize(500, 300);
        area.show();
        QVERIFY(QTest::qWaitForWindowExposed(&area));
        const QCPRange before = plot->xAxis->range();
        const int scrolled = area.verticalScrollBar()->value();
        // As the window system delivers it: spontaneous, so the application may
        // hand it on to the parents.
        const QPointF local(plot->width() / 2, 100);
        // The angle delta of -240 is two wheel notches towards the user, which scrolls the page
        // down.
        QWheelEvent wheel(local, plot->mapToGlobal(local), QPoint(), QPoint(0, -240), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QSpontaneKeyEvent::setSpontaneous(&wheel);
        QApplication::instance()->notify(plot, &wheel);
        QVERIFY(area.verticalScrollBar()->value() > scrolled);
        QCOMPARE(plot->xAxis->range(), before);
    }
};

VARNIX_TEST_MAIN(TestPointVectorModel)
#include "tst_pointvectormodel.moc"

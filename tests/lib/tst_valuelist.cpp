/*
 * Checks number helpers and the conversion of lists to and from text, binary streams and variants,
 * against values worked out by hand. Most tests come in pairs: a _data method fills a table, and
 * Qt Test then runs its namesake once for each row, which fetches the columns by name and type.
 * The binary tests go through toBytes and fromBytes; the text tests stream through a QString. The
 * class holds no state, so a test can run alone or in any order.
 */
#include "TestMain.h"
#include "lib/NumericTools.h"
#include "lib/ValueLists.h"

#include "TestUtil.h"

#include <QBuffer>
#include <QDataStream>
#include <QTextStream>
#include <QtTest>
#include <cmath>
#include <limits>

namespace {
// Serves both as an unset bound for updateMinMax and as a value that == finds unequal even to
// itself.
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

template<typename T> QByteArray toBytes(const QList<T>& list)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    // Qt's own operator for QList writes an element count first. The sizes in
    // binary_noCountAndSizes hold because a closer matching overload is chosen here: three doubles
    // take 24 bytes, not 28.
    out << list;
    return bytes;
}

// The list is taken by value, so a caller can seed it and see that reading appends. The stream
// status is not handed back: cut-off data shows up just as a shorter list.
template<typename T> QList<T> fromBytes(const QByteArray& bytes, QList<T> list = {})
{
    QDataStream in(bytes);
    in >> list;
    return list;
}
} // namespace

// Qt Test finds the tests through the meta-object. A new test must be declared under private
// slots, or it compiles and is silently not run.
class TestValueList : public QObject
{
    Q_OBJECT

private slots:
    // numbers
    void updateMinMax_sequence();
    void valuesDiffer_data();
    void valuesDiffer();
    void nearestInSorted_data();
    void nearestInSorted();
    void niceNumber_data();
    void niceNumber();
    void snapRangeToStep_data();
    void snapRangeToStep();

    // text forms
    void pointsText_data();
    void pointsText();
    void pointsText_readAppendsAndStops();
    void doublesText_data();
    void doublesText();
    void doublesText_sixSignificantDigits();
    void doublesText_appends();
    void intsText_data();
    void intsText();

    // binary forms
    void binary_noCountAndSizes();
    void binary_roundTripAndAppend();
    void binary_truncatedData();
    void binary_insideVariant();

    // lists held in variants
    void variantDoubles_data();
    void variantDoubles();
    void variantPoints_data();
    void variantPoints();
    void variantInts_data();
    void variantInts();
};

// One pair of bounds is carried through the calls, so their order matters. The return value tells
// whether a bound moved.
void TestValueList::updateMinMax_sequence()
{
    double mn = kNaN, mx = kNaN;
    // Comparisons with NaN are false, so value < mn alone would never take the first value; an
    // unset bound needs its own test.
    QVERIFY(updateMinMax(mn, mx, 5));
    QCOMPARE(mn, 5.0);
    QCOMPARE(mx, 5.0);
    QVERIFY(updateMinMax(mn, mx, 3));
    QCOMPARE(mn, 3.0);
    QCOMPARE(mx, 5.0);
    QVERIFY(!updateMinMax(mn, mx, 4));
    QVERIFY(!updateMinMax(mn, mx, kNaN));
    // An infinity, once let in, would leave the range infinite, as no later finite value could
    // pull the bound back.
    QVERIFY(!updateMinMax(mn, mx, kInf));
    QVERIFY(!updateMinMax(mn, mx, -kInf));
    QCOMPARE(mn, 3.0);
    QCOMPARE(mx, 5.0);
    QVERIFY(updateMinMax(mn, mx, 9));
    QCOMPARE(mx, 9.0);
    QVERIFY(!updateMinMax(mn, mx, 3)); // on the bound is inside

    // Only one bound unset.
    double lo = 1, hi = kNaN;
    // 0.5 lowers lo from 1 and also fills the unset hi. The old lo of 1 does not move into hi, so
    // both end at 0.5.
    QVERIFY(updateMinMax(lo, hi, 0.5));
    QCOMPARE(lo, 0.5);
    QCOMPARE(hi, 0.5);
}

// The NaN rows are where the answer departs from a plain !=, which would call two NaNs different.
void TestValueList::valuesDiffer_data()
{
    QTest::addColumn<double>("a");
    QTest::addColumn<double>("b");
    QTest::addColumn<bool>("differ");
    QTest::newRow("nan nan") << kNaN << kNaN << false;
    QTest::newRow("nan 1") << kNaN << 1.0 << true;
    QTest::newRow("1 nan") << 1.0 << kNaN << true;
    QTest::newRow("0 -0") << 0.0 << -0.0 << false;
    QTest::newRow("equal") << 2.5 << 2.5 << false;
    // The gap of 1e-7 is lost in a float, where both values round to 2.5, so the comparison has to
    // stay in double.
    QTest::newRow("differ") << 2.5 << 2.5000001 << true;
    // Infinity minus infinity is NaN, so a test based on the difference alone would go wrong here.
    QTest::newRow("inf inf") << kInf << kInf << false;
    QTest::newRow("inf -inf") << kInf << -kInf << true;
}

void TestValueList::valuesDiffer()
{
    QFETCH(double, a);
    QFETCH(double, b);
    QFETCH(bool, differ);
    // The leading :: is needed: inside the class the bare name finds the slot, which takes no
    // arguments.
    QCOMPARE(::valuesDiffer(a, b), differ);
}

void TestValueList::nearestInSorted_data()
{
    QTest::addColumn<float>("x");
    QTest::addColumn<QList<float>>("list");
    QTest::addColumn<float>("expected");
    // Ascending order is a precondition of the function under test.
    const QList<float> steps{1, 2, 2.5f, 5, 10};
    QTest::newRow("single") << 100.0f << QList<float>{3} << 3.0f;
    QTest::newRow("below first") << 0.1f << steps << 1.0f;
    QTest::newRow("above last") << 50.0f << steps << 10.0f;
    QTest::newRow("exact") << 2.5f << steps << 2.5f;
    // The midpoint of 2.5 and 5 is 3.75. 3.7 is 1.2 from 2.5 and 1.3 from 5, so it goes down; 3.8
    // in the next row goes up.
    QTest::newRow("nearer lower") << 3.7f << steps << 2.5f;
    QTest::newRow("nearer upper") << 3.8f << steps << 5.0f;
    // 1.5 and its neighbours are exact in a float, so this is a true tie at 0.5 each way and not a
    // rounding accident.
    QTest::newRow("tie goes up") << 1.5f << steps << 2.0f;
    QTest::newRow("tie goes up 7.5") << 7.5f << steps << 10.0f;
}

void TestValueList::nearestInSorted()
{
    QFETCH(float, x);
    QFETCH(QList<float>, list);
    QFETCH(float, expected);
    QCOMPARE(::nearestInSorted(x, list), expected);
}

// The results are 1, 2, 2.5, 5 or 10 times a power of ten. 0.37 is 3.7 times 0.1; 3.7 is nearest
// to 2.5, which gives 0.25.
void TestValueList::niceNumber_data()
{
    QTest::addColumn<float>("x");
    QTest::addColumn<double>("expected");
    QTest::newRow("0.37") << 0.37f << 0.25;
    QTest::newRow("1.5 tie up") << 1.5f << 2.0;
    QTest::newRow("7.5") << 7.5f << 10.0;
    // Zero and negative numbers have no power of ten to scale by, so 0 is the agreed answer for
    // both.
    QTest::newRow("0") << 0.0f << 0.0;
    QTest::newRow("negative") << -3.0f << 0.0;
    QTest::newRow("1") << 1.0f << 1.0;
    QTest::newRow("21") << 21.0f << 20.0;
    // 2.3 is 0.3 from 2 but 0.2 from 2.5, hence 25, while 21 stays nearer to 20.
    QTest::newRow("23 nearer 25") << 23.0f << 25.0;
    QTest::newRow("380") << 380.0f << 500.0;
    QTest::newRow("0.0012") << 0.0012f << 0.001;
}

void TestValueList::niceNumber()
{
    QFETCH(float, x);
    QFETCH(double, expected);
    // p is held as a float, so results are exact only to float precision.
    VARNIX_FUZZY_COMPARE_D(::niceNumber(x), expected, 1e-6);
}

// The lower end moves down and the upper end up to a multiple of step, so the new range still
// covers the old one: 3 to 17 becomes 0 to 20.
void TestValueList::snapRangeToStep_data()
{
    QTest::addColumn<float>("min");
    QTest::addColumn<float>("max");
    QTest::addColumn<float>("step");
    QTest::addColumn<float>("newMin");
    QTest::addColumn<float>("newMax");
    QTest::newRow("widen") << 3.0f << 17.0f << 10.0f << 0.0f << 20.0f;
    // Rounding must go towards minus infinity. Cutting off the fraction of -0.3 would give 0 and
    // leave -3 outside the range.
    QTest::newRow("negative min") << -3.0f << 17.0f << 10.0f << -10.0f << 20.0f;
    QTest::newRow("negative max") << -23.0f << -3.0f << 10.0f << -30.0f << 0.0f;
    QTest::newRow("on multiples") << 10.0f << 20.0f << 10.0f << 10.0f << 20.0f;
    // A bound this close below a multiple counts as lying on it. Without that allowance, rounding
    // down would widen the range by a whole step to 0.
    QTest::newRow("hair below multiple") << 9.99999f << 20.0f << 10.0f << 9.99999f << 20.0f;
    // 0.12 / 0.25 is 0.48, rounded down to 0; 0.88 / 0.25 is 3.52, rounded up to 4 steps, which is
    // 1.
    QTest::newRow("fraction step") << 0.12f << 0.88f << 0.25f << 0.0f << 1.0f;
}

void TestValueList::snapRangeToStep()
{
    QFETCH(float, min);
    QFETCH(float, max);
    QFETCH(float, step);
    QFETCH(float, newMin);
    QFETCH(float, newMax);
    ::snapRangeToStep(min, max, step);
    // The helper changed min and max in place. QCOMPARE on floats allows a small relative
    // difference, which shrinks to nothing when 0 is expected.
    QCOMPARE(min, newMin);
    QCOMPARE(max, newMax);
}

void TestValueList::pointsText_data()
{
    QTest::addColumn<QList<QPointF>>("points");
    QTest::addColumn<QString>("text");
    // A space follows each point, the last one included, so texts can be joined without merging
    // numbers.
    QTest::newRow("two") << QList<QPointF>{{0, 1}, {2.5, 3}} << "0,1 2.5,3 ";
    QTest::newRow("empty") << QList<QPointF>{} << "";
    QTest::newRow("negative and exponent") << QList<QPointF>{{-1.5, 1e-7}} << "-1.5,1e-07 ";
}

void TestValueList::pointsText()
{
    QFETCH(QList<QPointF>, points);
    QFETCH(QString, text);
    QString written;
    {
        QTextStream out(&written);
        out << points;
    }
    QCOMPARE(written, text);

    QList<QPointF> read;
    QTextStream in(&written, QIODevice::ReadOnly);
    in >> read;
    VARNIX_FUZZY_COMPARE(read, points, 1e-12);
}

void TestValueList::pointsText_readAppendsAndStops()
{
    QString text = QStringLiteral("  1;2\n3,4 5,x 7,8");
    // Leading blanks are skipped, and ';' and a line break work as separators. "5,x" lacks its
    // second number, so the 5 is dropped and reading ends before 7,8.
    QList<QPointF> points{{9, 9}};
    QTextStream in(&text, QIODevice::ReadOnly);
    in >> points;
    // The extra parentheses keep the preprocessor from splitting the braced list at its commas.
    VARNIX_FUZZY_COMPARE(points, (QList<QPointF>{{9, 9}, {1, 2}, {3, 4}}), 0);
}

void TestValueList::doublesText_data()
{
    QTest::addColumn<QList<double>>("values");
    QTest::addColumn<QString>("text");
    // A column of its own, because six digits lose part of some values: 1234567 is written as
    // 1.23457e+06 and comes back as 1234570.
    QTest::addColumn<QList<double>>("readBack");
    QTest::newRow("empty") << QList<double>{} << "" << QList<double>{};
    QTest::newRow("plain") << QList<double>{1, 2.5, -3} << "1 2.5 -3 " << QList<double>{1, 2.5, -3};
    QTest::newRow("exponent") << QList<double>{1e-7, 1234567.0} << "1e-07 1.23457e+06 "
                              << QList<double>{1e-7, 1234570.0};
    QTest::newRow("nan and inf") << QList<double>{kNaN, kInf, -kInf} << "nan inf -inf "
                                 << QList<double>{kNaN, kInf, -kInf};
}

// Two functions and the stream operator must write the same text. Reading starts from the expected
// text, so a writer's error cannot hide a reader's.
void TestValueList::doublesText()
{
    QFETCH(QList<double>, values);
    QFETCH(QString, text);
    QCOMPARE(doublesToString(values), text);
    QCOMPARE(doublesToTextG(values), text);
    QString streamed;
    {
        QTextStream out(&streamed);
        out << values;
    }
    QCOMPARE(streamed, text);
    QFETCH(QList<double>, readBack);
    VARNIX_FUZZY_COMPARE(doublesFromString(text), readBack, 1e-12);
}

// Storing a list as text is lossy: 123456789 becomes 1.23457e+08 and reads as 123457000. Code that
// needs full precision has the binary form.
void TestValueList::doublesText_sixSignificantDigits()
{
    const QList<double> values{3.14159265358979, 123456789.0, 0.000123456789};
    const QList<double> read = doublesFromString(doublesToString(values));
    QCOMPARE(read.size(), 3);
    QCOMPARE(read.at(0), 3.14159);
    QCOMPARE(read.at(1), 123457000.0);
    QCOMPARE(read.at(2), 0.000123457);
}

void TestValueList::doublesText_appends()
{
    QCOMPARE(doublesFromString(QString()), QList<double>());
    // Reading ends at the first token that is no number, so the 3 behind it is lost, while 1 and 2
    // are kept.
    QCOMPARE(doublesFromString(QStringLiteral("1 2 x 3")), (QList<double>{1, 2}));
    QCOMPARE(doublesFromString(QStringLiteral(" \t1\n2  ")), (QList<double>{1, 2}));
    QList<double> values{7};
    appendDoublesFromText(QStringLiteral("8 9"), values);
    QCOMPARE(values, (QList<double>{7, 8, 9}));
}

void TestValueList::intsText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<int>>("expected");
    QTest::newRow("empty") << "" << QList<int>{};
    QTest::newRow("plain") << "1 -2 30" << QList<int>{1, -2, 30};
    QTest::newRow("stops at token") << "1 2 x 3" << QList<int>{1, 2};
    // Base 10 is fixed. With the base taken from the prefix, 010 would be octal and give 8.
    QTest::newRow("leading zero is decimal") << "010 7" << QList<int>{10, 7};
    // The 5 before the point is still taken; ".5" then ends the reading, so 6 is not reached.
    QTest::newRow("stops at fraction") << "4 5.5 6" << QList<int>{4, 5};
}

void TestValueList::intsText()
{
    QFETCH(QString, text);
    QFETCH(QList<int>, expected);
    // The seed 99 shows that intsFromText appends and does not clear the list.
    QList<int> read{99};
    intsFromText(text, read);
    QCOMPARE(read, QList<int>{99} + expected);

    QString written = QStringLiteral("v:");
    QCOMPARE(appendIntsToText(written, QList<int>{1, -2, 30}), QStringLiteral("v:1 -2 30 "));
}

// With no count in the data, a reader can stop only where the data ends, so nothing may follow
// such a list in the same stream.
void TestValueList::binary_noCountAndSizes()
{
    QCOMPARE(toBytes(QList<double>{}).size(), 0);
    QCOMPARE(toBytes(QList<QPointF>{}).size(), 0);
    QCOMPARE(toBytes(QList<int>{}).size(), 0);
    QCOMPARE(toBytes(QList<double>{1, 2, 3}).size(), 24);
    QCOMPARE(toBytes(QList<QPointF>{{1, 2}, {3, 4}}).size(), 32);
    QCOMPARE(toBytes(QList<int>{1, 2, 3}).size(), 12);

    // Big-endian doubles, first element first.
    QByteArray expected;
    {
        QDataStream out(&expected, QIODevice::WriteOnly);
        out << 1.5 << -2.0;
    }
    QCOMPARE(toBytes(QList<double>{1.5, -2.0}), expected);
    // The length 4 must be given: without it the array would end at the first zero byte and be
    // empty.
    QCOMPARE(toBytes(QList<int>{1}), QByteArray("\0\0\0\1", 4));
}

void TestValueList::binary_roundTripAndAppend()
{
    // NaN is in the list on purpose, so the comparison below has to pair NaN with NaN.
    const QList<double> d{1.5, kNaN, -kInf, 1e300};
    VARNIX_FUZZY_COMPARE(fromBytes<double>(toBytes(d)), d, 0);
    VARNIX_FUZZY_COMPARE(fromBytes<double>(toBytes(d), QList<double>{7}), QList<double>{7} + d, 0);

    const QList<QPointF> p{{0, 1}, {2.25, -3}};
    VARNIX_FUZZY_COMPARE(fromBytes<QPointF>(toBytes(p)), p, 0);

    // -1 and the largest int show that no value is taken for an end mark.
    const QList<int> i{0, -1, 2147483647};
    QCOMPARE(fromBytes<int>(toBytes(i)), i);
    QCOMPARE(fromBytes<int>(QByteArray()), QList<int>());
}

void TestValueList::binary_truncatedData()
{
    // Half a point or a partial double at the end is dropped, earlier elements kept.
    QByteArray bytes = toBytes(QList<QPointF>{{1, 2}, {3, 4}});
    // 24 of 32 bytes remain: one whole point of 16 bytes and the x of the second.
    bytes.chop(8);
    VARNIX_FUZZY_COMPARE(fromBytes<QPointF>(bytes), (QList<QPointF>{{1, 2}}), 0);
    QByteArray doubles = toBytes(QList<double>{1, 2});
    // 13 bytes remain, one double and five bytes of the next.
    doubles.chop(3);
    QCOMPARE(fromBytes<double>(doubles), QList<double>{1});
}

void TestValueList::binary_insideVariant()
{
    // A list inside a variant (as the settings file stores it) streams without a count.
    const QList<double> d{1.5, -2.0};
    QByteArray bytes;
    {
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out << QVariant::fromValue(d);
    }
    // QVariant writes such a type's name with a closing zero byte, then the value. Had a count
    // been written, the byte before the first double would be 2, not 0.
    QVERIFY2(bytes.endsWith(QByteArray(1, '\0') + toBytes(d)), bytes.toHex().constData());
    QDataStream in(bytes);
    QVariant back;
    in >> back;
    QCOMPARE(back.value<QList<double>>(), d);
}

void TestValueList::variantDoubles_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QList<double>>("expected");
    QTest::newRow("typed") << QVariant::fromValue(QList<double>{1.5, -2}) << QList<double>{1.5, -2};
    QTest::newRow("variant list") << QVariant(QVariantList{1, 2.5, QStringLiteral("3")}) << QList<double>{1, 2.5, 3};
    // Settings stores give lists back as string lists.
    QTest::newRow("string list") << QVariant(QStringList{QStringLiteral("0.25"), QStringLiteral("4")})
                                 << QList<double>{0.25, 4};
    QTest::newRow("empty variant") << QVariant() << QList<double>{};
    // A lone number is not turned into a list of one element.
    QTest::newRow("plain number") << QVariant(3.0) << QList<double>{};
}

void TestValueList::variantDoubles()
{
    QFETCH(QVariant, value);
    QFETCH(QList<double>, expected);
    QCOMPARE(toDoubleList(value), expected);
}

void TestValueList::variantPoints_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QList<QPointF>>("expected");
    QTest::newRow("typed") << QVariant::fromValue(QList<QPointF>{{0, 1}, {2, 3}}) << QList<QPointF>{{0, 1}, {2, 3}};
    QTest::newRow("variant list") << QVariant(QVariantList{QPointF(1, 2), QPointF(-1, 0.5)})
                                  << QList<QPointF>{{1, 2}, {-1, 0.5}};
    QTest::newRow("empty variant") << QVariant() << QList<QPointF>{};
}

void TestValueList::variantPoints()
{
    QFETCH(QVariant, value);
    QFETCH(QList<QPointF>, expected);
    QCOMPARE(toPointList(value), expected);
}

void TestValueList::variantInts_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QList<int>>("lenient");
    QTest::addColumn<bool>("strictOk");
    QTest::addColumn<QList<int>>("strict");
    QTest::newRow("typed") << QVariant::fromValue(QList<int>{3, -4}) << QList<int>{3, -4} << true << QList<int>{3, -4};
    QTest::newRow("string list") << QVariant(QStringList{QStringLiteral("10"), QStringLiteral("20")})
                                 << QList<int>{10, 20} << true << QList<int>{10, 20};
    // A word among the numbers: read as 0, or the whole list refused.
    QTest::newRow("word") << QVariant(QVariantList{1, QStringLiteral("x"), 3}) << QList<int>{1, 0, 3} << false
                          << QList<int>{};
    // An empty variant counts as an empty list, not as a failure, even in strict mode.
    QTest::newRow("empty variant") << QVariant() << QList<int>{} << true << QList<int>{};
}

void TestValueList::variantInts()
{
    QFETCH(QVariant, value);
    QFETCH(QList<int>, lenient);
    QFETCH(bool, strictOk);
    QFETCH(QList<int>, strict);
    QCOMPARE(toIntList(value), lenient);
    // Starts at the opposite of the expected answer, so a call that leaves ok untouched fails the
    // test. Passing &ok is also what selects the strict reading.
    bool ok = !strictOk;
    QCOMPARE(toIntList(value, &ok), strict);
    QCOMPARE(ok, strictOk);
}

// The .moc file below has to be included because the Q_OBJECT class is defined in a source file,
// not a header.
VARNIX_TEST_MAIN(TestValueList)
#include "tst_valuelist.moc"

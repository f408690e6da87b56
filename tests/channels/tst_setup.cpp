/*
 * Tests ChannelSetup, which holds how one channel is named, formatted, labelled, scaled on an
 * axis, limited and stored. The tests build their setups on the stack, so the state they share is
 * the unit tables and the padding source that initTestCase puts in place before the first of them
 * runs. The formatting and axis tests set fields directly and compare what the getters return. The
 * XML tests write a setup to a DOM element and read it back, either from a document or from the
 * attributes of a stream reader, and both routes must give the same fields. Tests with many cases
 * take their rows from the function of the same name ending in _data.
 */
#include "TestMain.h"
#include "channels/ChannelSetup.h"
#include "channels/RawArgument.h"
#include "lib/Unit.h"
#include "lib/Units.h"

#include "TestUtil.h"

#include <QDomDocument>
#include <QSignalSpy>
#include <QXmlStreamReader>
#include <QtTest>
#include <cmath>
#include <limits>
#include <qcustomplot.h>

namespace {
// Infinity means "no limit": a low limit is off at -inf and a high limit at +inf, so comparing a
// value with a limit needs no separate enabled flag.
constexpr double inf = std::numeric_limits<double>::infinity();

// The caller passes the document in and keeps it, because the returned element belongs to that
// document's tree. Each call replaces the document's previous content.
QDomElement elementFrom(QDomDocument& doc, const QString& xml)
{
    doc.setContent(xml);
    return doc.documentElement();
}
} // namespace

// Qt Test runs the private slots in declaration order, with initTestCase before the rest. A
// failing QCOMPARE or QVERIFY returns from the current slot, so the lines after it in that slot or
// row are not run.
class TstSetup : public QObject
{
    Q_OBJECT

private slots:
    // The unit tables must exist before a setup is built, since a default setup already points at
    // the unitless unit. The padding is fixed at 2 percent here because the expected numbers in
    // axisRange_data are worked out from it.
    void initTestCase()
    {
        Units::init();
        ChannelSetup::autorangePaddingSource().set([] { return 2; });
    }

    // A new setup scales itself at both ends, has its limits off and has no colour of its own.
    // Reading XML does not fall back to these values throughout: readRules has absent autorange
    // flags giving false, although they start as true here.
    void defaults()
    {
        ChannelSetup s;
        QVERIFY(s.autorangeMin && s.autorangeMax);
        QCOMPARE(s.warningLow, -inf);
        QCOMPARE(s.warningHigh, inf);
        QCOMPARE(s.alarmLow, -inf);
        QCOMPARE(s.alarmHigh, inf);
        QCOMPARE(s.sampling, 1);
        QCOMPARE(s.unit, Units::unitlessUnit());
        QVERIFY(!s.color.isValid());
        // The gate exists from the start and is a QObject child of its setup, so it is destroyed
        // with it. "No gate" is expressed by isNull() on the gate, not by a null pointer.
        QVERIFY(s.alarmGate && s.alarmGate->parent() == &s);
        QVERIFY(s.alarmGate->isNull());
    }

    // With displayName empty the key stands in for it. The HTML form escapes the name but keeps
    // its own <br> as markup, so a name containing tags cannot change the layout.
    void displayNames()
    {
        ChannelSetup s;
        s.key = "engine_speed";
        s.unitType = QuantityRotationalSpeed;
        // unitType has to be set before the unit is looked up by name, because the name is
        // resolved within the quantity and falls back to that quantity's default.
        s.setUnitByName("RPM");
        QCOMPARE(s.getDisplayName(), QString("engine_speed"));
        QCOMPARE(s.getDisplayNameWithUnit(), QString("engine_speed [RPM]"));
        QCOMPARE(s.getDisplayNameWithUnitMultiline(), QString("engine_speed\n[RPM]"));
        QCOMPARE(s.getDisplayNameWithUnitHtml(), QString("engine_speed<br>[RPM]"));
        s.displayName = "a<b>";
        // Angle brackets and the apostrophe come out as hexadecimal character references, while &
        // and the double quote use named entities. The comparison is on the exact text, so another
        // equally valid escaping would fail here.
        QCOMPARE(s.getDisplayNameWithUnitHtml(), QString("a&#x3C;b&#x3E;<br>[RPM]"));
        s.displayName = "R&D \"x\" 'y'";
        QCOMPARE(s.getDisplayNameWithUnitHtml(), QString("R&amp;D &quot;x&quot; &#x27;y&#x27;<br>[RPM]"));
        // An unknown unit name gives the quantity's default.
        s.setUnitByName("furlongs");
        QCOMPARE(s.unit, Units::defaultUnit(QuantityRotationalSpeed));
    }

    // Values go in as SI and are converted to the setup's unit for display. With PS selected,
    // 735.499 W is shown as 1.0, and twice that as 2.0PS, with no space before the unit.
    void valueTexts()
    {
        ChannelSetup s;
        s.unitType = QuantityPower;
        s.setUnitByName("PS");
        s.decimals = 1;
        QCOMPARE(s.formatValue(735.499), QString("1.0"));
        QCOMPARE(s.formatValueWithUnit(735.499 * 2), QString("2.0PS"));
        // NaN has no number to print and is shown as a question mark.
        QCOMPARE(s.getSIValueText(std::nan("")), QString("?"));
        // A negative decimals value selects scientific notation and its size gives the digits
        // after the point: -2 turns 1234 into 1.23e+03.
        s.decimals = -2;
        QCOMPARE(s.getValueText(1234.0), QString("1.23e+03"));
    }

    // Quantity 28 is the bitfield and 29 the enumerated one. A bitfield lists the label of each
    // matching mask, an enumeration shows the value followed by one label or "unknown", and other
    // quantities give just the number.
    void labelText_data()
    {
        QTest::addColumn<int>("quantity");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("expected");
        // 5 is binary 101, so the masks 1 and 4 both match and their labels are joined with a
        // semicolon in key order.
        QTest::newRow("bitfield two bits") << 28 << 5.0 << "1 A; 4 C";
        // When no mask matches, the plain number is shown, so a bitfield value is never displayed
        // as an empty text.
        QTest::newRow("bitfield no match") << 28 << 2.0 << "2";
        QTest::newRow("bitfield NaN") << 28 << std::nan("") << "?";
        // The fraction is dropped before the bits are tested: 4.9 becomes 4, which matches mask 4
        // but not mask 1.
        QTest::newRow("bitfield truncates") << 28 << 4.9 << "4 C";
        QTest::newRow("bitfield bit 31 alone never matches") << 28 << -2147483648.0 << "-2.14748e+09";
        // -2147483647 has bits 31 and 0 set. Bit 0 gives "1 A", while the label "top" on bit 31
        // stays out of the text, just as when that bit is set alone.
        QTest::newRow("bitfield bit 31 with bit 0") << 28 << -2147483647.0 << "1 A";
        QTest::newRow("enum known") << 29 << 3.0 << "3 Run";
        QTest::newRow("enum unknown") << 29 << 7.0 << "7 unknown";
        // The label is looked up by the truncated value, but the number is printed as it is, so
        // 3.5 finds label 3 and still reads 3.5.
        QTest::newRow("enum fraction") << 29 << 3.5 << "3.5 Run";
        // 2^32 + 3 and -2^32 + 3 truncate onto 3 modulo 2^32.
        QTest::newRow("enum beyond 32 bits") << 29 << 4294967299.0 << "4.29497e+09 unknown";
        QTest::newRow("enum below 32 bits") << 29 << -4294967293.0 << "-4.29497e+09 unknown";
        QTest::newRow("other quantity") << 3 << 5.0 << "5";
    }
    void labelText()
    {
        QFETCH(int, quantity);
        QFETCH(double, value);
        QFETCH(QString, expected);
        ChannelSetup s;
        s.unitType = Quantity(quantity);
        // The key of "top" is negative as a qint32, so it sorts first in the map. Were it ever
        // matched, it would appear in front of the other labels.
        if (quantity == 28)
            s.labels = {{1, "A"}, {4, "C"}, {qint32(0x80000000), "top"}};
        else
            s.labels = {{3, "Run"}};
        QCOMPARE(s.getLabelText(value), expected);
        // getValueText hands over to the label text for the two labelled quantities. The remaining
        // row is left out because there getValueText follows the normal number formatting.
        if (quantity == 28 || quantity == 29)
            QCOMPARE(s.getValueText(value), expected);
    }

    // Enumerated labels keyed by the raw values of a scaled source: a value has the
    // label of the raw value it was scaled from, a value between two raw values none.
    void rawKeyedLabels_data()
    {
        QTest::addColumn<double>("scale");
        QTest::addColumn<double>("offset");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("expected");
        // The raw value is recovered as (value - offset) / scale. 65535 * 0.01 is not exact in
        // binary, so the lookup has to accept a quotient that is off by rounding and still find
        // key 65535.
        QTest::newRow("0.01, top raw value") << 0.01 << 0.0 << 65535 * 0.01 << "655.35 SNA";
        QTest::newRow("0.01, raw 0") << 0.01 << 0.0 << 0.0 << "0 Init";
        QTest::newRow("0.01, unnamed raw value") << 0.01 << 0.0 << 0.5 << "0.5 unknown";
        // 0.005 / 0.01 is 0.5, which lies halfway between the raw values 0 and 1. Truncating it
        // would wrongly give "Init", so a scaled lookup needs a quotient that is practically a
        // whole number.
        QTest::newRow("0.01, between raw values") << 0.01 << 0.0 << 0.005 << "0.005 unknown";
        QTest::newRow("0.01, negative raw value") << 0.01 << 0.0 << -0.01 << "-0.01 Neg";
        QTest::newRow("0.5 from -50") << 0.5 << -50.0 << 0 * 0.5 - 50.0 << "-50 Init";
        // With a negative scale the displayed value rises as the raw value falls: raw -1 gives -1
        // * -0.5 + 100 = 100.5, and the lookup must undo both the sign and the offset.
        QTest::newRow("-0.5 from 100") << -0.5 << 100.0 << -1 * -0.5 + 100.0 << "100.5 Neg";
        // 65535 * 0.0843 is 5524.6005, shown with six significant digits as 5524.6. The lookup
        // must therefore work on the value itself and not on the rounded text.
        QTest::newRow("0.0843, top raw value") << 0.0843 << 0.0 << 65535 * 0.0843 << "5524.6 SNA";
        // Scale 0 would mean dividing by zero, so no label is looked up, not even for the value 0,
        // which has a label in this map.
        QTest::newRow("scale 0 names no raw value") << 0.0 << 0.0 << 0.0 << "0 unknown";
        // Scale 1 with offset 0 means the keys are the values themselves. Then the truncating rule
        // of labelText applies and 0.5 gets the label of 0, unlike the scaled rows.
        QTest::newRow("by the value itself") << 1.0 << 0.0 << 0.5 << "0.5 Init";
    }
    void rawKeyedLabels()
    {
        QFETCH(double, scale);
        QFETCH(double, offset);
        QFETCH(double, value);
        QFETCH(QString, expected);
        ChannelSetup s;
        s.unitType = QuantityEnumerated;
        s.labels = {{0, "Init"}, {65535, "SNA"}, {-1, "Neg"}};
        s.labelScale = scale;
        s.labelOffset = offset;
        QCOMPARE(s.getValueText(value), expected);

        // Written only where the keys are raw values; read back with the labels.
        QDomDocument doc;
        QDomElement e = doc.createElement("variableSetup");
        doc.appendChild(e);
        s.writeXml(e);
        // Scale 1 and offset 0 are what a reader assumes when the attributes are absent, so
        // leaving them out loses nothing and the values read back below must still be equal.
        const bool byValue = scale == 1.0 && offset == 0.0;
        QCOMPARE(e.hasAttribute("labelScale"), !byValue);
        QDomDocument reread;
        QVERIFY(reread.setContent(doc.toString(1)));
        ChannelSetup back;
        back.readXml(reread.documentElement());
        QCOMPARE(back.labelScale, scale);
        QCOMPARE(back.labelOffset, offset);
        QCOMPARE(back.getValueText(value), expected);
        // The copy constructor has to carry scale and offset along with the labels. A copy holding
        // the labels alone would look up 655.35 under key 655 and show "unknown".
        ChannelSetup copied(s);
        QCOMPARE(copied.getValueText(value), expected);
    }

    // The text form has one key=text pair per line. Lines with an empty key, a key that is not a
    // number, or no text are dropped without an error.
    void labelsTextRoundTrip()
    {
        // Only the first equals sign separates key and text, so "3=D=E" keeps "D=E" as the label.
        const QMap<qint32, QString> parsed = ChannelSetup::parseLabelsText("1=A\n=B\nx=C\n2=\n3=D=E");
        QCOMPARE(parsed, (QMap<qint32, QString>{{1, "A"}, {3, "D=E"}}));
        // The blank line is skipped, and of two lines with the same key the later one wins.
        QCOMPARE(ChannelSetup::parseLabelsText("2=a\n\n2=b"), (QMap<qint32, QString>{{2, "b"}}));
        ChannelSetup s;
        s.labels = {{4, "x"}, {-1, "neg"}};
        // The map is sorted by key as a signed number, so -1 is written before 4 whatever order
        // the labels were added in.
        QCOMPARE(s.getLabelsText(), QString("-1=neg\n4=x"));
        QCOMPARE(ChannelSetup::parseLabelsText(s.getLabelsText()), s.labels);
    }

    // Each row gives the two autorange flags, the minimum span, the fixed range and the data
    // range, then the expected axis. A fixed end is used without padding; an automatic end follows
    // the data.
    void axisRange_data()
    {
        QTest::addColumn<bool>("autoMin");
        QTest::addColumn<bool>("autoMax");
        QTest::addColumn<double>("span");
        QTest::addColumn<double>("rangeMin");
        QTest::addColumn<double>("rangeMax");
        QTest::addColumn<double>("dataMin");
        QTest::addColumn<double>("dataMax");
        QTest::addColumn<double>("lower");
        QTest::addColumn<double>("upper");
        const double nan = std::nan("");
        // 2 percent of the span of 100 adds 2 at the top. The lower end stays at 0, since padding
        // must not push an axis of non-negative data below zero.
        QTest::newRow("both 0..100") << true << true << 0.0 << 0.0 << 0.0 << 0.0 << 100.0 << 0.0 << 102.0;
        // The data lie on both sides of zero, so both ends are padded by 2 percent of 20, which is
        // 0.4.
        QTest::newRow("both -10..10") << true << true << 0.0 << 0.0 << 0.0 << -10.0 << 10.0 << -10.4 << 10.4;
        // Constant data have no span to take a percentage of, so the axis opens by a tenth of the
        // value to each side: 50 gives 45 to 55. At 0 that would still be empty, so the next row
        // expects a fixed 0.5 to each side.
        QTest::newRow("flat 50") << true << true << 0.0 << 0.0 << 0.0 << 50.0 << 50.0 << 45.0 << 55.0;
        QTest::newRow("flat 0") << true << true << 0.0 << 0.0 << 0.0 << 0.0 << 0.0 << -0.5 << 0.5;
        // One NaN end is enough to discard the data range and use 0 to 1. The "fixed" row shows
        // that NaN data do no harm when neither end is automatic.
        QTest::newRow("NaN data") << true << true << 0.0 << 0.0 << 0.0 << nan << 10.0 << 0.0 << 1.0;
        QTest::newRow("fixed") << false << false << 0.0 << -5.0 << 7.0 << nan << nan << -5.0 << 7.0;
        // With one end fixed, the span runs from that end to the data: 60 - 10 = 50, and 2 percent
        // of it puts the top at 61.
        QTest::newRow("max only") << false << true << 0.0 << 10.0 << 0.0 << 0.0 << 60.0 << 10.0 << 61.0;
        // The data end at 5, below the fixed lower end of 10. The upper end must still come out
        // above 10, or the axis would be empty or reversed.
        QTest::newRow("max only below L") << false << true << 0.0 << 10.0 << 0.0 << 0.0 << 5.0 << 10.0 << 10.25;
        QTest::newRow("min only") << true << false << 0.0 << 0.0 << 100.0 << 50.0 << 60.0 << 49.0 << 100.0;
        QTest::newRow("span both wide") << true << true << 10.0 << 0.0 << 0.0 << 0.0 << 100.0 << 0.0 << 101.0;
        // The data span of 2 is below the minimum of 10, so the axis is centred on the middle of
        // the data: 21 - 5 = 16 and 21 + 5 = 26.
        QTest::newRow("span both narrow") << true << true << 10.0 << 0.0 << 0.0 << 20.0 << 22.0 << 16.0 << 26.0;
        // Centring on 1 would give -4 to 6. As the data are not negative, the axis is shifted up
        // to start at 0 and keeps its full width of 10.
        QTest::newRow("span narrow near 0") << true << true << 10.0 << 0.0 << 0.0 << 0.0 << 2.0 << 0.0 << 10.0;
        QTest::newRow("span max only") << false << true << 10.0 << 0.0 << 0.0 << 0.0 << 5.0 << 0.0 << 10.0;
        QTest::newRow("span max only big") << false << true << 10.0 << 0.0 << 0.0 << 0.0 << 50.0 << 0.0 << 51.0;
        // The upper end is fixed at 100, so the missing span can only be added below: 100 - 10 =
        // 90, although the data start at 95.
        QTest::newRow("span min only") << true << false << 10.0 << 0.0 << 100.0 << 95.0 << 99.0 << 90.0 << 100.0;
    }
    void axisRange()
    {
        QFETCH(bool, autoMin);
        QFETCH(bool, autoMax);
        QFETCH(double, span);
        QFETCH(double, rangeMin);
        QFETCH(double, rangeMax);
        QFETCH(double, dataMin);
        QFETCH(double, dataMax);
        QFETCH(double, lower);
        QFETCH(double, upper);
        ChannelSetup s;
        s.autorangeMin = autoMin;
        s.autorangeMax = autoMax;
        s.minAutorangeSpan = span;
        s.rangeMin = rangeMin;
        s.rangeMax = rangeMax;
        const QCPRange r = s.getAxisRange(dataMin, dataMax);
        VARNIX_FUZZY_COMPARE_D(r.lower, lower, 1e-12);
        VARNIX_FUZZY_COMPARE_D(r.upper, upper, 1e-12);
    }

    // The fixed range is stored in SI but the axis is in the display unit, so kelvins go in and
    // degrees Celsius come out.
    void axisRangeUsesUnitAndPadding()
    {
        ChannelSetup s;
        s.unitType = QuantityTemperature;
        s.setUnitByName("°C");
        s.autorangeMin = s.autorangeMax = false;
        s.rangeMin = 273.15;
        s.rangeMax = 373.15;
        const QCPRange fixed = s.getAxisRange(0, 0);
        VARNIX_FUZZY_COMPARE_D(fixed.lower, s.unit->fromSI(273.15), 1e-12);
        VARNIX_FUZZY_COMPARE_D(fixed.upper, s.unit->fromSI(373.15), 1e-12);

        // set() returns the source it replaces, which is put back at the end because the source is
        // shared by every setup in the process. A setting of 50 counts as 20, so 0 to 100 ends at
        // 120.
        auto previous = ChannelSetup::autorangePaddingSource().set([] { return 50; }); // clamped to 20
        ChannelSetup t;
        const QCPRange r = t.getAxisRange(0, 100);
        QCOMPARE(r.upper, 120.0);
        ChannelSetup::autorangePaddingSource().set(previous);
    }

    // The first five columns are the input and the remaining four the expected result. The limits
    // are 0 to 5 for the group, -10 to 10 for decimals and 0 to 2 for the filter.
    void normalize_data()
    {
        QTest::addColumn<int>("quantity");
        QTest::addColumn<int>("groupId");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<double>("filter");
        QTest::addColumn<int>("sampling");
        QTest::addColumn<int>("expGroup");
        QTest::addColumn<int>("expDecimals");
        QTest::addColumn<double>("expFilter");
        QTest::addColumn<int>("expSampling");
        // A group outside its range goes back to 0 and is not moved to the nearest valid one: 6
        // becomes 0, not 5. Decimals and filter are clamped to the nearest limit instead.
        QTest::newRow("group 6") << 3 << 6 << 2 << 0.5 << 1 << 0 << 2 << 0.5 << 1;
        QTest::newRow("group -1") << 3 << -1 << 2 << 0.5 << 1 << 0 << 2 << 0.5 << 1;
        QTest::newRow("group 5 kept") << 3 << 5 << 2 << 0.5 << 1 << 5 << 2 << 0.5 << 1;
        QTest::newRow("decimals 12") << 3 << 0 << 12 << 0.0 << 1 << 0 << 10 << 0.0 << 1;
        QTest::newRow("decimals -12") << 3 << 0 << -12 << 0.0 << 1 << 0 << -10 << 0.0 << 1;
        QTest::newRow("filter 5") << 3 << 0 << 0 << 5.0 << 1 << 0 << 0 << 2.0 << 1;
        // NaN would slip through an ordinary clamp, because comparisons with it are false, so it
        // needs a rule of its own and becomes 0.
        QTest::newRow("filter NaN") << 3 << 0 << 0 << std::nan("") << 1 << 0 << 0 << 0.0 << 1;
        QTest::newRow("filter negative") << 3 << 0 << 0 << -1.0 << 1 << 0 << 0 << 0.0 << 1;
        // For the bitfield, enumerated, logic and integer quantities, decimals, filter and
        // sampling are forced to 0, since filtering between two codes would produce values that
        // were never sent.
        QTest::newRow("bitfield") << 28 << 0 << 3 << 1.0 << 1 << 0 << 0 << 0.0 << 0;
        QTest::newRow("enumerated") << 29 << 0 << 3 << 1.0 << 1 << 0 << 0 << 0.0 << 0;
        QTest::newRow("logic") << 30 << 0 << 3 << 1.0 << 1 << 0 << 0 << 0.0 << 0;
        QTest::newRow("integer") << 35 << 0 << 3 << 1.0 << 1 << 0 << 0 << 0.0 << 0;
    }
    void normalize()
    {
        QFETCH(int, quantity);
        QFETCH(int, groupId);
        QFETCH(int, decimals);
        QFETCH(double, filter);
        QFETCH(int, sampling);
        ChannelSetup s;
        s.unitType = Quantity(quantity);
        s.groupId = groupId;
        s.decimals = decimals;
        s.filter = filter;
        s.sampling = sampling;
        s.normalize();
        QTEST(s.groupId, "expGroup");
        QTEST(s.decimals, "expDecimals");
        QTEST(s.filter, "expFilter");
        QTEST(s.sampling, "expSampling");
    }

    // A lower value above its upper partner is brought down to it, and the upper one is kept: 10
    // to 5 becomes 5 to 5. An infinite low limit is handled the same way.
    void normalizeLimits()
    {
        ChannelSetup s;
        s.rangeMin = 10;
        s.rangeMax = 5;
        s.warningLow = inf;
        s.warningHigh = 5;
        s.alarmLow = std::nan("");
        s.alarmHigh = 3;
        s.normalize();
        QCOMPARE(s.rangeMin, 5.0);
        QCOMPARE(s.warningLow, 5.0);
        // The NaN limit is not greater than alarmHigh in a comparison, so the ordering rule leaves
        // it alone.
        QVERIFY(std::isnan(s.alarmLow));
    }

    // Setting the value already held must stay silent, so that listeners are not made to refresh
    // for nothing. The second call with "x" therefore adds no signal and the count stops at 2.
    void slotsEmitOnlyOnChange()
    {
        ChannelSetup s;
        QSignalSpy spy(&s, &ChannelSetup::signal_setupChanged);
        s.slot_setQuantity(QuantityUnitless);
        QCOMPARE(spy.count(), 0);
        s.slot_setQuantity(QuantitySpeed);
        QCOMPARE(spy.count(), 1);
        // Changing the quantity also replaces the unit, because the old one belongs to another
        // quantity.
        QCOMPARE(s.unit, Units::defaultUnit(QuantitySpeed));
        s.slot_customDisplayNameChanged("x");
        s.slot_customDisplayNameChanged("x");
        QCOMPARE(spy.count(), 2);
    }

    // The setup passes on its gate's change signal, so a listener needs to connect to the setup
    // alone. The gate's signal is emitted directly here, without changing the gate.
    void gateChangeIsSetupChange()
    {
        ChannelSetup s;
        QSignalSpy spy(&s, &ChannelSetup::signal_setupChanged);
        emit s.alarmGate->signal_argumentChanged();
        QCOMPARE(spy.count(), 1);
    }

    void copyTakesEverythingButFilterFixed()
    {
        // The parent is declared before its child b, so b is destroyed first and detaches itself.
        // In the reverse order the parent would delete an object that lives on the stack.
        QObject parent;
        ChannelSetup a;
        a.key = "k";
        a.displayName = "name";
        a.bins = {1, 2};
        a.flags = 0x10;
        a.unitType = QuantitySpeed;
        a.setUnitByName("km/h");
        a.labels = {{1, "a"}};
        a.color = QColor(1, 2, 3);
        a.colorSteps = {ColorStep{1, 0.5, QColor(4, 5, 6)}};
        a.warningHigh = 7;
        a.filterFixed = true;
        auto* gate = qobject_cast<RawArgument*>(a.alarmGate);
        QVERIFY(gate);
        gate->type = "channel";
        gate->value = "engine_speed";

        ChannelSetup b(&parent, &a);
        QCOMPARE(b.parent(), &parent);
        QCOMPARE(b.key, a.key);
        QCOMPARE(b.bins, a.bins);
        QCOMPARE(b.flags, a.flags);
        QCOMPARE(b.unit, a.unit);
        QCOMPARE(b.labels, a.labels);
        QCOMPARE(b.color, a.color);
        QCOMPARE(b.colorSteps, a.colorSteps);
        QCOMPARE(b.warningHigh, 7.0);
        QVERIFY(!b.filterFixed);
        // The gate's content is copied into a gate of b's own. Sharing the pointer would tie one
        // setup to an object that the other one owns.
        QVERIFY(b.alarmGate != a.alarmGate);
        QCOMPARE(qobject_cast<RawArgument*>(b.alarmGate)->value, QString("engine_speed"));

        QSignalSpy spy(&b, &ChannelSetup::signal_setupChanged);
        ChannelSetup c;
        // copy() is silent, so code that needs listeners to know must notify them itself. Copying
        // from a fresh setup also clears the gate that b held before.
        b.copy(c);
        QCOMPARE(spy.count(), 0);
        QVERIFY(b.alarmGate->isNull());

        const ChannelSetup d(a);
        // The copy constructor does not take over the QObject parent, so the lifetime of the copy
        // is up to whoever made it.
        QCOMPARE(d.parent(), nullptr);
        QCOMPARE(d.displayName, a.displayName);
    }

    // ---- XML element ----------------------------------------------------------------

    void writeAttributes()
    {
        ChannelSetup s;
        s.key = "k";
        s.rangeMax = 0.1;
        s.rangeMin = 0;
        s.minAutorangeSpan = 1500;
        // The key is set above but must not appear among the attributes, so code that stores
        // several setups has to write the key itself.
        s.bins = {0, 10, 20};
        QDomDocument doc;
        QDomElement e = doc.createElement("variable");
        s.writeXml(e);
        QVERIFY(!e.hasAttribute("key"));
        // Limits and ranges are written with 17 significant digits, enough to restore any double
        // exactly; that is why 0.1 appears with its binary error. Bins use a shorter form, as
        // roundTrip shows.
        QCOMPARE(e.attribute("rangeMax"), QString("0.10000000000000001"));
        QCOMPARE(e.attribute("minAutorangeSpan"), QString("1500"));
        QCOMPARE(e.attribute("warningLow"), QString("-inf"));
        QCOMPARE(e.attribute("warningHigh"), QString("inf"));
        QCOMPARE(e.attribute("alarmLow"), QString("-inf"));
        QCOMPARE(e.attribute("alarmHigh"), QString("inf"));
        // An unset colour is written as black, so the difference between "unset" and black does
        // not survive storage.
        QCOMPARE(e.attribute("color"), QString("#000000"));
        // A space follows each number, including the last one, and the reader has to accept the
        // one at the end.
        QCOMPARE(e.attribute("bins"), QString("0 10 20 "));
        QCOMPARE(e.attribute("autorangeMin"), QString("1"));
        QCOMPARE(e.attribute("hide"), QString("0"));
        QCOMPARE(e.attribute("unit"), Units::unitlessUnit()->name);
        QCOMPARE(e.attribute("sampling"), QString("1"));
        // These attributes are written even at their default values. That matters because several
        // of them read as something else when absent, such as the autorange flags.
        const QStringList all
            = {"groupId",  "displayName", "autorangeMin", "autorangeMax", "rangeMin",  "rangeMax",   "minAutorangeSpan",
               "decimals", "warningLow",  "warningHigh",  "alarmLow",     "alarmHigh", "alarmDelay", "unitType",
               "unit",     "filter",      "sampling",     "color",        "hide",      "timeOffset", "comment",
               "bins"};
        for (const QString& name : all)
            QVERIFY2(e.hasAttribute(name), qPrintable(name));
        // A null gate writes no child element at all.
        QVERIFY(e.firstChildElement("alarmGate").isNull());
    }

    // The fields are set to values that differ from the defaults where possible, so that one which
    // is not written or not read shows up as a difference.
    void roundTrip()
    {
        ChannelSetup a;
        a.groupId = 3;
        a.displayName = "Dyno \"speed\" <1>";
        a.autorangeMin = false;
        a.autorangeMax = true;
        a.rangeMin = -1.25;
        a.rangeMax = 83.33333333333333;
        a.minAutorangeSpan = 0.1;
        a.decimals = 2;
        a.warningLow = -3;
        a.warningHigh = 69.44444444444444;
        a.alarmHigh = 83.33333333333333;
        a.alarmDelay = 1.5;
        a.unitType = QuantityEnumerated;
        a.unit = Units::defaultUnit(QuantityEnumerated);
        a.labels = {{0, "Off"}, {3, "Run"}};
        a.color = QColor("#6a3d9a");
        a.colorSteps = {ColorStep{1, 0.25, QColor("#ff0000")}, ColorStep{0, 50, QColor("#00ff00")}};
        a.hide = true;
        a.timeOffset = -0.2;
        a.comment = "line1\nline2";
        a.bins = {0.123456789, 1e7};
        auto* gate = qobject_cast<RawArgument*>(a.alarmGate);
        gate->type = "channel";
        gate->value = "runActive";
        gate->unitType = "30";
        // Normalizing first makes a hold what reading is expected to produce, since reading
        // applies the same rules. For the enumerated quantity this sets decimals and sampling to
        // 0.
        a.normalize();

        QDomDocument doc;
        QDomElement e = doc.createElement("variableSetup");
        doc.appendChild(e);
        a.writeXml(e);
        QCOMPARE(e.elementsByTagName("label").size(), 2);

        // Through text, as the files do.
        QDomDocument reread;
        QVERIFY(reread.setContent(doc.toString(1)));
        ChannelSetup b;
        QSignalSpy spy(&b, &ChannelSetup::signal_setupChanged);
        b.readXml(reread.documentElement());
        // Reading replaces many fields but announces the change once, at the end, so a listener
        // does not see a half-read setup.
        QCOMPARE(spy.count(), 1);
        QCOMPARE(b.groupId, 3);
        QCOMPARE(b.displayName, a.displayName);
        QCOMPARE(b.autorangeMin, false);
        QCOMPARE(b.autorangeMax, true);
        QCOMPARE(b.rangeMin, a.rangeMin);
        QCOMPARE(b.rangeMax, a.rangeMax);
        QCOMPARE(b.minAutorangeSpan, a.minAutorangeSpan);
        QCOMPARE(b.decimals, a.decimals);
        QCOMPARE(b.warningLow, a.warningLow);
        QCOMPARE(b.warningHigh, a.warningHigh);
        QCOMPARE(b.alarmLow, -inf);
        QCOMPARE(b.alarmHigh, a.alarmHigh);
        QCOMPARE(b.alarmDelay, a.alarmDelay);
        QCOMPARE(b.unitType, a.unitType);
        QCOMPARE(b.unit, a.unit);
        QCOMPARE(b.labels, a.labels);
        QCOMPARE(b.color, a.color);
        QCOMPARE(b.colorSteps, a.colorSteps);
        QCOMPARE(b.hide, true);
        QCOMPARE(b.timeOffset, a.timeOffset);
        QCOMPARE(b.comment, a.comment);
        QCOMPARE(b.sampling, 0);
        // Bins are stored with six significant digits, so 0.123456789 returns as 0.123457, while
        // 1e7 returns unchanged.
        QCOMPARE(b.bins, (QList<double>{0.123457, 1e7}));
        auto* bGate = qobject_cast<RawArgument*>(b.alarmGate);
        QCOMPARE(bGate->type, QString("channel"));
        QCOMPARE(bGate->value, QString("runActive"));
        QCOMPARE(bGate->unitType, QString("30"));

        // No colour comes back black.
        ChannelSetup plain;
        QDomElement p = doc.createElement("v");
        plain.writeXml(p);
        ChannelSetup c;
        c.readXml(p);
        QCOMPARE(c.color, QColor(0, 0, 0));
    }

    // Labels kept in memory are written only when the quantity uses them. The same setup is
    // written twice, so switching to power must not delete them, or the bitfield would find none.
    void labelsOnlyForLabelledQuantities()
    {
        ChannelSetup s;
        s.labels = {{1, "a"}, {2, "b"}};
        QDomDocument doc;
        QDomElement power = doc.createElement("v");
        s.unitType = QuantityPower;
        s.writeXml(power);
        QCOMPARE(power.elementsByTagName("label").size(), 0);
        QDomElement bits = doc.createElement("v");
        s.unitType = QuantityBitfield;
        s.writeXml(bits);
        QCOMPARE(bits.elementsByTagName("label").size(), 2);
    }

    // Each row names the one field it checks, and readRules picks that field by its name. A new
    // field name needs a branch there, otherwise the comparison gets an invalid QVariant.
    void readRules_data()
    {
        QTest::addColumn<QString>("xml");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QVariant>("expected");
        // The single autorange attribute stands for both ends and overrides the separate flags
        // when the two disagree.
        QTest::newRow("old autorange wins") << R"(<v autorange="1" autorangeMin="0"/>)"
                                            << "autorangeMin" << QVariant(true);
        QTest::newRow("old autorange max") << R"(<v autorange="1" autorangeMax="0"/>)"
                                           << "autorangeMax" << QVariant(true);
        QTest::newRow("absent autorange flags") << "<v/>"
                                                << "autorangeMin" << QVariant(false);
        QTest::newRow("absent warningHigh is off") << "<v/>"
                                                   << "warningHigh" << QVariant(inf);
        QTest::newRow("absent alarmLow is off") << "<v/>"
                                                << "alarmLow" << QVariant(-inf);
        // Reading ends with the normalizing rules, so a low limit of inf is brought down to the
        // high limit of 5.
        QTest::newRow("inf low lowered") << R"(<v warningLow="inf" warningHigh="5"/>)"
                                         << "warningLow" << QVariant(5.0);
        // Text that is not a number reads as 0, which is an active limit, while an absent
        // attribute means the limit is off.
        QTest::newRow("bad limit reads 0") << R"(<v alarmHigh="abc"/>)"
                                           << "alarmHigh" << QVariant(0.0);
        // Numbers after the first unreadable entry are lost: the 4 is dropped although it is
        // valid.
        QTest::newRow("bins stop at non-number") << R"(<v bins="1 2 x 4"/>)"
                                                 << "bins" << QVariant::fromValue(QList<double>{1, 2});
        QTest::newRow("bins empty") << R"(<v bins=""/>)"
                                    << "bins" << QVariant::fromValue(QList<double>{});
        QTest::newRow("group 9") << R"(<v groupId="9"/>)"
                                 << "groupId" << QVariant(0);
        QTest::newRow("decimals not integer") << R"(<v decimals="1.5"/>)"
                                              << "decimals" << QVariant(0);
        QTest::newRow("decimals true") << R"(<v decimals="true"/>)"
                                       << "decimals" << QVariant(0);
        // An absent sampling keeps what the setup already had, here the constructor's 1. The other
        // absent fields in these rows are reset.
        QTest::newRow("sampling absent kept") << "<v/>"
                                              << "sampling" << QVariant(1);
        QTest::newRow("sampling read") << R"(<v sampling="0"/>)"
                                       << "sampling" << QVariant(0);
        QTest::newRow("colour short form") << R"(<v color="#f00"/>)"
                                           << "color" << QVariant(QColor(255, 0, 0));
        QTest::newRow("colour name") << R"(<v color="blue"/>)"
                                     << "color" << QVariant(QColor(0, 0, 255));
        QTest::newRow("colour bad") << R"(<v color="#zz"/>)"
                                    << "color" << QVariant(QColor());
        // The unit is compared by name, and an unknown one is replaced by the default of the
        // quantity in unitType, so the result depends on both attributes.
        QTest::newRow("unit unknown") << R"(<v unitType="2" unit="furlong/h"/>)"
                                      << "unit" << QVariant(Units::defaultUnit(2)->name);
        QTest::newRow("unit known") << R"(<v unitType="2" unit="m/s"/>)"
                                    << "unit" << QVariant(QString("m/s"));
        QTest::newRow("filter clamped") << R"(<v filter="9"/>)"
                                        << "filter" << QVariant(2.0);
    }
    void readRules()
    {
        QFETCH(QString, xml);
        QFETCH(QString, field);
        QFETCH(QVariant, expected);
        QDomDocument doc;
        ChannelSetup s;
        // The document stays in scope while the element is read, and the setup is fresh for each
        // row, so "kept" values are those of the constructor.
        s.readXml(elementFrom(doc, xml));
        QVariant actual;
        if (field == "autorangeMin")
            actual = s.autorangeMin;
        else if (field == "autorangeMax")
            actual = s.autorangeMax;
        else if (field == "warningHigh")
            actual = s.warningHigh;
        else if (field == "warningLow")
            actual = s.warningLow;
        else if (field == "alarmLow")
            actual = s.alarmLow;
        else if (field == "alarmHigh")
            actual = s.alarmHigh;
        else if (field == "bins")
            actual = QVariant::fromValue(s.bins);
        else if (field == "groupId")
            actual = s.groupId;
        else if (field == "decimals")
            actual = s.decimals;
        else if (field == "sampling")
            actual = s.sampling;
        else if (field == "color")
            actual = s.color;
        else if (field == "unit")
            actual = s.unitName();
        else if (field == "filter")
            actual = s.filter;
        QCOMPARE(actual, expected);
    }

    // Numbers read through the short path and through the general conversion
    // agree, from a document and straight from the reader.
    void numbersReadAsConverted_data()
    {
        QTest::addColumn<QString>("text");
        // The texts sit around the edges of a fast integer path: leading zeros, a lone or doubled
        // minus, a trailing sign, surrounding spaces, and 15 against 16 digits, near where doubles
        // stop holding every integer exactly.
        for (const char* text : {"0",
                                 "-0",
                                 "7",
                                 "007",
                                 "-42",
                                 "123456789012345",
                                 "1234567890123456",
                                 "inf",
                                 "-inf",
                                 "+inf",
                                 "INF",
                                 "+5",
                                 "1.5",
                                 "-2.25",
                                 "1e3",
                                 " 3",
                                 "3 ",
                                 "",
                                 "-",
                                 "--1",
                                 "1-",
                                 "x"})
            QTest::newRow(text) << QString::fromLatin1(text);
    }
    void numbersReadAsConverted()
    {
        QFETCH(QString, text);
        bool ok = false;
        double expected = text.toDouble(&ok);
        if (!ok)
            expected = 0.0;
        // An empty limit means "off".
        const double limit = text.trimmed().isEmpty() ? inf : expected;
        // One text goes into two attributes because they treat empty input differently: the range
        // reads 0, the limit reads as off.
        const QString xml = QStringLiteral(R"(<v rangeMax="%1" warningHigh="%1"/>)").arg(text);
        QDomDocument doc;
        ChannelSetup fromDocument;
        fromDocument.readXml(elementFrom(doc, xml));
        QXmlStreamReader reader(xml);
        QVERIFY(reader.readNextStartElement());
        ChannelSetup fromReader;
        fromReader.readXml(reader.attributes());
        for (const ChannelSetup* s : {&fromDocument, &fromReader}) {
            QCOMPARE(s->rangeMax, expected);
            // Zero and negative zero compare as equal, so the sign is checked separately. An
            // integer path that negates an integer 0 would lose the sign of "-0".
            QCOMPARE(std::signbit(s->rangeMax), std::signbit(expected));
            QCOMPARE(s->warningHigh, limit);
        }
    }

    // Reading from a stream may expect attributes in the order writeXml produces and go faster
    // when that holds. The rows make sure that order, gaps and foreign names do not change the
    // result.
    void readerTakesAttributesInAnyOrder_data()
    {
        QTest::addColumn<QString>("order");
        QTest::newRow("as written") << "written";
        QTest::newRow("reversed") << "reversed";
        QTest::newRow("others between") << "others";
        QTest::newRow("one autorange") << "autorange";
    }
    void readerTakesAttributesInAnyOrder()
    {
        QFETCH(QString, order);
        ChannelSetup a;
        a.groupId = 3;
        a.displayName = "Roller speed";
        a.autorangeMin = false;
        a.autorangeMax = true;
        a.rangeMin = -1.25;
        a.rangeMax = 80;
        a.decimals = 2;
        a.warningLow = -3;
        a.alarmHigh = 90;
        a.alarmDelay = 1.5;
        a.sampling = 4;
        a.hide = true;
        a.timeOffset = -0.2;
        a.comment = "rear";
        a.bins = {1, 2.5};
        QDomDocument doc;
        QDomElement e = doc.createElement("v");
        a.writeXml(e);
        QList<QPair<QString, QString>> attributes;
        const QDomNamedNodeMap map = e.attributes();
        for (int i = 0; i < map.count(); ++i)
            attributes.append({map.item(i).nodeName(), map.item(i).nodeValue()});
        // The reader's order is the text's; the document's map is by name.
        const QStringList written{
            "groupId",  "displayName", "autorangeMin", "autorangeMax", "rangeMin",  "rangeMax",   "minAutorangeSpan",
            "decimals", "warningLow",  "warningHigh",  "alarmLow",     "alarmHigh", "alarmDelay", "unitType",
            "unit",     "filter",      "sampling",     "color",        "hide",      "timeOffset", "comment",
            "bins"};
        // Sorting by position in the list restores the written order, because the DOM map does not
        // keep it.
        std::sort(attributes.begin(), attributes.end(),
                  [&](const auto& x, const auto& y) { return written.indexOf(x.first) < written.indexOf(y.first); });
        if (order == "reversed")
            std::reverse(attributes.begin(), attributes.end());
        // Inserting from the back leaves the positions still to be visited unchanged. With 22
        // attributes the extra ones go in at 22, 19 and so on down to 1, and the index in each
        // name keeps the names unique, as XML requires.
        if (order == "others")
            for (int i = int(attributes.size()); i >= 0; i -= 3)
                attributes.insert(i, {QStringLiteral("other%1").arg(i), QStringLiteral("7")});
        // The old attribute replaces both flags and stands in the middle of the others. It turns
        // on both ends, so the expected setup needs autorangeMin set to true as well; autorangeMax
        // already is.
        if (order == "autorange") {
            attributes.removeIf([](const auto& x) { return x.first.startsWith("autorange"); });
            attributes.insert(5, {QStringLiteral("autorange"), QStringLiteral("1")});
            a.autorangeMin = true;
        }
        // Values are escaped so that quotes and angle brackets stay inside their attribute.
        // Passing name and value to one arg() call also keeps a percent sign in a name from being
        // taken as a placeholder.
        QString xml = QStringLiteral("<v");
        for (const auto& [name, value] : attributes)
            xml += QStringLiteral(" %1=\"%2\"").arg(name, value.toHtmlEscaped());
        xml += QStringLiteral("/>");

        QXmlStreamReader reader(xml);
        QVERIFY(reader.readNextStartElement());
        ChannelSetup b;
        b.readXml(reader.attributes());
        // The setups are compared through their written form, which covers every attribute without
        // listing the fields. It also hides one expected difference: a has no valid colour and b
        // has black, and both are written as black.
        QDomElement expected = doc.createElement("v");
        a.writeXml(expected);
        QDomElement got = doc.createElement("v");
        b.writeXml(got);
        const QDomNamedNodeMap want = expected.attributes();
        QCOMPARE(got.attributes().count(), want.count());
        for (int i = 0; i < want.count(); ++i)
            QCOMPARE(got.attribute(want.item(i).nodeName()), want.item(i).nodeValue());
    }

    // sampling is set to 0, which differs from the constructor's 1, to show that an absent
    // attribute keeps the current value and does not restore the default.
    void readKeepsSamplingOfExistingSetup()
    {
        ChannelSetup s;
        s.sampling = 0;
        QDomDocument doc;
        s.readXml(elementFrom(doc, "<v/>"));
        QCOMPARE(s.sampling, 0);
    }

    // Reading accepts labels for a quantity that would not write them. Two entries with the same
    // value leave the later text.
    void readAppendsLabelsWhateverQuantity()
    {
        QDomDocument doc;
        ChannelSetup s;
        s.readXml(elementFrom(doc, R"(<v unitType="3"><label value="1" text="a"/><label value="1" text="b"/></v>)"));
        QCOMPARE(s.labels, (QMap<qint32, QString>{{1, "b"}}));
    }
};

VARNIX_TEST_MAIN(TstSetup)
#include "tst_setup.moc"

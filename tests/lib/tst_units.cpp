/*
 * Qt Test checks for the unit catalogue: its contents, the lookups by name and by free text,
 * conversion to and from SI values, formatting, and the Qt integration of the unit types. The
 * catalogue is built once in initTestCase, and the later slots, including the _data functions that
 * fill their tables with unit pointers, rely on it being there. Quantities are addressed by plain
 * index, so 2 is speed and 9 is temperature throughout. Many checks compare pointers rather than
 * contents, which requires the catalogue to hand out the same Unit object for the same entry on
 * repeated lookups.
 */
#include "TestMain.h"
#include "lib/Units.h"

#include "TestUtil.h"

#include <QtTest>
#include <cmath>
#include <limits>
#include <numbers>

// Qt Test calls initTestCase before the other slots. A slot whose name ends in _data fills the
// table for the slot of the same name without the suffix, which then runs once per row.
class TestUnits : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void catalogue_sizes();
    void catalogue_defaults_data();
    void catalogue_defaults();
    void catalogue_selectorOrder();
    void catalogue_symbols();
    void catalogue_secondInitChangesNothing();

    void getUnit_data();
    void getUnit();
    void findUnit_data();
    void findUnit();
    void findUnitByText_data();
    void findUnitByText();
    void unitNames_data();
    void unitNames();
    void quantityFromString_data();
    void quantityFromString();

    void conversion_data();
    void conversion();
    void formatValue_data();
    void formatValue();
    void vectorConversion();
    void debugOutput();
    void metaType();
};

namespace {
// Fetches a unit that must exist. getUnit answers an unknown name with the default unit of the
// quantity, so a mistyped name in a test row would quietly turn into a different expectation;
// comparing the name of the result catches that.
const Unit* unit(int q, const char* name)
{
    const Unit* u = Units::getUnit(q, QString::fromUtf8(name));
    Q_ASSERT(u && u->name == QString::fromUtf8(name));
    return u;
}
} // namespace

void TestUnits::initTestCase()
{
    Units::init();
    QVERIFY(Units::isInitialized());
}

void TestUnits::catalogue_sizes()
{
    QCOMPARE(int(Units::unitsByQuantity().size()), QuantityCount);
    QCOMPARE(Units::defaultUnits().size(), QuantityCount);
    QCOMPARE(Units::quantityNames().size(), QuantityCount);
    QCOMPARE(Units::quantitySymbols().size(), QuantityCount);
    QCOMPARE(Units::sortedQuantityNames().size(), QuantityCount);
    int total = 0;
    for (int q = 0; q < QuantityCount; ++q) {
        for (const auto& [name, u] : Units::unitsByQuantity()[q]) {
            // The map key has to equal the name stored in the unit, and the unit has to carry the
            // index of the map it sits in.
            QCOMPARE(u->name, name);
            QCOMPARE(int(u->quantity), q);
            // Only the temperature scales with a zero point of their own have an offset.
            if (u->offset != 0.0)
                QVERIFY(q == QuantityTemperature && (name == "°C" || name == "°F"));
            ++total;
        }
    }
    // Pins the size of the whole catalogue, so adding or removing a unit means changing this
    // number too.
    QCOMPARE(total, 179);

    // The unitless unit belongs to quantity 0 and has an empty name. Factor 1 and offset 0 make
    // its conversion leave a value as it is.
    const Unit* unitless = Units::unitlessUnit();
    QVERIFY(unitless);
    QCOMPARE(int(unitless->quantity), 0);
    QCOMPARE(unitless->name, QString());
    QCOMPARE(unitless->aliases, (QStringList{"tbd", "unitless", "Unitless"}));
    QCOMPARE(unitless->factor, 1.0);
    QCOMPARE(unitless->offset, 0.0);
}

void TestUnits::catalogue_defaults_data()
{
    QTest::addColumn<int>("quantity");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("defaultUnit");
    // The position in this table is the quantity index, so the order matters: row 2 is speed with
    // km/h, row 9 is temperature with °C. An empty default is a real unit with an empty name, not
    // a missing one.
    const char* rows[QuantityCount][2] = {{"-", ""},
                                          {"time", "s"},
                                          {"speed", "km/h"},
                                          {"power", "PS"},
                                          {"torque", "Nm"},
                                          {"pressure", "kPa"},
                                          {"timing angle", "deg TDC"},
                                          {"voltage", "V"},
                                          {"frequency", "Hz"},
                                          {"temperature", "°C"},
                                          {"fraction", "%"},
                                          {"rotational speed", "RPM"},
                                          {"rotational acceleration", "RPM/s"},
                                          {"acceleration", "km/h/s"},
                                          {"current", "A"},
                                          {"distance", "m"},
                                          {"area", "m²"},
                                          {"energy", "J"},
                                          {"force", "N"},
                                          {"air fuel ratio", "λ"},
                                          {"volume", "L"},
                                          {"volume flow", "L/h"},
                                          {"mass", "kg"},
                                          {"mass flow", "g/s"},
                                          {"inertia", "kg*m²"},
                                          {"relative humidity", "%"},
                                          {"resistance", "Ω"},
                                          {"density", "kg/m³"},
                                          {"bitfield ⑩", "⑩"},
                                          {"enumerated Ⓔ", "Ⓔ"},
                                          {"logic ●", ""},
                                          {"angle", "deg"},
                                          {"clock time", ""},
                                          {"frequency rate", "Hz/s"},
                                          {"sound pressure level", "dB SPL"},
                                          {"integer", ""}};
    // The row is tagged with the quantity index, which a failure report then shows.
    for (int q = 0; q < QuantityCount; ++q)
        QTest::addRow("%d", q) << q << QString::fromUtf8(rows[q][0]) << QString::fromUtf8(rows[q][1]);
}

void TestUnits::catalogue_defaults()
{
    QFETCH(int, quantity);
    QFETCH(QString, name);
    QFETCH(QString, defaultUnit);
    QCOMPARE(Units::quantityNames().at(quantity), name);
    const Unit* d = Units::defaultUnit(quantity);
    QVERIFY(d);
    QCOMPARE(d->name, defaultUnit);
    QCOMPARE(int(d->quantity), quantity);
    // The list of defaults, defaultUnit and the lookup by name must all lead to the same object,
    // not to equal copies.
    QCOMPARE(Units::defaultUnits().at(quantity), d);
    QCOMPARE(Units::getUnit(quantity, defaultUnit), d);
}

void TestUnits::catalogue_selectorOrder()
{
    // The order here is alphabetical with "-" in front, unlike the index order used elsewhere.
    const QStringList expected
        = QString::fromUtf8("-|acceleration|air fuel ratio|angle|area|bitfield ⑩|clock time|current|density|"
                            "distance|energy|enumerated Ⓔ|force|fraction|frequency|frequency rate|inertia|integer|"
                            "logic ●|mass|mass flow|power|pressure|relative humidity|resistance|"
                            "rotational acceleration|rotational speed|sound pressure level|speed|temperature|time|"
                            "timing angle|torque|voltage|volume|volume flow")
              .split('|');
    QCOMPARE(Units::sortedQuantityNames(), expected);
    // The two position tables must be inverses of each other. For example, position 1 holds
    // acceleration, which is quantity 13, so positionToQuantity gives 13 at 1 and
    // quantityToPosition gives 1 at 13.
    for (int p = 0; p < QuantityCount; ++p) {
        const int q = Units::positionToQuantity().at(p);
        QCOMPARE(Units::quantityNames().at(q), expected.at(p));
        QCOMPARE(Units::quantityToPosition().at(q), p);
    }
}

void TestUnits::catalogue_symbols()
{
    // Symbols are listed by quantity index, so v is at 2 and ω at 11. QString compares without
    // Unicode normalisation, so V̇ and ṁ need the same code points here as in the catalogue.
    const QStringList expected
        = QString::fromUtf8("-|t|v|P|τ|p|θ°|U|f|T|/|ω|α|a|I|l|A|E|F|λ|V|V̇|m|ṁ|In|RH|R|ρ|⑩|Ⓔ|●|θ|ct|df|Lp|Ⓩ").split('|');
    QCOMPARE(Units::quantitySymbols(), expected);
}

void TestUnits::catalogue_secondInitChangesNothing()
{
    const Unit* kmh = unit(2, "km/h");
    // The expected message must be announced before the call. Qt Test fails the test if it does
    // not arrive, so this also checks that the second init reports itself.
    QTest::ignoreMessage(QtDebugMsg, "void Units::init() already initialised");
    Units::init();
    QCOMPARE(Units::quantityNames().size(), QuantityCount);
    // An unchanged address shows that the units were not rebuilt, so pointers taken before the
    // second init still refer to the catalogue's entries.
    QCOMPARE(Units::getUnit(2, "km/h"), kmh);
    QCOMPARE(Units::defaultUnit(2), kmh);
}

// getUnit matches the exact name within one quantity, falls back to that quantity's default, and
// gives the unitless unit for an index outside 0 to 35.
void TestUnits::getUnit_data()
{
    QTest::addColumn<int>("quantity");
    QTest::addColumn<QString>("name");
    QTest::addColumn<const Unit*>("expected");
    QTest::newRow("exact") << 2 << "mph" << unit(2, "mph");
    QTest::newRow("alias is no name -> default") << 2 << "kph" << unit(2, "km/h");
    QTest::newRow("case-sensitive -> default") << 2 << "MPH" << unit(2, "km/h");
    QTest::newRow("empty name -> default") << 9 << "" << unit(9, "°C");
    // Fraction has a unit with an empty name, so the empty text is an exact match here and does
    // not fall back to %. The expected pointer is read straight from the map.
    QTest::newRow("empty name in fraction") << 10 << "" << Units::unitsByQuantity()[10].at("");
    QTest::newRow("same name, other quantity") << 13 << "g" << unit(13, "g");
    QTest::newRow("-1 empty") << -1 << "" << Units::unitlessUnit();
    QTest::newRow("-1 unknown") << -1 << "km/h" << Units::unitlessUnit();
    QTest::newRow("36 unknown") << 36 << "s" << Units::unitlessUnit();
}

void TestUnits::getUnit()
{
    QFETCH(int, quantity);
    QFETCH(QString, name);
    QFETCH(const Unit*, expected);
    QCOMPARE(Units::getUnit(quantity, name), expected);
}

// findUnit searches names and aliases across the quantities, respects case, and returns null when
// nothing matches, where getUnit would return a default.
void TestUnits::findUnit_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<const Unit*>("expected");
    QTest::newRow("alias kph") << "kph" << unit(2, "km/h");
    QTest::newRow("alias KPH") << "KPH" << unit(2, "km/h");
    QTest::newRow("name") << "psi" << unit(5, "psi");
    QTest::newRow("unitless") << "unitless" << Units::unitlessUnit();
    QTest::newRow("tbd") << "tbd" << Units::unitlessUnit();
    // Several quantities have a unit with an empty name; the one in quantity 0 comes first.
    QTest::newRow("empty") << "" << Units::unitlessUnit();
    QTest::newRow("first quantity wins: g") << "g" << unit(13, "g");
    // % is also a unit of relative humidity, but fraction has index 10 and relative humidity 25,
    // so fraction is found.
    QTest::newRow("first quantity wins: %") << "%" << unit(10, "%");
    QTest::newRow("case-sensitive") << "PSI" << static_cast<const Unit*>(nullptr);
    QTest::newRow("alias of temperature") << "degC" << unit(9, "°C");
    QTest::newRow("count") << "counts" << unit(35, "");
    QTest::newRow("unknown") << "furlong" << static_cast<const Unit*>(nullptr);
}

void TestUnits::findUnit()
{
    QFETCH(QString, text);
    QFETCH(const Unit*, expected);
    QCOMPARE(Units::findUnit(text), expected);
}

// findUnitByText looks for a unit inside a longer text such as a column header, within one
// quantity and ignoring case. Without a match it returns the default unit, not null.
void TestUnits::findUnitByText_data()
{
    QTest::addColumn<int>("quantity");
    QTest::addColumn<QString>("text");
    QTest::addColumn<const Unit*>("expected");
    QTest::newRow("°F header") << 9 << "Oil temp [°F]" << unit(9, "°F");
    QTest::newRow("no unit -> default") << 9 << "temperature" << unit(9, "°C");
    // The k in "Intake" is enough to match K, because the match is not tied to word boundaries.
    QTest::newRow("k anywhere -> K") << 9 << "Intake temp" << unit(9, "K");
    QTest::newRow("alias ignoring case") << 9 << "OIL DEG C" << unit(9, "°C");
    // "RPM" is contained in "kRPM", so the shorter unit is the result although kRPM is a unit of
    // its own.
    QTest::newRow("kRPM yields RPM") << 11 << "Engine [kRPM]" << unit(11, "RPM");
    QTest::newRow("alias of speed") << 2 << "Speed (KM/HR)" << unit(2, "km/h");
    QTest::newRow("name") << 2 << "speed m/s" << unit(2, "m/s");
    // An empty name is contained in every text. Were it not skipped, the unnamed fraction unit
    // would match here instead of leaving the default %.
    QTest::newRow("empty names skipped") << 10 << "ratio" << unit(10, "%");
    QTest::newRow("invalid quantity searches 0") << -1 << "unitless" << Units::unitlessUnit();
    QTest::newRow("invalid quantity default") << 99 << "km/h" << Units::unitlessUnit();
}

void TestUnits::findUnitByText()
{
    QFETCH(int, quantity);
    QFETCH(QString, text);
    QFETCH(const Unit*, expected);
    const Unit* found = Units::findUnitByText(quantity, text);
    QVERIFY(found);
    // Comparing names first makes a failure show readable text; the pointer check after it then
    // demands the same object.
    QCOMPARE(found->name, expected->name);
    QCOMPARE(found, expected);
}

// The names come in code point order, which puts K before the names starting with ° and the empty
// name first. Index -1 yields the single empty name of the unitless unit, not an empty list.
void TestUnits::unitNames_data()
{
    QTest::addColumn<int>("quantity");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("speed in name order") << 2 << QStringList{"ft/s", "km/h", "m/s", "mph"};
    QTest::newRow("temperature") << 9 << QString::fromUtf8("K|°C|°F|°R").split('|');
    QTest::newRow("fraction, empty first") << 10 << QString::fromUtf8("|%|ppm|‰").split('|');
    QTest::newRow("-1") << -1 << QStringList{QString()};
    QTest::newRow("logic") << 30 << QStringList{QString()};
}

void TestUnits::unitNames()
{
    QFETCH(int, quantity);
    QFETCH(QStringList, expected);
    QCOMPARE(Units::unitNames(quantity), expected);
}

// Two failures are told apart: a number outside 0 to 35 gives -1, while text that is not a decimal
// number gives 0.
void TestUnits::quantityFromString_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("expected");
    QTest::newRow("0") << "0" << 0;
    QTest::newRow("35") << "35" << 35;
    QTest::newRow("36") << "36" << -1;
    QTest::newRow("-1") << "-1" << -1;
    QTest::newRow("-2") << "-2" << -1;
    QTest::newRow("no number") << "speed" << 0;
    QTest::newRow("empty") << "" << 0;
    // 4294967297 is 2^32 + 1. Cut down to 32 bits it would become 1, which is time, so the result
    // 0 shows that overflow counts as unreadable.
    QTest::newRow("beyond 32 bits") << "4294967297" << 0;
    QTest::newRow("hex is no decimal") << "0x5" << 0;
}

void TestUnits::quantityFromString()
{
    QFETCH(QString, text);
    QFETCH(int, expected);
    QCOMPARE(int(Units::quantityFromString(text)), expected);
}

// Each row holds an SI value and its counterpart in the unit, related by value = si * factor +
// offset. For °F, 100 K gives 100 * 1.8 - 459.67 = -279.67.
void TestUnits::conversion_data()
{
    const double pi = std::numbers::pi;
    QTest::addColumn<const Unit*>("unit");
    QTest::addColumn<double>("si");
    QTest::addColumn<double>("value");
    QTest::newRow("K to °C") << unit(9, "°C") << 273.15 << 0.0;
    QTest::newRow("K to °F") << unit(9, "°F") << 100.0 << -279.67;
    QTest::newRow("K to °R") << unit(9, "°R") << 100.0 << 180.0;
    QTest::newRow("A to nA") << unit(14, "nA") << 1.0 << 1e9;
    QTest::newRow("kg/m³ to g/L") << unit(27, "g/L") << 1.0 << 1.0;
    QTest::newRow("PS uses 735.499 W") << unit(3, "PS") << 735.499 << 1.0;
    QTest::newRow("HP uses 746 W") << unit(3, "HP") << 746.0 << 1.0;
    QTest::newRow("month is 30 days") << unit(1, "month") << 2592000.0 << 1.0;
    QTest::newRow("year is 365 days") << unit(1, "year") << 31536000.0 << 1.0;
    // π rad/s is half a turn per second, which makes 30 turns per minute.
    QTest::newRow("rad/s to RPM") << unit(11, "RPM") << pi << 30.0;
    QTest::newRow("kRPM") << unit(11, "kRPM") << 1000 * pi / 30 << 1.0;
    QTest::newRow("RPM/s reuses RPM") << unit(12, "RPM/s") << pi << 30.0;
    QTest::newRow("ft²") << unit(16, "ft²") << 1.0 << 3.280839895 * 3.280839895;
    QTest::newRow("US gal/h") << unit(21, "US gal/h") << 1.0 << 264.17205236 * 3600;
    QTest::newRow("lbs/h") << unit(23, "lbs/h") << 1.0 << 2.2046226218 * 3600;
    QTest::newRow("turns") << unit(31, "tr") << 2 * pi << 1.0;
    // Factors from their definitions, not printed roundings.
    QTest::newRow("1 atm in inHg") << unit(5, "inHg") << 101325.0 << 101325.0 / 3386.389;
    // An ounce is a sixteenth of a pound, so the same inertia has 16 times the number in ounces,
    // and the factor grows accordingly.
    QTest::newRow("oz*in² is 16 lb*in²") << unit(24, "oz*in²") << 1.0 << 16 * unit(24, "lb*in²")->factor;
    QTest::newRow("lbf*ft*s² is lb·ft") << unit(24, "lbf*ft*s²") << 1.0 << unit(4, "lb·ft")->factor;
}

void TestUnits::conversion()
{
    QFETCH(const Unit*, unit);
    QFETCH(double, si);
    QFETCH(double, value);
    // One row checks both directions, so toSI has to undo fromSI, offset included.
    VARNIX_FUZZY_COMPARE_D(unit->fromSI(si), value, 1e-12);
    VARNIX_FUZZY_COMPARE_D(unit->toSI(value), si, 1e-12);
}

void TestUnits::formatValue_data()
{
    QTest::addColumn<const Unit*>("unit");
    QTest::addColumn<double>("si");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<QString>("expected");
    QTest::newRow("km/h") << unit(2, "km/h") << 1.0 << 2 << "3.60 km/h";
    QTest::newRow("°C") << unit(9, "°C") << 273.15 << 0 << "0 °C";
    QTest::newRow("°F") << unit(9, "°F") << 100.0 << 2 << "-279.67 °F";
    QTest::newRow("nA") << unit(14, "nA") << 1.0 << 0 << "1000000000 nA";
    // The blank between number and name is written even when the name is empty.
    QTest::newRow("empty name keeps blank") << Units::unitlessUnit() << 5.0 << 1 << "5.0 ";
    QTest::newRow("NaN") << unit(3, "kW") << std::numeric_limits<double>::quiet_NaN() << 2 << "? kW";
    // Negative decimals select exponent notation with that many digits after the point: -3 turns
    // 101325 into 1.013e+05.
    QTest::newRow("exponent") << unit(5, "Pa") << 101325.0 << -3 << "1.013e+05 Pa";
}

void TestUnits::formatValue()
{
    QFETCH(const Unit*, unit);
    QFETCH(double, si);
    QFETCH(int, decimals);
    QFETCH(QString, expected);
    QCOMPARE(unit->formatValue(si, decimals), expected);
}

void TestUnits::vectorConversion()
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const QList<double> si{0.0, 273.15, 373.15, nan};
    const Unit* c = unit(9, "°C");
    QList<double> out{1, 2, 3, 4, 5, 6}; // longer: must shrink to the input
    c->fromSI(si, out);
    // NaN must pass through as NaN without disturbing the values next to it.
    VARNIX_FUZZY_COMPARE(out, (QList<double>{-273.15, 0.0, 100.0, nan}), 1e-12);
    QList<double> back;
    c->toSI(out, back);
    VARNIX_FUZZY_COMPARE(back, si, 1e-12);

    // In place, and the source of a shared copy stays untouched.
    QList<double> values{1.0, 2.0};
    // Both lists share one buffer until one of them is written to, so the conversion in place has
    // to detach before it writes.
    const QList<double> shared = values;
    const Unit* kmh = unit(2, "km/h");
    kmh->fromSI(values, values);
    VARNIX_FUZZY_COMPARE(values, (QList<double>{3.6, 7.2}), 1e-12);
    // Tolerance 0, because the untouched copy must still hold exactly its old values.
    VARNIX_FUZZY_COMPARE(shared, (QList<double>{1.0, 2.0}), 0);
    kmh->toSI(values, values);
    VARNIX_FUZZY_COMPARE(values, shared, 1e-12);

    // The output starts with an element so that the test shows an empty input clears it.
    QList<double> empty{7.0};
    kmh->fromSI(QList<double>(), empty);
    QVERIFY(empty.isEmpty());

    // The output buffer is reused when it is large enough.
    QList<double> big(1000, 1.0);
    QList<double> target;
    target.reserve(1000);
    // The address is taken after reserve and before the conversion. If fromSI allocated a new
    // buffer instead of filling this one, the comparison below would fail.
    const double* before = target.constData();
    kmh->fromSI(big, target);
    QCOMPARE(target.constData(), before);
    QCOMPARE(target.size(), 1000);
}

void TestUnits::debugOutput()
{
    QString text;
    // The temporary QDebug is gone at the end of this statement, so the text is complete on the
    // next line. It appends a blank, hence the trimming, and the quotes are part of the expected
    // output.
    QDebug(&text) << QuantitySpeed;
    QCOMPARE(text.trimmed(), QStringLiteral("\"speed\""));
}

void TestUnits::metaType()
{
    // fromName finds only types already registered under that name. The test tables depend on the
    // same meta type support to carry unit pointers.
    QVERIFY(QMetaType::fromName("const Unit*").isValid());
    const QVariant v = QVariant::fromValue(unit(2, "mph"));
    QCOMPARE(v.value<const Unit*>(), unit(2, "mph"));
}

// The moc include after this line is needed because a class with Q_OBJECT is declared in a source
// file; it has to follow the class definition.
VARNIX_TEST_MAIN(TestUnits)
#include "tst_units.moc"

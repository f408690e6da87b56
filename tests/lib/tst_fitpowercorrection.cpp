/*
 * Checks powerCorrectionFactor against values worked out separately from the routine. Where a
 * correction applies, the model is a ratio a = (T / Tref)^n * (pref / p)^m, adjusted for
 * mechanical efficiency as (a - (1 - eff)) / eff, with the engine factor as a final exponent.
 * Standard and engine class together select m, n and the reference state. Several tests hold
 * humidity at 0 or efficiency at 1 so that a single influence shows up, and saturationPressure
 * supplies the vapour pressure where humid air is needed.
 */
#include "TestMain.h"
#include "lib/fitting/PowerCorrection.h"

#include "TestUtil.h"

#include <QtTest>
#include <cmath>

namespace {

// Same Magnus formula the routine uses, to build expected values by hand.
double saturationPressure(double kelvin)
{
    // The formula takes degrees Celsius and yields pascals: 298.15 K gives t = 25, an exponent of
    // 187.5 / 262.3 = 0.71483 and a result near 3167.489 Pa.
    const double t = kelvin - 273.15;
    return 610.78 * std::pow(10.0, 7.5 * t / (t + 237.3));
}

} // namespace

// Qt Test runs a slot once per row of its _data sibling. Column names and types must agree between
// addColumn, the streamed values and QFETCH, which is why standards are written with a u suffix.
class TestFitPowerCorrection : public QObject
{
    Q_OBJECT

private slots:
    void examples_data();
    void examples();
    void exponentTable_data();
    void exponentTable();
    void referenceConditionsGiveOne_data();
    void referenceConditionsGiveOne();
    void humidityLowersDryPressure();
    void dinUsesTotalPressure();
    void saeJ607PublishedExample();
};

void TestFitPowerCorrection::examples_data()
{
    QTest::addColumn<double>("temperature");
    QTest::addColumn<double>("pressure");
    QTest::addColumn<double>("humidity");
    QTest::addColumn<uint>("standard");
    QTest::addColumn<int>("engineClass");
    QTest::addColumn<double>("efficiency");
    QTest::addColumn<double>("engineFactor");
    QTest::addColumn<double>("expected");
    QTest::addColumn<double>("tolerance");

    // Efficiency 1 leaves the bare ratio: sqrt(303.15 / 293) * 101325 / 100000 = 1.0306509.
    QTest::newRow("DIN 70020 dry") << 303.15 << 100000.0 << 0.0 << 1u << 0 << 1.0 << 1.0 << 1.0306509 << 1e-7;
    // Here the efficiency step matters: a = sqrt(303.15 / 298) * 0.99 = 0.998518, then (a - 0.15)
    // / 0.85 = 0.998256.
    QTest::newRow("SAE J1349 efficiency 0.85")
        << 303.15 << 100000.0 << 0.0 << 5u << 0 << 0.85 << 1.0 << 0.9982563 << 1e-7;
    // Rows with tolerance 0 demand exactly 1.0, so a result that is merely close fails. The odd
    // conditions make sure that a correction applied by mistake would show.
    QTest::newRow("index 0") << 320.0 << 90000.0 << 0.8 << 0u << 4 << 0.85 << 1.2 << 1.0 << 0.0;
    QTest::newRow("index 0, other class") << 250.0 << 120000.0 << 0.0 << 0u << 17 << 0.7 << 0.2 << 1.0 << 0.0;
    QTest::newRow("index above 9") << 320.0 << 90000.0 << 0.8 << 10u << 0 << 0.85 << 1.0 << 1.0 << 0.0;
    // This index does not fit in a signed 32-bit int, so a range check done after a signed
    // conversion would see a negative number.
    QTest::newRow("index far above 9") << 320.0 << 90000.0 << 0.8 << 4000000000u << 3 << 0.9 << 1.0 << 1.0 << 0.0;
    // Both exponents are 0 for this combination, so neither temperature nor pressure has any
    // effect.
    QTest::newRow("EEC 80/1269 class 4") << 320.0 << 90000.0 << 0.4 << 6u << 4 << 0.85 << 1.0 << 1.0 << 0.0;
    QTest::newRow("engine factor 0") << 320.0 << 90000.0 << 0.4 << 3u << 0 << 0.85 << 0.0 << 1.0 << 0.0;
    // engineFactor is an exponent on the whole ratio: 1.0306509^0.5.
    QTest::newRow("DIN engine factor 0.5")
        << 303.15 << 100000.0 << 0.0 << 1u << 0 << 1.0 << 0.5 << std::sqrt(1.0306509) << 1e-7;
}

void TestFitPowerCorrection::examples()
{
    QFETCH(double, temperature);
    QFETCH(double, pressure);
    QFETCH(double, humidity);
    QFETCH(uint, standard);
    QFETCH(int, engineClass);
    QFETCH(double, efficiency);
    QFETCH(double, engineFactor);
    QFETCH(double, expected);
    QFETCH(double, tolerance);
    const double f
        = powerCorrectionFactor(temperature, pressure, humidity, standard, engineClass, efficiency, engineFactor);
    // The tolerance is relative to the expected value, and a failure prints the computed factor
    // with 12 digits.
    QVERIFY2(std::fabs(f - expected) <= tolerance * std::fabs(expected), qPrintable(QString::number(f, 'g', 12)));
}

void TestFitPowerCorrection::exponentTable_data()
{
    QTest::addColumn<uint>("standard");
    QTest::addColumn<int>("engineClass");
    QTest::addColumn<double>("m");
    QTest::addColumn<double>("n");
    QTest::addColumn<double>("refT");
    QTest::addColumn<double>("refP");

    struct Row
    {
        unsigned standard;
        double refT, refP;
        // Each pair is {m, n}: the pressure exponent first, then the temperature exponent.
        double pairs[7][2]; // classes 0..5, other
    };
    const Row rows[] = {
        {1, 293, 101325, {{1, .5}, {1, .5}, {1, .5}, {.7, .5}, {.7, .5}, {.7, .5}, {1, 1}}},
        {2, 298, 99000, {{1, .7}, {.7, 1.5}, {1, .7}, {1, .7}, {.7, 1.5}, {1, .7}, {1, 1}}},
        {3, 298, 99000, {{1.2, .6}, {1.2, .6}, {1.2, .6}, {1, .7}, {.7, 1.2}, {.7, 1.2}, {1, 1}}},
        {4, 298, 99000, {{1, .75}, {1, .75}, {1, .75}, {1, .75}, {1, .75}, {1, .75}, {1, .75}}},
        {5, 298, 99000, {{1, .5}, {1, .5}, {1, .5}, {1, .7}, {.7, 1.2}, {.7, 1.2}, {1, 1}}},
        {6, 298, 99000, {{1, .5}, {1, .5}, {1, .5}, {1, .7}, {0, 0}, {1, .7}, {1, 1}}},
        {7, 288.706, 101320.75, {{1, .5}, {1, .5}, {1, .5}, {1, .5}, {1, .5}, {1, .5}, {1, .5}}},
        {8, 298, 100301, {{1.125, .8}, {1.125, .8}, {1.125, .8}, {1.125, .8}, {1.125, .8}, {1.125, .8}, {1.125, .8}}},
        {9, 298, 99000, {{1.2, .6}, {1.2, .6}, {1.2, .6}, {1, .7}, {.7, 1.5}, {1, .7}, {1, 1}}},
    };
    for (const Row& r : rows) {
        for (int cls = 0; cls < 7; ++cls) {
            // The seventh pair stands for classes outside 0..5. Odd standards try it with -1 and
            // even ones with 6, so both ends of the range are covered across the table.
            const int engineClass = cls < 6 ? cls : (r.standard % 2 ? -1 : 6);
            QTest::addRow("standard %u class %d", r.standard, engineClass)
                << r.standard << engineClass << r.pairs[cls][0] << r.pairs[cls][1] << r.refT << r.refP;
        }
    }
}

void TestFitPowerCorrection::exponentTable()
{
    QFETCH(uint, standard);
    QFETCH(int, engineClass);
    QFETCH(double, m);
    QFETCH(double, n);
    QFETCH(double, refT);
    QFETCH(double, refP);
    // Dry air, two sets of conditions so both exponents are pinned down.
    const double t1 = 310.0, p1 = 95000.0;
    const double t2 = 280.0, p2 = 103000.0;
    const double eff = 0.8;
    for (auto [t, p] : {std::pair{t1, p1}, std::pair{t2, p2}}) {
        // With zero humidity the dry pressure equals p, so the same expression serves standards
        // that subtract vapour pressure and those that do not.
        const double a = std::pow(t / refT, n) * std::pow(refP / p, m);
        const double expected = (a - (1.0 - eff)) / eff;
        VARNIX_FUZZY_COMPARE_D(powerCorrectionFactor(t, p, 0.0, standard, engineClass, eff, 1.0), expected, 1e-13);
    }
}

void TestFitPowerCorrection::referenceConditionsGiveOne_data()
{
    QTest::addColumn<uint>("standard");
    // Only the standards whose reference is 298 K and 99000 Pa belong here; 1, 7 and 8 have other
    // references and would not give 1.
    for (unsigned s : {2u, 3u, 4u, 5u, 6u, 9u})
        QTest::addRow("standard %u", s) << s;
}

void TestFitPowerCorrection::referenceConditionsGiveOne()
{
    QFETCH(uint, standard);
    // 298 K and a dry pressure of exactly 99000 Pa, reached with humid air.
    const double humidity = 0.4;
    // Adding the vapour share first means the routine's subtraction lands back on 99000 Pa: 0.4 *
    // 3139.3 is about 1256, so the total is near 100256 Pa.
    const double pressure = 99000.0 + humidity * saturationPressure(298.0);
    // At the reference state both ratios are 1, so the exponents drop out and every class must
    // agree, including -1 and 6 outside the table.
    for (int cls = -1; cls <= 6; ++cls)
        VARNIX_FUZZY_COMPARE_D(powerCorrectionFactor(298.0, pressure, humidity, standard, cls, 0.85, 1.0), 1.0, 1e-12);
}

void TestFitPowerCorrection::humidityLowersDryPressure()
{
    // 298.15 K: saturation pressure 3167.489 Pa; SAE J1349 class 0 has m = 1, n = 0.5.
    QVERIFY(std::fabs(saturationPressure(298.15) - 3167.489) < 1e-3);
    const double p = 100000.0;
    // Half of the saturation pressure is removed: 100000 - 1583.74 = 98416.26 Pa, which raises the
    // factor to about 1.00618.
    const double pd = p - 0.5 * 3167.489;
    const double expected = std::sqrt(298.15 / 298.0) * (99000.0 / pd);
    // The tolerance is looser than in the table test because 3167.489 is rounded to three
    // decimals.
    VARNIX_FUZZY_COMPARE_D(powerCorrectionFactor(298.15, p, 0.5, 5, 0, 1.0, 1.0), expected, 1e-8);
}

void TestFitPowerCorrection::dinUsesTotalPressure()
{
    // DIN 70020 refers to the barometric pressure: humidity changes nothing.
    const double dry = powerCorrectionFactor(298.15, 99000.0, 0.0, 1, 0, 0.85, 1.0);
    const double humid = powerCorrectionFactor(298.15, 99000.0, 0.5, 1, 0, 0.85, 1.0);
    // Class 3 has a different pressure exponent (0.7) from class 0, so it is compared with its own
    // dry result below.
    const double saturated = powerCorrectionFactor(298.15, 99000.0, 1.0, 1, 3, 0.85, 1.0);
    QCOMPARE(humid, dry);
    VARNIX_FUZZY_COMPARE_D(saturated, powerCorrectionFactor(298.15, 99000.0, 0.0, 1, 3, 0.85, 1.0), 0.0);
    // The other standards do take the humidity off.
    QVERIFY(powerCorrectionFactor(298.15, 99000.0, 0.5, 5, 0, 0.85, 1.0)
            > powerCorrectionFactor(298.15, 99000.0, 0.0, 5, 0, 0.85, 1.0) + 0.01);
}

void TestFitPowerCorrection::saeJ607PublishedExample()
{
    // 85 °F, 85 % RH, 28.85 inHg.
    const double t = (85.0 - 32.0) * 5.0 / 9.0 + 273.15;
    const double p = 28.85 * 3386.389;
    // For standard 7 all of these classes use m = 1 and n = 0.5, so one expected value serves them
    // all: the dry pressure is near 94204 Pa and the factor near 1.1011.
    for (int cls : {0, 1, 3, 4, 5, 9}) {
        const double f = powerCorrectionFactor(t, p, 0.85, 7, cls, 1.0, 1.0);
        QVERIFY2(std::fabs(f - 1.101) < 0.0015, qPrintable(QString::number(f, 'g', 8)));
    }
}

// The moc include has to follow the class definition, since Q_OBJECT is used in a .cpp file.
VARNIX_TEST_MAIN(TestFitPowerCorrection)
#include "tst_fitpowercorrection.moc"

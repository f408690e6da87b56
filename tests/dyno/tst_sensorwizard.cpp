// The temperature-sensor wizard: the Steinhart-Hart fit and the two sensor
// curves as functions, then the dialog's wiring into a characteristic editor.

#include "TestMain.h"
#include "DynoTestFixture.h"

#include "dyno/SensorWizard.h"
#include "dyno/editors/AbstractPointVectorEditor.h"
#include "dyno/editors/DynoSettingEditorFactory.h"
#include "lib/Units.h"
#include "widgets/numbers/SafeSpinBox.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QtTest>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>

// Makes SensorPreset known to Qt's metatype system, which QTest needs to carry it through
// addColumn, newRow and QFETCH. The macro has to stand at global scope, so it comes before the
// anonymous namespace.
Q_DECLARE_METATYPE(SensorPreset)

namespace {

// Stands for "no resistor fitted" when passed as a parallel resistance: 1/inf is 0, so the
// parallel term drops out and the other resistance stays as it is.
constexpr double inf = std::numeric_limits<double>::infinity();
// Three temperature (K) and resistance (Ω) pairs, then the pull-up: 233.15 K is -40 °C at 45313 Ω,
// 313.15 K is 40 °C at 1175 Ω, 403.15 K is 130 °C at 89 Ω, with 2200 Ω as pull-up. The dialog
// tests expect these same numbers from the wizard's own first preset.
const SensorPreset bosch{233.15, 45313, 313.15, 1175, 403.15, 89, 2200};
const SensorPreset brumo{233.15, 210514, 298.15, 10000, 398.15, 516, 10000};
// What the editor holds before a wizard touches it. It is deliberately unlike any generated curve,
// so a test can tell whether the wizard wrote to the editor or put the old points back.
const QList<QPointF> earlierCurve{{0.5, 400.0}, {2.5, 300.0}, {4.5, 250.0}};

// Runs one wizard session without a blocking event loop. The constructor itself runs the dialog
// through the static runner, so act has finished by the time the constructor returns. Checks that
// fail inside act leave only act, not the calling test.
void runWizard(AbstractPointVectorEditor* editor, double pullupParallel, double sensorParallel,
               const std::function<void(SensorWizard&)>& act)
{
    // The lambda holds references to this call's arguments, so it must not stay installed after
    // the function returns. That is why the previous runner is kept and put back.
    const SensorWizard::Runner previous = SensorWizard::setRunner([&](SensorWizard& wizard) {
        // Unlike exec(), open() shows the dialog and returns at once, so act can drive the widgets
        // directly and close the dialog itself.
        wizard.open();
        act(wizard);
        return wizard.result();
    });
    SensorWizard wizard(nullptr, editor, pullupParallel, sensorParallel);
    SensorWizard::setRunner(previous);
}

// The coefficient texts as the user sees them, rounded for display, so comparing them also covers
// the formatting.
QStringList labels(SensorWizard& w)
{
    return {w.coefficientLabels[0]->text(), w.coefficientLabels[1]->text(), w.coefficientLabels[2]->text()};
}

QPushButton* button(SensorWizard& w, QDialogButtonBox::StandardButton which)
{
    return w.findChild<QDialogButtonBox*>()->button(which);
}

// Compared as a whole with the error label, so a change of wording in the dialog has to be
// repeated here.
const QString invalidText
    = QStringLiteral("Invalid Steinhart-Hart coefficients calculated from entered temperature - resistance pairs");

} // namespace

// QTest calls init() and cleanup() around each test function and each data row, so every case
// starts with a fresh fixture and an editor holding earlierCurve. The function tests call the
// static members of SensorWizard directly; the dialog tests go through runWizard and read the
// result from the editor, which the wizard updates while it is still open.
class TestSensorWizard : public QObject
{
    Q_OBJECT

    std::unique_ptr<DynoTestFixture> fixture;
    // Declared after the fixture so that it is also destroyed before it when the test object goes
    // away, the same order cleanup() uses.
    std::unique_ptr<AbstractPointVectorEditor> editor;

private slots:
    void init()
    {
        fixture = std::make_unique<DynoTestFixture>(1);
        editor.reset(
            DynoSettingEditorFactory::createPointVectorEditor(nullptr, QStringLiteral("U"), QStringLiteral("T")));
        editor->slot_setVector(earlierCurve);
    }

    void cleanup()
    {
        // Reverse order of init(): the editor was created on top of the fixture and has to go
        // first.
        editor.reset();
        fixture.reset();
    }

    // ---- the functions ---------------------------------------------------------

    void fitPassesThroughItsPairs_data()
    {
        QTest::addColumn<SensorPreset>("p");
        QTest::newRow("Bosch") << bosch;
        QTest::newRow("Brumo") << brumo;
    }

    // Three pairs determine the three coefficients of 1/T = A + B·ln R + C·(ln R)³ exactly, so
    // putting a pair's resistance back in must return its temperature. The 1e-6 K margin only
    // allows for rounding.
    void fitPassesThroughItsPairs()
    {
        QFETCH(SensorPreset, p);
        const SensorWizard::Coefficients k = SensorWizard::steinhartHart(p);
        QVERIFY(SensorWizard::coefficientsUsable(k));
        QVERIFY(qAbs(SensorWizard::ntcTemperature(k, p.resistance1) - p.temperature1) < 1e-6);
        QVERIFY(qAbs(SensorWizard::ntcTemperature(k, p.resistance2) - p.temperature2) < 1e-6);
        QVERIFY(qAbs(SensorWizard::ntcTemperature(k, p.resistance3) - p.temperature3) < 1e-6);
    }

    // Pins the coefficients themselves to six significant digits, the same digits the dialog shows
    // for this preset in storedValuesComeBack.
    void secondPresetCoefficients()
    {
        const SensorWizard::Coefficients k = SensorWizard::steinhartHart(brumo);
        QCOMPARE(QString::number(k.a, 'g', 6), QStringLiteral("0.00085769"));
        QCOMPARE(QString::number(k.b, 'g', 6), QStringLiteral("0.000259478"));
        QCOMPARE(QString::number(k.c, 'g', 6), QStringLiteral("1.3624e-07"));
    }

    // Each row breaks the coefficients in a different way: B of zero, C below zero, no numbers at
    // all, and an infinite B. The finite values next to the broken one are plausible, so the
    // refusal must come from the broken one.
    void unusableCoefficients_data()
    {
        QTest::addColumn<double>("a");
        QTest::addColumn<double>("b");
        QTest::addColumn<double>("c");
        QTest::newRow("zero") << 0.001 << 0.0 << 1e-7;
        QTest::newRow("negative") << 0.001 << 0.0002 << -1e-7;
        QTest::newRow("nan") << qQNaN() << qQNaN() << qQNaN();
        QTest::newRow("infinite") << 0.001 << inf << 1e-7;
    }

    void unusableCoefficients()
    {
        QFETCH(double, a);
        QFETCH(double, b);
        QFETCH(double, c);
        QVERIFY(!SensorWizard::coefficientsUsable({a, b, c}));
    }

    // With pair 2 equal to pair 1 there are only two equations left for three unknowns. The fit
    // reports this through NaN in all three coefficients, and coefficientsUsable has to turn them
    // down.
    void twiceEnteredPairGivesNoNumbers()
    {
        SensorPreset p = bosch;
        p.temperature2 = p.temperature1;
        p.resistance2 = p.resistance1;
        const SensorWizard::Coefficients k = SensorWizard::steinhartHart(p);
        QVERIFY(std::isnan(k.a) && std::isnan(k.b) && std::isnan(k.c));
        QVERIFY(!SensorWizard::coefficientsUsable(k));
    }

    // The rows from 0 °C up follow the quadratic R = 100·(1 + 0.0039083·t - 5.775e-7·t²). For 100
    // °C that is 100·(1 + 0.39083 - 0.005775) = 138.5055 Ω.
    void pt100_data()
    {
        QTest::addColumn<double>("resistance");
        QTest::addColumn<double>("kelvin");
        QTest::newRow("100 °C") << 138.5055 << 373.15;
        QTest::newRow("200 °C") << 175.856 << 473.15;
        QTest::newRow("0 °C") << 100.0 << 273.15;
        // Below 100 Ω the linear form: not -50 °C.
        QTest::newRow("80.31 Ω") << 80.31 << 222.01;
        // The quadratic peaks at about 761 Ω, so 800 Ω has no real solution and NaN is the
        // expected answer.
        QTest::newRow("past the curve") << 800.0 << qQNaN();
    }

    void pt100()
    {
        QFETCH(double, resistance);
        QFETCH(double, kelvin);
        // NaN rows need their own branch: a comparison with NaN is false, so the tolerance check
        // would fail even when the function answers correctly.
        const double t = SensorWizard::pt100Temperature(resistance);
        if (std::isnan(kelvin))
            QVERIFY(std::isnan(t));
        else
            QVERIFY2(qAbs(t - kelvin) < 0.01, qPrintable(QString::number(t, 'g', 10)));
    }

    void boschCurveBeforeReduction()
    {
        const QList<QPointF> points
            = SensorWizard::characteristic(SensorWizard::Ntc, SensorWizard::steinhartHart(bosch), 2200, inf, inf);
        // From 0.1 V to 4.9 V in steps of 1 mV: 4.8 / 0.001 = 4800 steps, hence 4801 points.
        QCOMPARE(points.size(), 4801);
        QCOMPARE(points.first().x(), 0.1);
        QCOMPARE(points.last().x(), 4.899999999999971);
        // The ends follow from the 5 V divider R = 2200·U / (5 - U). At 0.1 V that gives 44.9 Ω
        // and a hot sensor, at 4.9 V 107800 Ω and a cold one.
        QVERIFY(qAbs(points.first().y() - 435.29) < 0.01);
        QVERIFY(qAbs(points.last().y() - 218.88) < 0.01);
        // An NTC's resistance falls as it warms, so a higher voltage across it means a lower
        // temperature. The strict comparison also rules out flat stretches and repeated points.
        for (int i = 1; i < points.size(); ++i)
            QVERIFY(points.at(i).y() < points.at(i - 1).y());
    }

    void parallelResistances()
    {
        const SensorWizard::Coefficients k = SensorWizard::steinhartHart(bosch);
        const QList<QPointF> plain = SensorWizard::characteristic(SensorWizard::Ntc, k, 2200, inf, inf);
        // 0.1 V over 2200 Ω pull-up: Rlow = 44.898 Ω; with 10 kΩ across the sensor it is 45.100 Ω alone.
        const QList<QPointF> acrossSensor = SensorWizard::characteristic(SensorWizard::Ntc, k, 2200, inf, 10000);
        QVERIFY(qAbs(acrossSensor.first().y() - SensorWizard::ntcTemperature(k, 45.1002)) < 0.005);
        // The voltage gives the resistance of sensor and parallel resistor together. The sensor
        // alone must therefore be larger than that, and for an NTC larger means colder.
        QVERIFY(acrossSensor.first().y() < plain.first().y());
        // 2200 Ω across the pull-up halves it.
        const QList<QPointF> acrossPullup = SensorWizard::characteristic(SensorWizard::Ntc, k, 2200, 2200, inf);
        // 2200 Ω parallel to 2200 Ω is 1100 Ω, so the whole curve must match, point by point, one
        // made with a plain 1100 Ω pull-up.
        QCOMPARE(acrossPullup, SensorWizard::characteristic(SensorWizard::Ntc, k, 1100, inf, inf));
    }

    // ---- the dialog ------------------------------------------------------------

    void opensOnFirstPreset()
    {
        // The fixture is new, so no earlier entries exist. The box stands on "last", yet the
        // fields are filled with the values of the first real preset.
        runWizard(editor.get(), inf, inf, [&](SensorWizard& w) {
            QCOMPARE(w.windowTitle(), QStringLiteral("Temperature Sensor Wizard"));
            QCOMPARE(w.presetBox->itemText(0), QStringLiteral("last"));
            QCOMPARE(w.presetBox->itemText(1), QStringLiteral("Bosch NTC M12"));
            QCOMPARE(w.presetBox->itemText(2), QStringLiteral("OSTREL Brumo1 temperature sensor"));
            QCOMPARE(w.resistanceEdits[0]->getValueSI(), 45313.0);
            QCOMPARE(w.pullupEdit->getValueSI(), 2200.0);
            QCOMPARE(labels(w), QStringList({"A: 0.00130306", "B: 0.000258864", "C: 1.70928e-07"}));
            QVERIFY(w.errorLabel->text().isEmpty());
            QVERIFY(w.coefficientsValid);
            // Read while the dialog is still open: the generated curve is already in the editor
            // before OK is pressed.
            const QList<QPointF> curve = editor->getVector();
            // The 4801 raw points are thinned out before they reach the editor. The end voltages
            // checked here have to survive that.
            QVERIFY(curve.size() > 2 && curve.size() < 200);
            QCOMPARE(curve.first().x(), 0.1);
            // The reduction moves kept points by up to half its tolerance (0.1 K).
            QVERIFY(qAbs(curve.first().y() - 435.29) < 0.11);
            QCOMPARE(curve.last().x(), 4.899999999999971);
            QVERIFY2(qAbs(curve.last().y() - 218.88) < 0.11, qPrintable(QString::number(curve.last().y(), 'g', 10)));
            w.accept();
        });
    }

    void invalidPairsKeepTheCurve_data()
    {
        QTest::addColumn<bool>("unknownPreset");
        QTest::newRow("pair entered twice") << false;
        QTest::newRow("unknown preset") << true;
    }

    void invalidPairsKeepTheCurve()
    {
        QFETCH(bool, unknownPreset);
        runWizard(editor.get(), inf, inf, [&](SensorWizard& w) {
            const QList<QPointF> before = editor->getVector();
            if (unknownPreset) {
                w.applyPreset(QStringLiteral("no such sensor"));
                // An unknown name does not leave the former pull-up standing; the field drops to
                // its lowest allowed value and the coefficients become invalid.
                QCOMPARE(w.pullupEdit->getValueSI(), w.pullupEdit->minimumSI());
            } else {
                // Makes pair 2 equal to pair 1 in two edits. After the first edit alone the pairs
                // already yield a negative C, so that half-way state is unusable too.
                w.temperatureEdits[1]->slot_setValueSI(233.15);
                w.resistanceEdits[1]->slot_setValueSI(45313);
            }
            QCOMPARE(w.errorLabel->text(), invalidText);
            QVERIFY(!w.coefficientsValid);
            QCOMPARE(editor->getVector(), before);
            w.accept();
        });
    }

    void pt100CurveHidesNtcFrame()
    {
        runWizard(editor.get(), inf, inf, [&](SensorWizard& w) {
            // Pt100 needs none of the NTC pairs, so broken ones do not hold it back.
            w.temperatureEdits[1]->slot_setValueSI(233.15);
            w.resistanceEdits[1]->slot_setValueSI(45313);
            QVERIFY(!w.coefficientsValid);
            // Index 1 is the Pt100. isHidden() reads the frame's own flag and so does not depend
            // on whether its parents are on screen.
            w.sensorTypeBox->setCurrentIndex(1);
            QVERIFY(w.ntcFrame->isHidden());
            const QList<QPointF> curve = editor->getVector();
            QVERIFY(!curve.isEmpty());
            // 0.1 V over 2200 Ω: 44.898 Ω, the linear branch.
            QCOMPARE(curve.first().x(), 0.1);
            QVERIFY2(qAbs(curve.first().y() - 130.05) < 0.11, qPrintable(QString::number(curve.first().y(), 'g', 10)));
            w.sensorTypeBox->setCurrentIndex(0);
            QVERIFY(!w.ntcFrame->isHidden());
            w.accept();
        });
    }

    void lastPresetBringsBackOpeningValues()
    {
        runWizard(editor.get(), inf, inf, [&](SensorWizard& w) {
            // A manual edit that "last" must not remember: 89 becomes 95 here, the other preset
            // overwrites it, and index 0 brings back 89, the value at opening.
            w.resistanceEdits[2]->slot_setValueSI(95);
            w.presetBox->setCurrentIndex(2);
            QCOMPARE(w.resistanceEdits[0]->getValueSI(), 210514.0);
            QCOMPARE(w.pullupEdit->getValueSI(), 10000.0);
            w.presetBox->setCurrentIndex(0);
            QCOMPARE(w.resistanceEdits[0]->getValueSI(), 45313.0);
            QCOMPARE(w.resistanceEdits[2]->getValueSI(), 89.0);
            QCOMPARE(w.pullupEdit->getValueSI(), 2200.0);
            QCOMPARE(labels(w), QStringList({"A: 0.00130306", "B: 0.000258864", "C: 1.70928e-07"}));
            w.accept();
        });
    }

    void storedValuesComeBack()
    {
        // The first session picks the second preset and then changes its pull-up from 10000 to
        // 4700 Ω. That combination matches no preset, so the next session can only have it from
        // the stored values.
        runWizard(editor.get(), inf, inf, [&](SensorWizard& w) {
            w.presetBox->setCurrentIndex(2);
            w.pullupEdit->slot_setValueSI(4700);
            w.accept();
        });
        QList<QPointF> generated;
        runWizard(editor.get(), inf, inf, [&](SensorWizard& w) {
            QCOMPARE(w.resistanceEdits[0]->getValueSI(), 210514.0);
            QCOMPARE(w.pullupEdit->getValueSI(), 4700.0);
            QCOMPARE(labels(w), QStringList({"A: 0.00085769", "B: 0.000259478", "C: 1.3624e-07"}));
            generated = editor->getVector();
            // "last" is what it opened with, not the first preset.
            w.presetBox->setCurrentIndex(1);
            // Index 1 has just put other values into the fields; 4700 Ω returning shows that
            // "last" holds a snapshot from opening.
            w.presetBox->setCurrentIndex(0);
            QCOMPARE(w.pullupEdit->getValueSI(), 4700.0);
            w.accept();
        });
        QVERIFY(!generated.isEmpty());
    }

    void cancelRestoresOkKeeps_data()
    {
        QTest::addColumn<int>("how");
        QTest::newRow("ok") << 0;
        QTest::newRow("cancel") << 1;
        QTest::newRow("escape") << 2;
    }

    void cancelRestoresOkKeeps()
    {
        QFETCH(int, how);
        QList<QPointF> generated;
        runWizard(editor.get(), inf, inf, [&](SensorWizard& w) {
            generated = editor->getVector();
            // The wizard overwrites the editor as soon as it opens. Without this check, the cancel
            // rows would also pass if nothing had ever been written.
            QVERIFY(generated != earlierCurve);
            if (how == 0)
                button(w, QDialogButtonBox::Ok)->click();
            else if (how == 1)
                button(w, QDialogButtonBox::Cancel)->click();
            else
                QTest::keyClick(&w, Qt::Key_Escape);
            QVERIFY(!w.isVisible());
        });
        // Checked after the wizard object is gone, so the outcome has to hold beyond its
        // destruction: OK leaves the generated curve, Cancel and Escape bring the earlier one
        // back.
        QCOMPARE(editor->getVector(), how == 0 ? generated : earlierCurve);
    }

    void returnNeverCloses()
    {
        runWizard(editor.get(), inf, inf, [&](SensorWizard& w) {
            // QDialog normally lets Return, and Enter on the keypad, press its default button.
            // Both keys are sent to the dialog and to an input field, since a key the field
            // ignores travels up to the dialog.
            for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
                QTest::keyClick(&w, key);
                QTest::keyClick(w.resistanceEdits[0], key);
                QVERIFY(w.isVisible());
            }
            w.reject();
        });
    }

    void unitOfPullupChangesNothing()
    {
        runWizard(editor.get(), inf, inf, [&](SensorWizard& w) {
            const QList<QPointF> before = editor->getVector();
            // In kΩ the field shows 2.2 while the SI value stays 2200. A wizard that calculated
            // from the displayed number would produce a different curve.
            w.pullupEdit->slot_setUnit(Units::getUnit(QuantityResistance, QStringLiteral("kΩ")));
            QCOMPARE(w.pullupEdit->getValueSI(), 2200.0);
            QCOMPARE(editor->getVector(), before);
            w.accept();
        });
    }

    void sensorParallelResistanceChangesCurve()
    {
        QList<QPointF> plain;
        runWizard(editor.get(), inf, inf, [&](SensorWizard& w) {
            plain = editor->getVector();
            w.accept();
        });
        // This session opens with the same sensor values as the one before, so the 10 kΩ across
        // the sensor is the only difference between the two curves.
        runWizard(editor.get(), inf, 10000, [&](SensorWizard& w) {
            QVERIFY(editor->getVector() != plain);
            QVERIFY(editor->getVector().first().y() < plain.first().y());
            w.accept();
        });
    }
};

// Q_OBJECT sits in a .cpp file, so the generated .moc has to be included at its end, after the
// class is complete.
VARNIX_TEST_MAIN(TestSensorWizard)
#include "tst_sensorwizard.moc"

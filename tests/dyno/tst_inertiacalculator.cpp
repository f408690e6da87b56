// The inertia calculator on the real dyno settings: the cylinder arithmetic
// through its boxes, the running total, and what reaches the roller's setting.

#include "TestMain.h"
#include "DynoTestFixture.h"
#include "SchemaPagesTestUtil.h"

#include "dyno/DynoSetting.h"
#include "dyno/DynoSettingId.h"
#include "dyno/InertiaCalculator.h"
#include "lib/Units.h"
#include "widgets/numbers/SpinBoxWithUnit.h"

#include <QComboBox>
#include <QPushButton>
#include <QtTest>
#include <functional>

namespace {

// Runs the calculator of roller `instance` with `act` driving the open dialog.
void runCalculator(int instance, const std::function<void(InertiaCalculator&)>& act)
{
    // The runner has to be in place before the calculator is built, because nothing after
    // construction starts the dialog. The lambda holds act by reference, so it must not stay
    // installed once this function returns.
    const InertiaCalculator::Runner previous = InertiaCalculator::setRunner([&](InertiaCalculator& calculator) {
        calculator.open();
        act(calculator);
        return calculator.result();
    });
    InertiaCalculator calculator(nullptr, instance);
    InertiaCalculator::setRunner(previous);
}

// Finds the settings page's own editor for one roller, so a test can write through it and later
// read back what the calculator left there.
SpinBoxWithUnit* inertiaEditor(int instance)
{
    return dynoSettings->getSetting(IdInertia, instance)->getWidget<SpinBoxWithUnit>(WidgetSpinBoxWithUnit);
}

// The boxes round to their decimals; a figure is right within half of the last one.
bool near(double actual, double expected, double halfStep)
{
    // The factor gives a little slack for binary fractions: with halfStep 0.0005, a difference of
    // up to 0.00050005 passes.
    return qAbs(actual - expected) <= halfStep * 1.0001;
}

} // namespace

// QtTest calls init and cleanup around every test function and data row, so no stored value or
// dialog state carries over from one case to the next.
class TestInertiaCalculator : public QObject
{
    Q_OBJECT

    std::unique_ptr<DynoTestFixture> fixture;

private slots:
    void init()
    {
        fixture = std::make_unique<DynoTestFixture>(1);
        SchemaPagesTestUtil::runPass(*fixture);
    }

    // Destroys the fixture before init builds the next one; otherwise the assignment in init would
    // construct the new fixture while the old one still existed.
    void cleanup() { fixture.reset(); }

    // Expected mass is density × π/4 × diameter² × length, and inertia is mass × diameter² / 8.
    // Steel with 0.3 m and 1.0 m gives 7870 × 0.0706858 = 556.2975 kg, then 556.2975 × 0.09 / 8 =
    // 6.258347 kg·m².
    void cylinders_data()
    {
        QTest::addColumn<int>("material");
        QTest::addColumn<double>("diameter");
        QTest::addColumn<double>("length");
        QTest::addColumn<double>("mass");
        QTest::addColumn<double>("inertia");
        QTest::newRow("steel flywheel") << 3 << 0.3 << 1.0 << 556.29752 << 6.258347;
        // A mass box with an upper limit of 10000 kg would clamp the 22251.9 kg and spoil the
        // inertia with it.
        QTest::newRow("steel drum, past 10000 kg") << 3 << 1.2 << 2.5 << 22251.9008 << 4005.34214;
        QTest::newRow("aluminium disc") << 2 << 0.5 << 0.2 << 106.02875 << 3.3133985;
        QTest::newRow("wood") << 0 << 0.2 << 0.5 << 10.995574 << 0.0549779;
        QTest::newRow("no diameter") << 1 << 0.0 << 1.0 << 0.0 << 0.0;
    }

    void cylinders()
    {
        QFETCH(int, material);
        QFETCH(double, diameter);
        QFETCH(double, length);
        QFETCH(double, mass);
        QFETCH(double, inertia);
        // A failing check inside the lambda leaves only the lambda, so runCalculator still puts
        // the previous runner back.
        runCalculator(0, [&](InertiaCalculator& c) {
            c.materialCombo->setCurrentIndex(material);
            c.diameterEdit->slot_setValueSI(diameter);
            c.lengthEdit->slot_setValueSI(length);
            // Mass to 0.0005 kg, plus what its rounding makes of the inertia.
            QVERIFY2(near(c.massEdit->getValueSI(), mass, 0.0005),
                     qPrintable(QString::number(c.massEdit->getValueSI())));
            // The inertia follows from the mass box, whose error scales by diameter² / 8. At 1.2 m
            // that adds 0.0005 × 1.44 / 8 = 0.00009 to the 0.0006.
            QVERIFY2(near(c.partialInertiaEdit->getValueSI(), inertia, 0.0006 + 0.0005 * diameter * diameter / 8),
                     qPrintable(QString::number(c.partialInertiaEdit->getValueSI())));
            c.reject();
        });
    }

    // Calls the static functions directly, without boxes that round, so the tolerances can be much
    // tighter than in the dialog tests.
    void formulas()
    {
        QVERIFY(near(InertiaCalculator::cylinderMass(0.3, 1.0, 7870), 556.2975, 0.0001));
        QVERIFY(near(InertiaCalculator::cylinderInertia(556.2975, 0.3), 6.258347, 0.000001));
    }

    void materials()
    {
        runCalculator(0, [&](InertiaCalculator& c) {
            QCOMPARE(c.materialCombo->count(), 4);
            QCOMPARE(c.materialCombo->itemText(0), QStringLiteral("wood 700 kg/m³"));
            QCOMPARE(c.materialCombo->itemText(3), QStringLiteral("steel 7870 kg/m³"));
            QCOMPARE(c.materialCombo->currentIndex(), 3);
            // Choosing a material must fill in its density, here 1150 for entry 1.
            c.materialCombo->setCurrentIndex(1);
            QCOMPARE(c.densityEdit->getValueSI(), 1150.0);
            // A density below the box's lower limit is raised to it, so 0.2 becomes 1.0.
            c.densityEdit->slot_setValueSI(0.2);
            QCOMPARE(c.densityEdit->getValueSI(), 1.0);
            QCOMPARE(c.windowTitle(), QStringLiteral("Inertia calculator"));
            c.reject();
        });
    }

    // Builds a hollow steel drum as the outer cylinder minus its bore: 6.25835 - 4.74905 = 1.50930
    // kg·m².
    void hollowDrum()
    {
        runCalculator(0, [&](InertiaCalculator& c) {
            c.diameterEdit->slot_setValueSI(0.3);
            c.lengthEdit->slot_setValueSI(1.0);
            // Set replaces the running total with the current cylinder, which must happen before
            // the diameter is changed to the bore.
            c.setButton->click();
            c.diameterEdit->slot_setValueSI(0.28);
            QVERIFY(near(c.partialInertiaEdit->getValueSI(), 4.74905, 0.0006));
            c.subtractButton->click();
            // Both terms come from rounded boxes, so the tolerance is nearly twice that of a
            // single figure.
            QVERIFY(near(c.totalInertiaEdit->getValueSI(), 1.50930, 0.0011));
            // Past zero the total stops at 0.
            c.subtractButton->click();
            QCOMPARE(c.totalInertiaEdit->getValueSI(), 0.0);
            c.reject();
        });
    }

    // The diameter goes in first because a size change recomputes the mass. The typed 100 kg then
    // gives 100 × 0.16 / 8 = 2.0, until the new length brings back 7870 × π/4 × 0.16 × 0.5 =
    // 494.487 kg.
    void typedMassStaysUntilSizeChanges()
    {
        runCalculator(0, [&](InertiaCalculator& c) {
            c.diameterEdit->slot_setValueSI(0.4);
            c.massEdit->slot_setValueSI(100.0);
            QVERIFY(near(c.partialInertiaEdit->getValueSI(), 2.0, 0.0005));
            c.lengthEdit->slot_setValueSI(0.5);
            QVERIFY(near(c.massEdit->getValueSI(), 494.487, 0.0006));
            c.reject();
        });
    }

    // The dialog opens on steel in both rows. The stored density of 5000 survives only when steel
    // was also the stored material; with wood stored it gives way to steel's 7870.
    void materialOnOpening_data()
    {
        QTest::addColumn<int>("storedMaterial");
        QTest::addColumn<double>("density");
        QTest::newRow("wood stored") << 0 << 7870.0;
        QTest::newRow("steel stored") << 3 << 5000.0;
    }

    void materialOnOpening()
    {
        QFETCH(int, storedMaterial);
        QFETCH(double, density);
        // The values must be stored before the calculator is built, as it is expected to show them
        // on opening. No length is stored, so the mass check relies on a default of 1.0 m.
        fixture->storeValue(QStringLiteral("inertiaCalculator/material"), storedMaterial);
        fixture->storeValue(QStringLiteral("inertiaCalculator/density"), 5000.0);
        fixture->storeValue(QStringLiteral("inertiaCalculator/diameter"), 0.5);
        runCalculator(0, [&](InertiaCalculator& c) {
            QCOMPARE(c.materialCombo->currentIndex(), 3);
            QCOMPARE(c.densityEdit->getValueSI(), density);
            QCOMPARE(c.diameterEdit->getValueSI(), 0.5);
            QVERIFY(near(c.massEdit->getValueSI(), InertiaCalculator::cylinderMass(0.5, 1.0, density), 0.0005));
            c.reject();
        });
    }

    void totalStartsAtTheSettingAndAcceptWritesIt()
    {
        SpinBoxWithUnit* target = inertiaEditor(0);
        target->slot_setUnit(Units::getUnit(QuantityInertia, QStringLiteral("kg*cm²")));
        // This is an SI figure whatever unit the box displays, so the cylinder's 6.258 kg·m² can
        // be added to it directly.
        target->slot_setValueSI(25000.0);
        runCalculator(0, [&](InertiaCalculator& c) {
            QCOMPARE(c.totalInertiaEdit->getUnit(), target->getUnit());
            QCOMPARE(c.totalInertiaEdit->getValueSI(), 25000.0);
            c.diameterEdit->slot_setValueSI(0.3);
            c.lengthEdit->slot_setValueSI(1.0);
            c.addButton->click();
            c.acceptButton->click();
            QVERIFY(!c.isVisible());
        });
        // 25000 + 6.258347 must arrive both in the settings editor and, through it, in the stored
        // settings.
        QVERIFY(near(target->getValueSI(), 25006.258, 0.0006));
        QVERIFY(near(fixture->storedValue(QStringLiteral("DynoSetting/inertia_0")).toDouble(), 25006.258, 0.0006));
    }

    // Covers two ways of leaving without accepting, the window's close and the Escape key. Set is
    // clicked first each time, so a new total is pending that must not reach the setting.
    void closingWritesNothing()
    {
        inertiaEditor(0)->slot_setValueSI(3.0);
        runCalculator(0, [&](InertiaCalculator& c) {
            c.diameterEdit->slot_setValueSI(0.3);
            c.setButton->click();
            c.close();
        });
        QCOMPARE(inertiaEditor(0)->getValueSI(), 3.0);
        runCalculator(0, [&](InertiaCalculator& c) {
            c.setButton->click();
            QTest::keyClick(&c, Qt::Key_Escape);
        });
        QCOMPARE(inertiaEditor(0)->getValueSI(), 3.0);
    }

    void rollerPastTheCountHasNoTarget()
    {
        const int rollers = dynoSettings->instanceCount(IdInertia);
        // Roller 0 has to exist, as its editor serves below as the witness that nothing was
        // written.
        QVERIFY(rollers > 0);
        inertiaEditor(0)->slot_setValueSI(3.0);
        // Valid instances run from 0 to rollers - 1, so the count itself is the first one without
        // a setting.
        runCalculator(rollers, [&](InertiaCalculator& c) {
            QVERIFY(!c.targetEdit);
            QCOMPARE(c.totalInertiaEdit->getValueSI(), 0.0);
            c.setButton->click();
            // Accepting without a target must still close the dialog, and must not fall back to
            // another roller's setting.
            c.acceptButton->click();
            QVERIFY(!c.isVisible());
        });
        QCOMPARE(inertiaEditor(0)->getValueSI(), 3.0);
    }
};

VARNIX_TEST_MAIN(TestInertiaCalculator)
#include "tst_inertiacalculator.moc"

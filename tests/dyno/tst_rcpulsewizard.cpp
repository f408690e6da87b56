// The RC servo wizard on the real dyno settings: the servo frequency while it
// runs, the duty cycles its sliders write, and what each way of closing it keeps.

#include "TestMain.h"
#include "DynoTestFixture.h"
#include "SchemaPagesTestUtil.h"

#include "dyno/DynoSetting.h"
#include "dyno/DynoSettingId.h"
#include "dyno/RCPulseWizard.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QSlider>
#include <QtTest>
#include <functional>

namespace {

double valueOf(DynoSettingId id)
{
    return dynoSettings->getSetting(id, 0)->getValue().toDouble();
}

void setValue(DynoSettingId id, const QVariant& value)
{
    dynoSettings->getSetting(id, 0)->setValue(value);
}

// Runs the wizard on PWM output 0 with `act` driving the open dialog.
void runWizard(const std::function<void(RCPulseWizard&)>& act)
{
    // Between the two setRunner() calls nothing but the wizard's constructor runs, so act is
    // called from inside it, while the dialog is open. The runner uses open(), which returns at
    // once, where exec() would block before act could drive the dialog.
    const RCPulseWizard::Runner previous = RCPulseWizard::setRunner([&](RCPulseWizard& wizard) {
        wizard.open();
        act(wizard);
        return wizard.result();
    });
    RCPulseWizard wizard(nullptr, 0);
    RCPulseWizard::setRunner(previous);
}

QPushButton* button(RCPulseWizard& wizard, QDialogButtonBox::StandardButton which)
{
    return wizard.findChild<QDialogButtonBox*>()->button(which);
}

} // namespace

class TestRCPulseWizard : public QObject
{
    Q_OBJECT

    std::unique_ptr<DynoTestFixture> fixture;

private slots:
    // Qt Test calls this before every test function and every data row, so each case gets its own
    // fixture. The checks that expect the sliders at 0 / 100 / 0 count on that.
    void init()
    {
        fixture = std::make_unique<DynoTestFixture>(1);
        SchemaPagesTestUtil::runPass(*fixture);
    }

    void cleanup() { fixture.reset(); }

    // Cancel, Escape and the close button all put back what the wizard found.
    void closingRestores_data()
    {
        QTest::addColumn<int>("how");
        QTest::newRow("cancel") << 0;
        QTest::newRow("escape") << 1;
        QTest::newRow("close button") << 2;
    }

    void closingRestores()
    {
        QFETCH(int, how);
        setValue(IdPwmMode, 1);
        setValue(IdPwmFrequency, 1000.0);
        setValue(IdPwmRangeMin, 0.2);
        setValue(IdPwmRangeMax, 0.7);
        bool sawWhileOpen = false;
        // A QCOMPARE that fails in the lambda returns from the lambda alone. sawWhileOpen is set
        // after the checks on the open dialog, so it tells the outer function that they were
        // reached and held.
        runWizard([&](RCPulseWizard& wizard) {
            QCOMPARE(valueOf(IdPwmFrequency), 100.0);
            QCOMPARE(dynoSettings->getSetting(IdPwmMode, 0)->getValue().toInt(), 0);
            // Sliders 0 / 100 / 0 hold the 1 ms position: 1 - 0.001 * 100.
            QCOMPARE(valueOf(IdPwmRangeMin), 0.9);
            QCOMPARE(valueOf(IdPwmRangeMax), 0.9);
            sawWhileOpen = true;
            if (how == 0)
                button(wizard, QDialogButtonBox::Cancel)->click();
            else if (how == 1)
                QTest::keyClick(&wizard, Qt::Key_Escape);
            else
                wizard.close();
            QVERIFY(!wizard.isVisible());
        });
        QVERIFY(sawWhileOpen);
        QCOMPARE(valueOf(IdPwmFrequency), 1000.0);
        QCOMPARE(dynoSettings->getSetting(IdPwmMode, 0)->getValue().toInt(), 1);
        QCOMPARE(valueOf(IdPwmRangeMin), 0.2);
        QCOMPARE(valueOf(IdPwmRangeMax), 0.7);
        // The restored values are what the store keeps.
        QCOMPARE(fixture->storedValue(QStringLiteral("DynoSetting/pwm_0_frequency")).toDouble(), 1000.0);
    }

    // OK leaves mode 0 and the servo frequency in place and writes the two end sliders instead of
    // the test position: at 100 Hz the minimum slider at 0 gives 1 - 0.001 * 100 = 0.9, the
    // maximum slider at 100 gives 1 - 0.002 * 100 = 0.8.
    void okKeepsServoFrequencyAndEndPositions()
    {
        setValue(IdPwmMode, 1);
        setValue(IdPwmFrequency, 1000.0);
        runWizard([&](RCPulseWizard& wizard) { button(wizard, QDialogButtonBox::Ok)->click(); });
        QCOMPARE(valueOf(IdPwmFrequency), 100.0);
        QCOMPARE(dynoSettings->getSetting(IdPwmMode, 0)->getValue().toInt(), 0);
        QCOMPARE(valueOf(IdPwmRangeMin), 0.9);
        QCOMPARE(valueOf(IdPwmRangeMax), 0.8);
    }

    // "stored" is the frequency before the wizard opens, "used" the one it runs at. Values from 40
    // to 100 Hz are kept and others move to the nearer limit: 1000 becomes 100, 30 becomes 40, 50
    // stays.
    void frequencyLimits_data()
    {
        QTest::addColumn<double>("stored");
        QTest::addColumn<double>("used");
        QTest::newRow("1000 Hz") << 1000.0 << 100.0;
        QTest::newRow("100 Hz") << 100.0 << 100.0;
        QTest::newRow("50 Hz") << 50.0 << 50.0;
        QTest::newRow("40 Hz") << 40.0 << 40.0;
        QTest::newRow("30 Hz") << 30.0 << 40.0;
    }

    void frequencyLimits()
    {
        QFETCH(double, stored);
        QFETCH(double, used);
        setValue(IdPwmFrequency, stored);
        double seen = -1;
        runWizard([&](RCPulseWizard& wizard) {
            seen = valueOf(IdPwmFrequency);
            QCOMPARE(wizard.frequency, used);
            wizard.reject();
        });
        QCOMPARE(seen, used);
        QCOMPARE(valueOf(IdPwmFrequency), stored);
    }

    // Each slider step adds 0.01 ms to a 1 ms pulse, and the duty is 1 minus pulse times
    // frequency. At 50 Hz the test slider at 50 gives 1 - 0.0015 * 50 = 0.925, and the minimum
    // slider at 40 gives 1 - 0.0014 * 50 = 0.93.
    void slidersDriveBothDutySettings()
    {
        setValue(IdPwmFrequency, 50.0);
        runWizard([&](RCPulseWizard& wizard) {
            wizard.testSlider->setValue(50);
            QCOMPARE(valueOf(IdPwmRangeMin), 0.925);
            QCOMPARE(valueOf(IdPwmRangeMax), 0.925);
            // With the test slider at 0 the output follows the minimum at once.
            wizard.testSlider->setValue(0);
            wizard.minSlider->setValue(40);
            QCOMPARE(valueOf(IdPwmRangeMin), 0.93);
            QCOMPARE(valueOf(IdPwmRangeMax), 0.93);
            wizard.minSlider->setValue(0);
            button(wizard, QDialogButtonBox::Ok)->click();
        });
        // OK gives the two settings their own values again: 1 - 0.001 * 50 = 0.95 for the minimum
        // slider at 0 and 1 - 0.002 * 50 = 0.9 for the maximum slider at 100.
        QCOMPARE(valueOf(IdPwmRangeMin), 0.95);
        QCOMPARE(valueOf(IdPwmRangeMax), 0.9);
    }

    // Slider positions are kept apart from the duty settings: rejecting the wizard still stores
    // 12, 88 and 30. The restart between the two runs means that the second wizard has to get them
    // from the store.
    void sliderPositionsComeBack()
    {
        runWizard([&](RCPulseWizard& wizard) {
            QCOMPARE(wizard.minSlider->value(), 0);
            QCOMPARE(wizard.maxSlider->value(), 100);
            QCOMPARE(wizard.testSlider->value(), 0);
            wizard.minSlider->setValue(12);
            wizard.maxSlider->setValue(88);
            wizard.testSlider->setValue(30);
            wizard.reject();
        });
        QCOMPARE(fixture->storedValue(QStringLiteral("rcPulseWizard/minCalibration")).toInt(), 12);
        fixture->restart();
        SchemaPagesTestUtil::runPass(*fixture);
        runWizard([&](RCPulseWizard& wizard) {
            QCOMPARE(wizard.minSlider->value(), 12);
            QCOMPARE(wizard.maxSlider->value(), 88);
            QCOMPARE(wizard.testSlider->value(), 30);
            wizard.reject();
        });
    }

    void layout()
    {
        runWizard([&](RCPulseWizard& wizard) {
            QCOMPARE(wizard.windowTitle(), QStringLiteral("RC Servo Pulse Wizard"));
            for (QSlider* s : {wizard.minSlider, wizard.maxSlider, wizard.testSlider}) {
                QCOMPARE(s->orientation(), Qt::Horizontal);
                QCOMPARE(s->minimum(), 0);
                QCOMPARE(s->maximum(), 100);
            }
            wizard.reject();
        });
    }
};

VARNIX_TEST_MAIN(TestRCPulseWizard)
#include "tst_rcpulsewizard.moc"

// The temperature-sensor wizard writing into the full characteristic editor,
// as a caller that opens it on an analog input would.

#include "TestMain.h"
#include "TestUtil.h"

#include "app/MySettings.h"
#include "dyno/SensorWizard.h"
#include "functions/FunctionsModule.h"
#include "functions/PointVectorEditor.h"
#include "lib/Units.h"

#include <QComboBox>
#include <QtTest>
#include <limits>
#include <memory>

// Uses the real editor as the wizard's target and replaces the modal run of the dialog with a
// runner function, so no user input is needed.
class TestSensorWizardEditor : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestUtil::TemporaryHome> home;

private slots:
    void initTestCase()
    {
        home = std::make_unique<TestUtil::TemporaryHome>();
        Units::init();
        MySettings::instance();
        FunctionsModule::install();
    }

    void cleanupTestCase()
    {
        MySettings::destroyInstance();
        home.reset();
    }

    // The wizard writes each choice into the editor at once. The first runner therefore finds a
    // curve there on entry, before it has selected anything, and sees another after switching to
    // index 1.
    void fillsTheRealEditor()
    {
        constexpr double inf = std::numeric_limits<double>::infinity();
        PointVectorEditor editor(nullptr, QStringLiteral("Voltage"), QStringLiteral("Temperature"));
        const QList<QPointF> earlier{{1.0, 350.0}, {4.0, 260.0}};
        editor.slot_setVector(earlier);
        QList<QPointF> ntc, pt100;
        // The runner is a static setting shared by all wizards. The previous one is kept and put
        // back at the end, because these lambdas refer to local variables.
        const SensorWizard::Runner previous = SensorWizard::setRunner([&](SensorWizard& wizard) {
            ntc = editor.getVector();
            wizard.sensorTypeBox->setCurrentIndex(1);
            pt100 = editor.getVector();
            wizard.sensorTypeBox->setCurrentIndex(0);
            wizard.accept();
            return wizard.result();
        });
        {
            SensorWizard wizard(nullptr, &editor, inf, inf);
        }
        QVERIFY(ntc.size() > 2);
        QCOMPARE(ntc.first().x(), 0.1);
        // The reduction moves kept points by up to 0.1 K.
        QVERIFY(qAbs(ntc.first().y() - 435.29) < 0.11);
        QVERIFY(qAbs(ntc.last().y() - 218.88) < 0.11);
        QVERIFY(!pt100.isEmpty() && pt100 != ntc);
        // Switching to the other sensor and back has to reproduce the first curve exactly before
        // it is accepted.
        QCOMPARE(editor.getVector(), ntc);

        // Rejecting after a change of sensor has to bring back the vector from before this wizard
        // was opened, which is the accepted curve.
        SensorWizard::setRunner([&](SensorWizard& wizard) {
            wizard.sensorTypeBox->setCurrentIndex(1);
            wizard.reject();
            return wizard.result();
        });
        {
            SensorWizard wizard(nullptr, &editor, inf, inf);
        }
        SensorWizard::setRunner(previous);
        QCOMPARE(editor.getVector(), ntc);
    }
};

VARNIX_TEST_MAIN(TestSensorWizardEditor)
#include "tst_sensorwizardeditor.moc"

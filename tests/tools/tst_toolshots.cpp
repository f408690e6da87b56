// Each calculator and analyser as a user sees it, rendered offscreen: the
// picture must show a laid-out form (not a blank window), and with
// VARNIX_SCREENSHOT_DIR set it is saved there as PNG. The equivalent-mass calculator,
// which no screen of this edition opens, is shown only here.

#include "DynoTestFixture.h"
#include "RecalcRunWriter.h"
#include "TestMain.h"
#include "TestUtil.h"

#include "app/MySettings.h"
#include "channels/ChannelId.h"
#include "lib/ui/AppColors.h"
#include "lib/ui/AppFonts.h"
#include "runs/RunData.h"
#include "runs/VectorChannel.h"
#include "runs/recalculation/EngineSpeedAndDerived.h"
#include "tools/DrivetrainInertiaDialog.h"
#include "tools/EngineFactorDialog.h"
#include "tools/FFTDialog.h"
#include "tools/RollerSignalAnalyzer.h"
#include "tools/RotationalMassEquivalentWizard.h"
#include "tools/SpeedRatioDialog.h"
#include "tools/WheelDiameterDialog.h"
#include "widgets/numbers/DelayedSlider.h"

#include <QCheckBox>
#include <QDir>
#include <QImage>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <qcustomplot.h>

#include <memory>

// Builds one computed run in initTestCase, which the analyser pictures share. The calculators need
// no run. Each window goes through shoot(), which both renders it and judges the picture.
class TestToolShots : public QObject
{
    Q_OBJECT

    std::unique_ptr<DynoTestFixture> fixture;
    std::unique_ptr<RecalcTestSchema> schema;
    QTemporaryDir dir;
    // Owned here and passed to the dialogs as a plain pointer, so it must outlive them; they are
    // locals of the test methods.
    std::unique_ptr<RunData> run;

    // Fails for a null image or one with 8 or fewer sampled colours, which is how a blank window
    // is told from a laid-out form. A failure returns from this helper alone, so the remaining
    // pictures are still taken.
    void shoot(QWidget* widget, const QString& name)
    {
        const QImage image = TestUtil::shoot(widget, name);
        QVERIFY2(!image.isNull(), qPrintable(name));
        QVERIFY2(TestUtil::sampledColours(image) > 8, qPrintable(name));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        fixture = std::make_unique<DynoTestFixture>(1);
        fixture->registry().declareIfNeeded();
        schema = std::make_unique<RecalcTestSchema>();
        AppColors::init(false);
        AppFonts::init();
        // Keeps a loss model calculation out of the load, together with the setting below.
        Recalculation::lossModelCalculatorHook().reset();
        MySettings::instance().setValue(QStringLiteral("UserSetting/checkBox_calculateLossModelOnRunLoad"), 0);
        MySettings::instance().setValue(QStringLiteral("UserSetting/spinBox_settings_resampleFrequency"), 500);
        RecalcRunSpec_t spec = RecalcRunWriter::rollerPull(6.0);
        // Gives the run a readable name for the pictures. The callback writes it into the file, so
        // it must be set before the run is written.
        spec.extra = [](RunFileFixture& f) { f.writeText("/runInfo", "name", "Example pull"); };
        run = RecalcRunWriter::writeAndLoad(dir.filePath(QStringLiteral("shot.h5")), spec);
        QVERIFY(run);
        // Zero means success. The analysers read computed figures and channels, so an uncomputed
        // run must stop the tests here.
        QCOMPARE(run->recalculate(false), 0);
    }

    void cleanupTestCase()
    {
        // The run goes before the schema and fixture it was made with.
        run.reset();
        schema.reset();
        fixture.reset();
    }

    void calculators()
    {
        DrivetrainInertiaDialog drivetrain(1, nullptr, DrivetrainInertiaDialog::Opening::Prepare);
        shoot(&drivetrain, QStringLiteral("drivetrain_inertia"));
        DrivetrainInertiaDialog motorcycle(3, nullptr, DrivetrainInertiaDialog::Opening::Prepare);
        shoot(&motorcycle, QStringLiteral("drivetrain_inertia_motorcycle"));
        WheelDiameterDialog wheel(nullptr, WheelDiameterDialog::Opening::Prepare);
        shoot(&wheel, QStringLiteral("wheel_diameter"));
        EngineFactorDialog factor(nullptr, EngineFactorDialog::Opening::Prepare);
        shoot(&factor, QStringLiteral("engine_factor"));
        RotationalMassEquivalentWizard mass(nullptr, 1, RotationalMassEquivalentWizard::Opening::Prepare);
        shoot(&mass, QStringLiteral("equivalent_mass"));
    }

    void analysers()
    {
        SpeedRatioDialog ratio(run.get(), nullptr, nullptr, SpeedRatioDialog::Opening::Prepare);
        shoot(&ratio, QStringLiteral("engine_speed"));

        // The channel belongs to the run, so it is not deleted here.
        VectorChannel* channel = run->getVectorChannel(int(ChannelId::dynoSpeed), 0);
        QVERIFY(channel);
        // The range runs from index 0 to the last sample, hence the size minus one. The 500.0
        // matches the resample frequency set in initTestCase.
        FFTDialog fft(QStringLiteral("Example pull"), channel, 0, channel->getRawValues().size() - 1, 500.0, nullptr,
                      FFTDialog::Opening::Prepare);
        QSignalSpy delayed(fft.smoothingSlider(), &DelayedSlider::signal_delayedValueChanged);
        // The slider's delayed signal is already on its way when the dialog is built. Waiting for
        // it lets the picture show the settled state.
        QVERIFY(delayed.wait(5000));
        fft.simulateFilterBox()->setChecked(true);
        shoot(&fft, QStringLiteral("fft"));

        RollerSignalAnalyzer analyzer(nullptr, run.get());
        shoot(&analyzer, QStringLiteral("speed_signal"));
    }
};

VARNIX_TEST_MAIN(TestToolShots)
#include "tst_toolshots.moc"

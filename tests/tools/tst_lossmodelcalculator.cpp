/*
 * Tests the calculator that fits a loss polynomial to a coast-down, from synthetic runs whose
 * losses are known in advance. CoastDownRunWriter builds a run whose load cell signal hides a
 * chosen polynomial; coastDownRun() writes it, loads it and recalculates it with no calculator
 * installed, and a test then opens a LossModelCalculator on the result. Prepared calculators are
 * read directly, while modal ones are answered by a ModalAnswer created beforehand. The user
 * settings, the calculator hook and the editor factory are global, so init() resets the settings
 * and the hook, and tests that install the tools take them out again at their end.
 */
#include "TestMain.h"
#include "ExampleRunWriter.h"
#include "RecalcRunWriter.h"
#include "TestUtil.h"

#include "analysis/RangeSelectionPlot.h"
#include "analysis/VectorScatterPlot.h"
#include "app/MySettings.h"
#include "channels/ChannelId.h"
#include "channels/ChannelSetup.h"
#include "channels/Channels.h"
#include "channels/DeviceProfile.h"
#include "dyno/DynoSettingId.h"
#include "dyno/editors/DynoSettingEditorFactory.h"
#include "lib/MessageCapture.h"
#include "lib/Units.h"
#include "lib/fitting/LossModelValue.h"
#include "runs/RunData.h"
#include "runs/RunFieldCatalogue.h"
#include "runs/VectorChannel.h"
#include "runs/recalculation/EngineSpeedAndDerived.h"
#include "tools/DynoSettingsLossModelEditor.h"
#include "tools/LossModelCalculator.h"
#include "tools/LossModelEditor.h"
#include "tools/ToolsModule.h"
#include "widgets/numbers/SciNotDoubleSpinBox.h"

#include <QApplication>
#include <QFile>
#include <QProcess>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>
#include <QtTest>

#include <cmath>
#include <functional>
#include <memory>
#include <numbers>

// A single-roller run that accelerates and then coasts down with a known loss
// polynomial: road speed 30 -> 200 km/h in 6 s, linearly back to 10 km/h at
// 20 s, held to 22 s. During the coast-down the load cell reads the torque that
// makes power on wheels equal -L(v) - Pdt / (1 + f), so the calculator's loss
// is L(v) again.
namespace CoastDownRunWriter {

// The run goes on for 2 s after the coast-down ends at 20 s, with the speed held at 10 km/h.
inline constexpr double RunSeconds = 22.0;
// In metres; dividing a road speed by it gives the roller's angular speed. 200 km/h is 55.56 m/s,
// or 222.2 rad/s.
inline constexpr double RollerRadius = 0.25;

struct CoastDown_t
{
    // Entry k multiplies the k-th power of the speed. The calculator's fit has no constant term,
    // so a model it is meant to recover has c0 = 0.
    QList<double> loss;              // c0..c4, W over m/s
    double drivetrainInertia = 0.0;  // kg m^2 (project field)
    double lossFromLoadFactor = 0.0; // dyno setting
    double speedScale = 1.0;         // 0 gives a run that never moves
};

double roadSpeedAt(double t, double speedScale = 1.0);
RecalcRunSpec_t spec(const CoastDown_t& coastDown);

} // namespace CoastDownRunWriter

namespace CoastDownRunWriter {

namespace {

// These three shape both roadSpeedAt() and accelerationAt(). The second is the derivative of the
// first worked out by hand, so the branches of both have to change together, or the load cell
// torque no longer matches the speed.
constexpr double rampEnd = 6.0;
constexpr double coastEnd = 20.0;
constexpr double lowKmh = 10.0;

// dv/dt in m/s^2.
double accelerationAt(double t)
{
    // 170 km/h gained in 6 s is about 7.87 m/s^2. The coast-down below loses 190 km/h in 14 s,
    // about -3.77 m/s^2, and the held speed at the end gives 0.
    if (t < rampEnd)
        return (200.0 - 30.0) / 3.6 / rampEnd;
    if (t < coastEnd)
        return -(200.0 - lowKmh) / 3.6 / (coastEnd - rampEnd);
    return 0.0;
}

} // namespace

// Both ramps meet at 200 km/h at 6 s, so the speed has no jump. At 13 s it is 200 - 190 * 7 / 14 =
// 105 km/h, returned as 29.17 m/s. A negative time is held at the starting 30 km/h.
double roadSpeedAt(double t, double speedScale)
{
    double kmh = lowKmh;
    if (t < rampEnd)
        kmh = 30.0 + (200.0 - 30.0) * qMax(0.0, t) / rampEnd;
    else if (t < coastEnd)
        kmh = 200.0 - (200.0 - lowKmh) * (t - rampEnd) / (coastEnd - rampEnd);
    return speedScale * kmh / 3.6;
}

// Starts from the plain roller pull and replaces its speed pulses, its load cell samples and a few
// settings. The torque is worked backwards from the wanted loss, so the calculator has to arrive
// at the same polynomial by its own route.
RecalcRunSpec_t spec(const CoastDown_t& c)
{
    constexpr double clock = 32e6;
    RecalcRunSpec_t s = RecalcRunWriter::rollerPull(RunSeconds);
    // Turns the speed curve into pulse records: after a first 0, a record is the number of clock
    // ticks since the previous pulse. At the start the roller turns at 33.33 rad/s, which with 60
    // pulses per rotation is 318.3 Hz, so the first interval is 100531 ticks. Time then moves on
    // by the rounded interval, which keeps rounding errors from adding up.
    const auto pulses = [&](double pulsesPerRotation, bool engine) {
        QList<quint32> records = {0};
        double t = 0.0;
        while (t < RunSeconds + 0.1) {
            // The full speed is used here whatever the run's scale is. It does not fall below 10
            // km/h, so the frequency is above zero and the division below is finite; a standing
            // roller is written separately. The engine turns three times as fast as the roller.
            const double omega = roadSpeedAt(t, 1.0) / RollerRadius * (engine ? 3.0 : 1.0);
            const double frequency = omega * pulsesPerRotation / (2.0 * std::numbers::pi);
            const quint32 ticks = quint32(std::lround(clock / frequency));
            records.append(ticks);
            t += ticks / clock;
        }
        return records;
    };
    // Only the value 0 changes the run: it leaves the roller without pulses. The engine pulses and
    // the load cell are written as for a moving run.
    if (c.speedScale == 0.0) {
        // No edge after the first: the roller stands still.
        s.freq[0] = {0};
        s.keepFreqEmpty[0] = true;
    } else {
        s.freq[0] = pulses(60.0, false);
    }
    s.freq[2] = pulses(2.0, true);
    // The load cell has 500 samples a second, so sample 3000 is at 6 s, where the coast-down
    // torque takes over from the constant 500 of the pull.
    for (qsizetype j = 0; j < s.loadCellV2.size(); ++j) {
        const double t = j / 500.0;
        const double v = roadSpeedAt(t);
        const double omega = v / RollerRadius;
        double torque = 500.0;
        if (t >= rampEnd) {
            const double alpha = accelerationAt(t) / RollerRadius;
            const double drivetrainPower = alpha * c.drivetrainInertia * omega;
            // This is loss = -Pw - Pdt / (1 + f) solved for Pw. At 13 s with loss {0, 30, 2.0,
            // 0.01, 0.0002}, inertia 2 and factor 0.5, the loss is 2969 W and the drivetrain power
            // -3519 W. The wheel power is then -2969 + 2346 = -624 W, and at 116.7 rad/s the
            // torque is -5.34. The division by omega holds because the speed stays at or above 10
            // km/h.
            const double wheelPower = -lossModelValue(c.loss, v) - drivetrainPower / (1.0 + c.lossFromLoadFactor);
            torque = wheelPower / omega;
        }
        s.loadCellV2[j] = loadCellFrameV2_t{{float(torque), 0, 0, 0}};
    }
    // Only replaces a value that the pull already lists; nothing is appended when the entry is
    // absent.
    for (auto& setting : s.settings)
        if (setting.first == "lossFromLoadFactor")
            setting.second = c.lossFromLoadFactor;
    // A run that holds no loss model yet: the calculator fits one.
    s.settings.removeIf([](const QPair<QByteArray, QVariant>& setting) { return setting.first == "lossModel"; });
    // Signed torque: the coast-down brakes the roller.
    s.settings.append({"loadCell_0_direction", 1});
    if (c.drivetrainInertia != 0.0)
        s.projectFields.append({"drivetrainInertia", c.drivetrainInertia});
    return s;
}

} // namespace CoastDownRunWriter

namespace {

using Coefficients = QList<double>;
using CoastDownRunWriter::CoastDown_t;

// Writes under the prefix the program's user settings are kept in, so the name passed is the plain
// widget name. The value stays for later tests until init() or another call sets it again.
void calculatorUserSetting(const QString& name, const QVariant& value)
{
    MySettings::instance().setValue(QStringLiteral("UserSetting/") + name, value);
}

// Answers the next modal calculator from inside its event loop and records
// whether one opened; polling stops when the object goes.
class ModalAnswer
{
public:
    // Runs inside the dialog's event loop and may be left empty, in which case the dialog is
    // simply rejected.
    std::function<void(LossModelCalculator*)> answer;
    bool opened = false;

    ModalAnswer()
    {
        timer.setInterval(50);
        // The lambda holds a pointer to this object. The timer is both the sender and a member, so
        // the connection ends together with the object and the pointer does not outlive it.
        QObject::connect(&timer, &QTimer::timeout, [this] {
            auto* calculator = qobject_cast<LossModelCalculator*>(QApplication::activeModalWidget());
            if (!calculator || opened)
                return;
            // Set before the answer runs, because an answer can process events and let the timer
            // fire again; the check above then returns at once.
            opened = true;
            if (answer)
                answer(calculator);
            // A dialog that the answer left open is closed here. Otherwise the calculator's
            // constructor would keep waiting in its modal loop and the test would hang. A dialog
            // the answer has already closed keeps its own result.
            if (calculator->isVisible())
                calculator->reject();
        });
        timer.start();
    }

private:
    QTimer timer;
};

} // namespace

class TestLossModelCalculator : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TestUtil::TemporaryHome> home;
    std::unique_ptr<RecalcTestSchema> schema;
    QTemporaryDir dir;
    int counter = 0;

    // The run recalculated once with no calculator installed, as the pipeline leaves it.
    std::unique_ptr<RunData> coastDownRun(const RecalcRunSpec_t& spec, QString* path = nullptr)
    {
        // The counter gives each file its own name, and the optional path lets a test read the
        // file again later through a second run object.
        const QString file = dir.filePath(QStringLiteral("coast%1.h5").arg(++counter));
        if (path)
            *path = file;
        auto run = RecalcRunWriter::writeAndLoad(file, spec);
        if (!run)
            return nullptr;
        // Without the hook and with fitting on load at 0, the recalculation cannot start a
        // calculator. The run comes out with its channels computed but no loss model, which is
        // what the calculator tests start from.
        Recalculation::lossModelCalculatorHook().reset();
        calculatorUserSetting(QStringLiteral("checkBox_calculateLossModelOnRunLoad"), 0);
        MessageCapture boxes;
        if (run->recalculate(false) != 0)
            return nullptr;
        // Puts back what init() had set, as the test body relies on it. When the recalculation
        // fails the value stays at 0, but the caller then gets null and stops, and the next init()
        // sets it again.
        calculatorUserSetting(QStringLiteral("checkBox_calculateLossModelOnRunLoad"), 2);
        return run;
    }

    // c0 = 0 and c1..c4 of the unconstrained least-squares fit, by numpy.
    Coefficients numpyFit(const QList<double>& x, const QList<double>& y)
    {
        const QString file = dir.filePath(QStringLiteral("fit%1.txt").arg(++counter));
        QFile out(file);
        if (!out.open(QIODevice::WriteOnly))
            return {};
        // Seventeen significant digits bring a double back unchanged, so numpy solves for the same
        // numbers as the calculator. Samples that are not finite are written too and dropped by
        // the script.
        for (qsizetype i = 0; i < x.size() && i < y.size(); ++i)
            out.write(QByteArray::number(x.at(i), 'g', 17) + ' ' + QByteArray::number(y.at(i), 'g', 17) + '\n');
        out.close();
        QProcess python;
        python.start(QStringLiteral("/usr/bin/python3"),
                     {QStringLiteral("-c"),
                      QStringLiteral("import numpy as np, sys\n"
                                     "d = np.loadtxt(sys.argv[1])\n"
                                     "d = d[np.all(np.isfinite(d), axis=1)]\n"
                                     "v, l = d[:, 0], d[:, 1]\n"
                                     "A = np.column_stack([v, v**2, v**3, v**4])\n"
                                     "c = np.linalg.lstsq(A, l, rcond=None)[0]\n"
                                     "print(' '.join(repr(float(x)) for x in [0.0, *c]))\n"),
                      file});
        // A missing interpreter, a timeout or a script error gives an empty list, which the
        // caller's check for five coefficients turns into a failure.
        if (!python.waitForFinished(30000) || python.exitCode() != 0)
            return {};
        Coefficients result;
        for (const QByteArray& part : python.readAllStandardOutput().trimmed().split(' '))
            result.append(part.toDouble());
        return result;
    }

    // An index outside the run gives NaN. Comparisons with NaN are false, so a bad stage index
    // fails its check instead of reading past the data.
    static double stageTime(const RunData& run, int index)
    {
        return run.getTimeChannel()->getRawValues().value(index, std::nan(""));
    }

private slots:
    void initTestCase()
    {
        // The temporary home comes first, before MySettings::instance() is used, so that settings
        // are first opened with it in place.
        home = std::make_unique<TestUtil::TemporaryHome>();
        QVERIFY(dir.isValid());
        Units::init();
        MySettings::instance();
        deviceProfile.setDeviceCode(1);
        channels.initChannels();
        schema = std::make_unique<RecalcTestSchema>();
        // At 100 samples a second, sample indexes in these tests are hundredths of a second: index
        // 1200 is 12 s, in the middle of the coast-down.
        calculatorUserSetting(QStringLiteral("spinBox_settings_resampleFrequency"), 100);
        calculatorUserSetting(QStringLiteral("comboBox_settings_powerCorrection"), 0);
    }

    void init()
    {
        // Single tests change the threshold, coastDownRun() switches the fit on load, and the
        // tools tests install the hook. Setting them here gives a test the same start even after
        // one that stopped halfway.
        calculatorUserSetting(QStringLiteral("spinBox_lossStageFinderStartThreshold"), 0.70);
        calculatorUserSetting(QStringLiteral("checkBox_calculateLossModelOnRunLoad"), 2);
        calculatorUserSetting(QStringLiteral("checkBox_automaticallyAcceptLossModel"), 2);
        Recalculation::lossModelCalculatorHook().reset();
    }

    void cleanupTestCase()
    {
        Recalculation::lossModelCalculatorHook().reset();
        DynoSettingEditorFactory::lossModelFactory().reset();
    }

    // The fit of the automatically found stage recovers the coast-down's loss
    // polynomial: loss = -Pw - Pdt / (f + 1), each coefficient within 1 % of
    // the loss at top speed.
    // The example runs a new user opens: the run information they hold agrees with what
    // opening them computes, the stored loss model shows on the main graph as engine power
    // = wheel power + loss power, and the calculator finds that model in the coast-down.
    void exampleRunsRecoverTheirLossModel_data()
    {
        QTest::addColumn<int>("index");
        // One row per example run, so a failure names the example it belongs to.
        for (int i = 0; i < int(ExampleRunWriter::defaultRuns().size()); ++i)
            QTest::newRow(ExampleRunWriter::defaultRuns().at(i).name) << i;
    }

    void exampleRunsRecoverTheirLossModel()
    {
        QFETCH(int, index);
        const ExampleRunWriter::ExampleRun_t& example = ExampleRunWriter::defaultRuns().at(index);
        const QString file = dir.filePath(QStringLiteral("example%1.h5").arg(++counter));
        auto run = RecalcRunWriter::writeAndLoad(file, ExampleRunWriter::spec(example, 1700000000000LL));
        QVERIFY(run);
        // Read before the recalculation, which replaces these figures in the run. They are
        // compared with the computed ones further down.
        const double writtenWheelPower = run->getRunInfo(RunField_measuredWheelPower).toDouble();
        const double writtenLossPower = run->getRunInfo(RunField_peakLossPower).toDouble();
        const double writtenRoadSpeed = run->getRunInfo(RunField_peakRoadSpeed).toDouble();
        QVERIFY(writtenLossPower > 0.0);
        QCOMPARE(toDoubleList(run->getDynoSetting(IdLossModel, 0)), ExampleRunWriter::lossModel(example));
        QCOMPARE(run->getRollerInertia(0), ExampleRunWriter::RollerInertia);

        // A stored model: opening the run fits none and uses it.
        ModalAnswer modal;
        // The modal watcher exists and the calculator hook is installed before the recalculation,
        // so a dialog that opened would be both seen and closed. The run already carries a model,
        // so none is expected.
        ToolsModule::install();
        QCOMPARE(run->recalculate(false), 0);
        QVERIFY(!modal.opened);
        const QList<double>& wheel = RecalcRunWriter::rawValues(*run, ChannelId::dynoOnWheelsPower);
        const QList<double>& loss = RecalcRunWriter::rawValues(*run, ChannelId::dynoLossPowerFromSpeed);
        const QList<double>& engine = RecalcRunWriter::rawValues(*run, ChannelId::enginePower);
        const QList<double>& speed = RecalcRunWriter::rawValues(*run, ChannelId::dynoSpeed);
        QVERIFY(!engine.isEmpty() && engine.size() <= wheel.size() && engine.size() <= loss.size());
        // The filters' warm-up carries no values.
        qsizetype finite = 0;
        for (qsizetype k = 0; k < engine.size(); ++k) {
            if (std::isnan(wheel.at(k)) || std::isnan(engine.at(k)))
                continue;
            ++finite;
            // The limit scales with the power but starts at 1e-9 W, so samples close to zero power
            // are not held to an impossible relative error.
            QVERIFY2(std::abs(engine.at(k) - wheel.at(k) - loss.at(k)) <= 1e-9 * (1.0 + std::abs(engine.at(k))),
                     qPrintable(QStringLiteral("sample %1 of %2: engine %3 W, wheels %4 W, loss %5 W")
                                    .arg(k)
                                    .arg(engine.size())
                                    .arg(engine.at(k))
                                    .arg(wheel.at(k))
                                    .arg(loss.at(k))));
        }
        // Samples with NaN are skipped above, so without this check a run full of NaN would pass.
        // More than nine tenths of the samples have to carry values.
        QVERIFY(finite > engine.size() * 9 / 10);
        const qsizetype peakIndex = qsizetype(14.0 * run->sampleRate());
        // The loss has to be a visible share of the wheel power at 14 s. If it were close to zero,
        // the sum checked above would hold even with the loss left out.
        QVERIFY(loss.at(peakIndex) > 0.05 * wheel.at(peakIndex));
        VARNIX_FUZZY_COMPARE_D(loss.at(peakIndex), ExampleRunWriter::lossPowerAt(example, speed.at(peakIndex)), 1e-9);

        // The written figures are the ones the program computes from the pull.
        VARNIX_FUZZY_COMPARE_D(run->getRunInfo(RunField_measuredWheelPower).toDouble(), writtenWheelPower, 0.03);
        VARNIX_FUZZY_COMPARE_D(run->getRunInfo(RunField_peakLossPower).toDouble(), writtenLossPower, 0.03);
        VARNIX_FUZZY_COMPARE_D(run->getRunInfo(RunField_peakRoadSpeed).toDouble(), writtenRoadSpeed, 0.03);

        // Without the stored model the calculator fits the coast-down.
        Recalculation::lossModelCalculatorHook().reset();
        // The empty list stands for no stored model, which makes the calculator fit the coast-down
        // instead of showing what the run holds. The hook is taken out beforehand, so the
        // calculators built below are the ones that do the fitting.
        QCOMPARE(run->setDynoSetting(IdLossModel, QVariant::fromValue(QList<double>()), 0), 0);
        LossModelCalculator calculator(nullptr, run.get(), true, LossModelCalculator::Opening::Prepare);
        const Coefficients fitted = calculator.coefficients();
        QCOMPARE(fitted.size(), 5);
        const Coefficients expected = ExampleRunWriter::lossModel(example);
        const double peak = calculator.peakRoadSpeed();
        // The same 0.70 that init() sets as the start threshold. Beyond that speed the stage holds
        // no samples, so the curves are compared only from a tenth of the peak up to here.
        const double vmax = 0.70 * peak;
        const double lossAtTop = lossModelValue(expected, vmax);
        for (double v = 0.1 * peak; v <= vmax; v += 2.0)
            QVERIFY2(std::abs(lossModelValue(fitted, v) - lossModelValue(expected, v)) < 0.01 * lossAtTop,
                     qPrintable(QStringLiteral("v = %1: %2 W, expected %3 W")
                                    .arg(v)
                                    .arg(lossModelValue(fitted, v))
                                    .arg(lossModelValue(expected, v))));
        // Close enough to be taken unseen, as on loading with the default settings.
        ModalAnswer unseen;
        {
            // The constructor does the whole job: it fits, finds the model close enough, writes it
            // to the run and closes. The watcher has to exist before it, and the stored model must
            // equal the prepared calculator's, as both fit the same stage.
            LossModelCalculator automatic(nullptr, run.get(), true);
        }
        QVERIFY(!unseen.opened);
        QCOMPARE(toDoubleList(run->getDynoSetting(IdLossModel, 0)), fitted);
        DynoSettingEditorFactory::lossModelFactory().reset();
    }

    void fitRecoversLossPolynomial_data()
    {
        QTest::addColumn<Coefficients>("loss");
        QTest::addColumn<double>("drivetrainInertia");
        QTest::addColumn<double>("loadFactor");
        QTest::addColumn<double>("threshold");
        // The rows vary one thing at a time: a polynomial without a fourth power, the drivetrain
        // term, and a later start of the stage. With inertia 2 and factor 0.5 the drivetrain power
        // counts divided by 1.5, so a calculator that dropped the term or the divisor would miss
        // the polynomial.
        QTest::newRow("all four terms") << Coefficients{0, 30, 2.0, 0.01, 0.0002} << 0.0 << 0.0 << 0.70;
        QTest::newRow("no fourth power") << Coefficients{0, 5, 0.5, 0.05, 0} << 0.0 << 0.0 << 0.70;
        QTest::newRow("drivetrain inertia over load factor")
            << Coefficients{0, 30, 2.0, 0.01, 0.0002} << 2.0 << 0.5 << 0.70;
        QTest::newRow("lower start threshold") << Coefficients{0, 30, 2.0, 0.01, 0.0002} << 0.0 << 0.0 << 0.50;
    }

    void fitRecoversLossPolynomial()
    {
        QFETCH(Coefficients, loss);
        QFETCH(double, drivetrainInertia);
        QFETCH(double, loadFactor);
        QFETCH(double, threshold);
        // Has to be set before the calculator is built, since its constructor already looks for
        // the stage.
        calculatorUserSetting(QStringLiteral("spinBox_lossStageFinderStartThreshold"), threshold);
        auto run = coastDownRun(CoastDownRunWriter::spec({loss, drivetrainInertia, loadFactor}));
        QVERIFY(run);
        LossModelCalculator calculator(nullptr, run.get(), true, LossModelCalculator::Opening::Prepare);

        // Peak road speed 200 km/h; stage from the threshold down to 10 % of it, on the coast-down.
        const double peak = 200.0 / 3.6;
        QVERIFY(std::abs(calculator.peakRoadSpeed() - peak) < 0.01 * peak);
        const VectorChannel* speed = run->getVectorChannel(ChannelId::dynoSpeed, 0);
        const int start = calculator.stageStartIndex();
        const int end = calculator.stageEndIndex();
        QVERIFY(start >= 0 && start < end);
        // The pull passes the same speeds on the way up. A start after 6 s shows that the stage
        // was taken from the coast-down.
        QVERIFY(stageTime(*run, start) > 6.0);
        // The start is the last sample above the threshold and the end the last one above a tenth
        // of the peak. With 0.70 that is 140 km/h, reached at about 10.4 s, down to 20 km/h at
        // about 19.3 s.
        QVERIFY(speed->getRawValues().at(start) > threshold * calculator.peakRoadSpeed());
        QVERIFY(speed->getRawValues().at(start + 1) <= threshold * calculator.peakRoadSpeed());
        QVERIFY(speed->getRawValues().at(end) > 0.1 * calculator.peakRoadSpeed());
        QVERIFY(speed->getRawValues().at(end + 1) <= 0.1 * calculator.peakRoadSpeed());
        // The selection holds the samples from start up to, but not including, end.
        QCOMPARE(calculator.selectedSpeedChannel()->sampleCount(), end - start);

        const Coefficients fitted = calculator.coefficients();
        QCOMPARE(fitted.size(), 5);
        // The fit has no constant term, so this is exactly zero and needs no tolerance.
        QCOMPARE(fitted.at(0), 0.0);
        // The fitted curve follows the coast-down's polynomial over the stage.
        const double vmax = threshold * peak;
        const double lossAtTop = lossModelValue(loss, vmax);
        // The whole curve is held to 1 % of the loss at the stage's top speed, in steps of 2 m/s.
        // A limit relative to the loss at v itself would be far stricter at low speed, where the
        // loss is small.
        for (double v = 0.1 * peak; v <= vmax; v += 2.0)
            QVERIFY2(std::abs(lossModelValue(fitted, v) - lossModelValue(loss, v)) < 0.01 * lossAtTop,
                     qPrintable(QStringLiteral("v = %1: %2 W, expected %3 W")
                                    .arg(v)
                                    .arg(lossModelValue(fitted, v))
                                    .arg(lossModelValue(loss, v))));
        // Each term within 10 % of the loss at the stage's top speed: over a short stage the
        // terms trade off against each other while the curve stays on the data.
        for (int k = 1; k < 5; ++k)
            QVERIFY2(std::abs(fitted.at(k) - loss.at(k)) * std::pow(vmax, k) < 0.1 * lossAtTop,
                     qPrintable(QStringLiteral("c%1 = %2, expected %3").arg(k).arg(fitted.at(k)).arg(loss.at(k))));
        // The same selection solved independently: least squares over v..v^4 by numpy
        // (the bounds do not bind when every coefficient comes out positive).
        const Coefficients reference = numpyFit(calculator.selectedSpeedChannel()->getRawValues(),
                                                calculator.selectedLossPowerChannel()->getRawValues());
        QCOMPARE(reference.size(), 5);
        bool positive = true;
        // Where the free solution has a zero or negative coefficient the calculator's bounds may
        // bind and the two solutions may differ, so the comparison is then left out. The row
        // without a fourth power can end up there.
        for (int k = 1; k < 5; ++k)
            positive = positive && reference.at(k) > 0.0;
        if (positive)
            for (int k = 1; k < 5; ++k)
                QVERIFY2(
                    std::abs(fitted.at(k) - reference.at(k)) * std::pow(vmax, k) < 1e-4 * lossAtTop,
                    qPrintable(QStringLiteral("c%1 = %2, numpy %3").arg(k).arg(fitted.at(k)).arg(reference.at(k))));
        // Model and selected data agree within the acceptance limit.
        QVERIFY(calculator.largestDeviation() < 0.02);
        QVERIFY(calculator.messageText().isEmpty());
        // The prepared dialog is not shown, so isVisible() would be false for the label either
        // way. isHidden() tells whether the label itself was hidden.
        QVERIFY(calculator.messageLabel()->isHidden());
        // The editor fields show the fit.
        for (int k = 1; k < 5; ++k)
            QCOMPARE(calculator.editor()->field(k)->value(), fitted.at(k));
        // The comparison plot: the selected losses and the 1000-point model up to the peak speed.
        QCOMPARE(calculator.comparisonPlot()->curve(0)->dataCount(), end - start);
        QCOMPARE(calculator.comparisonPlot()->curve(1)->dataCount(), 1000);
        // The model is not in the run until accepted.
        QVERIFY(toDoubleList(run->getDynoSetting(IdLossModel, 0)).isEmpty());
    }

    // Accepted models reach the run and its file; refused ones leave the run as it was.
    void automaticMode_data()
    {
        QTest::addColumn<double>("speedScale");
        QTest::addColumn<bool>("ignoreErrors");
        QTest::addColumn<bool>("dialogOpens");
        QTest::addColumn<bool>("written");
        QTest::addColumn<QString>("message");
        // A row's flags say whether a dialog is expected and whether a model must reach the run.
        // With errors ignored a run without a stage closes unseen and leaves no model, while a
        // good fit is written with or without that field.
        QTest::newRow("good fit accepted unseen") << 1.0 << false << false << true << QString();
        QTest::newRow("no stage: dialog with the failure")
            << 0.0 << false << true << false
            << QStringLiteral("Loss model automatic selection failed. Correct the model manually.");
        QTest::newRow("no stage, errors ignored: closes without a model") << 0.0 << true << false << false << QString();
        QTest::newRow("good fit, errors ignored") << 1.0 << true << false << true << QString();
    }

    void automaticMode()
    {
        QFETCH(double, speedScale);
        QFETCH(bool, ignoreErrors);
        QFETCH(bool, dialogOpens);
        QFETCH(bool, written);
        QFETCH(QString, message);
        const Coefficients loss{0, 30, 2.0, 0.01, 0.0002};
        CoastDown_t c{loss};
        c.speedScale = speedScale;
        RecalcRunSpec_t spec = CoastDownRunWriter::spec(c);
        if (ignoreErrors)
            spec.projectFields.append({"ignoreCoastdownErrors", 1});
        // Kept because the run object is dropped further down and the file is then opened again.
        QString path;
        auto run = coastDownRun(spec, &path);
        QVERIFY(run);
        ModalAnswer modal;
        QString shownMessage;
        bool ignoreShown = false;
        // The texts are copied while the dialog is open, since its constructor returns only after
        // it has closed. This answer closes nothing itself, so ModalAnswer rejects the dialog
        // afterwards, which gives the Rejected result in the row where it opens.
        modal.answer = [&](LossModelCalculator* calculator) {
            shownMessage = calculator->messageText();
            ignoreShown = calculator->ignoreErrorsButton()->isVisible();
        };
        MessageCapture boxes;
        {
            // The inner block ends the calculator's life before the run it points to is released
            // below.
            LossModelCalculator calculator(nullptr, run.get(), true);
            QVERIFY2(calculator.result() == int(written ? QDialog::Accepted : QDialog::Rejected),
                     qPrintable(calculator.messageText() + QString::number(calculator.largestDeviation())));
        }
        QCOMPARE(modal.opened, dialogOpens);
        if (dialogOpens) {
            QCOMPARE(shownMessage, message);
            QVERIFY(ignoreShown);
        }
        const Coefficients inRun = toDoubleList(run->getDynoSetting(IdLossModel, 0));
        // Refusing must leave the list empty, so an empty list and a refused model have to go
        // together.
        QCOMPARE(inRun.isEmpty(), !written);
        // Read back from the file by a fresh run object.
        run.reset();
        RunData reread(path);
        // openFile() and the load calls give a false value on success, hence the negation.
        QVERIFY(!reread.openFile());
        QVERIFY(!reread.loadDynoSettings());
        const Coefficients inFile = toDoubleList(reread.getDynoSetting(IdLossModel, 0));
        // Holds for refused models too: both lists are then empty, which shows that nothing was
        // left in the file.
        QCOMPARE(inFile, inRun);
        if (written)
            QVERIFY(std::abs(lossModelValue(inFile, 30.0) - lossModelValue(loss, 30.0))
                    < 0.01 * lossModelValue(loss, 30.0));
        // Nor does anything the dialog left queued report a failure.
        TestUtil::flushEvents();
        QCOMPARE(boxes.errorCount(), 0);
    }

    // The ignore button sets the project field in the file and accepts.
    void ignoreButtonAcceptsAndRemembers()
    {
        CoastDown_t c{{0, 30, 2.0, 0.01, 0.0002}};
        c.speedScale = 0.0;
        QString path;
        auto run = coastDownRun(CoastDownRunWriter::spec(c), &path);
        QVERIFY(run);
        ModalAnswer modal;
        // The click accepts the dialog itself, so ModalAnswer finds it closed and does not reject
        // it. The result checked below is Accepted although no stage was found.
        modal.answer = [](LossModelCalculator* calculator) { calculator->ignoreErrorsButton()->click(); };
        MessageCapture boxes;
        {
            LossModelCalculator calculator(nullptr, run.get(), true);
            QCOMPARE(calculator.result(), int(QDialog::Accepted));
            QCOMPARE(calculator.messageText(),
                     QStringLiteral("Loss model automatic selection failed. Correct the model manually."));
        }
        QVERIFY(modal.opened);
        QVERIFY(run->getProjectInfo(ProjectField_ignoreCoastdownErrors, 0).toBool());
        // The list accepted is the untouched start model: five zeros.
        QCOMPARE(toDoubleList(run->getDynoSetting(IdLossModel, 0)), Coefficients(5, 0.0));
        // The first run object goes before the file is opened again, so the field is read from
        // what was written and not from memory.
        run.reset();
        RunData reread(path);
        QVERIFY(!reread.openFile());
        QVERIFY(!reread.loadProjectInfo());
        QVERIFY(reread.getProjectInfo(ProjectField_ignoreCoastdownErrors, 0).toBool());
    }

    // A stored model is shown as it is, without a fit; the deviation stays 1.
    void storedModelIsShownNotFitted()
    {
        const Coefficients stored{0, 1, 2, 3};
        RecalcRunSpec_t spec = CoastDownRunWriter::spec({{0, 30, 2.0, 0.01, 0.0002}});
        // spec() has removed the pull's own entry, so this is the only loss model in the run.
        spec.settings.append({"lossModel", QVariant::fromValue(stored)});
        auto run = coastDownRun(spec);
        QVERIFY(run);
        LossModelCalculator calculator(nullptr, run.get(), true, LossModelCalculator::Opening::Prepare);
        QCOMPARE(calculator.coefficients(), stored);
        QCOMPARE(calculator.largestDeviation(), 1.0);
        // No selection was made, so there is no channel of selected losses. The pointer stays null
        // and must not be followed in this state.
        QVERIFY(!calculator.selectedLossPowerChannel());
        QCOMPARE(calculator.editor()->field(3)->value(), 3.0);
        // The stored list ends at the third power. The editor still has a field for the fourth and
        // shows 0 there.
        QCOMPARE(calculator.editor()->field(4)->value(), 0.0);
    }

    // Selections that give no model: the message, the coefficients kept, no
    // model curve and a deviation of 1, so nothing is accepted unseen.
    void selectionErrors_data()
    {
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("end");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("curveCleared");
        // Indexes outside the run are refused with a different message from ranges that are too
        // short. The run has about 2200 samples, so 1000000 is far beyond it. For these rows the
        // test checks the message and the kept coefficients, and says nothing about the curve.
        QTest::newRow("negative index") << -1 << 10 << QStringLiteral("Invalid selection indexes") << false;
        QTest::newRow("beyond the run") << 100 << 1000000 << QStringLiteral("Invalid selection indexes") << false;
        // The end is not part of the range, so equal indexes select nothing, and 1200 to 1204
        // selects four samples, which is still refused.
        QTest::newRow("one sample") << 1200 << 1200 << QStringLiteral("Data range or model order error") << true;
        QTest::newRow("end before start") << 1500 << 1200 << QStringLiteral("Data range or model order error") << true;
        QTest::newRow("four samples") << 1200 << 1204 << QStringLiteral("Data range or model order error") << true;
    }

    void selectionErrors()
    {
        QFETCH(int, start);
        QFETCH(int, end);
        QFETCH(QString, message);
        QFETCH(bool, curveCleared);
        auto run = coastDownRun(CoastDownRunWriter::spec({{0, 30, 2.0, 0.01, 0.0002}}));
        QVERIFY(run);
        LossModelCalculator calculator(nullptr, run.get(), true, LossModelCalculator::Opening::Prepare);
        const Coefficients before = calculator.coefficients();
        // The calculator starts with a good fit, so the deviation of 1 checked at the end is a
        // change made by the refused selection and not a leftover from the start.
        QVERIFY(calculator.largestDeviation() < 0.1);
        calculator.fitRange(start, end);
        QCOMPARE(calculator.messageText(), message);
        QVERIFY(!calculator.messageLabel()->isHidden());
        QCOMPARE(calculator.coefficients(), before);
        if (curveCleared) {
            QCOMPARE(calculator.comparisonPlot()->curve(1)->dataCount(), 0);
            QCOMPARE(calculator.largestDeviation(), 1.0);
        }
    }

    // A drag on the run plot selects by time: the fit covers those samples.
    void selectionOnRunPlot()
    {
        const Coefficients loss{0, 30, 2.0, 0.01, 0.0002};
        auto run = coastDownRun(CoastDownRunWriter::spec({loss}));
        QVERIFY(run);
        LossModelCalculator calculator(nullptr, run.get(), true, LossModelCalculator::Opening::Prepare);
        // The same signal a drag sends, with times in seconds. At 100 samples a second this is
        // index 900 up to 1700, which makes 800 samples, and the first selected one is the run's
        // sample 900.
        emit calculator.rangePlot()->signal_newSelection(9.0, 17.0);
        const int rate = run->sampleRate();
        QCOMPARE(calculator.selectedSpeedChannel()->sampleCount(), 8 * rate);
        QCOMPARE(calculator.selectedSpeedChannel()->getRawValues().first(),
                 run->getVectorChannel(ChannelId::dynoSpeed, 0)->getRawValues().at(9 * rate));
        // The selection covers about 44.2 m/s at 9 s down to 14.1 m/s at 17 s, so these three
        // speeds lie inside the fitted data.
        for (double v : {15.0, 25.0, 35.0})
            QVERIFY(std::abs(lossModelValue(calculator.coefficients(), v) - lossModelValue(loss, v))
                    < 0.01 * lossModelValue(loss, 35.0));
    }

    void runNeverMoving()
    {
        CoastDown_t c{{0, 30, 2.0, 0.01, 0.0002}};
        c.speedScale = 0.0;
        auto run = coastDownRun(CoastDownRunWriter::spec(c));
        QVERIFY(run);
        LossModelCalculator calculator(nullptr, run.get(), false, LossModelCalculator::Opening::Prepare);
        // With a peak of 0 there is no threshold to cross and so no stage. The coefficients stay
        // at the five zeros they start with. The message differs from the one in automaticMode(),
        // where the calculator is built with true as its third argument.
        QCOMPARE(calculator.peakRoadSpeed(), 0.0);
        QCOMPARE(calculator.messageText(), QStringLiteral("Can't find loss stage automatically"));
        QCOMPARE(calculator.coefficients(), Coefficients(5, 0.0));
        QCOMPARE(calculator.largestDeviation(), 1.0);
    }

    // The form: title, size and the twelve rows in order, with the note of an internal model.
    void form()
    {
        RecalcRunSpec_t spec = CoastDownRunWriter::spec({{0, 30, 2.0, 0.01, 0.0002}});
        spec.settings.append({"internalLossModel", QVariant::fromValue(Coefficients{0, 1, 0, 0, 0})});
        spec.settings.append({"activeSetup", 5});
        auto run = coastDownRun(spec);
        QVERIFY(run);
        // The run counts as having a loss model through the internal one alone, since spec()
        // removed the ordinary entry.
        QVERIFY(run->hasLossModel());
        LossModelCalculator calculator(nullptr, run.get(), false, LossModelCalculator::Opening::Prepare);
        QCOMPARE(calculator.windowTitle(), QStringLiteral("Loss Model Calculator"));
        QCOMPARE(calculator.size(), QSize(700, 700));
        QVBoxLayout* layout = calculator.mainLayout();
        QCOMPARE(layout->count(), 12);
        // Reads the text of a row that is a label or a button and gives an empty string for the
        // plots and the editor, which are compared by pointer instead. Rows are addressed by
        // position, so a widget added to the layout shifts the indexes below it.
        const auto text = [&](int i) {
            auto* label = qobject_cast<QLabel*>(layout->itemAt(i)->widget());
            auto* button = qobject_cast<QPushButton*>(layout->itemAt(i)->widget());
            return label ? label->text() : button ? button->text() : QString();
        };
        QCOMPARE(text(0), QStringLiteral("NOTE: THIS RUN CONTAINS INTERNAL DYNO LOSS MODEL"));
        QVERIFY(text(1).startsWith(QStringLiteral("1. Select range where dyno was freely decelerating.")));
        QCOMPARE(text(2), QStringLiteral("Automatic selection"));
        QCOMPARE(layout->itemAt(3)->widget(), calculator.rangePlot());
        QCOMPARE(layout->itemAt(4)->widget(), calculator.messageLabel());
        QCOMPARE(text(5), QStringLiteral("Ignore further coastdown errors in this project"));
        QVERIFY(text(6).startsWith(QStringLiteral("2. Here you can see losses")));
        QCOMPARE(layout->itemAt(7)->widget(), calculator.comparisonPlot());
        QVERIFY(text(8).startsWith(QStringLiteral("3. This is the Loss Model equation.")));
        QCOMPARE(layout->itemAt(9)->widget(), calculator.editor());
        QVERIFY(text(10).startsWith(QStringLiteral("4. When you are satisfied with the model")));
        QCOMPARE(text(11), QStringLiteral("Accept Loss Model"));
        QCOMPARE(calculator.rangePlot()->toolTip(), QStringLiteral("Run data - select range to calculate Loss Model"));
        QCOMPARE(calculator.comparisonPlot()->toolTip(),
                 QStringLiteral("Loss data from run compared with loss data from model"));
        QCOMPARE(calculator.rangePlot()->timeAxis->label(), QStringLiteral("Time [s]"));
        QCOMPARE(calculator.messageLabel()->font().pointSize(), 15);
        QCOMPARE(calculator.acceptButton()->focusPolicy(), Qt::NoFocus);
        QCOMPARE(calculator.lossPowerChannel()->setup->displayName, QStringLiteral("Loss Power"));
        QCOMPARE(calculator.selectedLossPowerChannel()->setup->displayName, QStringLiteral("Selected loss power"));
    }

    // The pipeline with the tools installed: on load with automatic acceptance the
    // fitted model is written and used for "Loss power from speed"; "Calculate
    // Loss Model" opens the dialog, whose Accept stores the edited model.
    void pipeline()
    {
        const Coefficients loss{0, 30, 2.0, 0.01, 0.0002};
        auto run = coastDownRun(CoastDownRunWriter::spec({loss}));
        QVERIFY(run);
        // Installed only now, because coastDownRun() clears the hook while it prepares the run.
        ToolsModule::install();
        MessageCapture boxes;
        {
            // The block ends this watcher before the next one is made. Two watchers alive at once
            // would both react to the dialog, and this one, which has no answer, would reject it.
            ModalAnswer modal;
            QCOMPARE(run->recalculate(false), 0);
            QVERIFY(!modal.opened);
        }
        const Coefficients fitted = toDoubleList(run->getDynoSetting(IdLossModel, 0));
        QCOMPARE(fitted.size(), 5);
        const VectorChannel* speed = run->getVectorChannel(ChannelId::dynoSpeed, 0);
        const VectorChannel* speedLoss = run->getVectorChannel(ChannelId::dynoLossPowerFromSpeed, 0);
        const int i = 12 * run->sampleRate();
        // Compared exactly: the channel has to come from the fitted model and the same speed
        // sample, at 12 s in the coast-down.
        QCOMPARE(speedLoss->getRawValues().at(i), lossModelValue(fitted, speed->getRawValues().at(i)));

        ModalAnswer menu;
        // Changes one coefficient and accepts, so the stored model must be the earlier fit with
        // just that entry replaced. This shows that the dialog opened with the stored model and
        // that accepting takes the values from the editor.
        menu.answer = [](LossModelCalculator* calculator) {
            calculator->editor()->field(1)->setValue(77.0);
            calculator->acceptButton()->click();
        };
        // With true the dialog opens although the run already has a model and automatic acceptance
        // is on. The call returns only after the answer above has closed the dialog.
        QCOMPARE(run->recalculate(true), 0);
        QVERIFY(menu.opened);
        Coefficients expected = fitted;
        expected[1] = 77.0;
        QCOMPARE(toDoubleList(run->getDynoSetting(IdLossModel, 0)), expected);
        Recalculation::lossModelCalculatorHook().reset();
        DynoSettingEditorFactory::lossModelFactory().reset();
    }

    // The dyno settings create the tools' editor once it is installed.
    void editorRegistration()
    {
        ToolsModule::install();
        // Created without a parent, so the unique_ptr is the owner and deletes the editor at the
        // end of the test.
        std::unique_ptr<AbstractLossModelEditor> editor(DynoSettingEditorFactory::createLossModelEditor(nullptr));
        QVERIFY(qobject_cast<DynoSettingsLossModelEditor*>(editor.get()));
        DynoSettingEditorFactory::lossModelFactory().reset();
        Recalculation::lossModelCalculatorHook().reset();
    }
};

VARNIX_TEST_MAIN(TestLossModelCalculator)
#include "tst_lossmodelcalculator.moc"

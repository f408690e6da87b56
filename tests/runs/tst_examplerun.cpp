#include "TestMain.h"
#include "ExampleRunWriter.h"
#include "RecalcRunWriter.h"
#include "TestUtil.h"

#include "app/MySettings.h"
#include "channels/ChannelId.h"
#include "channels/Channels.h"
#include "channels/DeviceProfile.h"
#include "dyno/DynoSettingId.h"
#include "lib/MessageCapture.h"
#include "lib/Units.h"
#include "runs/RunData.h"
#include "runs/RunFieldCatalogue.h"
#include "runs/VectorChannel.h"

#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>

// The example runs a new user opens, analysed with the program's default
// settings: what they show must look like a recorded pull.
class TestExampleRun : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TestUtil::TemporaryHome> home;
    std::unique_ptr<RecalcTestSchema> schema;
    QTemporaryDir dir;
    int counter = 0;

    std::unique_ptr<RunData> written(int index)
    {
        const QString path = dir.filePath(QStringLiteral("example%1.h5").arg(++counter));
        return RecalcRunWriter::writeAndLoad(path,
                                             ExampleRunWriter::spec(ExampleRunWriter::defaultRuns().at(index), 0));
    }

    static bool recalculated(RunData& run)
    {
        MessageCapture boxes;
        return run.recalculate(false) == 0 && boxes.count() == 0;
    }

    static QList<double> filtered(RunData& run, ChannelId id)
    {
        VectorChannel* channel = run.getVectorChannel(id, 0);
        return channel ? channel->getFilteredValues() : QList<double>();
    }

    static void addExampleRows()
    {
        QTest::addColumn<int>("index");
        for (int i = 0; i < int(ExampleRunWriter::defaultRuns().size()); ++i)
            QTest::newRow(ExampleRunWriter::defaultRuns().at(i).name) << i;
    }

private slots:
    void initTestCase()
    {
        home = std::make_unique<TestUtil::TemporaryHome>();
        QVERIFY(dir.isValid());
        Units::init();
        MySettings::instance();
        deviceProfile.setDeviceCode(1);
        channels.initChannels();
        schema = std::make_unique<RecalcTestSchema>();
    }

    // The runs table shows the stored figures until the first analysis; that
    // analysis keeps the selection and finds the same distance, and the curves
    // end with the pull, not with the lift-off smeared into the selection.
    void storedFiguresStayOnAnalysis_data() { addExampleRows(); }
    void storedFiguresStayOnAnalysis()
    {
        QFETCH(int, index);
        auto run = written(index);
        QVERIFY(run);
        const double start = run->getRunInfo(RunField_selectionStart).toDouble();
        const double end = run->getRunInfo(RunField_selectionEnd).toDouble();
        const double distance = run->getRunInfo(RunField_distance).toDouble();
        QVERIFY2(end < ExampleRunWriter::PullSeconds, qPrintable(QStringLiteral("selection ends at %1 s").arg(end)));
        QVERIFY(start < end);

        QVERIFY(recalculated(*run));
        QCOMPARE(run->getRunInfo(RunField_selectionStart).toDouble(), start);
        QCOMPARE(run->getRunInfo(RunField_selectionEnd).toDouble(), end);
        VARNIX_FUZZY_COMPARE_D(run->getRunInfo(RunField_distance).toDouble(), distance, 0.002);

        // The last second of the selection follows the pull's own power within 2 %.
        const ExampleRunWriter::ExampleRun_t& example = ExampleRunWriter::defaultRuns().at(index);
        const QList<double> wheel = filtered(*run, ChannelId::dynoOnWheelsPower);
        const QPair<int, int> range = run->getSelectionIndexRange();
        QVERIFY(range.second < wheel.size());
        const double rate = run->sampleRate();
        for (int k = range.second - int(rate); k <= range.second; ++k) {
            const double expected = ExampleRunWriter::exampleAt(example, k / rate).wheelPower;
            QVERIFY2(std::abs(wheel.at(k) - expected) < 0.02 * expected,
                     qPrintable(QStringLiteral("%1 s: %2 W on the wheels, the pull has %3 W")
                                    .arg(k / rate)
                                    .arg(wheel.at(k))
                                    .arg(expected)));
        }
    }

    // The runs table shows the stored distance and peak engine speed until the
    // first analysis, which shows its own: the runs as varnix-example-run
    // writes them hold what that analysis finds.
    void storedDistanceAndPeakAreTheAnalysed_data() { addExampleRows(); }
    void storedDistanceAndPeakAreTheAnalysed()
    {
        QFETCH(int, index);
        const ExampleRunWriter::ExampleRun_t& example = ExampleRunWriter::defaultRuns().at(index);
        const auto analysed = ExampleRunWriter::analyse(example, 0, dir.filePath(QStringLiteral("scratch.h5")));
        QVERIFY(analysed);
        const QString path = dir.filePath(QStringLiteral("example%1.h5").arg(++counter));
        auto run = RecalcRunWriter::writeAndLoad(path, ExampleRunWriter::spec(example, 0, analysed));
        QVERIFY(run);
        const double distance = run->getRunInfo(RunField_distance).toDouble();
        const double peak = run->getRunInfo(RunField_peakEngineSpeed).toDouble();
        QVERIFY(recalculated(*run));
        // Finer than the tables show them (whole metres and revolutions per minute).
        const double analysedDistance = run->getRunInfo(RunField_distance).toDouble();
        QVERIFY2(std::abs(analysedDistance - distance) < 0.05,
                 qPrintable(QStringLiteral("stored %1 m, analysed %2 m").arg(distance).arg(analysedDistance)));
        const double rpm = 60.0 / (2.0 * std::numbers::pi);
        const double analysedPeak = run->getRunInfo(RunField_peakEngineSpeed).toDouble() * rpm;
        QVERIFY2(std::abs(analysedPeak - peak * rpm) < 0.05,
                 qPrintable(QStringLiteral("stored %1 RPM, analysed %2 RPM").arg(peak * rpm).arg(analysedPeak)));
    }

    // In one gear the engine turns with the roller: the measured engine speed
    // is the calculated one, and choosing either source leaves the curves.
    void engineTurnsWithTheRoller_data() { addExampleRows(); }
    void engineTurnsWithTheRoller()
    {
        QFETCH(int, index);
        auto run = written(index);
        QVERIFY(run);
        QVERIFY(recalculated(*run));
        const QPair<int, int> range = run->getSelectionIndexRange();
        const QList<double> engine = filtered(*run, ChannelId::engineSpeed);
        const QList<double> road = filtered(*run, ChannelId::dynoSpeed);
        const QList<double> power = filtered(*run, ChannelId::engineCorrectedPower);
        QVERIFY(range.second < engine.size() && range.second < road.size() && range.second < power.size());
        const double ratio = ExampleRunWriter::EngineSpeedRatio / ExampleRunWriter::RollerRadius;
        // The filters' warm-up at the start carries no values.
        QList<int> samples;
        for (int k = range.first; k <= range.second; k += 50)
            if (!std::isnan(engine.at(k)) && !std::isnan(power.at(k)))
                samples.append(k);
        QVERIFY(samples.size() > (range.second - range.first) / 50 * 9 / 10);
        for (int k : std::as_const(samples))
            QVERIFY2(std::abs(engine.at(k) / road.at(k) - ratio) < 0.005 * ratio,
                     qPrintable(QStringLiteral("%1 s: %2 rad/s at %3 m/s")
                                    .arg(k / run->sampleRate())
                                    .arg(engine.at(k))
                                    .arg(road.at(k))));

        QCOMPARE(run->getDynoSettingDouble(IdEngineSpeedRatio, 0, 0.0), ExampleRunWriter::EngineSpeedRatio);
        QCOMPARE(run->setDynoSetting(IdEngineSpeedSource, 0, 0), 0);
        QVERIFY(recalculated(*run));
        const QList<double> calculated = filtered(*run, ChannelId::engineSpeed);
        const QList<double> calculatedPower = filtered(*run, ChannelId::engineCorrectedPower);
        for (int k : std::as_const(samples)) {
            QVERIFY2(std::abs(calculated.at(k) - engine.at(k)) < 0.005 * engine.at(k),
                     qPrintable(QStringLiteral("%1 s: calculated %2 rad/s, measured %3 rad/s")
                                    .arg(k / run->sampleRate())
                                    .arg(calculated.at(k))
                                    .arg(engine.at(k))));
            QVERIFY(std::abs(calculatedPower.at(k) - power.at(k)) < 0.005 * std::abs(power.at(k)) + 100.0);
        }
    }
};

VARNIX_TEST_MAIN(TestExampleRun)
#include "tst_examplerun.moc"

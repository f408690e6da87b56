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
    // The runs varnix-example-run wrote, once for all rows.
    QStringList programRuns;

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

    // Equal to far finer than any table shows them; NaN equals NaN.
    static bool sameFigure(const QVariant& a, const QVariant& b)
    {
        if (a.isValid() != b.isValid())
            return false;
        if (a.typeId() != QMetaType::Double && b.typeId() != QMetaType::Double)
            return a == b;
        const double x = a.toDouble();
        const double y = b.toDouble();
        if (std::isnan(x) || std::isnan(y))
            return std::isnan(x) && std::isnan(y);
        return std::abs(x - y) <= 1e-9 * qMax(1.0, qMax(std::abs(x), std::abs(y)));
    }

    static QString figureText(const QVariant& value)
    {
        return value.isValid() ? value.toString() : QStringLiteral("nothing");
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

    // Every field of the run information as varnix-example-run writes it is
    // what a fresh program's first analysis of the file stores there, so the
    // runs table and the project's figures show the same before and after it.
    // The file's bookkeeping (modified, accessed) is no figure.
    void storedFiguresAreTheAnalysed_data() { addExampleRows(); }
    void storedFiguresAreTheAnalysed()
    {
        QFETCH(int, index);
        if (programRuns.isEmpty()) {
            for (const ExampleRunWriter::ExampleRun_t& example : ExampleRunWriter::defaultRuns())
                programRuns.append(dir.filePath(QStringLiteral("program_") + QString::fromLatin1(example.fileName)));
            const QString error = ExampleRunWriter::runProgram(programRuns);
            QVERIFY2(error.isEmpty(), qPrintable(error));
        }
        RunData run(programRuns.at(index));
        QVERIFY(!run.openFile() && !run.loadAllRunData());
        QList<QVariant> stored;
        for (int field = 0; field < RunField_COUNT; ++field)
            stored.append(run.getRunInfo(RunListFieldId(field)));
        QVERIFY(recalculated(run));
        QStringList moved;
        for (int field = 0; field < RunField_COUNT; ++field) {
            if (field == RunField_modificationTimestamp || field == RunField_lastAccessTimestamp)
                continue;
            const QVariant analysed = run.getRunInfo(RunListFieldId(field));
            if (!sameFigure(stored.at(field), analysed))
                moved.append(QStringLiteral("%1 stored %2, analysed %3")
                                 .arg(RunFieldCatalogue::runFieldKey(field), figureText(stored.at(field)),
                                      figureText(analysed)));
        }
        QVERIFY2(moved.isEmpty(), qPrintable(moved.join(QStringLiteral("; "))));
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

/*
 * Recalculates generated run files and checks what is derived from a time selection: index range,
 * peaks, distance, ambient values, preview curves and speed ratios, along with selecting by speed
 * and detecting a loss model. Each case gets its run from recalculated(), which writes a new file,
 * loads it and recalculates it; the case then sets its own inputs and calls the function under
 * test. Expected numbers are worked out again from the channel values or follow from the known
 * shape of the pull. Settings and the preview hook outlive a case, so init() puts them back each
 * time.
 */
#include "TestMain.h"
#include "RecalcRunWriter.h"
#include "TestUtil.h"

#include "app/MySettings.h"
#include "channels/ChannelId.h"
#include "channels/ChannelSetup.h"
#include "channels/Channels.h"
#include "channels/DeviceProfile.h"
#include "lib/MessageCapture.h"
#include "lib/Units.h"
#include "runs/RunData.h"
#include "runs/VectorChannel.h"
#include "runs/recalculation/SampleBuffers.h"

#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

namespace {

// Set as the resample frequency in init(), so a time in seconds times 200 is a sample index, and
// the 20 s pull has 4000 samples.
constexpr int statsRate = 200;

QList<double> statsFiltered(const RunData& run, ChannelId id)
{
    // A run without the channel gives an empty list, so check the size before indexing into the
    // result.
    VectorChannel* channel = run.getVectorChannel(id, 0);
    return channel ? channel->getFilteredValues() : QList<double>();
}

double statsInfo(const RunData& run, RunListFieldId id)
{
    // A stored NaN comes through as NaN, which is how peaksOverLongSelections recognises an
    // unknown peak.
    return run.getRunInfo(id).toDouble();
}

} // namespace

class TestRunStatistics : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TestUtil::TemporaryHome> m_home;
    std::unique_ptr<RecalcTestSchema> m_schema;
    QTemporaryDir m_dir;
    int m_counter = 0;
    // The file of the latest recalculated() call, kept so that a case can open it again with a
    // fresh RunData. The next call replaces it.
    QString m_lastPath;

    // Returns nullptr when writing, opening, loading or recalculating fails, and also when a
    // message box appeared on the way. Callers must check the pointer before they use it.
    std::unique_ptr<RunData> recalculated(const RecalcRunSpec_t& spec = RecalcRunWriter::rollerPull())
    {
        m_lastPath = m_dir.filePath(QStringLiteral("stats%1.h5").arg(++m_counter));
        if (!RecalcRunWriter::write(m_lastPath, spec))
            return nullptr;
        auto run = std::make_unique<RunData>(m_lastPath);
        MessageCapture boxes;
        // Evaluated from left to right: each step needs the one before it, and the box count comes
        // last so that it covers all three.
        if (run->openFile() || run->loadAllRunData() || run->recalculate(false) != 0 || boxes.count() != 0)
            return nullptr;
        return run;
    }

private slots:
    void initTestCase()
    {
        m_home = std::make_unique<TestUtil::TemporaryHome>();
        m_schema = std::make_unique<RecalcTestSchema>();
        QVERIFY(m_dir.isValid());
        Units::init();
        MySettings::instance();
        deviceProfile.setDeviceCode(1);
        channels.initChannels();
    }

    void init()
    {
        // QtTest calls init() before each data row too, so a mode or rate changed by one row does
        // not carry over into the next.
        MySettings::instance().setValue(QStringLiteral("UserSetting/spinBox_settings_resampleFrequency"), statsRate);
        MySettings::instance().setValue(QStringLiteral("UserSetting/comboBox_settings_powerCorrection"), 0);
        MySettings::instance().setValue(
            QStringLiteral("UserSetting/comboBox_settings_defaultDisplayRangeSelectionMode"), 0);
        RunData::previewMasterKindHook().reset();
    }

    // The hook is static and would otherwise go on answering with the master kind of the last
    // preview() row.
    void cleanup() { RunData::previewMasterKindHook().reset(); }

    void selectionIndexRange_data()
    {
        QTest::addColumn<double>("start");
        QTest::addColumn<double>("end");
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("last");
        // 20 s at 200 Hz: indices 0 to 3999.
        QTest::newRow("inside") << 2.0 << 4.0 << 400 << 800;
        // 2.0049 s times 200 Hz is 400.98, which must give 400: the index is cut, not rounded.
        QTest::newRow("truncated") << 2.0049 << 4.0049 << 400 << 800;
        // 99 s would be index 19800, so the end is held at the last sample, 3999.
        QTest::newRow("end past the run") << 10.0 << 99.0 << 2000 << 3999;
        QTest::newRow("negative start") << -3.0 << 1.0 << 0 << 200;
        // The end, 2 s or index 400, is raised to the start index 1000, which leaves an empty
        // range instead of a reversed one.
        QTest::newRow("end before start") << 5.0 << 2.0 << 1000 << 1000;
        QTest::newRow("both past the run") << 50.0 << 60.0 << 3999 << 3999;
        // Converting NaN to an int has no defined result in C++, so index 0 has to come from an
        // explicit choice.
        QTest::newRow("not a number") << qQNaN() << qQNaN() << 0 << 0;
    }

    void selectionIndexRange()
    {
        QFETCH(double, start);
        QFETCH(double, end);
        QFETCH(int, first);
        QFETCH(int, last);
        auto run = recalculated();
        QVERIFY(run);
        QCOMPARE(run->getSampleCount(), 4000);
        run->setSelection({start, end});
        QCOMPARE(run->getSelectionIndexRange(), qMakePair(first, last));
        // The selected-time channel follows the stored start.
        const QList<double>& selected = RecalcRunWriter::rawValues(*run, ChannelId::selectedTime);
        // Sample 1000 lies at 5 s. With a start of -3 the channel must read 8 there: it uses the
        // start as stored, not the one clamped to index 0. A NaN start has no number to compare.
        if (!selected.isEmpty() && std::isfinite(start))
            QCOMPARE(selected.at(1000), RecalcRunWriter::rawValues(*run, ChannelId::time).at(1000) - start);
    }

    // Peaks over [first, last), the distance over the whole run and the ambient
    // values at the power peak; all of it stored in the run file.
    void statisticsOfSelection()
    {
        auto run = recalculated();
        QVERIFY(run);
        // 1 s to 19 s are the indices 200 to 3800, the bounds of the search loop below.
        run->setSelection({1.0, 19.0});
        run->slot_updateRunInfoStats();

        const QList<double> p = statsFiltered(*run, ChannelId::engineCorrectedPower);
        const QList<double> n = statsFiltered(*run, ChannelId::engineSpeed);
        const QList<double> q = statsFiltered(*run, ChannelId::engineCorrectedTorque);
        const QList<double> v = statsFiltered(*run, ChannelId::dynoSpeed);
        QCOMPARE(p.size(), 4000);
        // Both searches begin at the first selected sample and move on a strictly greater value,
        // so the first of equal maxima wins.
        int peak = 200;
        int torquePeak = 200;
        for (int i = 200; i < 3800; ++i) {
            if (p.at(i) > p.at(peak))
                peak = i;
            if (q.at(i) > q.at(torquePeak))
                torquePeak = i;
        }
        // The pull peaks at 70 % of the run.
        QVERIFY(std::abs(peak - 2800) < 40);
        // The peak indices count from the start of the run, not from the start of the selection.
        QCOMPARE(run->getPeakPowerIndex(), peak);
        QCOMPARE(run->getPeakTorqueIndex(), torquePeak);
        QCOMPARE(statsInfo(*run, RunField_measuredEnginePower), p.at(peak));
        QCOMPARE(statsInfo(*run, RunField_measuredEnginePowerRPM), n.at(peak));
        QCOMPARE(statsInfo(*run, RunField_measuredEngineTorque), q.at(torquePeak));
        QCOMPARE(statsInfo(*run, RunField_selectionLength), 18.0);
        // Distance is the sum of speed times the sample interval of 1/200 s, over all samples and
        // not just the selected ones; values that are not finite add nothing. The rough check is
        // 115 km/h, or 31.94 m/s, times 20 s: about 639 m.
        double distance = 0.0;
        for (double x : v)
            if (std::isfinite(x))
                distance += x;
        QCOMPARE(statsInfo(*run, RunField_distance), distance / statsRate);
        // About the mean of 30 and 200 km/h over 20 s.
        VARNIX_FUZZY_COMPARE_D(statsInfo(*run, RunField_distance), 115.0 / 3.6 * 20.0, 0.01);
        // The last selected index is not part of the peaks.
        VARNIX_FUZZY_COMPARE_D(statsInfo(*run, RunField_peakEngineSpeed), n.at(3799), 1e-12);
        // The ambient values are those of the very sample where power peaks, not a mean over the
        // selection.
        QCOMPARE(statsInfo(*run, RunField_ambientTemperature),
                 statsFiltered(*run, ChannelId::ambientTemperature).at(peak));
        VARNIX_FUZZY_COMPARE_D(statsInfo(*run, RunField_ambientTemperature), 298.15, 1e-6);
        QCOMPARE(statsInfo(*run, RunField_enginePowerCorrectionValue),
                 statsFiltered(*run, ChannelId::ambientCorrectionFactor).at(peak));

        // Read back from the file by a fresh run.
        RunData reopened(m_lastPath);
        QVERIFY(!reopened.openFile());
        // Loads the run info alone, so the numbers have to come from the fields stored in the
        // file.
        QVERIFY(!reopened.loadRunInfo());
        QCOMPARE(statsInfo(reopened, RunField_measuredEnginePower), p.at(peak));
        QCOMPARE(statsInfo(reopened, RunField_distance), distance / statsRate);
    }

    // Over several ranges of samples, each peak is still the first sample of its
    // highest value: ties within a range, across ranges and where two meet; NaN
    // is never one; a channel without a positive value peaks at 0, one without
    // any number is unknown (NaN).
    void peaksOverLongSelections()
    {
        // The argument makes the run long enough for more than two chunks of samples, which the
        // size check below insists on.
        auto run = recalculated(RecalcRunWriter::rollerPull(700.0));
        QVERIFY(run);
        // First index of the second chunk; border - 1 is the last index of the first. Values
        // placed around it show whether the results of separate chunks are merged in the right
        // order.
        const int border = int(Recalculation::ChunkSamples);
        QVERIFY(run->getSampleCount() > 2 * border + 100);
        // Unfiltered, so that the ties stay ties; the setups are the program's, as they were after.
        QList<QPair<ChannelSetup*, double>> filters;
        // Runs on every way out, including the early return of a failed QVERIFY, so later cases
        // find the filter times unchanged.
        const auto restoreFilters = qScopeGuard([&filters] {
            for (const auto& [setup, filter] : std::as_const(filters))
                setup->filter = filter;
        });
        // Notes the filter time, switches the filter off and hands out the raw list for writing.
        // With a filter time of 0 the filtered values equal the raw ones, so the planted numbers
        // can be compared exactly.
        const auto values = [&run, &filters](ChannelId id) -> QList<double>& {
            VectorChannel* channel = run->getVectorChannel(id, 0);
            filters.append({channel->setup, channel->setup->filter});
            channel->setup->filter = 0.0;
            return channel->getRawValuesForWrite();
        };
        const double nan = std::numeric_limits<double>::quiet_NaN();
        QList<double>& power = values(ChannelId::engineCorrectedPower);
        // A tie within the first chunk (300 and 301) and with the third chunk. Index 300 must win.
        power[2 * border + 5] = power[300] = power[301] = 1e9;
        QList<double>& torque = values(ChannelId::engineCorrectedTorque);
        // A tie right across the border: the last sample of the first chunk must win over the
        // first sample of the second.
        torque[border] = torque[border - 1] = 1e9;
        QList<double>& wheel = values(ChannelId::dynoOnWheelsPower);
        // The NaN ends the first chunk, and the tie opens the second. The peak must be at border,
        // neither hidden by the NaN nor moved to it.
        wheel[border - 1] = nan;
        wheel[border] = wheel[border + 1] = 1e9;
        QList<double>& loss = values(ChannelId::dynoLossPower);
        // All values are negative, so the peak and its engine speed are 0. The single NaN must not
        // turn that into an unknown peak.
        loss.fill(-1.0);
        loss[border + 7] = nan;
        QList<double>& road = values(ChannelId::dynoSpeed);
        // Not a single number in the channel: the peak has to be NaN, not 0.
        road.fill(nan);
        // From index 100, ahead of the first planted peak at 300, to index 2 * border + 50, beyond
        // the last one at 2 * border + 5.
        run->setSelection({0.5, (2 * border + 50) / double(statsRate)});
        run->slot_updateRunInfoStats();

        const QPair<int, int> range = run->getSelectionIndexRange();
        const QList<double> n = statsFiltered(*run, ChannelId::engineSpeed);
        // One row per channel. An rpm field equal to the value field means that there is no
        // separate engine speed to compare.
        struct Expected_t
        {
            ChannelId id;
            RunListFieldId value;
            RunListFieldId rpm; // the engine speed at the peak, where stored
            int index;          // -1: 0, -2: unknown
        };
        for (const Expected_t& e :
             {Expected_t{ChannelId::engineCorrectedPower, RunField_measuredEnginePower, RunField_measuredEnginePowerRPM,
                         300},
              Expected_t{ChannelId::engineCorrectedTorque, RunField_measuredEngineTorque,
                         RunField_measuredEngineTorqueRPM, border - 1},
              Expected_t{ChannelId::dynoOnWheelsPower, RunField_measuredWheelPower, RunField_measuredWheelPowerRPM,
                         border},
              Expected_t{ChannelId::dynoLossPower, RunField_peakLossPower, RunField_peakLossPowerRPM, -1},
              Expected_t{ChannelId::dynoSpeed, RunField_peakRoadSpeed, RunField_peakRoadSpeed, -2}}) {
            const QList<double> filtered = statsFiltered(*run, e.id);
            // Handled before the comparison below, which has no index to look up and would take
            // any negative one as an expected 0.
            if (e.index == -2) {
                QVERIFY(std::isnan(statsInfo(*run, e.value)));
                continue;
            }
            QCOMPARE(statsInfo(*run, e.value), e.index < 0 ? 0.0 : filtered.at(e.index));
            if (e.rpm != e.value)
                QCOMPARE(statsInfo(*run, e.rpm), e.index < 0 ? 0.0 : n.at(e.index));
        }
        QCOMPARE(run->getPeakPowerIndex(), 300);
        QCOMPARE(run->getPeakTorqueIndex(), border - 1);
        // The engine speed of the pull rises to the end of this selection.
        int engine = range.first;
        for (int i = range.first; i < range.second; ++i)
            if (n.at(i) > n.at(engine))
                engine = i;
        QCOMPARE(statsInfo(*run, RunField_peakEngineSpeed), n.at(engine));
        // Shows that the search really had to go past the first chunk to find this peak.
        QVERIFY(engine > border);
    }

    // first = last: every peak and its engine speed is 0, the ambient values
    // come from sample 0, distance and selection length are still stored.
    void emptySelectionStatistics()
    {
        auto run = recalculated();
        QVERIFY(run);
        // Both times give index 1000, and since the last index is left out, no sample takes part
        // in the peaks.
        run->setSelection({5.0, 5.0});
        run->slot_updateRunInfoStats();
        for (RunListFieldId id :
             {RunField_measuredEnginePower, RunField_measuredEnginePowerRPM, RunField_measuredEngineTorque,
              RunField_measuredWheelPower, RunField_peakLossPower, RunField_peakRoadSpeed, RunField_peakEngineSpeed})
            QCOMPARE(statsInfo(*run, id), 0.0);
        // The index falls back to 0 although the selection sits at 1000, which is why the ambient
        // values are those of sample 0.
        QCOMPARE(run->getPeakPowerIndex(), 0);
        QCOMPARE(statsInfo(*run, RunField_ambientPressure), statsFiltered(*run, ChannelId::ambientPressure).at(0));
        // The whole run covers about 639 m, so more than 600 shows that the empty selection did
        // not shorten the distance.
        QVERIFY(statsInfo(*run, RunField_distance) > 600.0);
        QCOMPARE(statsInfo(*run, RunField_selectionLength), 0.0);
        // Without a peak speed there is nothing to divide by, so the ratio falls back to 1; the
        // opposite direction gives minus infinity.
        QCOMPARE(run->getEngineSpeedRatioForPeak(700.0), 1.0);
        QCOMPARE(run->getPeakEngineSpeedForRatio(3.0), -std::numeric_limits<double>::infinity());
    }

    // The recalculation ends with the statistics of the stored selection.
    void recalculationStoresStatistics()
    {
        RecalcRunSpec_t spec = RecalcRunWriter::rollerPull();
        auto run = recalculated(spec);
        QVERIFY(run);
        // A new run selects nothing: every peak is 0 until a selection exists.
        run->setSelection({0.0, 20.0});
        // The second pass. The one inside recalculated() ran before a selection existed, so the
        // peaks checked below can only come from this call.
        QCOMPARE(run->recalculate(false), 0);
        VARNIX_FUZZY_COMPARE_D(statsInfo(*run, RunField_measuredWheelPower), 150e3, 0.02);
        QVERIFY(statsInfo(*run, RunField_measuredEnginePower) > 100e3);
        QCOMPARE(run->getPreviewPower().size(), 100);
    }

    // Limits are in SI units and expected times in seconds. Road speed gains 170 km/h in 20 s, so
    // 50 km/h is reached at 20 / 170 * 20 = 2.35 s and 150 km/h at 14.12 s. Engine speed gains
    // 5000 rpm, so 3000 rpm is reached at 4 s. In the falling row the upper limit is passed first,
    // at 5.88 s, and the lower one at 17.65 s. The last sample, 3999, lies at 19.995 s.
    void selectRangeBySpeed_data()
    {
        // 0 selects by engine speed and 1 by road speed. -1 exists in this test alone: it reverses
        // the road speed and then goes on as 1.
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("mode");
        QTest::addColumn<double>("from");
        QTest::addColumn<double>("to");
        QTest::addColumn<double>("start");
        QTest::addColumn<double>("end");
        // Road speed rises linearly from 30 to 200 km/h over 20 s.
        QTest::newRow("road speed, rising")
            << 1 << 0 << 50.0 / 3.6 << 150.0 / 3.6 << 20.0 / 170.0 * 20.0 << 120.0 / 170.0 * 20.0;
        // Engine speed rises from 2000 to 7000 rpm.
        QTest::newRow("engine speed, rising") << 0 << 0 << 3000.0 * M_PI / 30.0 << 6000.0 * M_PI / 30.0 << 4.0 << 16.0;
        // Upper speed above everything: the selection ends at the last sample.
        QTest::newRow("upper speed never reached") << 1 << 0 << 50.0 / 3.6 << 500.0 << 20.0 / 170.0 * 20.0 << 19.995;
        // The speed reversed (falling from 200 to 30 km/h), the part after the peak.
        QTest::newRow("road speed, falling")
            << -1 << 1 << 50.0 / 3.6 << 150.0 / 3.6 << 50.0 / 170.0 * 20.0 << 150.0 / 170.0 * 20.0;
    }

    void selectRangeBySpeed()
    {
        QFETCH(int, kind);
        QFETCH(int, mode);
        QFETCH(double, from);
        QFETCH(double, to);
        QFETCH(double, start);
        QFETCH(double, end);
        MySettings::instance().setValue(
            QStringLiteral("UserSetting/comboBox_settings_defaultDisplayRangeSelectionMode"), mode);
        auto run = recalculated();
        QVERIFY(run);
        if (kind < 0) {
            kind = 1;
            QList<double>& speed = run->getVectorChannel(ChannelId::dynoSpeed, 0)->getRawValuesForWrite();
            std::reverse(speed.begin(), speed.end());
            // The pass leaves the filter's edge undefined; reversed it would lead the run.
            double firstFinite = 0.0;
            for (double x : speed)
                if (std::isfinite(x)) {
                    firstFinite = x;
                    break;
                }
            // Stops at the first finite value, so just the gap at the front is filled; gaps
            // further back stay as they are.
            for (double& x : speed)
                if (!std::isfinite(x))
                    x = firstFinite;
                else
                    break;
        }
        // Created after the recalculation, so it counts the signals of selectRange alone. The new
        // selection and its statistics must be announced once, not separately.
        QSignalSpy vectors(run.get(), &RunData::signal_vectorsChanged);
        MessageCapture boxes;
        run->selectRange(kind, from, to);
        QCOMPARE(boxes.count(), 0);
        QCOMPARE(vectors.count(), 1);
        const QPair<double, double> selection = run->getSelection();
        // 0.05 s is 10 samples, which leaves room for the shift that filtering causes.
        QVERIFY2(std::abs(selection.first - start) < 0.05, qPrintable(QString::number(selection.first)));
        QVERIFY2(std::abs(selection.second - end) < 0.05, qPrintable(QString::number(selection.second)));
        QCOMPARE(statsInfo(*run, RunField_selectionLength), selection.second - selection.first);
    }

    void selectRangeByTimeAndWithoutSpeed()
    {
        auto run = recalculated();
        QVERIFY(run);
        MessageCapture boxes;
        // Kind 2 takes the limits as seconds and stores them unchanged, without searching a
        // channel.
        run->selectRange(2, 2.25, 4.75);
        QCOMPARE(run->getSelection(), qMakePair(2.25, 4.75));
        QCOMPARE(boxes.count(), 0);

        // A road speed of constant 0: a message, the selection stays, the statistics still run.
        QList<double>& speed = run->getVectorChannel(ChannelId::dynoSpeed, 0)->getRawValuesForWrite();
        speed.fill(0.0);
        QSignalSpy vectors(run.get(), &RunData::signal_vectorsChanged);
        run->selectRange(1, 10.0, 20.0);
        QCOMPARE(boxes.count(), 1);
        QCOMPARE(boxes.lastText(), QStringLiteral("No speed data available"));
        QCOMPARE(run->getSelection(), qMakePair(2.25, 4.75));
        // The pull itself covers a distance well above 0, so this 0 shows that the statistics were
        // computed again from the zeroed speed even though the selection was refused.
        QCOMPARE(statsInfo(*run, RunField_distance), 0.0);
        QCOMPARE(vectors.count(), 1);
    }

    void preview_data()
    {
        // The end times aim at the middle between two samples, so floating-point error cannot tip
        // the index: 1.2475 s is 249.5, cut to 249, and 200 to 249 are 50 samples. Likewise 2.2475
        // s gives 449 and 250 samples, and 1.4975 s gives 299 and 100 samples.
        QTest::addColumn<double>("end");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("masterKind");
        // Selections start at 1.0 s, index 200.
        QTest::newRow("50 samples") << 1.2475 << 50 << 0;
        QTest::newRow("250 samples, road speed") << 2.2475 << 250 << 1;
        QTest::newRow("100 samples, time") << 1.4975 << 100 << 2;
    }

    void preview()
    {
        QFETCH(double, end);
        QFETCH(int, count);
        QFETCH(int, masterKind);
        // Set before the run is made, because the recalculation already fills the preview. The
        // value is captured by copy, so the hook does not refer to this function's locals.
        RunData::previewMasterKindHook().set([masterKind] { return masterKind; });
        auto run = recalculated();
        QVERIFY(run);
        run->setSelection({1.0, end});
        const QPair<int, int> range = run->getSelectionIndexRange();
        // The preview counts the last selected index too, unlike the peaks, hence the + 1.
        QCOMPARE(range.second - range.first + 1, count);
        run->updatePreviewData();
        const QList<double>& power = RecalcRunWriter::rawValues(*run, ChannelId::engineCorrectedPower);
        const ChannelId masterId = masterKind == 1 ? ChannelId::dynoSpeed
            : masterKind == 2                      ? ChannelId::time
                                                   : ChannelId::engineSpeed;
        const QList<double>& master = RecalcRunWriter::rawValues(*run, masterId);
        QCOMPARE(run->getPreviewPower().size(), 100);
        QCOMPARE(run->getPreviewMasterKind(), masterKind);
        for (int j = 0; j < 100; ++j) {
            // The preview has 100 points whatever the selection; with fewer samples the rest is
            // NaN instead of a repeated value.
            if (j >= count) {
                QVERIFY(std::isnan(run->getPreviewPower().at(j)));
                QVERIFY(std::isnan(run->getPreviewMaster().at(j)));
                continue;
            }
            // Above 100 samples the preview picks evenly spread ones: with 250, point 1 is 2.5,
            // cut to 2, so index 202, and point 99 is index 447. Up to 100 samples are taken one
            // by one.
            const int index = count > 100 ? 200 + int(double(j) * count / 100.0) : 200 + j;
            QCOMPARE(run->getPreviewPower().at(j), power.at(index));
            QCOMPARE(run->getPreviewMaster().at(j), master.at(index));
        }
        // The runs table reads it back from the file.
        RunData reopened(m_lastPath);
        QVERIFY(!reopened.openFile());
        reopened.loadPreviewData();
        // A tolerance of 0: the file must give back the same numbers, not merely close ones.
        VARNIX_FUZZY_COMPARE(reopened.getPreviewPower(), run->getPreviewPower(), 0.0);
        VARNIX_FUZZY_COMPARE(reopened.getPreviewTorque(), run->getPreviewTorque(), 0.0);
        VARNIX_FUZZY_COMPARE(reopened.getPreviewMaster(), run->getPreviewMaster(), 0.0);
        QCOMPARE(reopened.getPreviewMasterKind(), masterKind);
    }

    // The ratio for a peak engine speed and the peak for a ratio undo each other.
    void engineSpeedRatio()
    {
        auto run = recalculated();
        QVERIFY(run);
        run->setSelection({1.0, 19.0});
        // Worked through: at 19 s the road speed is 30 + 170 * 0.95 = 191.5 km/h or 53.19 m/s.
        // Divided by 0.25 m that is 212.8 rad/s, and times 2.5 it is about 532 rad/s.
        const double peak = run->getPeakEngineSpeedForRatio(2.5);
        // Road speed peaks at the selection's end: 200 km/h on a 0.25 m roller radius.
        VARNIX_FUZZY_COMPARE_D(peak, (30.0 + 170.0 * 0.95) / 3.6 / 0.25 * 2.5, 0.01);
        VARNIX_FUZZY_COMPARE_D(run->getEngineSpeedRatioForPeak(peak), 2.5, 1e-9);
    }

    void lossModel_data()
    {
        QTest::addColumn<int>("activeSetup");
        QTest::addColumn<QVariantList>("general");
        QTest::addColumn<QVariantList>("setup2");
        QTest::addColumn<bool>("expected");
        // Both lists are read as coefficients of which one non-zero entry is enough. NaN counts as
        // well, since it does not compare equal to 0.
        const QVariantList zeros{0.0, 0.0, 0.0};
        const QVariantList some{0.0, 1.5};
        QTest::newRow("all zero") << -1 << zeros << zeros << false;
        QTest::newRow("general model") << -1 << some << zeros << true;
        QTest::newRow("NaN counts") << -1 << QVariantList{0.0, qQNaN()} << zeros << true;
        // With setup 2 active its own model decides, so a general model that is set must not make
        // the result true. -1 stands for no active setup.
        QTest::newRow("active setup ignores general") << 2 << some << zeros << false;
        QTest::newRow("active setup model") << 2 << zeros << some << true;
    }

    void lossModel()
    {
        QFETCH(int, activeSetup);
        QFETCH(QVariantList, general);
        QFETCH(QVariantList, setup2);
        QFETCH(bool, expected);
        auto run = recalculated();
        QVERIFY(run);
        run->setDynoSetting(IdActiveSetup, activeSetup, 0);
        run->setDynoSetting(IdInternalLossModel, general, 0);
        run->setDynoSetting(IdSetupInternalLossModel, setup2, 2);
        // Clears the model of each of the four rollers, so that the result depends on the general
        // and setup lists alone.
        for (int roller = 0; roller < 4; ++roller)
            run->setDynoSetting(IdRollerInternalLossModel, QVariantList{0.0}, roller);
        QCOMPARE(run->hasLossModel(), expected);
    }
};

VARNIX_TEST_MAIN(TestRunStatistics)
#include "tst_runstats.moc"

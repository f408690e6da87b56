#include "runs/recalculation/LoadCellsAndControllers.h"

#include "channels/ChannelId.h"
#include "runs/RunData.h"
#include "runs/VectorChannel.h"
#include "lib/signal/Resample.h"
#include "runs/recalculation/FilterTasks.h"
#include "runs/recalculation/SampleBuffers.h"

#include <QDebug>

#include <cmath>
#include <cstring>

namespace {

constexpr int LoadCellDirectionAuto = 0;
constexpr int LoadCellDirectionReverse = 2;

// Values of one field of every record of a kind, read from the raw records.
template<typename T>
QList<QList<double>> controllerFieldSeries(const RunFrames& frames, int kind, int count, double scale)
{
    const qsizetype n = frames.count(kind);
    const qsizetype recordSize = RunFrames::recordSize(kind);
    const int fields = int(recordSize / qsizetype(sizeof(T)));
    const int used = qBound(0, count, fields);
    const auto* bytes = static_cast<const char*>(frames.rawData(kind));
    QList<QList<double>> series(used);
    for (int k = 0; k < used; ++k) {
        QList<double>& values = series[k];
        Recalculation::allocateSamples(values, n);
        for (qsizetype j = 0; j < n; ++j) {
            T v;
            std::memcpy(&v, bytes + j * recordSize + k * qsizetype(sizeof(T)), sizeof(T));
            values[j] = double(v) / scale;
        }
    }
    return series;
}

} // namespace

namespace Recalculation {

int decodeLoadCells(RunData& run)
{
    const RunFrames& frames = run.getFrames();
    const bool v2 = !frames.loadCellV2.isEmpty();
    if (!v2 && frames.loadCell.isEmpty()) {
        qDebug().noquote() << Q_FUNC_INFO << "no load cell data";
        return -1;
    }
    const int kind = v2 ? Frame_loadCellV2 : Frame_loadCell;
    const qsizetype n = frames.count(kind);
    QList<double> times;
    run.generateTimeVector(kind, int(n), &times);

    const int rate = run.sampleRate();
    const double frameRate = frames.samplingFrequency[kind];
    const int cells = qBound(0, run.getDeviceProfile().loadCells, 4);
    QList<QList<double>> series(cells);
    {
        FilterTasks antiAlias;
        for (int c = 0; c < cells; ++c) {
            const double a = run.getDynoSettingDouble(IdLoadCellA, c, 0.0);
            const double b = run.getDynoSettingDouble(IdLoadCellB, c, 0.0);
            QList<double>& values = series[c];
            allocateSamples(values, n);
            if (v2) {
                for (qsizetype j = 0; j < n; ++j)
                    values[j] = a * double(frames.loadCellV2.at(j).data[c]) + b;
            } else {
                // The converter value is unsigned.
                for (qsizetype j = 0; j < n; ++j)
                    values[j] = a * double(frames.loadCell.at(j).data[c]) + b;
            }
            antiAlias.lowPass(&values, frameRate, rate / 4.0);
        }
    }
    run.addResampledChannels(int(ChannelId::loadCellValue), times, series);
    run.lowPassInParallel(int(ChannelId::loadCellValue), IdLoadCellFilter);

    const int rollers = qMax(0, run.getDeviceProfile().rollers);
    VectorChannel* first = run.getVectorChannel(ChannelId::loadCellValue, 0);
    const int count = first ? first->sampleCount() : run.getSampleCount();
    const QList<VectorChannel*> torques
        = run.createVectorChannels(int(ChannelId::rollerBrakesTorque), rollers, count, run.getTimeChannel());

    for (int r = 0; r < rollers; ++r) {
        VectorChannel* torque = torques.at(r);
        if (!torque)
            continue;
        QList<double>& sum = torque->getRawValuesForWrite();
        sum.fill(0.0);
        for (int c = 0; c < cells; ++c) {
            if (run.getDynoSetting(IdLoadCellRoller, c, c / 2 + 1).toInt() - 1 != r)
                continue;
            VectorChannel* cell = run.getVectorChannel(ChannelId::loadCellValue, c);
            if (!cell)
                continue;
            const int direction = run.getDynoSetting(IdLoadCellDirection, c, LoadCellDirectionAuto).toInt();
            const QList<double>& values = cell->getRawValues();
            const qsizetype m = qMin(values.size(), sum.size());
            for (qsizetype j = 0; j < m; ++j) {
                if (direction == LoadCellDirectionAuto)
                    sum[j] += std::abs(values.at(j));
                else if (direction == LoadCellDirectionReverse)
                    sum[j] -= values.at(j);
                else
                    sum[j] += values.at(j);
            }
        }
    }
    return 0;
}

void decodeOutputFrames(RunData& run, int frameKind, int count, int channelId)
{
    const qsizetype n = run.getFrames().count(frameKind);
    if (n == 0)
        return;
    QList<double> times;
    run.generateTimeVector(frameKind, int(n), &times);
    run.addResampledChannels(channelId, times, controllerFieldSeries<quint8>(run.getFrames(), frameKind, count, 255.0));
}

void decodeSetpointFrames(RunData& run, int frameKind, int count, int channelId)
{
    const qsizetype n = run.getFrames().count(frameKind);
    if (n == 0)
        return;
    QList<double> times;
    run.generateTimeVector(frameKind, int(n), &times);
    run.addResampledChannels(channelId, times, controllerFieldSeries<float>(run.getFrames(), frameKind, count, 1.0));
}

void decodeControllerFrames(RunData& run)
{
    const DeviceProfile& profile = run.getDeviceProfile();
    // Analog-in controllers: the profile's controller count, never more than a record holds.
    decodeOutputFrames(run, Frame_accController, profile.rollers, int(ChannelId::accControllerOutput));
    decodeOutputFrames(run, Frame_speedController, profile.rollers, int(ChannelId::speedControllerOutput));
    decodeOutputFrames(run, Frame_torqueController, profile.loadCells, int(ChannelId::torqueControllerOutput));
    decodeOutputFrames(run, Frame_ainController, profile.analogInControllers, int(ChannelId::ainControllerOutput));
    decodeSetpointFrames(run, Frame_accControllerSP, profile.rollers, int(ChannelId::accControllerSP));
    decodeSetpointFrames(run, Frame_speedControllerSP, profile.rollers, int(ChannelId::speedControllerSP));
    decodeSetpointFrames(run, Frame_torqueControllerSP, profile.loadCells, int(ChannelId::torqueControllerSP));
    decodeSetpointFrames(run, Frame_ainControllerSP, profile.analogInControllers, int(ChannelId::ainControllerSP));
}

int decodePidDetails(RunData& run)
{
    const RunFrames& frames = run.getFrames();
    const bool v1 = !frames.pidDetails.isEmpty();
    if (!v1 && frames.pidDetailsV2.isEmpty())
        return -1;
    const int kind = v1 ? Frame_pidDetails : Frame_pidDetailsV2;
    const qsizetype n = frames.count(kind);
    QList<double> times;
    run.generateTimeVector(kind, int(n), &times);

    constexpr double intScale = 32767.0;
    QList<double> e, ff, p, i, dFast, dSlow, dd, out;
    allocateSamples({&e, &ff, &p, &i, &dSlow, &dd, &out}, n);
    if (v1) {
        for (qsizetype j = 0; j < n; ++j) {
            const pidDetailsFrame_t& r = frames.pidDetails.at(j);
            e[j] = r.e;
            ff[j] = r.ff / intScale;
            p[j] = r.p / intScale;
            i[j] = r.i / intScale;
            dSlow[j] = r.d / intScale;
            dd[j] = r.dd / intScale;
            out[j] = r.out / intScale;
        }
    } else {
        allocateSamples(dFast, n);
        for (qsizetype j = 0; j < n; ++j) {
            const pidDetailsFrameV2_t& r = frames.pidDetailsV2.at(j);
            e[j] = r.e;
            ff[j] = r.ff / intScale;
            p[j] = r.p / intScale;
            i[j] = r.i / intScale;
            dSlow[j] = r.dSlow / intScale;
            dd[j] = r.dd / intScale;
            out[j] = r.out / intScale;
            dFast[j] = r.dFast / intScale;
        }
    }
    // The first layout has no fast derivative.
    QList<QPair<ChannelId, const QList<double>*>> series = {{ChannelId::pidDetailsE, &e},
                                                            {ChannelId::pidDetailsFF, &ff},
                                                            {ChannelId::pidDetailsP, &p},
                                                            {ChannelId::pidDetailsI, &i}};
    if (!v1)
        series.append({ChannelId::pidDetailsDFast, &dFast});
    series += {{ChannelId::pidDetailsDSlow, &dSlow}, {ChannelId::pidDetailsDD, &dd}, {ChannelId::pidDetailsOUT, &out}};
    // One channel each, made in this order; the resampling of all of them side by side.
    QList<QPair<const QList<double>*, QList<double>*>> jobs;
    for (const auto& s : std::as_const(series)) {
        const QList<VectorChannel*> list
            = run.createVectorChannels(int(s.first), 1, run.getSampleCount(), run.getTimeChannel());
        if (VectorChannel* channel = list.value(0))
            jobs.append({s.second, &channel->getRawValuesForWrite()});
    }
    const double rate = double(run.sampleRate());
    const int samples = run.getSampleCount();
    forEachInParallel(jobs, [&times, rate, samples](const QPair<const QList<double>*, QList<double>*>& job) {
        resample(&times, job.first, job.second, rate, samples, 1);
    });
    return 0;
}

} // namespace Recalculation

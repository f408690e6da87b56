/*
 * Turns load cell, controller and PID detail records into channels on the run's sample base. Load
 * cell work can begin early: prefetchLoadCells() starts it on the thread pool, and
 * decodeLoadCells() takes over the results that still match its records and settings, computes the
 * rest and sums the cells into a brake torque per roller. Controller and PID channels are created
 * at once, but their values are only computed when one of them is read. Throughout, settings are
 * read and channels created by the calling code, while the deferred work gets plain values and
 * pointers to the lists it fills.
 */
#include "runs/recalculation/LoadCellsAndControllers.h"

#include "channels/ChannelId.h"
#include "runs/RunData.h"
#include "runs/VectorChannel.h"
#include "lib/signal/Resample.h"
#include "lib/signal/ZeroPhaseLowPass.h"
#include "runs/recalculation/PoolTask.h"
#include "runs/recalculation/RecalculationStages.h"
#include "runs/recalculation/SampleBuffers.h"
#include "runs/recalculation/SampleNumerics.h"

#include <QDebug>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <numeric>

namespace {

// How a cell enters its roller's sum: automatic adds the magnitude, reverse subtracts the value,
// and any other setting adds it as it is. A value of -5 thus contributes 5, 5 or -5.
constexpr int LoadCellDirectionAuto = 0;
constexpr int LoadCellDirectionReverse = 2;

// One field of every record of a kind, resampled into a channel: read from the
// raw records (which stay as they are for the whole pass) into a list of its own.
template<typename T>
void resampleControllerField(const char* bytes, qsizetype n, qsizetype recordSize, int field, double scale,
                             const QList<double>& times, QList<double>* out, double rate, int samples)
{
    QList<double> values;
    Recalculation::allocateSamplesForOverwrite(values, n);
    double* v = values.data();
    for (qsizetype j = 0; j < n; ++j) {
        T x;
        // Copying the bytes avoids any alignment demand on the record. With 16-byte records of
        // floats, field 2 of record 3 is read from byte 3 * 16 + 2 * 4 = 56.
        std::memcpy(&x, bytes + j * recordSize + field * qsizetype(sizeof(T)), sizeof(T));
        v[j] = double(x) / scale;
    }
    Recalculation::resampleInto(times, values, out, rate, samples, 1);
}

// The channels of the first `count` fields of a controller frame kind. No
// later stage reads them: the kind's time vector and the fields' values (side
// by side) are made when one of them is first read.
template<typename T> void decodeControllerFields(RunData& run, int frameKind, int count, int channelId, double scale)
{
    const RunFrames& frames = run.getFrames();
    const qsizetype n = frames.count(frameKind);
    if (n == 0)
        return;
    const qsizetype recordSize = RunFrames::recordSize(frameKind);
    // Limits the fields to those that fit whole into a record, so no read runs into the next one:
    // an 8-byte record holds two floats, and a count of 4 becomes 2. A negative count becomes 0.
    const int used = qBound(0, count, int(recordSize / qsizetype(sizeof(T))));
    const QList<VectorChannel*> list = run.createVectorChannels(channelId, used, 0, run.getTimeChannel());
    const auto* bytes = static_cast<const char*>(frames.rawData(frameKind));
    const double rate = double(run.sampleRate());
    const int samples = run.getSampleCount();
    // Keeps the field number beside its list, so that a channel that could not be made is skipped
    // without shifting the fields after it.
    QList<QPair<int, QList<double>*>> fields;
    for (int k = 0; k < list.size(); ++k)
        if (VectorChannel* channel = list.at(k))
            fields.append({k, &channel->getRawValuesForWrite()});
    if (fields.isEmpty())
        return;
    const RunData* source = &run;
    // The outer lambda copies its captures, but bytes and source still point into the run, so the
    // records must stay in place until the values are read. The inner lambda borrows times by
    // reference, which relies on forEachInParallel() having finished when it returns.
    run.computeWhenRead(list, [=] {
        QList<double> times;
        source->generateTimeVector(frameKind, int(n), &times);
        Recalculation::forEachInParallel(fields, [&](const QPair<int, QList<double>*>& field) {
            resampleControllerField<T>(bytes, n, recordSize, field.first, scale, times, field.second, rate, samples);
        });
    });
}

// One load cell's values: its records scaled, filtered against aliasing at
// the frame rate, resampled onto the run's samples and filtered (into *out).
template<class Records>
void computeCell(const Records& records, qsizetype n, double frameRate, int index, double a, double b,
                 const QList<double>& times, int rate, int samples, double cutoff, QList<double>* out)
{
    QList<double> values;
    Recalculation::allocateSamplesForOverwrite(values, n);
    // The converter value of the first kind is unsigned.
    for (qsizetype j = 0; j < n; ++j)
        values[j] = a * double(records.at(j).data[index]) + b;
    // Must come before the resampling, because frequencies folded down by it cannot be filtered
    // out afterwards. The cutoff is half the highest frequency the run rate can carry: 250 for a
    // rate of 1000, where that limit is 500.
    if (!values.isEmpty())
        zeroPhaseLowPassInPlace(&values, frameRate, rate / 4.0);
    Recalculation::resampleInto(times, values, out, double(rate), samples, 1);
    // The user's filter setting applies here, on the resampled values, so it is given the run rate
    // and not the frame rate.
    if (!out->isEmpty())
        zeroPhaseLowPass4InPlace(out, double(rate), cutoff);
}

} // namespace

namespace Recalculation {

// The load cells' values begun on the pool while the frames were read, with
// the frames' identity and the settings they came from.
struct LoadCellsBegun_t
{
    int kind = -1;
    // Only compared as an address to recognise the same records again; the values are read through
    // the lists below.
    const void* records = nullptr;
    qsizetype n = 0;
    int frameRate = 0;
    int rate = 0;
    int samples = 0;
    // Own references to the records decoded.
    QList<loadCellFrame_t> recordsV1;
    QList<loadCellFrameV2_t> recordsV2;
    struct Cell_t
    {
        double a = 0.0;
        double b = 0.0;
        double cutoff = 0.0;
        QList<double> values;
    };
    int cells = 0;
    std::array<Cell_t, 4> cell;

    // Each parallel call writes only the Cell_t of its own index and reads the rest, so no lock is
    // needed. The other members must not change once the task has been spawned.
    void compute()
    {
        QList<double> times;
        frameTimes(times, n, frameRate);
        QList<int> indices(cells);
        std::iota(indices.begin(), indices.end(), 0);
        forEachInParallel(indices, [this, &times](int c) {
            Cell_t& out = cell[size_t(c)];
            if (kind == Frame_loadCellV2)
                computeCell(recordsV2, n, frameRate, c, out.a, out.b, times, rate, samples, out.cutoff, &out.values);
            else
                computeCell(recordsV1, n, frameRate, c, out.a, out.b, times, rate, samples, out.cutoff, &out.values);
        });
    }
};

// Handle on work begun early; when its last holder lets go, the destructor cancels the task. The
// task's function owns a reference to begun and not to this struct, so there is no ownership cycle
// and the data outlives the handle for as long as the function needs it.
struct LoadCellPrefetch_t
{
    std::shared_ptr<LoadCellsBegun_t> begun;
    std::shared_ptr<PoolTask> task;

    ~LoadCellPrefetch_t()
    {
        if (task)
            task->cancel();
    }
};

// Starts computing the cell values from the settings map and the frames alone, without a RunData
// object. Returns null when there is nothing to start: no records, or a cell count, rate, sample
// count or frame rate that is not positive. decodeLoadCells() then computes all cells itself.
std::shared_ptr<LoadCellPrefetch_t> prefetchLoadCells(const QMap<QString, QVariant>& settings, const RunFrames& frames,
                                                      int cells, int rate, int samples)
{
    const bool v2 = !frames.loadCellV2.isEmpty();
    const int kind = v2 ? Frame_loadCellV2 : Frame_loadCell;
    if ((!v2 && frames.loadCell.isEmpty()) || cells < 1 || rate < 1 || samples < 1
        || !(frames.samplingFrequency[kind] > 0))
        return nullptr;
    auto begun = std::make_shared<LoadCellsBegun_t>();
    begun->kind = kind;
    begun->records = frames.rawData(kind);
    begun->n = frames.count(kind);
    begun->frameRate = frames.samplingFrequency[kind];
    begun->rate = rate;
    begun->samples = samples;
    // The list copy shares its storage with the frames, so it costs little and keeps the records
    // alive for the task. If the frames' list is written to later, it detaches and leaves these
    // records unchanged.
    if (v2)
        begun->recordsV2 = frames.loadCellV2;
    else
        begun->recordsV1 = frames.loadCell;
    begun->cells = qMin(cells, 4);
    // The defaults have to equal those in decodeLoadCells(). With a different default, an unset
    // setting would fail the comparison there and the work done here would be thrown away.
    for (int c = 0; c < begun->cells; ++c) {
        LoadCellsBegun_t::Cell_t& cell = begun->cell[size_t(c)];
        cell.a = RunData::dynoSettingIn(settings, IdLoadCellA, c, 0.0).toDouble();
        cell.b = RunData::dynoSettingIn(settings, IdLoadCellB, c, 0.0).toDouble();
        cell.cutoff = RunData::dynoSettingIn(settings, IdLoadCellFilter, c, double(rate)).toDouble();
    }
    auto prefetch = std::make_shared<LoadCellPrefetch_t>();
    prefetch->begun = begun;
    // The longest chain of the pass, which its first waits wait for.
    prefetch->task = PoolTask::spawn([begun] { begun->compute(); }, WaitedWorkPriority);
    return prefetch;
}

// Creates the channels now and leaves their values to the function handed to deferToPass(), so the
// lists are not filled by the mere return of 0. Without records it returns -1 before creating a
// channel. When both record kinds are present, the second one is used.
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

    const int rate = run.sampleRate();
    const double frameRate = frames.samplingFrequency[kind];
    const int cells = qBound(0, run.getDeviceProfile().loadCells, 4);
    const int samples = run.getSampleCount();

    // Settings and channels here; each cell's scaling, anti-alias filter,
    // resampling and filter, then the rollers' sums, on the pass's thread pool.
    struct Cell_t
    {
        int index;
        double a;
        double b;
        double cutoff;
        QList<double>* values;
        int roller;
        int direction;
        // Its values were begun while the frames were read, from these settings.
        bool begun;
    };
    std::shared_ptr<LoadCellPrefetch_t> prefetch = run.takeLoadCellPrefetch();
    const LoadCellsBegun_t* begun = prefetch ? prefetch->begun.get() : nullptr;
    // Work begun early counts only if it came from these very records at the same rates and
    // length; otherwise it is ignored and each cell is computed below.
    if (begun
        && (begun->kind != kind || begun->records != frames.rawData(kind) || begun->n != n
            || begun->frameRate != frames.samplingFrequency[kind] || begun->rate != rate || begun->samples != samples))
        begun = nullptr;
    QList<Cell_t> cellJobs;
    const QList<VectorChannel*> cellChannels
        = run.createVectorChannels(int(ChannelId::loadCellValue), cells, 0, run.getTimeChannel());
    for (int c = 0; c < cells; ++c) {
        Cell_t cell;
        cell.index = c;
        cell.a = run.getDynoSettingDouble(IdLoadCellA, c, 0.0);
        cell.b = run.getDynoSettingDouble(IdLoadCellB, c, 0.0);
        VectorChannel* channel = cellChannels.value(c);
        cell.values = channel ? &channel->getRawValuesForWrite() : nullptr;
        cell.cutoff = run.getDynoSetting(IdLoadCellFilter, c, double(rate)).toDouble();
        // The setting numbers rollers from 1, the code from 0. Unset, cells 0 and 1 go to roller 0
        // and cells 2 and 3 to roller 1. A setting of 0 gives -1, which matches no roller, so that
        // cell has its own channel but enters no sum.
        cell.roller = run.getDynoSetting(IdLoadCellRoller, c, c / 2 + 1).toInt() - 1;
        cell.direction = run.getDynoSetting(IdLoadCellDirection, c, LoadCellDirectionAuto).toInt();
        const LoadCellsBegun_t::Cell_t* ahead = begun && c < begun->cells ? &begun->cell[size_t(c)] : nullptr;
        // Decided for each cell separately, so changing one cell's scaling or filter costs only
        // that cell's early result. Cells beyond those begun early are computed as well.
        cell.begun
            = ahead && sameBits(ahead->a, cell.a) && sameBits(ahead->b, cell.b) && sameBits(ahead->cutoff, cell.cutoff);
        cellJobs.append(cell);
    }

    const int rollers = qMax(0, run.getDeviceProfile().rollers);
    // Every cell's channel is resampled onto the run's samples.
    const int count = cellChannels.value(0) ? samples : run.getSampleCount();
    const QList<VectorChannel*> torques
        = run.createVectorChannels(int(ChannelId::rollerBrakesTorque), rollers, 0, run.getTimeChannel());
    QList<QList<double>*> sums;
    for (int r = 0; r < torques.size(); ++r) {
        VectorChannel* torque = torques.at(r);
        const bool hasCell = std::any_of(cellJobs.cbegin(), cellJobs.cend(),
                                         [r](const Cell_t& cell) { return cell.roller == r && cell.values; });
        // A roller no cell measures has no torque: zeros, not a sum.
        if (torque && !hasCell)
            shareZeros(torque->getRawValuesForWrite(), count);
        // A null entry keeps the list index equal to the roller number, and the summing skips it.
        sums.append(torque && hasCell ? &torque->getRawValuesForWrite() : nullptr);
    }

    const RunData* source = &run;
    // When no cell can use the early work, letting go of it here avoids waiting for it in the
    // deferred function. The plain pointer begun may be left dangling by this and must not be used
    // further down.
    if (!std::any_of(cellJobs.cbegin(), cellJobs.cend(), [](const Cell_t& cell) { return cell.begun; }))
        prefetch.reset();
    // The jobs and list pointers are copied in, since this function may have returned by the time
    // they are used. The frames are captured by reference and source is a plain pointer, so the
    // run has to outlive the deferred work. The copied prefetch keeps the early values alive until
    // they are moved out.
    deferToPass(run, [source, &frames, v2, kind, n, frameRate, rate, samples, cellJobs, sums, count, prefetch] {
        // Has to come before any early value is touched, as the task may still be writing them.
        if (prefetch)
            prefetch->task->finish();
        QList<double> times;
        // The time vector is needed only for cells computed here; if all were begun early it stays
        // empty and unused.
        if (std::any_of(cellJobs.cbegin(), cellJobs.cend(),
                        [](const Cell_t& cell) { return cell.values && !cell.begun; }))
            source->generateTimeVector(kind, int(n), &times);
        forEachInParallel(cellJobs, [&](const Cell_t& cell) {
            if (!cell.values)
                return;
            // Moving hands the finished list over without copying its samples and leaves the early
            // one behind as spent. That works because each cell index occurs in just one job.
            if (cell.begun)
                *cell.values = std::move(prefetch->begun->cell[size_t(cell.index)].values);
            else if (v2)
                computeCell(frames.loadCellV2, n, frameRate, cell.index, cell.a, cell.b, times, rate, samples,
                            cell.cutoff, cell.values);
            else
                computeCell(frames.loadCell, n, frameRate, cell.index, cell.a, cell.b, times, rate, samples,
                            cell.cutoff, cell.values);
        });
        // The sums read the cell channels, so they can only start after the parallel step above
        // has filled them all.
        for (int r = 0; r < sums.size(); ++r) {
            if (!sums.at(r))
                continue;
            QList<double>& sum = *sums.at(r);
            // The cells are added onto this list, so it has to start out as zeros; the variant for
            // overwriting would not do here.
            allocateSamples(sum, count);
            for (const Cell_t& cell : cellJobs) {
                if (cell.roller != r || !cell.values)
                    continue;
                const QList<double>& values = *cell.values;
                // Bounds the loop by the shorter list, so an empty cell list adds nothing to the
                // torque.
                const qsizetype m = qMin(values.size(), sum.size());
                for (qsizetype j = 0; j < m; ++j) {
                    // Two cells of one roller reading 30 and -20 give 50 when both are automatic.
                    // With the second one reversed the sum is also 50, and with plain addition it
                    // is 10.
                    if (cell.direction == LoadCellDirectionAuto)
                        sum[j] += std::abs(values.at(j));
                    else if (cell.direction == LoadCellDirectionReverse)
                        sum[j] -= values.at(j);
                    else
                        sum[j] += values.at(j);
                }
            }
        }
    });
    return 0;
}

// Outputs are stored as one byte per field and become fractions from 0 to 1: 255 gives 1.0 and 51
// gives 0.2.
void decodeOutputFrames(RunData& run, int frameKind, int count, int channelId)
{
    decodeControllerFields<quint8>(run, frameKind, count, channelId, 255.0);
}

// Setpoints are stored as floats already in their final scale, so the divisor of 1 leaves them
// unchanged.
void decodeSetpointFrames(RunData& run, int frameKind, int count, int channelId)
{
    decodeControllerFields<float>(run, frameKind, count, channelId, 1.0);
}

// The calls do not depend on each other. A kind without records returns early and creates no
// channels, so a run may end up with only some of these. Torque controllers are counted by load
// cells, not by rollers.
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

// Returns -1 when neither layout has records. If both do, the first layout is used, the reverse of
// the preference in decodeLoadCells().
int decodePidDetails(RunData& run)
{
    const RunFrames& frames = run.getFrames();
    const bool v1 = !frames.pidDetails.isEmpty();
    if (!v1 && frames.pidDetailsV2.isEmpty())
        return -1;
    const int kind = v1 ? Frame_pidDetails : Frame_pidDetailsV2;
    const qsizetype n = frames.count(kind);

    // One channel each, made here in this order; the values when one of them is first read.
    QList<ChannelId> ids
        = {ChannelId::pidDetailsE, ChannelId::pidDetailsFF, ChannelId::pidDetailsP, ChannelId::pidDetailsI};
    // The first layout has no fast derivative.
    if (!v1)
        ids.append(ChannelId::pidDetailsDFast);
    // The order of ids must stay the same as that of series further down, because values and
    // channels are paired by position alone.
    ids += {ChannelId::pidDetailsDSlow, ChannelId::pidDetailsDD, ChannelId::pidDetailsOUT};
    QList<QList<double>*> outs;
    QList<VectorChannel*> made;
    for (ChannelId id : std::as_const(ids)) {
        const QList<VectorChannel*> list = run.createVectorChannels(int(id), 1, 0, run.getTimeChannel());
        VectorChannel* channel = list.value(0);
        // A channel that was not made leaves a null entry, so the later ones keep their positions.
        outs.append(channel ? &channel->getRawValuesForWrite() : nullptr);
        made.append(channel);
    }
    const double rate = double(run.sampleRate());
    const int samples = run.getSampleCount();
    const RunData* source = &run;
    run.computeWhenRead(made, [source, &frames, v1, kind, n, outs, rate, samples] {
        QList<double> times;
        source->generateTimeVector(kind, int(n), &times);
        // Divides every field except e, which is stored unscaled. A stored 32767 becomes 1.0 and
        // -32767 becomes -1.0.
        constexpr double intScale = 32767.0;
        QList<double> e, ff, p, i, dFast, dSlow, dd, out;
        allocateSamplesForOverwrite({&e, &ff, &p, &i, &dSlow, &dd, &out}, n);
        if (v1) {
            for (qsizetype j = 0; j < n; ++j) {
                const pidDetailsFrame_t& r = frames.pidDetails.at(j);
                e[j] = r.e;
                ff[j] = r.ff / intScale;
                p[j] = r.p / intScale;
                i[j] = r.i / intScale;
                // The first layout has a single derivative, which goes to the slow derivative's
                // channel.
                dSlow[j] = r.d / intScale;
                dd[j] = r.dd / intScale;
                out[j] = r.out / intScale;
            }
        } else {
            allocateSamplesForOverwrite(dFast, n);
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
        // Mirrors the order of ids: position 4 is the slow derivative for the first layout, but
        // the fast one for the second, which moves the slow one to position 5.
        QList<const QList<double>*> series = {&e, &ff, &p, &i};
        if (!v1)
            series.append(&dFast);
        series += {&dSlow, &dd, &out};
        QList<QPair<const QList<double>*, QList<double>*>> jobs;
        for (qsizetype k = 0; k < series.size() && k < outs.size(); ++k)
            if (outs.at(k))
                jobs.append({series.at(k), outs.at(k)});
        // The jobs point at lists local to this lambda, so all of them have to be finished before
        // it returns.
        forEachInParallel(jobs, [&times, rate, samples](const QPair<const QList<double>*, QList<double>*>& job) {
            resampleInto(times, *job.first, job.second, rate, samples, 1);
        });
    });
    return 0;
}

} // namespace Recalculation

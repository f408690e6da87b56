/*
 * Turns a run's ambient records into four channels: temperature, pressure, humidity and the power
 * correction less 1. Each record is converted first and its correction worked out from the
 * converted air values, the project's engine data and the selected standard. The resulting series
 * are then resampled to the run's rate by work handed to deferToPass, so the channels are created
 * before their values are written.
 */
#include "runs/recalculation/AmbientAndCorrection.h"

#include "channels/ChannelId.h"
#include "lib/Unit.h"
#include "lib/Units.h"
#include "lib/fitting/PowerCorrection.h"
#include "runs/RunData.h"
#include "runs/VectorChannel.h"
#include "runs/recalculation/RecalculationStages.h"
#include "runs/recalculation/SampleBuffers.h"
#include "runs/recalculation/SampleNumerics.h"

#include <QDebug>

#include <cmath>
#include <utility>

namespace Recalculation {

// The boost type is added to a base of 0 or 3, so fuel 3 with boost 2 gives 3 + 2 = 5. A boost
// type other than 1 or 2 leaves the base itself.
int engineTypeFromFuelAndBoost(int fuelType, int boostType)
{
    const bool diesel = fuelType == 2 || fuelType == 3;
    const int base = diesel ? 3 : 0;
    if (boostType == 1)
        return base + 1;
    if (boostType == 2)
        return base + 2;
    return base;
}

namespace {

const char* const powerCorrectionKey = "UserSetting/comboBox_settings_powerCorrection";

} // namespace

int decodeAmbientFrames(RunData& run)
{
    const QList<ambientFrame_t>& records = run.getFrames().ambient;
    const qsizetype n = records.size();
    if (n == 0) {
        qDebug().noquote() << Q_FUNC_INFO << "no ambient frames in run data";
        return -1;
    }
    // An unexpected sampling type is only logged; decoding goes on, as the times below come from
    // each record's own timestamp.
    if (run.getFrames().samplingType[Frame_ambient] != 2)
        qDebug().noquote() << Q_FUNC_INFO << "Wrong generateTimeVector function called";

    const Unit* celsius = Units::getUnit(QuantityTemperature, QStringLiteral("°C"));
    // The offset is negative and is subtracted below, so a recorded 25 becomes 25 + 273.15 =
    // 298.15 K. The fallback must keep that sign.
    const double celsiusOffset = celsius ? celsius->offset : -273.15;

    const int standard = run.passUserSetting(QLatin1String(powerCorrectionKey), 0).toInt();
    const int engineClass = engineTypeFromFuelAndBoost(run.getProjectInfo(ProjectField_engineFuelType, 0).toInt(),
                                                       run.getProjectInfo(ProjectField_engineBoostType, 0).toInt());
    double efficiency = run.getProjectInfo(ProjectField_engineEfficiency, 1.0).toDouble();
    // The correction divides by the efficiency.
    if (!(std::isfinite(efficiency) && efficiency > 0.0)) {
        qDebug().noquote() << Q_FUNC_INFO << "engine efficiency" << efficiency << "unusable, 1 taken";
        efficiency = 1.0;
    }
    const double exponentWeight = run.getProjectInfo(ProjectField_engineCorrectionFactor, 1.0).toDouble();

    QList<double> times(n), temperature(n), pressure(n), humidity(n), correction(n);
    for (qsizetype j = 0; j < n; ++j) {
        const ambientFrame_t& r = records.at(j);
        times[j] = r.timestamp / 1000.0;
        temperature[j] = r.data[1] - celsiusOffset;
        pressure[j] = r.data[0];
        // Percent to a fraction: 45 becomes 0.45.
        humidity[j] = r.data[2] / 100.0;
        // Per record, then interpolated: the factor is not linear in the air values.
        correction[j] = powerCorrectionFactor(temperature[j], pressure[j], humidity[j], unsigned(qMax(0, standard)),
                                              engineClass, efficiency, exponentWeight)
            - 1.0;
    }
    // The channels here, their resampling on the pass's thread pool.
    QList<QPair<QList<double>, QList<double>*>> jobs;
    for (const auto& [id, values] :
         {std::pair{ChannelId::ambientTemperature, &temperature}, std::pair{ChannelId::ambientPressure, &pressure},
          std::pair{ChannelId::ambientHumidity, &humidity},
          std::pair{ChannelId::ambientCorrectionFactor, &correction}}) {
        // Created with no samples; the resampling below fills the list whose pointer goes into the
        // job.
        VectorChannel* channel = run.createVectorChannels(int(id), 1, 0, run.getTimeChannel()).value(0);
        if (channel)
            jobs.append({*values, &channel->getRawValuesForWrite()});
    }
    const double rate = double(run.sampleRate());
    const int samples = run.getSampleCount();
    // The lists are captured by value because the locals may be gone when the work runs. The jobs
    // also hold pointers into the channels, which must still exist then.
    deferToPass(run, [times, jobs, rate, samples] {
        forEachInParallel(jobs, [&times, rate, samples](const QPair<QList<double>, QList<double>*>& job) {
            resampleInto(times, job.first, job.second, rate, samples, 1);
        });
    });
    run.setRunInfo(RunField_enginePowerCorrectionStandard, standard);
    return 0;
}

} // namespace Recalculation

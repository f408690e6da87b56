#include "runs/recalculation/AmbientAndCorrection.h"

#include "app/MySettings.h"
#include "channels/ChannelId.h"
#include "lib/Unit.h"
#include "lib/Units.h"
#include "lib/fitting/PowerCorrection.h"
#include "runs/RunData.h"

#include <QDebug>

#include <cmath>

namespace Recalculation {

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

int currentPowerCorrectionStandard()
{
    return MySettings::instance().value(QStringLiteral("UserSetting/comboBox_settings_powerCorrection"), 0).toInt();
}

int decodeAmbientFrames(RunData& run)
{
    const QList<ambientFrame_t>& records = run.getFrames().ambient;
    const qsizetype n = records.size();
    if (n == 0) {
        qDebug().noquote() << Q_FUNC_INFO << "no ambient frames in run data";
        return -1;
    }
    if (run.getFrames().samplingType[Frame_ambient] != 2)
        qDebug().noquote() << Q_FUNC_INFO << "Wrong generateTimeVector function called";

    const Unit* celsius = Units::getUnit(QuantityTemperature, QStringLiteral("°C"));
    const double celsiusOffset = celsius ? celsius->offset : -273.15;

    const int standard = currentPowerCorrectionStandard();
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
        humidity[j] = r.data[2] / 100.0;
        // Per record, then interpolated: the factor is not linear in the air values.
        correction[j] = powerCorrectionFactor(temperature[j], pressure[j], humidity[j], unsigned(qMax(0, standard)),
                                              engineClass, efficiency, exponentWeight)
            - 1.0;
    }
    run.addResampledChannel(int(ChannelId::ambientTemperature), times, temperature);
    run.addResampledChannel(int(ChannelId::ambientPressure), times, pressure);
    run.addResampledChannel(int(ChannelId::ambientHumidity), times, humidity);
    run.addResampledChannel(int(ChannelId::ambientCorrectionFactor), times, correction);
    run.setRunInfo(RunField_enginePowerCorrectionStandard, standard);
    return 0;
}

} // namespace Recalculation

#include "lib/fitting/PowerCorrection.h"

#include <cmath>
#include <iterator>

namespace {

// Index 0 is the "no correction" row; its values only keep the formula finite.
// The pairs are data: they do not follow one rule per engine type.
constexpr PowerCorrectionStandard_t kStandards[] = {
    {"-", 298.0, 99000.0, {{1, 1}, {1, 1}, {1, 1}, {1, 1}, {1, 1}, {1, 1}, {1, 1}}},
    {"DIN 70020", 293.0, 101325.0, {{1, 0.5}, {1, 0.5}, {1, 0.5}, {0.7, 0.5}, {0.7, 0.5}, {0.7, 0.5}, {1, 1}}},
    {"EC 95-1", 298.0, 99000.0, {{1, 0.7}, {0.7, 1.5}, {1, 0.7}, {1, 0.7}, {0.7, 1.5}, {1, 0.7}, {1, 1}}},
    {"ISO 1585", 298.0, 99000.0, {{1.2, 0.6}, {1.2, 0.6}, {1.2, 0.6}, {1, 0.7}, {0.7, 1.2}, {0.7, 1.2}, {1, 1}}},
    {"JIS D1001", 298.0, 99000.0, {{1, 0.75}, {1, 0.75}, {1, 0.75}, {1, 0.75}, {1, 0.75}, {1, 0.75}, {1, 0.75}}},
    {"SAE J1349", 298.0, 99000.0, {{1, 0.5}, {1, 0.5}, {1, 0.5}, {1, 0.7}, {0.7, 1.2}, {0.7, 1.2}, {1, 1}}},
    {"EEC 80/1269", 298.0, 99000.0, {{1, 0.5}, {1, 0.5}, {1, 0.5}, {1, 0.7}, {0, 0}, {1, 0.7}, {1, 1}}},
    // Pressure 1, temperature 0.5 for every engine (60 °F, 29.92 inHg dry).
    {"SAE J607", 288.706, 101320.75, {{1, 0.5}, {1, 0.5}, {1, 0.5}, {1, 0.5}, {1, 0.5}, {1, 0.5}, {1, 0.5}}},
    {"FOS",
     298.0,
     100301.0,
     {{1.125, 0.8}, {1.125, 0.8}, {1.125, 0.8}, {1.125, 0.8}, {1.125, 0.8}, {1.125, 0.8}, {1.125, 0.8}}},
    {"ECE R85", 298.0, 99000.0, {{1.2, 0.6}, {1.2, 0.6}, {1.2, 0.6}, {1, 0.7}, {0.7, 1.5}, {1, 0.7}, {1, 1}}},
};

constexpr unsigned kStandardCount = unsigned(std::size(kStandards));
constexpr unsigned kDin70020 = 1;

} // namespace

std::span<const PowerCorrectionStandard_t> powerCorrectionStandards()
{
    return kStandards;
}

QStringList powerCorrectionStandardNames()
{
    QStringList names;
    names.reserve(kStandardCount);
    for (const PowerCorrectionStandard_t& standard : kStandards)
        names.append(QString::fromUtf8(standard.name));
    return names;
}

double powerCorrectionFactor(double temperature, double pressure, double humidity, unsigned standard, int engineClass,
                             double efficiency, double engineFactor)
{
    if (standard >= kStandardCount)
        standard = 0;
    const PowerCorrectionStandard_t& row = kStandards[standard];
    const PowerCorrectionExponents_t e = row.byClass[(engineClass >= 0 && engineClass <= 5) ? engineClass : 6];
    if (standard == 0)
        engineFactor = 0.0;

    // Magnus formula over water for the saturation vapour pressure.
    const double t = temperature - 273.15;
    const double ps = 610.78 * std::pow(10.0, 7.5 * t / (t + 237.3));
    // DIN 70020 refers to the total barometric pressure, not to dry air.
    const double pd = (standard == kDin70020) ? pressure : pressure - humidity * ps;

    const double a = std::pow(std::pow(temperature / row.refTemperature, e.n) * std::pow(row.refDryPressure / pd, e.m),
                              engineFactor);
    return (a - (1.0 - efficiency)) / efficiency;
}

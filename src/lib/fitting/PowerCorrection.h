#pragma once

// The power-correction standards and the factor that refers measured engine
// power to the reference air of one of them.

#include <QStringList>

#include <span>

struct PowerCorrectionExponents_t
{
    double m; // pressure
    double n; // temperature
};

// One correction standard. Its index in powerCorrectionStandards() is the
// number runs and settings store.
struct PowerCorrectionStandard_t
{
    // As the settings page, the run lists and the reports show it; never translated.
    const char* name;
    double refTemperature; // K
    double refDryPressure; // Pa
    // Engine classes 0..5, then any other class.
    PowerCorrectionExponents_t byClass[7];
};

// Every standard, index 0 "-" (no correction) first. The one list: the settings
// page's choices and the stored texts are made from it.
std::span<const PowerCorrectionStandard_t> powerCorrectionStandards();
// The names in index order.
QStringList powerCorrectionStandardNames();

// Factor that refers measured engine power to the reference air of a
// correction standard.
//   temperature  intake air temperature in K
//   pressure     ambient (total) pressure in Pa
//   humidity     relative humidity, fraction 0..1
//   standard     index into powerCorrectionStandards(); 0 and anything past
//                the last standard give 1
//   engineClass  0..2 spark ignition (NA, turbo, supercharged),
//                3..5 compression ignition (NA, turbo, supercharged)
//   efficiency   mechanical efficiency of the engine, fraction
//   engineFactor exponent on the whole air-condition ratio (1 = plain ratio)
// Reentrant; no state.
double powerCorrectionFactor(double temperature, double pressure, double humidity, unsigned standard, int engineClass,
                             double efficiency, double engineFactor);

#pragma once

// Factor that refers measured engine power to the reference air of a
// correction standard.
//   temperature  intake air temperature in K
//   pressure     ambient (total) pressure in Pa
//   humidity     relative humidity, fraction 0..1
//   standard     0 "-", 1 "DIN 70020", 2 "EC 95-1", 3 "ISO 1585", 4 "JIS D1001",
//                5 "SAE J1349", 6 "EEC 80/1269", 7 "SAE J607", 8 "FOS", 9 "ECE R85";
//                0 and anything above 9 give 1
//   engineClass  0..2 spark ignition (NA, turbo, supercharged),
//                3..5 compression ignition (NA, turbo, supercharged)
//   efficiency   mechanical efficiency of the engine, fraction
//   engineFactor exponent on the whole air-condition ratio (1 = plain ratio)
// Reentrant; no state.
double powerCorrectionFactor(double temperature, double pressure, double humidity, unsigned standard, int engineClass,
                             double efficiency, double engineFactor);

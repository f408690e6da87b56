#pragma once

#include <QMetaType>
#include <QtGlobal>

class QDebug;

// Physical quantities. The numbers are what files store ("unitType") and what the
// settings store as "quantity": never renumber them.
enum Quantity : qint32 {
    QuantityNone = -1, // no quantity, or "any" where a caller filters by quantity
    QuantityUnitless = 0,
    QuantityTime = 1,
    QuantitySpeed = 2,
    QuantityPower = 3,
    QuantityTorque = 4,
    QuantityPressure = 5,
    QuantityTimingAngle = 6,
    QuantityVoltage = 7,
    QuantityFrequency = 8,
    QuantityTemperature = 9,
    QuantityFraction = 10,
    QuantityRotationalSpeed = 11,
    QuantityRotationalAcceleration = 12,
    QuantityAcceleration = 13,
    QuantityCurrent = 14,
    QuantityDistance = 15,
    QuantityArea = 16,
    QuantityEnergy = 17,
    QuantityForce = 18,
    QuantityAirFuelRatio = 19,
    QuantityVolume = 20,
    QuantityVolumeFlow = 21,
    QuantityMass = 22,
    QuantityMassFlow = 23,
    QuantityInertia = 24,
    QuantityRelativeHumidity = 25,
    QuantityResistance = 26,
    QuantityDensity = 27,
    QuantityBitfield = 28,
    QuantityEnumerated = 29,
    QuantityLogic = 30,
    QuantityAngle = 31,
    QuantityClockTime = 32,
    QuantityFrequencyRate = 33,
    QuantitySoundPressureLevel = 34,
    QuantityInteger = 35,
};

// Number of quantities in the catalogue (valid numbers are 0 .. QuantityCount - 1).
constexpr int QuantityCount = 36;

// Prints the quantity's translated name, quoted. Only for 0..35.
QDebug operator<<(QDebug debug, Quantity quantity);

Q_DECLARE_METATYPE(Quantity)

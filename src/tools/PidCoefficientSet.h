#pragma once
// One set of a PID controller's coefficients, in the controller's order.

#include <QList>

#include <limits>

struct PidCoefficientSet
{
    enum Index : int {
        RelayAmplitude,
        KFF,
        KP,
        KI,
        KDFast,
        KDSlow,
        KDD,
        KF,
        KDF,
        KDDF,
        E1,
        E2,
        Count
    };

    // The first seven 0, the filters and e1, e2 NaN.
    float values[Count] = {0,
                           0,
                           0,
                           0,
                           0,
                           0,
                           0,
                           std::numeric_limits<float>::quiet_NaN(),
                           std::numeric_limits<float>::quiet_NaN(),
                           std::numeric_limits<float>::quiet_NaN(),
                           std::numeric_limits<float>::quiet_NaN(),
                           std::numeric_limits<float>::quiet_NaN()};

    float& operator[](int i) { return values[i]; }
    float operator[](int i) const { return values[i]; }
};

// The proposals from the ultimate gain kU and its period tU (s), in the order
// "No" (overshoot), "Little", "Z-N", "Z-N (PI)": kP, kI and kDFast of each set.
QList<PidCoefficientSet> pidTuningRows(double kU, double tU);

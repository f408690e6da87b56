#pragma once
// First-order low-pass for uniformly sampled data.

#include <cmath>
#include <limits>

// Reports NaN during a warm-up of 4 time constants after a start or a NaN input,
// so callers never see the transient of a recursion that starts at its input.
struct LowPassFilter
{
    double value = std::numeric_limits<double>::quiet_NaN(); // NaN: no history
    double warmUpTime = 0.0;
    double elapsed = 0.0;
    double gain = 0.0;
    double feedback = 0.0;
    double samplePeriod = 0.0;

    void setup(double sampleRate, double cutoffFrequency);

    // Forgets the history and restarts the warm-up; the coefficients stay.
    void reset();

    double filter(double x)
    {
        if (std::isnan(x))
            elapsed = 0.0;
        const double y = std::isfinite(value) ? x * gain + value * feedback : x;
        value = y;
        if (elapsed < warmUpTime) {
            elapsed += samplePeriod;
            return std::numeric_limits<double>::quiet_NaN();
        }
        return y;
    }
};

/*
 * Computes the coefficients of the recursion and controls the restart of its warm-up.
 */
#include "lib/signal/LowPassFilter.h"

#include <numbers>

void LowPassFilter::setup(double sampleRate, double cutoffFrequency)
{
    const double omega = 2.0 * std::numbers::pi * cutoffFrequency;
    feedback = std::exp(-omega / sampleRate);
    gain = 1.0 - feedback;
    samplePeriod = 1.0 / sampleRate;
    // The time constant is 1 / omega, so a 1 Hz cutoff warms up for about 0.64 s.
    warmUpTime = 4.0 / omega;
    elapsed = 0.0;
}

void LowPassFilter::reset()
{
    value = std::numeric_limits<double>::quiet_NaN();
    elapsed = 0.0;
}

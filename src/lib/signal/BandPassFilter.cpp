/*
 * Derives the band-pass coefficients from sample rate, centre frequency and q, and clears the past
 * samples that the recursion reads.
 */
#include "lib/signal/BandPassFilter.h"

#include <cmath>
#include <numbers>

void BandPassFilter::setup(float sampleRate, float centreFrequency, float q)
{
    const float w0 = 2.0f * std::numbers::pi_v<float> * centreFrequency / sampleRate;
    const float s = std::sin(w0);
    const float c = std::cos(w0);
    // A larger q gives a smaller alpha and a narrower band; q must not be 0.
    const float alpha = s / (2.0f * q);
    b0 = alpha;
    b1 = 0.0f;
    b2 = -alpha;
    a0 = 1.0f + alpha;
    a1 = -2.0f * c;
    a2 = 1.0f - alpha;
    reset();
}

void BandPassFilter::reset()
{
    y0 = y1 = y2 = 0.0f;
    x1 = x2 = 0.0f;
}

#pragma once
// Second-order band-pass of constant 0 dB peak gain, in single precision.
// Unconfigured it outputs 0 for every input.

struct BandPassFilter
{
    float y0 = 0.0f; // last output
    float y1 = 0.0f;
    float y2 = 0.0f;
    float x1 = 0.0f;
    float x2 = 0.0f;
    float b0 = 0.0f;
    float b1 = 0.0f;
    float b2 = 0.0f;
    float a0 = 1.0f;
    float a1 = 0.0f;
    float a2 = 0.0f;

    void setup(float sampleRate, float centreFrequency, float q);
    void reset();

    float filter(float x)
    {
        // b1 is always 0 for this band-pass, so its term is left out.
        const float y = (b0 * x + b2 * x2 - a1 * y1 - a2 * y2) / a0;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        y0 = y;
        return y;
    }
};

#pragma once
// Four first-order low-pass stages in series sharing one set of coefficients.

#include "lib/signal/LowPassFilter.h"

struct LowPassFilterCascade : LowPassFilter
{
    static constexpr int Stages = 4;

    // stage[0] is the current input, stage[1..4] the stage outputs.
    double stage[Stages + 1] = {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::quiet_NaN(),
                                std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::quiet_NaN(),
                                std::numeric_limits<double>::quiet_NaN()};

    void reset();

    double filter(double x)
    {
        // Any non-finite input poisons every stage, so the warm-up must restart too.
        if (!std::isfinite(x))
            elapsed = 0.0;
        stage[0] = x;
        double r = x;
        // Unrolled, the stages' state is kept in registers by a loop over samples.
#pragma GCC unroll Stages
        for (int k = 1; k <= Stages; ++k) {
            if (std::isfinite(stage[k]))
                r = r * gain + stage[k] * feedback;
            stage[k] = r;
        }
        value = stage[Stages];
        if (elapsed < warmUpTime) {
            elapsed += samplePeriod;
            return std::numeric_limits<double>::quiet_NaN();
        }
        return stage[Stages];
    }
};

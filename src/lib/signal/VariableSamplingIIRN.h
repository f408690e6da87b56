#pragma once
// Seven first-order variable-sampling stages in series.

#include "lib/signal/VariableSamplingIIR.h"

struct VariableSamplingIIRN : VariableSamplingIIR
{
    static constexpr int Stages = 7;

    // stage[0] is the current input, stage[1..7] the stage outputs.
    double stage[Stages + 1] = {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::quiet_NaN(),
                                std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::quiet_NaN(),
                                std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::quiet_NaN(),
                                std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::quiet_NaN()};

    // Same contract as VariableSamplingIIR::filterVector.
    static void filterVector(QVector<double>* data, QVector<double>* timeVector, double cutoffFrequency);

private:
    // One step of all stages; only a NaN stage is skipped, an infinite one feeds on.
    double step(double x, double a)
    {
        double r = x;
        stage[0] = r;
        for (int k = 1; k <= Stages; ++k) {
            if (!std::isnan(stage[k]))
                r = stage[k] * a + r * (1.0 - a);
            stage[k] = r;
        }
        return stage[Stages];
    }

    void fill(double x)
    {
        for (double& s : stage)
            s = x;
    }
};

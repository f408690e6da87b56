/*
 * Scales four rows of factors by kU and tU: for kU 10 and tU 2 the third row gives kP 6, kI 6 and
 * kDFast 1.5.
 */
#include "tools/PidCoefficientSet.h"

QList<PidCoefficientSet> pidTuningRows(double kU, double tU)
{
    struct Factors_t
    {
        double p, i, d;
    };
    static constexpr Factors_t factors[4] = {{0.3, 0.2, 0.04}, {0.45, 0.6, 0.06}, {0.6, 1.2, 0.075}, {0.45, 0.54, 0.0}};
    QList<PidCoefficientSet> rows;
    for (const Factors_t& f : factors) {
        PidCoefficientSet set;
        set[PidCoefficientSet::KP] = float(f.p * kU);
        // tU divides here, so it must not be zero.
        set[PidCoefficientSet::KI] = float(f.i * kU / tU);
        set[PidCoefficientSet::KDFast] = float(f.d * kU * tU);
        rows.append(set);
    }
    return rows;
}

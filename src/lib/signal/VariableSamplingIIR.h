#pragma once
// First-order low-pass for samples with their own time stamps. Reports NaN until
// the settling time has passed since the cut-off was set.

#include <QList>
#include <cmath>
#include <limits>

struct VariableSamplingIIR
{
    double value = std::numeric_limits<double>::quiet_NaN();
    double settlingTime = 0.0;
    double elapsed = 0.0;
    // -2*pi*cut-off; -inf passes the input through.
    double exponentFactor = -std::numeric_limits<double>::infinity();

    // +inf means no filtering.
    void setCutoffFrequency(double cutoffFrequency);

    double filter(double x, double dt)
    {
        if (!(elapsed >= settlingTime))
            elapsed += dt;
        const double a = decay(dt, exponentFactor);
        value = std::isfinite(value) ? x * (1.0 - a) + value * a : x;
        return elapsed >= settlingTime ? value : std::numeric_limits<double>::quiet_NaN();
    }

    // Filters data in place, forward then backward; data[i] was sampled at
    // timeVector[i] seconds. The first sample of each pass stays unchanged.
    static void filterVector(QVector<double>* data, QVector<double>* timeVector, double cutoffFrequency);
    // The same from `in` into `out` (n samples each, times[i] for both; `out`
    // may be `in`): no copy of a list whose unfiltered values are kept.
    static void filterSamples(const double* in, double* out, const double* times, qsizetype n, double cutoffFrequency);
    // The same in two steps, for long series: the weights of the time steps
    // (decays[e] for the step from e - 1 to e, 0 at e = 0), which do not depend
    // on each other and may be filled range by range side by side, and then
    // the recursion over them. Gives filterSamples' bits.
    static double exponentFactorOf(double cutoffFrequency);
    static void fillDecays(const double* times, double* decays, qsizetype begin, qsizetype end, double exponentFactor);
    static void filterWithDecays(const double* in, double* out, const double* decays, qsizetype n);

    // Weight of the previous output after dt seconds. Without filtering the input
    // passes through even for equal or falling time stamps, where dt * -inf
    // would give NaN or +inf.
    static double decay(double dt, double exponentFactor)
    {
        if (exponentFactor == -std::numeric_limits<double>::infinity())
            return 0.0;
        return std::exp(dt * exponentFactor);
    }

protected:
    // Shared by both vector forms: false (after the log line) when the time
    // vector cannot cover the data.
    static bool checkVectors(const char* signature, const QVector<double>* data, const QVector<double>* timeVector);
};

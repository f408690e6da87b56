/*
 * Low-pass recursion whose weight is worked out from the time step before each sample.
 * filterVector() checks its vectors and calls filterSamples(), which computes the weights on the
 * fly; fillDecays() and filterWithDecays() split the same work in two. Both routes end in
 * filterBothWays(), which runs forward over the input and then backward over its own output.
 * setCutoffFrequency() serves the sample-by-sample filter() instead.
 */
#include "lib/signal/VariableSamplingIIR.h"

#include <QDebug>
#include <numbers>

void VariableSamplingIIR::setCutoffFrequency(double cutoffFrequency)
{
    if (cutoffFrequency != std::numeric_limits<double>::infinity()) {
        const double omega = 2.0 * std::numbers::pi * cutoffFrequency;
        exponentFactor = -omega;
        // At 1 Hz omega is about 6.28, so filter() holds back its output for about 0.68 s of
        // summed dt.
        settlingTime = 3.0 / omega + 0.2;
    } else {
        settlingTime = 0.0;
    }
    // Starts the settling wait again; the last output in value is kept.
    elapsed = 0.0;
}

bool VariableSamplingIIR::checkVectors(const char* signature, const QVector<double>* data,
                                       const QVector<double>* timeVector)
{
    const qsizetype timeLength = timeVector ? timeVector->size() : 0;
    // A missing time vector counts as length 0, and surplus time stamps are ignored. data itself
    // must not be null.
    if (timeLength < data->size()) {
        qDebug() << signature << "data length bigger than timeVector length. Data length: " << data->size()
                 << ", time length: " << timeLength;
        return false;
    }
    return true;
}

void VariableSamplingIIR::filterVector(QVector<double>* data, QVector<double>* timeVector, double cutoffFrequency)
{
    if (!data || data->isEmpty())
        return;
    if (!checkVectors("static void VariableSamplingIIR::filterVector(QVector<double>*, "
                      "QVector<double>*, double)",
                      data, timeVector))
        return;

    double* d = data->data();
    filterSamples(d, d, timeVector->constData(), data->size(), cutoffFrequency);
}

namespace {

// Forward then backward; decayAt(e) weighs the output before sample e against
// sample e. One recursion for both forms, so that they give the same bits.
template<class DecayAt> void filterBothWays(const double* in, double* d, qsizetype n, DecayAt decayAt)
{
    if (n < 1)
        return;
    double y = in[0];
    d[0] = y;
    for (qsizetype e = 1; e < n; ++e) {
        const double a = decayAt(e);
        const double x = in[e];
        // With a = 0.75, y = 8 and x = 4 the result is 1 + 6 = 7. A non-finite y is replaced by
        // the sample, otherwise one NaN would spread to the end of the pass.
        y = std::isfinite(y) ? x * (1.0 - a) + y * a : x;
        d[e] = y;
    }
    y = d[n - 1];
    for (qsizetype i = n - 2; i >= 0; --i) {
        // The step between i and i + 1 is the one the forward pass used at i + 1, so the weights
        // serve both directions.
        const double a = decayAt(i + 1);
        const double x = d[i];
        y = std::isfinite(y) ? x * (1.0 - a) + y * a : x;
        d[i] = y;
    }
}

} // namespace

double VariableSamplingIIR::exponentFactorOf(double cutoffFrequency)
{
    return cutoffFrequency == std::numeric_limits<double>::infinity() ? -std::numeric_limits<double>::infinity()
                                                                      : -2.0 * std::numbers::pi * cutoffFrequency;
}

void VariableSamplingIIR::filterSamples(const double* in, double* d, const double* t, qsizetype n,
                                        double cutoffFrequency)
{
    const double w = exponentFactorOf(cutoffFrequency);
    // Called in both passes, so each exponential is computed twice here; filterWithDecays() reads
    // it from the table.
    filterBothWays(in, d, n, [t, w](qsizetype e) { return decay(t[e] - t[e - 1], w); });
}

void VariableSamplingIIR::fillDecays(const double* times, double* decays, qsizetype begin, qsizetype end,
                                     double exponentFactor)
{
    if (begin == 0 && end > 0)
        decays[0] = 0.0;
    // A range starting later reads times[begin - 1] but no neighbouring decay, so ranges can be
    // filled in any order.
    for (qsizetype e = qMax<qsizetype>(begin, 1); e < end; ++e)
        decays[e] = decay(times[e] - times[e - 1], exponentFactor);
}

void VariableSamplingIIR::filterWithDecays(const double* in, double* out, const double* decays, qsizetype n)
{
    filterBothWays(in, out, n, [decays](qsizetype e) { return decays[e]; });
}

/*
 * Runs a series in place through all stages, forward and then backward, with one weight per time
 * step shared by the stages. fill() loads each pass's first sample into every stage, so the pass
 * starts settled.
 */
#include "lib/signal/VariableSamplingIIRN.h"

void VariableSamplingIIRN::filterVector(QVector<double>* data, QVector<double>* timeVector, double cutoffFrequency)
{
    if (!data || data->isEmpty())
        return;
    if (!checkVectors("static void VariableSamplingIIRN::filterVector(QVector<double>*, "
                      "QVector<double>*, double)",
                      data, timeVector))
        return;

    VariableSamplingIIRN filter;
    filter.setCutoffFrequency(cutoffFrequency);
    const double w = filter.exponentFactor;
    const qsizetype n = data->size();
    double* d = data->data();
    const double* t = timeVector->constData();

    filter.fill(d[0]);
    for (qsizetype e = 1; e < n; ++e)
        d[e] = filter.step(d[e], decay(t[e] - t[e - 1], w));

    // The inner stages still hold forward values that differ from the last output, so they are
    // loaded anew.
    filter.fill(d[n - 1]);
    for (qsizetype i = n - 2; i >= 0; --i)
        d[i] = filter.step(d[i], decay(t[i + 1] - t[i], w));
}

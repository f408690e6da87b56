#include "lib/signal/VariableSamplingIIR.h"

#include <QDebug>
#include <numbers>

void VariableSamplingIIR::setCutoffFrequency(double cutoffFrequency)
{
    if (cutoffFrequency != std::numeric_limits<double>::infinity()) {
        const double omega = 2.0 * std::numbers::pi * cutoffFrequency;
        exponentFactor = -omega;
        settlingTime = 3.0 / omega + 0.2;
    } else {
        settlingTime = 0.0;
    }
    elapsed = 0.0;
}

bool VariableSamplingIIR::checkVectors(const char* signature, const QVector<double>* data,
                                       const QVector<double>* timeVector)
{
    const qsizetype timeLength = timeVector ? timeVector->size() : 0;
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

void VariableSamplingIIR::filterSamples(const double* in, double* d, const double* t, qsizetype n,
                                        double cutoffFrequency)
{
    if (n < 1)
        return;
    const double w = cutoffFrequency == std::numeric_limits<double>::infinity()
        ? -std::numeric_limits<double>::infinity()
        : -2.0 * std::numbers::pi * cutoffFrequency;
    double y = in[0];
    d[0] = y;
    for (qsizetype e = 1; e < n; ++e) {
        const double a = decay(t[e] - t[e - 1], w);
        const double x = in[e];
        y = std::isfinite(y) ? x * (1.0 - a) + y * a : x;
        d[e] = y;
    }
    y = d[n - 1];
    for (qsizetype i = n - 2; i >= 0; --i) {
        const double a = decay(t[i + 1] - t[i], w);
        const double x = d[i];
        y = std::isfinite(y) ? x * (1.0 - a) + y * a : x;
        d[i] = y;
    }
}

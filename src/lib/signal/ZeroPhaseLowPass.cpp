#include "lib/signal/ZeroPhaseLowPass.h"

#include "lib/signal/LowPassFilter.h"
#include "lib/signal/LowPassFilterCascade.h"

namespace {

// Each loop runs on a local copy of the filter: setup() saw the original's
// address, so the compiler could not keep its state in registers across the
// writes to the data, and every sample waited for a store and a load.
template<class Filter> void forwardPass(Filter& filter, const double* in, double* out, qsizetype n)
{
    Filter local = filter;
    for (qsizetype i = 0; i < n; ++i)
        out[i] = local.filter(in[i]);
    filter = local;
}

// Backward pass in place; the forward NaNs restart its warm-up.
template<class Filter> void backwardPass(Filter& filter, double* d, qsizetype n)
{
    filter.reset();
    Filter local = filter;
    for (qsizetype i = n - 1; i >= 0; --i)
        d[i] = local.filter(d[i]);
    filter = local;
}

template<class Filter> void inPlace(double* d, qsizetype n, double sampleRate, double cutoffFrequency)
{
    if (n <= 0)
        return;
    Filter filter;
    filter.setup(sampleRate, cutoffFrequency);
    forwardPass(filter, d, d, n);
    backwardPass(filter, d, n);
}

template<class Filter>
void copying(const QList<double>& in, QList<double>& out, double sampleRate, double cutoffFrequency)
{
    const qsizetype n = in.size();
    out.resize(n);
    if (n == 0)
        return;
    // Take the writable pointer first: if out shares in's data it detaches here,
    // and in keeps its own block.
    double* dst = out.data();
    const double* src = in.constData();
    Filter filter;
    filter.setup(sampleRate, cutoffFrequency);
    forwardPass(filter, src, dst, n);
    backwardPass(filter, dst, n);
}

} // namespace

void zeroPhaseLowPass(const QList<double>& in, QList<double>& out, double sampleRate, double cutoffFrequency)
{
    copying<LowPassFilter>(in, out, sampleRate, cutoffFrequency);
}

void zeroPhaseLowPassInPlace(QList<double>& data, double sampleRate, double cutoffFrequency)
{
    if (data.isEmpty())
        return;
    inPlace<LowPassFilter>(data.data(), data.size(), sampleRate, cutoffFrequency);
}

void zeroPhaseLowPassInPlace(QList<double>* data, double sampleRate, double cutoffFrequency)
{
    if (data)
        zeroPhaseLowPassInPlace(*data, sampleRate, cutoffFrequency);
}

void zeroPhaseLowPassInPlace(std::span<double> data, double sampleRate, double cutoffFrequency)
{
    inPlace<LowPassFilter>(data.data(), qsizetype(data.size()), sampleRate, cutoffFrequency);
}

void zeroPhaseLowPass4(const QList<double>& in, QList<double>& out, double sampleRate, double cutoffFrequency)
{
    copying<LowPassFilterCascade>(in, out, sampleRate, cutoffFrequency);
}

void zeroPhaseLowPass4InPlace(QList<double>& data, double sampleRate, double cutoffFrequency)
{
    if (data.isEmpty())
        return;
    inPlace<LowPassFilterCascade>(data.data(), data.size(), sampleRate, cutoffFrequency);
}

void zeroPhaseLowPass4InPlace(QList<double>* data, double sampleRate, double cutoffFrequency)
{
    if (data)
        zeroPhaseLowPass4InPlace(*data, sampleRate, cutoffFrequency);
}

void zeroPhaseLowPass4InPlace(std::span<double> data, double sampleRate, double cutoffFrequency)
{
    inPlace<LowPassFilterCascade>(data.data(), qsizetype(data.size()), sampleRate, cutoffFrequency);
}

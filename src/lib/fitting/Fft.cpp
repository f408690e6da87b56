/*
 * Turns a block of samples into the one-sided spectrum of FFTW's real-to-complex transform and
 * reuses the block itself for the transform's real parts. The block loses its mean on request and
 * its NaN samples, is padded to a power of two, transformed into a separate complex buffer, and
 * only then overwritten. Creating and destroying plans goes through one shared mutex, while the
 * transform itself runs outside it.
 */
#include "lib/fitting/Fft.h"

#include <QDebug>
#include <cmath>
#include <fftw3.h>
#include <mutex>

namespace {

// FFTW's planner keeps global state; only fftw_execute is safe to run concurrently.
std::mutex g_planMutex;

// At 2^30 the padded length is still 2^30 and fits an int; one sample more would round up to 2^31,
// which does not.
constexpr int kMaxBlock = 1 << 30;

int paddedLength(int n)
{
    if (n < 1)
        return 0;
    // 1000 gives log2 = 9.97, rounded up to 10, so 1024; 1024 stays 1024 and 1 stays 1.
    return static_cast<int>(std::pow(2.0, std::ceil(std::log2(static_cast<double>(n)))));
}

} // namespace

int fftBinCount(int n)
{
    if (n < 1 || n > kMaxBlock)
        return 0;
    // 1000 samples pad to 1024 and give 513 bins.
    return (paddedLength(n) >> 1) + 1;
}

void computeFft(QVector<double>* data, QVector<double>* frequencies, QVector<double>* amplitudes, double sampleRate,
                bool removeMean)
{
    if (!data || !frequencies || !amplitudes) {
        qDebug() << Q_FUNC_INFO << "null argument";
        return;
    }
    const qsizetype n = data->size();
    if (n < 1 || n > kMaxBlock) {
        if (n > kMaxBlock)
            qDebug() << Q_FUNC_INFO << "block too long" << n;
        frequencies->clear();
        amplitudes->clear();
        return;
    }

    double* x = data->data();
    if (removeMean) {
        double sum = 0.0;
        qsizetype k = 0;
        for (qsizetype i = 0; i < n; ++i) {
            if (std::isfinite(x[i])) {
                sum += x[i];
                ++k;
            }
        }
        if (k > 0) {
            const double mean = sum / static_cast<double>(k);
            for (qsizetype i = 0; i < n; ++i)
                x[i] = (x[i] - mean) / static_cast<double>(k);
        }
    }
    for (qsizetype i = 0; i < n; ++i) {
        if (std::isnan(x[i]))
            x[i] = 0.0;
    }

    const int N = paddedLength(static_cast<int>(n));
    const int bins = N / 2 + 1;
    data->resize(N, 0.0);
    // The resize may have moved the storage, so the pointer is fetched again before the plan is
    // bound to it.
    x = data->data();

    fftw_complex* spectrum = fftw_alloc_complex(static_cast<size_t>(bins));
    if (!spectrum) {
        qDebug() << Q_FUNC_INFO << "out of memory for" << N << "samples";
        frequencies->clear();
        amplitudes->clear();
        return;
    }
    fftw_plan plan;
    {
        std::lock_guard<std::mutex> lock(g_planMutex);
        // FFTW_ESTIMATE leaves the input untouched while planning. The block is
        // not necessarily SIMD-aligned, so the plan must not assume it.
        plan = fftw_plan_dft_r2c_1d(N, x, spectrum, FFTW_ESTIMATE | FFTW_UNALIGNED);
    }
    if (!plan) {
        qDebug() << Q_FUNC_INFO << "no transform plan for" << N << "samples";
        fftw_free(spectrum);
        frequencies->clear();
        amplitudes->clear();
        return;
    }
    fftw_execute(plan);

    amplitudes->resize(bins);
    frequencies->resize(bins);
    double* amp = amplitudes->data();
    double* freq = frequencies->data();
    for (int i = 0; i < bins; ++i) {
        const double re = spectrum[i][0];
        const double im = spectrum[i][1];
        amp[i] = std::sqrt(re * re + im * im);
        freq[i] = i * sampleRate / N;
    }
    // The block keeps the real parts of all N bins; those above N/2 mirror the lower ones.
    for (int i = 0; i < bins; ++i)
        x[i] = spectrum[i][0];
    // For N = 8 bins 0 to 4 are computed, and x[5], x[6], x[7] take the real parts of bins 3, 2
    // and 1.
    for (int i = bins; i < N; ++i)
        x[i] = spectrum[N - i][0];

    {
        std::lock_guard<std::mutex> lock(g_planMutex);
        fftw_destroy_plan(plan);
    }
    fftw_free(spectrum);
}

/*
 * Walks an output index and a cursor over the time stamps forward together, so each call passes a
 * stamp at most once. resample() checks the inputs, sizes the output and hands the full range to
 * resampleRange(), which moves the cursor with resampleScan() before it picks a value. A caller
 * that splits the output gets the starting cursor of each range from resampleScan().
 */
#include "lib/signal/Resample.h"

#include <QDebug>
#include <limits>

qsizetype resampleScan(const double* tv, qsizetype last, double t, qsizetype from)
{
    qsizetype j = from;
    // Equal stamps are passed too: with times 0, 1, 1, 2 and t = 1 the scan stops at index 2.
    while (j < last && tv[j + 1] <= t)
        ++j;
    return j;
}

void resampleRange(const double* tv, const double* v, qsizetype last, double period, int mode, double* o,
                   qsizetype begin, qsizetype end, qsizetype from)
{
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    qsizetype j = from; // never moves back, so the whole range is linear
    for (qsizetype i = begin; i < end; ++i) {
        // Computed from i, not summed up, so a range gets the same t wherever it begins.
        const double t = double(i) * period;
        j = resampleScan(tv, last, t, j);
        // A single sample has last = 0 and ends here for every output.
        if (j == last) {
            o[i] = nan;
            continue;
        }
        qsizetype k;
        if (tv[j] <= t) {
            k = j + 1;
        } else if (j > 0) {
            k = j; // time stamps not increasing
        } else {
            o[i] = nan; // before the first sample
            continue;
        }
        if (mode == 1) {
            const double dt = tv[k] - tv[j];
            // Times 0 and 1 with values 10 and 20 give 15 at t = 0.5.
            o[i] = dt == 0.0 ? (v[j] + v[k]) / 2.0 : v[j] + (v[k] - v[j]) * (t - tv[j]) / dt;
        } else if (mode == 0) {
            o[i] = v[j];
        } else {
            o[i] = 0.0;
        }
    }
}

void resample(const QVector<double>* time, const QVector<double>* values, QVector<double>* out, double sampleRate,
              int count, int mode)
{
    // The shorter input decides; -1 stands for null or empty.
    const qsizetype last = (time && values) ? std::min(time->size(), values->size()) - 1 : -1;
    if (last < 0 || !out) {
        qDebug() << "Empty vector provided for resampler";
        return;
    }
    const qsizetype n = std::max(count, 0);
    out->resize(n);
    resampleRange(time->constData(), values->constData(), last, 1.0 / sampleRate, mode, out->data(), 0, n, 0);
}

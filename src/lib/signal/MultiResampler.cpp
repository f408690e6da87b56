/*
 * Reads several series at one abscissa value by moving a shared index forward and interpolating
 * between neighbouring points. The index goes back only in reset(), so successive x values should
 * ascend.
 */
#include "lib/signal/MultiResampler.h"

#include <limits>

MultiResampler::MultiResampler(const QVector<double>* x, const QList<const QVector<double>*>& ys)
    : m_x(x)
    , m_ys(ys)
{
    reset();
}

void MultiResampler::reset()
{
    // The shortest list sets the last readable index; a null or empty one makes it -1.
    qsizetype last = m_x ? m_x->size() - 1 : -1;
    for (const QVector<double>* s : std::as_const(m_ys))
        last = std::min(last, s ? s->size() - 1 : qsizetype(-1));
    m_last = int(last);
    m_index = 0;
}

QVector<double> MultiResampler::valuesAt(double x)
{
    QVector<double> result(m_ys.size(), std::numeric_limits<double>::quiet_NaN());
    if (m_last < 0)
        return result;
    const QVector<double>& X = *m_x;
    // Steps over equal abscissa values, so the later point of a jump counts.
    while (m_index < m_last && X[m_index + 1] <= x)
        ++m_index;
    const int j = m_index;
    const bool beforeStart = j == 0 && x < X[0];
    const bool atEnd = j == m_last;
    // If x has fallen below the point at the index, k stays j, dx becomes 0 and the mean below is
    // simply Y[j].
    const int k = X[j] <= x ? j + 1 : j;
    const double dx = atEnd || beforeStart ? 0.0 : X[k] - X[j];
    for (qsizetype s = 0; s < m_ys.size(); ++s) {
        const QVector<double>& Y = *m_ys[s];
        if (atEnd)
            result[s] = Y.last();
        else if (beforeStart)
            result[s] = Y[0];
        else if (dx == 0.0)
            result[s] = (Y[j] + Y[k]) / 2.0;
        else
            result[s] = Y[j] + (Y[k] - Y[j]) * (x - X[j]) / dx;
    }
    return result;
}

/*
 * Answers interpolation queries with a cursor, m_index, that valueAt() only moves forward. The
 * series is either borrowed through the pointer constructor or split by setPoints() into two owned
 * vectors, and valueAt() reads both kinds through m_x and m_y. Queries must therefore come with
 * ascending x, and going back needs reset() first.
 */
#include "lib/signal/Resampler.h"

#include <QDebug>
#include <limits>

Resampler::Resampler(const QVector<double>* x, const QVector<double>* y)
    : m_x(x)
    , m_y(y)
{
    m_last = (x && y) ? int(std::min(x->size(), y->size())) - 1 : -1;
    if (m_last < 0)
        qDebug() << "Empty vector provided for resampler";
}

Resampler::Resampler(QVector<QPointF> points)
{
    setPoints(points);
}

Resampler::~Resampler()
{
    delete m_ownX;
    delete m_ownY;
}

void Resampler::setPoints(const QVector<QPointF>& points)
{
    if (!m_ownX)
        m_ownX = new QVector<double>;
    if (!m_ownY)
        m_ownY = new QVector<double>;
    const qsizetype n = points.size();
    m_ownX->resize(n);
    m_ownY->resize(n);
    for (qsizetype i = 0; i < n; ++i) {
        (*m_ownX)[i] = points[i].x();
        (*m_ownY)[i] = points[i].y();
    }
    m_x = m_ownX;
    m_y = m_ownY;
    m_last = int(n) - 1;
    // The old cursor could lie beyond the end of a shorter new series.
    m_index = 0;
    if (n == 0)
        qDebug() << "Empty vector provided for resampler";
}

double Resampler::valueAt(double x, bool zeroOutside)
{
    if (m_last < 0 || !m_x || !m_y)
        return zeroOutside ? 0.0 : std::numeric_limits<double>::quiet_NaN();
    const QVector<double>& X = *m_x;
    const QVector<double>& Y = *m_y;
    while (m_index < m_last && X[m_index + 1] <= x)
        ++m_index;
    // Reached as soon as x equals the last abscissa, so that point already counts as outside.
    if (m_index == m_last)
        return zeroOutside ? 0.0 : Y.last();
    if (m_index == 0 && x < X[0])
        return zeroOutside ? 0.0 : Y[0];
    const int j = m_index;
    const int k = X[j] <= x ? j + 1 : j;
    const double dx = X[k] - X[j];
    if (dx == 0.0)
        return (Y[j] + Y[k]) / 2.0;
    // Points (0, 5) and (10, 25) give 5 + 20 * 4 / 10 = 13 at x = 4.
    return Y[j] + (Y[k] - Y[j]) * (x - X[j]) / dx;
}

bool Resampler::isPastEnd(double x) const
{
    return !m_x || m_x->isEmpty() || x > m_x->last();
}

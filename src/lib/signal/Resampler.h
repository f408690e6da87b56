#pragma once
// Forward-moving cursor that reads one series at increasing abscissas.

#include <QList>
#include <QPointF>

class Resampler
{
public:
    Resampler() = default;
    // Both series stay owned by the caller and must outlive the resampler.
    Resampler(const QVector<double>* x, const QVector<double>* y);
    explicit Resampler(QVector<QPointF> points);
    ~Resampler();
    Resampler(const Resampler&) = delete;
    Resampler& operator=(const Resampler&) = delete;

    // Copies the points into series of its own.
    void setPoints(const QVector<QPointF>& points);

    // Linear interpolation at x; outside the series the end value, or 0 when
    // zeroOutside. Nothing to read gives 0 when zeroOutside, else NaN.
    double valueAt(double x, bool zeroOutside);
    bool isPastEnd(double x) const;
    void reset() { m_index = 0; }

private:
    const QVector<double>* m_x = nullptr;
    const QVector<double>* m_y = nullptr;
    QVector<double>* m_ownX = nullptr;
    QVector<double>* m_ownY = nullptr;
    int m_last = -1;
    int m_index = 0;
};

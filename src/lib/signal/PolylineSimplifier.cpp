#include "lib/signal/PolylineSimplifier.h"

#include <QDebug>
#include <cmath>

QList<QPointF> simplifyPolyline(const QList<QPointF>& points, double tolerance)
{
    if (points.size() < 2)
        return {};
    if (!(tolerance > 0.0)) {
        qDebug() << Q_FUNC_INFO << "tolerance must be positive, got" << tolerance;
        return points;
    }
    PolylineSimplifier simplifier(points, tolerance);
    simplifier.split(0, int(points.size()) - 1);
    return simplifier.result();
}

PolylineSimplifier::PolylineSimplifier(const QList<QPointF>& points, double tolerance)
    : m_points(points)
    , m_tolerance(tolerance)
{ }

void PolylineSimplifier::split(int first, int last)
{
    // Depth-first with an explicit stack of pending right ends, in the same order
    // as recursing into [first, m] and then continuing with [m, last]; a dense
    // curve would otherwise recurse once per point.
    QList<int> pendingLast{last};
    while (!pendingLast.isEmpty()) {
        const int end = pendingLast.last();
        const QPointF& a = m_points[first];
        const QPointF& b = m_points[end];
        const double slope = (b.y() - a.y()) / (b.x() - a.x());
        const double intercept = a.y() - a.x() * slope;

        double worst = 0.0;
        int m = first;
        double rm = 0.0;
        for (int k = first; k <= end; ++k) {
            const QPointF& p = m_points[k];
            const double r = p.y() - (slope * p.x() + intercept);
            // NaN residuals (equal x) never win, so such a chord is accepted.
            if (std::fabs(r) > worst) {
                worst = std::fabs(r);
                m = k;
                rm = r;
            }
        }
        // An end point can only be the worst through rounding; it cannot be split.
        if (worst <= m_tolerance || m == first || m == end) {
            m_segments.append({first, end, rm / 2.0});
            first = end;
            pendingLast.removeLast();
        } else {
            pendingLast.append(m);
        }
    }
}

QList<QPointF> PolylineSimplifier::result() const
{
    QList<QPointF> out;
    const qsizetype count = m_segments.size();
    if (count == 0)
        return out;
    out.reserve(count + 1);
    for (qsizetype i = 0; i <= count; ++i) {
        const QPointF& p = i < count ? m_points[m_segments[i].first] : m_points[m_segments[count - 1].last];
        const double before = i > 0 ? m_segments[i - 1].offset : 0.0;
        const double after = i < count ? m_segments[i].offset : 0.0;
        out.append(QPointF(p.x(), p.y() + (before + after) / 2.0));
    }
    return out;
}

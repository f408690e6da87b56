#pragma once
// Reduces a dense curve to few of its points so that every input point stays
// within a vertical tolerance of the chords.

#include <QList>
#include <QPointF>

// The result keeps input points, each moved vertically by half the mean signed
// peak residual of its two chords. Fewer than two points give an empty list.
// tolerance must be positive; otherwise the input comes back unchanged.
QList<QPointF> simplifyPolyline(const QList<QPointF>& points, double tolerance);

class PolylineSimplifier
{
public:
    struct Segment
    {
        int first;
        int last;
        double offset; // half the signed peak residual
    };

    PolylineSimplifier(const QList<QPointF>& points, double tolerance);

    // Splits [first, last] at its worst point until every chord is within tolerance.
    void split(int first, int last);
    QList<QPointF> result() const;
    const QList<Segment>& segments() const { return m_segments; }

private:
    QList<QPointF> m_points;
    double m_tolerance;
    QList<Segment> m_segments; // left to right
};

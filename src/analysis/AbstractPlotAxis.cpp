/*
 * Aligns the tick marks of two plot axes and sets up the four limit lines of an axis. syncTicks
 * works in pixels, which grow downwards, so a higher tick has the smaller number. It fixes both
 * tick steps, picks the smaller move that brings two ticks together at the top and then at the
 * bottom, scales each axis to suit, and finally gives both the same pixel window. The limit lines
 * need setAxis to have been called first, since configuring and placing them does nothing without
 * an axis.
 */
#include "analysis/AbstractPlotAxis.h"

#include "lib/ui/AppColors.h"

#include <QLocale>

#include <cmath>
#include <limits>

namespace {

// The ticks the axis draws: its ticker may choose them by its number format.
QVector<double> plotAxisTicks(QCPAxis* axis)
{
    QVector<double> ticks;
    const QString format = axis->numberFormat();
    const QChar formatChar = format.isEmpty() ? QLatin1Char('g') : format.at(0);
    axis->ticker()->generate(axis->range(), QLocale::c(), formatChar, axis->numberPrecision(), ticks, nullptr, nullptr);
    return ticks;
}

bool plotAxisCompatible(qsizetype i, qsizetype j)
{
    // The arguments count tick intervals. With 4 and 8 over the same length every second tick
    // coincides, while 4 and 6 do not divide and are refused. Zero is ruled out before the modulo.
    return i > 0 && j > 0 && (i % j == 0 || j % i == 0);
}

struct PlotAxisTopFit_t
{
    double gap = std::numeric_limits<double>::infinity();
    qsizetype dropOwn = 0;   // top ticks dropped of the axis that moves down
    qsizetype dropOther = 0; // top ticks dropped of the other
};

// The top tick of `own` (pixels po) moves down onto a tick of `other` (pixels pt).
PlotAxisTopFit_t plotAxisFitTop(const QVector<double>& po, const QVector<double>& pt)
{
    PlotAxisTopFit_t fit;
    const qsizetype n = po.size();
    const qsizetype m = pt.size();
    const double top = po.last();
    // Dropping m - 1 ticks stands for no match: j then becomes 0 and the function returns with the
    // gap still infinite.
    fit.dropOther = m - 1;
    for (qsizetype l = m - 1; l >= 1; --l)
        if (plotAxisCompatible(l, n - 1) && pt.at(l) >= top) {
            fit.gap = pt.at(l) - top;
            fit.dropOther = m - 1 - l;
            break;
        }
    const qsizetype j = m - 1 - fit.dropOther;
    if (j < 1)
        return fit;
    for (qsizetype k = n - 2; k >= 1; --k) {
        if (po.at(k) > pt.at(j))
            break;
        // The scan goes from the top down, and the strict compare means that an equal gap does not
        // drop further ticks of the moving axis.
        if (plotAxisCompatible(k, j) && pt.at(j) - po.at(k) < fit.gap) {
            fit.gap = pt.at(j) - po.at(k);
            fit.dropOwn = n - 1 - k;
        }
    }
    return fit;
}

// The first tick of `other` at or above the bottom tick of `own`; the gap to it.
double plotAxisFitBottom(const QVector<double>& po, const QVector<double>& pt)
{
    const qsizetype n = po.size();
    const qsizetype m = pt.size();
    // Scans upwards from the bottom of the other axis. The interval counts run up to the last tick
    // of each list, so the lists must already be trimmed to the ticks that meet at the top.
    for (qsizetype k = 0; k <= m - 2; ++k)
        if (plotAxisCompatible(m - 1 - k, n - 1) && pt.at(k) <= po.first())
            return po.first() - pt.at(k);
    return std::numeric_limits<double>::infinity();
}

QVector<double> plotAxisPixels(QCPAxis* axis, const QVector<double>& ticks)
{
    QVector<double> pixels;
    pixels.reserve(ticks.size());
    for (double tick : ticks)
        pixels.append(axis->coordToPixel(tick));
    return pixels;
}

// Scales the axis so pixel p goes to t and r to l.
void plotAxisRescale(QCPAxis* axis, double p, double t, double r, double l)
{
    // This is the pixel that scaling leaves in place. To take 0 to 20 while 100 stays, fixed is
    // -2000 / -20 = 100 and factor is 100 / 80 = 1.25. When neither pixel has to move, the
    // division is 0 / 0 and the check below returns with the range unchanged.
    const double fixed = (p * l - t * r) / (p + l - r - t);
    const double factor = (r - p) / (l - t);
    // A zero or non-finite factor would collapse or invert the range.
    if (!std::isfinite(fixed) || !std::isfinite(factor) || factor == 0)
        return;
    axis->scaleRange(factor, axis->pixelToCoord(fixed));
}

} // namespace

void AbstractPlotAxis::syncTicks(AbstractPlotAxis& first, AbstractPlotAxis& second)
{
    if (!first.axis || !second.axis || !first.hasOwnTicker() || !second.hasOwnTicker())
        return;
    // An earlier call leaves the fixed ticker on the axis, so applyTicker comes before the ticks
    // are read.
    first.applyTicker();
    second.applyTicker();
    QCPAxis* a = first.axis;
    QCPAxis* b = second.axis;
    const QVector<double> ticksA = plotAxisTicks(a);
    const QVector<double> ticksB = plotAxisTicks(b);
    if (ticksA.size() < 2 || ticksB.size() < 2)
        return;
    // The steps are fixed because the ranges change below, and a ticker free to choose could then
    // pick another step and undo the alignment.
    first.fixedTicker->setTickStep(ticksA.at(1) - ticksA.at(0));
    second.fixedTicker->setTickStep(ticksB.at(1) - ticksB.at(0));
    a->setTicker(first.fixedTicker);
    b->setTicker(second.fixedTicker);

    QVector<double> pa = plotAxisPixels(a, ticksA);
    QVector<double> pb = plotAxisPixels(b, ticksB);

    // Upper end.
    const PlotAxisTopFit_t fit1 = plotAxisFitTop(pa, pb); // A's top moves down
    const PlotAxisTopFit_t fit2 = plotAxisFitTop(pb, pa); // B's top moves down
    double topTargetA = pa.last();
    double topTargetB = pb.last();
    // With A at 100, 60, 20 and B at 100, 75, 50, 25, 0, A's top would have to move 30 to reach
    // B's 50, but B's top only 20 to reach A's 20. The second branch is taken and both targets
    // become 20. Equal gaps leave both tops where they are.
    if (fit1.gap < fit2.gap) {
        pb.resize(pb.size() - fit1.dropOther);
        pa.resize(pa.size() - fit1.dropOwn);
        topTargetA = topTargetB = pb.last();
    } else if (fit2.gap < fit1.gap) {
        pa.resize(pa.size() - fit2.dropOther);
        pb.resize(pb.size() - fit2.dropOwn);
        topTargetA = topTargetB = pa.last();
    }
    const double topA = pa.last();
    const double topB = pb.last();

    // Lower end.
    const double bottomA = pa.first();
    const double bottomB = pb.first();
    const double g1 = plotAxisFitBottom(pa, pb);
    const double g2 = plotAxisFitBottom(pb, pa);
    double lowerA = bottomA;
    double lowerB = bottomB;
    double lowTargetA = bottomA;
    double lowTargetB = bottomB;
    // If A's bottom is at 100 and the matching tick of B at 90, g1 is 10: A's bottom tick moves to
    // 90 and B's tick stays there. These are still pixels of the old scaling.
    if (g1 < g2) {
        lowerB = bottomA - g1;
        lowTargetA = lowTargetB = lowerB;
    } else if (g2 < g1) {
        lowerA = bottomB - g2;
        lowTargetA = lowTargetB = lowerA;
    }

    // Saved now because the rescaling changes both ranges.
    const QCPRange oldA = a->range();
    const QCPRange oldB = b->range();
    plotAxisRescale(a, topA, topTargetA, lowerA, lowTargetA);
    plotAxisRescale(b, topB, topTargetB, lowerB, lowTargetB);

    // Both keep what they showed: the outer of the two old bounds in the new scaling.
    const double upper = std::min(a->coordToPixel(oldA.upper), b->coordToPixel(oldB.upper));
    const double lower = std::max(a->coordToPixel(oldA.lower), b->coordToPixel(oldB.lower));
    // Both ranges are read at the same pair of pixels, so ticks that coincide now still do after
    // setRange.
    const QCPRange newA(a->pixelToCoord(lower), a->pixelToCoord(upper));
    const QCPRange newB(b->pixelToCoord(lower), b->pixelToCoord(upper));
    a->setRange(newA);
    b->setRange(newB);
}

AbstractPlotAxis::AbstractPlotAxis()
    : fixedTicker(new PrecisionAxisTicker)
{ }

AbstractPlotAxis::~AbstractPlotAxis() = default;

void AbstractPlotAxis::setAxis(QCPAxis* newAxis)
{
    axis = newAxis;
}

void AbstractPlotAxis::createLimitLines(QCustomPlot* plot)
{
    if (!plot)
        return;
    const QColor colors[4] = {AppColors::alarmHighColor, AppColors::warningHighColor, AppColors::warningLowColor,
                              AppColors::alarmLowColor};
    const double placeholders[4] = {3, 2, -2, -3};
    for (int i = 0; i < 4; ++i) {
        auto* line = new QCPItemLine(plot);
        QPen pen(colors[i]);
        pen.setWidth(2);
        line->setPen(pen);
        line->setVisible(false);
        limitLines[i] = line;
        configureLimitLine(line);
        // Placed after configuring, because the coordinates are read by the position types set
        // there.
        placeLine(line, placeholders[i]);
    }
}

void AbstractPlotAxis::configureLimitLine(QCPItemLine* line)
{
    if (!line || !axis)
        return;
    const QCPLineEnding diamond(QCPLineEnding::esDiamond, 8, 10, false);
    const bool vertical = axis->orientation() == Qt::Vertical;
    for (QCPItemPosition* position : {line->start, line->end}) {
        if (vertical) {
            position->setAxes(nullptr, axis);
            position->setTypeX(QCPItemPosition::ptAxisRectRatio);
            position->setTypeY(QCPItemPosition::ptPlotCoords);
        } else {
            position->setAxes(axis, nullptr);
            position->setTypeX(QCPItemPosition::ptPlotCoords);
            position->setTypeY(QCPItemPosition::ptAxisRectRatio);
        }
        position->setAxisRect(axis->axisRect());
    }
    // Both ends are cleared first, so configuring a line again for an axis on another side leaves
    // no second diamond.
    line->setHead(QCPLineEnding::esNone);
    line->setTail(QCPLineEnding::esNone);
    // The diamond sits at the edge of the axis's side.
    switch (axis->axisType()) {
    // The tail is at the line's start, ratio 0, which is the left or top edge; the head is at the
    // right or bottom edge.
    case QCPAxis::atLeft:
    case QCPAxis::atTop:
        line->setTail(diamond);
        break;
    default:
        line->setHead(diamond);
        break;
    }
}

void AbstractPlotAxis::placeLine(QCPItemLine* line, double value)
{
    if (!line || !axis)
        return;
    if (axis->orientation() == Qt::Vertical) {
        line->start->setCoords(0, value);
        line->end->setCoords(1, value);
    } else {
        line->start->setCoords(value, 0);
        line->end->setCoords(value, 1);
    }
}

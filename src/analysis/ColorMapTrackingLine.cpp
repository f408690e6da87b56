/*
 * Reduces two sources, the mouse and a synchronised run with a time, to one cross-hair point and
 * paints it with its values. position decides that point for both crossHairPosition and
 * paintEvent, so the reported and the drawn cross-hair agree. A set syncRun takes precedence over
 * the mouse. Mouse moves go to the base class first, then out as a signal, and end in a scheduled
 * repaint.
 */
#include "analysis/ColorMapTrackingLine.h"

#include "analysis/AMdiColorMap.h"
#include "analysis/ComparePlot.h"
#include "runs/RunData.h"
#include "runs/VectorChannel.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <qcustomplot.h>

#include <algorithm>

namespace {

// Strictly inside in both directions.
bool crossHairStrictlyInside(const QRect& rect, const QPoint& pos)
{
    // For a rect with left 50 and width 100 this accepts x from 51 to 149, whereas axisRectHit
    // also takes 50 and 150.
    return pos.x() > rect.left() && pos.x() < rect.left() + rect.width() && pos.y() > rect.top()
        && pos.y() < rect.top() + rect.height();
}

} // namespace

// The base class is built from the window's plot, so the plot must exist before its tracking line.
ColorMapTrackingLine::ColorMapTrackingLine(AMdiColorMap* window)
    : AbstractTrackingLine(window->getPlot())
    , window(window)
{ }

void ColorMapTrackingLine::slot_mouseMove(QMouseEvent* event)
{
    followMouse(event);
    if (crossHairStrictlyInside(plot->axisRect()->rect(), mousePos))
        emit signal_newXYValue(plot->xAxis->pixelToCoord(mousePos.x()), plot->yAxis->pixelToCoord(mousePos.y()));
    // Repaints outside the axis rect too, otherwise the last cross-hair would stay when the mouse
    // leaves it.
    scheduleRepaint();
}

bool ColorMapTrackingLine::position(QPoint& pixel, double& x, double& y) const
{
    const QRect rect = plot->axisRect()->rect();
    if (syncRun) {
        VectorChannel* xChannel = syncRun->findVectorChannelByKey(window->bottomAxis.channelKey());
        VectorChannel* yChannel = syncRun->findVectorChannelByKey(window->leftAxis.channelKey());
        if (!xChannel || !yChannel)
            return false;
        const QList<double>& times = xChannel->getTimeVector()->getRawValues();
        // Finds the first sample at or after syncTime, which needs ascending times. With times 0,
        // 0.5 and 1.0, a syncTime of 0.6 picks index 2; one past the last time gives no
        // cross-hair.
        const auto found = std::lower_bound(times.cbegin(), times.cend(), syncTime);
        if (found == times.cend())
            return false;
        const qsizetype i = found - times.cbegin();
        const QList<double> X = xChannel->getValues();
        const QList<double> Y = yChannel->getValues();
        // The index comes from the x channel's time vector but is used on both channels, so each
        // length is checked.
        if (i >= X.size() || i >= Y.size())
            return false;
        x = X[i];
        y = Y[i];
        pixel = QPoint(int(plot->xAxis->coordToPixel(x)), int(plot->yAxis->coordToPixel(y)));
    } else {
        pixel = mousePos;
        x = plot->xAxis->pixelToCoord(pixel.x());
        y = plot->yAxis->pixelToCoord(pixel.y());
    }
    // A synchronised point can lie outside the zoomed ranges, so it has to pass the same test as
    // the mouse. The out parameters may already be set when this returns false.
    return crossHairStrictlyInside(rect, pixel);
}

QPoint ColorMapTrackingLine::crossHairPosition() const
{
    QPoint pixel(-1, -1);
    double x = 0;
    double y = 0;
    return position(pixel, x, y) ? pixel : QPoint(-1, -1);
}

void ColorMapTrackingLine::paintEvent(QPaintEvent* event)
{
    Q_UNUSED(event)
    QPainter painter(this);
    QCPAxis* bottom = plot->xAxis;
    QCPAxis* left = plot->yAxis;
    QCPAxis* scaleAxis = window->getColorScale() ? window->getColorScale()->axis() : nullptr;
    const QColor background = ComparePlot::backgroundBrushOf(plot).color();
    painter.setPen(bottom->labelColor());
    painter.setBackgroundMode(Qt::OpaqueMode);
    painter.setBackground(QBrush(background, Qt::SolidPattern));
    painter.setFont(bottom->tickLabelFont());
    const QRect rect = plot->axisRect()->rect();

    // Drawn before the early return below, so the measure stays visible while the cross-hair is
    // gone.
    if (mouseHeld) {
        const QRect measure = QRect(pressPos, mousePos).normalized();
        const double dx = bottom->pixelToCoord(measure.right()) - bottom->pixelToCoord(measure.left());
        // Pixel y grows downwards, so top minus bottom gives a positive distance on an axis that
        // is not reversed.
        const double dy = left->pixelToCoord(measure.top()) - left->pixelToCoord(measure.bottom());
        painter.drawText(measure, Qt::AlignBottom | Qt::AlignHCenter, window->formatAxisValue(bottom, dx));
        painter.drawText(measure, Qt::AlignLeft | Qt::AlignVCenter, window->formatAxisValue(left, dy));
    }

    QPoint pixel(-1, -1);
    double X = 0;
    double Y = 0;
    if (!position(pixel, X, Y))
        return;
    const int x = pixel.x();
    const int y = pixel.y();
    painter.drawLine(x, rect.top(), x, rect.bottom());
    painter.drawLine(rect.left(), y, rect.right(), y);

    const QFontMetrics metrics(painter.font());
    const QString xText = window->formatAxisValue(bottom, X);
    const int xw = metrics.horizontalAdvance(xText);
    // boundingRect is relative to the text's baseline origin, so the shift moves that origin: half
    // the text width left of x and one line height below the axis rect.
    const QRect xBox
        = metrics.boundingRect(xText).translated(x - xw / 2, rect.bottom() + metrics.height()).adjusted(-4, -2, 4, 2);
    painter.fillRect(xBox, background);
    painter.drawRect(xBox);
    painter.drawText(xBox, Qt::AlignCenter, xText);

    painter.setPen(left->labelColor());
    const QString yText = window->formatAxisValue(left, Y);
    const int yw = metrics.horizontalAdvance(yText);
    const QRect B = metrics.boundingRect(yText);
    // The box ends about at the left edge of the axis rect. With rect.left() 60, yw 40 and B from
    // 1 to 39 it spans 13 to 59.
    const QRect yBox(QPoint(rect.left() - yw + B.left() - 8, y + B.top() - 2),
                     QPoint(rect.left() - yw + B.right(), y + B.bottom() + 2));
    painter.fillRect(yBox, background);
    painter.drawRect(yBox);
    painter.drawText(yBox, Qt::AlignCenter, yText);

    if (scaleAxis)
        painter.setPen(scaleAxis->labelColor());
    const QString valueText = window->formatAxisValue(scaleAxis, window->valueAt(X, Y));
    const QRect vb = metrics.boundingRect(valueText);
    const QRect grown = vb.adjusted(-2, -2, 2, 2);
    const int penWidth = 1;
    // Places the value just above the horizontal line. With y 100 and vb from -10 to 2, dy is 94
    // and the box runs from 82 to 98. The text takes the same dx and dy, which keeps it inside the
    // box.
    const int dy = y - (vb.bottom() - vb.top() + 5) / 2 + 2 * penWidth;
    const int dx = x - grown.width() / 2 + 2 * penWidth;
    const QRect valueBox = grown.translated(dx, dy);
    painter.fillRect(valueBox, background);
    painter.drawText(QPoint(dx, dy), valueText);
    painter.drawRect(valueBox);
}

/*
 * Draws the cursor of a plot in one of two ways. Mouse moves store the position and schedule a
 * repaint; paintOwn then draws the measure, the line and the labels that collectLabels finds, and
 * announces the nearest run and time. When another plot's cursor has supplied a run,
 * paintFollowing marks that run's curves at the announced time instead. Both ways end in
 * paintLabel, and all number texts go through valueText. The painting flag spans the whole paint,
 * because the announcement is sent from inside it.
 */
#include "analysis/TrackingLine.h"

#include "analysis/ComparePlot.h"
#include "analysis/PixelReducedCurve.h"
#include "app/MySettings.h"
#include "channels/ChannelSetup.h"
#include "lib/Quantity.h"
#include "lib/Unit.h"
#include "runs/RunData.h"

#include <QDebug>
#include <QFontMetrics>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <qcustomplot.h>

#include <cmath>
#include <limits>

namespace {

// The setting holds these numbers and is compared with them directly, so renumbering them would
// change the meaning of a stored choice.
enum TrackingLineMode {
    ModeOne = 0,
    ModeLeftAndRight = 1,
    ModeAll = 2,
    ModeSingleRun = 3
};

// getTickLabel is protected in QCPAxisTicker; the using declaration makes it reachable, and no
// object of this type is ever created.
struct TrackingLineTickerAccess : QCPAxisTicker
{
    using QCPAxisTicker::getTickLabel;
};

// Both ends count as inside, and a NaN value fails both comparisons and is left out.
bool trackingLineInRange(const QCPRange& range, double value)
{
    return value >= range.lower && value <= range.upper;
}

bool trackingLineSideAxis(const QCPAxis* axis)
{
    return axis && (axis->axisType() == QCPAxis::atLeft || axis->axisType() == QCPAxis::atRight);
}

// Strictly between the rect's left and right edges.
bool trackingLineBetweenEdges(const QRect& rect, int x)
{
    // QRect::right() is left + width - 1, so it is not used as the edge here: with left 50 and
    // width 100 the columns 51 to 149 pass.
    return x > rect.left() && x < rect.left() + rect.width();
}

QColor trackingLineBackgroundColor(const QCustomPlot* plot)
{
    return ComparePlot::backgroundBrushOf(plot).color();
}

} // namespace

TrackingLine::TrackingLine(QCustomPlot* plot, ComparePlot* valuePlot)
    : AbstractTrackingLine(plot)
    , valuePlot(valuePlot)
{ }

TrackingLine::~TrackingLine() = default;

// ---- mouse -------------------------------------------------------------------------------------

bool TrackingLine::measureRefused(const QMouseEvent* event) const
{
    return event->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier);
}

void TrackingLine::slot_mouseMove(QMouseEvent* event)
{
    // Comes first because the lines below read mousePos.
    followMouse(event);
    if (trackingLineBetweenEdges(plot->axisRect()->rect(), mousePos.x()))
        emit signal_newXValue(plot->xAxis->pixelToCoord(mousePos.x()));
    scheduleRepaint();
}

void TrackingLine::slot_syncTrackingLines(RunData* runData, double time)
{
    if (painting)
        return;
    AbstractTrackingLine::slot_syncTrackingLines(runData, time);
}

// ---- texts -------------------------------------------------------------------------------------

QString TrackingLine::valueText(QCPAxis* axis, double value) const
{
    if (valuePlot)
        return valuePlot->axisValueText(axis, value);
    if (!axis || !axis->ticker())
        return QString::number(value);
    // Only the first letter of QCustomPlot's format is a number format, the rest are display
    // flags: "gb" gives 'g'.
    const QString format = axis->numberFormat();
    const QChar formatChar = format.isEmpty() ? QLatin1Char('g') : format.at(0);
    // The pointer has the base class's type, so it works on any ticker, and the virtual call still
    // reaches the label code of a specialised one.
    const auto label = &TrackingLineTickerAccess::getTickLabel;
    return (axis->ticker().data()->*label)(value, QLocale::c(), formatChar, axis->numberPrecision());
}

// ---- painting ----------------------------------------------------------------------------------

void TrackingLine::paintEvent(QPaintEvent* event)
{
    Q_UNUSED(event)
    painting = true;
    QPainter painter(this);
    // Opaque mode puts the plot's background behind drawn text, which keeps the measure's numbers
    // readable over curves.
    painter.setBackgroundMode(Qt::OpaqueMode);
    painter.setBackground(ComparePlot::backgroundBrushOf(plot));
    if (syncRun && labelsEnabled)
        paintFollowing(painter);
    else
        paintOwn(painter);
    // Cleared only after the paint functions return: directly connected slots run inside their
    // emit and must still find the flag set.
    painting = false;
}

void TrackingLine::paintFollowing(QPainter& painter)
{
    for (int p = 0; p < plot->plottableCount(); ++p) {
        auto* curve = qobject_cast<QCPCurve*>(plot->plottable(p));
        if (!curve || !curve->visible())
            continue;
        if (curve->property("rundata").value<RunData*>() != syncRun)
            continue;
        const PixelReducedCurve::Samples samples(curve);
        if (samples.isEmpty())
            continue;
        // The lookup goes by the curve's time parameter, not its key, since the sending cursor
        // announces the t of a sample. The key may be any quantity and need not rise.
        const QCPCurveData point = samples.at(samples.findBegin(syncTime));
        QCPAxis* valueAxis = curve->valueAxis();
        QCPAxis* keyAxis = curve->keyAxis();
        if (!trackingLineSideAxis(valueAxis) || !keyAxis)
            continue;
        // A sample scrolled or zoomed out of either axis range gets no label, which would
        // otherwise land outside the axis rect.
        if (!trackingLineInRange(valueAxis->range(), point.value) || !trackingLineInRange(keyAxis->range(), point.key))
            continue;
        painter.setPen(curve->pen());
        LabelData label;
        label.key = point.key;
        label.value = point.value;
        label.curve = curve;
        label.runData = syncRun;
        paintLabel(painter, label);
    }
}

QString TrackingLine::distanceText(const QRect& measure) const
{
    QCPAxis* bottom = plot->xAxis;
    const double distance = bottom->pixelToCoord(measure.right()) - bottom->pixelToCoord(measure.left());
    QString text = valueText(bottom, distance);
    if (valuePlot) {
        const ChannelSetup* setup = valuePlot->plotAxis(PlotAxis::Bottom).getChannelSetup();
        if (setup && setup->unitType == QuantityTime) {
            // The axis shows the display unit; the frequency is per second.
            const double factor = setup->unit ? setup->unit->factor : 1.0;
            // On an axis in milliseconds with factor 1000, a distance of 50 is 0.05 s and reads
            // 20.0Hz.
            text += QStringLiteral(" / %1Hz").arg(1.0 / (distance / factor), 0, 'f', 1);
        }
    }
    return text;
}

void TrackingLine::paintOwn(QPainter& painter)
{
    const QRect rect = plot->axisRect()->rect();
    QCPAxis* bottom = plot->xAxis;
    const int x = mousePos.x();

    if (mouseHeld && measureEnabled) {
        // Normalising lets the drag go in any direction; the distances are then taken right minus
        // left and top minus bottom.
        const QRect measure = QRect(pressPos, mousePos).normalized();
        painter.setPen(bottom->labelColor());
        painter.drawText(measure, Qt::AlignBottom | Qt::AlignHCenter, distanceText(measure));
        if (plot->yAxis->visible()) {
            // Pixel rows grow downwards, so top minus bottom gives a positive difference on an
            // axis that grows upwards.
            const double dy = plot->yAxis->pixelToCoord(measure.top()) - plot->yAxis->pixelToCoord(measure.bottom());
            painter.drawText(measure, Qt::AlignLeft | Qt::AlignVCenter, valueText(plot->yAxis, dy));
        }
        if (plot->yAxis2->visible()) {
            const double dy = plot->yAxis2->pixelToCoord(measure.top()) - plot->yAxis2->pixelToCoord(measure.bottom());
            painter.drawText(measure, Qt::AlignRight | Qt::AlignVCenter, valueText(plot->yAxis2, dy));
        }
    }

    // Outside the axis rect there is no line and no label, and null with -1 tells the listeners
    // that no run is marked. A measure in progress has already been drawn above.
    if (!trackingLineBetweenEdges(rect, x)) {
        emit signal_syncTrackingLines(nullptr, -1);
        return;
    }

    painter.setFont(bottom->tickLabelFont());
    painter.setPen(bottom->labelColor());
    painter.drawLine(x, rect.top(), x, rect.bottom());

    const double X = bottom->pixelToCoord(x);
    const QString xText = valueText(bottom, X);
    const QFontMetrics metrics(painter.font());
    const int w = metrics.horizontalAdvance(xText);
    const int h = metrics.height();
    // The text's bounding box is relative to its baseline start, so it is moved to half a text
    // width left of the line and one text height below the rect. For x 300 and a 40 pixel text it
    // starts near 280.
    const QRect box = metrics.boundingRect(xText).translated(x - w / 2, rect.bottom() + h).adjusted(-4, -2, 4, 2);
    painter.fillRect(box, trackingLineBackgroundColor(plot));
    painter.drawRect(box);
    painter.drawText(box, Qt::AlignCenter, xText);

    // With labels off, no run is announced from inside the plot either.
    if (!labelsEnabled)
        return;

    // Read at each paint, so a changed setting shows with the next repaint; without a stored value
    // the mode is 0, the single nearest label.
    const int mode
        = MySettings::instance().value(QStringLiteral("UserSetting/comboBox_settings_trackingLineMode"), 0).toInt();
    const Labels_t labels = collectLabels(X, mousePos.y(), mode);
    for (const LabelData& label : labels.shown) {
        QCPAbstractPlottable* plottable = label.graph ? static_cast<QCPAbstractPlottable*>(label.graph) : label.curve;
        if (plottable)
            painter.setPen(plottable->pen());
        paintLabel(painter, label);
    }
    emit signal_syncTrackingLines(labels.bestRun, labels.bestTime);
}

// Goes once over the plottables, gathers a label for every crossing at X and keeps the nearest of
// the left axes, of the right axes and overall. The mode only picks which labels are shown; the
// run and time are found the same way in each mode.
TrackingLine::Labels_t TrackingLine::collectLabels(double X, int y, int mode) const
{
    const double inf = std::numeric_limits<double>::infinity();
    QList<LabelData> labels;
    LabelData leftBest, rightBest, overallBest;
    bool hasLeft = false, hasRight = false, hasOverall = false;
    double leftD = inf, rightD = inf, overallD = inf;
    QCPCurve* bestCurve = nullptr;
    double bestTime = -1;

    // Strict comparisons: ties keep the label found first.
    const auto consider = [&](const LabelData& label, QCPAxis* valueAxis) -> bool {
        labels.append(label);
        // Nearness is measured in pixels on screen, so labels on axes of different units and
        // scales can be compared.
        const double d = std::abs(y - valueAxis->coordToPixel(label.value));
        if (valueAxis->axisType() == QCPAxis::atLeft) {
            if (d < leftD) {
                leftD = d;
                leftBest = label;
                hasLeft = true;
            }
        } else if (d < rightD) {
            rightD = d;
            rightBest = label;
            hasRight = true;
        }
        if (d < overallD) {
            overallD = d;
            overallBest = label;
            hasOverall = true;
            // True tells the caller that this label is now the nearest of all; the curve branch
            // then notes its run and time.
            return true;
        }
        return false;
    };

    for (int p = 0; p < plot->plottableCount(); ++p) {
        QCPAbstractPlottable* plottable = plot->plottable(p);
        if (!plottable->visible() || !trackingLineSideAxis(plottable->valueAxis()))
            continue;
        QCPAxis* valueAxis = plottable->valueAxis();
        const QCPRange valueRange = valueAxis->range();
        if (auto* graph = qobject_cast<QCPGraph*>(plottable)) {
            const auto data = graph->data();
            for (int i = 0; i + 1 < data->size(); ++i) {
                const QCPGraphData& a = *data->at(i);
                const QCPGraphData& b = *data->at(i + 1);
                // The label takes the sample at or before X, without interpolation: with samples
                // at 1.0 and 1.5, X = 1.2 shows the value at 1.0. Graph data is sorted by key, so
                // one segment at most matches and the search can stop.
                if (a.key <= X && X < b.key && trackingLineInRange(valueRange, a.value)) {
                    LabelData label;
                    label.key = a.key;
                    label.value = a.value;
                    label.graph = graph;
                    consider(label, valueAxis);
                    break;
                }
            }
        } else if (auto* curve = qobject_cast<QCPCurve*>(plottable)) {
            RunData* run = curve->property("rundata").value<RunData*>();
            const PixelReducedCurve::Samples data(curve);
            QCPCurveData b = data.isEmpty() ? QCPCurveData() : data.at(0);
            for (int j = 0; j + 1 < data.size(); ++j) {
                const QCPCurveData a = b;
                b = data.at(j + 1);
                // A curve's key may rise and fall, so both directions are tested and the loop goes
                // on after a hit, as each crossing gets its label. One end of each segment is left
                // out so that a sample exactly on X counts once: keys 1, 2, 3 at X = 2 match only
                // the segment from 2 to 3.
                const bool crosses = (a.key <= X && X < b.key) || (b.key < X && X <= a.key);
                if (!crosses || !trackingLineInRange(valueRange, a.value))
                    continue;
                LabelData label;
                label.key = a.key;
                label.value = a.value;
                label.curve = curve;
                label.runData = run;
                if (consider(label, valueAxis)) {
                    bestCurve = curve;
                    // The sample's t, not its key, is what other cursors can look up in their own
                    // curves.
                    bestTime = a.t;
                }
            }
        }
    }

    Labels_t result;
    switch (mode) {
    case ModeOne:
        if (hasOverall)
            result.shown.append(overallBest);
        break;
    case ModeLeftAndRight:
        if (hasLeft)
            result.shown.append(leftBest);
        if (hasRight)
            result.shown.append(rightBest);
        break;
    case ModeAll:
        result.shown = labels;
        break;
    case ModeSingleRun:
        // Graph labels carry no run, so when the nearest label is a graph's, the comparison of
        // null with null shows all graph labels.
        if (hasOverall)
            for (const LabelData& label : labels)
                if (label.runData == overallBest.runData)
                    result.shown.append(label);
        break;
    // An unknown mode shows no labels, yet the run and time below are still returned.
    default:
        break;
    }
    if (bestCurve) {
        result.bestRun = bestCurve->property("rundata").value<RunData*>();
        result.bestTime = bestTime;
    }
    return result;
}

QString TrackingLine::labelText(const LabelData& label) const
{
    QCPAbstractPlottable* plottable = label.graph ? static_cast<QCPAbstractPlottable*>(label.graph) : label.curve;
    QCPAxis* valueAxis = plottable ? plottable->valueAxis() : nullptr;
    // Without a plottable or its value axis there is nothing to format, and the text stays empty.
    if (!valueAxis)
        return QString();
    // One arrow for an inner axis, two for an outer one.
    if (valueAxis->axisType() == QCPAxis::atLeft) {
        QString text = QStringLiteral("\u2190");
        if (valueAxis != plot->yAxis)
            text += QStringLiteral("\u2190");
        return text + valueText(valueAxis, label.value);
    }
    if (valueAxis->axisType() == QCPAxis::atRight) {
        QString text = valueText(valueAxis, label.value) + QStringLiteral("\u2192");
        if (valueAxis != plot->yAxis2)
            text += QStringLiteral("\u2192");
        return text;
    }
    return QString();
}

void TrackingLine::paintLabel(QPainter& painter, const LabelData& label)
{
    QCPAbstractPlottable* plottable = label.graph ? static_cast<QCPAbstractPlottable*>(label.graph) : label.curve;
    if (!plottable) {
        qDebug().noquote() << Q_FUNC_INFO << "No graph or curve available";
        return;
    }
    QCPAxis* keyAxis = plottable->keyAxis();
    QCPAxis* valueAxis = plottable->valueAxis();
    if (!keyAxis || !valueAxis)
        return;
    QPen pen = plottable->pen();
    const QPointF point(keyAxis->coordToPixel(label.key), valueAxis->coordToPixel(label.value));

    // The wide pen makes the dot on the curve; the narrower one set after it draws the text and
    // frame and also enters the offset below.
    pen.setWidth(4);
    painter.setPen(pen);
    painter.drawPoint(point);
    pen.setWidth(2);
    painter.setPen(pen);
    painter.setFont(valueAxis->tickLabelFont());

    const bool left = valueAxis->axisType() == QCPAxis::atLeft;
    const bool right = valueAxis->axisType() == QCPAxis::atRight;
    // On a horizontal value axis only the dot is drawn.
    if (!left && !right)
        return;
    const QString text = labelText(label);
    const QFontMetrics metrics(painter.font());
    QRect box = metrics.boundingRect(text).adjusted(-2, -2, 2, 2);
    // The pen is 2 wide by now, so the text's baseline lies 4 pixels below the point.
    const double down = point.y() + 2 * pen.width();
    // Labels of left axes end at the point and those of right axes start 3 pixels after it, so
    // each lies towards its own axis.
    const double textX = left ? point.x() - box.width() : point.x() + 3;
    // The box moves by the same offset at which the text is drawn, which keeps it around the text;
    // it is filled first, or it would cover the letters.
    box.translate(qRound(textX), qRound(down));
    painter.fillRect(box, trackingLineBackgroundColor(plot));
    painter.drawText(QPointF(textX, down), text);
    painter.drawRect(box);
}

#include "analysis/PixelReducedCurve.h"

#include "lib/signal/PolylineSimplifier.h"

#include <QFutureWatcher>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <cmath>

namespace {

// A copy of a linear axis's coordinate-to-pixel mapping (the library's own
// formula, so a background reduction picks the same pixel columns), for a
// worker thread that must not touch the axis.
struct LinearAxisMap_t
{
    bool horizontal = true;
    bool reversed = false;
    QCPRange range;
    double left = 0;
    double bottom = 0;
    double width = 0;
    double height = 0;

    explicit LinearAxisMap_t(const QCPAxis* axis)
        : horizontal(axis->orientation() == Qt::Horizontal)
        , reversed(axis->rangeReversed())
        , range(axis->range())
        , left(axis->axisRect()->left())
        , bottom(axis->axisRect()->bottom())
        , width(axis->axisRect()->width())
        , height(axis->axisRect()->height())
    { }

    double operator()(double value) const
    {
        if (horizontal)
            return (reversed ? range.upper - value : value - range.lower) / range.size() * width + left;
        return bottom - (reversed ? range.upper - value : value - range.lower) / range.size() * height;
    }
};

// Simplifies out[begin, end) where the pixel keys run strictly one way; the
// simplifier measures residuals across the key, so a falling run is mirrored.
void simplifyRun(QVector<QCPCurveData>& out, QVector<QCPCurveData>& result, int begin, int end,
                 const QVector<QPointF>& pixels, double tolerance)
{
    if (end - begin < 3) {
        for (int i = begin; i < end; ++i)
            result.append(out[i]);
        return;
    }
    const double sign = pixels[end - 1].x() > pixels[begin].x() ? 1.0 : -1.0;
    QList<QPointF> run;
    run.reserve(end - begin);
    for (int i = begin; i < end; ++i)
        run.append(QPointF(sign * pixels[i].x(), pixels[i].y()));
    PolylineSimplifier simplifier(run, tolerance);
    simplifier.split(0, int(run.size()) - 1);
    // Keep the chosen samples themselves: a point moved by a fraction of a pixel
    // would no longer be a sample of the run.
    const QList<PolylineSimplifier::Segment>& segments = simplifier.segments();
    for (const PolylineSimplifier::Segment& s : segments)
        result.append(out[begin + s.first]);
    result.append(out[end - 1]);
}

} // namespace

PixelReducedCurve::PixelReducedCurve(QCPAxis* keyAxis, QCPAxis* valueAxis)
    : QCPCurve(keyAxis, valueAxis)
    , m_generation(QSharedPointer<std::atomic<int>>::create(0))
{ }

void PixelReducedCurve::setReductionEnabled(bool enabled)
{
    m_enabled = enabled;
    invalidateReduction();
}

void PixelReducedCurve::invalidateReduction()
{
    m_reduced.clear();
    m_picture.clear();
    ++*m_generation;
}

bool PixelReducedCurve::reductionIsCurrent() const
{
    if (!m_reduced)
        return false;
    View view = currentView();
    view.scale = m_view.scale;
    return view == m_view;
}

bool PixelReducedCurve::View::operator==(const View& other) const
{
    return keyRange == other.keyRange && valueRange == other.valueRange && keyPixels == other.keyPixels
           && valuePixels == other.valuePixels && size == other.size && scale == other.scale;
}

PixelReducedCurve::View PixelReducedCurve::currentView() const
{
    View view;
    QCPAxis* key = keyAxis();
    QCPAxis* value = valueAxis();
    if (!key || !value)
        return view;
    view.keyRange = key->range();
    view.valueRange = value->range();
    view.keyPixels = key->axisRect() ? (key->orientation() == Qt::Horizontal ? key->axisRect()->width()
                                                                             : key->axisRect()->height())
                                     : 0;
    view.valuePixels = value->axisRect() ? (value->orientation() == Qt::Horizontal ? value->axisRect()->width()
                                                                                   : value->axisRect()->height())
                                         : 0;
    view.size = mDataContainer->size();
    return view;
}

QVector<QCPCurveData> PixelReducedCurve::reduce(const QCPCurveDataContainer& data,
                                                const std::function<double(double)>& keyPixel,
                                                const std::function<double(double)>& valuePixel, double tolerance)
{
    QVector<QCPCurveData> out;
    bool rising = true;
    bool falling = true;
    double previousKey = std::numeric_limits<double>::quiet_NaN();
    int index = -1;
    int firstIndex = -1, lowIndex = -1, highIndex = -1, lastIndex = -1;
    double column = std::numeric_limits<double>::quiet_NaN();
    const QCPCurveDataContainer::const_iterator points = data.constBegin();

    auto flush = [&]() {
        if (firstIndex < 0)
            return;
        int picks[4] = {firstIndex, lowIndex, highIndex, lastIndex};
        std::sort(picks, picks + 4);
        for (int i = 0; i < 4; ++i)
            if (i == 0 || picks[i] != picks[i - 1])
                out.append(points[picks[i]]);
        firstIndex = -1;
    };

    for (auto it = data.constBegin(); it != data.constEnd(); ++it) {
        const QCPCurveData& p = *it;
        ++index;
        if (!std::isfinite(p.key) || !std::isfinite(p.value)) {
            flush();
            out.append(p);
            column = std::numeric_limits<double>::quiet_NaN();
            continue;
        }
        if (std::isfinite(previousKey)) {
            rising = rising && p.key >= previousKey;
            falling = falling && p.key <= previousKey;
        }
        previousKey = p.key;
        const double c = std::floor(keyPixel(p.key));
        if (firstIndex < 0 || c != column) {
            flush();
            column = c;
            firstIndex = lowIndex = highIndex = lastIndex = index;
            continue;
        }
        lastIndex = index;
        if (p.value < points[lowIndex].value)
            lowIndex = index;
        if (p.value > points[highIndex].value)
            highIndex = index;
    }
    flush();
    if (rising || falling || !(tolerance > 0.0) || out.size() < 3)
        return out;

    // A key that turns back (engine speed over time): the column runs can be
    // short, so simplify the kept points further where the pixel keys run one way.
    QVector<QPointF> pixels;
    pixels.reserve(out.size());
    for (const QCPCurveData& p : std::as_const(out))
        pixels.append(QPointF(keyPixel(p.key), valuePixel(p.value)));
    QVector<QCPCurveData> result;
    result.reserve(out.size());
    int begin = 0;
    double direction = 0.0;
    auto finiteAt = [&pixels](int i) { return std::isfinite(pixels[i].x()) && std::isfinite(pixels[i].y()); };
    for (int i = 1; i < out.size(); ++i) {
        const double step = pixels[i].x() - pixels[i - 1].x();
        if (finiteAt(i) && finiteAt(i - 1) && step != 0.0) {
            if (direction == 0.0 || (step > 0.0) == (direction > 0.0)) {
                direction = step;
                continue;
            }
            // Turning back: the next run begins at this run's last point.
            simplifyRun(out, result, begin, i, pixels, tolerance);
            result.removeLast();
            begin = i - 1;
            direction = step;
            continue;
        }
        // A non-finite point or two on one pixel key: both stay, as run ends.
        simplifyRun(out, result, begin, i, pixels, tolerance);
        begin = i;
        direction = 0.0;
    }
    simplifyRun(out, result, begin, int(out.size()), pixels, tolerance);
    return result;
}

bool PixelReducedCurve::reducible() const
{
    return m_enabled && keyAxis() && valueAxis() && mDataContainer->size() >= 8
           && scatterStyle().shape() == QCPScatterStyle::ssNone && lineStyle() != lsNone && selection().isEmpty();
}

QSharedPointer<QCPCurveDataContainer> PixelReducedCurve::reduceNow(double scale) const
{
    QCPAxis* key = keyAxis();
    QCPAxis* value = valueAxis();
    auto reduced = QSharedPointer<QCPCurveDataContainer>::create();
    reduced->add(reduce(*mDataContainer, [key, scale](double k) { return scale * key->coordToPixel(k); },
                        [value, scale](double v) { return scale * value->coordToPixel(v); }, 0.45),
                 true);
    return reduced;
}

QSharedPointer<QCPCurveDataContainer> PixelReducedCurve::drawnData(double scale)
{
    if (!reducible())
        return mDataContainer;
    View view = currentView();
    view.scale = scale;
    if (!m_reduced || !(view == m_view)) {
        m_reduced = reduceNow(scale);
        m_view = view;
        // Whatever is still being made in the background is for another view.
        ++*m_generation;
    }
    return m_reduced;
}

QSharedPointer<QCPCurveDataContainer> PixelReducedCurve::drawnDataLater(double scale)
{
    View view = currentView();
    view.scale = scale;
    if (m_reduced && view == m_view)
        return m_reduced;
    QCPAxis* key = keyAxis();
    QCPAxis* value = valueAxis();
    // Nothing to show meanwhile (new data), or an axis this copy cannot map: at once.
    if (!m_reduced || key->scaleType() != QCPAxis::stLinear || value->scaleType() != QCPAxis::stLinear
        || !key->axisRect() || !value->axisRect())
        return drawnData(scale);
    if (m_pendingJobs > 0 && view == m_requestedView && m_requestedGeneration == m_generation->load())
        return m_reduced;

    const int generation = ++*m_generation;
    m_requestedView = view;
    m_requestedGeneration = generation;
    const LinearAxisMap_t keyMap(key);
    const LinearAxisMap_t valueMap(value);
    // Shares the points; a later change of the curve's data copies them first.
    const QCPCurveDataContainer snapshot = *mDataContainer;
    const QSharedPointer<std::atomic<int>> latest = m_generation;
    using Result = QSharedPointer<QCPCurveDataContainer>;
    auto* watcher = new QFutureWatcher<Result>(this);
    ++m_pendingJobs;
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, generation, view] {
        --m_pendingJobs;
        const Result reduced = watcher->result();
        watcher->deleteLater();
        if (!reduced || generation != m_generation->load())
            return;
        m_reduced = reduced;
        m_view = view;
        if (QCustomPlot* plot = parentPlot())
            plot->replot(QCustomPlot::rpQueuedReplot);
    });
    watcher->setFuture(QtConcurrent::run([snapshot, keyMap, valueMap, scale, latest, generation]() -> Result {
        if (latest->load() != generation)
            return Result();
        auto reduced = Result::create();
        reduced->add(reduce(snapshot, [&keyMap, scale](double k) { return scale * keyMap(k); },
                            [&valueMap, scale](double v) { return scale * valueMap(v); }, 0.45),
                     true);
        return reduced;
    }));
    return m_reduced;
}

QSharedPointer<QCPCurveDataContainer> PixelReducedCurve::pictureData(double scale)
{
    if (!reducible())
        return mDataContainer;
    View view = currentView();
    view.scale = scale;
    if (m_reduced && view == m_view)
        return m_reduced;
    if (!m_picture || !(view == m_pictureView)) {
        m_picture = reduceNow(scale);
        m_pictureView = view;
    }
    return m_picture;
}

void PixelReducedCurve::draw(QCPPainter* painter)
{
    // Printing or a high-density screen: the device's pixels, not the plot's.
    double scale = 1.0;
    if (painter) {
        const QTransform& transform = painter->deviceTransform();
        scale = std::max(std::hypot(transform.m11(), transform.m12()), std::hypot(transform.m21(), transform.m22()));
        if (painter->device())
            scale *= painter->device()->devicePixelRatioF();
        scale = std::clamp(std::ceil(scale * 4.0) / 4.0, 1.0, 16.0);
    }
    // The screen of a large curve is not held up by a new reduction; a picture or print is.
    const bool screen = painter && !painter->modes().testFlag(QCPPainter::pmNoCaching);
    QSharedPointer<QCPCurveDataContainer> drawn;
    if (!screen)
        drawn = pictureData(scale);
    else if (reducible() && mDataContainer->size() > BackgroundPointCount)
        drawn = drawnDataLater(scale);
    else
        drawn = drawnData(scale);
    if (drawn == mDataContainer) {
        QCPCurve::draw(painter);
        return;
    }
    // The base draws mDataContainer: show it the reduced points for this draw only.
    QSharedPointer<QCPCurveDataContainer> full = mDataContainer;
    mDataContainer = drawn;
    QCPCurve::draw(painter);
    mDataContainer = full;
}

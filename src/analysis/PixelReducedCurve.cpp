/*
 * Draws long curves from fewer points: neighbours that fall in one pixel column are cut to at most
 * four, and a curve whose key turns back is simplified further. draw() chooses among a picture
 * reduction, an immediate one and one made by a worker while the previous stays on screen. Points
 * come from the curve's own container or from a window on lists given to setSource(), and the
 * library's range and index queries then read that window. A finished reduction holds for one
 * View, and the generation counter shared with the workers marks results that came too late.
 */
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

    // Pixel rows grow downwards, so a vertical axis subtracts from the bottom edge. With a range
    // of 0 to 10, left 50 and width 200, the value 2.5 gives 100 on a horizontal axis, or 200 if
    // it is reversed.
    double operator()(double value) const
    {
        if (horizontal)
            return (reversed ? range.upper - value : value - range.lower) / range.size() * width + left;
        return bottom - (reversed ? range.upper - value : value - range.lower) / range.size() * height;
    }
};

// The points of a curve's own data, read like a source.
struct ContainerPoints_t
{
    // An iterator into a container owned elsewhere, which must stay alive and unchanged while the
    // points are read.
    QCPCurveDataContainer::const_iterator first;
    qsizetype count;

    qsizetype size() const { return count; }
    double keyAt(qsizetype i) const { return (first + i)->key; }
    double valueAt(qsizetype i) const { return (first + i)->value; }
    QCPCurveData at(qsizetype i) const { return *(first + i); }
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
    // Pixel keys 300, 200, 100 become -300, -200, -100 and so rise; the values are untouched.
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
    // Each segment gives its first sample, and the run's last sample closes the list: segments
    // starting at 0 and 4 in a run of ten give samples 0, 4 and 9.
    for (const PolylineSimplifier::Segment& s : segments)
        result.append(out[begin + s.first]);
    result.append(out[end - 1]);
}

// Points taken at once where the key map is monotonic.
constexpr qsizetype ReductionBlock = 32;

// The first pass walks the points in order and keeps the first, lowest, highest and last of each
// stretch within one pixel column, which spans the same height as the whole stretch. A column
// entered again later starts a new stretch. The second pass simplifies the kept points and runs
// only when the key both rose and fell. monotonicKeyPixel may be true only for a keyPixel that
// keeps or reverses the order of the keys, because the block test rests on it.
template<class Points>
QVector<QCPCurveData> reducePoints(const Points& points, const std::function<double(double)>& keyPixel,
                                   const std::function<double(double)>& valuePixel, double tolerance,
                                   bool monotonicKeyPixel)
{
    QVector<QCPCurveData> out;
    // Both start true and fall at the first step against them: keys 1, 2, 2, 3 leave rising true,
    // and 1, 2, 1 leave neither.
    bool rising = true;
    bool falling = true;
    double previousKey = std::numeric_limits<double>::quiet_NaN();
    qsizetype firstIndex = -1, lowIndex = -1, highIndex = -1, lastIndex = -1;
    double lowValue = 0.0, highValue = 0.0;
    double column = std::numeric_limits<double>::quiet_NaN();
    // The key of a point in the current column, and where the next block may be tried.
    double columnKey = 0.0;
    qsizetype blockFrom = 0;

    auto flush = [&]() {
        if (firstIndex < 0)
            return;
        // Sorting restores the source order, and an index that serves twice is written once: first
        // 5, lowest 9, highest 5 and last 12 give 5, 9, 12.
        qsizetype picks[4] = {firstIndex, lowIndex, highIndex, lastIndex};
        std::sort(picks, picks + 4);
        for (int i = 0; i < 4; ++i)
            if (i == 0 || picks[i] != picks[i - 1])
                out.append(points.at(picks[i]));
        firstIndex = -1;
    };
    // Whether the finite keys so far only rise or only fall.
    auto track = [&](double key) {
        if (std::isfinite(previousKey)) {
            rising = rising && key >= previousKey;
            falling = falling && key <= previousKey;
        }
        previousKey = key;
    };
    // A finite point joins the current column.
    auto widen = [&](qsizetype index, double value) {
        lastIndex = index;
        if (value < lowValue) {
            lowIndex = index;
            lowValue = value;
        }
        if (value > highValue) {
            highIndex = index;
            highValue = value;
        }
    };

    const qsizetype n = points.size();
    for (qsizetype index = 0; index < n; ++index) {
        if (monotonicKeyPixel && firstIndex >= 0 && index >= blockFrom && n - index >= ReductionBlock) {
            // With a monotonic map every key between two keys of one column
            // lies in that column too: one map for the block, not one per point.
            const qsizetype last = index + ReductionBlock - 1;
            const double lastKey = points.keyAt(last);
            const double low = std::min(columnKey, lastKey);
            const double high = std::max(columnKey, lastKey);
            bool inColumn = std::isfinite(lastKey) && std::floor(keyPixel(lastKey)) == column;
            for (qsizetype j = index; inColumn && j <= last; ++j) {
                const double key = points.keyAt(j);
                // A NaN key fails both comparisons, so a block holding a gap is refused like one
                // that leaves the column.
                inColumn = key >= low && key <= high && std::isfinite(points.valueAt(j));
            }
            if (inColumn) {
                for (qsizetype j = index; j <= last; ++j) {
                    // Keys are tracked one by one even here, because a turn inside the column also
                    // decides on the second pass.
                    track(points.keyAt(j));
                    widen(j, points.valueAt(j));
                }
                index = last;
                continue;
            }
            // The column ends in this block: point by point through it.
            blockFrom = last + 1;
        }
        const double key = points.keyAt(index);
        const double value = points.valueAt(index);
        // A non-finite point marks a gap: the open column is written first, then the point itself,
        // so the gap stays in its place. The next finite point opens a new column even on the same
        // pixel.
        if (!std::isfinite(key) || !std::isfinite(value)) {
            flush();
            out.append(points.at(index));
            column = std::numeric_limits<double>::quiet_NaN();
            continue;
        }
        track(key);
        const double c = std::floor(keyPixel(key));
        if (firstIndex < 0 || c != column) {
            flush();
            column = c;
            columnKey = key;
            firstIndex = lowIndex = highIndex = lastIndex = index;
            lowValue = highValue = value;
            continue;
        }
        widen(index, value);
    }
    flush();
    // Keys that run one way, equal ones included, are done after the first pass; so is a tolerance
    // that is zero, negative or NaN.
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
            // The turning point belongs to both runs, so its first copy goes: pixel keys 10, 20,
            // 30, 25 give one run of points 0 to 2 and the next from point 2.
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

// What a reduction reads: the source, or the curve's data (shared; a later change copies it first).
struct ReductionInput_t
{
    bool fromSource = false;
    PixelReducedCurve::Source_t source;
    QCPCurveDataContainer data;

    QVector<QCPCurveData> reduce(const std::function<double(double)>& keyPixel,
                                 const std::function<double(double)>& valuePixel) const
    {
        // The last argument may be true because drawnDataLater() makes a background reduction for
        // linear axes only.
        return fromSource ? PixelReducedCurve::reduce(source, keyPixel, valuePixel, 0.45, true)
                          : PixelReducedCurve::reduce(data, keyPixel, valuePixel, 0.45, true);
    }
};

} // namespace

// Reads a curve's points wherever they are: from its source if it has one, else from its
// container. A null curve leaves both unset.
PixelReducedCurve::Samples::Samples(const QCPCurve* curve)
{
    const auto* reduced = qobject_cast<const PixelReducedCurve*>(curve);
    if (reduced && reduced->hasSource())
        m_source = reduced->source();
    else if (curve)
        m_container = curve->data();
}

// Gives the index of the last sample before t, or 0 if there is none, counted from the start of
// the window. With times 0, 1, 2, 3, both 1.5 and 2 give 1. The binary search needs the times in
// rising order.
int PixelReducedCurve::Samples::findBegin(double t) const
{
    if (m_container) {
        const auto it = m_container->findBegin(t, true);
        return int(it - m_container->constBegin());
    }
    if (m_source.size() <= 0)
        return 0;
    const double* begin = m_source.t.constData() + m_source.begin;
    const double* end = m_source.t.constData() + m_source.end;
    const double* it = std::lower_bound(begin, end, t);
    if (it != begin)
        --it;
    return int(it - begin);
}

// The counter is held by a shared pointer so that a worker still running after the curve is gone
// can read it.
PixelReducedCurve::PixelReducedCurve(QCPAxis* keyAxis, QCPAxis* valueAxis)
    : QCPCurve(keyAxis, valueAxis)
    , m_generation(QSharedPointer<std::atomic<int>>::create(0))
{ }

// Replaces the curve's points by a window on lists, without building a point for each entry. The
// window begins at first, no lower than 0, and is cut at the shortest list: with 100 entries,
// first 90 and count 20 it is 90 to 100, the end not included. t must rise, as findBegin() and
// findEnd() run a binary search on it.
void PixelReducedCurve::setSource(const QList<double>& t, const DisplayValues_t& keys, const DisplayValues_t& values,
                                  int first, int count)
{
    // A new empty container: the old one may be shared with another plottable.
    setData(QSharedPointer<QCPCurveDataContainer>::create());
    m_source = Source_t{t, keys, values, 0, 0};
    m_source.begin = std::max(0, first);
    // The outer max gives an empty window when first lies beyond the lists.
    m_source.end = std::max(m_source.begin, std::min({t.size(), keys.size(), values.size(), qsizetype(first) + count}));
    m_hasSource = true;
    invalidateReduction();
}

void PixelReducedCurve::clearSource()
{
    m_source = Source_t();
    m_hasSource = false;
    setData(QSharedPointer<QCPCurveDataContainer>::create());
    invalidateReduction();
}

void PixelReducedCurve::setReductionEnabled(bool enabled)
{
    m_enabled = enabled;
    invalidateReduction();
}

// Has to follow every change of the points. A View knows only their number, so new values in the
// same count would otherwise keep the old picture. Dropping m_reduced makes the next draw reduce
// at once instead of showing the old shape, and raising the counter makes results from running
// workers count as late.
void PixelReducedCurve::invalidateReduction()
{
    m_reduced.clear();
    m_picture.clear();
    m_keyRanges.fill(std::nullopt);
    m_valueRanges.fill(std::nullopt);
    ++*m_generation;
}

// The scale is copied from the stored view, so only ranges, axis sizes and point count are
// compared.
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

// Collects what a reduction depends on, except the scale, which each caller sets itself. Without
// axes the default View comes back.
PixelReducedCurve::View PixelReducedCurve::currentView() const
{
    View view;
    QCPAxis* key = keyAxis();
    QCPAxis* value = valueAxis();
    if (!key || !value)
        return view;
    view.keyRange = key->range();
    view.valueRange = value->range();
    view.keyPixels = key->axisRect()
        ? (key->orientation() == Qt::Horizontal ? key->axisRect()->width() : key->axisRect()->height())
        : 0;
    view.valuePixels = value->axisRect()
        ? (value->orientation() == Qt::Horizontal ? value->axisRect()->width() : value->axisRect()->height())
        : 0;
    view.size = pointCount();
    return view;
}

QVector<QCPCurveData> PixelReducedCurve::reduce(const QCPCurveDataContainer& data,
                                                const std::function<double(double)>& keyPixel,
                                                const std::function<double(double)>& valuePixel, double tolerance,
                                                bool monotonicKeyPixel)
{
    return reducePoints(ContainerPoints_t{data.constBegin(), data.size()}, keyPixel, valuePixel, tolerance,
                        monotonicKeyPixel);
}

QVector<QCPCurveData> PixelReducedCurve::reduce(const Source_t& source, const std::function<double(double)>& keyPixel,
                                                const std::function<double(double)>& valuePixel, double tolerance,
                                                bool monotonicKeyPixel)
{
    return reducePoints(source, keyPixel, valuePixel, tolerance, monotonicKeyPixel);
}

// Curves with symbols or a selection need all their points: a symbol is drawn at each one, and a
// selection refers to indices of the full data. A true result also guarantees both axes to the
// reducing methods, which use them unchecked.
bool PixelReducedCurve::reducible() const
{
    return m_enabled && keyAxis() && valueAxis() && pointCount() >= 8
        && scatterStyle().shape() == QCPScatterStyle::ssNone && lineStyle() != lsNone && selection().isEmpty();
}

// Without a source this is the curve's own container, and draw() recognises it by that pointer.
// With one, a full copy is built at each call.
QSharedPointer<QCPCurveDataContainer> PixelReducedCurve::fullData() const
{
    if (!m_hasSource)
        return mDataContainer;
    QVector<QCPCurveData> points;
    points.reserve(m_source.size());
    for (qsizetype i = 0; i < m_source.size(); ++i)
        points.append(m_source.at(i));
    auto full = QSharedPointer<QCPCurveDataContainer>::create();
    full->set(points, true);
    return full;
}

// Requires both axes. The scale multiplies the pixels, so an 800 pixel axis at scale 2 is cut into
// 1600 columns.
QSharedPointer<QCPCurveDataContainer> PixelReducedCurve::reduceNow(double scale) const
{
    QCPAxis* key = keyAxis();
    QCPAxis* value = valueAxis();
    const auto keyPixel = [key, scale](double k) { return scale * key->coordToPixel(k); };
    const auto valuePixel = [value, scale](double v) { return scale * value->coordToPixel(v); };
    // A linear axis maps with roundings that keep the order of the keys.
    const bool monotonic = key->scaleType() == QCPAxis::stLinear;
    auto reduced = QSharedPointer<QCPCurveDataContainer>::create();
    reduced->add(m_hasSource ? reduce(m_source, keyPixel, valuePixel, 0.45, monotonic)
                             : reduce(*mDataContainer, keyPixel, valuePixel, 0.45, monotonic),
                 true);
    return reduced;
}

QSharedPointer<QCPCurveDataContainer> PixelReducedCurve::drawnData(double scale)
{
    if (!reducible())
        return fullData();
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

// True when the next screen draw would have to reduce on the spot, so that
// prepareScreenReduction() can do the work beforehand. It assumes the scale of the last screen
// draw.
bool PixelReducedCurve::screenReductionDue() const
{
    if (!realVisibility() || !reducible())
        return false;
    View view = currentView();
    view.scale = m_screenScale;
    if (m_reduced && view == m_view)
        return false;
    // A large curve with a reduction at hand draws that one while the new one is made in the background.
    return !m_reduced || pointCount() <= BackgroundPointCount || keyAxis()->scaleType() != QCPAxis::stLinear
        || valueAxis()->scaleType() != QCPAxis::stLinear || !keyAxis()->axisRect() || !valueAxis()->axisRect();
}

void PixelReducedCurve::prepareScreenReduction()
{
    drawnData(m_screenScale);
}

// May return a reduction of an earlier view and replace it later through a replot. draw() calls it
// only when reducible() holds, so the axes exist.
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
    // The same view is already being worked on, so repaints in the meantime start no second job.
    if (m_pendingJobs > 0 && view == m_requestedView && m_requestedGeneration == m_generation->load())
        return m_reduced;

    const int generation = ++*m_generation;
    m_requestedView = view;
    m_requestedGeneration = generation;
    const LinearAxisMap_t keyMap(key);
    const LinearAxisMap_t valueMap(value);
    // Shares the lists or points; a later change of the channels or of the curve's data copies them first.
    ReductionInput_t input;
    input.fromSource = m_hasSource;
    if (m_hasSource)
        input.source = m_source;
    else
        input.data = *mDataContainer;
    const QSharedPointer<std::atomic<int>> latest = m_generation;
    using Result = QSharedPointer<QCPCurveDataContainer>;
    // Watcher and connection both belong to the curve, so nothing is delivered once it has been
    // destroyed.
    auto* watcher = new QFutureWatcher<Result>(this);
    ++m_pendingJobs;
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, generation, view] {
        --m_pendingJobs;
        const Result reduced = watcher->result();
        watcher->deleteLater();
        // A worker that gave up returns null; a differing counter means new points or a newer
        // request since the start.
        if (!reduced || generation != m_generation->load())
            return;
        m_reduced = reduced;
        m_view = view;
        if (QCustomPlot* plot = parentPlot())
            plot->replot(QCustomPlot::rpQueuedReplot);
    });
    watcher->setFuture(QtConcurrent::run([input, keyMap, valueMap, scale, latest, generation]() -> Result {
        // A job can wait in the thread pool until it is out of date, and then skips the work.
        if (latest->load() != generation)
            return Result();
        auto reduced = Result::create();
        reduced->add(input.reduce([&keyMap, scale](double k) { return scale * keyMap(k); },
                                  [&valueMap, scale](double v) { return scale * valueMap(v); }),
                     true);
        return reduced;
    }));
    return m_reduced;
}

// Pictures have a cache of their own, so a print at another scale does not push out the screen's
// reduction.
QSharedPointer<QCPCurveDataContainer> PixelReducedCurve::pictureData(double scale)
{
    if (!reducible())
        return fullData();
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
        // Rounding up to quarters keeps small changes of scale from forcing a new reduction: 1.1
        // becomes 1.25.
        scale = std::clamp(std::ceil(scale * 4.0) / 4.0, 1.0, 16.0);
    }
    // The screen of a large curve is not held up by a new reduction; a picture or print is.
    const bool screen = painter && !painter->modes().testFlag(QCPPainter::pmNoCaching);
    if (screen)
        m_screenScale = scale;
    QSharedPointer<QCPCurveDataContainer> drawn;
    if (!screen)
        drawn = pictureData(scale);
    else if (reducible() && pointCount() > BackgroundPointCount)
        drawn = drawnDataLater(scale);
    else
        drawn = drawnData(scale);
    if (drawn == mDataContainer) {
        QCPCurve::draw(painter);
        return;
    }
    // The base draws mDataContainer: show it the points to draw for this draw only
    // (a full container made from the source is dropped right after).
    QSharedPointer<QCPCurveDataContainer> own = mDataContainer;
    mDataContainer = drawn;
    QCPCurve::draw(painter);
    mDataContainer = own;
}

// ---- the library's view of a source -------------------------------------------------------------

QCPRange PixelReducedCurve::sourceRange(bool& foundRange, bool keys, QCP::SignDomain signDomain,
                                        const QCPRange& inKeyRange) const
{
    // The library's own range rules, on slices small enough to make for the call.
    constexpr qsizetype Slice = 65536;
    QCPRange range;
    foundRange = false;
    QVector<QCPCurveData> points;
    points.reserve(std::min(Slice, m_source.size()));
    QCPCurveDataContainer slice;
    // For example, 150000 points are read in slices of 65536, 65536 and 18928.
    for (qsizetype from = 0; from < m_source.size(); from += Slice) {
        points.clear();
        const qsizetype to = std::min(m_source.size(), from + Slice);
        for (qsizetype i = from; i < to; ++i)
            points.append(m_source.at(i));
        slice.set(points, true);
        bool found = false;
        const QCPRange part
            = keys ? slice.keyRange(found, signDomain) : slice.valueRange(found, signDomain, inKeyRange);
        if (!found)
            continue;
        // The first range found is taken whole; widening the default range instead would pull 0
        // into the result.
        if (!foundRange) {
            range = part;
            foundRange = true;
            continue;
        }
        if (part.lower < range.lower)
            range.lower = part.lower;
        if (part.upper > range.upper)
            range.upper = part.upper;
    }
    return range;
}

// One entry for each sign domain, kept until invalidateReduction(). A search that found nothing is
// stored too and not repeated.
QCPRange PixelReducedCurve::cachedSourceRange(RangeCache& cache, bool& foundRange, bool keys,
                                              QCP::SignDomain signDomain) const
{
    auto& cached = cache[std::clamp(int(signDomain), 0, 2)];
    if (!cached) {
        bool found = false;
        const QCPRange range = sourceRange(found, keys, signDomain, QCPRange());
        cached = QPair<bool, QCPRange>(found, range);
    }
    foundRange = cached->first;
    return cached->second;
}

QCPRange PixelReducedCurve::getKeyRange(bool& foundRange, QCP::SignDomain inSignDomain) const
{
    if (!m_hasSource)
        return QCPCurve::getKeyRange(foundRange, inSignDomain);
    return cachedSourceRange(m_keyRanges, foundRange, true, inSignDomain);
}

QCPRange PixelReducedCurve::getValueRange(bool& foundRange, QCP::SignDomain inSignDomain,
                                          const QCPRange& inKeyRange) const
{
    if (!m_hasSource)
        return QCPCurve::getValueRange(foundRange, inSignDomain, inKeyRange);
    // A default range means no limit on the keys. Limited ranges can change from call to call and
    // are not cached.
    if (inKeyRange != QCPRange())
        return sourceRange(foundRange, false, inSignDomain, inKeyRange);
    return cachedSourceRange(m_valueRanges, foundRange, false, inSignDomain);
}

// This and the following queries count from the start of the source's window, since the base would
// see only an empty container.
int PixelReducedCurve::dataCount() const
{
    return m_hasSource ? int(m_source.size()) : QCPCurve::dataCount();
}

double PixelReducedCurve::dataMainKey(int index) const
{
    if (!m_hasSource)
        return QCPCurve::dataMainKey(index);
    return index >= 0 && index < m_source.size() ? m_source.keyAt(index) : 0.0;
}

// The sort key is t, not the plotted key; an index outside the window gives 0.
double PixelReducedCurve::dataSortKey(int index) const
{
    if (!m_hasSource)
        return QCPCurve::dataSortKey(index);
    return index >= 0 && index < m_source.size() ? m_source.tAt(index) : 0.0;
}

double PixelReducedCurve::dataMainValue(int index) const
{
    if (!m_hasSource)
        return QCPCurve::dataMainValue(index);
    return index >= 0 && index < m_source.size() ? m_source.valueAt(index) : 0.0;
}

QCPRange PixelReducedCurve::dataValueRange(int index) const
{
    if (!m_hasSource)
        return QCPCurve::dataValueRange(index);
    const double v = dataMainValue(index);
    return QCPRange(v, v);
}

QPointF PixelReducedCurve::dataPixelPosition(int index) const
{
    if (!m_hasSource)
        return QCPCurve::dataPixelPosition(index);
    if (index < 0 || index >= m_source.size())
        return QPointF();
    return coordsToPixels(m_source.keyAt(index), m_source.valueAt(index));
}

// First sample at or after sortKey, or one earlier when expanded: with t of 0, 1, 2, 3 and a
// sortKey of 1.5 that is 2, or 1.
int PixelReducedCurve::findBegin(double sortKey, bool expandedRange) const
{
    if (!m_hasSource)
        return QCPCurve::findBegin(sortKey, expandedRange);
    const double* begin = m_source.t.constData() + m_source.begin;
    const double* end = m_source.t.constData() + m_source.end;
    const double* it = std::lower_bound(begin, end, sortKey);
    if (expandedRange && it != begin && begin != end)
        --it;
    return int(it - begin);
}

// One past the last sample at or before sortKey, or one further when expanded: with t of 0, 1, 2,
// 3 and a sortKey of 1.5 that is 2, or 3. The expanded pair thus covers samples 1 and 2, on either
// side of 1.5.
int PixelReducedCurve::findEnd(double sortKey, bool expandedRange) const
{
    if (!m_hasSource)
        return QCPCurve::findEnd(sortKey, expandedRange);
    const double* begin = m_source.t.constData() + m_source.begin;
    const double* end = m_source.t.constData() + m_source.end;
    const double* it = std::upper_bound(begin, end, sortKey);
    if (expandedRange && it != end)
        ++it;
    return int(it - begin);
}

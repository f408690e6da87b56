#pragma once
// A curve that draws only what the pixel grid of its key axis can show. Its
// points come either from its own data or, for the main graph, straight from
// the channels' value lists (a source): then it keeps no copy of whole
// channels, and readers (tracking lines, markers) go through Samples.

#include <qcustomplot.h>

#include <QList>
#include <array>
#include <atomic>
#include <optional>

class PixelReducedCurve : public QCPCurve
{
    Q_OBJECT

public:
    // Above this many points a reduction takes longer than a frame: after a zoom,
    // pan or resize the screen draws the last reduction while the new one is made
    // on the thread pool. Exports and prints reduce at once.
    static constexpr int BackgroundPointCount = 250000;

    // A channel's values in the unit shown: its SI list itself (implicitly shared,
    // not copied) and the unit's factor and offset, applied sample by sample with
    // the arithmetic of the whole-list conversion, so the values are the same bits.
    struct DisplayValues_t
    {
        QList<double> si;
        double factor = 1.0;
        double offset = 0.0;
        bool converted = false;

        qsizetype size() const { return si.size(); }
        double operator[](qsizetype i) const
        {
            const double v = si.constData()[i];
            if (!converted)
                return v;
            return offset == 0.0 ? v * factor : v * factor + offset;
        }
    };

    // The points (t[i], keys[i], values[i]) for i in [begin, end).
    struct Source_t
    {
        QList<double> t;
        DisplayValues_t keys;
        DisplayValues_t values;
        qsizetype begin = 0;
        qsizetype end = 0;

        qsizetype size() const { return end - begin; }
        double tAt(qsizetype i) const { return t.constData()[begin + i]; }
        double keyAt(qsizetype i) const { return keys[begin + i]; }
        double valueAt(qsizetype i) const { return values[begin + i]; }
        QCPCurveData at(qsizetype i) const { return QCPCurveData(tAt(i), keyAt(i), valueAt(i)); }
    };

    // Every point of any QCPCurve in sample order: a PixelReducedCurve's source, or the curve's data.
    class Samples
    {
    public:
        explicit Samples(const QCPCurve* curve);
        int size() const { return m_container ? m_container->size() : int(m_source.size()); }
        bool isEmpty() const { return size() == 0; }
        QCPCurveData at(int i) const { return m_container ? *(m_container->constBegin() + i) : m_source.at(i); }
        // The index QCPDataContainer::findBegin(t, true) points at (the last point before t, or
        // the first); size() when empty.
        int findBegin(double t) const;

    private:
        QSharedPointer<QCPCurveDataContainer> m_container;
        Source_t m_source;
    };

    PixelReducedCurve(QCPAxis* keyAxis, QCPAxis* valueAxis);

    // Draws the points (t[i], keys[i], values[i]) for i in first .. first + count - 1 that all three
    // have; the curve's own data is emptied. The lists are shared, not copied.
    void setSource(const QList<double>& t, const DisplayValues_t& keys, const DisplayValues_t& values, int first,
                   int count);
    // Back to the curve's own data (empty).
    void clearSource();
    bool hasSource() const { return m_hasSource; }
    const Source_t& source() const { return m_source; }

    // Off: draws the full data (for comparisons).
    void setReductionEnabled(bool enabled);
    bool reductionEnabled() const { return m_enabled; }
    // The data changed in place; the next draw reduces again.
    void invalidateReduction();
    // The points drawn at the axes' current ranges and sizes, with scale device
    // pixels per plot pixel; reduces on this thread when they are not at hand.
    // Without a reduction (off, or a curve too small) every point, made for the
    // call only when the curve draws from a source.
    QSharedPointer<QCPCurveDataContainer> drawnData(double scale = 1.0);
    // The next screen draw would reduce on the GUI thread (no reduction at hand, or a
    // curve small enough to reduce at once) ...
    bool screenReductionDue() const;
    // ... and this makes that reduction beforehand. Several curves may do it side
    // by side on other threads while the GUI thread waits (the axes are only read).
    void prepareScreenReduction();
    // The last reduction, and whether it is the one for the current view (screen scale).
    QSharedPointer<QCPCurveDataContainer> lastReduction() const { return m_reduced; }
    bool reductionIsCurrent() const;
    // A reduction is being made on the thread pool.
    bool reductionPending() const { return m_pendingJobs > 0; }

    // In sample order: per run of consecutive samples in one pixel column of the
    // key, its first, last, lowest and highest sample; a point with a NaN stays
    // (it breaks the line). keyPixel maps a key to its pixel position. Where the
    // key is not monotonic, the result is further simplified in pixel space to
    // tolerance (pixels) where pixel keys run strictly one way; valuePixel maps
    // values for that. With monotonicKeyPixel (keyPixel keeps the keys' order,
    // as a linear axis does) keyPixel is called for blocks of points, not for
    // each: the same result.
    static QVector<QCPCurveData> reduce(const QCPCurveDataContainer& data,
                                        const std::function<double(double)>& keyPixel,
                                        const std::function<double(double)>& valuePixel, double tolerance,
                                        bool monotonicKeyPixel = false);
    static QVector<QCPCurveData> reduce(const Source_t& source, const std::function<double(double)>& keyPixel,
                                        const std::function<double(double)>& valuePixel, double tolerance,
                                        bool monotonicKeyPixel = false);

    // The library's view of the points, from the source when there is one.
    QCPRange getKeyRange(bool& foundRange, QCP::SignDomain inSignDomain = QCP::sdBoth) const override;
    QCPRange getValueRange(bool& foundRange, QCP::SignDomain inSignDomain = QCP::sdBoth,
                           const QCPRange& inKeyRange = QCPRange()) const override;
    int dataCount() const override;
    double dataMainKey(int index) const override;
    double dataSortKey(int index) const override;
    double dataMainValue(int index) const override;
    QCPRange dataValueRange(int index) const override;
    QPointF dataPixelPosition(int index) const override;
    int findBegin(double sortKey, bool expandedRange = true) const override;
    int findEnd(double sortKey, bool expandedRange = true) const override;

protected:
    void draw(QCPPainter* painter) override;

private:
    struct View
    {
        QCPRange keyRange;
        QCPRange valueRange;
        int keyPixels = 0;
        int valuePixels = 0;
        int size = 0;
        double scale = 1.0;
        bool operator==(const View& other) const;
    };
    View currentView() const;
    int pointCount() const { return m_hasSource ? int(m_source.size()) : mDataContainer->size(); }
    bool reducible() const;
    // Every point: the curve's data, or a container made from the source for the caller only.
    QSharedPointer<QCPCurveDataContainer> fullData() const;
    // Screen drawing of a large curve: the last reduction, a new one started in the background.
    QSharedPointer<QCPCurveDataContainer> drawnDataLater(double scale);
    // A picture's or print's points: the screen's when the view is the same.
    QSharedPointer<QCPCurveDataContainer> pictureData(double scale);
    QSharedPointer<QCPCurveDataContainer> reduceNow(double scale) const;
    // Library ranges of the source, a slice at a time.
    QCPRange sourceRange(bool& foundRange, bool keys, QCP::SignDomain signDomain, const QCPRange& inKeyRange) const;
    using RangeCache = std::array<std::optional<QPair<bool, QCPRange>>, 3>;
    // The whole source's range per sign domain, made once.
    QCPRange cachedSourceRange(RangeCache& cache, bool& foundRange, bool keys, QCP::SignDomain signDomain) const;

    bool m_enabled = true;
    bool m_hasSource = false;
    Source_t m_source;
    // Ranges of the whole source per sign domain: key, value.
    mutable RangeCache m_keyRanges;
    mutable RangeCache m_valueRanges;
    View m_view;
    QSharedPointer<QCPCurveDataContainer> m_reduced;
    // Device pixels per plot pixel of the last screen draw.
    double m_screenScale = 1.0;
    // A report picture or an export at another size: kept beside the screen's, so
    // neither evicts the other.
    View m_pictureView;
    QSharedPointer<QCPCurveDataContainer> m_picture;
    // Every new request and every data change counts up; a result of an older one is dropped.
    QSharedPointer<std::atomic<int>> m_generation;
    View m_requestedView;
    int m_requestedGeneration = -1;
    int m_pendingJobs = 0;
};

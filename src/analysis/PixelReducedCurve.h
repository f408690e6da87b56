#pragma once
// A curve that draws only what the pixel grid of its key axis can show; the
// data it holds (read by tracking lines, markers and exports) stays complete.

#include <qcustomplot.h>

#include <atomic>

class PixelReducedCurve : public QCPCurve
{
    Q_OBJECT

public:
    // Above this many points a reduction takes longer than a frame: after a zoom,
    // pan or resize the screen draws the last reduction while the new one is made
    // on the thread pool. Exports and prints reduce at once.
    static constexpr int BackgroundPointCount = 250000;

    PixelReducedCurve(QCPAxis* keyAxis, QCPAxis* valueAxis);

    // Off: draws the full data (for comparisons).
    void setReductionEnabled(bool enabled);
    bool reductionEnabled() const { return m_enabled; }
    // The data changed in place; the next draw reduces again.
    void invalidateReduction();
    // The points drawn at the axes' current ranges and sizes, with scale device
    // pixels per plot pixel; reduces on this thread when they are not at hand.
    QSharedPointer<QCPCurveDataContainer> drawnData(double scale = 1.0);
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
    // values for that.
    static QVector<QCPCurveData> reduce(const QCPCurveDataContainer& data,
                                        const std::function<double(double)>& keyPixel,
                                        const std::function<double(double)>& valuePixel, double tolerance);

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
    bool reducible() const;
    // Screen drawing of a large curve: the last reduction, a new one started in the background.
    QSharedPointer<QCPCurveDataContainer> drawnDataLater(double scale);
    // A picture's or print's points: the screen's when the view is the same.
    QSharedPointer<QCPCurveDataContainer> pictureData(double scale);
    QSharedPointer<QCPCurveDataContainer> reduceNow(double scale) const;

    bool m_enabled = true;
    View m_view;
    QSharedPointer<QCPCurveDataContainer> m_reduced;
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

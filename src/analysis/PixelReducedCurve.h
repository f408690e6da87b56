#pragma once
// A curve that draws only what the pixel grid of its key axis can show; the
// data it holds (read by tracking lines, markers and exports) stays complete.

#include <qcustomplot.h>

class PixelReducedCurve : public QCPCurve
{
    Q_OBJECT

public:
    PixelReducedCurve(QCPAxis* keyAxis, QCPAxis* valueAxis);

    // Off: draws the full data (for comparisons).
    void setReductionEnabled(bool enabled);
    bool reductionEnabled() const { return m_enabled; }
    // The data changed in place; the next draw reduces again.
    void invalidateReduction()
    {
        for (Reduction& r : m_reductions)
            r.data.clear();
    }
    // The points drawn at the axes' current ranges and sizes, with scale device
    // pixels per plot pixel.
    QSharedPointer<QCPCurveDataContainer> drawnData(double scale = 1.0);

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

    bool m_enabled = true;
    // The two views drawn last: the screen's stays while a report picture or an
    // export is drawn at another size.
    struct Reduction
    {
        View view;
        QSharedPointer<QCPCurveDataContainer> data;
    };
    Reduction m_reductions[2];
    int m_lastUsed = 0;
};

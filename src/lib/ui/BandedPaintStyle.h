#pragma once
// Draws tall tab-widget panes and scroll bars of the Fusion base style in bands of
// rows. Qt's raster engine hands every line or clipped fill of 96 rows and more to
// the global thread pool and waits for it; on a many-core machine waking those
// threads costs more than the few pixels of a frame line. A pane's band is drawn
// clipped to its rows; a scroll bar's, whose groove sets a clip of its own, on an
// image of the band that holds what lies beneath and then replaces it. Either way
// the pixels are those the base draws in one go. Other base styles, scaled or
// clipped painters, and scroll bars not painted on an image draw in one go.

#include <QProxyStyle>

class BandedPaintStyle : public QProxyStyle
{
    Q_OBJECT
public:
    using QProxyStyle::QProxyStyle;

    // Rows per band: fewer than the raster engine hands off for one line, and half
    // that for a band wider than half the element, which holds both its side lines.
    static constexpr int bandRows = 95;

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget = nullptr) const override;

private:
    bool drawsInBands(const QStyleOption* option, const QPainter* painter) const;
};

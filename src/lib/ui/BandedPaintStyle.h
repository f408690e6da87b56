#pragma once
// Draws a tall tab-widget pane of the Fusion base style in bands of rows. Qt's
// raster engine hands every line or clipped fill of 96 rows and more to the global
// thread pool and waits for it; on a many-core machine waking those threads costs
// more than the few pixels of a frame line. Each band is clipped to its rows, so
// the pixels are those the base draws in one go. Other base styles draw in one go,
// and so do scroll bars: Fusion's groove sets a clip of its own.

#include <QProxyStyle>

class BandedPaintStyle : public QProxyStyle
{
    Q_OBJECT
public:
    using QProxyStyle::QProxyStyle;

    // Rows per band: fewer than the raster engine hands off for one line, and half
    // that for a band wider than half the pane, which holds both its side lines.
    static constexpr int bandRows = 95;

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
};

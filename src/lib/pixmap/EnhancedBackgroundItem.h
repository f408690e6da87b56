#pragma once
// Draws an EnhancedPixmap behind a plot's curves, placed inside the plot's main
// axis rect (the whole viewport when the plot has none). Sits on the plot's
// "background" layer, which it switches to its own paint buffer so that a new
// picture redraws only that layer. Every plot that shows branding uses this
// item, so a preview and the real plots place the picture the same way.

#include "lib/pixmap/EnhancedPixmap.h"

#include <qcustomplot.h>

class EnhancedBackgroundItem : public QCPLayerable
{
    Q_OBJECT
public:
    // The plot owns the item.
    explicit EnhancedBackgroundItem(QCustomPlot* plot);

    const EnhancedPixmap& pixmap() const { return m_pixmap; }
    // Takes the picture with its placement and redraws the background layer.
    void setPixmap(const EnhancedPixmap& pixmap);
    // The area the picture is fitted into, in plot pixels.
    QRect targetRect() const;

protected:
    void applyDefaultAntialiasingHint(QCPPainter* painter) const override;
    void draw(QCPPainter* painter) override;
    QRect clipRect() const override;

private:
    EnhancedPixmap m_pixmap;
};

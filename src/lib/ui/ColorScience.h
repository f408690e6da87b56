#pragma once
// Colour arithmetic used to pick readable text colours and to adapt user
// colours to the theme. Lab is CIE L*a*b* under D65 with L as a fraction 0..1.

#include <QColor>

// Fills the linear-light value of every 8-bit sRGB level. Idempotent; the
// table is also filled on first use, so relativeLuminance never reads zeros.
void initSrgbToLinearTable();

// WCAG 2.0 relative luminance from the precomputed table (hot: called per table cell).
float relativeLuminance(const QColor& color);

void colorToLab(const QColor& color, float& L, float& a, float& b);
void labToColor(QColor& color, float L, float a, float b);

// Darkens a colour whose Lab lightness is above x to max(0, min(x, 1 - L)).
void lowerLightness(QColor& color, float x);
// Lightens a colour whose Lab lightness is below x to max(x, min(1 - L, 1)).
void raiseLightness(QColor& color, float x);

/*
 * Converts colours between sRGB and Lab, measures their luminance and moves their lightness to one
 * side of a limit. Luminance is read from a 256-entry table built once and shared by all callers,
 * while the Lab conversions compute each channel directly. The two lightness functions convert to
 * Lab, choose a new L and convert back with a and b unchanged.
 */
#include "lib/ui/ColorScience.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

std::array<float, 256> makeTable()
{
    std::array<float, 256> t{};
    for (int i = 0; i < 256; ++i) {
        const float x = float(i) / 255.0f;
        // Level 10 (0.0392) takes the linear branch and level 11 (0.0431) the power one, so for
        // 8-bit levels this limit and the 0.04045 in linearise choose alike.
        t[size_t(i)] = x <= 0.03928f ? x / 12.92f : std::pow((x + 0.055f) / 1.055f, 2.4f);
    }
    return t;
}

// Built on first use, so a call before initSrgbToLinearTable still reads the
// right values (thread-safe static initialisation).
const std::array<float, 256>& table()
{
    static const std::array<float, 256> t = makeTable();
    return t;
}

float linearise(float c)
{
    return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
}

float labF(float t)
{
    return t > 0.008856f ? std::cbrt(t) : 7.787f * t + 16.0f / 116.0f;
}

float labFInv(float f)
{
    // Testing the cube rather than f lets the limit be the same number as in labF.
    const float f3 = f * f * f;
    return f3 > 0.008856f ? f3 : (f - 16.0f / 116.0f) / 7.787f;
}

float gamma(float c)
{
    const float v = c > 0.0031308f ? 1.055f * std::pow(c, 1.0f / 2.4f) - 0.055f : 12.92f * c;
    // A Lab colour can lie outside sRGB, giving channels below 0 or above 1. Negative ones take
    // the linear branch, so pow never sees them.
    return std::clamp(v, 0.0f, 1.0f);
}

} // namespace

void initSrgbToLinearTable()
{
    (void)table();
}

float relativeLuminance(const QColor& color)
{
    const auto& t = table();
    const QRgb rgb = color.rgb();
    return 0.2126f * t[size_t(qRed(rgb))] + 0.7152f * t[size_t(qGreen(rgb))] + 0.0722f * t[size_t(qBlue(rgb))];
}

void colorToLab(const QColor& color, float& L, float& a, float& b)
{
    const float r = linearise(color.redF());
    const float g = linearise(color.greenF());
    const float bl = linearise(color.blueF());

    const float X = (0.4124f * r + 0.3576f * g + 0.1805f * bl) / 0.95047f;
    const float Y = 0.2126f * r + 0.7152f * g + 0.0722f * bl;
    const float Z = (0.0193f * r + 0.1192f * g + 0.9505f * bl) / 1.08883f;

    const float fx = labF(X), fy = labF(Y), fz = labF(Z);
    L = std::clamp((116.0f * fy - 16.0f) / 100.0f, 0.0f, 1.0f);
    a = 500.0f * (fx - fy);
    b = 200.0f * (fy - fz);
}

void labToColor(QColor& color, float L, float a, float b)
{
    const float fy = (100.0f * L + 16.0f) / 116.0f;
    const float fx = fy + a / 500.0f;
    const float fz = fy - b / 200.0f;

    const float X = labFInv(fx) * 0.95047f;
    const float Y = labFInv(fy);
    const float Z = labFInv(fz) * 1.08883f;

    const float r = 3.2406f * X - 1.5372f * Y - 0.4986f * Z;
    const float g = -0.9689f * X + 1.8758f * Y + 0.0415f * Z;
    const float bl = 0.0557f * X - 0.2040f * Y + 1.0570f * Z;

    color.setRgbF(gamma(r), gamma(g), gamma(bl), 1.0f);
}

void lowerLightness(QColor& color, float x)
{
    float L, a, b;
    colorToLab(color, L, a, b);
    // With x = 0.4, L = 0.9 becomes 0.1 and L = 0.5 becomes 0.4. A colour at or below x is left
    // untouched.
    if (L > x)
        labToColor(color, std::max(0.0f, std::min(x, 1.0f - L)), a, b);
}

void raiseLightness(QColor& color, float x)
{
    float L, a, b;
    colorToLab(color, L, a, b);
    // With x = 0.7, L = 0.2 becomes 0.8 and L = 0.5 becomes 0.7.
    if (L < x)
        labToColor(color, std::max(x, std::min(1.0f - L, 1.0f)), a, b);
}

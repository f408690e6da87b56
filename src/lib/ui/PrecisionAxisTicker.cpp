/*
 * Picks a tick step that the axis's number format can write, then builds ticks, sub-ticks and
 * labels from it. generate() uses fixedStep when one is set, otherwise it passes the base class's
 * step through stepForDecimals(). labelPrecision() then raises the digits as far as the step
 * needs, and labelDecimals() packs that answer into one signed number.
 */
#include "lib/ui/PrecisionAxisTicker.h"

#include <algorithm>
#include <cmath>

namespace {

// Steps that come back as differences of ticks carry rounding noise of this order.
constexpr double stepTolerance = 1e-6;

bool isWholeMultiple(double value, double unit)
{
    // 0.3 / 0.1 comes out just below 3 and still passes; 0.04 / 0.1 rounds to 0 and fails.
    const double q = value / unit;
    const double whole = std::round(q);
    return whole >= 1.0 && std::abs(q - whole) <= stepTolerance * q;
}

// The power of ten of a step's last significant digit: 2.5 gives -1, 20 gives 1.
int lastDigitExponent(double step)
{
    // Starts one place above the leading digit, because noise can pull the logarithm under a whole
    // number: 0.9999999999 has floor -1, yet counts as a multiple of 1.
    const int top = int(std::floor(std::log10(step))) + 1;
    for (int k = top; k > top - PrecisionAxisTicker::MaxDigits; --k)
        if (isWholeMultiple(step, std::pow(10.0, k)))
            return k;
    return top - PrecisionAxisTicker::MaxDigits;
}

} // namespace

void PrecisionAxisTicker::setTickStep(double step)
{
    fixedStep = std::isfinite(step) && step > 0.0 ? step : 0.0;
}

void PrecisionAxisTicker::generate(const QCPRange& range, const QLocale& locale, QChar formatChar, int precision,
                                   QVector<double>& ticks, QVector<double>* subTicks, QVector<QString>* tickLabels)
{
    double step = fixedStep;
    if (!(step > 0.0)) {
        const double exact = range.size() / (mTickCount + 1e-10);
        // -1 switches the rounding off, as only fixed point ties the step to a number of decimals.
        const int decimals = formatChar == QLatin1Char('f') ? precision : -1;
        step = stepForDecimals(getTickStep(range), exact, range.size(), decimals);
    }
    ticks.clear();
    if (subTicks)
        subTicks->clear();
    if (tickLabels)
        tickLabels->clear();
    if (!std::isfinite(step) || !(step > 0.0))
        return;
    // As the library's ticker does it, with this step.
    ticks = createTickVector(step, range);
    // True keeps one tick beyond each end, so that sub-ticks also fill the cut-off intervals at
    // the edges. The outer ticks go once the sub-ticks exist.
    trimTicks(range, ticks, true);
    if (subTicks && !ticks.isEmpty()) {
        *subTicks = createSubTickVector(getSubTickCount(step), ticks);
        trimTicks(range, *subTicks, false);
    }
    trimTicks(range, ticks, false);
    if (tickLabels) {
        QChar labelFormat = formatChar;
        const int digits = labelPrecision(ticks, step, labelFormat, precision);
        *tickLabels = createLabelVector(ticks, locale, labelFormat, digits);
    }
}

double PrecisionAxisTicker::stepForDecimals(double step, double exactStep, double span, int decimals)
{
    if (decimals < 0 || decimals > MaxDigits || !std::isfinite(step) || !(step > 0.0))
        return step;
    const double unit = std::pow(10.0, -decimals);
    // With one decimal and a step of 0.05, a span of 0.25 holds 0.1 twice and gets 0.1; a span of
    // 0.15 keeps 0.05, and its labels get a second decimal.
    if (step < unit * (1.0 - stepTolerance))
        return span >= 2.0 * unit * (1.0 - stepTolerance) ? unit : step;
    if (isWholeMultiple(step, unit))
        return step;
    // 2.5 (or a mantissa of a tick-count strategy) at the last shown digit.
    const double magnitude = std::max(unit, std::pow(10.0, std::floor(std::log10(step))));
    // With no decimals and a span of 12.5 over 5 ticks, step and exactStep are 2.5 and magnitude
    // is 1; of 1, 2, 5 and 10 the nearest is 2.
    double best = magnitude;
    for (double mantissa : {2.0, 5.0, 10.0})
        if (std::abs(mantissa * magnitude - exactStep) < std::abs(best - exactStep))
            best = mantissa * magnitude;
    return best;
}

int PrecisionAxisTicker::labelPrecision(const QList<double>& ticks, double step, QChar& formatChar, int precision)
{
    if (!std::isfinite(step) || !(step > 0.0))
        return precision;
    const int last = lastDigitExponent(step);
    const char format = formatChar.toLatin1();
    if (format == 'f') {
        if (-last <= MaxDigits)
            return std::max(precision, -last);
        // Beyond what fixed point can write sensibly: exponent form.
        formatChar = QLatin1Char('e');
        precision = 0;
    } else if (format != 'e' && format != 'E' && format != 'g' && format != 'G') {
        return precision;
    }
    // Mantissa digits after the point ('e') or significant digits ('g').
    const int significant = formatChar.toLower() == QLatin1Char('g') ? 1 : 0;
    // Counts places from each tick's leading digit down to the step's last one: 120 with step 20
    // needs 2 - 1 = 1, written 1.2e2. Zero has no logarithm and is skipped.
    int needed = 0;
    for (double tick : ticks)
        if (std::isfinite(tick) && tick != 0.0)
            needed = std::max(needed, int(std::floor(std::log10(std::abs(tick)))) - last + significant);
    return std::max(precision, std::min(needed, MaxDigits + significant));
}

int PrecisionAxisTicker::labelDecimals(const QList<double>& ticks, double step, int decimals)
{
    QChar format = decimals >= 0 ? QLatin1Char('f') : QLatin1Char('e');
    const int digits = labelPrecision(ticks, step, format, std::abs(decimals));
    // At least 1, because -0 would read as fixed point without decimals.
    return format == QLatin1Char('f') ? digits : -std::max(1, digits);
}

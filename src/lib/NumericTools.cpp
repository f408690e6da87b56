/*
 * Tracks ranges and finds round numbers for them. niceNumber() scales a value to between 1 and 10
 * and lets nearestInSorted() pick the step; the other functions stand alone.
 */
#include "lib/NumericTools.h"

#include <algorithm>
#include <cmath>

bool updateMinMax(double& minimum, double& maximum, double value)
{
    if (!std::isfinite(value))
        return false;
    bool changed = false;
    // A comparison with NaN is false, so an unset bound needs its own test.
    if (value > maximum || std::isnan(maximum)) {
        maximum = value;
        changed = true;
    }
    if (value < minimum || std::isnan(minimum)) {
        minimum = value;
        changed = true;
    }
    return changed;
}

bool valuesDiffer(double a, double b)
{
    if (a == b)
        return false;
    return !(std::isnan(a) && std::isnan(b));
}

float nearestInSorted(float x, const QList<float>& sorted)
{
    if (sorted.size() == 1)
        return sorted.constFirst();
    const auto it = std::lower_bound(sorted.cbegin(), sorted.cend(), x);
    if (it == sorted.cend())
        return sorted.constLast();
    if (it == sorted.cbegin())
        return *it;
    const float upper = *it;
    const float lower = *(it - 1);
    return (upper - x) <= (x - lower) ? upper : lower;
}

double niceNumber(float x)
{
    // Written as a negation so that NaN also returns 0.
    if (!(x > 0))
        return 0.0;
    if (!std::isfinite(x))
        return x;
    const int exponent = static_cast<int>(std::floor(std::log(double(x)) / 2.302585092994046));
    const float p = static_cast<float>(std::pow(10.0, exponent));
    const float f = x / p;
    static const QList<float> steps{1.0f, 2.0f, 2.5f, 5.0f, 10.0f};
    // For 30 the exponent is 1, p is 10 and f is 3; 2.5 is nearer than 5, so the result is 25.
    return double(p) * double(nearestInSorted(f, steps));
}

void snapRangeToStep(float& minimum, float& maximum, float step)
{
    float r = std::fmod(minimum, step);
    if (std::fabs(r - step) / step < 0.00001f) {
        // a hair below a multiple: keep
    } else if (r > 0) {
        minimum = minimum - r;
    } else if (r < 0) {
        // The remainder takes the sign of minimum: -7 with step 5 leaves -2, and -7 - (5 - 2)
        // gives -10.
        minimum = minimum - (step + r);
    }

    r = std::fmod(maximum, step);
    if (std::fabs(r) / step < 0.00001f) {
        // already a multiple
    } else if (r > 0) {
        maximum = maximum + (step - r);
    } else if (r < 0) {
        // Subtracting a negative remainder moves up towards zero: -7 with step 5 becomes -5.
        maximum = maximum - r;
    }
}

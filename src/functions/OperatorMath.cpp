/*
 * Evaluates numbered operators on an array of doubles, with NaN standing for "no result".
 * evaluateStateless picks the formula by number and hands the remainder operator to integerModulo,
 * which checks its operands before it uses int arithmetic. Nothing is kept between calls.
 */
#include "functions/OperatorMath.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace operatormath {

constexpr double kNoValue = std::numeric_limits<double>::quiet_NaN();

double truth(bool value)
{
    return value ? 1.0 : 0.0;
}

// Both 32-bit limits are exact as doubles, so the comparison does not round. Infinity fails it.
bool fitsInt32(double truncated)
{
    return truncated >= double(std::numeric_limits<std::int32_t>::min())
        && truncated <= double(std::numeric_limits<std::int32_t>::max());
}

} // namespace operatormath

namespace OperatorMath {

// The numbers must match the cases of evaluateStateless; a number accepted here without a case
// there would yield NaN.
bool isStateless(int number)
{
    return (number >= 0 && number <= 15) || (number >= 18 && number <= 21) || number == 29;
}

double integerModulo(double a, double b)
{
    if (std::isnan(a) || std::isnan(b))
        return operatormath::kNoValue;
    const double ta = std::trunc(a);
    const double tb = std::trunc(b);
    // Converting a value outside int to int is undefined; dividing by 0 traps.
    if (!operatormath::fitsInt32(ta) || !operatormath::fitsInt32(tb) || tb == 0.0)
        return operatormath::kNoValue;
    // For example 7.9 and 3.2 become 7 % 3 = 1, and -7.5 and 3 become -7 % 3 = -1.
    const std::int32_t ia = std::int32_t(ta);
    const std::int32_t ib = std::int32_t(tb);
    if (ib == -1)
        return 0.0; // also INT32_MIN % -1, which would overflow
    return double(ia % ib);
}

// Reads v[0] to v[2] whatever the number, so the array needs at least three elements even for a
// constant or one-operand operator.
double evaluateStateless(int number, const double* v)
{
    const double a = v[0];
    const double b = v[1];
    const double c = v[2];
    const bool eitherNaN = std::isnan(a) || std::isnan(b);
    switch (number) {
    case 0:
        return 0.0;
    case 1:
        return a;
    case 2:
        return a + b;
    case 3:
        return a - b;
    case 4:
        return a * b;
    case 5:
        return a / b;
    case 6:
        return integerModulo(a, b);
    case 7:
        return eitherNaN ? operatormath::kNoValue : operatormath::truth(a == b);
    case 8:
        return eitherNaN ? operatormath::kNoValue : operatormath::truth(a != b);
    case 9:
        return eitherNaN ? operatormath::kNoValue : operatormath::truth(a > b);
    case 10:
        return eitherNaN ? operatormath::kNoValue : operatormath::truth(a < b);
    case 11:
        return eitherNaN ? operatormath::kNoValue : operatormath::truth(a >= b);
    case 12:
        return eitherNaN ? operatormath::kNoValue : operatormath::truth(a <= b);
    case 13:
        return std::isnan(a) ? operatormath::kNoValue : operatormath::truth(a == 0.0);
    case 14:
        return eitherNaN ? operatormath::kNoValue : operatormath::truth(a != 0.0 && b != 0.0);
    case 15:
        return eitherNaN ? operatormath::kNoValue : operatormath::truth(a != 0.0 || b != 0.0);
    case 18:
        if (std::isnan(c))
            return operatormath::kNoValue;
        // Only the selector C is tested for NaN; the chosen operand passes through as it is.
        return c == 0.0 ? b : a;
    // A comparison with NaN is false, so a NaN in either operand yields B here and A in the
    // maximum below.
    case 19:
        return a < b ? a : b;
    case 20:
        return a < b ? b : a;
    case 21: {
        // Limits A to C from above, then to B from below: A=12, B=0, C=10 gives m=10 and the
        // result 10. If B exceeds C, B wins; a NaN in A yields B.
        const double m = a > c ? c : a;
        return b < m ? m : b;
    }
    case 29:
        return std::isnan(a) ? 0.0 : a;
    default:
        return operatormath::kNoValue;
    }
}

} // namespace OperatorMath

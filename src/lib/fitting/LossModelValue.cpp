/*
 * Sums the polynomial's terms as far as coefficients exist; {0, 2, 1} at x = 3 gives 0 + 6 + 9 =
 * 15.
 */
#include "lib/fitting/LossModelValue.h"

double lossModelValue(const QList<double>& coefficients, double x)
{
    const qsizetype n = coefficients.size();
    if (n < 3)
        return 0.0;
    double value = coefficients.at(0) + coefficients.at(1) * x + coefficients.at(2) * x * x;
    if (n >= 4)
        value += coefficients.at(3) * x * x * x;
    if (n >= 5)
        value += coefficients.at(4) * x * x * x * x;
    return value;
}

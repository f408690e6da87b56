/*
 * Builds the display line of the loss polynomial term by term; the %+ formats write each
 * coefficient's sign, which therefore also serves as the operator between terms, so 100 for c1
 * reads "+1.00E+02 * v".
 */
#include "lib/fitting/LossModelEquationText.h"

#include <QCoreApplication>

QString lossModelEquationText(const QList<double>& coefficients)
{
    const auto c = [&](qsizetype k) { return k < coefficients.size() ? coefficients.at(k) : 0.0; };
    // asprintf formats as C does, so the decimal point is always ".".
    return QCoreApplication::translate("LossModel", "Loss") + QStringLiteral("(x) = ") + QString::asprintf("%f", c(0))
        + QString::asprintf(" %+.2E", c(1)) + QStringLiteral(" * v") + QString::asprintf(" %+.2E", c(2))
        + QStringLiteral(" * v²") + QString::asprintf(" %+.2E", c(3)) + QStringLiteral(" * v³")
        + QString::asprintf(" %+.2E", c(4)) + QStringLiteral(" * v<sup>4</sup>");
}

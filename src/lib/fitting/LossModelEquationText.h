#pragma once

#include <QList>
#include <QString>

// One line "Loss(x) = c0 +c1 * v +c2 * v² ..." of a loss polynomial (rich text
// for the fourth power); missing coefficients read 0.
QString lossModelEquationText(const QList<double>& coefficients);

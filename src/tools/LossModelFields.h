#pragma once
// The coefficient fields and term labels both loss-model editors show.

#include <QString>
#include <QStringList>

class QWidget;
class SciNotDoubleSpinBox;

namespace LossModelFields {

// Dynamic property of a field: the power of the argument it holds.
inline constexpr char CoefIdProperty[] = "coefId";

// Field of coefficient index: 0 and up, "E" text with four digits, adaptive
// decade steps; field 0 is disabled and hidden (the fit holds c0 at 0).
SciNotDoubleSpinBox* create(int index, QWidget* parent);
// "*arg+", "*arg²+", "*arg³+", "*arg<sup>4</sup>" at indices 1..4 (index 0 empty).
QStringList termTexts(const QString& argument);

} // namespace LossModelFields

#pragma once
// The coefficient fields and term labels both loss-model editors show.

#include <QList>
#include <QString>
#include <QStringList>

class QObject;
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
// Shows values in the fields with their change signals blocked, so showing a
// short list does not pad it; a field past the list reads 0.
void show(const QList<SciNotDoubleSpinBox*>& fields, const QList<double>& values);
// Puts the edited value of field (one made by create()) at its coefficient
// index, padding values to the field count first; false for any other sender.
bool store(const QObject* field, double value, QList<double>* values);

} // namespace LossModelFields

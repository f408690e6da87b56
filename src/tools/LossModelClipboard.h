#pragma once
// The clipboard form of a loss model shared by the coefficient editors: each
// coefficient in "E" notation followed by one blank.

#include <QList>
#include <QString>

namespace LossModelClipboard {

inline constexpr int FieldCount = 5;
inline constexpr int Precision = 4;

// The first five coefficients at most, each as 1.2346E+02 and a blank.
QString text(const QList<double>& coefficients);
// Five values from a text split at every blank; an empty part counts as 0.
// Empty (false) unless every other part is a number an editor field holds
// (finite, not negative) and there is at least one.
bool parse(const QString& text, QList<double>* values);
// Puts text(coefficients) on the system clipboard.
void copy(const QList<double>& coefficients);
// parse() of the system clipboard's text.
bool paste(QList<double>* values);

} // namespace LossModelClipboard

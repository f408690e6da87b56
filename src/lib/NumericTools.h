#pragma once
// Small numeric helpers: range tracking, NaN-aware comparison, round step sizes.
// All reentrant.

#include <QList>

// Widens [minimum, maximum] to include a finite value (NaN bounds count as unset).
// Non-finite values change nothing. True when a bound changed.
bool updateMinMax(double& minimum, double& maximum, double value);
// False when equal (-0 == +0) or both NaN; true otherwise.
bool valuesDiffer(double a, double b);
// Element of an ascending, non-empty list nearest to x; ties go to the upper one.
float nearestInSorted(float x, const QList<float>& sorted);
// Rounds a positive value to 1, 2, 2.5, 5 or 10 times its power of ten; 0 for x <= 0.
double niceNumber(float x);
// Widens the range outwards to whole multiples of step.
void snapRangeToStep(float& minimum, float& maximum, float step);

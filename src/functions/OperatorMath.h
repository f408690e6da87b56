#pragma once
// The operators of user functions that keep no state: one result from the
// operand values A..E. Truth values are 1 and 0; comparisons and logic turn a
// NaN operand into NaN.

namespace OperatorMath {

// Whether the operator computes from its operands alone (0..15, 18..21, 29).
bool isStateless(int number);
// The result of a stateless operator for the values A..E (values[0..4]); NaN
// for any other number.
double evaluateStateless(int number, const double* values);
// Integer remainder of A and B truncated toward zero, sign of A. NaN when
// either is NaN or outside the 32-bit range, or when B truncates to 0.
double integerModulo(double a, double b);

} // namespace OperatorMath

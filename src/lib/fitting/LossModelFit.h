#pragma once

#include <QVector>

// Results of fitLossModel and polyfit.
enum LossModelFitResult {
    LossModelFitOk = 0,       // coefficients written
    LossModelFitRefused = -1, // input refused (lengths, order); coefficients untouched
    LossModelFitFailed = -2,  // the solver found no fit; coefficients untouched
};

// Fits the dyno's loss model loss(v) = c0 + c1 v + c2 v^2 + c3 v^3 + c4 v^4 to the
// points (x, y): c0 held at 0, c1..c4 kept non-negative. Only order 4 is supported.
// coefficients: five values c0..c4, written only on LossModelFitOk.
int fitLossModel(const QVector<double>& x, const QVector<double>& y, double* coefficients, int order);

// Checks the input (lengths, order >= 1) and runs fitLossModel; same results.
int polyfit(const QVector<double>& x, const QVector<double>& y, double* coefficients, int order);

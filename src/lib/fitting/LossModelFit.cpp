/*
 * Fits the loss polynomial by handing mpfit a residual callback and the caller's points, which are
 * read in place. Input is checked first, then the solver works on a local coefficient array that
 * is copied to the caller only after a successful status, so a refused or failed fit leaves the
 * caller's values alone. polyfit adds a check of the order and passes on to fitLossModel.
 */
#include "lib/fitting/LossModelFit.h"

#include "lib/fitting/Mpfit.h"

#include <QDebug>

namespace {

struct Points
{
    const double* x;
    const double* y;
};

int lossModelResiduals(int m, int /*n*/, const double* c, double* residuals, double** /*derivs*/, void* privateData)
{
    const auto* p = static_cast<const Points*>(privateData);
    for (int i = 0; i < m; ++i) {
        const double v = p->x[i];
        // Horner form of c0 + c1 v + ... + c4 v^4; mpfit minimises the sum of the squares of these
        // differences.
        residuals[i] = p->y[i] - (c[0] + v * (c[1] + v * (c[2] + v * (c[3] + v * c[4]))));
    }
    return 0;
}

constexpr int kCoefficients = 5;

} // namespace

int fitLossModel(const QVector<double>& x, const QVector<double>& y, double* coefficients, int order)
{
    if (x.size() != y.size()) {
        qDebug() << Q_FUNC_INFO << "Vector length mismatch" << x.size() << y.size();
        return LossModelFitRefused;
    }
    if (order < 0) {
        qDebug() << Q_FUNC_INFO << "order < 0" << order;
        return LossModelFitRefused;
    }
    if (order != 4) {
        qDebug() << Q_FUNC_INFO << "only hardcoded polynomial of order 4 is supported" << order;
        return LossModelFitRefused;
    }
    if (!coefficients) {
        qDebug() << Q_FUNC_INFO << "no coefficient storage";
        return LossModelFitRefused;
    }
    if (x.size() > std::numeric_limits<int>::max()) {
        qDebug() << Q_FUNC_INFO << "too many points" << x.size();
        return LossModelFitRefused;
    }

    // The start values must lie within the limits set below, or mpfit refuses the fit with
    // MP_ERR_INITBOUNDS.
    double c[kCoefficients] = {0.0, 100.0, 1.0, 0.1, 0.001};
    MpParameter_t pars[kCoefficients] = {};
    // c0 stays at its start value 0, which leaves four free parameters; fewer than four points
    // therefore end in LossModelFitFailed.
    pars[0].fixed = 1;
    for (int i = 1; i < kCoefficients; ++i) {
        pars[i].limited[0] = 1;
        pars[i].limits[0] = 0.0;
    }
    MpConfig_t config;
    config.maxfev = 10000;
    double errors[kCoefficients] = {};
    MpResult_t result;
    result.xerror = errors;

    Points points{x.constData(), y.constData()};
    const int status
        = mpfit(lossModelResiduals, static_cast<int>(x.size()), kCoefficients, c, pars, &config, &points, &result);

    // MP_MAXITER is a positive status, so it needs its own test to count as a failure.
    if (status < 1 || status == MP_MAXITER) {
        qDebug() << Q_FUNC_INFO << "Loss Model curve fit error:" << status;
        const QString text = mpfitStatusText(status);
        if (!text.isEmpty())
            qDebug().noquote() << Q_FUNC_INFO << text;
        // A failed fit is not a fit to zero data: the caller's coefficients stay.
        return LossModelFitFailed;
    }
    if (c[0] != 0.0 || c[1] < 0.0 || c[2] < 0.0 || c[3] < 0.0 || c[4] < 0.0) {
        qDebug() << Q_FUNC_INFO << "Loss model coefficient constraint error";
        qDebug() << Q_FUNC_INFO << "Coefficients: " << c[0] << c[1] << c[2] << c[3] << c[4];
    }
    for (int i = 0; i < kCoefficients; ++i)
        coefficients[i] = c[i];
    return LossModelFitOk;
}

int polyfit(const QVector<double>& x, const QVector<double>& y, double* coefficients, int order)
{
    if (x.size() != y.size()) {
        qDebug() << Q_FUNC_INFO << "Vector length mismatch" << x.size() << y.size();
        return LossModelFitRefused;
    }
    if (order < 1) {
        qDebug() << Q_FUNC_INFO << "order < 1" << order;
        return LossModelFitRefused;
    }
    // Orders 1 to 3 pass the check above and are refused by fitLossModel.
    return fitLossModel(x, y, coefficients, order);
}

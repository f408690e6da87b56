/*
 * Tests a least-squares solver and the vehicle loss fit built on it. Residual functions compute
 * data minus model and get their points through the solver's untyped user pointer. The solver
 * tests cover status codes, limits, fixed parameters, error estimates and non-finite values. The
 * loss tests fit a fourth-order polynomial whose constant term stays 0 and whose other
 * coefficients may not go negative. Refused or failed loss fits must leave the caller's
 * coefficients unchanged.
 */
#include "TestMain.h"
#include "lib/fitting/LossModelFit.h"
#include "lib/fitting/Mpfit.h"

#include "TestUtil.h"

#include <QtTest>
#include <cmath>

namespace {

// Points for one fit, handed to the residual functions as the user pointer. Both vectors need at
// least as many entries as the point count given to mpfit.
struct Data
{
    QVector<double> x, y;
};

// Evaluates the loss polynomial, with c[0] as the constant term. It serves both to generate data
// and to judge fitted coefficients.
double lossModel(const double* c, double v)
{
    return c[0] + c[1] * v + c[2] * v * v + c[3] * v * v * v + c[4] * v * v * v * v;
}

// y = a exp(-b x) + c
int decayResiduals(int m, int, const double* p, double* r, double** d, void* priv)
{
    const auto* data = static_cast<const Data*>(priv);
    for (int i = 0; i < m; ++i) {
        const double x = data->x[i];
        const double e = std::exp(-p[1] * x);
        r[i] = data->y[i] - (p[0] * e + p[2]);
        // The solver passes no array when it wants residuals alone, and a single column may be
        // null too, so both levels are tested. The residual is data minus model, so the
        // derivatives have the opposite sign to the model's: the model falls by p[0] * x * e per
        // unit of p[1], and the residual rises by that amount.
        if (d) {
            if (d[0])
                d[0][i] = -e;
            if (d[1])
                d[1][i] = p[0] * x * e;
            if (d[2])
                d[2][i] = -1.0;
        }
    }
    return 0;
}

// y = a + b x
int lineResiduals(int m, int, const double* p, double* r, double**, void* priv)
{
    const auto* data = static_cast<const Data*>(priv);
    for (int i = 0; i < m; ++i)
        r[i] = data->y[i] - (p[0] + p[1] * data->x[i]);
    return 0;
}

// A negative return value stops the fit and becomes its status.
int failingResiduals(int, int, const double*, double*, double**, void*)
{
    return -7;
}

// One bad residual, at index 1, is enough to spoil the sum of squares; this needs at least two
// points.
int nanResiduals(int m, int, const double*, double* r, double**, void*)
{
    for (int i = 0; i < m; ++i)
        r[i] = i == 1 ? std::numeric_limits<double>::quiet_NaN() : 1.0;
    return 0;
}

// The residuals turn non-finite only away from the start.
int nanAwayResiduals(int m, int, const double* p, double* r, double**, void*)
{
    for (int i = 0; i < m; ++i)
        r[i] = p[0] > 1.5 ? std::numeric_limits<double>::infinity() : p[0] - 3.0 + i;
    return 0;
}

// Noise-free points at x = 0 to 9.75 with a = 4, b = 0.7 and c = 1.5, so a good fit can bring the
// residuals down to almost zero.
Data decayData()
{
    Data d;
    for (int i = 0; i < 40; ++i) {
        const double x = 0.25 * i;
        d.x << x;
        d.y << 4.0 * std::exp(-0.7 * x) + 1.5;
    }
    return d;
}

// Spreads the points evenly from 0 to vmax, both included. Needs a count of at least 2, because it
// divides by count - 1.
Data speeds(double vmax, int count, const double* c)
{
    Data d;
    for (int i = 0; i < count; ++i) {
        const double v = vmax * i / (count - 1);
        d.x << v;
        d.y << lossModel(c, v);
    }
    return d;
}

} // namespace

class TestFitLeastSquares : public QObject
{
    Q_OBJECT

private slots:
    void statusTexts_data();
    void statusTexts();
    void inputErrors_data();
    void inputErrors();
    void nonlinearFit_data();
    void nonlinearFit();
    void fixedParameterKeepsValue();
    void upperLimitPegs();
    void lineCovariance();
    void noIterationEstimatesErrors();
    void evaluationLimit();
    void userFunctionError();
    void nonFiniteResiduals();
    void nonFiniteTrialIsRejected();

    void lossModelExample();
    void lossModelFallingData();
    void lossModelBadlyScaled_data();
    void lossModelBadlyScaled();
    void lossModelNoisyIsLeastSquares();
    void lossModelTooFewPoints();
    void lossModelNonFiniteData();
    void polyfitRefusals_data();
    void polyfitRefusals();
};

// Successful codes such as 1 and 8 have no text, and neither do -1 and -15, which are left to the
// user function.
void TestFitLeastSquares::statusTexts_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("text");
    QTest::newRow("5") << 5 << "Maximum number of iterations reached";
    QTest::newRow("0") << 0 << "General input parameter error";
    QTest::newRow("-16") << -16 << "User function produced non-finite values";
    QTest::newRow("-17") << -17 << "No user function was supplied";
    QTest::newRow("-18") << -18 << "No user data points were supplied";
    QTest::newRow("-19") << -19 << "No free parameters";
    QTest::newRow("-20") << -20 << "Memory allocation error";
    QTest::newRow("-21") << -21 << "Initial values inconsistent w constraints";
    QTest::newRow("-22") << -22 << "Initial constraints inconsistent";
    QTest::newRow("-23") << -23 << "General input parameter error";
    QTest::newRow("-24") << -24 << "Not enough degrees of freedom";
    QTest::newRow("-1") << -1 << "";
    QTest::newRow("-15") << -15 << "";
    QTest::newRow("1") << 1 << "";
    QTest::newRow("8") << 8 << "";
}

void TestFitLeastSquares::statusTexts()
{
    QFETCH(int, status);
    QFETCH(QString, text);
    QCOMPARE(mpfitStatusText(status), text);
    // Code 5 is positive but means that the iteration limit was hit, so a plain test for status >
    // 0 would wrongly count it as success.
    QCOMPARE(mpfitSucceeded(status), status >= 1 && status <= 8 && status != 5);
}

void TestFitLeastSquares::inputErrors_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("status");
    QTest::newRow("no function") << 0 << int(MP_ERR_FUNC);
    QTest::newRow("no points") << 1 << int(MP_ERR_NPOINTS);
    QTest::newRow("all fixed") << 2 << int(MP_ERR_NFREE);
    QTest::newRow("start below limit") << 3 << int(MP_ERR_INITBOUNDS);
    QTest::newRow("start above limit") << 4 << int(MP_ERR_INITBOUNDS);
    QTest::newRow("limits crossed") << 5 << int(MP_ERR_BOUNDS);
    QTest::newRow("more free parameters than points") << 6 << int(MP_ERR_DOF);
    QTest::newRow("negative tolerance") << 7 << int(MP_ERR_INPUT);
    QTest::newRow("no parameters") << 8 << int(MP_ERR_PARAM);
}

// Starts from a valid call and breaks one thing per row, so the status can be traced to that one
// cause.
void TestFitLeastSquares::inputErrors()
{
    QFETCH(int, kind);
    QFETCH(int, status);
    Data d = decayData();
    double p[3] = {1.0, 1.0, 0.0};
    const double start[3] = {1.0, 1.0, 0.0};
    // Zero-initialised: no parameter is fixed or limited until a case says so.
    MpParameter_t pars[3] = {};
    MpConfig_t conf;
    MpResidualFunction f = decayResiduals;
    int m = int(d.x.size());
    int npar = 3;
    switch (kind) {
    case 0:
        f = nullptr;
        break;
    case 1:
        m = 0;
        break;
    case 2:
        pars[0].fixed = pars[1].fixed = pars[2].fixed = 1;
        break;
    case 3:
        // Index 0 of limited and limits is the lower bound, index 1 the upper. Here the start
        // value 1.0 is below 2.0.
        pars[1].limited[0] = 1;
        pars[1].limits[0] = 2.0;
        break;
    case 4:
        pars[2].limited[1] = 1;
        pars[2].limits[1] = -1.0;
        break;
    case 5:
        // The start value 1.0 is also below the lower limit 3.0 and above the upper limit 0.0, yet
        // the crossed limits are what must be reported.
        pars[0].limited[0] = pars[0].limited[1] = 1;
        pars[0].limits[0] = 3.0;
        pars[0].limits[1] = 0.0;
        break;
    case 6:
        // Two points cannot determine three free parameters.
        m = 2;
        break;
    case 7:
        conf.ftol = -1.0;
        break;
    case 8:
        npar = 0;
        break;
    }
    MpResult_t result;
    QCOMPARE(mpfit(f, m, npar, p, pars, &conf, &d, &result), status);
    // The result is filled in even when the input is refused, and the parameters keep their start
    // values.
    QCOMPARE(result.status, status);
    QCOMPARE(QByteArray(result.version), QByteArray("1.5"));
    for (int i = 0; i < 3; ++i)
        QCOMPARE(p[i], start[i]);
}

// The side value selects how derivatives are obtained; each method must reach the same solution
// from the same start.
void TestFitLeastSquares::nonlinearFit_data()
{
    QTest::addColumn<int>("side");
    QTest::addColumn<bool>("debug");
    QTest::newRow("forward differences") << 0 << false;
    QTest::newRow("backward differences") << -1 << false;
    QTest::newRow("two-sided differences") << 2 << false;
    QTest::newRow("analytic derivatives") << 3 << false;
    // Checked against differences; only rows beyond the tolerances are printed.
    QTest::newRow("analytic derivatives, checked") << 3 << true;
}

void TestFitLeastSquares::nonlinearFit()
{
    QFETCH(int, side);
    QFETCH(bool, debug);
    Data d = decayData();
    double p[3] = {1.0, 0.2, 0.0};
    MpParameter_t pars[3] = {};
    for (auto& par : pars) {
        par.side = side;
        par.deriv_debug = debug;
        par.deriv_abstol = 1e-6;
    }
    MpResult_t result;
    const int status = mpfit(decayResiduals, int(d.x.size()), 3, p, pars, nullptr, &d, &result);
    QVERIFY2(mpfitSucceeded(status), qPrintable(QString::number(status)));
    VARNIX_FUZZY_COMPARE_D(p[0], 4.0, 1e-8);
    VARNIX_FUZZY_COMPARE_D(p[1], 0.7, 1e-8);
    VARNIX_FUZZY_COMPARE_D(p[2], 1.5, 1e-8);
    // The data are exact, so nothing but rounding remains in the sum of squares.
    QVERIFY(result.bestnorm < 1e-20);
    QVERIFY(result.orignorm > 1.0);
    QCOMPARE(result.nfree, 3);
    QCOMPARE(result.npar, 3);
    QCOMPARE(result.nfunc, 40);
    QCOMPARE(result.npegged, 0);
    QVERIFY(result.niter > 0);
    // The start needs an evaluation as well, so there are more evaluations than iterations.
    QVERIFY(result.nfev > result.niter);
}

void TestFitLeastSquares::fixedParameterKeepsValue()
{
    Data d = decayData();
    // The offset is held at 1.25 although the data were made with 1.5. The fit would move it if it
    // could, and the residuals stay clearly above zero.
    double p[3] = {1.0, 0.7, 1.25};
    MpParameter_t pars[3] = {};
    pars[2].fixed = 1;
    double resid[40];
    // Filled with -1 so that the 0.0 expected for the fixed parameter must have been written by
    // the solver.
    double xerror[3] = {-1, -1, -1};
    MpResult_t result;
    // The caller owns these buffers and attaches them before the call: one entry per point for
    // resid, one per parameter for xerror.
    result.resid = resid;
    result.xerror = xerror;
    const int status = mpfit(decayResiduals, 40, 3, p, pars, nullptr, &d, &result);
    QVERIFY(mpfitSucceeded(status));
    QCOMPARE(p[2], 1.25);
    QCOMPARE(result.nfree, 2);
    QCOMPARE(xerror[2], 0.0);
    QVERIFY(xerror[0] > 0.0 && xerror[1] > 0.0);
    // The residuals handed back are those of the best parameters.
    double check[40];
    // Recomputed at the final parameters, since the solver's last trial step may have been
    // rejected and must not be what it hands back.
    decayResiduals(40, 3, p, check, nullptr, &d);
    double chi = 0.0;
    for (int i = 0; i < 40; ++i) {
        QCOMPARE(resid[i], check[i]);
        chi += check[i] * check[i];
    }
    VARNIX_FUZZY_COMPARE_D(result.bestnorm, chi, 1e-12);
}

void TestFitLeastSquares::upperLimitPegs()
{
    // The best rate 0.7 lies beyond the upper limit 0.5: the rate ends on the limit.
    Data d = decayData();
    double p[3] = {1.0, 0.2, 0.0};
    MpParameter_t pars[3] = {};
    pars[1].limited[1] = 1;
    pars[1].limits[1] = 0.5;
    MpResult_t result;
    const int status = mpfit(decayResiduals, 40, 3, p, pars, nullptr, &d, &result);
    QVERIFY2(mpfitSucceeded(status), qPrintable(QString::number(status)));
    QCOMPARE(p[1], 0.5);
    QCOMPARE(result.npegged, 1);

    // The other two parameters are the least-squares solution for the held rate.
    Data lin;
    for (int i = 0; i < 40; ++i) {
        lin.x << std::exp(-0.5 * d.x[i]);
        lin.y << d.y[i];
    }
    double q[2] = {0.0, 0.0};
    // Parameter constraints, configuration and result are optional and may be null.
    QVERIFY(mpfitSucceeded(mpfit(lineResiduals, 40, 2, q, nullptr, nullptr, &lin, nullptr)));
    VARNIX_FUZZY_COMPARE_D(p[0], q[1], 1e-7);
    VARNIX_FUZZY_COMPARE_D(p[2], q[0], 1e-7);
}

void TestFitLeastSquares::lineCovariance()
{
    // For a straight line the covariance is (J^T J)^-1 in closed form.
    Data d;
    const int m = 11;
    for (int i = 0; i < m; ++i) {
        d.x << i;
        // The disturbance cycles through -0.1, 0 and 0.1, so the residuals do not vanish.
        d.y << 2.0 + 0.5 * i + ((i % 3) - 1) * 0.1;
    }
    double sx = 0, sxx = 0;
    for (double x : d.x) {
        sx += x;
        sxx += x * x;
    }
    // J^T J is [[m, sx], [sx, sxx]], and its inverse is [[sxx, -sx], [-sx, m]] / det. Here sx =
    // 55, sxx = 385 and det = 11 * 385 - 55 * 55 = 1210, so covar[0] is about 0.318. The scatter
    // of the data does not enter: the covariance is not scaled by the residuals.
    const double det = m * sxx - sx * sx;
    double p[2] = {0.0, 0.0};
    double covar[4] = {};
    double xerror[2] = {};
    MpResult_t result;
    result.covar = covar;
    result.xerror = xerror;
    QVERIFY(mpfitSucceeded(mpfit(lineResiduals, m, 2, p, nullptr, nullptr, &d, &result)));
    // The Jacobian comes from forward differences, good to about 1e-8.
    VARNIX_FUZZY_COMPARE_D(covar[0], sxx / det, 1e-6);
    VARNIX_FUZZY_COMPARE_D(covar[3], m / det, 1e-6);
    VARNIX_FUZZY_COMPARE_D(covar[1], -sx / det, 1e-6);
    VARNIX_FUZZY_COMPARE_D(covar[2], -sx / det, 1e-6);
    VARNIX_FUZZY_COMPARE_D(xerror[0], std::sqrt(sxx / det), 1e-6);
    VARNIX_FUZZY_COMPARE_D(xerror[1], std::sqrt(m / det), 1e-6);
}

void TestFitLeastSquares::noIterationEstimatesErrors()
{
    Data d;
    for (int i = 0; i < 5; ++i) {
        d.x << i;
        d.y << 1.0 + i;
    }
    double p[2] = {3.0, -1.0};
    double xerror[2] = {};
    MpConfig_t conf;
    conf.maxiter = MP_NO_ITER;
    MpResult_t result;
    result.xerror = xerror;
    // Reported as the iteration limit, although this is the wanted outcome here.
    QCOMPARE(mpfit(lineResiduals, 5, 2, p, nullptr, &conf, &d, &result), int(MP_MAXITER));
    QCOMPARE(p[0], 3.0);
    QCOMPARE(p[1], -1.0);
    QCOMPARE(result.niter, 0);
    // x = 0..4: sxx = 30, sx = 10, det = 50.
    VARNIX_FUZZY_COMPARE_D(xerror[0], std::sqrt(30.0 / 50.0), 1e-7);
    VARNIX_FUZZY_COMPARE_D(xerror[1], std::sqrt(5.0 / 50.0), 1e-7);
}

void TestFitLeastSquares::evaluationLimit()
{
    Data d = decayData();
    double p[3] = {1.0, 0.2, 0.0};
    MpConfig_t conf;
    conf.maxfev = 6;
    MpResult_t result;
    QCOMPARE(mpfit(decayResiduals, 40, 3, p, nullptr, &conf, &d, &result), int(MP_MAXITER));
    // The limit may be overshot: a forward-difference Jacobian alone costs three evaluations for
    // three parameters. The test therefore accepts anything from 6 to 11.
    QVERIFY(result.nfev >= 6 && result.nfev < 12);

    // A fresh start, since the first call may have moved p.
    double q[3] = {1.0, 0.2, 0.0};
    MpConfig_t iterConf;
    iterConf.maxiter = 1;
    QCOMPARE(mpfit(decayResiduals, 40, 3, q, nullptr, &iterConf, &d, &result), int(MP_MAXITER));
    QCOMPARE(result.niter, 1);
}

// The user function's own code must come back unchanged, both as return value and in the result.
void TestFitLeastSquares::userFunctionError()
{
    Data d = decayData();
    double p[3] = {1.0, 0.2, 0.0};
    MpResult_t result;
    QCOMPARE(mpfit(failingResiduals, 40, 3, p, nullptr, nullptr, &d, &result), -7);
    QCOMPARE(result.status, -7);
    QCOMPARE(p[0], 1.0);
}

void TestFitLeastSquares::nonFiniteResiduals()
{
    double p[1] = {1.0};
    MpConfig_t conf;
    // The outcome must be the same with this flag set and with the default configuration below.
    conf.nofinitecheck = 1;
    QCOMPARE(mpfit(nanResiduals, 4, 1, p, nullptr, &conf, nullptr, nullptr), int(MP_ERR_NAN));
    // A start without a finite chi-square cannot be improved either way.
    QCOMPARE(mpfit(nanResiduals, 4, 1, p, nullptr, nullptr, nullptr, nullptr), int(MP_ERR_NAN));
    QCOMPARE(p[0], 1.0);
}

void TestFitLeastSquares::nonFiniteTrialIsRejected()
{
    // Steps into the region of infinite residuals are refused; the fit stays finite.
    double p[1] = {0.0};
    MpResult_t result;
    const int status = mpfit(nanAwayResiduals, 3, 1, p, nullptr, nullptr, nullptr, &result);
    // Any positive status will do, the iteration limit included; what counts is where the
    // parameter ends.
    QVERIFY2(status > 0, qPrintable(QString::number(status)));
    QVERIFY(std::isfinite(p[0]) && p[0] <= 1.5);
    QVERIFY(std::isfinite(result.bestnorm));
    // The start at 0 gives 9 + 4 + 1 = 14, and the fit may not end above that.
    QVERIFY(result.bestnorm <= result.orignorm);
}

void TestFitLeastSquares::lossModelExample()
{
    Data d;
    for (int v = 0; v <= 50; ++v) {
        d.x << v;
        d.y << 2.0 * v + 0.5 * v * v;
    }
    // Prefilled with -1 so that an untouched coefficient would fail the checks below.
    double c[5] = {-1, -1, -1, -1, -1};
    QCOMPARE(fitLossModel(d.x, d.y, c, 4), int(LossModelFitOk));
    // The constant term is held at 0, not fitted: no loss at standstill.
    QCOMPARE(c[0], 0.0);
    VARNIX_FUZZY_COMPARE_D(c[1], 2.0, 1e-8);
    VARNIX_FUZZY_COMPARE_D(c[2], 0.5, 1e-8);
    // The data have no cubic or quartic part. These two may end slightly above zero but not below,
    // as their lower limit is 0.
    QVERIFY(c[3] >= 0.0 && c[3] < 1e-10);
    QVERIFY(c[4] >= 0.0 && c[4] < 1e-12);

    // For order 4, polyfit must give the same coefficients as the direct call.
    double p[5] = {};
    QCOMPARE(polyfit(d.x, d.y, p, 4), int(LossModelFitOk));
    for (int i = 0; i < 5; ++i)
        QCOMPARE(p[i], c[i]);
}

void TestFitLeastSquares::lossModelFallingData()
{
    // Best unconstrained slope is negative: c1 is held at its limit 0.
    Data d;
    for (int i = 0; i <= 40; ++i) {
        const double v = i;
        d.x << v;
        // Negative up to about v = 26.7, for example 30 - 80 = -50 at v = 10, which pulls the
        // linear term below zero.
        d.y << 0.3 * v * v - 8.0 * v;
    }
    double c[5] = {};
    QCOMPARE(fitLossModel(d.x, d.y, c, 4), int(LossModelFitOk));
    QCOMPARE(c[0], 0.0);
    QCOMPARE(c[1], 0.0);
    for (int i = 2; i < 5; ++i)
        QVERIFY(c[i] >= 0.0);
}

void TestFitLeastSquares::lossModelBadlyScaled_data()
{
    QTest::addColumn<QVector<double>>("coefficients");
    QTest::addColumn<int>("points");
    // Speeds 0..300 km/h in m/s, coefficients spanning eight decades; every term
    // still adds at least 0.2 % of the loss at top speed, so each is identifiable.
    QTest::newRow("1e2 .. 1e-6") << QVector<double>{0, 1e2, 1e-1, 1e-3, 1e-6} << 61;
    QTest::newRow("balanced terms") << QVector<double>{0, 1e2, 1.0, 1e-2, 1e-4} << 301;
    QTest::newRow("mixed") << QVector<double>{0, 35.0, 2.5e-2, 4e-4, 3e-6} << 120;
    QTest::newRow("quadratic dominated") << QVector<double>{0, 5.0, 3.0, 1e-3, 1e-6} << 84;
    // Six points for the four free coefficients, close to the minimum.
    QTest::newRow("few points") << QVector<double>{0, 80.0, 0.4, 2e-3, 5e-6} << 6;
}

void TestFitLeastSquares::lossModelBadlyScaled()
{
    QFETCH(QVector<double>, coefficients);
    QFETCH(int, points);
    // Dividing by 3.6 turns km/h into m/s, so the top speed is about 83.3.
    const Data d = speeds(300.0 / 3.6, points, coefficients.constData());
    double c[5] = {};
    QCOMPARE(fitLossModel(d.x, d.y, c, 4), int(LossModelFitOk));
    QCOMPARE(c[0], 0.0);
    // Starts at 1 because the tolerance is relative and the true constant term is 0.
    for (int i = 1; i < 5; ++i)
        QVERIFY2(
            std::fabs(c[i] - coefficients[i]) <= 1e-6 * coefficients[i],
            qPrintable(
                QStringLiteral("c%1 = %2, expected %3").arg(i).arg(c[i], 0, 'g', 17).arg(coefficients[i], 0, 'g', 17)));
}

void TestFitLeastSquares::lossModelNoisyIsLeastSquares()
{
    // Noisy coast-down-like data whose unconstrained optimum is inside the limits:
    // the fit must land on the plain least-squares solution, here from the normal
    // equations in speed / vmax, solved in long double.
    const double vmax = 300.0 / 3.6;
    const double truth[5] = {0, 60.0, 0.8, 4e-3, 2e-6};
    Data d = speeds(vmax, 200, truth);
    // A fixed seed makes the noise the same on every run. The generator relies on unsigned
    // overflow wrapping modulo 2^32.
    quint32 seed = 12345;
    for (double& y : d.y) {
        seed = seed * 1664525u + 1013904223u;
        // The upper 24 bits give a fraction from 0 up to but not including 1, so the factor stays
        // within 0.5 % of 1. The noise is proportional, so the point at speed 0 stays 0.
        y *= 1.0 + 0.01 * ((seed >> 8) / double(1 << 24) - 0.5);
    }
    // Normal equations for the four free coefficients, with the right-hand side in the fifth
    // column.
    long double a[4][5] = {};
    for (int i = 0; i < d.x.size(); ++i) {
        // Scaled speeds lie between 0 and 1, which keeps the powers, and so the matrix entries, of
        // similar size.
        const long double u = d.x[i] / vmax;
        const long double f[4] = {u, u * u, u * u * u, u * u * u * u};
        for (int r = 0; r < 4; ++r) {
            for (int c = 0; c < 4; ++c)
                a[r][c] += f[r] * f[c];
            a[r][4] += f[r] * d.y[i];
        }
    }
    // Gaussian elimination without pivoting. It works because the matrix is symmetric and positive
    // definite for this many distinct speeds, so the pivots do not vanish.
    for (int k = 0; k < 4; ++k) {
        for (int r = k + 1; r < 4; ++r) {
            const long double q = a[r][k] / a[k][k];
            for (int c = k; c < 5; ++c)
                a[r][c] -= q * a[k][c];
        }
    }
    long double b[4];
    // Back substitution from the last row up, since each row needs the unknowns after it.
    for (int r = 3; r >= 0; --r) {
        long double sum = a[r][4];
        for (int c = r + 1; c < 4; ++c)
            sum -= a[r][c] * b[c];
        b[r] = sum / a[r][r];
    }
    double c[5] = {};
    QCOMPARE(fitLossModel(d.x, d.y, c, 4), int(LossModelFitOk));
    double best[5] = {0, 0, 0, 0, 0};
    // Undoes the scaling: a coefficient b of (v / vmax)^k is b / vmax^k in terms of v.
    for (int k = 1; k < 5; ++k)
        best[k] = double(b[k - 1] / std::pow((long double)vmax, k));
    double chiFit = 0.0, chiBest = 0.0;
    for (int i = 0; i < d.x.size(); ++i) {
        chiFit += std::pow(d.y[i] - lossModel(c, d.x[i]), 2);
        chiBest += std::pow(d.y[i] - lossModel(best, d.x[i]), 2);
    }
    // Convergence is judged on the relative chi-square (1e-10), which pins the
    // weakly determined coefficients of noisy data only to about 1e-5.
    QVERIFY2(chiFit <= chiBest * (1.0 + 1e-9),
             qPrintable(QStringLiteral("%1 > %2").arg(chiFit, 0, 'g', 17).arg(chiBest, 0, 'g', 17)));
    for (int k = 1; k < 5; ++k) {
        // Confirms that the free optimum lies inside the limits; otherwise the constrained fit
        // could not be compared with it.
        QVERIFY(best[k] > 0.0);
        QVERIFY2(
            std::fabs(c[k] - best[k]) <= 1e-4 * best[k],
            qPrintable(QStringLiteral("c%1 = %2, expected %3").arg(k).arg(c[k], 0, 'g', 17).arg(best[k], 0, 'g', 17)));
    }
}

void TestFitLeastSquares::lossModelNonFiniteData()
{
    QVector<double> x, y;
    for (int i = 0; i < 20; ++i) {
        x << i;
        y << (i == 7 ? std::numeric_limits<double>::quiet_NaN() : 3.0 * i);
    }
    double c[5] = {1, 2, 3, 4, 5};
    // Two messages are expected, first the status number and then its text; the patterns are
    // anchored at the end so that the whole number must match.
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression("Loss Model curve fit error: -16$"));
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression("User function produced non-finite values$"));
    QCOMPARE(fitLossModel(x, y, c, 4), int(LossModelFitFailed));
    QCOMPARE(c[1], 2.0);
}

void TestFitLeastSquares::lossModelTooFewPoints()
{
    // Three points for four free coefficients, one too few.
    const QVector<double> x = {10, 20, 30};
    const QVector<double> y = {1, 2, 3};
    double c[5] = {9, 8, 7, 6, 5};
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression("Loss Model curve fit error: -24$"));
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression("Not enough degrees of freedom$"));
    QCOMPARE(fitLossModel(x, y, c, 4), int(LossModelFitFailed));
    // A failed fit leaves the caller's coefficients alone.
    const double kept[5] = {9, 8, 7, 6, 5};
    for (int i = 0; i < 5; ++i)
        QCOMPARE(c[i], kept[i]);

    // An ignoreMessage call covers a single message, so the pair is registered again for each fit
    // that fails.
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression("Loss Model curve fit error: -24$"));
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression("Not enough degrees of freedom$"));
    QCOMPARE(polyfit(x, y, c, 4), int(LossModelFitFailed));

    // No points at all.
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression("Loss Model curve fit error: -18$"));
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression("No user data points were supplied$"));
    QCOMPARE(fitLossModel({}, {}, c, 4), int(LossModelFitFailed));
    QCOMPARE(c[1], 8.0);
}

// The two entry points refuse different orders: polyfit rejects anything below 1, fitLossModel
// anything below 0. Order 0 therefore gets a different message depending on the function called.
// The offending values end the message, which the $ in the pattern checks.
void TestFitLeastSquares::polyfitRefusals_data()
{
    QTest::addColumn<int>("xCount");
    QTest::addColumn<int>("yCount");
    QTest::addColumn<int>("order");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("direct"); // fitLossModel instead of polyfit
    QTest::newRow("order 0") << 10 << 10 << 0 << "order < 1 0$" << false;
    QTest::newRow("order -3") << 10 << 10 << -3 << "order < 1 -3$" << false;
    QTest::newRow("order 3") << 10 << 10 << 3 << "only hardcoded polynomial of order 4 is supported 3$" << false;
    QTest::newRow("order 5") << 10 << 10 << 5 << "only hardcoded polynomial of order 4 is supported 5$" << false;
    QTest::newRow("length mismatch") << 10 << 9 << 4 << "Vector length mismatch 10 9$" << false;
    QTest::newRow("fit: order -1") << 10 << 10 << -1 << "order < 0 -1$" << true;
    QTest::newRow("fit: order 0") << 10 << 10 << 0 << "only hardcoded polynomial of order 4 is supported 0$" << true;
    QTest::newRow("fit: length mismatch") << 4 << 7 << 4 << "Vector length mismatch 4 7$" << true;
}

void TestFitLeastSquares::polyfitRefusals()
{
    QFETCH(int, xCount);
    QFETCH(int, yCount);
    QFETCH(int, order);
    QFETCH(QString, message);
    QFETCH(bool, direct);
    QVector<double> x(xCount), y(yCount);
    // Filled in separate loops, because the mismatch rows give the vectors different lengths.
    for (int i = 0; i < xCount; ++i)
        x[i] = i;
    for (int i = 0; i < yCount; ++i)
        y[i] = i * i;
    double c[5] = {1, 2, 3, 4, 5};
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression(message));
    // A refusal has its own result value, distinct from a fit that was tried and failed.
    QCOMPARE(direct ? fitLossModel(x, y, c, order) : polyfit(x, y, c, order), int(LossModelFitRefused));
    QCOMPARE(c[4], 5.0);
}

VARNIX_TEST_MAIN(TestFitLeastSquares)
#include "tst_fitleastsquares.moc"

#pragma once

#include <QString>

// Bounded non-linear least squares: Levenberg-Marquardt with a forward-difference
// Jacobian, QR factorisation with column pivoting and a scaled trust region,
// extended with fixed parameters and lower/upper limits at which a parameter is
// held (pegged). The solver minimises the sum of squared residuals.

// Residual function: writes m residuals for the n parameters. derivatives is null
// unless a parameter asks for analytic derivatives (side 3); then derivatives[j],
// when not null, points to m values d residual[i] / d params[j] to be written.
// Returns 0 on success; a negative value stops the fit with that status.
using MpResidualFunction
    = int (*)(int m, int n, const double* params, double* residuals, double** derivatives, void* privateData);

// Constraint record of one parameter. All zero = free, unlimited, automatic
// forward differences.
struct MpParameter_t
{
    int fixed = 0;                 // 1 = keep the start value
    int limited[2] = {0, 0};       // lower, upper limit applies
    double limits[2] = {0.0, 0.0}; // lower, upper limit value
    const char* parname = nullptr; // name in derivative printouts
    double step = 0.0;             // absolute finite-difference step (0 = automatic)
    double relstep = 0.0;          // step relative to the parameter value (0 = unused)
    int side = 0;                  // 0/1 forward, -1 backward, 2 two-sided, 3 analytic
    int deriv_debug = 0;           // 1 = print analytic against numerical derivatives
    double deriv_reltol = 0.0;     // printout threshold, relative
    double deriv_abstol = 0.0;     // printout threshold, absolute
};

using MpIterationFunction = int (*)(MpResidualFunction funct, int m, int npar, const double* params, int iteration,
                                    double chiSquare, void* privateData);

// Solver configuration; a field left at 0 takes its default.
struct MpConfig_t
{
    double ftol = 0.0;       // relative chi-square convergence, default 1e-10
    double xtol = 0.0;       // relative parameter convergence, default 1e-10
    double gtol = 0.0;       // orthogonality convergence, default 1e-10
    double epsfcn = 0.0;     // relative precision of the residuals, default 2.220446e-16
    double stepfactor = 0.0; // initial step bound, default 100
    double covtol = 0.0;     // range tolerance of the covariance, default 1e-14
    int maxiter = 0;         // default 200; MP_NO_ITER = checks and error estimate only
    int maxfev = 0;          // residual evaluations, 0 = unlimited
    int nprint = 0;          // call iterproc every nprint iterations (0 = never)
    int douserscale = 0;     // not supported: must be 0
    int nofinitecheck = 0;   // 1 = fail with MP_ERR_NAN on non-finite residuals
    MpIterationFunction iterproc = nullptr;
};

// Outcome of a fit. resid (m values), xerror (npar) and covar (npar * npar) are
// filled when the caller points them at storage.
struct MpResult_t
{
    double bestnorm = 0.0; // final chi-square
    double orignorm = 0.0; // starting chi-square
    int niter = 0;
    int nfev = 0;
    int status = 0;
    int npar = 0;
    int nfree = 0;
    int npegged = 0;
    int nfunc = 0;
    double* resid = nullptr;
    double* xerror = nullptr;
    double* covar = nullptr;
    char version[20] = {0};
};

enum MpStatus {
    MP_OK_CHI = 1,  // chi-square converged (ftol)
    MP_OK_PAR = 2,  // parameters converged (xtol)
    MP_OK_BOTH = 3, // both
    MP_OK_DIR = 4,  // residuals orthogonal to the Jacobian (gtol)
    MP_MAXITER = 5, // iteration or evaluation limit reached
    MP_FTOL = 6,    // ftol too small, no further improvement
    MP_XTOL = 7,    // xtol too small, no further improvement
    MP_GTOL = 8,    // gtol too small, no further improvement

    MP_ERR_INPUT = 0,
    MP_ERR_NAN = -16,
    MP_ERR_FUNC = -17,
    MP_ERR_NPOINTS = -18,
    MP_ERR_NFREE = -19,
    MP_ERR_MEMORY = -20,
    MP_ERR_INITBOUNDS = -21,
    MP_ERR_BOUNDS = -22,
    MP_ERR_PARAM = -23,
    MP_ERR_DOF = -24,
};

constexpr int MP_NO_ITER = -1;
constexpr const char* MPFIT_VERSION = "1.5";

// Fits params (npar start values on entry, best values on return) so that the m
// residuals of funct have the least sum of squares. pars, config and result may
// be null. Returns the status (1..8 ended normally, 5 hit a limit, <= 0 failed).
int mpfit(MpResidualFunction funct, int m, int npar, double* params, MpParameter_t* pars, MpConfig_t* config,
          void* privateData, MpResult_t* result);

// True for the statuses of a usable result (1..4, 6..8).
bool mpfitSucceeded(int status);

// Log text of a status; empty for successes and for -1..-15.
QString mpfitStatusText(int status);

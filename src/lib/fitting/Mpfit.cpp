/*
 * Minimises a sum of squared residuals with the Levenberg-Marquardt method, with fixed parameters
 * and limits on the free ones. mpfit checks the input, fills in defaults and gathers the free
 * parameters in a Solver; fit then alternates a Jacobian and its pivoted QR factorisation with
 * trial steps from lmpar, until a stop test sets a status. The caller's parameter array is updated
 * at each accepted step, so it holds the best point found even when the fit ends early. Work
 * arrays change meaning between steps, so the order of the calls in fit matters.
 */
#include "lib/fitting/Mpfit.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

namespace {

constexpr double kMachEps = DBL_EPSILON;
constexpr double kDwarf = DBL_MIN;

// Euclidean norm, scaled so that neither tiny nor huge components under- or overflow.
double enorm(int n, const double* x)
{
    double big = 0.0;
    for (int i = 0; i < n; ++i) {
        const double a = std::fabs(x[i]);
        // NaN is returned at once because std::max(big, NaN) would keep big and hide it; fit
        // relies on this to see a bad chi-square.
        if (std::isnan(a))
            return a;
        big = std::max(big, a);
    }
    if (big == 0.0 || std::isinf(big))
        return big;
    double sum = 0.0;
    for (int i = 0; i < n; ++i) {
        const double r = x[i] / big;
        sum += r * r;
    }
    // For {3, 4}: big = 4, sum = 0.5625 + 1 = 1.5625, and 4 * 1.25 = 5.
    return big * std::sqrt(sum);
}

// Column-major m x n matrix view.
struct Mat
{
    // Not owned; the storage behind it must outlive the view.
    double* a;
    int ld;
    // The column index is widened first so that j * ld cannot overflow int.
    double& operator()(int i, int j) const { return a[i + static_cast<size_t>(j) * ld]; }
    double* col(int j) const { return a + static_cast<size_t>(j) * ld; }
};

// Householder QR with column pivoting: A P = Q R. On return the strict upper
// triangle of a holds R without its diagonal (rdiag), the lower triangle the
// Householder vectors; acnorm are the column norms of the original A.
void qrfac(int m, int n, Mat a, int* ipvt, double* rdiag, double* acnorm, double* wa)
{
    for (int j = 0; j < n; ++j) {
        acnorm[j] = enorm(m, a.col(j));
        rdiag[j] = acnorm[j];
        // wa keeps the norm at its last exact computation, the reference for judging the downdated
        // rdiag.
        wa[j] = rdiag[j];
        ipvt[j] = j;
    }
    const int minmn = std::min(m, n);
    for (int j = 0; j < minmn; ++j) {
        // The column with the largest remaining norm comes next, so zero or dependent columns end
        // up last, where the rank tests of lmpar and covariance look for them.
        int kmax = j;
        for (int k = j; k < n; ++k) {
            if (rdiag[k] > rdiag[kmax])
                kmax = k;
        }
        if (kmax != j) {
            for (int i = 0; i < m; ++i)
                std::swap(a(i, j), a(i, kmax));
            // The old rdiag[kmax] and wa[kmax] need no saving: the norm of the pivot column is
            // computed afresh below.
            rdiag[kmax] = rdiag[j];
            wa[kmax] = wa[j];
            std::swap(ipvt[j], ipvt[kmax]);
        }
        double ajnorm = enorm(m - j, &a(j, j));
        if (ajnorm != 0.0) {
            // Giving ajnorm the sign of the pivot makes a(j, j) / ajnorm non-negative, so adding 1
            // cannot cancel and the pivot of the Householder vector lies between 1 and 2.
            if (a(j, j) < 0.0)
                ajnorm = -ajnorm;
            for (int i = j; i < m; ++i)
                a(i, j) /= ajnorm;
            a(j, j) += 1.0;
            for (int k = j + 1; k < n; ++k) {
                double sum = 0.0;
                for (int i = j; i < m; ++i)
                    sum += a(i, j) * a(i, k);
                const double t = sum / a(j, j);
                for (int i = j; i < m; ++i)
                    a(i, k) -= t * a(i, j);
                // The reflection keeps a column's length, so the remaining norm follows from
                // removing the row j component: a norm of 5 with a(j, k) = 3 leaves 5 * sqrt(1 -
                // 0.36) = 4.
                if (rdiag[k] != 0.0) {
                    const double r = a(j, k) / rdiag[k];
                    rdiag[k] *= std::sqrt(std::max(0.0, 1.0 - r * r));
                    // q is the share of the last exact norm still left; the test below triggers
                    // when q falls to about 6.7e-8.
                    const double q = rdiag[k] / wa[k];
                    // Downdating lost too many digits: recompute the norm.
                    if (0.05 * q * q <= kMachEps) {
                        rdiag[k] = enorm(m - j - 1, &a(j + 1, k));
                        wa[k] = rdiag[k];
                    }
                }
            }
        }
        // The vector's pivot occupies a(j, j), so R's diagonal is kept apart here until fit puts
        // it back.
        rdiag[j] = -ajnorm;
    }
}

// Solves min || [A; D] x - [b; 0] || given the QR factors of A (R in the upper
// triangle of r, pivots ipvt, qtb = Q^T b). Leaves the diagonal of the triangle S
// of the augmented problem in sdiag and its strict upper part, transposed, in the
// strict lower triangle of r.
void qrsolv(int n, Mat r, const int* ipvt, const double* diag, const double* qtb, double* x, double* sdiag, double* wa)
{
    // Works on a copy of R in the lower triangle; the upper one stays intact, and x saves the
    // diagonal, so lmpar can call this again with another diag on the same factors.
    for (int j = 0; j < n; ++j) {
        for (int i = j; i < n; ++i)
            r(i, j) = r(j, i);
        x[j] = r(j, j);
        wa[j] = qtb[j];
    }
    // Each pass eliminates one row of D, permuted by the pivoting, with Givens rotations against
    // the rows of R from j down.
    for (int j = 0; j < n; ++j) {
        const int l = ipvt[j];
        if (diag[l] != 0.0) {
            for (int k = j; k < n; ++k)
                sdiag[k] = 0.0;
            sdiag[j] = diag[l];
            double qtbpj = 0.0;
            for (int k = j; k < n; ++k) {
                if (sdiag[k] == 0.0)
                    continue;
                double c, s;
                // Dividing by the larger of the two magnitudes keeps the ratio at most 1, so its
                // square cannot overflow. With r(k, k) = 3 and sdiag[k] = 4, cotan = 0.75, s = 0.8
                // and c = 0.6, and the new diagonal element is 1.8 + 3.2 = 5.
                if (std::fabs(r(k, k)) < std::fabs(sdiag[k])) {
                    const double cotan = r(k, k) / sdiag[k];
                    s = 0.5 / std::sqrt(0.25 + 0.25 * cotan * cotan);
                    c = s * cotan;
                } else {
                    const double tan = sdiag[k] / r(k, k);
                    c = 0.5 / std::sqrt(0.25 + 0.25 * tan * tan);
                    s = c * tan;
                }
                r(k, k) = c * r(k, k) + s * sdiag[k];
                const double t = c * wa[k] + s * qtbpj;
                qtbpj = -s * wa[k] + c * qtbpj;
                wa[k] = t;
                for (int i = k + 1; i < n; ++i) {
                    const double u = c * r(i, k) + s * sdiag[i];
                    sdiag[i] = -s * r(i, k) + c * sdiag[i];
                    r(i, k) = u;
                }
            }
        }
        sdiag[j] = r(j, j);
        r(j, j) = x[j];
    }
    // From the first zero on the diagonal of S onwards the solution components are set to 0, which
    // gives a least squares solution without dividing by zero.
    int nsing = n;
    for (int j = 0; j < n; ++j) {
        if (sdiag[j] == 0.0 && nsing == n)
            nsing = j;
        if (nsing < n)
            wa[j] = 0.0;
    }
    for (int j = nsing - 1; j >= 0; --j) {
        double sum = 0.0;
        for (int i = j + 1; i < nsing; ++i)
            sum += r(i, j) * wa[i];
        wa[j] = (wa[j] - sum) / sdiag[j];
    }
    // Undoes the column pivoting, so x is in free-parameter order.
    for (int j = 0; j < n; ++j)
        x[ipvt[j]] = wa[j];
}

// Levenberg-Marquardt parameter: finds par >= 0 such that the step x solving
// (J^T J + par D^T D) x = -J^T f (returned with the opposite sign, as the
// solution for +J^T f) has || D x || within 10 % of delta, or par = 0 when the
// Gauss-Newton step already lies inside the trust region.
void lmpar(int n, Mat r, const int* ipvt, const double* diag, const double* qtb, double delta, double* par, double* x,
           double* sdiag, double* wa1, double* wa2)
{
    // First the Gauss-Newton step: back substitution with R, where components from the first zero
    // diagonal element on are set to 0.
    int nsing = n;
    for (int j = 0; j < n; ++j) {
        wa1[j] = qtb[j];
        if (r(j, j) == 0.0 && nsing == n)
            nsing = j;
        if (nsing < n)
            wa1[j] = 0.0;
    }
    for (int j = nsing - 1; j >= 0; --j) {
        wa1[j] /= r(j, j);
        const double t = wa1[j];
        for (int i = 0; i < j; ++i)
            wa1[i] -= r(i, j) * t;
    }
    for (int j = 0; j < n; ++j)
        x[ipvt[j]] = wa1[j];

    for (int j = 0; j < n; ++j)
        wa2[j] = diag[j] * x[j];
    double dxnorm = enorm(n, wa2);
    double fp = dxnorm - delta;
    if (fp <= 0.1 * delta) {
        *par = 0.0;
        return;
    }

    // Lower bound from the Newton step when the Jacobian has full rank.
    double parl = 0.0;
    // With a rank-deficient R the solve below would divide by zero, so the lower bound stays 0.
    if (nsing >= n) {
        for (int j = 0; j < n; ++j) {
            const int l = ipvt[j];
            wa1[j] = diag[l] * (wa2[l] / dxnorm);
        }
        for (int j = 0; j < n; ++j) {
            double sum = 0.0;
            for (int i = 0; i < j; ++i)
                sum += r(i, j) * wa1[i];
            wa1[j] = (wa1[j] - sum) / r(j, j);
        }
        const double t = enorm(n, wa1);
        parl = ((fp / delta) / t) / t;
    }

    // Upper bound from the scaled gradient.
    for (int j = 0; j < n; ++j) {
        double sum = 0.0;
        for (int i = 0; i <= j; ++i)
            sum += r(i, j) * qtb[i];
        // diag has no zeros here: fit replaces a zero column norm by 1 and afterwards only raises
        // the entries.
        wa1[j] = sum / diag[ipvt[j]];
    }
    const double gnorm = enorm(n, wa1);
    double paru = gnorm / delta;
    if (paru == 0.0)
        paru = kDwarf / std::min(delta, 0.1);

    *par = std::max(*par, parl);
    *par = std::min(*par, paru);
    if (*par == 0.0)
        *par = gnorm / dxnorm;

    for (int iter = 1;; ++iter) {
        if (*par == 0.0)
            *par = std::max(kDwarf, 0.001 * paru);
        // The diagonal handed to qrsolv is sqrt(par) * D, because its square then adds par D^T D
        // to the normal equations.
        const double s = std::sqrt(*par);
        for (int j = 0; j < n; ++j)
            wa1[j] = s * diag[j];
        qrsolv(n, r, ipvt, wa1, qtb, x, sdiag, wa2);
        for (int j = 0; j < n; ++j)
            wa2[j] = diag[j] * x[j];
        dxnorm = enorm(n, wa2);
        const double fpOld = fp;
        fp = dxnorm - delta;
        // Leaves when the length fits within 10 %, when the step is already too short and not
        // growing while the lower bound is 0, or after 10 rounds. The test follows the solve, so x
        // matches the returned par.
        if (std::fabs(fp) <= 0.1 * delta || (parl == 0.0 && fp <= fpOld && fpOld < 0.0) || iter == 10)
            break;

        // Newton correction of par.
        for (int j = 0; j < n; ++j) {
            const int l = ipvt[j];
            wa1[j] = diag[l] * (wa2[l] / dxnorm);
        }
        for (int j = 0; j < n; ++j) {
            wa1[j] /= sdiag[j];
            const double t = wa1[j];
            for (int i = j + 1; i < n; ++i)
                wa1[i] -= r(i, j) * t;
        }
        const double t = enorm(n, wa1);
        const double parc = ((fp / delta) / t) / t;
        // A step still too long means par is too small and becomes the lower bound; one too short
        // makes it the upper bound.
        if (fp > 0.0)
            parl = std::max(parl, *par);
        if (fp < 0.0)
            paru = std::min(paru, *par);
        *par = std::max(parl, *par + parc);
    }
}

// Covariance (J^T J)^-1 of the free parameters from the QR factors, in the
// original parameter order. Columns whose pivot falls below tol * |R(0,0)| count
// as rank deficient and get zero rows and columns.
void covariance(int n, Mat r, const int* ipvt, double tol, double* cov)
{
    std::fill(cov, cov + static_cast<size_t>(n) * n, 0.0);
    if (n == 0)
        return;
    const double tolr = tol * std::fabs(r(0, 0));
    int rank = 0;
    while (rank < n && std::fabs(r(rank, rank)) > tolr)
        ++rank;
    if (rank == 0)
        return;
    // Inverse of the leading rank x rank triangle, column-major upper.
    std::vector<double> inv(static_cast<size_t>(rank) * rank, 0.0);
    Mat ri{inv.data(), rank};
    for (int j = 0; j < rank; ++j) {
        ri(j, j) = 1.0 / r(j, j);
        for (int i = j - 1; i >= 0; --i) {
            double sum = 0.0;
            for (int k = i + 1; k <= j; ++k)
                sum += r(i, k) * ri(k, j);
            ri(i, j) = -sum / r(i, i);
        }
    }
    Mat c{cov, n};
    for (int i = 0; i < rank; ++i) {
        for (int j = i; j < rank; ++j) {
            double sum = 0.0;
            // The element is row i times row j of the inverse; row j is zero left of column j, so
            // the sum starts there.
            for (int k = j; k < rank; ++k)
                sum += ri(i, k) * ri(j, k);
            c(ipvt[i], ipvt[j]) = sum;
            c(ipvt[j], ipvt[i]) = sum;
        }
    }
}

bool allFinite(int m, const double* v)
{
    for (int i = 0; i < m; ++i) {
        if (!std::isfinite(v[i]))
            return false;
    }
    return true;
}

// Everything one fit needs besides the caller's arrays.
struct Solver
{
    MpResidualFunction funct = nullptr;
    void* priv = nullptr;
    int m = 0;
    int npar = 0;
    int nfree = 0;
    MpParameter_t* pars = nullptr;
    MpConfig_t conf;

    std::vector<int> ifree; // free parameter -> index into the full vector
    // Limits by free-parameter index, not by index into the full vector; the q arrays tell whether
    // a limit exists.
    std::vector<double> llim, ulim;
    std::vector<char> qllim, qulim;
    bool anyLimit = false;
    // Counts each call of the residual function, those for the Jacobian included; maxfev is
    // compared with it.
    int nfev = 0;

    // Full parameter vector used for trial evaluations.
    std::vector<double> trial;
    // Handed to the residual function when derivatives are asked for: one entry per full
    // parameter, null where none is wanted.
    std::vector<double*> dvec;

    int evaluate(const double* full, double* fvec, double** derivs = nullptr)
    {
        ++nfev;
        const int rc = funct(m, npar, full, fvec, derivs, priv);
        // A negative return is passed up unchanged and ends the fit with that status; other values
        // do not stop it.
        if (rc < 0)
            return rc;
        if (conf.nofinitecheck && !allFinite(m, fvec))
            return MP_ERR_NAN;
        return 0;
    }

    // Finite-difference (or analytic, side 3) Jacobian of the free parameters at
    // x (full vector), residuals fvec; fjac is m x nfree.
    int jacobian(double* x, const double* fvec, Mat fjac, double* wa);
};

int Solver::jacobian(double* x, const double* fvec, Mat fjac, double* wa)
{
    // The square root balances truncation against rounding error in a forward difference: with the
    // default epsfcn eps is about 1.5e-8, so x = 100 is moved by 1.5e-6.
    const double eps = std::sqrt(std::max(conf.epsfcn, kMachEps));
    bool anyAnalytic = false;
    bool anyDebug = false;
    if (pars) {
        std::fill(dvec.begin(), dvec.end(), nullptr);
        for (int j = 0; j < nfree; ++j) {
            const MpParameter_t& p = pars[ifree[j]];
            if (p.side == 3) {
                anyAnalytic = true;
                dvec[ifree[j]] = fjac.col(j);
                if (p.deriv_debug)
                    anyDebug = true;
            }
        }
    }
    if (anyAnalytic) {
        for (int j = 0; j < nfree; ++j)
            std::fill(fjac.col(j), fjac.col(j) + m, 0.0);
        const int rc = evaluate(x, wa, dvec.data());
        if (rc < 0)
            return rc;
    }
    if (anyDebug)
        std::printf("FJAC DEBUG BEGIN\n");

    std::vector<double> wb;
    for (int j = 0; j < nfree; ++j) {
        const int k = ifree[j];
        const MpParameter_t* p = pars ? &pars[k] : nullptr;
        const int side = p ? p->side : 0;
        const bool debug = p && side == 3 && p->deriv_debug;
        if (side == 3 && !debug)
            continue;

        const double xj = x[k];
        // relstep takes precedence over step, and both over the automatic step; a parameter at 0
        // would give h = 0, hence the fallback to eps.
        double h = eps * std::fabs(xj);
        if (p && p->step > 0.0)
            h = p->step;
        if (p && p->relstep > 0.0)
            h = std::fabs(p->relstep * xj);
        if (h == 0.0)
            h = eps;
        if (side == -1)
            h = -h;
        // Stay inside the limits: step away from an upper limit.
        if (side != 2 && qulim[j] && xj + h > ulim[j])
            h = -std::fabs(h);
        else if (side != 2 && qllim[j] && xj + h < llim[j])
            h = std::fabs(h);
        const bool twoSided = side == 2 && !(qulim[j] && xj + h > ulim[j]) && !(qllim[j] && xj - h < llim[j]);

        // In debug mode the analytic column must survive, so the numeric one goes to wa for
        // comparison.
        double* column = debug ? wa : fjac.col(j);
        x[k] = xj + h;
        int rc = evaluate(x, column);
        if (rc < 0) {
            x[k] = xj;
            return rc;
        }
        if (!twoSided) {
            for (int i = 0; i < m; ++i)
                column[i] = (column[i] - fvec[i]) / h;
        } else {
            wb.resize(m);
            x[k] = xj - h;
            rc = evaluate(x, wb.data());
            if (rc < 0) {
                x[k] = xj;
                return rc;
            }
            for (int i = 0; i < m; ++i)
                column[i] = (column[i] - wb[i]) / (2.0 * h);
        }
        // Restored from the saved value, since xj + h - h need not give xj back.
        x[k] = xj;

        if (debug) {
            const double* user = fjac.col(j);
            if (p->parname)
                std::printf("FJAC PARM %d (%s)\n", k, p->parname);
            else
                std::printf("FJAC PARM %d\n", k);
            for (int i = 0; i < m; ++i) {
                const double diff = user[i] - column[i];
                const double rel = user[i] != 0.0 ? diff / user[i] : 0.0;
                // A tolerance of 0 is not applied; both 0 prints every row.
                const bool show = (p->deriv_abstol == 0.0 && p->deriv_reltol == 0.0)
                    || (p->deriv_abstol != 0.0 && std::fabs(diff) > p->deriv_abstol)
                    || (p->deriv_reltol != 0.0 && std::fabs(rel) > p->deriv_reltol);
                if (show && (user[i] != 0.0 || column[i] != 0.0))
                    std::printf("   %10d %10.4g %10.4g %10.4g %10.4g %10.4g\n", i, fvec[i], user[i], column[i], diff,
                                rel);
            }
        }
    }
    if (anyDebug) {
        std::printf("FJAC DEBUG END\n");
        std::fflush(stdout);
    }
    return 0;
}

int fit(Solver& s, double* xall, MpResult_t* result)
{
    const int m = s.m;
    const int n = s.nfree;
    const MpConfig_t& conf = s.conf;

    std::vector<double> fvec(m), wa4(m), fjacStore(static_cast<size_t>(m) * n);
    std::vector<double> diag(n), qtf(n), wa1(n), wa2(n), wa3(n), x(n), xnew(n);
    std::vector<int> ipvt(n);
    Mat fjac{fjacStore.data(), m};
    s.trial.assign(xall, xall + s.npar);

    // The start point is evaluated first: a negative code from the function, or a chi-square that
    // is not finite, ends the fit before any change to xall.
    int info = s.evaluate(xall, fvec.data());
    if (info < 0)
        return info;
    double fnorm = enorm(m, fvec.data());
    if (result)
        result->orignorm = fnorm * fnorm;
    // Nothing can be improved from a start that has no finite chi-square.
    if (!std::isfinite(fnorm))
        return MP_ERR_NAN;

    for (int j = 0; j < n; ++j)
        x[j] = xall[s.ifree[j]];

    double par = 0.0;
    double delta = 0.0;
    double xnorm = 0.0;
    int iter = 1;
    bool haveFactors = false;
    info = 0;

    // Each pass ends with an accepted step or a stop: the Jacobian is computed once, and the inner
    // loop retries with a smaller trust region on the same factors.
    while (true) {
        // Called before the first step and then after every nprint accepted steps; a negative
        // return stops the fit with that status.
        if (conf.iterproc && conf.nprint > 0 && (iter - 1) % conf.nprint == 0) {
            const int rc = conf.iterproc(s.funct, m, s.npar, xall, iter - 1, fnorm * fnorm, s.priv);
            if (rc < 0) {
                info = rc;
                break;
            }
        }
        // Jacobian at the current point (trial holds the full current vector).
        std::copy(xall, xall + s.npar, s.trial.begin());
        int rc = s.jacobian(s.trial.data(), fvec.data(), fjac, wa4.data());
        if (rc < 0) {
            info = rc;
            break;
        }

        // Hold parameters at a limit the gradient pushes them through.
        if (s.anyLimit) {
            for (int j = 0; j < n; ++j) {
                const bool atLower = s.qllim[j] && x[j] == s.llim[j];
                const bool atUpper = s.qulim[j] && x[j] == s.ulim[j];
                if (!atLower && !atUpper)
                    continue;
                // sum is the derivative of half the chi-square. Positive at a lower limit, it says
                // that the fit would improve only beyond the limit, so the zeroed column takes the
                // parameter out of this pass; the next Jacobian decides anew.
                double sum = 0.0;
                for (int i = 0; i < m; ++i)
                    sum += fvec[i] * fjac(i, j);
                if ((atLower && sum > 0.0) || (atUpper && sum < 0.0))
                    std::fill(fjac.col(j), fjac.col(j) + m, 0.0);
            }
        }

        qrfac(m, n, fjac, ipvt.data(), wa1.data(), wa2.data(), wa3.data());
        haveFactors = true;

        if (iter == 1) {
            // Each parameter is scaled by its column norm, so that the length of a step does not
            // depend on the units chosen.
            for (int j = 0; j < n; ++j)
                diag[j] = wa2[j] != 0.0 ? wa2[j] : 1.0;
            for (int j = 0; j < n; ++j)
                wa3[j] = diag[j] * x[j];
            xnorm = enorm(n, wa3.data());
            delta = conf.stepfactor * xnorm;
            if (delta == 0.0)
                delta = conf.stepfactor;
        }

        // qtf = first n components of Q^T f; the diagonal of R goes back in place.
        std::copy(fvec.begin(), fvec.end(), wa4.begin());
        for (int j = 0; j < n; ++j) {
            // The reflection needs the vector's pivot in fjac(j, j), so R's diagonal may replace
            // it only afterwards. This must also come before lmpar, whose qrsolv overwrites the
            // lower triangle that holds the vectors.
            if (fjac(j, j) != 0.0) {
                double sum = 0.0;
                for (int i = j; i < m; ++i)
                    sum += fjac(i, j) * wa4[i];
                const double t = -sum / fjac(j, j);
                for (int i = j; i < m; ++i)
                    wa4[i] += fjac(i, j) * t;
            }
            fjac(j, j) = wa1[j];
            qtf[j] = wa4[j];
        }

        // With MP_NO_ITER the start point stays as it is, but the factors exist by now, so errors
        // and covariance can still be reported for it.
        if (conf.maxiter == MP_NO_ITER) {
            info = MP_MAXITER;
            break;
        }

        // Scaled gradient norm: cosine of the angle between f and the columns of J.
        double gnorm = 0.0;
        if (fnorm != 0.0) {
            for (int j = 0; j < n; ++j) {
                const int l = ipvt[j];
                if (wa2[l] == 0.0)
                    continue;
                double sum = 0.0;
                for (int i = 0; i <= j; ++i)
                    sum += fjac(i, j) * (qtf[i] / fnorm);
                gnorm = std::max(gnorm, std::fabs(sum / wa2[l]));
            }
        }
        // A zero fnorm leaves gnorm at 0 and stops here, which keeps the divisions by fnorm below
        // defined.
        if (gnorm <= conf.gtol) {
            info = MP_OK_DIR;
            break;
        }

        // The scale only grows; wa2 still holds the column norms here and is overwritten by lmpar
        // in the loop.
        for (int j = 0; j < n; ++j)
            diag[j] = std::max(diag[j], wa2[j]);

        double ratio = 0.0;
        do {
            lmpar(n, fjac, ipvt.data(), diag.data(), qtf.data(), delta, &par, wa1.data(), wa2.data(), wa3.data(),
                  wa4.data());
            for (int j = 0; j < n; ++j)
                wa1[j] = -wa1[j];

            // Keep the step inside the limits: no push through a pegged limit, and
            // shorten it to reach the nearest limit it would cross.
            double alpha = 1.0;
            if (s.anyLimit) {
                // Done before the step is shortened: a parameter on its limit and pushed outwards
                // would give alpha = 0 and stop the others as well.
                for (int j = 0; j < n; ++j) {
                    if (s.qllim[j] && x[j] <= s.llim[j] && wa1[j] < 0.0)
                        wa1[j] = 0.0;
                    if (s.qulim[j] && x[j] >= s.ulim[j] && wa1[j] > 0.0)
                        wa1[j] = 0.0;
                }
                for (int j = 0; j < n; ++j) {
                    // The whole step is scaled, so its direction stays: x = 2 with a lower limit
                    // of 0 and a step of -5 gives alpha = 0.4.
                    if (s.qllim[j] && wa1[j] < 0.0 && x[j] + wa1[j] < s.llim[j])
                        alpha = std::min(alpha, (s.llim[j] - x[j]) / wa1[j]);
                    if (s.qulim[j] && wa1[j] > 0.0 && x[j] + wa1[j] > s.ulim[j])
                        alpha = std::min(alpha, (s.ulim[j] - x[j]) / wa1[j]);
                }
                if (alpha < 1.0) {
                    for (int j = 0; j < n; ++j)
                        wa1[j] *= alpha;
                }
            }
            for (int j = 0; j < n; ++j) {
                xnew[j] = x[j] + wa1[j];
                if (!s.anyLimit)
                    continue;
                // Land exactly on a limit the shortened step was aimed at, so the
                // parameter is recognised as pegged next time.
                const double tol = 8.0 * kMachEps * std::max(std::fabs(x[j]), std::fabs(wa1[j]));
                if (s.qllim[j] && wa1[j] < 0.0 && xnew[j] <= s.llim[j] + tol)
                    xnew[j] = s.llim[j];
                if (s.qulim[j] && wa1[j] > 0.0 && xnew[j] >= s.ulim[j] - tol)
                    xnew[j] = s.ulim[j];
            }
            for (int j = 0; j < n; ++j)
                wa3[j] = diag[j] * wa1[j];
            const double pnorm = enorm(n, wa3.data());
            if (iter == 1)
                delta = std::min(delta, pnorm);

            std::copy(xall, xall + s.npar, s.trial.begin());
            for (int j = 0; j < n; ++j)
                s.trial[s.ifree[j]] = xnew[j];
            rc = s.evaluate(s.trial.data(), wa4.data());
            if (rc < 0) {
                info = rc;
                break;
            }
            const double fnorm1 = enorm(m, wa4.data());

            // Relative drop of the chi-square: from a norm of 10 to 8 it is 1 - 0.64 = 0.36. A
            // norm ten times larger or more, or NaN, keeps -1.
            double actred = -1.0;
            if (0.1 * fnorm1 < fnorm) {
                const double q = fnorm1 / fnorm;
                actred = 1.0 - q * q;
            }

            // Predicted reduction of the linear model for the step actually taken:
            // ||f||^2 - ||f + J s||^2 = -2 qtf.(R P^T s) - ||R P^T s||^2.
            for (int j = 0; j < n; ++j)
                wa3[j] = 0.0;
            for (int j = 0; j < n; ++j) {
                const double t = wa1[ipvt[j]];
                for (int i = 0; i <= j; ++i)
                    wa3[i] += fjac(i, j) * t;
            }
            double dot = 0.0;
            for (int j = 0; j < n; ++j)
                dot += qtf[j] * wa3[j];
            const double rs = enorm(n, wa3.data()) / fnorm;
            const double dirder = dot / (fnorm * fnorm);
            const double prered = -2.0 * dirder - rs * rs;
            ratio = prered != 0.0 ? actred / prered : 0.0;

            // A poor step shrinks the region by a factor between 0.1 and 0.5 and raises par
            // accordingly; a good one, or a Gauss-Newton step, sets it to twice the step length
            // and halves par. In between both stay.
            if (ratio <= 0.25) {
                double t = actred >= 0.0 ? 0.5 : 0.5 * dirder / (dirder + 0.5 * actred);
                if (0.1 * fnorm1 >= fnorm || t < 0.1 || !std::isfinite(t))
                    t = 0.1;
                delta = t * std::min(delta, pnorm / 0.1);
                par /= t;
            } else if (par == 0.0 || ratio >= 0.75) {
                delta = pnorm / 0.5;
                par *= 0.5;
            }

            // Only here do x, xall, fvec and fnorm move on, together; a rejected step leaves them
            // and the loop tries again with the smaller region.
            if (ratio >= 1e-4) {
                x = xnew;
                for (int j = 0; j < n; ++j) {
                    xall[s.ifree[j]] = x[j];
                    wa2[j] = diag[j] * x[j];
                }
                fvec = wa4;
                xnorm = enorm(n, wa2.data());
                fnorm = fnorm1;
                ++iter;
            }

            if (std::fabs(actred) <= conf.ftol && prered <= conf.ftol && 0.5 * ratio <= 1.0)
                info = MP_OK_CHI;
            if (delta <= conf.xtol * xnorm)
                info = info == MP_OK_CHI ? MP_OK_BOTH : MP_OK_PAR;
            if (info != 0)
                break;

            // Limits and machine-precision stops come after the convergence tests, so a converged
            // fit is not reported as MP_MAXITER. Later tests overwrite earlier ones. The function
            // count is looked at only after a trial step, so it can end above maxfev; 0 means no
            // limit.
            if (conf.maxfev > 0 && s.nfev >= conf.maxfev)
                info = MP_MAXITER;
            if (iter - 1 >= conf.maxiter)
                info = MP_MAXITER;
            if (std::fabs(actred) <= kMachEps && prered <= kMachEps && 0.5 * ratio <= 1.0)
                info = MP_FTOL;
            if (delta <= kMachEps * xnorm)
                info = MP_XTOL;
            if (gnorm <= kMachEps)
                info = MP_GTOL;
            if (info != 0)
                break;
        } while (ratio < 1e-4);

        if (info != 0)
            break;
    }

    if (result) {
        result->bestnorm = std::max(fnorm, 0.0) * std::max(fnorm, 0.0);
        result->niter = iter - 1;
        int pegged = 0;
        for (int j = 0; j < n; ++j) {
            if ((s.qllim[j] && x[j] == s.llim[j]) || (s.qulim[j] && x[j] == s.ulim[j]))
                ++pegged;
        }
        result->npegged = pegged;
        if (result->resid)
            std::copy(fvec.begin(), fvec.end(), result->resid);
        // Needs the factors, which are those of the last Jacobian, and a positive status; after an
        // error the two arrays are left as they were.
        if ((result->xerror || result->covar) && haveFactors && info > 0) {
            std::vector<double> cov(static_cast<size_t>(n) * n);
            covariance(n, fjac, ipvt.data(), conf.covtol, cov.data());
            const int np = s.npar;
            if (result->covar) {
                std::fill(result->covar, result->covar + static_cast<size_t>(np) * np, 0.0);
                for (int j = 0; j < n; ++j)
                    for (int i = 0; i < n; ++i)
                        result->covar[s.ifree[j] * static_cast<size_t>(np) + s.ifree[i]]
                            = cov[i + static_cast<size_t>(j) * n];
            }
            if (result->xerror) {
                std::fill(result->xerror, result->xerror + np, 0.0);
                for (int j = 0; j < n; ++j) {
                    // A parameter held at its limit, or one counted as rank deficient, has
                    // variance 0 and gets error 0.
                    const double v = cov[j + static_cast<size_t>(j) * n];
                    result->xerror[s.ifree[j]] = v > 0.0 ? std::sqrt(v) : 0.0;
                }
            }
        }
    }
    return info;
}

} // namespace

bool mpfitSucceeded(int status)
{
    // MP_MAXITER lies inside the range 1 to 8 but is no success.
    return status >= 1 && status <= 8 && status != MP_MAXITER;
}

QString mpfitStatusText(int status)
{
    switch (status) {
    case MP_MAXITER:
        return QStringLiteral("Maximum number of iterations reached");
    case MP_ERR_INPUT:
        return QStringLiteral("General input parameter error");
    case MP_ERR_NAN:
        return QStringLiteral("User function produced non-finite values");
    case MP_ERR_FUNC:
        return QStringLiteral("No user function was supplied");
    case MP_ERR_NPOINTS:
        return QStringLiteral("No user data points were supplied");
    case MP_ERR_NFREE:
        return QStringLiteral("No free parameters");
    case MP_ERR_MEMORY:
        return QStringLiteral("Memory allocation error");
    case MP_ERR_INITBOUNDS:
        return QStringLiteral("Initial values inconsistent w constraints");
    case MP_ERR_BOUNDS:
        return QStringLiteral("Initial constraints inconsistent");
    case MP_ERR_PARAM:
        return QStringLiteral("General input parameter error");
    case MP_ERR_DOF:
        return QStringLiteral("Not enough degrees of freedom");
    default:
        return QString();
    }
}

int mpfit(MpResidualFunction funct, int m, int npar, double* params, MpParameter_t* pars, MpConfig_t* config,
          void* privateData, MpResult_t* result)
{
    int status = MP_ERR_INPUT;
    int nfree = 0;
    int nfev = 0;
    if (result) {
        // Filled before the checks, so that a refused call leaves defined values too.
        result->bestnorm = result->orignorm = 0.0;
        result->niter = result->nfev = result->npegged = 0;
        result->npar = npar;
        result->nfunc = m;
        result->nfree = 0;
        std::strncpy(result->version, MPFIT_VERSION, sizeof(result->version) - 1);
        result->version[sizeof(result->version) - 1] = '\0';
    }

    auto finish = [&](int st) {
        if (result) {
            result->status = st;
            result->nfree = nfree;
            result->nfev = nfev;
        }
        return st;
    };

    if (!funct)
        return finish(MP_ERR_FUNC);
    if (m <= 0)
        return finish(MP_ERR_NPOINTS);
    if (npar <= 0 || !params)
        return finish(MP_ERR_PARAM);

    Solver s;
    s.funct = funct;
    s.priv = privateData;
    s.m = m;
    s.npar = npar;
    s.pars = pars;
    if (config)
        s.conf = *config;
    MpConfig_t& c = s.conf;
    if (c.ftol < 0.0 || c.xtol < 0.0 || c.gtol < 0.0 || c.epsfcn < 0.0 || c.stepfactor < 0.0 || c.covtol < 0.0
        || c.maxfev < 0 || c.maxiter < MP_NO_ITER || c.douserscale != 0)
        return finish(MP_ERR_INPUT);
    // Zero means the default here, so a zeroed configuration works and a tolerance of exactly 0
    // cannot be asked for.
    if (c.ftol == 0.0)
        c.ftol = 1e-10;
    if (c.xtol == 0.0)
        c.xtol = 1e-10;
    if (c.gtol == 0.0)
        c.gtol = 1e-10;
    if (c.epsfcn == 0.0)
        c.epsfcn = 2.220446e-16;
    if (c.stepfactor == 0.0)
        c.stepfactor = 100.0;
    if (c.covtol == 0.0)
        c.covtol = 1e-14;
    if (c.maxiter == 0)
        c.maxiter = 200;

    try {
        for (int i = 0; i < npar; ++i) {
            const MpParameter_t* p = pars ? &pars[i] : nullptr;
            // Fixed parameters are skipped before the checks, so their limits and steps are not
            // looked at.
            if (p && p->fixed)
                continue;
            if (p) {
                if (p->side < -1 || p->side > 3 || p->step < 0.0 || p->relstep < 0.0)
                    return finish(MP_ERR_PARAM);
                if (p->limited[0] && p->limited[1] && p->limits[0] >= p->limits[1])
                    return finish(MP_ERR_BOUNDS);
                // Written as a negated comparison so that a NaN start value of a limited parameter
                // is refused too.
                if ((p->limited[0] && !(params[i] >= p->limits[0])) || (p->limited[1] && !(params[i] <= p->limits[1])))
                    return finish(MP_ERR_INITBOUNDS);
            }
            s.ifree.push_back(i);
            const bool lo = p && p->limited[0];
            const bool hi = p && p->limited[1];
            s.qllim.push_back(lo);
            s.qulim.push_back(hi);
            s.llim.push_back(lo ? p->limits[0] : -HUGE_VAL);
            s.ulim.push_back(hi ? p->limits[1] : HUGE_VAL);
            s.anyLimit = s.anyLimit || lo || hi;
        }
        nfree = static_cast<int>(s.ifree.size());
        s.nfree = nfree;
        if (nfree == 0)
            return finish(MP_ERR_NFREE);
        // With fewer points than free parameters the fit is underdetermined; fit also relies on m
        // >= nfree for its work array wa4.
        if (m < nfree)
            return finish(MP_ERR_DOF);
        s.dvec.assign(npar, nullptr);

        status = fit(s, params, result);
        nfev = s.nfev;
    } catch (const std::bad_alloc&) {
        // s lives outside the try block so that its count can still be read here.
        nfev = s.nfev;
        status = MP_ERR_MEMORY;
    }

    return finish(status);
}

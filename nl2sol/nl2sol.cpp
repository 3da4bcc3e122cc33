// Entry routines of the least-squares solver: nl2sno_ (forward-difference
// Jacobian) and nl2sol_ (the caller's Jacobian).  Both drive nl2itr_ and
// answer its requests for residuals and Jacobians.
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "rows.h"

namespace {

using namespace nl2;

std::atomic<long long> evaluations{0};

// Every residual evaluation of the entry routines goes through here.
void evaluate(residualFunction calcr, int *N, int *P, double *X, int *nf, double *R, int *uiparm,
              double *urparm, ufparmFunction ufparm)
{
    evaluations.fetch_add(1, std::memory_order_relaxed);
    calcr(N, P, X, nf, R, uiparm, urparm, ufparm);
}

// Storage of D, R and J inside V (the same for both entry routines).
void setPointers(int *IV, int n, int p)
{
    Arr1<int> iv{IV};
    iv(DPTR) = dStart(n, p);
    iv(RPTR) = iv(DPTR) + p;
    iv(JPTR) = iv(RPTR) + n;
}

// A run that fails in an entry routine (possibly before the iteration
// driver has seen it) records its sizes, so that a second call on the arrays is told
// "IV(1) out of range" (code 50) and not "sizes changed" (17).
void recordSizes(int *IV, int n, int p)
{
    Arr1<int> iv{IV};
    iv(OLDN) = n;
    iv(OLDNN) = n;
    iv(OLDP) = p;
}

// The start point was rejected: BAD_START, and no F that could pass for a
// good value.
void rejectStart(double *D, int *IV, int n, int *P, double *V, double *X)
{
    Arr1<int> iv{IV};
    Arr1<double> v{V};
    recordSizes(IV, n, *P);
    iv(STATUS) = BAD_START;
    v(F) = std::numeric_limits<double>::infinity();
    itsmry_(D, IV, P, V, X);
}

// The Jacobian could not be formed: NO_JACOBIAN.  At the start no F has been
// computed yet, and the F left in V(10) by the caller must not pass for the
// value of the start point.
void jacobianFailed(double *D, int *IV, int n, int *P, double *V, double *X, bool atStart)
{
    Arr1<int> iv{IV};
    Arr1<double> v{V};
    recordSizes(IV, n, *P);
    iv(STATUS) = NO_JACOBIAN;
    if (atStart) v(F) = std::numeric_limits<double>::infinity();
    itsmry_(D, IV, P, V, X);
}

// Forward-difference Jacobian at X into J; R holds the residuals at X.  A
// rejected or non-finite difference halves and reverses the step; when the
// step becomes too small, NO_JACOBIAN is set (X(k) stays displaced) and false is
// returned.  These evaluations are not counted in IV(6).
bool fdJacobian(RowIndex &ix, int *N, int *P, double *X, residualFunction calcr, int *IV, double *V,
                double *D, double *R, double *J, int *uiparm, double *urparm, ufparmFunction ufparm,
                bool atStart)
{
    Arr1<int> iv{IV};
    Arr1<double> v{V};
    const int n = *N, p = *P;
    constexpr double hlim = 1000.0 * MACHEP;
    const double dltfdj = v(DLTFDJ);
    for (int k = 0; k < p; ++k) {
        double *jk = J + static_cast<long>(k) * n;
        const double xk = X[k];
        double h = std::isnan(xk) ? dltfdj / D[k] : dltfdj * std::fmax(std::fabs(xk), 1.0 / D[k]);
        for (;;) {
            X[k] = xk + h;
            int nf = iv(NFGCAL);
            evaluate(calcr, N, P, X, &nf, jk, uiparm, urparm, ufparm);
            if (nf > 0 && ix.addNonzero(jk)) break;
            h = -0.5 * h;
            if (std::fabs(h) < hlim) {
                jacobianFailed(D, IV, n, P, V, X, atStart);
                return false;
            }
        }
        X[k] = xk;
        // Outside the index both jk(i) and R(i) are zero, and so is their difference.
        for (const int i : ix) jk[i] = (jk[i] - R[i]) / h;
    }
    return true;
}

// A Jacobian asked for outside the covariance phase belongs to a new point:
// from there on only its residuals and Jacobian are kept, and the index can
// start anew from their rows.
void startJacobianRows(RowIndex &ix, int *IV, const double *R)
{
    if (base1(IV)(MODE) > 0) return;
    ix.startFresh(R);
}

}  // namespace

long long nl2::residualEvaluations()
{
    return evaluations.load(std::memory_order_relaxed);
}

void nl2sno_(int *N, int *P, double *X, residualFunction calcr, int *IV, double *V, int *uiparm,
             double *urparm, ufparmFunction ufparm)
{
    Arr1<int> iv{IV};
    Arr1<double> v{V};
    const int n = *N, p = *P;
    setPointers(IV, n, p);
    double *d = V + iv(DPTR) - 1;
    double *r = V + iv(RPTR) - 1;
    double *j = V + iv(JPTR) - 1;

    if (iv(STATUS) == 0) dfault_(IV, V);
    iv(COVREQ) = -std::abs(iv(COVREQ));
    if (iv(COVPRT) != 0 && iv(COVREQ) == 0) iv(COVREQ) = -1;

    // A run that starts here collects its rows from the residuals and
    // Jacobians it asks for; one that continues takes every row.
    RowIndex ix(n, iv(STATUS) != FRESH_START);
    if (iv(STATUS) == FRESH_START) {
        iv(NFCALL) = 1;
        iv(NFGCAL) = 1;
        if (iv(DTYPE) > 0)
            for (int i = 0; i < p; ++i) d[i] = 1.0;
        if (v(DINIT) > 0.0)
            for (int i = 0; i < p; ++i) d[i] = v(DINIT);
        int nf = 1;
        evaluate(calcr, N, P, X, &nf, r, uiparm, urparm, ufparm);
        if (nf <= 0) {
            rejectStart(d, IV, n, P, V, X);
            return;
        }
        // Residuals that are not finite end the run in nl2itr_ with BAD_START;
        // differences against them would be meaningless.
        ix.startFresh(r);
        if (ix.addNonzero(r) && !fdJacobian(ix, N, P, X, calcr, IV, V, d, r, j, uiparm, urparm, ufparm, true))
            return;
    }

    for (;;) {
        nl2itrRows(ix, d, IV, j, N, N, P, r, V, X);
        if (iv(STATUS) >= X_CONV) return;
        if (iv(STATUS) == NEED_J) {
            startJacobianRows(ix, IV, r);
            if (!fdJacobian(ix, N, P, X, calcr, IV, V, d, r, j, uiparm, urparm, ufparm, false)) return;
            continue;
        }
        int nf = iv(NFCALL);
        evaluate(calcr, N, P, X, &nf, r, uiparm, urparm, ufparm);
        ix.addNonzero(r);
        if (nf <= 0) iv(TOOBIG) = 1;
    }
}

void nl2sol_(int *N, int *P, double *X, residualFunction calcr, jacobianFunction calcj, int *IV, double *V,
             int *uiparm, double *urparm, ufparmFunction ufparm)
{
    Arr1<int> iv{IV};
    const int n = *N, p = *P;
    setPointers(IV, n, p);
    double *d = V + iv(DPTR) - 1;
    double *r = V + iv(RPTR) - 1;
    double *j = V + iv(JPTR) - 1;

    bool wantJacobian = false;
    bool atStart = false;
    RowIndex ix(n, !(iv(STATUS) == 0 || iv(STATUS) == FRESH_START));
    if (iv(STATUS) == 0 || iv(STATUS) == FRESH_START) {
        atStart = true;
        iv(NFCALL) = 1;
        iv(NFGCAL) = 1;
        int nf = 1;
        evaluate(calcr, N, P, X, &nf, r, uiparm, urparm, ufparm);
        if (nf <= 0) {
            rejectStart(d, IV, n, P, V, X);
            return;
        }
        // Residuals that are not finite end the run in nl2itr_ with BAD_START.
        ix.startFresh(r);
        wantJacobian = ix.addNonzero(r);
    }

    for (;;) {
        if (wantJacobian) {
            // The Jacobian routine gets IV(7) itself and sets it to 0 on failure.
            calcj(N, P, X, &iv(NFGCAL), j, uiparm, urparm, ufparm);
            if (iv(NFGCAL) == 0) {
                jacobianFailed(d, IV, n, P, V, X, atStart);
                return;
            }
            atStart = false;
            for (int k = 0; k < p; ++k) ix.addNonzero(j + static_cast<long>(k) * n);
        }
        nl2itrRows(ix, d, IV, j, N, N, P, r, V, X);
        if (iv(STATUS) >= X_CONV) return;
        wantJacobian = iv(STATUS) == NEED_J;
        if (wantJacobian) {
            startJacobianRows(ix, IV, r);
        } else {
            int nf = iv(NFCALL);
            evaluate(calcr, N, P, X, &nf, r, uiparm, urparm, ufparm);
            ix.addNonzero(r);
            if (nf <= 0) iv(TOOBIG) = 1;
        }
    }
}

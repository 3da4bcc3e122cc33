// The iteration driver of the least-squares solver, in reverse-communication
// form: every call continues the run from the state in IV and V and ends with
// a request (IV(1) = NEED_R: residuals at X into R; NEED_J: Jacobian at X
// into J) or with a return code (IV(1) >= X_CONV).
#include <cmath>
#include <cstdlib>
#include <limits>

#include "rows.h"

namespace {

using namespace nl2;

// Forms H = D^-1 (J^T J + S) D^-1 (packed) from the columns of J, or from
// the pivoted QR factors when J holds them (IV(36) != -1).
void formScaledHessian(const RowIndex &ix, const double *D, int *IV, double *J, int nn, int p,
                       const double *RD, const double *S, double *H)
{
    Arr1<int> iv{IV};
    const int *ipiv = IV + PIVOT1 - 1;
    auto col = [&](int k) { return J + static_cast<long>(k - 1) * nn; };
    if (iv(KALM) == -1) {
        int ik = 0;
        for (int i = 1; i <= p; ++i)
            for (int k = 1; k <= i; ++k, ++ik)
                H[ik] = (dotRows(ix, 0, col(i), col(k)) + S[ik]) / (D[i - 1] * D[k - 1]);
        return;
    }
    // J^T J = R^T R in the unpivoted order; R(m, i), m < i, is J(m, i).
    for (int i = 1; i <= p; ++i) {
        const int ci = ipiv[i - 1];
        double *ri = col(i);
        for (int k = 1; k <= i; ++k) {
            const int ck = ipiv[k - 1];
            int km1 = k - 1;
            double sum;
            if (k == i) {
                sum = RD[i - 1] * RD[i - 1] + dotprd_(&km1, ri, ri);
            } else {
                sum = dotprd_(&km1, ri, col(k)) + RD[k - 1] * ri[k - 1];
            }
            const int a = ci >= ck ? ci : ck, b = ci >= ck ? ck : ci;
            const int at = packedIndex(a, b) - 1;
            H[at] = (sum + S[at]) / (D[ci - 1] * D[ck - 1]);
        }
    }
}

}  // namespace

void nl2::nl2itrRows(RowIndex &ix, double *D, int *IV, double *J, int *N, int *NN, int *P, double *R,
                     double *V, double *X)
{
    Arr1<int> iv{IV};
    Arr1<double> v{V};
    const int n = *N, nn = *NN, p = *P;
    const int pp = packedSize(p);
    int *ipiv = IV + PIVOT1 - 1;
    int zero = 0, two = 2, three = 3;

    double *s = nullptr, *x0 = nullptr, *step = nullptr, *stlstg = nullptr, *dig = nullptr;
    double *g = nullptr, *y = nullptr, *rd = nullptr, *rsave = nullptr, *qtr = nullptr;
    double *h = nullptr, *w = nullptr, *lmat = nullptr;
    auto bind = [&]() {
        s = V + iv(SPTR) - 1;
        x0 = V + iv(X0PTR) - 1;
        step = V + iv(STEPPTR) - 1;
        stlstg = V + iv(LSTGDPTR) - 1;
        dig = V + iv(DIGPTR) - 1;
        g = V + iv(GPTR) - 1;
        y = V + iv(YPTR) - 1;
        rd = V + iv(RDPTR) - 1;
        rsave = V + iv(RSVPTR) - 1;
        qtr = V + iv(QTRPTR) - 1;
        h = V + std::abs(iv(HPTR)) - 1;
        w = V + iv(WPTR) - 1;
        lmat = V + iv(LMATPTR) - 1;
    };
    auto col = [&](int k) { return J + static_cast<long>(k - 1) * nn; };
    auto staleH = [&]() { iv(HPTR) = -std::abs(iv(HPTR)); };

    int i = 0, k = 0, covirc = 0, stepModel = 0;
    double t = 0.0, e = 0.0, q = 0.0;

    switch (iv(STATUS)) {
    case NEED_R:
        bind();
        goto residuals;
    case NEED_J:
        if (iv(NFGCAL) == 0) {
            iv(STATUS) = NO_JACOBIAN;
            itsmry_(D, IV, P, V, X);
            return;
        }
        bind();
        goto gradient;
    default:
        break;
    }

    parchk_(IV, N, NN, P, V);
    if (iv(STATUS) >= BAD_START) return;
    if (iv(STATUS) == FRESH_START) goto start;
    bind();
    if (iv(STATUS) >= X_CONV && iv(STATUS) <= FALSE_CONV) goto assessment;
    if (iv(STATUS) == EVAL_LIMIT || iv(STATUS) == STOP_REQUEST) {
        if (v(F) >= v(F0)) goto eval_limit;
        v(RADFAC) = 1.0;
        k = iv(NITER);
        goto new_iteration;
    }
    goto iteration_limit;  // ITER_LIMIT

start:
    iv(NITER) = 0;
    iv(NFCALL) = 1;
    iv(NGCALL) = 1;
    iv(NFGCAL) = 1;
    {
        int l = sStart(p);
        iv(SPTR) = l;
        l += pp;
        iv(X0PTR) = l;
        l += p;
        iv(STEPPTR) = l;
        l += p;
        iv(LSTGDPTR) = l;
        l += p;
        iv(DIGPTR) = l;
        l += p;
        iv(GPTR) = l;
        l += p;
        iv(YPTR) = l;
        l += p;
        iv(RDPTR) = l;
        l += p;
        iv(RSVPTR) = l;
        l += n;
        iv(QTRPTR) = l;
        l += n;
        iv(HPTR) = l;
        l += pp;
        iv(WPTR) = l;
        l += 4 * p + 7;
        iv(LMATPTR) = l;
    }
    bind();
    iv(MODE) = -1;
    iv(STGLIM) = 2;
    iv(TOOBIG) = 0;
    iv(CNVCOD) = 0;
    iv(COVMAT) = 0;
    iv(NFCOV) = 0;
    iv(NGCOV) = 0;
    iv(KALM) = -1;
    iv(RADINC) = 0;
    if (v(DINIT) >= 0.0)
        for (i = 0; i < p; ++i) D[i] = v(DINIT);
    if (v(JTINIT) > 0.0)
        for (i = 0; i < p; ++i) v(JTOL1 + i) = v(JTINIT);
    if (v(D0INIT) > 0.0)
        for (i = 0; i < p; ++i) v(d0Start(p) + i) = v(D0INIT);
    v(RAD0) = 0.0;
    v(STPPAR) = 0.0;
    iv(MODEL) = 1;
    v(RADIUS) = v(LMAX0) / (1.0 + v(PHMXFC));
    if (iv(INITS) == 2) iv(MODEL) = 2;
    if (iv(INITS) == 0)
        for (i = 0; i < pp; ++i) s[i] = 0.0;
    // Outside the rows of the index the saved residuals and Q^T R are zero.
    for (i = 0; i < n; ++i) {
        rsave[i] = 0.0;
        qtr[i] = 0.0;
    }
    // The entry routine has evaluated R and J at the start already.

residuals:
    // A residual vector whose norm is not finite is rejected like an oversize one.
    t = normRows(ix, 0, R);
    if (!(t <= v(RLIMIT))) {
        iv(TOOBIG) = 1;
    } else if (iv(TOOBIG) == 0) {
        v(F) = 0.5 * t * t;
    }
    if (iv(MODE) > 0) {
        // Covariance phase.
        if (iv(RESTOR) == 1 || iv(TOOBIG) == 1) goto covariance;
        iv(NFGCAL) = iv(NFCALL);
        iv(NGCOV) += 1;
        iv(NGCALL) += 1;
        iv(STATUS) = NEED_J;
        return;
    }
    if (iv(MODE) == 0) goto assessment;
    if (iv(TOOBIG) != 0) {
        // The start point is unusable; no F of it may pass for a good value.
        iv(STATUS) = BAD_START;
        v(F) = std::numeric_limits<double>::infinity();
        itsmry_(D, IV, P, V, X);
        return;
    }

gradient:
    iv(KALM) = -1;
    for (i = 1; i <= p; ++i) g[i - 1] = dotRows(ix, 0, col(i), R);
    if (iv(MODE) > 0) goto covariance;
    if (iv(DTYPE) > 0) dupdatRows(ix, D, IV, J, NN, P, V);
    copyRows(ix, rsave, R);
    copyRows(ix, qtr, R);
    // R, J and the two copies are all that is kept of length N now.
    ix.shrinkToFresh();
    for (i = 0; i < p; ++i) dig[i] = g[i] / D[i];
    v(DGNORM) = v2norm_(P, dig);
    if (iv(CNVCOD) != 0) goto convergence;
    if (iv(MODE) == 0) goto secant_update;
    iv(MODE) = 0;
    itsmry_(D, IV, P, V, X);
    goto iteration_limit;

secant_update:
    // W held the previous gradient.
    for (i = 0; i < p; ++i) w[i] = g[i] - w[i];
    if (iv(IRC) == IRC_GOOD) {
        // Radius factor from the gradient tests; the last-good-step block holds
        // the model Hessian times the step.
        for (i = 0; i < p; ++i) stlstg[i] = (stlstg[i] - w[i]) / D[i];
        if (v2norm_(P, stlstg) <= v(DGNORM) * v(TUNER4) || dotprd_(P, g, step) < v(GTSTEP) * v(TUNER5))
            v(RADFAC) = v(INCFAC);
    }
    // y held J(X0)^T R(X); now y = (J(X) - J(X0))^T R(X).
    for (i = 0; i < p; ++i) y[i] = g[i] - y[i];
    slvmul_(P, stlstg, s, step);
    {
        const double sy = std::fabs(dotprd_(P, step, y));
        const double st = std::fabs(dotprd_(P, step, stlstg));
        v(SIZE) = 1.0;
        if (sy < st) v(SIZE) = sy / st;
    }
    slupdt_(s, &v(COSMIN), P, &v(SIZE), step, stlstg, x0, w, &v(WSCALE), y);
    iv(STATUS) = NEED_J;
    itsmry_(D, IV, P, V, X);

iteration_limit:
    k = iv(NITER);
    if (k >= iv(MXITER)) {
        iv(STATUS) = ITER_LIMIT;
        itsmry_(D, IV, P, V, X);
        return;
    }

new_iteration:
    iv(NITER) = k + 1;
    if (k != 0) {
        for (i = 0; i < p; ++i) step[i] *= D[i];
        v(RADIUS) = v(RADFAC) * v2norm_(P, step);
    }
    for (i = 0; i < p; ++i) x0[i] = X[i];
    v(F0) = v(F);
    iv(KAGQT) = -1;
    iv(IRC) = IRC_ACCEPT;
    staleH();
    iv(STPMOD) = iv(MODEL);

eval_limit:
    if (iv(NFCALL) >= iv(MXFCAL) + iv(NFCOV)) {
        iv(STATUS) = EVAL_LIMIT;
        if (v(F) >= v(F0)) {
            itsmry_(D, IV, P, V, X);
            return;
        }
        // Take the Jacobian at the improved point before returning the code.
        iv(CNVCOD) = EVAL_LIMIT;
        goto request_jacobian;
    }

compute_step:
    if (iv(MODEL) == 2) {
        if (iv(HPTR) < 1) {
            iv(HPTR) = std::abs(iv(HPTR));
            formScaledHessian(ix, D, IV, J, nn, p, rd, s, h);
        }
        gqtstp_(D, dig, h, &iv(KAGQT), lmat, P, step, V, w);
    } else {
        if (iv(KALM) < 0) {
            if (iv(KALM) == -1) qrfactRows(ix, NN, N, P, J, rd, ipiv, &iv(QRIERR), &zero, w);
            qapplyRows(ix, NN, P, J, qtr, &iv(QRIERR));
        }
        if (iv(HPTR) < 1) {
            // Row i of H: the strict upper part of column i of the factor, then RD(i).
            iv(HPTR) = std::abs(iv(HPTR));
            int l = 0;
            for (i = 1; i <= p; ++i) {
                const double *ci = col(i);
                for (k = 1; k < i; ++k) h[l++] = ci[k - 1];
                h[l++] = rd[i - 1];
            }
        }
        lmstep_(D, g, &iv(QRIERR), ipiv, &iv(KALM), P, qtr, h, step, V, w);
    }
    if (iv(IRC) == IRC_LMAX0) goto assessment;  // the LMAX0 step: no evaluation
    for (i = 0; i < p; ++i) X[i] = x0[i] + step[i];
    iv(NFCALL) += 1;
    iv(STATUS) = NEED_R;
    iv(TOOBIG) = 0;
    return;

assessment:
    assess_(D, IV, P, step, stlstg, V, X, x0);
    if (iv(SWITCH) != 0) {
        // Back to the model of the last good step.
        for (i = 0; i < 9; ++i) v(DGNORM + i) = v(VSAVE + i);
        iv(STPMOD) += 2;
        staleH();
    }
    if (iv(RESTOR) != 0) copyRows(ix, R, rsave);
    stepModel = iv(MODEL);
    switch (iv(IRC)) {
    case IRC_RECOMPUTE:
        v(RADIUS) = v(RADFAC) * v(DSTNRM);
        if (v(F) < v(F0)) copyRows(ix, rsave, R);
        goto eval_limit;
    case IRC_LMAX0:
        v(RADIUS) = v(LMAX0);
        goto compute_step;
    case IRC_CONV + X_CONV:
    case IRC_CONV + REL_CONV:
    case IRC_CONV + X_REL_CONV:
    case IRC_CONV + ABS_CONV:
    case IRC_CONV + SINGULAR_CONV:
    case IRC_FALSE_CONV:
        iv(CNVCOD) = iv(IRC) - IRC_CONV;
        if (v(F) >= v(F0) || iv(XIRC) == IRC_ACCEPTED) goto convergence;
        iv(XIRC) = IRC_ACCEPTED;
        goto acceptance;
    case IRC_BAD:
        iv(STATUS) = BAD_ASSESS;
        itsmry_(D, IV, P, V, X);
        return;
    case IRC_ACCEPTED:
        goto secant_update;
    default:
        break;
    }
    // IRC_RETRY ... IRC_ACCEPT: keep the model or switch to the other one.
    e = v(PREDUC) - v(FDIF);
    slvmul_(P, y, s, step);
    q = 0.5 * dotprd_(P, step, y);
    if (iv(MODEL) == 1) q = -q;
    if (std::fabs(e) <= v(FUZZ) * std::fabs(e + q)) {
        if (iv(IRC) == IRC_RETRY) {
            v(RADIUS) = v(RADFAC) * v(DSTNRM);
            goto eval_limit;
        }
        goto acceptance;
    }
    iv(MODEL) = 3 - iv(MODEL);
    if (iv(MODEL) == 1) iv(KAGQT) = -1;
    if (iv(MODEL) == 2 && iv(KALM) > 0) iv(KALM) = 0;
    if (iv(IRC) <= IRC_POOR) {
        for (i = 0; i < 9; ++i) v(VSAVE + i) = v(DGNORM + i);
        staleH();
        iv(STPMOD) += 2;
        if (v(F) < v(F0)) copyRows(ix, rsave, R);
        goto eval_limit;
    }
    // The step was computed by the model before the switch.
    stepModel = 3 - iv(MODEL);

acceptance:
    iv(COVMAT) = 0;
    // y = J(X0)^T R(X).
    if (iv(KALM) == -1) {
        for (i = 1; i <= p; ++i) y[i - 1] = dotRows(ix, 0, col(i), R);
    } else {
        copyRows(ix, qtr, R);
        qapplyRows(ix, NN, P, J, qtr, &iv(QRIERR));
        rptmul_(&three, ipiv, J, NN, P, rd, qtr, y, stlstg);
    }
    if (iv(IRC) == IRC_GOOD) {
        // Model Hessian times the step, for the gradient tests.
        if (stepModel == 1) {
            rptmul_(&two, ipiv, J, NN, P, rd, step, stlstg, x0);
        } else {
            if (iv(HPTR) < 1) {
                // H was given up when the run returned to this model; form it again.
                iv(HPTR) = std::abs(iv(HPTR));
                h = V + iv(HPTR) - 1;
                formScaledHessian(ix, D, IV, J, nn, p, rd, s, h);
            }
            for (i = 0; i < p; ++i) x0[i] = D[i] * step[i];
            slvmul_(P, stlstg, h, x0);
            for (i = 0; i < p; ++i) stlstg[i] *= D[i];
        }
    }

request_jacobian:
    iv(NGCALL) += 1;
    for (i = 0; i < p; ++i) w[i] = g[i];
    iv(STATUS) = NEED_J;
    return;

convergence:
    if ((iv(COVREQ) != 0 || iv(COVPRT) != 0) && iv(COVMAT) == 0 && iv(CNVCOD) < SINGULAR_CONV) {
        iv(MODE) = 0;
        goto covariance;
    }
    iv(STATUS) = iv(CNVCOD);
    iv(CNVCOD) = 0;
    itsmry_(D, IV, P, V, X);
    return;

covariance:
    covclcRows(ix, &covirc, D, IV, J, N, NN, P, R, V, X);
    if (covirc <= 2) {
        iv(NFCOV) += 1;
        iv(NFCALL) += 1;
        iv(RESTOR) = covirc;
        iv(TOOBIG) = 0;
        iv(STATUS) = NEED_R;
        return;
    }
    if (covirc == 3) {
        iv(NGCOV) += 1;
        iv(NGCALL) += 1;
        iv(TOOBIG) = 0;
        iv(STATUS) = NEED_J;
        return;
    }
    iv(MODE) = (iv(NITER) == 0) ? -1 : 0;
    iv(STATUS) = iv(CNVCOD);
    iv(CNVCOD) = 0;
    itsmry_(D, IV, P, V, X);
}

void nl2itr_(double *D, int *IV, double *J, int *N, int *NN, int *P, double *R, double *V, double *X)
{
    nl2::RowIndex all(*N, true);
    nl2::nl2itrRows(all, D, IV, J, N, NN, P, R, V, X);
}

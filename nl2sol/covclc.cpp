// Covariance phase after convergence.
//
// One call per step of the phase; the code returned asks the driver for
// residuals at a displaced X (1), residuals and then the Jacobian there (2),
// the Jacobian again at the solution (3), or says the phase is over (4).
// The finite-difference Hessian is built in the Cholesky work area, which
// then receives the covariance matrix; IV(26) reports the outcome.
#include <cmath>
#include <cstdlib>

#include "rows.h"

void nl2::covclcRows(RowIndex &ix, int *COVIRC, double *D, int *IV, double *J, int *N, int *NN, int *P,
                     double *R, double *V, double *X)
{
    Arr1<int> iv{IV};
    Arr1<double> v{V};
    const int n = *N, nn = *NN, p = *P;
    const int pp = packedSize(p);
    const int kind = iv(COVREQ);
    int m = iv(MODE);
    int *ipiv = IV + PIVOT1 - 1;
    int zero = 0, one1 = 1;

    double *rsave = V + iv(RSVPTR) - 1;
    double *g = V + iv(GPTR) - 1;
    double *qtr = V + iv(QTRPTR) - 1;
    double *rd = V + iv(RDPTR) - 1;
    double *w1 = V + iv(WPTR) - 1 + p;  // W(P+1 ... 2P)
    double *hes = V + iv(LMATPTR) - 1;  // Hessian, later the covariance
    auto col = [&](int k) { return J + static_cast<long>(k - 1) * nn; };
    auto hAt = [&](int a, int b) -> double & {  // packed, either order
        return a >= b ? hes[packedIndex(a, b) - 1] : hes[packedIndex(b, a) - 1];
    };
    // Difference step of component k: rel * max(1/D(k), |x(k)|), with the
    // sign of x(k).
    auto diffStep = [&](int k, double rel) {
        const double xk = X[k - 1];
        double st = rel * std::fmax(1.0 / D[k - 1], std::fabs(xk));
        if (xk < 0.0) st = -st;
        return st;
    };
    auto sameSign = [](double a, double b) { return (a < 0.0) == (b < 0.0); };

    int i = 0, irc = 0, kpos = 0;
    double *h = nullptr;

    if (kind == 0) {  // nothing requested
        *COVIRC = 4;
        return;
    }

    if (m <= 0) {
        iv(KAGQT) = -1;
        if (iv(KALM) > 0) iv(KALM) = 0;
        if (std::abs(kind) >= 3) goto from_qr;
        v(FCOVSV) = v(F);
        copyRows(ix, rsave, R);
    }

    if (kind > 0) {
        // Hessian from differences of gradients (Jacobians).
        if (m > p) goto factor;
        if (m == 0) {
            for (i = 0; i < p; ++i) w1[i] = g[i];
            iv(SWITCH) = iv(NFGCAL);
        } else {
            X[m - 1] = v(XMSAVE);
            if (iv(TOOBIG) == 1) {
                if (sameSign(v(DELTA), v(XMSAVE))) {
                    v(DELTA) = -0.5 * v(DELTA);
                    X[m - 1] = v(XMSAVE) + v(DELTA);
                    *COVIRC = 2;
                    return;
                }
                iv(COVMAT) = -2;
                goto end_differences;
            }
            const double del = v(DELTA);
            for (i = 0; i < p; ++i) g[i] = (g[i] - w1[i]) / del;
            for (i = 1; i < m; ++i) hAt(m, i) = 0.5 * (hAt(m, i) + g[i - 1]);
            for (i = m; i <= p; ++i) hAt(i, m) = g[i - 1];
        }
        m += 1;
        iv(MODE) = m;
        if (m > p) goto end_differences;
        v(DELTA) = diffStep(m, v(DELTA0));
        v(XMSAVE) = X[m - 1];
        X[m - 1] += v(DELTA);
        *COVIRC = 2;
        return;
    }

    // kind < 0: Hessian from residual values only.  F+(i) = F(x + s_i e_i) is
    // kept in the last row of the Hessian area until that row is formed.
    // IV(54) tells which evaluation of component m is pending: 0 x + s_m e_m,
    // 1 ... m-1 x + s_m e_m + s_k e_k (k = IV(54)), m x - s_m e_m.
    if (m > 0) {
        kpos = iv(COVPOS);
        const double fval = v(F);
        const bool rejected = iv(TOOBIG) == 1;
        const int last = packedIndex(p, 1) - 1;  // offset of row P
        double &sm = w1[m - 1];
        if (kpos == 0) {
            if (rejected) {
                if (sameSign(sm, v(XMSAVE))) {
                    sm = -0.5 * sm;
                    X[m - 1] = v(XMSAVE) + sm;
                    *COVIRC = 1;
                    return;
                }
                X[m - 1] = v(XMSAVE);
                iv(COVMAT) = -2;
                goto end_differences;
            }
            hes[last + m - 1] = fval;  // F+(m)
        } else if (kpos < m) {
            X[kpos - 1] = v(DELTA);
            if (rejected) {
                X[m - 1] = v(XMSAVE);
                iv(COVMAT) = -2;
                goto end_differences;
            }
            const double fpm = hes[last + m - 1], fpk = hes[last + kpos - 1];
            hAt(m, kpos) = (fval - fpm - fpk + v(FCOVSV)) / (w1[kpos - 1] * sm);
        } else {
            X[m - 1] = v(XMSAVE);
            if (rejected) {
                iv(COVMAT) = -2;
                goto end_differences;
            }
            hAt(m, m) = (hes[last + m - 1] - 2.0 * v(FCOVSV) + fval) / (sm * sm);
        }
        kpos += 1;
        if (kpos < m) {
            // Next pair: x + s_m e_m + s_k e_k.
            v(DELTA) = X[kpos - 1];
            X[kpos - 1] += w1[kpos - 1];
            iv(COVPOS) = kpos;
            *COVIRC = 1;
            return;
        }
        if (kpos == m) {
            X[m - 1] = v(XMSAVE) - sm;
            iv(COVPOS) = kpos;
            *COVIRC = 1;
            return;
        }
    }
    // Next component.
    m += 1;
    iv(MODE) = m;
    if (m > p) goto end_differences;
    w1[m - 1] = diffStep(m, v(DLTFDC));
    v(XMSAVE) = X[m - 1];
    X[m - 1] += w1[m - 1];
    iv(COVPOS) = 0;
    *COVIRC = 1;
    return;

end_differences:
    copyRows(ix, R, rsave);
    v(F) = v(FCOVSV);
    if (kind > 0) {
        iv(NFGCAL) = iv(SWITCH);
        copyRows(ix, qtr, R);
        *COVIRC = iv(COVMAT) < 0 ? 4 : 3;
        return;
    }
    if (iv(COVMAT) < 0) {
        *COVIRC = 4;
        return;
    }

factor:
    // Covariance from the finite-difference Hessian.
    iv(COVMAT) = -1;
    if (std::abs(kind) == 1) {
        h = V + std::abs(iv(HPTR)) - 1;
        iv(HPTR) = -std::abs(iv(HPTR));
        lsqrt_(&one1, P, h, hes, &irc);
        if (irc != 0) {
            *COVIRC = 4;
            return;
        }
        // H^-1 (J^T J) H^-1 = sum over the rows a of J (or of its QR factor)
        // of (H^-1 a)(H^-1 a)^T.
        for (i = 0; i < pp; ++i) hes[i] = 0.0;
        auto addRow = [&]() {
            livmul_(P, w1, h, w1);
            litvmu_(P, w1, h, w1);
            int ik = 0;
            for (i = 0; i < p; ++i) {
                const double wi = w1[i];
                for (int k = 0; k <= i; ++k, ++ik) hes[ik] += wi * w1[k];
            }
        };
        if (iv(KALM) == -1) {
            // A row of J without a non-zero entry adds nothing, unless a NaN on
            // the diagonal of the factor turns its zeros into NaN.
            for (i = 1; i <= p; ++i)
                if (std::isnan(h[packedIndex(i, i) - 1])) ix.addAll();
            for (const int r : ix) {
                for (i = 1; i <= p; ++i) w1[i - 1] = col(i)[r];
                addRow();
            }
        } else {
            for (int r = 1; r <= p; ++r) {
                for (i = 1; i <= p; ++i) w1[i - 1] = 0.0;
                w1[ipiv[r - 1] - 1] = rd[r - 1];
                for (i = r + 1; i <= p; ++i) w1[ipiv[i - 1] - 1] = col(i)[r - 1];
                addRow();
            }
        }
    } else {
        lsqrt_(&one1, P, hes, hes, &irc);
        if (irc != 0) {
            *COVIRC = 4;
            return;
        }
        linvrt_(P, hes, hes);
        ltsqar_(P, hes, hes);
    }
    goto scale;

from_qr:
    // (J^T J)^-1 from the QR factor.
    if (iv(KALM) == -1) {
        copyRows(ix, qtr, R);
        qrfactRows(ix, NN, N, P, J, rd, ipiv, &iv(QRIERR), &zero, w1);
        iv(KALM) = -2;
    }
    iv(COVMAT) = -1;
    if (iv(QRIERR) != 0) {
        *COVIRC = 4;
        return;
    }
    {
        h = V + std::abs(iv(HPTR)) - 1;
        iv(HPTR) = -std::abs(iv(HPTR));
        int l = 0;
        for (i = 1; i <= p; ++i) {
            const double *ci = col(i);
            for (int k = 1; k < i; ++k) h[l++] = ci[k - 1];
            h[l++] = rd[i - 1];
        }
        linvrt_(P, h, h);
        ltsqar_(P, h, h);
        for (i = 1; i <= p; ++i)
            for (int k = 1; k <= i; ++k) hAt(ipiv[i - 1], ipiv[k - 1]) = h[packedIndex(i, k) - 1];
    }

scale:
    iv(COVMAT) = iv(LMATPTR);
    {
        const double t = v(F) / (0.5 * std::fmax(1.0, static_cast<double>(n - p)));
        for (i = 0; i < pp; ++i) hes[i] *= t;
    }
    *COVIRC = 4;
}

void covclc_(int *COVIRC, double *D, int *IV, double *J, int *N, int *NN, int *P, double *R, double *V,
             double *X)
{
    nl2::RowIndex all(*N, true);
    nl2::covclcRows(all, COVIRC, D, IV, J, N, NN, P, R, V, X);
}

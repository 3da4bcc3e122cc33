// Householder QR factorisation with column pivoting, application of Q^T,
// products with the triangular factor, and the scale update from J.
#include <cmath>

#include <cstdlib>

#include "rows.h"

namespace {

// Thresholds of the factorisation, formed from the machine constants.
struct QrConstants {
    double ufeta;  // smallest magnitude treated as non-zero
    double rktol1;  // relative change of a column norm worth a downdate
};

const QrConstants &qrConstants()
{
    static const QrConstants c = [] {
        int k1 = 1, k4 = 4;
        return QrConstants{rmdcon_(&k1), 0.01 * rmdcon_(&k4)};
    }();
    return c;
}

}  // namespace

void nl2::qrfactRows(RowIndex &ix, int *NN, int *N, int *P, double *J, double *RD, int *IPIVOT, int *IERR,
                     int *NOPIVK, double *SUM)
{
    const int nn = *NN, n = *N, p = *P, nopivk = *NOPIVK;
    const QrConstants &c = qrConstants();
    // col(j) is column j (1-based) of J; entry i (1-based) is col(j)[i - 1].
    auto col = [&](int j) { return J + static_cast<long>(j - 1) * nn; };
    // The reflections fill the rows they start at.
    ix.addLeading(p);

    *IERR = 0;
    for (int j = 1; j <= p; ++j) {
        SUM[j - 1] = normRows(ix, 0, col(j));
        IPIVOT[j - 1] = j;
    }

    const int kmax = n < p ? n : p;
    int k = 1;
    for (; k <= kmax; ++k) {
        if (k > nopivk) {
            // Column with the largest remaining norm (the first on ties).
            double sigma = 0.0;
            int jbig = k;
            for (int j = k; j <= p; ++j) {
                if (SUM[j - 1] > sigma) {
                    sigma = SUM[j - 1];
                    jbig = j;
                }
            }
            if (!(sigma > 0.0)) {
                *IERR = k;
                break;
            }
            if (jbig != k) {
                double *a = col(k), *b = col(jbig);
                for (const int i : ix) {
                    const double t = a[i];
                    a[i] = b[i];
                    b[i] = t;
                }
                const int ip = IPIVOT[k - 1];
                IPIVOT[k - 1] = IPIVOT[jbig - 1];
                IPIVOT[jbig - 1] = ip;
                const double s = SUM[k - 1];
                SUM[k - 1] = SUM[jbig - 1];
                SUM[jbig - 1] = s;
            }
        }

        double *ck = col(k);
        const int row = k - 1;  // J(k ... N, k) are ck[row ... N-1]
        double qmax = 0.0;  // the largest magnitude; a NaN leaves it as it is
        for (const int *r = ix.from(row), *e = ix.end(); r != e; ++r) {
            const double a = std::fabs(ck[*r]);
            if (a > qmax) qmax = a;
        }
        if (qmax < c.ufeta) {
            *IERR = -k;
            break;
        }
        double alpha = normRows(ix, row, ck) / qmax;
        const double sigma = alpha * alpha;
        const double qkk = ck[row];
        if (qkk >= 0.0) alpha = -alpha;
        RD[k - 1] = alpha * qmax;
        const double beta = qmax * std::sqrt(sigma - (qkk * alpha / qmax));
        if (!std::isfinite(beta)) ix.addAll();
        ck[row] = qkk - RD[k - 1];
        for (const int *r = ix.from(row), *e = ix.end(); r != e; ++r) ck[*r] /= beta;

        for (int j = k + 1; j <= p; ++j) {
            double *cj = col(j);
            const double t = dotRows(ix, row, ck, cj);
            if (!std::isfinite(t)) ix.addAll();
            for (const int *r = ix.from(row), *e = ix.end(); r != e; ++r) cj[*r] -= t * ck[*r];
            if (k >= n || SUM[j - 1] < c.ufeta) continue;
            const double rr = std::fabs(cj[row] / SUM[j - 1]);
            if (rr < c.rktol1) continue;
            if (rr >= 0.99) {
                SUM[j - 1] = normRows(ix, row + 1, cj);
            } else {
                SUM[j - 1] *= std::sqrt(1.0 - rr * rr);
            }
        }
    }

    if (*IERR != 0) {
        // Rank stop at column k: the rest of the factor is zero.
        for (int i = k; i <= p; ++i) {
            RD[i - 1] = 0.0;
            double *ci = col(i);
            const int last = (i - 1 < n) ? i - 1 : n;
            for (int m = k; m <= last; ++m) ci[m - 1] = 0.0;
        }
    }
}

void qrfact_(int *NN, int *N, int *P, double *J, double *RD, int *IPIVOT, int *IERR, int *NOPIVK, double *SUM)
{
    nl2::RowIndex all(*N, true);
    nl2::qrfactRows(all, NN, N, P, J, RD, IPIVOT, IERR, NOPIVK, SUM);
}

void nl2::qapplyRows(RowIndex &ix, int *NN, int *P, double *J, double *R, int *IERR)
{
    const int nn = *NN;
    int l = *P;
    if (*IERR != 0) l = std::abs(*IERR) - 1;
    for (int k = 1; k <= l; ++k) {
        const double *ck = J + static_cast<long>(k - 1) * nn;
        const int row = k - 1;
        const double t = dotRows(ix, row, ck, R);
        if (!std::isfinite(t)) ix.addAll();
        for (const int *r = ix.from(row), *e = ix.end(); r != e; ++r) R[*r] -= t * ck[*r];
    }
}

void qapply_(int *NN, int *N, int *P, double *J, double *R, int *IERR)
{
    nl2::RowIndex all(*N, true);
    nl2::qapplyRows(all, NN, P, J, R, IERR);
}

void rptmul_(int *FUNC, int *IPIVOT, double *J, int *NN, int *P, double *RD, double *X, double *Y, double *Z)
{
    const int func = *FUNC, nn = *NN, p = *P;
    // R(i, k) for i < k is J(i, k); R(i, i) is RD(i).
    auto rik = [&](int i, int k) { return J[static_cast<long>(k - 1) * nn + (i - 1)]; };

    const double *xr = X;  // the vector that R^T is applied to
    if (func == 1 || func == 2) {
        double *out = (func == 1) ? Y : Z;
        for (int i = 1; i <= p; ++i) {
            double t = RD[i - 1] * X[IPIVOT[i - 1] - 1];
            for (int k = i + 1; k <= p; ++k) t += rik(i, k) * X[IPIVOT[k - 1] - 1];
            out[i - 1] = t;
        }
        if (func == 1) return;
        xr = Z;
        // y(pivot i) = sum_{k <= i} R(k, i) z(k); Y is distinct from Z.
        for (int i = 1; i <= p; ++i) {
            double t = RD[i - 1] * xr[i - 1];
            for (int k = 1; k < i; ++k) t += rik(k, i) * xr[k - 1];
            Y[IPIVOT[i - 1] - 1] = t;
        }
        return;
    }
    // func 3: z = R^T x in pivoted order, then unpivot into y.
    for (int i = 1; i <= p; ++i) {
        double t = RD[i - 1] * xr[i - 1];
        for (int k = 1; k < i; ++k) t += rik(k, i) * xr[k - 1];
        Z[i - 1] = t;
    }
    for (int i = 1; i <= p; ++i) Y[IPIVOT[i - 1] - 1] = Z[i - 1];
}

void nl2::dupdatRows(const RowIndex &ix, double *D, int *IV, double *J, int *NN, int *P, double *V)
{
    Arr1<int> iv{IV};
    Arr1<double> v{V};
    if (iv(DTYPE) != 1 && iv(NITER) > 0) return;
    const int nn = *NN, p = *P;
    const int jtol0 = JTOL1 - 1;  // JTOL(i) = V(jtol0 + i)
    const int d0 = d0Start(p) - 1;  // D0(i) = V(d0 + i)
    const int s = iv(SPTR);  // S(1, 1)
    const double dfac = v(DFAC);
    int sii = s - 1;
    for (int i = 1; i <= p; ++i) {
        sii += i;  // V(sii) = S(i, i)
        double t = normRows(ix, 0, J + static_cast<long>(i - 1) * nn);
        if (v(sii) > 0.0) t = std::sqrt(t * t + v(sii));
        const double jtol = v(jtol0 + i);
        if (t < jtol) t = std::fmax(jtol, v(d0 + i));
        D[i - 1] = std::fmax(t, dfac * D[i - 1]);
    }
}

void dupdat_(double *D, int *IV, double *J, int *N, int *NN, int *P, double *V)
{
    nl2::RowIndex all(*N, true);
    nl2::dupdatRows(all, D, IV, J, NN, P, V);
}

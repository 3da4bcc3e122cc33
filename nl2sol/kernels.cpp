// Vector kernels and packed-triangle routines shared by the solver.
//
// Packed P x P matrices hold the lower triangle row by row: entry (i, k),
// k <= i, at 1-based position i(i-1)/2 + k.  The loops below work with
// 0-based C indices on that layout; row i (1-based) starts at offset
// i(i-1)/2 and its diagonal sits at offset i(i+1)/2 - 1.
#include <cmath>

#include "rows.h"

double dotprd_(int *P, double *X, double *Y)
{
    const int p = *P;
    double result = 0.0;
    for (int i = 0; i < p; ++i) nl2::addProduct(result, X[i], Y[i]);
    return result;
}

double v2norm_(int *P, double *X)
{
    const int p = *P;
    nl2::NormSum s;
    for (int i = 0; i < p; ++i) s.add(X[i]);
    return s.value();
}

double reldst_(int *P, double *D, double *X, double *X0)
{
    const int p = *P;
    double emax = 0.0, xmax = 0.0;
    for (int i = 0; i < p; ++i) {
        const double t = std::fabs(D[i] * (X[i] - X0[i]));
        if (emax < t) emax = t;
        const double u = D[i] * (std::fabs(X[i]) + std::fabs(X0[i]));
        if (xmax < u) xmax = u;
    }
    return xmax > 0.0 ? emax / xmax : 0.0;
}

void slvmul_(int *P, double *Y, double *S, double *X)
{
    const int p = *P;
    // Lower triangle, row by row, including the diagonal.
    int j = 0;  // offset of row i
    for (int i = 1; i <= p; ++i) {
        int len = i;
        Y[i - 1] = dotprd_(&len, S + j, X);
        j += i;
    }
    // Strict upper triangle: S(k, i) = S(i, k) for k < i.
    j = 0;
    for (int i = 1; i <= p; ++i) {
        const double xi = X[i - 1];
        for (int k = 1; k < i; ++k) Y[k - 1] += S[j + k - 1] * xi;
        j += i;
    }
}

void livmul_(int *N, double *X, double *L, double *Y)
{
    const int n = *N;
    int k = 0;
    while (k < n && Y[k] == 0.0) ++k;
    for (int i = 0; i < k; ++i) X[i] = 0.0;
    if (k >= n) return;
    // k is the 0-based index of the first non-zero entry of Y.
    int j = (k + 1) * (k + 2) / 2 - 1;  // offset of L(k+1, k+1)
    X[k] = Y[k] / L[j];
    for (int i = k + 1; i < n; ++i) {
        int len = i;
        const double t = dotprd_(&len, L + j + 1, X);  // row i+1, columns 1 ... i
        j += i + 1;
        X[i] = (Y[i] - t) / L[j];
    }
}

void litvmu_(int *N, double *X, double *L, double *Y)
{
    const int n = *N;
    if (X != Y)
        for (int i = 0; i < n; ++i) X[i] = Y[i];
    int i0 = n * (n + 1) / 2;  // 1 past the diagonal of row n
    for (int i = n; i >= 1; --i) {
        const double t = X[i - 1] / L[i0 - 1];
        X[i - 1] = t;
        if (i <= 1) break;
        i0 -= i;  // now the offset of row i, i.e. L(i, 1) is L[i0]
        if (t != 0.0) {
            for (int k = 1; k < i; ++k) X[k - 1] -= t * L[i0 + k - 1];
        }
    }
}

void lsqrt_(int *N1, int *N, double *L, double *A, int *IRC)
{
    const int n1 = *N1, n = *N;
    int i0 = n1 * (n1 - 1) / 2;  // offset of row n1
    for (int i = n1; i <= n; ++i) {
        double td = 0.0;
        int j0 = 0;  // offset of row j
        for (int j = 1; j < i; ++j) {
            double t = 0.0;
            for (int k = 1; k < j; ++k) t += L[i0 + k - 1] * L[j0 + k - 1];
            const int ij = i0 + j - 1;
            j0 += j;  // L[j0 - 1] is L(j, j)
            t = (A[ij] - t) / L[j0 - 1];
            L[ij] = t;
            td += t * t;
        }
        i0 += i;  // L[i0 - 1] is the diagonal of row i
        const double t = A[i0 - 1] - td;
        if (t <= 0.0) {
            L[i0 - 1] = t;
            *IRC = i;
            return;
        }
        L[i0 - 1] = std::sqrt(t);
    }
    *IRC = 0;
}

void linvrt_(int *N, double *LIN, double *L)
{
    // Row by row from the top; within row i the columns ascend, so that every
    // entry L(i, k) still needed is read before its slot is overwritten.
    const int n = *N;
    int i0 = 0;  // offset of row i
    for (int i = 1; i <= n; ++i) {
        const double dinv = 1.0 / L[i0 + i - 1];
        for (int j = 1; j < i; ++j) {
            // (L^-1)(i, j) = -(sum_{k=j}^{i-1} L(i, k) (L^-1)(k, j)) / L(i, i)
            double t = 0.0;
            int k0 = j * (j - 1) / 2;  // offset of row k = j
            for (int k = j; k < i; ++k) {
                t += L[i0 + k - 1] * LIN[k0 + j - 1];
                k0 += k;
            }
            LIN[i0 + j - 1] = -t * dinv;
        }
        LIN[i0 + i - 1] = dinv;
        i0 += i;
    }
}

void ltsqar_(int *N, double *A, double *L)
{
    // Row i of L adds L(i, a) L(i, b) to every entry (a, b), b <= a <= i, of
    // L^T L.  Rows above i already hold their sums; row i itself starts with
    // the contribution L(i, i) L(i, b) and is completed by the later rows.
    const int n = *N;
    int i0 = 0;  // offset of row i
    for (int i = 1; i <= n; ++i) {
        int a0 = 0;  // offset of row a
        for (int a = 1; a < i; ++a) {
            const double lia = L[i0 + a - 1];
            if (lia != 0.0)
                for (int b = 1; b <= a; ++b) A[a0 + b - 1] += lia * L[i0 + b - 1];
            a0 += a;
        }
        const double lii = L[i0 + i - 1];
        for (int b = 1; b <= i; ++b) A[i0 + b - 1] = lii * L[i0 + b - 1];
        i0 += i;
    }
}

void vaxpy_(int *P, double *W, double *A, double *X, double *Y)
{
    const int p = *P;
    const double a = *A;
    for (int i = 0; i < p; ++i) W[i] = a * X[i] + Y[i];
}

void vcopy_(int *P, double *Y, double *X)
{
    const int p = *P;
    for (int i = 0; i < p; ++i) Y[i] = X[i];
}

void vscopy_(int *P, double *Y, double *S)
{
    const int p = *P;
    const double s = *S;
    for (int i = 0; i < p; ++i) Y[i] = s;
}

// Estimate of the smallest singular value of a packed lower triangle.
#include <cmath>

#include "nl2sol.h"

namespace {
// Generator state of the sign-and-size choices; kept for the whole process,
// so repeated calls on the same matrix may give different estimates.
int lsvminState = 2;
}  // namespace

double lsvmin_(int *P, double *L, double *X, double *Y)
{
    const int p = *P;

    // A zero diagonal entry: L is singular.
    for (int j = 1, jj = 0; j <= p; ++j) {
        jj += j;
        if (L[jj - 1] == 0.0) {
            for (int i = 0; i < p; ++i) X[i] = 0.0;
            return 0.0;
        }
    }

    if (lsvminState % 9973 == 0) lsvminState = 2;

    // Solve L^T x = b row by row from the bottom, choosing each b(j) = +-b of
    // a pseudo-random size so that the partial solution grows the most.
    for (int i = 0; i < p; ++i) X[i] = 0.0;
    int j0 = p * (p - 1) / 2;  // offset of row j
    for (int j = p; j >= 1; --j) {
        lsvminState = (3432 * lsvminState) % 9973;
        const double b = 0.5 * (1.0 + static_cast<double>(lsvminState) / 9973.0);
        const double *row = L + j0;  // L(j, 1 ... j)
        const double ljj = row[j - 1];
        const double xplus = (b - X[j - 1]) / ljj;
        const double xminus = (-b - X[j - 1]) / ljj;
        double splus = std::fabs(xplus * ljj);
        double sminus = std::fabs(xminus * ljj);
        for (int i = 0; i < j - 1; ++i) {
            splus += std::fabs(X[i] + row[i] * xplus);
            sminus += std::fabs(X[i] + row[i] * xminus);
        }
        const double xj = (sminus > splus) ? xminus : xplus;
        X[j - 1] = xj;
        for (int i = 0; i < j - 1; ++i) X[i] += row[i] * xj;
        j0 -= j - 1;
    }

    const double t = 1.0 / v2norm_(P, X);
    for (int i = 0; i < p; ++i) X[i] *= t;
    livmul_(P, Y, L, X);
    return 1.0 / v2norm_(P, Y);
}

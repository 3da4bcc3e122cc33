// Model problems for the AFS programs' tests: the data D = C A of known
// concentrations C (k x s) and spectra A (s x n) reduced to the factors the
// programs read.
#pragma once

#include <cmath>
#include <cstdlib>
#include <vector>

#include "mathtools.h"

namespace e2e {

struct ReducedFactors {
    std::vector<std::vector<double>> L, R, T;  // k x s, s x n, s x s
};

// L = U S and R = V^T on s terms of the singular value decomposition of
// D = C A, with fixed signs: row 0 of R with a positive sum, the other rows
// with their largest-magnitude entry positive (the matching columns of L
// flipped alike). T holds the true spectra's points: row i of A equals
// T(i, .) R up to its scale, and T's first column is all ones.
inline ReducedFactors reduceBySvd(Matrix C, Matrix A, int k, int n, int s)
{
    Matrix D = isMatrix(k, n), U = isMatrix(k, k), V = isMatrix(n, n);
    Vector sv = isVector(k < n ? k : n);
    MatMat(k, s, n, C, A, D);
    SVD(k, n, U, sv, V, D, 1);

    ReducedFactors f;
    f.L.assign(k, std::vector<double>(s));
    f.R.assign(s, std::vector<double>(n));
    for (int i = 0; i < s; ++i) {
        double sum = 0.0, big = 0.0;
        for (int c = 0; c < n; ++c) {
            sum += V[c][i];
            if (std::fabs(V[c][i]) > std::fabs(big)) big = V[c][i];
        }
        const double flip = (i == 0 ? sum : big) < 0.0 ? -1.0 : 1.0;
        for (int c = 0; c < n; ++c) f.R[i][c] = flip * V[c][i];
        for (int j = 0; j < k; ++j) f.L[j][i] = flip * U[j][i] * sv[i];
    }
    f.T.assign(s, std::vector<double>(s));
    for (int i = 0; i < s; ++i) {
        for (int q = 0; q < s; ++q) {
            double acc = 0.0;
            for (int c = 0; c < n; ++c) acc += A[i][c] * f.R[q][c];
            f.T[i][q] = acc;
        }
        const double first = f.T[i][0];
        for (int q = 0; q < s; ++q) f.T[i][q] /= first;
    }
    clearMatrix(D, k);
    clearMatrix(U, k);
    clearMatrix(V, n);
    std::free(sv);
    return f;
}

}  // namespace e2e

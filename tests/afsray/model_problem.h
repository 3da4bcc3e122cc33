// A small four-component model problem for the afsray tests: Gaussian
// concentration profiles and Gaussian bands (each with an offset of 0.1, so
// that the true factors are strictly positive), D = C A reduced by the SVD to
// L = U S and R = V^T (four terms), and the true transformation T whose rows
// are AFS points with the other rows as their unknowns.
//
// Also an independent feasibility check (own Gauss-Jordan inverse), used to
// verify that what the program reports feasible really is.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "afsray.h"
#include "factor_model.h"

namespace model {

using Mat = std::vector<std::vector<double>>;

inline Mat zeros(int r, int c)
{
    return Mat(r, std::vector<double>(c, 0.0));
}

// Inverse of a 4 x 4 matrix by Gauss-Jordan with partial pivoting; false
// when singular.
inline bool invert4(const double T[4][4], double S[4][4])
{
    double a[4][8];
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 8; ++j) a[i][j] = j < 4 ? T[i][j] : (j - 4 == i ? 1.0 : 0.0);
    for (int c = 0; c < 4; ++c) {
        int piv = c;
        for (int i = c + 1; i < 4; ++i)
            if (std::fabs(a[i][c]) > std::fabs(a[piv][c])) piv = i;
        if (std::fabs(a[piv][c]) < 1e-300) return false;
        for (int j = 0; j < 8; ++j) std::swap(a[c][j], a[piv][j]);
        const double d = a[c][c];
        for (int j = 0; j < 8; ++j) a[c][j] /= d;
        for (int i = 0; i < 4; ++i) {
            if (i == c) continue;
            const double f = a[i][c];
            for (int j = 0; j < 8; ++j) a[i][j] -= f * a[c][j];
        }
    }
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) S[i][j] = a[i][j + 4];
    return true;
}

// T from a point and its nine unknowns (rows 1 to 3, column by column).
inline void buildT(const double x[3], const double *t, double T[4][4])
{
    T[0][0] = 1.0;
    for (int c = 1; c < 4; ++c) T[0][c] = x[c - 1];
    for (int i = 1; i < 4; ++i) {
        T[i][0] = 1.0;
        for (int c = 1; c < 4; ++c) T[i][c] = t[3 * (c - 1) + (i - 1)];
    }
}

struct Problem {
    int k = 12, n = 16;
    Mat L, R, T, C, A;  // L k x 4, R 4 x n, T 4 x 4 (true), C, A true (scaled)

    Problem()
    {
        models::Mixture mix = models::fourComponentModel(k, n);
        const e2e::ReducedFactors f = e2e::reduceBySvd(mix);
        C = std::move(mix.C);
        A = std::move(mix.A);
        L = f.L;
        R = f.R;
        T = f.T;
        // A and C scaled along with T's rows (T = A R^T before its first
        // entry became 1).
        for (int m = 0; m < 4; ++m) {
            double first = 0.0;
            for (int j = 0; j < n; ++j) first += A[m][j] * R[0][j];
            for (int j = 0; j < n; ++j) A[m][j] /= first;
            for (int i = 0; i < k; ++i) C[i][m] *= first;
        }
    }

    // Point j of the true T and its unknowns (the other rows, a < b < c).
    void truePoint(int j, double x[3], double t[9]) const
    {
        for (int c = 1; c < 4; ++c) x[c - 1] = T[j][c];
        int rows[3], q = 0;
        for (int i = 0; i < 4; ++i)
            if (i != j) rows[q++] = i;
        for (int c = 1; c < 4; ++c)
            for (int m = 0; m < 3; ++m) t[3 * (c - 1) + m] = T[rows[m]][c];
    }

    // Smallest relative entry (columns of C, rows of A; relative to
    // max(1e-10, largest)) of the factorisation at point x with unknowns t;
    // -inf when T is singular.
    double smallestRelativeEntry(const double x[3], const double *t) const
    {
        double T4[4][4], S[4][4];
        buildT(x, t, T4);
        if (!invert4(T4, S)) return -INFINITY;
        double worst = INFINITY;
        for (int c = 0; c < 4; ++c) {
            std::vector<double> col(k);
            double mx = 1e-10;
            for (int i = 0; i < k; ++i) {
                double v = 0.0;
                for (int m = 0; m < 4; ++m) v += L[i][m] * S[m][c];
                col[i] = v;
                mx = std::fmax(mx, v);
            }
            for (double v : col) worst = std::fmin(worst, v / mx);
        }
        for (int r = 0; r < 4; ++r) {
            std::vector<double> row(n);
            double mx = 1e-10;
            for (int j = 0; j < n; ++j) {
                double v = 0.0;
                for (int m = 0; m < 4; ++m) v += T4[r][m] * R[m][j];
                row[j] = v;
                mx = std::fmax(mx, v);
            }
            for (double v : row) worst = std::fmin(worst, v / mx);
        }
        return worst;
    }

    // The program's parameter vectors for this problem.
    void parameterVectors(std::vector<int> &ui, std::vector<double> &ur, int mode, double epsC, double epsA,
                          double fprec) const
    {
        const int s = 4, J = (k + n) * s;
        const int N = afsray::residualCount(k, n);
        ui = {k, n, nl2::livSize(9), nl2::lvSize(N, 9), mode, 0, s, s, 0};
        ur.assign(J + 6, 0.0);
        for (int i = 0; i < k; ++i)
            for (int m = 0; m < s; ++m) ur[s * i + m] = L[i][m];
        for (int j = 0; j < n; ++j)
            for (int m = 0; m < s; ++m) ur[k * s + s * j + m] = R[m][j];
        ur[J] = epsC;
        ur[J + 1] = epsA;
        ur[J + 4] = fprec;
    }
};

// Row-pointer view of a Mat (valid while the Mat lives).
struct MatrixView {
    std::vector<double *> rows;
    explicit MatrixView(Mat &M)
    {
        for (auto &r : M) rows.push_back(r.data());
    }
    Matrix get() { return rows.data(); }
};

}  // namespace model

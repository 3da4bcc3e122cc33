// A four-component model problem for the slice tests: Gaussian elution
// profiles and Gaussian bands, an offset (0.1) added to every entry, D = C A reduced by
// the singular value decomposition to L = U S and R = V^T (four terms); the
// true spectra give the rows (1, x, y, z) of T.
#pragma once

#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "factor_model.h"
#include "mathtools.h"

namespace slicetest {

using Mat = std::vector<std::vector<double>>;

struct Model {
    int k = 0, n = 0;
    Mat L, R, T;  // k x 4, 4 x n, 4 x 4 (first column ones)
};

inline Model makeModel(int k = 16, int n = 32, double offset = 0.1)
{
    Model m;
    m.k = k;
    m.n = n;
    const int s = 4;
    Matrix C = isMatrix(k, s), A = isMatrix(s, n);
    for (int j = 0; j < k; ++j)
        for (int i = 0; i < s; ++i) {
            const double c = (i + 1) * k / 5.0, t = j - c;
            C[j][i] = std::exp(-t * t / (0.05 * k * k)) + offset;
        }
    for (int i = 0; i < s; ++i)
        for (int c = 0; c < n; ++c) {
            const double mu = (i + 1) * n / 5.0, t = c - mu;
            A[i][c] = std::exp(-t * t / (0.02 * n * n)) + offset;
        }
    e2e::ReducedFactors f = e2e::reduceBySvd(C, A, k, n, s);
    m.L = f.L;
    m.R = f.R;
    m.T = f.T;
    clearMatrix(C, k);
    clearMatrix(A, s);
    return m;
}

inline std::string text(const Mat &M)
{
    std::ostringstream o;
    o.precision(17);
    for (const auto &row : M) {
        for (std::size_t j = 0; j < row.size(); ++j) o << (j ? " " : "") << row[j];
        o << "\n";
    }
    return o.str();
}

inline std::string text(const std::vector<double> &v)
{
    return text(Mat{v});
}

// 4 x 4 inverse by Gauss-Jordan elimination (independent of the program's).
inline Mat inverse4(Mat a)
{
    Mat inv(4, std::vector<double>(4, 0.0));
    for (int i = 0; i < 4; ++i) inv[i][i] = 1.0;
    for (int c = 0; c < 4; ++c) {
        int p = c;
        for (int i = c + 1; i < 4; ++i)
            if (std::fabs(a[i][c]) > std::fabs(a[p][c])) p = i;
        std::swap(a[c], a[p]);
        std::swap(inv[c], inv[p]);
        const double d = a[c][c];
        for (int j = 0; j < 4; ++j) {
            a[c][j] /= d;
            inv[c][j] /= d;
        }
        for (int i = 0; i < 4; ++i) {
            if (i == c) continue;
            const double f = a[i][c];
            for (int j = 0; j < 4; ++j) {
                a[i][j] -= f * a[c][j];
                inv[i][j] -= f * inv[c][j];
            }
        }
    }
    return inv;
}

// Smallest relative entry over the columns of C = L T^-1 and the rows of
// A = T R (each divided by max(1e-10, its largest entry)).
inline double smallestRelative(const Model &m, const Mat &T)
{
    const Mat Ti = inverse4(T);
    double best = INFINITY;
    for (int i = 0; i < 4; ++i) {
        std::vector<double> c(m.k), a(m.n);
        double mc = 1e-10, ma = 1e-10;
        for (int j = 0; j < m.k; ++j) {
            c[j] = 0;
            for (int q = 0; q < 4; ++q) c[j] += m.L[j][q] * Ti[q][i];
            mc = std::fmax(mc, c[j]);
        }
        for (int j = 0; j < m.n; ++j) {
            a[j] = 0;
            for (int q = 0; q < 4; ++q) a[j] += T[i][q] * m.R[q][j];
            ma = std::fmax(ma, a[j]);
        }
        for (double v : c) best = std::fmin(best, v / mc);
        for (double v : a) best = std::fmin(best, v / ma);
    }
    return best;
}

}  // namespace slicetest

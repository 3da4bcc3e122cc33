// Model problems and their working folders, shared by the example generator,
// the program benchmark and the tests: the data D = C A of known
// concentrations C (k x s) and spectra A (s x n), reduced to the factors the
// AFS programs read (L = U S, R = V^T on s terms) and the true spectra's
// points T, written as wrap/ files.
#pragma once

#include <sys/stat.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "mathtools.h"

namespace models {

using Rows = std::vector<std::vector<double>>;

// Known factors of D = C A.
struct Mixture {
    int k = 0, n = 0, s = 0;
    Rows C, A;  // k x s, s x n
};

// Consecutive reaction X -> Y -> Z (rate constants 1 and 0.25) observed at
// k times t_j = 10 j / (k - 1), with three Gaussian bands over n channels
// (at 15, 30 and 45 and of width 6 for n = 60; places and widths scale with
// n); `offset` is added to every entry of C and A.
inline Mixture reactionModel(int k, int n, double offset = 0.1)
{
    Mixture m{k, n, 3, Rows(k, std::vector<double>(3)), Rows(3, std::vector<double>(n))};
    for (int j = 0; j < k; ++j) {
        const double t = 10.0 * j / (k - 1);
        const double x = std::exp(-t);
        const double y = 1.0 / (0.25 - 1.0) * (std::exp(-t) - std::exp(-0.25 * t));
        m.C[j] = {x + offset, y + offset, (1.0 - x - y) + offset};
    }
    const double w = n / 60.0;
    for (int i = 0; i < 3; ++i)
        for (int c = 0; c < n; ++c) {
            const double d = (c - 15.0 * (i + 1) * w) / w;
            m.A[i][c] = std::exp(-d * d / 72.0) + offset;
        }
    return m;
}

// Four Gaussian concentration profiles (at t = 1, 4, 6, 9 of 0 to 10, k
// times) and four Gaussian bands (at 1/8, 3/8, 5/8, 7/8 of the n channels,
// width n / 16), 0.1 added to every entry.
inline Mixture fourComponentModel(int k, int n)
{
    const double mu[4] = {1.0, 4.0, 6.0, 9.0};
    const double nu[4] = {0.125, 0.375, 0.625, 0.875};
    Mixture m{k, n, 4, Rows(k, std::vector<double>(4)), Rows(4, std::vector<double>(n))};
    for (int j = 0; j < k; ++j) {
        const double t = 10.0 * j / (k - 1);
        for (int q = 0; q < 4; ++q) m.C[j][q] = std::exp(-(t - mu[q]) * (t - mu[q]) / 4.5) + 0.1;
    }
    for (int q = 0; q < 4; ++q)
        for (int c = 0; c < n; ++c) {
            const double d = (c - nu[q] * n) / (n / 16.0);
            m.A[q][c] = std::exp(-d * d / 8.0) + 0.1;
        }
    return m;
}

struct ReducedFactors {
    Rows L, R, T;  // k x s, s x n, s x s
};

// How the singular value decomposition of D is found: of D itself (k x n,
// full U and V), or of the s x s core of the QR factorisations of C and A^T
// (cheap for large k and n; agrees with the full route to rounding).
enum class Reduction { FullSvd, ThinCore };

namespace detail {

// Orthonormal columns Q (m x s) of the m x s matrix M by modified
// Gram-Schmidt, twice; Rf (s x s, upper) with M = Q Rf.
inline void orthonormalise(int m, int s, Rows &Q, Rows &Rf)
{
    Rf.assign(s, std::vector<double>(s, 0.0));
    for (int pass = 0; pass < 2; ++pass) {
        for (int c = 0; c < s; ++c) {
            for (int b = 0; b < c; ++b) {
                double d = 0.0;
                for (int i = 0; i < m; ++i) d += Q[i][b] * Q[i][c];
                for (int i = 0; i < m; ++i) Q[i][c] -= d * Q[i][b];
                Rf[b][c] += d;
            }
            double nrm = 0.0;
            for (int i = 0; i < m; ++i) nrm += Q[i][c] * Q[i][c];
            nrm = std::sqrt(nrm);
            for (int i = 0; i < m; ++i) Q[i][c] /= nrm;
            Rf[c][c] = pass == 0 ? nrm : Rf[c][c] * nrm;
        }
    }
}

// The first s singular triplets of D = C A: left vectors (k x s, columns),
// singular values, right vectors (s x n, rows).
inline void fullSvd(Matrix C, Matrix A, int k, int n, int s, Rows &left, std::vector<double> &sv, Rows &right)
{
    Matrix D = isMatrix(k, n), U = isMatrix(k, k), V = isMatrix(n, n);
    Vector w = isVector(k < n ? k : n);
    MatMat(k, s, n, C, A, D);
    SVD(k, n, U, w, V, D, 1);
    for (int j = 0; j < k; ++j) left[j].assign(U[j], U[j] + s);
    for (int i = 0; i < s; ++i) {
        sv[i] = w[i];
        for (int c = 0; c < n; ++c) right[i][c] = V[c][i];
    }
    clearMatrix(D, k);
    clearMatrix(U, k);
    clearMatrix(V, n);
    std::free(w);
}

// The same from C = Qc Rc, A^T = Qa Ra and the SVD u S v^T of Rc Ra^T:
// left = Qc u, right = (Qa v)^T.
inline void thinCoreSvd(Matrix C, Matrix A, int k, int n, int s, Rows &left, std::vector<double> &sv,
                        Rows &right)
{
    Rows Qc(k, std::vector<double>(s)), Qa(n, std::vector<double>(s)), Rc, Ra;
    for (int j = 0; j < k; ++j) Qc[j].assign(C[j], C[j] + s);
    for (int i = 0; i < s; ++i)
        for (int c = 0; c < n; ++c) Qa[c][i] = A[i][c];
    orthonormalise(k, s, Qc, Rc);
    orthonormalise(n, s, Qa, Ra);
    Matrix M = isMatrix(s, s), u = isMatrix(s, s), v = isMatrix(s, s);
    Vector w = isVector(s);
    for (int i = 0; i < s; ++i)
        for (int j = 0; j < s; ++j) {
            double acc = 0.0;
            for (int q = 0; q < s; ++q) acc += Rc[i][q] * Ra[j][q];
            M[i][j] = acc;
        }
    SVD(s, s, u, w, v, M, 1);
    for (int i = 0; i < s; ++i) {
        sv[i] = w[i];
        for (int c = 0; c < n; ++c) {
            double acc = 0.0;
            for (int q = 0; q < s; ++q) acc += Qa[c][q] * v[q][i];
            right[i][c] = acc;
        }
        for (int j = 0; j < k; ++j) {
            double acc = 0.0;
            for (int q = 0; q < s; ++q) acc += Qc[j][q] * u[q][i];
            left[j][i] = acc;
        }
    }
    clearMatrix(M, s);
    clearMatrix(u, s);
    clearMatrix(v, s);
    std::free(w);
}

}  // namespace detail

// L = U S and R = V^T on s terms of the singular value decomposition of
// D = C A, with fixed signs: row 0 of R with a positive sum, the other rows
// with their largest-magnitude entry positive (the matching columns of L
// flipped alike). T holds the true spectra's points: row i of A equals
// T(i, .) R up to its scale (T = A R^T), and T's first column is all ones.
inline ReducedFactors reduceBySvd(Matrix C, Matrix A, int k, int n, int s, Reduction how = Reduction::FullSvd)
{
    Rows left(k, std::vector<double>(s)), right(s, std::vector<double>(n));
    std::vector<double> sv(s);
    if (how == Reduction::FullSvd) detail::fullSvd(C, A, k, n, s, left, sv, right);
    else detail::thinCoreSvd(C, A, k, n, s, left, sv, right);

    ReducedFactors f;
    f.L.assign(k, std::vector<double>(s));
    f.R.assign(s, std::vector<double>(n));
    for (int i = 0; i < s; ++i) {
        double sum = 0.0, big = 0.0;
        for (int c = 0; c < n; ++c) {
            sum += right[i][c];
            if (std::fabs(right[i][c]) > std::fabs(big)) big = right[i][c];
        }
        const double flip = (i == 0 ? sum : big) < 0.0 ? -1.0 : 1.0;
        for (int c = 0; c < n; ++c) f.R[i][c] = flip * right[i][c];
        for (int j = 0; j < k; ++j) f.L[j][i] = flip * left[j][i] * sv[i];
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
    return f;
}

// The same for known factors held as rows.
inline ReducedFactors reduceBySvd(const Mixture &m, Reduction how = Reduction::FullSvd)
{
    std::vector<double *> C, A;  // row views; the reduction only reads them
    for (const auto &r : m.C) C.push_back(const_cast<double *>(r.data()));
    for (const auto &r : m.A) A.push_back(const_cast<double *>(r.data()));
    return reduceBySvd(C.data(), A.data(), m.k, m.n, m.s, how);
}

// ------------------------------------------------------------ files

// The folder and its wrap/ subfolder (either may exist already).
inline bool makeWorkFolder(const std::string &dir)
{
    return (mkdir(dir.c_str(), 0755) == 0 || errno == EEXIST) &&
           (mkdir((dir + "/wrap").c_str(), 0755) == 0 || errno == EEXIST);
}

inline bool writeText(const std::string &path, const std::string &text)
{
    FILE *f = std::fopen(path.c_str(), "w");
    if (!f) return false;
    std::fputs(text.c_str(), f);
    return std::fclose(f) == 0;
}

// One line per row, entries "%.17e" separated by single spaces.
inline bool writeRows(const std::string &path, const Rows &M)
{
    FILE *f = std::fopen(path.c_str(), "w");
    if (!f) return false;
    for (const auto &row : M) {
        for (size_t j = 0; j < row.size(); ++j) std::fprintf(f, "%s%.17e", j ? " " : "", row[j]);
        std::fprintf(f, "\n");
    }
    return std::fclose(f) == 0;
}

// wrap/L.txt, wrap/R.txt and wrap/InitT.txt of the working folder dir.
inline bool writeFactors(const std::string &dir, const ReducedFactors &f)
{
    return writeRows(dir + "/wrap/L.txt", f.L) && writeRows(dir + "/wrap/R.txt", f.R) &&
           writeRows(dir + "/wrap/InitT.txt", f.T);
}

// The reaction model's working folder for afscompute (dir/wrap must exist):
// the factors and allg.txt with k n s maxedges maxfuncalls funcprec stopcrit
// boundprec negC negA.
inline bool writeReactionProblem(const std::string &dir, int k, int n, Reduction how)
{
    const ReducedFactors f = reduceBySvd(reactionModel(k, n), how);
    char allg[256];
    std::snprintf(allg, sizeof allg, "%d\n%d\n%d\n200\n20000\n1e-10\n1e-3\n1e-3\n-1e-12\n-1e-12\n", k, n, 3);
    return writeText(dir + "/wrap/allg.txt", allg) && writeFactors(dir, f);
}

// The inputs that afscompute's other modes read besides the factors, from
// the true points of T: T0.txt (mode 0: the start values of T's columns 2
// and 3, one row per component), FixPoint1.txt and FixPoint2.txt (modes 5
// and 8: the points of components 1 and 2, which lie inside the AFS).
inline bool writeModeInputs(const std::string &dir, const ReducedFactors &f)
{
    Rows T0;
    for (const auto &row : f.T) T0.push_back(std::vector<double>(row.begin() + 1, row.end()));
    return writeRows(dir + "/wrap/T0.txt", T0) && writeRows(dir + "/wrap/FixPoint1.txt", {T0[0]}) &&
           writeRows(dir + "/wrap/FixPoint2.txt", {T0[1]});
}

}  // namespace models

// Helpers of the solver, line, two-component, start-factorisation and lock
// tests: parameter vectors in the three-component layout and a scoped change
// into a fresh working folder for modules that write into wrap/.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "e2e.h"
#include "factor_model.h"
#include "mathtools.h"

namespace afstest {

// urparm of the three-component layout: L row by row, R column by column,
// then negC, negA, x, y, funcprec and room for fixed points.
inline std::vector<double> threeComponentUrparm(const std::vector<std::vector<double>> &L,
                                                const std::vector<std::vector<double>> &R, double negC,
                                                double negA, double funcprec, int extra = 10)
{
    const int k = static_cast<int>(L.size());
    const int n = static_cast<int>(R[0].size());
    const int J = 3 * (k + n);
    std::vector<double> ur(static_cast<std::size_t>(J + 5 + extra), 0.0);
    for (int j = 0; j < k; ++j)
        for (int i = 0; i < 3; ++i) ur[3 * j + i] = L[j][i];
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < 3; ++i) ur[3 * k + 3 * j + i] = R[i][j];
    ur[J] = negC;
    ur[J + 1] = negA;
    ur[J + 4] = funcprec;
    return ur;
}

// 3 x 3 product and inverse by the adjugate, for independent checks.
using M3 = std::vector<std::vector<double>>;
inline M3 inverse3(const M3 &a)
{
    const double det = a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) -
                       a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0]) +
                       a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]);
    M3 r(3, std::vector<double>(3));
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            const int i1 = (j + 1) % 3, i2 = (j + 2) % 3, j1 = (i + 1) % 3, j2 = (i + 2) % 3;
            r[i][j] = (a[i1][j1] * a[i2][j2] - a[i1][j2] * a[i2][j1]) / det;
        }
    return r;
}

// Smallest relative entry of C = L T^-1 (per column) and A = T R (per row).
inline double smallestRelative(const std::vector<std::vector<double>> &L,
                               const std::vector<std::vector<double>> &R, const M3 &T)
{
    const M3 Ti = inverse3(T);
    const int k = static_cast<int>(L.size()), n = static_cast<int>(R[0].size());
    double best = INFINITY;
    for (int i = 0; i < 3; ++i) {
        std::vector<double> c(k), a(n);
        double mc = 1e-10, ma = 1e-10;
        for (int j = 0; j < k; ++j) {
            c[j] = L[j][0] * Ti[0][i] + L[j][1] * Ti[1][i] + L[j][2] * Ti[2][i];
            mc = std::fmax(mc, c[j]);
        }
        for (int j = 0; j < n; ++j) {
            a[j] = T[i][0] * R[0][j] + T[i][1] * R[1][j] + T[i][2] * R[2][j];
            ma = std::fmax(ma, a[j]);
        }
        for (double v : c) best = std::fmin(best, v / mc);
        for (double v : a) best = std::fmin(best, v / ma);
    }
    return best;
}

// A fresh working folder (with wrap/) for the lifetime of the object.
using e2e::InFolder;

// The consecutive-reaction model problem: X -> Y -> Z (rates 1 and 0.25)
// at k times, three Gaussian bands over n channels, `offset` added to every
// concentration and spectral entry; L = U S and R = V^T from the singular
// value decomposition of D = C A (three terms, signs fixed as the example
// generator fixes them), T the true rows scaled to a first entry of 1.
struct modelProblem {
    std::vector<std::vector<double>> L, R, T;
};

// The factors of known C (k x 3) and A (3 x n) for a given T with first
// column ones: L = C T and R = T^-1 A, so that L R = C A and row i of T is
// the point of spectrum i.
inline modelProblem modelFromFactors(const M3 &T, const std::vector<std::vector<double>> &C,
                                     const std::vector<std::vector<double>> &A)
{
    const M3 Ti = inverse3(T);
    const size_t k = C.size(), n = A[0].size();
    modelProblem m;
    m.T = T;
    m.L.assign(k, std::vector<double>(3, 0.0));
    m.R.assign(3, std::vector<double>(n, 0.0));
    for (size_t j = 0; j < k; ++j)
        for (int i = 0; i < 3; ++i)
            for (int q = 0; q < 3; ++q) m.L[j][i] += C[j][q] * T[q][i];
    for (int i = 0; i < 3; ++i)
        for (size_t j = 0; j < n; ++j)
            for (int q = 0; q < 3; ++q) m.R[i][j] += Ti[i][q] * A[q][j];
    return m;
}

inline modelProblem makeModel(double offset, int k = 30, int n = 60)
{
    const int s = 3;
    Matrix C = isMatrix(k, s), A = isMatrix(s, n);
    for (int j = 0; j < k; ++j) {
        const double t = 10.0 * j / (k - 1);
        const double x = std::exp(-t);
        const double y = 1.0 / (0.25 - 1.0) * (std::exp(-t) - std::exp(-0.25 * t));
        C[j][0] = x + offset;
        C[j][1] = y + offset;
        C[j][2] = (1.0 - x - y) + offset;
    }
    const double mu[3] = {n * 0.25, n * 0.5, n * 0.75};
    for (int i = 0; i < s; ++i)
        for (int c = 0; c < n; ++c) A[i][c] = std::exp(-(c - mu[i]) * (c - mu[i]) / 72.0) + offset;
    e2e::ReducedFactors f = e2e::reduceBySvd(C, A, k, n, s);
    modelProblem m;
    m.L = f.L;
    m.R = f.R;
    m.T = f.T;
    clearMatrix(C, k);
    clearMatrix(A, s);
    return m;
}

// Writes L, R and InitT of a model into a folder.
inline void writeModel(const e2e::WorkFolder &w, const modelProblem &m)
{
    w.write("wrap/L.txt", e2e::matrixText(m.L));
    w.write("wrap/R.txt", e2e::matrixText(m.R));
    w.write("wrap/InitT.txt", e2e::matrixText(m.T));
}

// True when s is one number written "%15.15e" (an optional minus sign, one
// digit, a point, 15 digits, e, a sign and two digits).
inline bool isLongNumber(const std::string &s)
{
    std::size_t i = (!s.empty() && s[0] == '-') ? 1 : 0;
    auto digits = [&](int count) {
        for (int d = 0; d < count; ++d, ++i)
            if (i >= s.size() || s[i] < '0' || s[i] > '9') return false;
        return true;
    };
    if (!digits(1) || i >= s.size() || s[i++] != '.' || !digits(15)) return false;
    if (i + 1 >= s.size() || s[i] != 'e' || (s[i + 1] != '+' && s[i + 1] != '-')) return false;
    i += 2;
    return digits(2) && i == s.size();
}

// True when a line is two "%15.15e" numbers separated by one blank.
inline bool isPointLine(const std::string &line)
{
    const std::size_t b = line.find(' ');
    return b != std::string::npos && isLongNumber(line.substr(0, b)) && isLongNumber(line.substr(b + 1));
}

// Points "x y" of a file section: `count` lines starting at line `first`.
inline std::vector<std::pair<double, double>> pointLines(const std::vector<std::string> &lines,
                                                         std::size_t first, int count)
{
    std::vector<std::pair<double, double>> pts;
    for (int i = 0; i < count && first + i < lines.size(); ++i) {
        double x = 0, y = 0;
        if (std::sscanf(lines[first + i].c_str(), "%lf %lf", &x, &y) == 2) pts.push_back({x, y});
    }
    return pts;
}

// Point-in-polygon by the winding rule, and the distance from a point to
// the polygon's border (closed point list).
inline bool insidePolygon(const std::vector<std::pair<double, double>> &poly, double x, double y)
{
    bool in = false;
    for (std::size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
        const double xi = poly[i].first, yi = poly[i].second;
        const double xj = poly[j].first, yj = poly[j].second;
        if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi) in = !in;
    }
    return in;
}

inline double borderDistance(const std::vector<std::pair<double, double>> &poly, double x, double y)
{
    double best = INFINITY;
    for (std::size_t i = 0; i + 1 < poly.size(); ++i) {
        const double ax = poly[i].first, ay = poly[i].second;
        const double bx = poly[i + 1].first, by = poly[i + 1].second;
        const double dx = bx - ax, dy = by - ay;
        const double len2 = dx * dx + dy * dy;
        double u = len2 > 0 ? ((x - ax) * dx + (y - ay) * dy) / len2 : 0.0;
        u = std::fmax(0.0, std::fmin(1.0, u));
        best = std::fmin(best, std::hypot(ax + u * dx - x, ay + u * dy - y));
    }
    return best;
}

inline double polygonArea(const std::vector<std::pair<double, double>> &poly)
{
    double a = 0;
    for (std::size_t i = 0; i + 1 < poly.size(); ++i)
        a += poly[i].first * poly[i + 1].second - poly[i + 1].first * poly[i].second;
    return 0.5 * a;
}

}  // namespace afstest

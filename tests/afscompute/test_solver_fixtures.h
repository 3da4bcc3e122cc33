// Helpers of the solver, line, two-component, start-factorisation and lock
// tests: parameter vectors in the three-component layout and a scoped change
// into a fresh working folder for modules that write into wrap/.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <string>
#include <vector>

#include "e2e.h"

namespace afstest {

// urparm of the three-component layout: L row by row, R column by column,
// then negC, negA, x, y, funcprec and room for fixed points.
inline std::vector<double> threeComponentUrparm(const std::vector<std::vector<double>> &L,
                                                const std::vector<std::vector<double>> &R,
                                                double negC, double negA, double funcprec,
                                                int extra = 10)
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

// Changes into a fresh working folder (with wrap/) for the lifetime of the
// object and back again afterwards.
class InFolder {
public:
    InFolder()
    {
        char buf[4096];
        if (getcwd(buf, sizeof buf)) old_ = buf;
        if (chdir(w_.root().c_str()) != 0) ADD_FAILURE() << "chdir failed";
    }
    ~InFolder()
    {
        if (!old_.empty() && chdir(old_.c_str()) != 0) { /* best effort */ }
    }
    e2e::WorkFolder &folder() { return w_; }

private:
    e2e::WorkFolder w_;
    std::string old_;
};

} // namespace afstest

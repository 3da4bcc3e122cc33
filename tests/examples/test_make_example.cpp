// The bundled example: L R reproduces the model data, R has orthonormal
// rows, and the points in InitT.txt are the true spectra (T R = A up to the
// scale of each row, first column of T all ones).
#include <gtest/gtest.h>

#include <cmath>

#include "e2e.h"

namespace {

constexpr int k = 30, n = 60, s = 3;

double conc(int comp, int j)
{
    const double t = 10.0 * j / 29.0;
    const double x = std::exp(-t);
    const double y = 1.0 / (0.25 - 1.0) * (std::exp(-t) - std::exp(-0.25 * t));
    const double v[3] = {x, y, 1.0 - x - y};
    return v[comp] + 0.1;
}

double band(int comp, int c)
{
    const double mu[3] = {15.0, 30.0, 45.0};
    return std::exp(-(c - mu[comp]) * (c - mu[comp]) / 72.0) + 0.1;
}

TEST(MakeExample, WritesAConsistentThreeComponentProblem)
{
    e2e::WorkFolder w("");
    auto r = w.runArgs("make_example", {w.root() + "/ex"});
    ASSERT_EQ(r.status, 0) << r.errors;

    auto allg = w.numbers("ex/wrap/allg.txt");
    ASSERT_EQ(allg.size(), 10u);
    EXPECT_EQ(allg[0], k);
    EXPECT_EQ(allg[1], n);
    EXPECT_EQ(allg[2], s);

    auto L = w.numbers("ex/wrap/L.txt");
    auto R = w.numbers("ex/wrap/R.txt");
    auto T = w.numbers("ex/wrap/InitT.txt");
    ASSERT_EQ(L.size(), size_t(k * s));
    ASSERT_EQ(R.size(), size_t(s * n));
    ASSERT_EQ(T.size(), size_t(s * s));

    // D = C A is reproduced by L R
    for (int j = 0; j < k; ++j)
        for (int c = 0; c < n; ++c) {
            double d = 0.0, lr = 0.0;
            for (int i = 0; i < s; ++i) {
                d += conc(i, j) * band(i, c);
                lr += L[j * s + i] * R[i * n + c];
            }
            EXPECT_NEAR(lr, d, 1e-12 * 10);
        }

    // orthonormal rows of R and the sign conventions
    for (int a = 0; a < s; ++a)
        for (int b = 0; b < s; ++b) {
            double dot = 0.0;
            for (int c = 0; c < n; ++c) dot += R[a * n + c] * R[b * n + c];
            EXPECT_NEAR(dot, a == b ? 1.0 : 0.0, 1e-12);
        }
    double sum0 = 0.0;
    for (int c = 0; c < n; ++c) sum0 += R[c];
    EXPECT_GT(sum0, 0.0);
    for (int a = 1; a < s; ++a) {
        double big = 0.0;
        for (int c = 0; c < n; ++c)
            if (std::fabs(R[a * n + c]) > std::fabs(big)) big = R[a * n + c];
        EXPECT_GT(big, 0.0);
    }

    // each row of T R is the true spectrum, scaled
    for (int i = 0; i < s; ++i) {
        EXPECT_DOUBLE_EQ(T[i * s], 1.0);
        double tr0 = 0.0;
        for (int m = 0; m < s; ++m) tr0 += T[i * s + m] * R[m * n];
        const double scale = band(i, 0) / tr0;
        for (int c = 0; c < n; ++c) {
            double tr = 0.0;
            for (int m = 0; m < s; ++m) tr += T[i * s + m] * R[m * n + c];
            EXPECT_NEAR(tr * scale, band(i, c), 1e-10);
        }
    }
}

// The inputs of the other modes are the true points: T0.txt holds columns 2
// and 3 of T, the lock points are the points of components 1 and 2; with the
// argument 0, allg.txt takes mode 0's four integers k n c s.
TEST(MakeExample, WritesTheInputsOfTheOtherModes)
{
    e2e::WorkFolder w("");
    ASSERT_EQ(w.runArgs("make_example", {w.root() + "/ex"}).status, 0);
    ASSERT_EQ(w.runArgs("make_example", {w.root() + "/ex0", "0"}).status, 0);
    const auto T = w.numbers("ex/wrap/InitT.txt");
    const auto T0 = w.numbers("ex/wrap/T0.txt");
    ASSERT_EQ(T.size(), size_t(s * s));
    ASSERT_EQ(T0.size(), size_t(s * (s - 1)));
    for (int i = 0; i < s; ++i)
        for (int m = 1; m < s; ++m) EXPECT_EQ(T0[i * (s - 1) + m - 1], T[i * s + m]);
    EXPECT_EQ(w.numbers("ex/wrap/FixPoint1.txt"), std::vector<double>({T[1], T[2]}));
    EXPECT_EQ(w.numbers("ex/wrap/FixPoint2.txt"), std::vector<double>({T[s + 1], T[s + 2]}));
    EXPECT_EQ(w.numbers("ex0/wrap/allg.txt"), std::vector<double>({k, n, s, s}));
    EXPECT_EQ(w.read("ex0/wrap/L.txt"), w.read("ex/wrap/L.txt"));
    EXPECT_NE(w.runArgs("make_example", {w.root() + "/ex1", "1"}).status, 0);
}

}  // namespace

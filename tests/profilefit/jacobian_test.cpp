// Analytic Jacobian: hand-computed columns, the rule at a shared maximum, and
// agreement with central differences of the residuals.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "problem.h"

namespace {

using pftest::Problem;
using pftest::smallProblem;

constexpr double OFF = -1.0;

TEST(ProfilefitJacobian, NormTermByHand)
{
    // maximum at channel 2 alone: mu' = sign(3) R(1, 2) = -2, D = (10/9, 4/9, 0)
    Problem P = smallProblem({OFF, OFF, 1, OFF, OFF, OFF});
    // With a = (2, 2, 3), a' = (2, 0, -2) and mu = 3, the quotient rule (a' mu - a mu') / mu^2
    // gives (6 + 4) / 9, (0 + 4) / 9 and (-6 + 6) / 9.
    const auto J = P.jacobian({0.5});
    ASSERT_EQ(J.size(), 1u);
    ASSERT_EQ(J[0].size(), 3u);
    EXPECT_NEAR(J[0][0], 10.0 / 9.0, 1e-15);
    EXPECT_NEAR(J[0][1], 4.0 / 9.0, 1e-15);
    EXPECT_NEAR(J[0][2], 0.0, 1e-15);
}

TEST(ProfilefitJacobian, LowerBoundRowsVanishAtTheBound)
{
    Problem P = smallProblem({1, OFF, OFF, OFF, OFF, OFF});
    P.d = 0.7;  // channels 0 and 1 below the bound
    auto J = P.jacobian({0.5});
    EXPECT_NEAR(J[0][0], 10.0 / 9.0, 1e-15);
    EXPECT_NEAR(J[0][1], 4.0 / 9.0, 1e-15);
    EXPECT_EQ(J[0][2], 0.0);
    // jacobian() packs the vectors again, so the new d takes effect. a-hat is 2/3 in channels 0
    // and 1, and equality counts as meeting the bound: the derivative is 0 there, not the slope
    // found below it.
    P.d = 2.0 / 3.0;  // exactly at the bound: not below
    J = P.jacobian({0.5});
    EXPECT_EQ(J[0][0], 0.0);
    EXPECT_EQ(J[0][1], 0.0);
}

// Two window channels, t = (1, x) at x = 0: a = R(0, .), and R(1, .) is the
// derivative of a. Term 2 alone gives the column D(., 0).
TEST(ProfilefitJacobian, SharedMaximumRule)
{
    struct TieCase {
        const char *name;
        std::vector<double> row0, row1;
        // Derivative of mu taken from the deciding channel m, sign(a_m) R(1, m). In the first case
        // channel 0 offers 1 and channel 1 offers -5, and the larger magnitude wins.
        double expectedMuPrime;
    };
    const double nearly = 2.9999999999999996;  // within 1e-14 of 3
    const std::vector<TieCase> cases = {
        {"faster second channel decides", {3, -3}, {1, 5}, -5},
        {"equally fast: first decides", {3, -3}, {5, 5}, 5},
        {"inside the tolerance", {3, -nearly}, {1, 5}, -5},
        {"outside the tolerance", {3, -3 * 0.9999}, {1, 5}, 1},
        {"no change at the maximum", {3, 1}, {0, 5}, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Problem P;
        P.n = 2;
        P.s = 2;
        P.b = 2;
        P.R = {c.row0, c.row1};
        P.W = {OFF, OFF, 1, OFF, OFF, OFF};
        const auto J = P.jacobian({0.0});
        const double mu = 3.0;
        for (int j = 0; j < 2; ++j) {
            // Quotient rule again; the first case gives (3 + 15) / 9 = 2 for channel 0 and (15 -
            // 15) / 9 = 0 for channel 1.
            const double want = (c.row1[j] * mu - c.row0[j] * c.expectedMuPrime) / (mu * mu);
            EXPECT_NEAR(J[0][j], want, 1e-15) << "channel " << j;
        }
    }
}

// Random R with s = 3, n = 8 and every term active; the maximum of the
// window is unique by a margin and no a-hat lies near d.
Problem randomProblem(unsigned seed, int gi)
{
    // The seed fixes the generator, but uniform_real_distribution may turn its output into other
    // values under another standard library. Changing the order of the draws (R, g, A) also
    // changes the problem.
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> U(-1.0, 1.0);
    Problem P;
    P.n = 8;
    P.s = 3;
    P.a = 1;
    P.b = 7;
    P.d = 0.15;
    P.R.assign(3, std::vector<double>(8));
    for (auto &row : P.R)
        for (double &v : row) v = U(gen);
    // a clear maximum at channel 4 for t near (1, 0.3, -0.2)
    P.R[0][4] = 3.0;
    P.S = {1.0, 0.7, 1.3};
    P.W = {2.0, 1.0, 0.5, 0.8, 1.2, 0.9};
    P.gi = gi;
    if (gi == 0) {
        P.g.resize(8);
        for (double &v : P.g) v = U(gen);
    } else {
        P.gfirst = 3;
        P.glast = 6;
        P.g = {U(gen), U(gen), U(gen), U(gen)};
    }
    P.nA = 2;
    P.A.assign(2, std::vector<double>(8));
    for (auto &row : P.A)
        for (double &v : row) v = U(gen);
    return P;
}

void expectMatchesCentralDifferences(Problem &P, const std::vector<double> &x)
{
    const auto J = P.jacobian(x);
    // Rounding contributes about 1e-16 / h = 1e-10 and truncation about h^2 = 1e-12, both far
    // below the tolerance used here.
    const double h = 1e-6;
    for (size_t q = 0; q < x.size(); ++q) {
        auto xp = x, xm = x;
        xp[q] += h;
        xm[q] -= h;
        const auto rp = P.residuals(xp), rm = P.residuals(xm);
        ASSERT_EQ(rp.size(), J[q].size());
        for (size_t i = 0; i < rp.size(); ++i) {
            const double fd = (rp[i] - rm[i]) / (2 * h);
            // Relative for derivatives above 1 in magnitude, absolute below: fd = 20 allows 2e-5,
            // fd = 0.01 allows 1e-6.
            const double tol = 1e-6 * std::max(std::fabs(fd), 1.0);
            EXPECT_NEAR(J[q][i], fd, tol) << "unknown " << q << " residual " << i;
        }
    }
}

TEST(ProfilefitJacobian, MatchesCentralDifferences)
{
    for (int gi : {0, 1}) {
        for (unsigned seed : {1u, 2u, 3u}) {
            SCOPED_TRACE(testing::Message() << "gi " << gi << " seed " << seed);
            Problem P = randomProblem(seed, gi);
            const std::vector<double> x = {0.3, -0.2};
            // guard the conditions of the comparison
            const auto rAll = P.residuals(x);
            // Differences are unreliable across a kink, where the maximum moves to another channel
            // or an a-hat crosses d. Rebuilding a from R shows that x is away from both. At
            // channel 4 |a| is at least 3 - 0.3 - 0.2 = 2.5, elsewhere at most 1.5.
            double a[8], mu = 0;
            for (int j = 0; j < 8; ++j) {
                a[j] = P.R[0][j] + x[0] * P.R[1][j] + x[1] * P.R[2][j];
                if (j >= 1 && j < 7) mu = std::max(mu, std::fabs(a[j]));
            }
            for (int j = 1; j < 7; ++j) {
                if (j == 4) continue;
                ASSERT_LT(std::fabs(a[j]), 0.9 * mu);
            }
            for (int j = 0; j < 8; ++j) ASSERT_GT(std::fabs(a[j] / mu - P.d), 1e-3);
            ASSERT_EQ(rAll.size(), 8u + 18u + 8u + 6u + 8u + 16u);
            expectMatchesCentralDifferences(P, x);
        }
    }
}

TEST(ProfilefitJacobian, RangeRowsBeyondTheGivenChannelsAreZero)
{
    Problem P = randomProblem(5, 1);
    // The likeness block keeps n = 8 rows in the range form; channels 3 .. 6 fill the first four.
    P.W = {OFF, OFF, OFF, OFF, 1.0, OFF};
    const auto J = P.jacobian({0.3, -0.2});
    ASSERT_EQ(J[0].size(), 8u);
    for (int q = 0; q < 2; ++q)
        for (int i = 4; i < 8; ++i) EXPECT_EQ(J[q][i], 0.0) << q << " " << i;
}

TEST(ProfilefitJacobian, LeavesTermSumsAlone)
{
    Problem P = randomProblem(7, 0);
    P.residuals({0.3, -0.2});
    const std::vector<double> before(P.ur.begin(), P.ur.begin() + 6);
    int N = P.N(), p = 2, nf = 4;
    std::vector<double> J(N * p), x = {0.1, 0.1};
    // Called directly, because P.jacobian() would pack again and reset the sums. x differs from
    // the point of the residuals, so sums recomputed here would show up as a change.
    profilefit::optimJ(&N, &p, x.data(), &nf, J.data(), P.ui.data(), P.ur.data(), profilefit::dummy);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(P.ur[i], before[i]);
    EXPECT_EQ(nf, 4);
}

}  // namespace

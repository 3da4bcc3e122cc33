// Penalty residuals and their count, against hand-computed values.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "problem.h"

namespace {

using pftest::Problem;
using pftest::smallProblem;

constexpr double OFF = -1.0;

struct HandCase {
    const char *name;
    std::vector<double> W;
    double d;
    int wa, wb;
    std::vector<double> expected;
    std::vector<double> sums;  // expected term sums 0 .. 5
};

TEST(ProfilefitResiduals, HandComputedCases)
{
    const double t = 2.0 / 3.0;
    const std::vector<HandCase> cases = {
        // lower bound d = 0.7: the channels at 2/3 fall short by 1/30
        {"lower bound",
         {1, OFF, OFF, OFF, OFF, OFF},
         0.7,
         0,
         3,
         {t - 0.7, t - 0.7, 0.0},
         {2.0 / 900.0, 0, 0, 0, 0, 0}},
        // a weight of -0.25 keeps the term, scaled
        {"negative weight",
         {-0.25, OFF, OFF, OFF, OFF, OFF},
         0.7,
         0,
         3,
         {-0.25 * (t - 0.7), -0.25 * (t - 0.7), 0.0},
         {0.0625 * 2.0 / 900.0, 0, 0, 0, 0, 0}},
        // weight 0 keeps the block with zeros
        {"zero weight", {0, OFF, OFF, OFF, OFF, OFF}, 0.7, 0, 3, {0, 0, 0}, {0, 0, 0, 0, 0, 0}},
        // smoothness: 2 ((1 + 2/3) - 2 * 2/3)
        {"smoothness", {OFF, OFF, OFF, 2, OFF, OFF}, 0.0, 0, 3, {2.0 / 3.0}, {0, 0, 0, 4.0 / 9.0, 0, 0}},
        // norm term on the full window
        {"norm",
         {OFF, OFF, 1, OFF, OFF, OFF},
         0.0,
         0,
         3,
         {t, t, 1.0},
         {0, 0, 4.0 / 9.0 + 4.0 / 9.0 + 1.0, 0, 0, 0}},
        // window 1 .. 1: mu = |a_1| = 2, channels outside may exceed 1
        {"narrow window", {OFF, OFF, 1, OFF, OFF, OFF}, 0.0, 1, 2, {1.0, 1.0, 1.5}, {0, 0, 4.25, 0, 0, 0}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Problem P = smallProblem(c.W);
        P.d = c.d;
        P.a = c.wa;
        P.b = c.wb;
        // term sums start as garbage: every call must clear them
        P.pack();
        const auto r = P.residuals({0.5});
        ASSERT_EQ(r.size(), c.expected.size());
        for (size_t i = 0; i < r.size(); ++i) EXPECT_NEAR(r[i], c.expected[i], 1e-15) << i;
        for (int i = 0; i < 6; ++i) EXPECT_NEAR(P.termSum(i), c.sums[i], 1e-15) << "term " << i;
    }
}

TEST(ProfilefitResiduals, TermSumsAreClearedOnEveryCall)
{
    Problem P = smallProblem({1, OFF, OFF, OFF, OFF, OFF});
    P.d = 0.7;
    P.pack();
    for (int i = 0; i < 6; ++i) P.ur[i] = 99.0;
    int N = P.N(), p = 1, nf = 1;
    std::vector<double> r(N), x = {0.5};
    profilefit::optimfun(&N, &p, x.data(), &nf, r.data(), P.ui.data(), P.ur.data(), profilefit::dummy);
    EXPECT_NEAR(P.ur[0], 2.0 / 900.0, 1e-15);
    for (int i = 1; i < 6; ++i) EXPECT_EQ(P.ur[i], 0.0);
    EXPECT_EQ(nf, 1);
}

TEST(ProfilefitResiduals, LargestAbsoluteValueScales)
{
    // one component, t = (1): a = (1, -5, 2), mu = 5, a-hat = (0.2, -1, 0.4)
    Problem P;
    P.n = 3;
    P.s = 1;
    P.b = 3;
    P.R = {{1, -5, 2}};
    P.W = {OFF, OFF, 1, OFF, OFF, OFF};
    const auto r = P.residuals({});
    ASSERT_EQ(r.size(), 3u);
    EXPECT_NEAR(r[0], 0.2, 1e-15);
    EXPECT_NEAR(r[1], -1.0, 1e-15);
    EXPECT_NEAR(r[2], 0.4, 1e-15);
}

// Term 1 for s = 3 on a window of four channels (2 .. 5 of n = 7): component
// j's channels at block positions 4j .. 4j + 3, each S_j (X_j a_l - R(j, l))
// with X_j = sum R(j, l) a_l / sum a_l^2 over the window (unscaled a).
TEST(ProfilefitResiduals, RankOneTermLayout)
{
    Problem P;
    P.n = 7;
    P.s = 3;
    P.a = 2;
    P.b = 6;
    P.R = {{1.0, 0.5, 2.0, 1.5, 0.2, 0.7, 3.0},
           {0.3, -1.0, 0.4, 0.9, -0.6, 0.1, 0.0},
           {2.0, 0.0, -0.5, 0.25, 1.0, 0.8, -1.0}};
    P.S = {1.0, 2.0, 0.5};
    P.W = {OFF, 1.5, OFF, OFF, OFF, OFF};
    const std::vector<double> x = {0.4, -0.3};
    const auto r = P.residuals(x);
    ASSERT_EQ(r.size(), 12u);

    const double t[3] = {1.0, x[0], x[1]};
    double a[7];
    for (int l = 0; l < 7; ++l) a[l] = t[0] * P.R[0][l] + t[1] * P.R[1][l] + t[2] * P.R[2][l];
    double aa = 0;
    for (int l = 2; l < 6; ++l) aa += a[l] * a[l];
    double sum = 0.0;
    for (int j = 0; j < 3; ++j) {
        double v = 0;
        for (int l = 2; l < 6; ++l) v += P.R[j][l] * a[l];
        for (int l = 2; l < 6; ++l) {
            const double want = 1.5 * P.S[j] * (v / aa * a[l] - P.R[j][l]);
            EXPECT_NEAR(r[4 * j + (l - 2)], want, 1e-13) << "component " << j << " channel " << l;
            sum += want * want;
        }
    }
    EXPECT_NEAR(P.termSum(1), sum, 1e-12);
}

TEST(ProfilefitResiduals, LikenessTerm)
{
    // full form with g proportional to a-hat: every residual vanishes
    {
        Problem P = smallProblem({OFF, OFF, OFF, OFF, 1, OFF});
        P.g = {4, 4, 6};
        const auto r = P.residuals({0.5});
        ASSERT_EQ(r.size(), 3u);
        for (double v : r) EXPECT_NEAR(v, 0.0, 1e-15);
    }
    // range form, channels 2 .. 3 (from 1) with g = (1, 2): rho = (2/3 + 2)/5 = 8/15
    {
        Problem P = smallProblem({OFF, OFF, OFF, OFF, 2, OFF});
        P.gi = 1;
        P.gfirst = 2;
        P.glast = 3;
        P.g = {1, 2};
        const auto r = P.residuals({0.5});
        ASSERT_EQ(r.size(), 3u);
        EXPECT_NEAR(r[0], 2 * (2.0 / 15.0), 1e-15);
        EXPECT_NEAR(r[1], 2 * (-1.0 / 15.0), 1e-15);
        EXPECT_EQ(r[2], 0.0);
        EXPECT_NEAR(P.termSum(4), 4 * (4.0 + 1.0) / 225.0, 1e-15);
    }
}

TEST(ProfilefitResiduals, OverlapTerm)
{
    Problem P = smallProblem({OFF, OFF, OFF, OFF, OFF, 3});
    P.nA = 2;
    P.A = {{1, 0, 2}, {0, -1, 0}};
    const auto r = P.residuals({0.5});
    const double t = 2.0 / 3.0;
    const std::vector<double> want = {3 * t, 0, 6, 0, -3 * t, 0};
    ASSERT_EQ(r.size(), want.size());
    for (size_t i = 0; i < r.size(); ++i) EXPECT_NEAR(r[i], want[i], 1e-15) << i;

    // no known spectra: no residual and a zero term sum
    Problem Q = smallProblem({OFF, OFF, 1, OFF, OFF, 1});
    EXPECT_EQ(Q.residuals({0.5}).size(), 3u);
    EXPECT_EQ(Q.termSum(5), 0.0);
}

TEST(ProfilefitResiduals, BlocksFollowInTermOrder)
{
    // all six terms: block lengths n, s(b-a), n, n-2, n, n*nA, each in place
    Problem P = smallProblem({1, 1, 1, 1, 1, 1});
    P.d = 0.7;
    P.g = {1, 0, 1};
    P.nA = 1;
    P.A = {{1, 1, 1}};
    const auto r = P.residuals({0.5});
    ASSERT_EQ(r.size(), 3u + 6u + 3u + 1u + 3u + 3u);
    const double t = 2.0 / 3.0;
    EXPECT_NEAR(r[0], t - 0.7, 1e-15);  // term 0
    EXPECT_NEAR(r[9], t, 1e-15);  // term 2, channel 0
    EXPECT_NEAR(r[11], 1.0, 1e-15);  // term 2, channel 2
    EXPECT_NEAR(r[12], 1.0 / 3.0, 1e-15);  // term 3
    EXPECT_NEAR(r[17], t, 1e-15);  // term 5, channel 1
    EXPECT_NEAR(r[18], 1.0, 1e-15);  // term 5, channel 2
    double total = 0, sums = 0;
    for (double v : r) total += v * v;
    for (int i = 0; i < 6; ++i) sums += P.termSum(i);
    EXPECT_NEAR(sums, total, 1e-14);
}

TEST(ProfilefitResiduals, ScaleInvarianceForFreeCoefficients)
{
    Problem P = smallProblem({0.5, 1, 1, 1, OFF, OFF});
    P.fl = 1;
    P.d = 0.3;
    const auto r1 = P.residuals({1.0, 0.5});
    const auto r2 = P.residuals({2.0, 1.0});
    const auto r3 = P.residuals({-1.0, -0.5});
    ASSERT_EQ(r1.size(), r2.size());
    for (size_t i = 0; i < r1.size(); ++i) EXPECT_NEAR(r1[i], r2[i], 1e-15) << i;
    // term 1 (positions 3 .. 8) keeps its residuals; the norm term (9 .. 11) flips
    for (size_t i = 3; i < 9; ++i) EXPECT_NEAR(r3[i], r1[i], 1e-15) << i;
    for (size_t i = 9; i < 12; ++i) EXPECT_NEAR(r3[i], -r1[i], 1e-15) << i;
}

TEST(ProfilefitResiduals, Laenge)
{
    struct LCase {
        std::vector<double> W;
        int nA, expected;
    };
    // n = 10, s = 3, window 2 .. 6 (width 5)
    const std::vector<LCase> cases = {
        {{OFF, OFF, OFF, OFF, OFF, OFF}, 2, 0},      {{1, OFF, OFF, OFF, OFF, OFF}, 2, 10},
        {{OFF, 1, OFF, OFF, OFF, OFF}, 2, 15},       {{OFF, OFF, OFF, 0, OFF, OFF}, 2, 8},
        {{OFF, OFF, OFF, OFF, -0.25, OFF}, 2, 10},   {{OFF, OFF, OFF, OFF, OFF, 1}, 2, 20},
        {{OFF, OFF, OFF, OFF, OFF, 1}, 0, 0},        {{1, 1, 1, 1, 1, 1}, 2, 10 + 15 + 10 + 8 + 10 + 20},
        {{-0.5, -0.6, -0.49, OFF, OFF, OFF}, 2, 10},  // -0.5 is off, -0.49 on
    };
    for (const auto &c : cases) {
        std::vector<double> W = c.W;
        EXPECT_EQ(profilefit::Laenge(99, 10, 3, 2, 7, c.nA, W.data()), c.expected);
    }
}

TEST(ProfilefitResiduals, GeneticObjectiveIsFullSumOfSquares)
{
    Problem P = smallProblem({1, OFF, 2, OFF, OFF, OFF});
    P.d = 0.7;
    P.pack();
    int N = P.N(), p = 1;
    double x = 0.5;
    const double t = 2.0 / 3.0;
    const double want = 2 * (t - 0.7) * (t - 0.7) + 4 * (t * t + t * t + 1);
    EXPECT_NEAR(profilefit::optimGA(&N, &p, &x, P.ui.data(), P.ur.data()), want, 1e-14);
}

}  // namespace

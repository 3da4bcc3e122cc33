// The point test and the line test on the real solver, on the four-
// component model problem: true points pass, and whatever passes really is a
// nonnegative factorisation (checked with an independent inverse).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "afsray.h"
#include "e2e.h"
#include "model_problem.h"

using namespace afsray;

namespace {

constexpr double kFprec = 1e-10;
// A pass allows half a sum of squares of 10 fprec: no residual beyond
// sqrt(20 fprec).
const double kSlack = std::sqrt(20.0 * kFprec) + 1e-9;

struct SolverFixture : ::testing::Test {
    model::Problem mp;
    std::vector<int> ui;
    std::vector<double> ur;
    int N = 0, p = 9;
    void SetUp() override
    {
        std::srand(7);
        mp.parameterVectors(ui, ur, 1, -1e-12, -1e-12, kFprec);
        N = residualCount(mp.k, mp.n);
    }
    int test(const double x[3], double *t, double *F)
    {
        return IsGood4(x[0], x[1], x[2], mp.k, mp.n, t, &N, &p, ui.data(), ur.data(), 1, F);
    }
};

}  // namespace

TEST_F(SolverFixture, TruePointsPassAndTheirSolutionsAreFeasible)
{
    for (int j = 0; j < 4; ++j) {
        double x[3], t[9];
        mp.truePoint(j, x, t);
        // Start away from the true unknowns.
        for (int m = 0; m < 9; ++m) t[m] *= (m % 2 ? 1.08 : 0.93);
        double F = -1.0;
        ASSERT_EQ(test(x, t, &F), 1) << j;
        EXPECT_LE(F, 10 * kFprec);
        EXPECT_GE(mp.smallestRelativeEntry(x, t), -1e-12 - kSlack) << j;
        const int J = 4 * (mp.k + mp.n);
        EXPECT_EQ(ur[J + 2], x[0]);  // the point is stored for the residual function
        EXPECT_EQ(ur[J + 3], x[1]);
        EXPECT_EQ(ur[J + 5], x[2]);
    }
}

TEST_F(SolverFixture, PointsAlongARayPassOnlyWhenFeasible)
{
    // From the origin (no AFS point: the first column of C would have to come
    // from the first right singular vector alone) out to beyond the A bound.
    double x0[3], t0[9];
    mp.truePoint(2, x0, t0);
    int passed = 0, failed = 0;
    for (double f : {0.0, 0.2, 0.5, 0.8, 1.0, 1.1, 1.3, 2.0, 4.0}) {
        const double x[3] = {f * x0[0], f * x0[1], f * x0[2]};
        double t[9];
        for (int m = 0; m < 9; ++m) t[m] = t0[m];
        double F = 0.0;
        const int res = test(x, t, &F);
        if (res == 1) {
            ++passed;
            EXPECT_GE(mp.smallestRelativeEntry(x, t), -1e-12 - kSlack) << f;
        } else {
            ++failed;
        }
        if (f == 0.0) {
            EXPECT_EQ(res, 0);
        }
        if (f == 1.0) {
            EXPECT_EQ(res, 1);
        }
    }
    EXPECT_GT(passed, 0);
    EXPECT_GT(failed, 0);
}

TEST_F(SolverFixture, RatioExactlyAtTheBoundRunsTheSolver)
{
    double x[3], t[9];
    mp.truePoint(1, x, t);
    // Move the point along a row-0 direction until the smallest entry of
    // A's row 0 is negative, then set epsA so that m/M == epsA - 1e-14.
    const double y[3] = {3 * x[0], 3 * x[1], 3 * x[2]};
    double m = 0, M = 0;
    for (int j = 0; j < mp.n; ++j) {
        const double a = mp.R[0][j] + y[0] * mp.R[1][j] + y[1] * mp.R[2][j] + y[2] * mp.R[3][j];
        if (j == 0 || a < m) m = a;
        if (j == 0 || a > M) M = a;
    }
    ASSERT_LT(m, 0.0);
    ASSERT_GT(M, 0.0);
    const double ratio = m / M;
    double epsA = ratio + 1e-14;
    for (int i = 0; i < 100 && epsA - 1e-14 != ratio; ++i)
        epsA = std::nextafter(epsA, epsA - 1e-14 < ratio ? 1.0 : -1.0);
    ASSERT_EQ(epsA - 1e-14, ratio);
    const int J = 4 * (mp.k + mp.n);
    ur[J + 1] = epsA;
    double F = -1.0;
    EXPECT_NE(test(y, t, &F), -1);
    EXPECT_EQ(ur[J + 2], y[0]);
    EXPECT_GE(F, 0.0);
    // One step further is invalid.
    ur[J + 1] = std::nextafter(epsA, 1.0);
    if (ur[J + 1] - 1e-14 > ratio) {
        const double z[3] = {y[0], y[1], y[2]};
        EXPECT_EQ(test(z, t, &F), -1);
    }
}

TEST_F(SolverFixture, LineModeIgnoresTheRowTestAndLeavesThePointAlone)
{
    // Line-mode vectors at a true point with d = 0: the point itself passes.
    double x[3], t[12];
    mp.truePoint(3, x, t);
    const int J = 4 * (mp.k + mp.n);
    std::vector<int> ul(ui);
    ul[4] = kLineMode;
    ul.push_back(0);
    std::vector<double> rl(ur.begin(), ur.begin() + J + 5);
    rl.resize(J + 13, 0.0);
    for (int i = 0; i < 3; ++i) {
        t[9 + i] = x[i];
        rl[J + 6 + i] = x[i];
    }
    rl[J + 2] = rl[J + 3] = 0.125;
    int NL = lineResidualCount(mp.k, mp.n), pl = 12;
    double F = -1.0;
    // Coordinates far beyond the A bound: only their finiteness counts here.
    EXPECT_EQ(
        IsGood4(100 * x[0], 100 * x[1], 100 * x[2], mp.k, mp.n, t, &NL, &pl, ul.data(), rl.data(), 0, &F), 1);
    EXPECT_LE(F, 10 * kFprec);
    EXPECT_EQ(rl[J + 2], 0.125);
    EXPECT_EQ(rl[J + 3], 0.125);
    EXPECT_GE(mp.smallestRelativeEntry(&t[9], t), -1e-12 - kSlack);
}

TEST_F(SolverFixture, LineTestFindsFeasibleEndsAroundAnInteriorPoint)
{
    // The true points lie inside the AFS (all factors are at least 0.1 above
    // zero), so a segment of feasible points runs through each of them.
    e2e::InFolder folder;  // the line test logs into wrap/
    startRayData sr;
    allocateStartRayData(sr);
    double x[3], t[9];
    mp.truePoint(0, x, t);
    for (int i = 0; i < 3; ++i) sr.points[0][i] = x[i];
    for (int m = 0; m < 9; ++m) sr.unknowns[0][m] = t[m];
    const int J = 4 * (mp.k + mp.n);
    ur[J + 2] = ur[J + 3] = ur[J + 5] = 0.25;
    const std::vector<double> before = ur;
    int calls = 0, bisections = 0;
    const double boundprec = 0.01;
    ASSERT_EQ(LineAFS(mp.k, mp.n, 4, sr.points, boundprec, sr.unknowns, sr.E1, sr.E2, sr.F1, sr.F2, ui.data(),
                      ur.data(), &calls, &bisections, 0),
              0);
    EXPECT_EQ(ur, before);
    EXPECT_GT(calls, 0);
    EXPECT_GT(bisections, 0);
    EXPECT_LE(bisections, calls);
    double len1 = 0, len2 = 0, dot = 0;
    for (int i = 0; i < 3; ++i) {
        const double a = sr.E1[0][i] - x[i], b = sr.E2[0][i] - x[i];
        len1 += a * a;
        len2 += b * b;
        dot += a * b;
    }
    len1 = std::sqrt(len1);
    len2 = std::sqrt(len2);
    EXPECT_GT(len1, 10 * boundprec * 0.9);
    EXPECT_GT(len2, 0.0);
    if (len2 > 1e-6) {
        EXPECT_LT(dot / (len1 * len2), -0.9);  // the ends lie on either side
    }
    // Both ends with their unknowns are feasible factorisations.
    EXPECT_GE(mp.smallestRelativeEntry(sr.E1[0], sr.F1[0]), -1e-12 - kSlack);
    EXPECT_GE(mp.smallestRelativeEntry(sr.E2[0], sr.F2[0]), -1e-12 - kSlack);
    releaseStartRayData(sr);
}

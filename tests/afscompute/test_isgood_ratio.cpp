// Point-test dispatch and the ratio tests that need no solver.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "IsGood.h"

namespace {

// Parameters of a problem with the given first row of R (R(1, .) = R(2, .)
// = 0, so that the first row of A is R(0, .) at every point) and L given row
// by row (k = its length / 3).
struct Params {
    int k, n;
    std::vector<double> ur;
    int ui[9] = {1, 0, 64, 1000, 1, 0, 3, 3, 0};
    Params(const std::vector<double> &a0, double negA, double negC = -1e-12,
           std::vector<double> L = {1, 0, 0})
        : k(static_cast<int>(L.size() / 3)), n(static_cast<int>(a0.size())),
          ur(L.size() + 3 * a0.size() + 10, 0.0)
    {
        ui[0] = k;
        ui[1] = n;
        for (size_t i = 0; i < L.size(); ++i) ur[i] = L[i];
        for (int j = 0; j < n; ++j) ur[static_cast<size_t>(3 * k + 3 * j)] = a0[static_cast<size_t>(j)];
        const size_t J = static_cast<size_t>(3 * (k + n));
        ur[J] = negC;
        ur[J + 1] = negA;
        ur[J + 4] = 1e-10;
    }
    int test(int type, double x = 0, double y = 0, double *F = nullptr)
    {
        ui[4] = type;
        double t[6] = {0, 0, 0, 0, 0, 0};
        double f = -123;
        int N = 3 * k + 2 * n + 9, p = 4;
        const int r = IsGood(x, y, k, n, t, &N, &p, ui, ur.data(), 0, F ? F : &f);
        return r;
    }
};

}  // namespace

TEST(IsGood, OuterBoundRatioIncludingItsBound)
{
    const double negA = -1e-12;
    struct Case {
        double ratio;
        int result;
    } cases[] = {
        {0.5, 1}, {0.0, 1}, {negA - 1e-14, 1}, {-1.005e-12, 1}, {-1.02e-12, 0}, {negA - 2e-14, 0}, {-0.3, 0},
    };
    for (const auto &c : cases) {
        Params P({1.0, c.ratio, 2.0 * c.ratio > 1 ? 0.9 : 0.7}, negA);
        double F = -1;
        EXPECT_EQ(P.test(1, 0, 0, &F), c.result) << c.ratio;
        EXPECT_EQ(F, 1e-20);
    }
}

TEST(IsGood, InnerBoundRatioBranchesWithoutSolver)
{
    const double negA = -1e-12;
    struct Case {
        double amax, amin;
        int result;
    } cases[] = {
        {2.0, -1.0, 0},  // ratio negA - 0.5, a_min = -1
        {6.0, -3.0, -1},  // same ratio, a_min = -3
        {2.0, -3.0, -1},  // ratio negA - 1.5
        {1.0, -1.0 + 1e-12, 0},  // ratio just above negA - 1: the a_min rule decides
    };
    for (const auto &c : cases) {
        Params P({c.amax, c.amin}, negA);
        double F = -7;
        EXPECT_EQ(P.test(2, 0, 0, &F), c.result) << c.amin;
        EXPECT_EQ(F, -7);  // decided by the ratio: F not written
    }
}

TEST(IsGood, RuledOutPointsLeaveFAndParametersAlone)
{
    for (int type : {4, 8, 5}) {
        Params P({1.0, -0.2}, -1e-12);
        const std::vector<double> before = P.ur;
        double F = -7;
        EXPECT_EQ(P.test(type, 0, 0, &F), -1) << type;
        EXPECT_EQ(F, -7);
        EXPECT_EQ(P.ur, before);
    }
}

TEST(IsGood, NonFiniteAndDegenerateRows)
{
    // A non-finite coordinate is invalid for every type.
    for (int type : {1, 2, 3, 4, 5, 6, 7, 8, 9}) {
        Params P({1.0, 0.5}, -1e-12);
        EXPECT_EQ(P.test(type, 0, INFINITY), -1) << type;
        EXPECT_EQ(P.test(type, NAN, 0), -1) << type;
    }
    // A first row of A without a positive entry, or with a ratio that is not
    // a number, fails the ratio test of every type that has one.
    for (const std::vector<double> &row :
         {std::vector<double>{0.0, 0.0}, std::vector<double>{-1.0, -2.0}, std::vector<double>{NAN, 1.0}}) {
        Params P(row, -1e-12);
        EXPECT_EQ(P.test(1), 0);
        for (int type : {2, 4, 5, 8}) EXPECT_EQ(P.test(type), -1) << type;
    }
    // Types without a test pass, F untouched.
    for (int type : {3, 6, 7, 0, 12}) {
        Params P({1.0, -5.0}, -1e-12);
        double F = -7;
        EXPECT_EQ(P.test(type, 0, 0, &F), 1) << type;
        EXPECT_EQ(F, -7);
    }
}

TEST(IsGood, LockColumnRatioIsSignFree)
{
    // Point (0, 0), fixed point (1, 0): the column is L(., 2).
    auto ratio = [](std::vector<double> c) {
        std::vector<double> L;
        for (double v : c) {
            L.push_back(0.3);
            L.push_back(-0.7);
            L.push_back(v);
        }
        return isgood_detail::lockColumnRatio(0, 0, 1, 0, static_cast<int>(c.size()), L.data());
    };
    EXPECT_DOUBLE_EQ(ratio({-5, -1, -2}), 0.2);
    EXPECT_DOUBLE_EQ(ratio({-5, 3}), -0.6);
    EXPECT_DOUBLE_EQ(ratio({1, 4}), 0.25);
    EXPECT_DOUBLE_EQ(ratio({-1, 4}), -0.25);

    // Through a type-5 test: the column with c_min = -5 and c_max = 3 is
    // ruled out before any solver runs (F stays as it was).
    Params P({1.0, 0.5}, -1e-12, -1e-12, {0.0, 0.0, -5.0, 0.0, 0.0, 3.0});
    const size_t J = 3 * (2 + 2);
    P.ur[J + 5] = 1;  // fixed point (1, 0)
    P.ur[J + 6] = 0;
    double F = -7;
    EXPECT_EQ(P.test(5, 0, 0, &F), -1);
    EXPECT_EQ(F, -7);
    // At the fixed point the column is not defined: ruled out as well.
    EXPECT_EQ(P.test(5, 1, 0, &F), -1);
}

TEST(IsGood, LockColumnOnTheVerticalThroughTheFixedPoint)
{
    const std::vector<double> L = {1.0, 0.2, 0.1, 0.5, 1.5, -0.3, -0.4, 0.9, 0.2};
    // On x = f1x the column comes from the cross product; its ratio is the
    // limit of the ratios beside that line.
    const double at = isgood_detail::lockColumnRatio(1.0, 0.5, 1.0, 0.0, 3, L.data());
    ASSERT_TRUE(std::isfinite(at));
    for (double eps : {1e-7, -1e-7}) {
        const double near = isgood_detail::lockColumnRatio(1.0 + eps, 0.5, 1.0, 0.0, 3, L.data());
        EXPECT_NEAR(near, at, 1e-5);
    }
    // Away from that line both forms agree (the column is the same up to a
    // factor): the division form against the cross product by hand.
    const double x = 0.3, y = -0.4, fx = 1.0, fy = 0.2;
    const double cx = x * fy - y * fx, cy = y - fy, cz = fx - x;
    double lo = INFINITY, hi = -INFINITY;
    for (int j = 0; j < 3; ++j) {
        const double c = cx * L[3 * j] + cy * L[3 * j + 1] + cz * L[3 * j + 2];
        lo = std::fmin(lo, c);
        hi = std::fmax(hi, c);
    }
    const double byHand = std::fabs(lo) > std::fabs(hi) ? hi / lo : lo / hi;
    EXPECT_NEAR(isgood_detail::lockColumnRatio(x, y, fx, fy, 3, L.data()), byHand, 1e-14);
    // At the fixed point itself the column vanishes: no ratio.
    EXPECT_TRUE(std::isnan(isgood_detail::lockColumnRatio(1.0, 0.0, 1.0, 0.0, 3, L.data())));
}

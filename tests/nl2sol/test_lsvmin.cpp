// Smallest-singular-value estimate.  Its generator state lives for the whole
// process, so these tests have a binary of their own, and the test that
// follows the generator from its start value comes first.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <vector>

#include "kernel_test_util.h"
#include "nl2sol.h"

namespace {

using namespace ktest;

// The documented generator, followed independently of the solver.
struct Generator {
    int ix = 2;
    double next()
    {
        ix = (3432 * ix) % 9973;
        return 0.5 * (1.0 + ix / 9973.0);
    }
};

// Expected estimate for L = [[2, 0], [1, 1]] given the two sizes b1 (row 2)
// and b2 (row 1): row 2 is a tie and takes +b1, so x = (b1, b1) after the
// update; row 1 then takes the sign that makes |2 x1| + 0 larger, which is
// x1 = (-b2 - b1) / 2.  Then x is normalised and y = L^-1 x.
void expected2x2(double b1, double b2, std::vector<double> &x, std::vector<double> &y, double &est)
{
    x = {(-b2 - b1) / 2.0, b1};
    const double nx = std::hypot(x[0], x[1]);
    x[0] /= nx;
    x[1] /= nx;
    y = {x[0] / 2.0, x[1] - x[0] / 2.0};
    est = 1.0 / std::hypot(y[0], y[1]);
}

TEST(SmallestSingularValue, FollowsTheProcessWideGeneratorFromItsStart)
{
    std::vector<double> L{2.0, 1.0, 1.0};
    int p = 2;
    Generator gen;
    for (int call = 0; call < 3; ++call) {
        const double b1 = gen.next(), b2 = gen.next();
        std::vector<double> ex, ey;
        double eest;
        expected2x2(b1, b2, ex, ey, eest);
        std::vector<double> x(2), y(2);
        const double est = lsvmin_(&p, L.data(), x.data(), y.data());
        EXPECT_NEAR(est, eest, 1e-15) << "call " << call;
        EXPECT_NEAR(x[0], ex[0], 1e-15);
        EXPECT_NEAR(x[1], ex[1], 1e-15);
        EXPECT_NEAR(y[0], ey[0], 1e-15);
        EXPECT_NEAR(y[1], ey[1], 1e-15);
    }
    // The first two calls differ: the estimate depends on the earlier calls.
    Generator g2;
    double b[4];
    for (double &v : b) v = g2.next();
    std::vector<double> x, y;
    double e1, e2;
    expected2x2(b[0], b[1], x, y, e1);
    expected2x2(b[2], b[3], x, y, e2);
    EXPECT_NE(e1, e2);
}

// Singular values of a small dense matrix by cyclic Jacobi on A^T A.
std::vector<double> singularValues(const Dense &a)
{
    const int n = static_cast<int>(a.size());
    Dense m = mul(transpose(a), a);
    for (int sweep = 0; sweep < 100; ++sweep) {
        double off = 0;
        for (int i = 0; i < n; ++i)
            for (int j = i + 1; j < n; ++j) off += m[i][j] * m[i][j];
        if (off < 1e-30) break;
        for (int p = 0; p < n; ++p)
            for (int q = p + 1; q < n; ++q) {
                if (m[p][q] == 0.0) continue;
                const double theta = (m[q][q] - m[p][p]) / (2 * m[p][q]);
                const double t = (theta >= 0 ? 1 : -1) / (std::fabs(theta) + std::sqrt(theta * theta + 1));
                const double c = 1 / std::sqrt(t * t + 1), s = t * c;
                for (int k = 0; k < n; ++k) {
                    const double mkp = m[k][p], mkq = m[k][q];
                    m[k][p] = c * mkp - s * mkq;
                    m[k][q] = s * mkp + c * mkq;
                }
                for (int k = 0; k < n; ++k) {
                    const double mpk = m[p][k], mqk = m[q][k];
                    m[p][k] = c * mpk - s * mqk;
                    m[q][k] = s * mpk + c * mqk;
                }
            }
    }
    std::vector<double> sv(n);
    for (int i = 0; i < n; ++i) sv[i] = std::sqrt(std::fmax(0.0, m[i][i]));
    std::sort(sv.begin(), sv.end());
    return sv;
}

TEST(SmallestSingularValue, IsAnUpperEstimateOfTheTrueValue)
{
    Lcg g(17);
    for (int trial = 0; trial < 30; ++trial) {
        int p = 1 + trial % 7;
        std::vector<double> L = randomLower(g, p);
        if (trial % 3 == 0) {
            // Nearly singular: one small diagonal entry.
            L[pk(p, p)] = 1e-6;
        }
        const std::vector<double> sv = singularValues(lowerOf(L, p));
        std::vector<double> x(p), y(p);
        const double est = lsvmin_(&p, L.data(), x.data(), y.data());
        EXPECT_GE(est, sv.front() * (1 - 1e-9)) << "p " << p;
        EXPECT_LE(est, sv.back() * (1 + 1e-12)) << "p " << p;
        double nx = 0;
        for (double v : x) nx += v * v;
        EXPECT_NEAR(nx, 1.0, 1e-14);
        EXPECT_LT(maxAbsDiff(mulv(lowerOf(L, p), y), x), 1e-9 * (1 + 1 / sv.front()));
        EXPECT_NEAR(est, 1.0 / std::sqrt(std::inner_product(y.begin(), y.end(), y.begin(), 0.0)),
                    1e-12 * est);
    }
}

TEST(SmallestSingularValue, ZeroDiagonalGivesZero)
{
    std::vector<double> L{1.0, 2.0, 0.0, 3.0, 4.0, 5.0};
    std::vector<double> x(3, 7.0), y(3, 9.0);
    int p = 3;
    EXPECT_EQ(lsvmin_(&p, L.data(), x.data(), y.data()), 0.0);
    EXPECT_EQ(x, (std::vector<double>(3, 0.0)));
}

}  // namespace

// Residual functions, smallest entries and start rows of the lock modes.
#include "test_solver_fixtures.h"

#include "ExpertMode.h"
#include "ExpertMode2.h"
#include "IsGood.h"
#include "SolverStage.h"
#include "afscompute.h"
#include "optimMS.h"

namespace {

const std::vector<std::vector<double>> kL = {{1, 0.2, 0.3}, {1, 0.5, -0.1}, {0.5, 0.1, 0.4}};
const std::vector<std::vector<double>> kR = {{1, 1, 1, 2}, {0.5, -2, 0, 1}, {0, 0.5, -1.5, 1}};
const int k = 3, n = 4, J = 3 * (k + n);

// Independent residuals of C (row by row, all columns), A (column by
// column, all rows) and the identity for a T.
std::vector<double> fullExpected(const afstest::M3 &T, double tC, double tA)
{
    const afstest::M3 Ti = afstest::inverse3(T);
    std::vector<double> e(3 * (k + n + 3), 0.0);
    for (int i = 0; i < 3; ++i) {
        double mc = 1e-10, ma = 1e-10;
        std::vector<double> C(k), A(n);
        for (int j = 0; j < k; ++j) {
            C[j] = kL[j][0] * Ti[0][i] + kL[j][1] * Ti[1][i] + kL[j][2] * Ti[2][i];
            mc = std::fmax(mc, C[j]);
        }
        for (int j = 0; j < n; ++j) {
            A[j] = T[i][0] * kR[0][j] + T[i][1] * kR[1][j] + T[i][2] * kR[2][j];
            ma = std::fmax(ma, A[j]);
        }
        for (int j = 0; j < k; ++j) e[3 * j + i] = std::fmin(0.0, C[j] / mc - tC);
        for (int j = 0; j < n; ++j) e[3 * k + 3 * j + i] = std::fmin(0.0, A[j] / ma - tA);
    }
    return e;
}

}  // namespace

TEST(LockResiduals, StartFactorisationResidualsAndSmallestEntries)
{
    auto ur = afstest::threeComponentUrparm(kL, kR, 0.01, 0.02, 1e-10);
    ur[J + 5] = 0.3;
    ur[J + 6] = 0.1;  // F
    ur[J + 7] = -0.4;
    ur[J + 8] = 0.9;  // G
    int N = 3 * (k + n + 3), nf = 1;
    std::vector<double> r(N);
    {
        // Lock mode 1: rows (1, f1, f2), (1, x0, x1), (1, x2, x3).
        int ui[9] = {k, n, 0, 0, 5, 0, 3, 0, 0}, p = 4;
        std::vector<double> x = {-0.4, 0.9, 0.8, -0.2};
        const afstest::M3 T = {{1, 0.3, 0.1}, {1, -0.4, 0.9}, {1, 0.8, -0.2}};
        optimNMFExpert(&N, &p, x.data(), &nf, r.data(), ui, ur.data(), dummy);
        auto e = fullExpected(T, 0.01, 0.02);
        for (int i = 0; i < J; ++i) EXPECT_NEAR(r[i], e[i], 1e-12) << i;
        for (int i = J; i < N; ++i) EXPECT_NEAR(r[i], 0.0, 1e-12) << i;
        EXPECT_NEAR(MiMiNMFExpert(&N, &p, x.data(), ui, ur.data()), afstest::smallestRelative(kL, kR, T),
                    1e-12);
    }
    {
        // Lock mode 2: rows (1, f1, f2), (1, g1, g2), (1, x0, x1).
        int ui[9] = {k, n, 0, 0, 8, 0, 3, 0, 0}, p = 2;
        std::vector<double> x = {0.8, -0.2};
        const afstest::M3 T = {{1, 0.3, 0.1}, {1, -0.4, 0.9}, {1, 0.8, -0.2}};
        optimNMFExpert2(&N, &p, x.data(), &nf, r.data(), ui, ur.data(), dummy);
        auto e = fullExpected(T, 0.01, 0.02);
        for (int i = 0; i < J; ++i) EXPECT_NEAR(r[i], e[i], 1e-12) << i;
        EXPECT_NEAR(MiMiNMFExpert2(&N, &p, x.data(), ui, ur.data()), afstest::smallestRelative(kL, kR, T),
                    1e-12);
        // A singular T (free row equal to F) gives finite residuals.
        std::vector<double> xs = {0.3, 0.1};
        optimNMFExpert2(&N, &p, xs.data(), &nf, r.data(), ui, ur.data(), dummy);
        for (double v : r) EXPECT_TRUE(std::isfinite(v));
    }
}

TEST(LockResiduals, PointResidualOfLockModeOne)
{
    // Point P = (0.8, -0.2), F = (0.3, 0.1), free row (u0, u1) = (-0.4, 0.9).
    auto ur = afstest::threeComponentUrparm(kL, kR, -1e-12, -1e-12, 1e-10);
    ur[J + 2] = 0.8;
    ur[J + 3] = -0.2;
    ur[J + 5] = 0.3;
    ur[J + 6] = 0.1;
    int ui[9] = {k, n, 62, 0, 5, 0, 3, 3, 0};
    int N = 2 * k + n + 9, p = 2, nf = 1;
    std::vector<double> u = {-0.4, 0.9}, r(N);
    optimExpert(&N, &p, u.data(), &nf, r.data(), ui, ur.data(), dummy);
    const afstest::M3 T = {{1, 0.8, -0.2}, {1, 0.3, 0.1}, {1, -0.4, 0.9}};
    auto e = fullExpected(T, -1e-12, -1e-12);
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < k; ++j) EXPECT_NEAR(r[i * k + j], e[3 * j + i], 1e-12);
    for (int j = 0; j < n; ++j) EXPECT_NEAR(r[2 * k + j], e[3 * k + 3 * j + 2], 1e-12);
    for (int i = 2 * k + n; i < N; ++i) EXPECT_NEAR(r[i], 0.0, 1e-12);
}

TEST(LockResiduals, TypeEightEvaluatesTheFixedTransformation)
{
    // The point and both locked points fix T; the test passes exactly when
    // the full sum of squares is at most 10 funcprec, and t is not touched.
    auto ur = afstest::threeComponentUrparm(kL, kR, -1e-12, -1e-12, 1e-10);
    ur[J + 5] = 0.3;
    ur[J + 6] = 0.1;
    ur[J + 7] = -0.4;
    ur[J + 8] = 0.9;
    int ui[9] = {k, n, 62, 0, 8, 0, 3, 3, 0};
    int N = 3 * k + 3 * n + 9, p = 2;
    std::vector<double> t = {5, 6};
    double F = -1;
    const int res =
        IsGoodSolverStage(8, 0.8, -0.2, k, n, t.data(), &N, &p, ui, ur.data(), 0, &F, nullptr, nullptr);
    const afstest::M3 T = {{1, 0.8, -0.2}, {1, 0.3, 0.1}, {1, -0.4, 0.9}};
    auto e = fullExpected(T, -1e-12, -1e-12);
    double want = 0;
    for (double v : e) want += v * v;
    EXPECT_NEAR(F, want, 1e-12);
    EXPECT_EQ(res, 0);
    EXPECT_EQ(t[0], 5);
    EXPECT_EQ(t[1], 6);

    // With L = T and R = T^-1 for T = [[1,0,0],[1,1,0],[1,0,1]] (point (0, 0),
    // F = (1, 0), G = (0, 1)) both factors are the identity: F = 0, pass.
    const std::vector<std::vector<double>> L2 = {{1, 0, 0}, {1, 1, 0}, {1, 0, 1}};
    const std::vector<std::vector<double>> R2 = {{1, 0, 0}, {-1, 1, 0}, {-1, 0, 1}};
    auto u2 = afstest::threeComponentUrparm(L2, R2, -1e-12, -1e-12, 1e-10);
    const int J2 = 3 * (3 + 3);
    u2[J2 + 5] = 1;
    u2[J2 + 6] = 0;
    u2[J2 + 7] = 0;
    u2[J2 + 8] = 1;
    int ui2[9] = {3, 3, 62, 0, 8, 0, 3, 3, 0};
    int N2 = 27;
    EXPECT_EQ(IsGoodSolverStage(8, 0, 0, 3, 3, t.data(), &N2, &p, ui2, u2.data(), 0, &F, nullptr, nullptr),
              1);
    EXPECT_NEAR(F, 0.0, 1e-20);
}

TEST(LockResiduals, TypeEightBoundIsInclusiveOnTheFullSum)
{
    // The full sum of squares S at a fixed T, independently computed; with
    // 10 funcprec equal to the value the point passes, with the next smaller
    // funcprec it fails.
    auto ur = afstest::threeComponentUrparm(kL, kR, -1e-12, -1e-12, 1e-10);
    ur[J + 5] = 0.3;
    ur[J + 6] = 0.1;
    ur[J + 7] = -0.4;
    ur[J + 8] = 0.9;
    const afstest::M3 T = {{1, 0.8, -0.2}, {1, 0.3, 0.1}, {1, -0.4, 0.9}};
    double S = 0;
    for (double v : fullExpected(T, -1e-12, -1e-12)) S += v * v;
    int ui[9] = {k, n, 62, 0, 8, 0, 3, 3, 0};
    int N = 3 * k + 3 * n + 9, p = 2;
    std::vector<double> t = {0, 0};
    // The value is the full sum up to rounding; the bound is then placed on
    // the value itself, so that it is hit to the last bit.
    double F = -1;
    ur[J + 4] = 1.0;
    IsGoodSolverStage(8, 0.8, -0.2, k, n, t.data(), &N, &p, ui, ur.data(), 0, &F, nullptr, nullptr);
    ASSERT_NEAR(F, S, 1e-12 * S);
    // The smallest funcprec whose tenfold is the value.
    double fp = F / 10;
    while (10.0 * fp < F) fp = std::nextafter(fp, 1.0);
    while (10.0 * std::nextafter(fp, 0.0) >= F) fp = std::nextafter(fp, 0.0);
    ASSERT_EQ(10.0 * fp, F);
    ur[J + 4] = fp;
    EXPECT_EQ(IsGoodSolverStage(8, 0.8, -0.2, k, n, t.data(), &N, &p, ui, ur.data(), 0, &F, nullptr, nullptr),
              1);
    ur[J + 4] = std::nextafter(fp, 0.0);
    EXPECT_EQ(IsGoodSolverStage(8, 0.8, -0.2, k, n, t.data(), &N, &p, ui, ur.data(), 0, &F, nullptr, nullptr),
              0);
}

TEST(LockResiduals, StartRowTies)
{
    Matrix T = isMatrix(3, 3);
    auto set = [&](std::vector<std::vector<double>> rows) {
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) T[i][j] = rows[i][j];
    };
    set({{1, 0, 0}, {1, 1, 0}, {1, 5, 5}});
    EXPECT_EQ(lockedRow(T, 0.1, 0), 0);
    EXPECT_EQ(lockedRow(T, 0.9, 0), 1);
    EXPECT_EQ(lockedRow(T, 5, 4), 2);
    // rows 0 and 1 equally near and nearer than row 2: row 2 all the same
    EXPECT_EQ(lockedRow(T, 0.5, 0), 2);
    // rows 0 and 2 equally near, row 1 farther: row 2
    set({{1, 0, 0}, {1, 9, 9}, {1, 1, 0}});
    EXPECT_EQ(lockedRow(T, 0.5, 0), 2);
    clearMatrix(T, 3);
}

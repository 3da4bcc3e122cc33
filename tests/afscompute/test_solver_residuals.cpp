// Residual function of a point, the 3 x 3 pseudo-inverse and the objective
// selector, against hand-computed values.
#include "test_solver_fixtures.h"

#include <cstdlib>

#include "ExpertMode.h"
#include "ExpertMode2.h"
#include "IsGood.h"
#include "LineAFS.h"
#include "NMF.h"
#include "optimGA.h"
#include "optimMS.h"

using afstest::threeComponentUrparm;

namespace {

// T = [[1, 0, 0], [1, 1, 0], [1, 0, 1]] (point (0, 0), t = (1, 0, 0, 1)) has
// T^-1 = [[1, 0, 0], [-1, 1, 0], [-1, 0, 1]], so C = (L0 - L1 - L2, L1, L2)
// and rows 1 and 2 of A are R0 + R1 and R0 + R2.
const std::vector<std::vector<double>> kL = {{1, 0.2, 0.3}, {1, 0.5, -0.1}};
const std::vector<std::vector<double>> kR = {{1, 1, 1}, {0.5, -2, 0}, {0, 0.5, -1.5}};

struct msCase {
    std::vector<double> r;
    int N;
};

msCase evalMS(const std::vector<std::vector<double>> &L, std::vector<double> t, double x = 0, double y = 0)
{
    const int k = static_cast<int>(L.size()), n = 3;
    auto ur = threeComponentUrparm(L, kR, -1e-12, -1e-12, 1e-10);
    ur[3 * (k + n) + 2] = x;
    ur[3 * (k + n) + 3] = y;
    int ui[9] = {k, n, 0, 0, 4, 0, 3, 3, 0};
    msCase c;
    c.N = 3 * k + 2 * n + 9;
    c.r.assign(c.N, -7.0);
    int p = 4, nf = 1;
    optimMS(&c.N, &p, t.data(), &nf, c.r.data(), ui, ur.data(), dummy);
    return c;
}

}  // namespace

TEST(SolverResiduals, OptimMSHandComputedNegativeParts)
{
    msCase c = evalMS(kL, {1, 0, 0, 1});
    ASSERT_EQ(c.N, 21);
    std::vector<double> expect(21, 0.0);
    // C column 2 = (0.3, -0.1), maximum 0.3: relative -1/3 at spectrum 1.
    expect[3 * 1 + 2] = -1.0 / 3 + 1e-12;
    // A row 1 = (1.5, -1, 1): relative -2/3 at channel 1 (index 6 + 2).
    expect[6 + 2 * 1 + 0] = -2.0 / 3 + 1e-12;
    // A row 2 = (1, 1.5, -0.5): relative -1/3 at channel 2 (index 6 + 5).
    expect[6 + 2 * 2 + 1] = -1.0 / 3 + 1e-12;
    for (int i = 0; i < 21; ++i) EXPECT_NEAR(c.r[i], expect[i], 1e-14) << "residual " << i;
}

TEST(SolverResiduals, OptimMSFeasiblePointGivesZeros)
{
    // C = (0.5, 0.2, 0.3) and (0.4, 0.5, 0.1); with R' nonnegative rows.
    const std::vector<std::vector<double>> L = {{1, 0.2, 0.3}, {1, 0.5, 0.1}};
    auto ur = threeComponentUrparm(L, {{1, 1, 1}, {0.5, 2, 0}, {0, 0.5, 1.5}}, -1e-12, -1e-12, 1e-10);
    int ui[9] = {2, 3, 0, 0, 4, 0, 3, 3, 0};
    int N = 21, p = 4, nf = 1;
    std::vector<double> r(N, 5.0), t = {1, 0, 0, 1};
    optimMS(&N, &p, t.data(), &nf, r.data(), ui, ur.data(), dummy);
    for (int i = 0; i < N; ++i) EXPECT_NEAR(r[i], 0.0, 1e-15) << i;
}

TEST(SolverResiduals, OptimMSWholeNegativeColumnIsScaledByTheFloor)
{
    // Column 2 of C = L(., 2) = (-0.1, -0.2): its maximum is replaced by 1e-10.
    msCase c = evalMS({{1, 0.2, -0.1}, {1, 0.5, -0.2}}, {1, 0, 0, 1});
    EXPECT_NEAR(c.r[2], -1e9, 1e-3);
    EXPECT_NEAR(c.r[5], -2e9, 1e-3);
}

TEST(SolverResiduals, OptimMSSingularTLeavesIdentityResiduals)
{
    // Rows 1 and 2 equal: T^+ T is a projection of rank 2, so the nine
    // identity residuals have a sum of squares of exactly 1.
    msCase c = evalMS(kL, {1, 1, 0, 0}, 0.3, 0.2);
    double s = 0;
    for (int i = 12; i < 21; ++i) s += c.r[i] * c.r[i];
    EXPECT_NEAR(s, 1.0, 1e-12);
    for (double v : c.r) EXPECT_TRUE(std::isfinite(v));
}

TEST(SolverResiduals, Pinv3AgreesWithThePseudoInverse)
{
    srand(11);
    auto check = [](const std::vector<double> &t) {
        double Ti[9];
        pinv3(t.data(), Ti);
        double a[9], x[9];
        for (int i = 0; i < 9; ++i) a[i] = t[i];
        double *A[3] = {a, a + 3, a + 6}, *X[3] = {x, x + 3, x + 6};
        pinv(A, 3, 3, X);
        double scale = 0;
        for (double v : x) scale = std::fmax(scale, std::fabs(v));
        for (int i = 0; i < 9; ++i) EXPECT_NEAR(Ti[i], x[i], 1e-9 * (1 + scale)) << i;
    };
    for (int rep = 0; rep < 50; ++rep) {
        std::vector<double> t(9);
        for (double &v : t) v = 4.0 * rand() / RAND_MAX - 2.0;
        t[0] = t[3] = t[6] = 1.0;
        check(t);
    }
    check({1, 1, 0, 1, 1, 0, 1, 0, 1});  // singular: the SVD path
    check({1, 1, 0, 1, 1 + 1e-12, 0, 1, 0, 1});  // ill-conditioned
    check({0, 0, 0, 0, 0, 0, 0, 0, 0});  // zero matrix
}

TEST(SolverResiduals, SelectorPicksTheResidualOfTheType)
{
    // One urparm that serves every residual function (three components,
    // fixed points at J + 5 ...): the selector must return the full sum of
    // squares of the function its type names.
    const int k = 2, n = 3, J = 3 * (k + n);
    auto ur = threeComponentUrparm(kL, kR, -1e-12, -1e-12, 1e-10);
    ur[J + 2] = 0.1;
    ur[J + 3] = -0.2;
    ur[J + 5] = 0.4;
    ur[J + 6] = 0.3;
    ur[J + 7] = -0.5;
    ur[J + 8] = 0.2;
    ur[J + 9] = 0.7;
    std::vector<double> x = {0.9, -0.4, 0.3, 1.2, 0.2, 0.1};
    auto direct = [&](residualFunction f, int N, int p, int *ui) {
        std::vector<double> r(N);
        int nf = 1;
        f(&N, &p, x.data(), &nf, r.data(), ui, ur.data(), dummy);
        double s = 0;
        for (double v : r) s += v * v;
        return s;
    };
    struct row {
        int type;
        residualFunction f;
        int N, p;
    };
    const row rows[] = {
        {1, optimMS, 3 * k + 2 * n + 9, 4},       {2, optimMS, 3 * k + 2 * n + 9, 4},
        {3, optimMS, 3 * k + 2 * n + 9, 4},       {4, optimMS, 3 * k + 2 * n + 9, 4},
        {0, optimNMF, 9 + 3 * (k + n), 6},        {5, optimNMFExpert, 3 * (k + n + 3), 4},
        {8, optimNMFExpert2, 3 * (k + n + 3), 2}, {9, optimLine, J + 11, 6},
    };
    for (const row &c : rows) {
        int ui[9] = {k, n, 0, 0, c.type, 0, 3, 3, 0};
        int N = c.N, p = c.p;
        const double want = direct(c.f, c.N, c.p, ui);
        EXPECT_GT(want, 0.0) << c.type;
        EXPECT_DOUBLE_EQ(optimGA(&N, &p, x.data(), ui, ur.data()), want) << "type " << c.type;
    }
}

TEST(SolverResiduals, SettingsRoutineClearsAndSetsTolerance)
{
    std::vector<int> IV(64, 77);
    std::vector<double> V(500, 3.5);
    mydfault(64, 500, IV.data(), V.data(), 2.5e-9);
    EXPECT_EQ(IV[0], 12);  // settings supplied
    EXPECT_EQ(IV[20], 0);  // no printed output
    EXPECT_EQ(IV[16], 750);  // evaluation limit
    EXPECT_EQ(IV[17], 500);  // iteration limit
    EXPECT_EQ(V[30], 2.5e-9);  // absolute function tolerance
    EXPECT_EQ(IV[63], 0);
    EXPECT_EQ(V[499], 0.0);
    EXPECT_EQ(V[9], 0.0);
}

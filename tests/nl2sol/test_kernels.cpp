// Vector kernels and packed-triangle routines.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "kernel_test_util.h"
#include "nl2sol.h"

namespace {

using namespace ktest;

double dot(std::vector<double> x, std::vector<double> y)
{
    int n = static_cast<int>(x.size());
    return dotprd_(&n, x.data(), y.data());
}
double norm(std::vector<double> x)
{
    int n = static_cast<int>(x.size());
    return v2norm_(&n, x.data());
}

TEST(DotProduct, SkipsOnlyProductsThatWouldUnderflow)
{
    struct Case {
        std::vector<double> x, y;
        double expected;
    };
    const Case cases[] = {
        {{1, 2, 3}, {4, -5, 6}, 12.0},
        {{1e-200, 1e-200}, {1e-200, 1e-200}, 0.0},  // every product underflows
        {{1e-200, 2.0}, {1e-200, 3.0}, 6.0},  // the tiny term is dropped
        {{1e-19}, {1e-19}, 1e-38},  // above sqrt(tiny)^2: kept
        {{1e-10}, {1e-30}, 0.0},  // product below tiny: dropped
        {{1e-30}, {5.0}, 1e-30 * 5.0},  // one large factor: kept
        {{1e-30}, {0.5}, 1e-30 * 0.5},  // still above tiny: kept
        {{0.5, 0.25}, {0.5, 0.25}, 0.3125},
        {{}, {}, 0.0},
    };
    for (const Case &c : cases) EXPECT_EQ(dot(c.x, c.y), c.expected);
    // Non-finite values are never hidden by the underflow guard.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_TRUE(std::isnan(dot({nan}, {1e-30})));
    EXPECT_TRUE(std::isnan(dot({1e-30, 1.0}, {nan, 1.0})));
    EXPECT_EQ(dot({inf, 1.0}, {1e-30, 1.0}), inf);
    // Zero factors: nothing added beside a finite partner, NaN beside inf or NaN.
    EXPECT_EQ(dot({0.0, 2.0, 0.0}, {5.0, 3.0, -1e-300}), 6.0);
    EXPECT_EQ(dot({3.0, -0.0}, {-2.0, 7.0}), -6.0);
    EXPECT_TRUE(std::isnan(dot({0.0, 1.0}, {inf, 1.0})));
    EXPECT_TRUE(std::isnan(dot({1.0, nan}, {1.0, 0.0})));
    int zero = 0, neg = -2;
    double a = 1.0;
    EXPECT_EQ(dotprd_(&zero, &a, &a), 0.0);
    EXPECT_EQ(dotprd_(&neg, &a, &a), 0.0);
}

TEST(Norm, ScaledEuclideanNorm)
{
    EXPECT_DOUBLE_EQ(norm({3, 4}), 5.0);
    EXPECT_DOUBLE_EQ(norm({0, 0, -3, 0, 4}), 5.0);
    EXPECT_DOUBLE_EQ(norm({3e200, 4e200}), 5e200);  // no overflow
    EXPECT_DOUBLE_EQ(norm({3e-200, -4e-200}), 5e-200);  // no underflow
    EXPECT_DOUBLE_EQ(norm({1, 2, 2, 4}), 5.0);
    EXPECT_EQ(norm({1.0, 1e-30}), 1.0);  // negligible ratio adds nothing
    EXPECT_EQ(norm({1e-30, 1.0}), 1.0);  // an old scale that became negligible is dropped
    EXPECT_EQ(norm({0, 0, 0}), 0.0);
    // A non-finite entry anywhere makes the norm non-finite.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_TRUE(std::isnan(norm({1.0, nan, 2.0})));
    EXPECT_TRUE(std::isnan(norm({nan, 1.0})));
    EXPECT_TRUE(std::isnan(norm({inf, nan})));
    EXPECT_EQ(norm({1.0, inf, 2.0}), inf);
    EXPECT_EQ(norm({inf, 1.0}), inf);
    EXPECT_EQ(norm({}), 0.0);
    Lcg g(5);
    std::vector<double> x = g.vec(9);
    double s = 0;
    for (double v : x) s += v * v;
    EXPECT_NEAR(norm(x), std::sqrt(s), 1e-15);
}

TEST(RelativeDistance, HandValuesAndZeroDenominator)
{
    std::vector<double> d{1, 2, 0.5}, x{1, -1, 4}, x0{1.5, -1, 0};
    int p = 3;
    // max |d (x - x0)| = max(0.5, 0, 2) = 2; max d (|x| + |x0|) = max(2.5, 4, 2) = 4
    EXPECT_DOUBLE_EQ(reldst_(&p, d.data(), x.data(), x0.data()), 0.5);
    std::vector<double> z{0, 0, 0};
    EXPECT_EQ(reldst_(&p, d.data(), z.data(), z.data()), 0.0);
    int p0 = 0;
    EXPECT_EQ(reldst_(&p0, d.data(), x.data(), x0.data()), 0.0);
}

TEST(PackedKernels, SymmetricTimesVector)
{
    Lcg g(11);
    for (int n : {1, 2, 5}) {
        std::vector<double> S = g.vec(n * (n + 1) / 2), x = g.vec(n), y(n);
        slvmul_(&n, y.data(), S.data(), x.data());
        EXPECT_LT(maxAbsDiff(y, mulv(symOf(S, n), x)), 1e-14) << n;
    }
}

TEST(PackedKernels, TriangularSolvesIncludingInPlace)
{
    Lcg g(7);
    for (int n : {1, 3, 6}) {
        std::vector<double> L = randomLower(g, n), b = g.vec(n), x(n);
        const Dense Ld = lowerOf(L, n);
        livmul_(&n, x.data(), L.data(), b.data());
        EXPECT_LT(maxAbsDiff(mulv(Ld, x), b), 1e-13) << n;
        std::vector<double> inplace = b;
        livmul_(&n, inplace.data(), L.data(), inplace.data());
        EXPECT_EQ(inplace, x);

        litvmu_(&n, x.data(), L.data(), b.data());
        EXPECT_LT(maxAbsDiff(mulv(transpose(Ld), x), b), 1e-13) << n;
        inplace = b;
        litvmu_(&n, inplace.data(), L.data(), inplace.data());
        EXPECT_EQ(inplace, x);
    }
}

TEST(PackedKernels, TriangularSolvesSkipZeroComponents)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    int n = 3;
    // L x = y with y = (0, 0, 6): the leading zeros give zeros without a
    // division, so the unused L(1, 1) = 0 and the NaN in row 2 do no harm.
    std::vector<double> L{0.0, nan, nan, 1.0, 1.0, 2.0};
    std::vector<double> y{0.0, 0.0, 6.0}, x(3, -1.0);
    livmul_(&n, x.data(), L.data(), y.data());
    EXPECT_EQ(x, (std::vector<double>{0.0, 0.0, 3.0}));
    // L^T x = y with a zero component in the back substitution: the NaN in
    // row 2 (columns 1) is never touched because x(2) = 0.
    std::vector<double> M{1.0, nan, 2.0, 1.0, 0.0, 4.0};
    std::vector<double> z{3.0, 0.0, 8.0};
    litvmu_(&n, x.data(), M.data(), z.data());
    // x3 = 2; x2 = (0 - 0 * 2) / 2 = 0; x1 = (3 - 1 * 2 - nan * 0 skipped) / 1 = 1
    EXPECT_EQ(x, (std::vector<double>{1.0, 0.0, 2.0}));
}

TEST(PackedKernels, CholeskyFactor)
{
    Lcg g(3);
    const int n = 5;
    std::vector<double> Lt = randomLower(g, n);
    const Dense Ld = lowerOf(Lt, n);
    const std::vector<double> A = packLower(mul(Ld, transpose(Ld)));
    int nn = n, one = 1, irc = -1;
    std::vector<double> L(A.size());
    lsqrt_(&one, &nn, L.data(), const_cast<double *>(A.data()), &irc);
    ASSERT_EQ(irc, 0);
    const Dense F = lowerOf(L, n);
    EXPECT_LT(maxAbsDiff(mul(F, transpose(F)), symOf(A, n)), 1e-13);
    for (int i = 0; i < n; ++i) EXPECT_GT(F[i][i], 0.0);

    // In place, and continued from a later row on top of finished rows.
    std::vector<double> inplace = A;
    lsqrt_(&one, &nn, inplace.data(), inplace.data(), &irc);
    EXPECT_EQ(irc, 0);
    EXPECT_EQ(inplace, L);
    std::vector<double> part = A;
    for (int k = 0; k < 6; ++k) part[k] = L[k];  // rows 1 ... 3 done
    int four = 4;
    lsqrt_(&four, &nn, part.data(), part.data(), &irc);
    EXPECT_EQ(irc, 0);
    EXPECT_EQ(part, L);
}

TEST(PackedKernels, CholeskyStopsAtFirstNonPositivePivot)
{
    // Rows: (4), (2 5), (1 3 1): pivots 4, 5 - 1 = 4, then 1 - 0.25 - (1.25)^2 < 0.
    std::vector<double> A{4, 2, 5, 1, 3, 1};
    std::vector<double> L(6, 99.0);
    int one = 1, n = 3, irc = 0;
    lsqrt_(&one, &n, L.data(), A.data(), &irc);
    EXPECT_EQ(irc, 3);
    EXPECT_DOUBLE_EQ(L[0], 2.0);
    EXPECT_DOUBLE_EQ(L[1], 1.0);
    EXPECT_DOUBLE_EQ(L[2], 2.0);
    EXPECT_DOUBLE_EQ(L[3], 0.5);
    EXPECT_DOUBLE_EQ(L[4], 1.25);
    EXPECT_DOUBLE_EQ(L[5], 1.0 - 0.25 - 1.5625);  // the pivot value itself
    // A zero pivot counts as failure too.
    std::vector<double> B{1, 1, 1};
    int two = 2;
    lsqrt_(&one, &two, L.data(), B.data(), &irc);
    EXPECT_EQ(irc, 2);
    EXPECT_EQ(L[2], 0.0);
}

TEST(PackedKernels, InverseAndGramOfTriangle)
{
    Lcg g(9);
    for (int n : {1, 2, 6}) {
        const std::vector<double> L = randomLower(g, n);
        const Dense Ld = lowerOf(L, n);
        std::vector<double> Li(L.size());
        linvrt_(&n, Li.data(), const_cast<double *>(L.data()));
        Dense I = zeros(n, n);
        for (int i = 0; i < n; ++i) I[i][i] = 1.0;
        EXPECT_LT(maxAbsDiff(mul(Ld, lowerOf(Li, n)), I), 1e-13) << n;
        std::vector<double> inplace = L;
        linvrt_(&n, inplace.data(), inplace.data());
        EXPECT_EQ(inplace, Li);

        std::vector<double> A(L.size());
        ltsqar_(&n, A.data(), const_cast<double *>(L.data()));
        EXPECT_LT(maxAbsDiff(symOf(A, n), mul(transpose(Ld), Ld)), 1e-13) << n;
        inplace = L;
        ltsqar_(&n, inplace.data(), inplace.data());
        EXPECT_EQ(inplace, A);
    }
}

TEST(VectorKernels, AxpyCopyFill)
{
    std::vector<double> x{1, 2, 3}, y{10, 20, 30}, w(3, 0.0);
    int p = 3, p0 = 0;
    double a = -2.0;
    vaxpy_(&p, w.data(), &a, x.data(), y.data());
    EXPECT_EQ(w, (std::vector<double>{8, 16, 24}));
    vaxpy_(&p, y.data(), &a, x.data(), y.data());  // in place
    EXPECT_EQ(y, w);
    vcopy_(&p, w.data(), x.data());
    EXPECT_EQ(w, x);
    double s = 7.5;
    vscopy_(&p, w.data(), &s);
    EXPECT_EQ(w, (std::vector<double>(3, 7.5)));
    std::vector<double> untouched{1, 1, 1};
    vaxpy_(&p0, untouched.data(), &a, x.data(), y.data());
    vcopy_(&p0, untouched.data(), x.data());
    vscopy_(&p0, untouched.data(), &s);
    EXPECT_EQ(untouched, (std::vector<double>{1, 1, 1}));
}

}  // namespace

// Pivoting QR factorisation, application of Q^T, products with R, and the
// scale update.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <tuple>
#include <vector>

#include "kernel_test_util.h"
#include "nl2sol.h"

namespace {

using namespace ktest;

// An N x P matrix stored column by column with leading dimension nn >= n.
struct ColMatrix {
    int nn, n, p;
    std::vector<double> a;
    ColMatrix(int nn_, int n_, int p_) : nn(nn_), n(n_), p(p_), a(nn_ * p_, 0.0) {}
    double &operator()(int i, int k) { return a[(k - 1) * nn + (i - 1)]; }  // 1-based
    std::vector<double> col(int k) const
    {
        return std::vector<double>(a.begin() + (k - 1) * nn, a.begin() + (k - 1) * nn + n);
    }
};

struct Factored {
    ColMatrix orig, qr;
    std::vector<double> rd;
    std::vector<int> piv;
    int ierr = 0;
    Factored(const ColMatrix &m, int nopivk = 0) : orig(m), qr(m), rd(m.p, -1.0), piv(m.p, 0)
    {
        std::vector<double> sum(m.p);
        qrfact_(&qr.nn, &qr.n, &qr.p, qr.a.data(), rd.data(), piv.data(), &ierr, &nopivk, sum.data());
    }
    // Dense upper triangular R (P x P).
    Dense R() const
    {
        Dense r = zeros(orig.p, orig.p);
        ColMatrix q = qr;
        for (int i = 1; i <= orig.p; ++i) {
            r[i - 1][i - 1] = rd[i - 1];
            for (int k = i + 1; k <= orig.p; ++k) r[i - 1][k - 1] = q(i, k);
        }
        return r;
    }
    std::vector<double> applyQt(std::vector<double> r)
    {
        qapply_(&qr.nn, &qr.n, &qr.p, qr.a.data(), r.data(), &ierr);
        return r;
    }
};

ColMatrix randomMatrix(Lcg &g, int nn, int n, int p)
{
    ColMatrix m(nn, n, p);
    for (int k = 1; k <= p; ++k)
        for (int i = 1; i <= nn; ++i) m(i, k) = (i <= n) ? g.next() : 1e300;  // padding unused
    return m;
}

TEST(QrFactor, QtTimesPermutedColumnsGivesR)
{
    Lcg g(21);
    for (auto [nn, n, p] : {std::tuple{7, 7, 4}, std::tuple{9, 6, 6}, std::tuple{5, 5, 1}}) {
        ColMatrix m = randomMatrix(g, nn, n, p);
        Factored f(m);
        ASSERT_EQ(f.ierr, 0);
        const Dense R = f.R();
        // Q^T J(:, pivot k) = R(:, k) with zeros below the diagonal.
        for (int k = 1; k <= p; ++k) {
            std::vector<double> c = f.applyQt(m.col(f.piv[k - 1]));
            for (int i = 1; i <= n; ++i) {
                const double expect = (i <= p) ? R[i - 1][k - 1] : 0.0;
                EXPECT_NEAR(c[i - 1], expect, 1e-14) << "n " << n << " (" << i << ", " << k << ")";
            }
        }
        // Q^T is orthogonal: inner products are kept.
        std::vector<double> a = g.vec(n), b = g.vec(n);
        std::vector<double> qa = f.applyQt(a), qb = f.applyQt(b);
        double ab = 0, qab = 0;
        for (int i = 0; i < n; ++i) {
            ab += a[i] * b[i];
            qab += qa[i] * qb[i];
        }
        EXPECT_NEAR(ab, qab, 1e-14);
        // Pivoting by the largest remaining norm: |R(k, k)| dominates the rest of
        // every later column, and the first pivot is the column of largest norm.
        for (int k = 1; k <= p; ++k)
            for (int j = k + 1; j <= p; ++j) {
                double rest = 0;
                for (int i = k; i <= j; ++i) rest += R[i - 1][j - 1] * R[i - 1][j - 1];
                EXPECT_LE(std::sqrt(rest), std::fabs(R[k - 1][k - 1]) * (1 + 1e-13));
            }
        int best = 1;
        double bestNorm = -1;
        for (int k = 1; k <= p; ++k) {
            double s = 0;
            for (double v : m.col(k)) s += v * v;
            if (s > bestNorm) bestNorm = s, best = k;
        }
        EXPECT_EQ(f.piv[0], best);
        std::vector<int> sorted = f.piv;
        std::sort(sorted.begin(), sorted.end());
        for (int k = 1; k <= p; ++k) EXPECT_EQ(sorted[k - 1], k);
        // The padding rows below N are never touched.
        for (int k = 1; k <= p; ++k)
            for (int i = n + 1; i <= nn; ++i) EXPECT_EQ(f.qr(i, k), 1e300);
    }
}

TEST(QrFactor, ZeroColumnsEndTheFactorisation)
{
    Lcg g(4);
    {
        // One zero column among independent ones: it is pivoted to the end and
        // the factorisation stops there with IERR = P.
        ColMatrix m = randomMatrix(g, 6, 6, 4);
        for (int i = 1; i <= 6; ++i) m(i, 2) = 0.0;
        Factored f(m);
        EXPECT_EQ(f.ierr, 4);
        EXPECT_EQ(f.piv[3], 2);
        EXPECT_EQ(f.rd[3], 0.0);
        // Only |IERR| - 1 reflections are applied, and they still triangularise
        // the first three pivot columns.
        const Dense R = f.R();
        for (int k = 1; k <= 3; ++k) {
            std::vector<double> c = f.applyQt(m.col(f.piv[k - 1]));
            for (int i = 1; i <= 6; ++i) EXPECT_NEAR(c[i - 1], i <= 3 ? R[i - 1][k - 1] : 0.0, 1e-14);
        }
        std::vector<double> r = g.vec(6), rq = f.applyQt(r);
        // The fourth reflection would change rows 4 ... 6; with three only, the
        // result is that of the explicit three-reflection product, whose norm
        // is kept.
        double a = 0, b = 0;
        for (int i = 0; i < 6; ++i) a += r[i] * r[i], b += rq[i] * rq[i];
        EXPECT_NEAR(a, b, 1e-13);
    }
    {
        // Two zero columns of five: stop at k = 4, the rest of R is zero.
        ColMatrix m = randomMatrix(g, 6, 6, 5);
        for (int i = 1; i <= 6; ++i) m(i, 1) = m(i, 4) = 0.0;
        Factored f(m);
        EXPECT_EQ(f.ierr, 4);
        EXPECT_EQ(f.rd[3], 0.0);
        EXPECT_EQ(f.rd[4], 0.0);
        EXPECT_EQ(f.qr(4, 5), 0.0);
        EXPECT_EQ((std::vector<int>{f.piv[3], f.piv[4]} == std::vector<int>{1, 4} ||
                   std::vector<int>{f.piv[3], f.piv[4]} == std::vector<int>{4, 1}),
                  true);
    }
    {
        ColMatrix m(3, 3, 2);  // all zero
        Factored f(m);
        EXPECT_EQ(f.ierr, 1);
        EXPECT_EQ(f.rd, (std::vector<double>{0.0, 0.0}));
    }
    {
        // Without pivoting a zero column in place gives IERR = -k and zeros in
        // the rest of the factor.
        ColMatrix m = randomMatrix(g, 5, 5, 4);
        for (int i = 1; i <= 5; ++i) m(i, 2) = 0.0;
        Factored f(m, /*nopivk=*/4);
        EXPECT_EQ(f.ierr, -2);
        for (int k = 1; k <= 4; ++k) EXPECT_EQ(f.piv[k - 1], k);
        for (int i = 2; i <= 4; ++i) EXPECT_EQ(f.rd[i - 1], 0.0);
        for (int i = 3; i <= 4; ++i)
            for (int r = 2; r < i; ++r) EXPECT_EQ(f.qr(r, i), 0.0) << r << "," << i;
        EXPECT_NE(f.qr(1, 3), 0.0);  // row 1 of R is complete
    }
}

TEST(QrProducts, AllThreeModesAgainstExplicitProducts)
{
    Lcg g(8);
    const int n = 7, p = 4;
    ColMatrix m = randomMatrix(g, 8, n, p);
    Factored f(m);
    ASSERT_EQ(f.ierr, 0);
    const Dense R = f.R();
    const std::vector<double> x = g.vec(p);
    std::vector<double> xpiv(p);
    for (int k = 0; k < p; ++k) xpiv[k] = x[f.piv[k] - 1];
    auto run = [&](int func, std::vector<double> in) {
        std::vector<double> y(p, 0.0), z(p, 0.0);
        rptmul_(&func, f.piv.data(), f.qr.a.data(), &f.qr.nn, &f.qr.p, f.rd.data(), in.data(), y.data(),
                z.data());
        return y;
    };
    auto unpivot = [&](const std::vector<double> &w) {
        std::vector<double> y(p);
        for (int k = 0; k < p; ++k) y[f.piv[k] - 1] = w[k];
        return y;
    };
    EXPECT_LT(maxAbsDiff(run(1, x), mulv(R, xpiv)), 1e-14);
    EXPECT_LT(maxAbsDiff(run(3, x), unpivot(mulv(transpose(R), x))), 1e-14);
    EXPECT_LT(maxAbsDiff(run(2, x), unpivot(mulv(transpose(R), mulv(R, xpiv)))), 1e-14);
    // Independent truth for mode 2: R^T R in unpivoted order is J^T J.
    Dense J = zeros(n, p);
    for (int i = 1; i <= n; ++i)
        for (int k = 1; k <= p; ++k) J[i - 1][k - 1] = m(i, k);
    EXPECT_LT(maxAbsDiff(run(2, x), mulv(mul(transpose(J), J), x)), 1e-13);
}

TEST(ScaleUpdate, ColumnNormsFloorsAndShrinkLimit)
{
    using namespace nl2;
    const int n = 2, p = 4;
    int nn = n, N = n, P = p;
    std::vector<int> IV(livSize(p), 0);
    std::vector<double> V(lvSize(n, p), 0.0);
    const auto iv = base1(IV.data());
    const auto v = base1(V.data());
    iv(DTYPE) = 1;
    iv(NITER) = 3;
    iv(SPTR) = sStart(p);
    v(DFAC) = 0.6;
    for (int i = 1; i <= p; ++i) {
        v(JTOL1 + i - 1) = 1e-3;  // JTOL
        v(d0Start(p) + i - 1) = 0.5;  // D0
    }
    auto S = [&](int i) -> double & { return v(sStart(p) + packedIndex(i, i) - 1); };
    S(2) = 9.0;  // adds to column 2's norm
    S(3) = -1.0;  // non-positive S(i, i) is ignored
    // Columns: (3, 4) norm 5; (0, 4) with S 9 -> 5; (1e-4, 0) below JTOL -> D0;
    // (0.3, 0.4) norm 0.5, but D may shrink only to 0.6 D.
    std::vector<double> J{3, 4, 0, 4, 1e-4, 0, 0.3, 0.4};
    std::vector<double> D{1, 1, 1, 10};
    dupdat_(D.data(), IV.data(), J.data(), &N, &nn, &P, V.data());
    EXPECT_DOUBLE_EQ(D[0], 5.0);
    EXPECT_DOUBLE_EQ(D[1], 5.0);
    EXPECT_DOUBLE_EQ(D[2], 0.6);  // max(JTOL, D0) = 0.5, but no less than 0.6 * 1
    EXPECT_DOUBLE_EQ(D[3], 6.0);
    // DTYPE other than 1: updated only before the first iteration.
    iv(DTYPE) = 2;
    std::vector<double> D2{1, 1, 1, 10};
    dupdat_(D2.data(), IV.data(), J.data(), &N, &nn, &P, V.data());
    EXPECT_EQ(D2, (std::vector<double>{1, 1, 1, 10}));
    iv(NITER) = 0;
    dupdat_(D2.data(), IV.data(), J.data(), &N, &nn, &P, V.data());
    EXPECT_EQ(D2, D);
}

}  // namespace

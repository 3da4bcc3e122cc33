// Secant update of the augmentation matrix.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "kernel_test_util.h"
#include "nl2sol.h"

namespace {

using namespace ktest;

struct Update {
    std::vector<double> A;
    double wscale = -1;
};

Update run(std::vector<double> A, double cosmin, double size, std::vector<double> step,
           std::vector<double> wchmtd, std::vector<double> y)
{
    int p = static_cast<int>(step.size());
    std::vector<double> u(p), w(p);
    Update r;
    slupdt_(A.data(), &cosmin, &p, &size, step.data(), u.data(), w.data(), wchmtd.data(), &r.wscale,
            y.data());
    r.A = A;
    return r;
}

double cosine(const std::vector<double> &a, const std::vector<double> &b)
{
    double ab = 0, aa = 0, bb = 0;
    for (size_t i = 0; i < a.size(); ++i) ab += a[i] * b[i], aa += a[i] * a[i], bb += b[i] * b[i];
    return ab / std::sqrt(aa * bb);
}

TEST(SecantUpdate, NewMatrixMapsStepToY)
{
    Lcg g(31);
    const double cosmin = 1e-6;
    int tried = 0;
    for (int trial = 0; trial < 40 && tried < 12; ++trial) {
        const int p = 1 + trial % 5;
        std::vector<double> A = g.vec(p * (p + 1) / 2), s = g.vec(p), wm = g.vec(p), y = g.vec(p);
        if (std::fabs(cosine(s, wm)) < cosmin) continue;
        ++tried;
        const double size = 0.25 + std::fabs(g.next());
        Update u = run(A, cosmin, size, s, wm, y);
        EXPECT_EQ(u.wscale, 1.0);
        const std::vector<double> As = mulv(symOf(u.A, p), s);
        double ynorm = 0;
        for (double v : y) ynorm = std::fmax(ynorm, std::fabs(v));
        EXPECT_LT(maxAbsDiff(As, y), 1e-12 * ynorm) << "p " << p;
        // The change A+ - size A = u w^T + w u^T, with w along wchmtd and u in
        // span{wchmtd, y - size A step}: it vanishes on every vector orthogonal
        // to both.
        if (p >= 3) {
            const std::vector<double> Aso = mulv(symOf(A, p), s);
            std::vector<double> v(p);
            for (int i = 0; i < p; ++i) v[i] = y[i] - size * Aso[i];
            std::vector<double> z = g.vec(p), b1 = wm, b2 = v;
            auto proj = [&](std::vector<double> &a, const std::vector<double> &b) {
                double ab = 0, bb = 0;
                for (int i = 0; i < p; ++i) ab += a[i] * b[i], bb += b[i] * b[i];
                for (int i = 0; i < p; ++i) a[i] -= ab / bb * b[i];
            };
            proj(b2, b1);
            proj(z, b1);
            proj(z, b2);
            const std::vector<double> Az = mulv(symOf(u.A, p), z), Aoz = mulv(symOf(A, p), z);
            for (int i = 0; i < p; ++i) EXPECT_NEAR(Az[i], size * Aoz[i], 1e-12);
        }
    }
    EXPECT_GE(tried, 10);
}

TEST(SecantUpdate, OrthogonalGradientChangeOnlyRescales)
{
    // step . wchmtd = 0: w = 0 and A becomes size * A exactly.
    std::vector<double> A{2.0, -1.0, 3.0, 0.5, 0.25, 4.0};
    Update u = run(A, 1e-6, 0.5, {1, 0, 0}, {0, 1, 2}, {5, 6, 7});
    for (size_t k = 0; k < A.size(); ++k) EXPECT_EQ(u.A[k], 0.5 * A[k]);
    EXPECT_EQ(u.wscale, 0.0);
    // Also with a zero gradient change (denmin = 0: the weight stays 1).
    Update z = run(A, 1e-6, 2.0, {1, 1, 1}, {0, 0, 0}, {1, 2, 3});
    for (size_t k = 0; k < A.size(); ++k) EXPECT_EQ(z.A[k], 2.0 * A[k]);
    EXPECT_EQ(z.wscale, 1.0);
}

TEST(SecantUpdate, SmallCosineReducesTheWeight)
{
    // cos(step, wchmtd) = 1e-3 / sqrt(1 + 1e-6) below cosmin = 0.1: the weight
    // is |step.wchmtd| / (cosmin |step| |wchmtd|) = cos / cosmin.
    const std::vector<double> s{1, 0}, wm{1e-3, 1};
    Update u = run({1, 0, 1}, 0.1, 1.0, s, wm, {1, 1});
    EXPECT_NEAR(u.wscale, cosine(s, wm) / 0.1, 1e-15);
    EXPECT_LT(u.wscale, 1.0);
}

}  // namespace

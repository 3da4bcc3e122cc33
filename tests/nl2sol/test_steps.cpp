// The two step routines, checked by the optimality conditions of the
// trust-region subproblem: for the step s and alpha = |V(5)|,
// (H + alpha D^2) s = -G, H + alpha D^2 positive semidefinite, |D s| on the
// radius band (or alpha = 0 inside it), and the predicted reduction
// V(7) = -G^T s - s^T H s / 2.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "kernel_test_util.h"
#include "nl2sol.h"

namespace {

using namespace nl2;
using ktest::Dense;
using ktest::Lcg;

// Dense Cholesky: true when a is positive definite.
bool positiveDefinite(Dense a)
{
    const int n = static_cast<int>(a.size());
    for (int j = 0; j < n; ++j) {
        double d = a[j][j];
        for (int k = 0; k < j; ++k) d -= a[j][k] * a[j][k];
        if (!(d > 0.0)) return false;
        d = std::sqrt(d);
        a[j][j] = d;
        for (int i = j + 1; i < n; ++i) {
            double t = a[i][j];
            for (int k = 0; k < j; ++k) t -= a[i][k] * a[j][k];
            a[i][j] = t / d;
        }
    }
    return true;
}

double norm(const std::vector<double> &x)
{
    double s = 0.0;
    for (double e : x) s += e * e;
    return std::sqrt(s);
}

// Settings of the step routines from the defaults.
std::vector<double> defaultV(int n, int p)
{
    std::vector<int> iv(livSize(p), 0);
    std::vector<double> v(lvSize(n, p), 0.0);
    dfault_(iv.data(), v.data());
    return v;
}

struct Conditions {
    double rad, phmn, phmx;
};

// Checks the conditions for H (dense, unscaled), D, G and the step in V.
void checkStep(const Dense &H, const std::vector<double> &D, const std::vector<double> &G,
               const std::vector<double> &s, const std::vector<double> &V, const Conditions &c, double tol)
{
    const int p = static_cast<int>(G.size());
    const auto v = base1(V.data());
    const double alpha = std::fabs(v(STPPAR));
    std::vector<double> ds(p), res(p);
    double gs = 0.0, shs = 0.0;
    for (int i = 0; i < p; ++i) {
        ds[i] = D[i] * s[i];
        double hs = 0.0;
        for (int k = 0; k < p; ++k) hs += H[i][k] * s[k];
        res[i] = hs + alpha * D[i] * D[i] * s[i] + G[i];
        gs += G[i] * s[i];
        shs += s[i] * hs;
    }
    const double dst = norm(ds);
    EXPECT_LE(norm(res), tol * (norm(G) + 1e-300)) << "stationarity";
    Dense shifted = H;
    for (int i = 0; i < p; ++i) shifted[i][i] += (alpha + tol) * D[i] * D[i];
    EXPECT_TRUE(positiveDefinite(shifted)) << "H + alpha D^2 not positive semidefinite";
    EXPECT_NEAR(v(DSTNRM), dst, 1e-12 * (1 + dst));
    if (v(STPPAR) == 0.0) {
        EXPECT_LE(dst, (1.0 + c.phmx) * c.rad * (1 + 1e-12));
    } else if (v(STPPAR) > 0.0) {
        EXPECT_GE(dst - c.rad, c.phmn * c.rad * (1 + 1e-12));
        EXPECT_LE(dst - c.rad, c.phmx * c.rad * (1 + 1e-12));
    }
    EXPECT_NEAR(v(GTSTEP), gs, 1e-10 * (1 + std::fabs(gs)));
    const double pred = -gs - 0.5 * shs;
    EXPECT_NEAR(v(PREDUC), pred, tol * (1 + std::fabs(pred))) << "predicted reduction";
    EXPECT_EQ(v(RAD0), c.rad);
}

// ----- lmstep_ ---------------------------------------------------------------

struct LmSetup {
    int n, p;
    std::vector<double> J, Jf, R, rd, qtr, Rp, D, G;
    std::vector<int> piv;
    int ierr = 0;
    Dense JtJ;

    LmSetup(int n_, int p_, std::uint64_t seed, int zeroColumn = -1) : n(n_), p(p_)
    {
        Lcg gen(seed);
        J = gen.vec(n * p);
        if (zeroColumn >= 0)
            for (int i = 0; i < n; ++i) J[zeroColumn * n + i] = 0.0;
        R = gen.vec(n);
        D.resize(p);
        for (double &d : D) d = 1.25 + 0.75 * gen.next();
        G.assign(p, 0.0);
        JtJ = ktest::zeros(p, p);
        for (int a = 0; a < p; ++a) {
            for (int i = 0; i < n; ++i) G[a] += J[a * n + i] * R[i];
            for (int b = 0; b < p; ++b)
                for (int i = 0; i < n; ++i) JtJ[a][b] += J[a * n + i] * J[b * n + i];
        }
        Jf = J;
        rd.assign(p, 0.0);
        piv.assign(p, 0);
        std::vector<double> sum(p);
        int zero = 0;
        qrfact_(&n, &n, &p, Jf.data(), rd.data(), piv.data(), &ierr, &zero, sum.data());
        qtr = R;
        qapply_(&n, &n, &p, Jf.data(), qtr.data(), &ierr);
        // Row i of the packed factor: the strict upper part of column i, then RD(i).
        for (int i = 1; i <= p; ++i) {
            for (int k = 1; k < i; ++k) Rp.push_back(Jf[(i - 1) * n + k - 1]);
            Rp.push_back(rd[i - 1]);
        }
    }
};

TEST(LmStep, SatisfiesTheOptimalityConditionsForEachRadius)
{
    const int n = 7, p = 4;
    for (std::uint64_t seed : {1u, 2u, 3u}) {
        LmSetup su(n, p, seed);
        ASSERT_EQ(su.ierr, 0);
        // Radii from far inside the Gauss-Newton step's length to beyond it;
        // each later radius restarts from the state of the previous call.
        std::vector<double> V = defaultV(n, p);
        const auto v = base1(V.data());
        std::vector<double> W(4 * p + 7 + p * (p + 3) / 2), step(p);
        int ka = -1;
        for (double rad : {0.05, 0.01, 0.3, 100.0, 0.02}) {
            SCOPED_TRACE(::testing::Message() << "seed " << seed << " radius " << rad);
            v(RADIUS) = rad;
            lmstep_(su.D.data(), su.G.data(), &su.ierr, su.piv.data(), &ka, &su.p, su.qtr.data(),
                    su.Rp.data(), step.data(), V.data(), W.data());
            checkStep(su.JtJ, su.D, su.G, step, V, {rad, v(PHMNFC), v(PHMXFC)}, 1e-9);
            if (rad == 100.0) {
                EXPECT_EQ(v(STPPAR), 0.0);  // the Gauss-Newton step itself
            }
            EXPECT_GE(ka, 0);
        }
        // V(6): reduction of the full Gauss-Newton step, 1/2 G^T (J^T J)^-1 G.
        std::vector<double> V2 = defaultV(n, p);
        const auto v2 = base1(V2.data());
        v2(RADIUS) = 1e6;
        ka = -1;
        lmstep_(su.D.data(), su.G.data(), &su.ierr, su.piv.data(), &ka, &su.p, su.qtr.data(), su.Rp.data(),
                step.data(), V2.data(), W.data());
        double gs = 0.0;
        for (int i = 0; i < p; ++i) gs += su.G[i] * step[i];
        EXPECT_NEAR(v2(NREDUC), -0.5 * gs, 1e-10 * std::fabs(gs));
        EXPECT_NEAR(v2(DST0), v2(DSTNRM), 1e-12);
    }
}

// Many random problems, badly scaled columns and scale vectors, and a
// sequence of radii (fresh start, then restarts).
TEST(LmStep, RandomBadlyScaledProblems)
{
    const int n = 9, p = 5;
    for (std::uint64_t seed = 100; seed < 160; ++seed) {
        LmSetup base(n, p, seed);
        Lcg gen(seed + 7);
        // Column scales 10^-3 ... 10^3 and D over the same range.
        std::vector<double> colScale(p);
        for (int k = 0; k < p; ++k) colScale[k] = std::pow(10.0, 3.0 * gen.next());
        LmSetup su = base;
        for (int k = 0; k < p; ++k)
            for (int i = 0; i < n; ++i) su.J[k * n + i] *= colScale[k];
        for (int k = 0; k < p; ++k) su.D[k] = colScale[k] * std::pow(10.0, gen.next());
        // Redo the derived quantities for the scaled J.
        su = [&] {
            LmSetup t = su;
            t.G.assign(p, 0.0);
            t.JtJ = ktest::zeros(p, p);
            for (int a = 0; a < p; ++a) {
                for (int i = 0; i < n; ++i) t.G[a] += t.J[a * n + i] * t.R[i];
                for (int b = 0; b < p; ++b)
                    for (int i = 0; i < n; ++i) t.JtJ[a][b] += t.J[a * n + i] * t.J[b * n + i];
            }
            t.Jf = t.J;
            std::vector<double> sum(p);
            int zero = 0;
            qrfact_(&t.n, &t.n, &t.p, t.Jf.data(), t.rd.data(), t.piv.data(), &t.ierr, &zero, sum.data());
            t.qtr = t.R;
            qapply_(&t.n, &t.n, &t.p, t.Jf.data(), t.qtr.data(), &t.ierr);
            t.Rp.clear();
            for (int i = 1; i <= p; ++i) {
                for (int k = 1; k < i; ++k) t.Rp.push_back(t.Jf[(i - 1) * n + k - 1]);
                t.Rp.push_back(t.rd[i - 1]);
            }
            return t;
        }();
        std::vector<double> V = defaultV(n, p);
        const auto v = base1(V.data());
        std::vector<double> W(4 * p + 7 + p * (p + 3) / 2), step(p);
        int ka = -1;
        for (double frac : {0.5, 0.1, 0.9, 0.01, 2.0}) {
            // Radii relative to the length of the Gauss-Newton step.
            double gn = 1.0;
            {
                std::vector<double> w(su.qtr.begin(), su.qtr.begin() + p);
                litvmu_(&su.p, w.data(), su.Rp.data(), w.data());
                double sq = 0.0;
                for (int i = 0; i < p; ++i) sq += std::pow(su.D[su.piv[i] - 1] * w[i], 2);
                gn = std::sqrt(sq);
            }
            const double rad = frac * gn;
            SCOPED_TRACE(::testing::Message() << "seed " << seed << " radius " << frac << " x GN");
            v(RADIUS) = rad;
            lmstep_(su.D.data(), su.G.data(), &su.ierr, su.piv.data(), &ka, &su.p, su.qtr.data(),
                    su.Rp.data(), step.data(), V.data(), W.data());
            checkStep(su.JtJ, su.D, su.G, step, V, {rad, v(PHMNFC), v(PHMXFC)}, 1e-7);
        }
    }
}

// A factor whose rows take many balanced rotations (R = the upper triangle
// of ones, D = 1), so that the fast-Givens scale factors of both the factor
// rows and the appended rows fall below 1/256 and are rescaled on the way.
TEST(LmStep, ManyRotationsRescaleTheFactorRows)
{
    const int n = 16, p = 16;
    std::vector<double> Rp, qtr(p), G(p, 0.0), D(p, 1.0);
    for (int i = 1; i <= p; ++i)
        for (int k = 1; k <= i; ++k) Rp.push_back(1.0);  // R(k, i) = 1 for k <= i
    for (int i = 0; i < p; ++i) qtr[i] = 1.0 + 0.1 * i;
    for (int i = 0; i < p; ++i)
        for (int k = 0; k <= i; ++k) G[i] += qtr[k];  // G = R^T Q^T r
    Dense JtJ = ktest::zeros(p, p);  // R^T R: min(a, b)
    for (int a = 0; a < p; ++a)
        for (int b = 0; b < p; ++b) JtJ[a][b] = std::min(a, b) + 1.0;
    std::vector<int> piv(p);
    for (int i = 0; i < p; ++i) piv[i] = i + 1;
    std::vector<double> V = defaultV(n, p);
    const auto v = base1(V.data());
    std::vector<double> W(4 * p + 7 + p * (p + 3) / 2), step(p);
    int ierr = 0, pp = p;
    for (double rad : {1.0, 0.3, 0.1}) {
        SCOPED_TRACE(::testing::Message() << "radius " << rad);
        int ka = -1;
        v(RADIUS) = rad;
        lmstep_(D.data(), G.data(), &ierr, piv.data(), &ka, &pp, qtr.data(), Rp.data(), step.data(), V.data(),
                W.data());
        ASSERT_GT(v(STPPAR), 0.0);
        checkStep(JtJ, D, G, step, V, {rad, v(PHMNFC), v(PHMXFC)}, 1e-9);
    }
}

TEST(LmStep, RankDeficientJacobianSkipsTheGaussNewtonTrial)
{
    const int n = 6, p = 3;
    LmSetup su(n, p, 7, /*zeroColumn=*/1);
    ASSERT_NE(su.ierr, 0);
    std::vector<double> V = defaultV(n, p);
    const auto v = base1(V.data());
    std::vector<double> W(4 * p + 7 + p * (p + 3) / 2), step(p);
    int ka = -1;
    v(RADIUS) = 0.1;
    lmstep_(su.D.data(), su.G.data(), &su.ierr, su.piv.data(), &ka, &su.p, su.qtr.data(), su.Rp.data(),
            step.data(), V.data(), W.data());
    EXPECT_EQ(v(DST0), -1.0);
    checkStep(su.JtJ, su.D, su.G, step, V, {0.1, v(PHMNFC), v(PHMXFC)}, 1e-9);
    EXPECT_EQ(step[1], 0.0);  // no gradient along the zero column
}

TEST(LmStep, ZeroGradientGivesZeroStep)
{
    const int n = 5, p = 3;
    LmSetup su(n, p, 11);
    std::fill(su.qtr.begin(), su.qtr.end(), 0.0);
    std::fill(su.G.begin(), su.G.end(), 0.0);
    std::vector<double> V = defaultV(n, p);
    const auto v = base1(V.data());
    std::vector<double> W(4 * p + 7 + p * (p + 3) / 2), step(p, 99.0);
    v(RADIUS) = 1.0;
    for (int ka : {-1, 0}) {
        lmstep_(su.D.data(), su.G.data(), &su.ierr, su.piv.data(), &ka, &su.p, su.qtr.data(), su.Rp.data(),
                step.data(), V.data(), W.data());
        for (double s : step) EXPECT_EQ(s, 0.0);
        EXPECT_EQ(v(PREDUC), 0.0);
        EXPECT_EQ(v(DSTNRM), 0.0);
    }
}

// ----- gqtstp_ ---------------------------------------------------------------

// Scaled Hessian Q diag(eig) Q^T with a repeatable orthogonal Q.
Dense rotated(const std::vector<double> &eig, std::uint64_t seed, Dense *Qout = nullptr)
{
    const int p = static_cast<int>(eig.size());
    Lcg gen(seed);
    Dense Q = ktest::zeros(p, p);
    for (int j = 0; j < p; ++j) {
        std::vector<double> c = gen.vec(p);
        for (int k = 0; k < j; ++k) {
            double t = 0.0;
            for (int i = 0; i < p; ++i) t += Q[i][k] * c[i];
            for (int i = 0; i < p; ++i) c[i] -= t * Q[i][k];
        }
        const double nc = norm(c);
        for (int i = 0; i < p; ++i) Q[i][j] = c[i] / nc;
    }
    Dense A = ktest::zeros(p, p);
    for (int a = 0; a < p; ++a)
        for (int b = 0; b < p; ++b)
            for (int k = 0; k < p; ++k) A[a][b] += Q[a][k] * eig[k] * Q[b][k];
    if (Qout) *Qout = Q;
    return A;
}

std::vector<double> packSym(const Dense &A)
{
    std::vector<double> out;
    for (size_t i = 0; i < A.size(); ++i)
        for (size_t k = 0; k <= i; ++k) out.push_back(A[i][k]);
    return out;
}

struct GqtRun {
    int p;
    std::vector<double> D, dig, hdi, L, W, step, V;
    int ka = -1;
    GqtRun(const Dense &A, const std::vector<double> &dig_, const std::vector<double> &D_)
        : p(static_cast<int>(dig_.size())), D(D_), dig(dig_), hdi(packSym(A)), L(p * (p + 1) / 2),
          W(4 * p + 7), step(p), V(defaultV(5, p))
    {
    }
    void run(double rad)
    {
        base1(V.data())(RADIUS) = rad;
        gqtstp_(D.data(), dig.data(), hdi.data(), &ka, L.data(), &p, step.data(), V.data(), W.data());
    }
    // The unscaled problem: H = D A D, G = D dig.
    void check(const Dense &A, double rad, double tol)
    {
        Dense H = A;
        std::vector<double> G(p);
        for (int i = 0; i < p; ++i) {
            G[i] = D[i] * dig[i];
            for (int k = 0; k < p; ++k) H[i][k] = D[i] * A[i][k] * D[k];
        }
        const auto v = base1(V.data());
        checkStep(H, D, G, step, V, {rad, v(PHMNFC), v(PHMXFC)}, tol);
        EXPECT_EQ(hdi, packSym(A)) << "diagonal not put back";
    }
};

TEST(GqtStep, SatisfiesTheOptimalityConditionsDefiniteAndIndefinite)
{
    const std::vector<double> D = {1.0, 0.5, 2.0, 1.5};
    const std::vector<double> dig = {0.3, -0.2, 0.5, 0.1};
    for (const auto &eig : {std::vector<double>{0.5, 1.0, 2.0, 4.0}, std::vector<double>{-0.7, 0.2, 1.0, 3.0},
                            std::vector<double>{-2.0, -1.0, 0.5, 1.0}}) {
        const Dense A = rotated(eig, 5);
        GqtRun g(A, dig, D);
        // Fresh start, then restarts with a smaller, a larger and a smaller radius.
        for (double rad : {0.4, 0.1, 2.0, 0.05}) {
            SCOPED_TRACE(::testing::Message() << "lowest eigenvalue " << eig[0] << " radius " << rad);
            g.run(rad);
            g.check(A, rad, 1e-8);
        }
        // A radius beyond the Newton step of a definite matrix gives that step.
        if (eig[0] > 0.0) {
            GqtRun big(A, dig, D);
            big.run(100.0);
            EXPECT_EQ(base1(big.V.data())(STPPAR), 0.0);
            big.check(A, 100.0, 1e-10);
        }
    }
}

TEST(GqtStep, RandomIndefiniteProblems)
{
    const int p = 5;
    for (std::uint64_t seed = 200; seed < 260; ++seed) {
        Lcg gen(seed);
        std::vector<double> eig(p), D(p), dig(p);
        for (int i = 0; i < p; ++i) {
            eig[i] = std::pow(10.0, 2.0 * gen.next()) * (gen.next() < -0.3 ? -1.0 : 1.0);
            D[i] = std::pow(10.0, gen.next());
            dig[i] = gen.next();
        }
        const Dense A = rotated(eig, seed);
        GqtRun g(A, dig, D);
        for (double rad : {0.3, 0.05, 1.0, 3.0, 0.01}) {
            SCOPED_TRACE(::testing::Message() << "seed " << seed << " radius " << rad);
            g.run(rad);
            g.check(A, rad, 1e-6);
        }
    }
}

TEST(GqtStep, HardCaseReachesTheBoundary)
{
    // Indefinite scaled Hessian with the gradient orthogonal to the eigenvector
    // of its lowest eigenvalue: no alpha > 1 gives a step on the boundary, so
    // the step must go along that eigenvector.
    Dense Q;
    const Dense A = rotated({-1.0, 1.0, 2.0, 3.0}, 9, &Q);
    std::vector<double> dig(4, 0.0);
    const double coef[4] = {0.0, 0.1, 0.2, 0.1};
    for (int i = 0; i < 4; ++i)
        for (int k = 0; k < 4; ++k) dig[i] += Q[i][k] * coef[k];
    for (const std::vector<double> &D :
         {std::vector<double>{1.0, 1.0, 1.0, 1.0}, std::vector<double>{2.0, 0.5, 1.0, 1.5}}) {
        GqtRun g(A, dig, D);
        const auto gv = base1(g.V.data());
        const double rad = 1.0;
        g.run(rad);
        // The step was moved to the boundary: V(5) = -alpha marks that.
        EXPECT_LT(gv(STPPAR), 0.0);
        const double alpha = std::fabs(gv(STPPAR));
        EXPECT_NEAR(alpha, 1.0, 1e-3);
        std::vector<double> ds(4);
        for (int i = 0; i < 4; ++i) ds[i] = D[i] * g.step[i];
        EXPECT_NEAR(norm(ds), rad, -gv(PHMNFC) * rad);
        EXPECT_GE(norm(ds), (1.0 + gv(PHMNFC)) * rad);
        // A + alpha I is semidefinite and the reduction is that of the model.
        Dense shifted = A;
        for (int i = 0; i < 4; ++i) shifted[i][i] += alpha + 1e-8;
        EXPECT_TRUE(positiveDefinite(shifted));
        double gs = 0.0, shs = 0.0;
        for (int i = 0; i < 4; ++i) {
            gs += dig[i] * ds[i];
            for (int k = 0; k < 4; ++k) shs += ds[i] * A[i][k] * ds[k];
        }
        EXPECT_NEAR(gv(PREDUC), -gs - 0.5 * shs, 1e-6);
        EXPECT_NEAR(gv(GTSTEP), gs, 1e-12);
        EXPECT_EQ(g.hdi, packSym(A));
        // Most of the step lies along the lowest eigenvector.
        double along = 0.0;
        for (int i = 0; i < 4; ++i) along += Q[i][0] * ds[i];
        EXPECT_GT(std::fabs(along), 0.9 * rad);
    }
}

TEST(GqtStep, ZeroGradientGivesZeroStep)
{
    const std::vector<double> D = {1.0, 2.0, 0.5};
    for (const auto &eig : {std::vector<double>{1.0, 2.0, 3.0}, std::vector<double>{-1.0, 2.0, 3.0}}) {
        const Dense A = rotated(eig, 3);
        GqtRun g(A, {0.0, 0.0, 0.0}, D);
        const auto gv = base1(g.V.data());
        g.step.assign(3, 7.0);
        g.run(1.0);
        for (double s : g.step) EXPECT_EQ(s, 0.0);
        EXPECT_EQ(gv(PREDUC), 0.0);
        EXPECT_EQ(gv(DSTNRM), 0.0);
        EXPECT_EQ(g.hdi, packSym(A));
    }
}

// Values that are not finite end both iterations with a zero step instead
// of looping.
TEST(StepRoutines, NonFiniteInputsGiveAZeroStep)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    {
        LmSetup su(5, 3, 13);
        su.G[1] = nan;
        std::vector<double> V = defaultV(5, 3);
        const auto v = base1(V.data());
        std::vector<double> W(4 * 3 + 7 + 3 * 6 / 2), step(3, 1.0);
        int ka = -1;
        v(RADIUS) = 1e-3;  // rejects the Gauss-Newton step
        lmstep_(su.D.data(), su.G.data(), &su.ierr, su.piv.data(), &ka, &su.p, su.qtr.data(), su.Rp.data(),
                step.data(), V.data(), W.data());
        for (double x : step) EXPECT_EQ(x, 0.0);
        EXPECT_EQ(v(PREDUC), 0.0);
    }
    {
        Dense A = rotated({-1.0, 1.0, 2.0}, 4);
        A[1][0] = A[0][1] = nan;
        GqtRun g(A, {0.1, 0.2, 0.3}, {1.0, 1.0, 1.0});
        const auto gv = base1(g.V.data());
        g.run(0.5);
        for (double x : g.step) EXPECT_EQ(x, 0.0);
        EXPECT_EQ(gv(PREDUC), 0.0);
    }
}

}  // namespace

// The solver on reference least-squares problems with published minima, and
// on problems whose solution is known in closed form.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "driver_test_util.h"

namespace {

using namespace dtest;
using namespace nl2;

// f = sum of squares = 2 V(10) against the published value(s).
void expectPublished(const Problem &pr, double f)
{
    auto near = [&](double want) {
        if (want == 0.0) return f <= 1e-12;
        return std::fabs(f - want) <= 1e-5 * want;
    };
    EXPECT_TRUE(near(pr.fstar) || (pr.falt >= 0.0 && near(pr.falt)))
        << pr.name << ": f = " << f << ", published " << pr.fstar;
}

class ReferenceProblem : public ::testing::TestWithParam<int> {};

TEST_P(ReferenceProblem, BothEntriesReachThePublishedMinimum)
{
    const Problem &pr = problems()[GetParam()];
    for (int entry = 0; entry < 2; ++entry) {
        SCOPED_TRACE(entry == 0 ? "nl2sno_" : "nl2sol_");
        Solve s(GetParam());
        s.IV(COVREQ) = 0;
        if (entry == 0) s.sno();
        else s.sol();
        RecordProperty(std::string(pr.name) + (entry == 0 ? "_sno" : "_sol"), s.code());
        EXPECT_GE(s.code(), 3);
        EXPECT_LE(s.code(), 8);
        expectPublished(pr, 2.0 * s.V(F));
        // V(10) belongs to the final X.
        EXPECT_DOUBLE_EQ(s.halfSumAt(s.x), s.V(F));
    }
}

// Every call of the residual function is accounted for: IV(6) counts the
// start, the trial points and the covariance evaluations, and each of the
// IV(30) forward-difference Jacobians costs P calls.
TEST_P(ReferenceProblem, ForwardDifferenceCallsAreCountedByTheRules)
{
    const Problem &pr = problems()[GetParam()];
    Solve s(GetParam());
    s.sno();
    EXPECT_EQ(s.ui[0], s.IV(NFCALL) + pr.p * s.IV(NGCALL));
    if (s.code() >= 3 && s.code() <= 6) {
        EXPECT_EQ(s.IV(NFCOV), pr.p * (pr.p + 3) / 2);
    } else {
        EXPECT_EQ(s.IV(NFCOV), 0);
    }
    EXPECT_DOUBLE_EQ(s.halfSumAt(s.x), s.V(F));
}

// From the farther starts 10 x0 and 100 x0 of the collection: whatever the
// outcome, the run ends with a valid code, never above the start value, with
// the counts and V(10) consistent (these runs pass through overflowing
// residuals, model switches and the singular step cases).
TEST_P(ReferenceProblem, FartherStartsEndConsistently)
{
    const Problem &pr = problems()[GetParam()];
    for (double factor : {10.0, 100.0}) {
        for (int entry = 0; entry < 2; ++entry) {
            SCOPED_TRACE(::testing::Message() << "factor " << factor << (entry ? " sol" : " sno"));
            Solve s(GetParam());
            bool zeroStart = true;
            for (double &x : s.x) {
                x *= factor;
                zeroStart = zeroStart && x == 0.0;
            }
            if (zeroStart) s.x.assign(s.x.size(), factor);
            const double f0 = s.halfSumAt(s.x);
            entry == 0 ? s.sno() : s.sol();
            if (!std::isfinite(f0)) {
                EXPECT_EQ(s.code(), 13);
                continue;
            }
            EXPECT_GE(s.code(), 3);
            EXPECT_LE(s.code(), 10);
            EXPECT_LE(s.V(F), f0);
            if (s.code() != 9) {
                EXPECT_DOUBLE_EQ(s.halfSumAt(s.x), s.V(F));
            }
            if (entry == 0) {
                // Beyond IV(6) + P IV(30) only the retried differences.
                EXPECT_GE(s.ui[0], s.IV(NFCALL) + pr.p * s.IV(NGCALL));
            } else {
                EXPECT_EQ(s.ui[1], s.IV(NGCALL));
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(MoreGarbowHillstrom, ReferenceProblem,
                         ::testing::Range(0, static_cast<int>(problems().size())),
                         [](const ::testing::TestParamInfo<int> &info) {
                             return std::string(problems()[info.param].name);
                         });

// ----- problems with closed-form solutions ----------------------------------

// Linear least squares r = A x - b; the solution from the normal equations,
// solved here by a dense Cholesky of A^T A.
constexpr int kLinN = 6, kLinP = 3;
const double kLinA[kLinN][kLinP] = {{1, 0, 2}, {1, 1, 0}, {0, 3, 1}, {2, 1, 1}, {1, -1, 1}, {0, 2, -1}};
const double kLinB[kLinN] = {1, 2, -1, 3, 0.5, 4};

void linR(int *, int *, double *x, int *, double *r, int *, double *, ufparmFunction)
{
    for (int i = 0; i < kLinN; ++i) {
        r[i] = -kLinB[i];
        for (int k = 0; k < kLinP; ++k) r[i] += kLinA[i][k] * x[k];
    }
}
void linJ(int *, int *, double *, int *, double *J, int *, double *, ufparmFunction)
{
    for (int k = 0; k < kLinP; ++k)
        for (int i = 0; i < kLinN; ++i) J[k * kLinN + i] = kLinA[i][k];
}

// Dense normal-equation matrix, its inverse and the solution.
struct Normal {
    double m[kLinP][kLinP] = {};
    double inv[kLinP][kLinP] = {};
    double x[kLinP] = {};
    Normal()
    {
        double rhs[kLinP] = {};
        for (int a = 0; a < kLinP; ++a) {
            for (int i = 0; i < kLinN; ++i) rhs[a] += kLinA[i][a] * kLinB[i];
            for (int b = 0; b < kLinP; ++b)
                for (int i = 0; i < kLinN; ++i) m[a][b] += kLinA[i][a] * kLinA[i][b];
        }
        // Gauss-Jordan on [m | I | rhs].
        double w[kLinP][2 * kLinP + 1];
        for (int a = 0; a < kLinP; ++a) {
            for (int b = 0; b < kLinP; ++b) {
                w[a][b] = m[a][b];
                w[a][kLinP + b] = (a == b);
            }
            w[a][2 * kLinP] = rhs[a];
        }
        for (int c = 0; c < kLinP; ++c) {
            const double piv = w[c][c];
            for (int b = 0; b <= 2 * kLinP; ++b) w[c][b] /= piv;
            for (int a = 0; a < kLinP; ++a) {
                if (a == c) continue;
                const double f = w[a][c];
                for (int b = 0; b <= 2 * kLinP; ++b) w[a][b] -= f * w[c][b];
            }
        }
        for (int a = 0; a < kLinP; ++a) {
            x[a] = w[a][2 * kLinP];
            for (int b = 0; b < kLinP; ++b) inv[a][b] = w[a][kLinP + b];
        }
    }
};

struct LinearSolve {
    int n = kLinN, p = kLinP;
    std::vector<int> iv = std::vector<int>(livSize(kLinP), 0);
    std::vector<double> v = std::vector<double>(lvSize(kLinN, kLinP), 0.0);
    std::vector<double> x = {0.0, 0.0, 0.0};
    LinearSolve()
    {
        dfault_(iv.data(), v.data());
        nl2::base1(iv.data())(PRUNIT) = 0;
    }
    void sno() { nl2sno_(&n, &p, x.data(), linR, iv.data(), v.data(), nullptr, nullptr, dummy); }
    void sol() { nl2sol_(&n, &p, x.data(), linR, linJ, iv.data(), v.data(), nullptr, nullptr, dummy); }
    double cov(int i, int k) const
    {
        const int at = nl2::base1(iv.data())(COVMAT);
        if (i < k) std::swap(i, k);
        return v[at - 1 + packedIndex(i, k) - 1];
    }
    double f() const { return nl2::base1(v.data())(F); }
};

TEST(LinearProblem, SolutionAndCovarianceMatchTheNormalEquations)
{
    const Normal ne;
    double rmin[kLinN];
    double xs[kLinP] = {ne.x[0], ne.x[1], ne.x[2]};
    linR(nullptr, nullptr, xs, nullptr, rmin, nullptr, nullptr, nullptr);
    double fmin = 0.0;
    for (double r : rmin) fmin += 0.5 * r * r;
    const double sigma2 = 2.0 * fmin / (kLinN - kLinP);

    // kind: -1 function-value Hessian (nl2sno_ default); 1 gradient Hessian,
    // 2 H^-1, 3 (J^T J)^-1 (nl2sol_).  For a linear problem all four give
    // sigma^2 (A^T A)^-1; the function-value differences are the least exact.
    struct Case {
        bool sno;
        int kind;
        double tol;
    } cases[] = {{true, -1, 1e-3}, {false, 1, 1e-5}, {false, 2, 1e-5}, {false, 3, 1e-10}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.kind);
        LinearSolve s;
        nl2::base1(s.iv.data())(COVREQ) = c.kind;
        if (c.sno) s.sno();
        else s.sol();
        EXPECT_GE(s.iv[0], 3);
        EXPECT_LE(s.iv[0], 6);
        // Forward differences of a linear function carry rounding errors.
        const double xtol = c.sno ? 1e-6 : 1e-10;
        for (int k = 0; k < kLinP; ++k) EXPECT_NEAR(s.x[k], ne.x[k], xtol * (1 + std::fabs(ne.x[k])));
        EXPECT_NEAR(s.f(), fmin, 1e-10 * fmin);
        ASSERT_GT(nl2::base1(s.iv.data())(COVMAT), 0);
        for (int i = 1; i <= kLinP; ++i)
            for (int k = 1; k <= i; ++k) {
                const double want = sigma2 * ne.inv[i - 1][k - 1];
                EXPECT_NEAR(s.cov(i, k), want, c.tol * sigma2 * ne.inv[i - 1][i - 1]) << i << "," << k;
            }
    }
}

// On a large-residual problem the two difference schemes estimate the same
// H^-1 (J^T J) H^-1 sigma^2, with H the full Hessian: from residual values
// (nl2sno_, request -1) and from Jacobians (nl2sol_, request 1); both differ
// clearly from the Gauss-Newton estimate sigma^2 (J^T J)^-1 (request 3).
TEST(Covariance, FunctionValueAndGradientSchemesAgree)
{
    Solve a("JennrichSampson"), b("JennrichSampson"), c("JennrichSampson");
    a.sno();
    b.IV(COVREQ) = 1;
    b.sol();
    c.IV(COVREQ) = 3;
    c.sol();
    ASSERT_GT(a.IV(COVMAT), 0);
    ASSERT_GT(b.IV(COVMAT), 0);
    ASSERT_GT(c.IV(COVMAT), 0);
    double gnDiff = 0.0;
    const int p = a.p;
    auto cov = [&](Solve &s, int i, int k) { return s.v[s.IV(COVMAT) - 1 + packedIndex(i, k) - 1]; };
    for (int i = 1; i <= p; ++i)
        for (int k = 1; k <= i; ++k) {
            const double scale = std::sqrt(cov(b, i, i) * cov(b, k, k));
            EXPECT_NEAR(cov(a, i, k), cov(b, i, k), 1e-4 * scale) << i << "," << k;
            gnDiff = std::fmax(gnDiff, std::fabs(cov(c, i, k) - cov(b, i, k)) / scale);
        }
    EXPECT_GT(gnDiff, 0.05);
}

// Exact exponential data y = a exp(b t): a zero-residual fit.
constexpr double kExpA = 2.5, kExpB = -1.3;
void expR(int *N, int *, double *x, int *, double *r, int *, double *, ufparmFunction)
{
    for (int i = 0; i < *N; ++i) {
        const double t = 0.25 * i;
        r[i] = x[0] * std::exp(x[1] * t) - kExpA * std::exp(kExpB * t);
    }
}
void expJ(int *N, int *, double *x, int *, double *J, int *, double *, ufparmFunction)
{
    for (int i = 0; i < *N; ++i) {
        const double t = 0.25 * i;
        J[i] = std::exp(x[1] * t);
        J[*N + i] = x[0] * t * std::exp(x[1] * t);
    }
}

TEST(ExponentialFit, ExactDataGiveTheGeneratingParameters)
{
    int n = 12, p = 2;
    for (int entry = 0; entry < 2; ++entry) {
        std::vector<int> iv(livSize(p), 0);
        std::vector<double> v(lvSize(n, p), 0.0);
        dfault_(iv.data(), v.data());
        nl2::base1(iv.data())(PRUNIT) = 0;
        std::vector<double> x = {1.0, 0.0};
        if (entry == 0) nl2sno_(&n, &p, x.data(), expR, iv.data(), v.data(), nullptr, nullptr, dummy);
        else nl2sol_(&n, &p, x.data(), expR, expJ, iv.data(), v.data(), nullptr, nullptr, dummy);
        EXPECT_GE(iv[0], 3);
        EXPECT_LE(iv[0], 6);
        EXPECT_NEAR(x[0], kExpA, 1e-8);
        EXPECT_NEAR(x[1], kExpB, 1e-8);
        EXPECT_LT(nl2::base1(v.data())(F), 1e-16);
    }
}

// A large-residual problem: the Gauss-Newton model alone converges only
// linearly there, so the adaptive choice must take the augmented model.  The
// run is made one iteration at a time (each call resumes after code 10) to
// see the model of every iteration in IV(57).
TEST(LargeResidual, BrownDennisUsesTheAugmentedModel)
{
    Solve s("BrownDennis");
    s.IV(COVREQ) = 0;
    int augmented = 0;
    for (int it = 1; it <= 100; ++it) {
        s.IV(MXITER) = it;
        s.sol();
        if (s.code() != 10) break;
        if (s.IV(STPMOD) != 1) ++augmented;
    }
    EXPECT_GE(s.code(), 3);
    EXPECT_LE(s.code(), 6);
    EXPECT_NEAR(2.0 * s.V(F), 85822.2, 0.1);
    EXPECT_GT(augmented, 0);
    EXPECT_LT(s.IV(NFCALL), 40);
    double snorm = 0.0;
    for (int i = 0; i < packedSize(s.p); ++i) snorm += std::fabs(s.v[s.IV(SPTR) - 1 + i]);
    EXPECT_GT(snorm, 0.0);
}

}  // namespace

// Return codes, counting rules, the covariance phase and resumed runs.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <vector>

#include "driver_test_util.h"

namespace {

using namespace dtest;
using namespace nl2;

const double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// Rosenbrock residuals with scripted misbehaviour, selected by uiparm:
// ui[0] counts calls, ui[1] the behaviour, ui[2] its parameter.
enum Behaviour {
    kPlain = 0,
    kRejectStart = 1,  // NF <= 0 at the first call
    kNaNStart = 2,  // NaN residual at the first call
    kHugeStart = 3,  // residual above RLIMIT at the first call
    kRejectNFAtLeast = 4,  // NF <= 0 whenever NF >= ui[2]
    kRejectX2Moved = 5,  // NF <= 0 whenever x2 differs from the start value 1
    kNaNX1Moved = 6,  // NaN residual whenever x1 differs from -1.2
    kNaNX1Above = 10,  // NaN residual for x1 just above -1.2
    kNaNOutside = 7,  // NaN residual outside the box |x_i| <= 1.5
    kRejectNFEqual = 8,  // NF <= 0 exactly when NF == ui[2]
    kScribbleNF = 9,  // sets NF to a large positive value (no rejection)
};

void scriptedR(int *, int *, double *x, int *nf, double *r, int *ui, double *, ufparmFunction)
{
    ui[0] += 1;
    rosenR(x, r);
    switch (ui[1]) {
    case kRejectStart:
        if (ui[0] == 1) *nf = 0;
        break;
    case kNaNStart:
        if (ui[0] == 1) r[0] = kNaN;
        break;
    case kHugeStart:
        if (ui[0] == 1) r[1] = 1e20;
        break;
    case kRejectNFAtLeast:
        if (*nf >= ui[2]) *nf = 0;
        break;
    case kRejectX2Moved:
        if (x[1] != 1.0) *nf = -1;
        break;
    case kNaNX1Moved:
        if (x[0] != -1.2) r[1] = kNaN;
        break;
    case kNaNX1Above:
        if (x[0] > -1.2 && x[0] < -1.2 + 1e-6) r[1] = kNaN;
        break;
    case kNaNOutside:
        if (std::fabs(x[0]) > 1.5 || std::fabs(x[1]) > 1.5) r[0] = kNaN;
        break;
    case kRejectNFEqual:
        if (*nf == ui[2]) *nf = 0;
        break;
    case kScribbleNF:
        *nf = 1000000;
        break;
    default:
        break;
    }
}
// Jacobian that fails (NF = 0) at its ui[3]-th call (0: never); ui[4] counts.
void scriptedJ(int *, int *, double *x, int *nf, double *J, int *ui, double *, ufparmFunction)
{
    ui[4] += 1;
    rosenJ(x, J);
    if (ui[3] > 0 && ui[4] >= ui[3]) *nf = 0;
}

struct Rosen {
    int n = 2, p = 2;
    std::vector<int> iv = std::vector<int>(livSize(2), 0);
    std::vector<double> v = std::vector<double>(lvSize(2, 2), 0.0);
    std::vector<double> x = {-1.2, 1.0};
    int ui[5] = {0, 0, 0, 0, 0};
    explicit Rosen(int behaviour = kPlain, int param = 0)
    {
        dfault_(iv.data(), v.data());
        nl2::base1(iv.data())(PRUNIT) = 0;
        ui[1] = behaviour;
        ui[2] = param;
    }
    int &IV(int k) { return nl2::base1(iv.data())(k); }
    double &V(int k) { return nl2::base1(v.data())(k); }
    int code() const { return iv[0]; }
    void sno() { nl2sno_(&n, &p, x.data(), scriptedR, iv.data(), v.data(), ui, nullptr, dummy); }
    void sol() { nl2sol_(&n, &p, x.data(), scriptedR, scriptedJ, iv.data(), v.data(), ui, nullptr, dummy); }
    void run(bool sno_) { sno_ ? sno() : sol(); }
    double halfSum() const
    {
        double r[2];
        rosenR(x.data(), r);
        return 0.5 * (r[0] * r[0] + r[1] * r[1]);
    }
};

// ----- rejected start --------------------------------------------------------

TEST(StartPoint, RejectedOrNonFiniteStartGivesCode13AndInfiniteF)
{
    for (int behaviour : {kRejectStart, kNaNStart, kHugeStart}) {
        for (bool sno : {true, false}) {
            SCOPED_TRACE(::testing::Message() << "behaviour " << behaviour << (sno ? " sno" : " sol"));
            Rosen s(behaviour);
            s.run(sno);
            EXPECT_EQ(s.code(), 13);
            EXPECT_EQ(s.V(F), kInf);
            EXPECT_EQ(s.x[0], -1.2);
            EXPECT_EQ(s.x[1], 1.0);
            if (behaviour != kHugeStart) {
                EXPECT_EQ(s.ui[4], 0);  // no Jacobian was asked for
            }
            // A second call on the arrays of the failed run stops at once.
            const int calls = s.ui[0];
            s.run(sno);
            EXPECT_EQ(s.code(), 50);
            EXPECT_EQ(s.ui[0], calls);
        }
    }
}

TEST(StartPoint, ZeroResidualStartStillTakesOneTrialPoint)
{
    // At the minimiser the step is zero and the trial point is the start: F is
    // below AFCTOL (code 6), but the later tests of x and relative function
    // convergence apply too and override it (code 5).
    for (bool sno : {true, false}) {
        Rosen s;
        s.x = {1.0, 1.0};
        s.IV(COVREQ) = 0;
        s.run(sno);
        EXPECT_EQ(s.code(), 5);
        EXPECT_EQ(s.IV(NFCALL), 2);
        EXPECT_EQ(s.V(F), 0.0);
    }
}

TEST(StartPoint, MoreUnknownsThanResidualsGivesCode16AndLeavesF)
{
    for (bool sno : {true, false}) {
        int n = 1, p = 2;
        std::vector<int> iv(livSize(p), 0);
        std::vector<double> v(lvSize(n, p), 0.0);
        dfault_(iv.data(), v.data());
        nl2::base1(iv.data())(PRUNIT) = 0;
        nl2::base1(v.data())(F) = 123.0;
        std::vector<double> x = {0.5, 0.5};
        int ui[5] = {0, 0, 0, 0, 0};
        auto oneR = [](int *, int *, double *x, int *, double *r, int *ui, double *, ufparmFunction) {
            ui[0] += 1;
            r[0] = x[0] + x[1];
        };
        auto oneJ = [](int *, int *, double *, int *, double *J, int *ui, double *, ufparmFunction) {
            ui[4] += 1;
            J[0] = J[1] = 1.0;
        };
        if (sno) nl2sno_(&n, &p, x.data(), oneR, iv.data(), v.data(), ui, nullptr, dummy);
        else nl2sol_(&n, &p, x.data(), oneR, oneJ, iv.data(), v.data(), ui, nullptr, dummy);
        EXPECT_EQ(iv[0], 16);
        EXPECT_EQ(nl2::base1(v.data())(F), 123.0);
        // The start evaluations come before the check: residuals, then the
        // Jacobian (P forward differences for nl2sno_).
        EXPECT_EQ(ui[0], sno ? 1 + p : 1);
        EXPECT_EQ(ui[4], sno ? 0 : 1);
        EXPECT_EQ(x[0], 0.5);
        EXPECT_EQ(x[1], 0.5);
    }
}

// ----- Jacobian failures -----------------------------------------------------

TEST(JacobianFailure, CallersJacobianReportingFailureGivesCode15ThenCode50)
{
    for (int failAt : {1, 3}) {
        Rosen s;
        s.ui[3] = failAt;
        s.sol();
        EXPECT_EQ(s.code(), 15);
        EXPECT_EQ(s.ui[4], failAt);
        EXPECT_EQ(s.IV(NFGCAL), 0);
        // At the start no F exists yet: V(10) must not read as a perfect fit.
        if (failAt == 1) {
            EXPECT_EQ(s.V(F), kInf);
        } else {
            EXPECT_LT(s.V(F), 12.1);
        }
        s.sol();
        EXPECT_EQ(s.code(), 50);
        EXPECT_EQ(s.ui[4], failAt);
    }
}

TEST(JacobianFailure, ForwardDifferencesGiveUpWithTheComponentDisplaced)
{
    // Rejected points and non-finite residuals both count as failed differences.
    for (int behaviour : {kRejectX2Moved, kNaNX1Moved}) {
        SCOPED_TRACE(behaviour);
        Rosen s(behaviour);
        s.sno();
        EXPECT_EQ(s.code(), 15);
        const int moved = behaviour == kRejectX2Moved ? 1 : 0;
        const double start[2] = {-1.2, 1.0};
        EXPECT_NE(s.x[moved], start[moved]);
        EXPECT_EQ(s.x[1 - moved], start[1 - moved]);
        // The displacement is the last tried step: halved and reversed down to
        // the limit 1000 machep.
        EXPECT_LT(std::fabs(s.x[moved] - start[moved]), 4 * 1000 * MACHEP);
        EXPECT_EQ(s.V(F), kInf);
        s.sno();
        EXPECT_EQ(s.code(), 50);
    }
}

TEST(JacobianFailure, NonFiniteDifferenceIsRetriedOnTheOtherSide)
{
    // The first difference of x1 (upwards) gives NaN; the reversed half step
    // succeeds, no NaN reaches J, and the run converges as usual.
    Rosen s(kNaNX1Above);
    s.IV(MXITER) = 1;
    s.sno();
    EXPECT_EQ(s.code(), 10);
    EXPECT_EQ(s.ui[0], s.IV(NFCALL) + 2 * s.IV(NGCALL) + 1);  // one retried difference
    s.IV(MXITER) = 500;
    s.sno();
    EXPECT_GE(s.code(), 3);
    EXPECT_LE(s.code(), 6);
    EXPECT_NEAR(s.x[0], 1.0, 1e-8);
    EXPECT_NEAR(s.x[1], 1.0, 1e-8);
}

// ----- limits ----------------------------------------------------------------

TEST(Limits, EvaluationLimitLeavesJGAndFOfTheReturnedPoint)
{
    // The limit falls at a new iteration (F = F0) or inside one; when the
    // point reached is better than X0, its Jacobian is taken before code 9.
    for (bool sno : {true, false}) {
        int improved = 0;
        for (int limit = 2; limit <= 24; ++limit) {
            SCOPED_TRACE(::testing::Message() << (sno ? "sno" : "sol") << " limit " << limit);
            Rosen s;
            s.IV(MXFCAL) = limit;
            s.run(sno);
            ASSERT_EQ(s.code(), 9);
            EXPECT_EQ(s.IV(NFCALL), limit);
            if (s.V(F) < s.V(F0)) ++improved;
            EXPECT_DOUBLE_EQ(s.halfSum(), s.V(F));
            // G = J^T R at the returned X.
            double r[2], J[4];
            rosenR(s.x.data(), r);
            rosenJ(s.x.data(), J);
            const double *g = s.v.data() + s.IV(GPTR) - 1;
            EXPECT_NEAR(g[0], J[0] * r[0] + J[1] * r[1], 1e-5 * (1 + std::fabs(g[0])));
            EXPECT_NEAR(g[1], J[2] * r[0] + J[3] * r[1], 1e-5 * (1 + std::fabs(g[1])));
            // Resumed with a raised limit the run finishes.
            s.IV(MXFCAL) = 750;
            s.run(sno);
            EXPECT_GE(s.code(), 3);
            EXPECT_LE(s.code(), 6);
            EXPECT_LT(s.V(F), 1e-20);
        }
        EXPECT_GT(improved, 0);
    }
}

TEST(Limits, RejectedTrialPointsShrinkTheRadiusUntilTheLimit)
{
    Rosen s(kRejectNFAtLeast, 2);
    s.IV(MXFCAL) = 10;
    s.sol();
    EXPECT_EQ(s.code(), 9);
    EXPECT_EQ(s.IV(NFCALL), 10);
    // X is the last (rejected) trial point, V(10) the start value.
    EXPECT_TRUE(s.x[0] != -1.2 || s.x[1] != 1.0);
    EXPECT_DOUBLE_EQ(s.V(F), 12.1);
    EXPECT_EQ(s.V(F), s.V(F0));
    // Nine rejections, each cutting the radius to DECFAC times a step of at
    // most (1 + PHMXFC) radius.
    const double first = s.V(LMAX0) / (1.0 + s.V(PHMXFC));
    EXPECT_LE(s.V(RADIUS), first * std::pow(s.V(DECFAC) * (1.0 + s.V(PHMXFC)), 9));
    EXPECT_GT(s.V(RADIUS), 0.0);
}

TEST(Limits, NonFiniteTrialPointsAreRejectedLikeOversizeSteps)
{
    for (bool sno : {true, false}) {
        Rosen s(kNaNOutside);
        s.run(sno);
        EXPECT_GE(s.code(), 3);
        EXPECT_LE(s.code(), 6);
        EXPECT_LT(s.V(F), 1e-20);
        EXPECT_NEAR(s.x[0], 1.0, 1e-8);
        EXPECT_NEAR(s.x[1], 1.0, 1e-8);
    }
}

void nanJ(int *, int *, double *, int *, double *J, int *ui, double *, ufparmFunction)
{
    ui[4] += 1;
    for (int i = 0; i < 4; ++i) J[i] = kNaN;
}

TEST(Limits, NaNJacobianEndsTheRunAtTheStart)
{
    Rosen s;
    nl2sol_(&s.n, &s.p, s.x.data(), scriptedR, nanJ, s.iv.data(), s.v.data(), s.ui, nullptr, dummy);
    EXPECT_GE(s.code(), 7);
    EXPECT_LE(s.code(), 10);
    EXPECT_DOUBLE_EQ(s.V(F), 12.1);
    EXPECT_LE(s.IV(NFCALL), 3);
    EXPECT_EQ(s.x[0], -1.2);
    EXPECT_EQ(s.x[1], 1.0);
}

TEST(Counting, ResidualFunctionGetsACopyOfTheCounter)
{
    Rosen s(kScribbleNF);
    s.IV(COVREQ) = 0;
    s.sol();
    EXPECT_GE(s.code(), 3);
    EXPECT_LE(s.code(), 6);
    EXPECT_EQ(s.IV(NFCALL), s.ui[0]);
    EXPECT_EQ(s.IV(NGCALL), s.ui[4]);
}

// ----- resumed runs ----------------------------------------------------------

// An uninterrupted run and one stopped by the iteration limit and resumed
// end bit for bit alike (each made in a fresh process).
TEST(Resume, IterationLimitThenRaisedLimitIsBitIdentical)
{
    for (const char *name : {"Rosenbrock", "Wood", "BrownDennis"}) {
        for (bool sno : {true, false}) {
            SCOPED_TRACE(::testing::Message() << name << (sno ? " sno" : " sol"));
            const auto whole = inChild([&] {
                Solve s(name);
                sno ? s.sno() : s.sol();
                return outcome(s);
            });
            ASSERT_FALSE(whole.empty());
            for (int stop : {1, 4, 9}) {
                const auto parts = inChild([&] {
                    Solve s(name);
                    s.IV(MXITER) = stop;
                    sno ? s.sno() : s.sol();
                    if (s.code() != 10 || s.IV(NITER) != stop) return std::vector<double>{-1.0};
                    s.IV(MXITER) = 500;
                    sno ? s.sno() : s.sol();
                    return outcome(s);
                });
                EXPECT_EQ(parts, whole) << "stopped after " << stop;
            }
        }
    }
}

TEST(Resume, AfterAbsoluteFunctionConvergenceTheRunContinues)
{
    for (bool sno : {true, false}) {
        Rosen s;
        s.V(AFCTOL) = 1e-3;
        s.run(sno);
        ASSERT_EQ(s.code(), 6);
        const double f1 = s.V(F);
        const int nf1 = s.IV(NFCALL);
        EXPECT_LT(f1, 1e-3);
        s.V(AFCTOL) = 1e-20;
        s.run(sno);
        EXPECT_GE(s.code(), 3);
        EXPECT_LE(s.code(), 6);
        EXPECT_GT(s.IV(NFCALL), nf1);
        EXPECT_LT(s.V(F), 1e-20);
        EXPECT_NEAR(s.x[0], 1.0, 1e-9);
        EXPECT_NEAR(s.x[1], 1.0, 1e-9);
    }
}

TEST(Resume, StatusZeroIsTheSameAsDefaultsThenTwelve)
{
    for (bool sno : {true, false}) {
        auto runWith = [&](bool viaZero) {
            return inChild([&] {
                // dfault_ switches printing on (unit 6); keep the child quiet.
                const int devnull = open("/dev/null", O_WRONLY);
                if (devnull >= 0) dup2(devnull, 1);
                Solve s("Bard");
                if (viaZero) {
                    std::fill(s.iv.begin(), s.iv.end(), 0);
                    std::fill(s.v.begin(), s.v.end(), 0.0);
                } else {
                    dfault_(s.iv.data(), s.v.data());
                }
                sno ? s.sno() : s.sol();
                fflush(stdout);
                return outcome(s);
            });
        };
        const auto a = runWith(true), b = runWith(false);
        ASSERT_FALSE(a.empty());
        EXPECT_EQ(a, b);
    }
}

// ----- covariance phase ------------------------------------------------------

TEST(Covariance, ExtraEvaluationsAndTheSolutionRestored)
{
    for (const char *name : {"Bard", "KowalikOsborne", "HelicalValley"}) {
        for (bool sno : {true, false}) {
            SCOPED_TRACE(::testing::Message() << name << (sno ? " sno" : " sol"));
            auto run = [&](int kind) {
                return inChild([&] {
                    Solve s(name);
                    s.IV(COVREQ) = kind;
                    sno ? s.sno() : s.sol();
                    std::vector<double> o = outcome(s);
                    o.push_back(s.IV(NFCOV));
                    o.push_back(s.IV(NGCOV));
                    o.push_back(s.IV(COVMAT));
                    o.push_back(s.halfSumAt(s.x));
                    o.push_back(s.ui[1]);
                    return o;
                });
            };
            const auto off = run(0), on = run(1);
            ASSERT_FALSE(off.empty());
            ASSERT_FALSE(on.empty());
            const int p = problems()[problemIndex(name)].p;
            const int code = static_cast<int>(on[0]);
            ASSERT_GE(code, 3);
            ASSERT_LE(code, 6);
            // Same code, F and X (entries 0, 5, 6 ...), so the phase left the
            // solution as it found it.
            EXPECT_EQ(on[0], off[0]);
            EXPECT_EQ(on[5], off[5]);
            for (int k = 0; k < p; ++k) EXPECT_EQ(on[6 + k], off[6 + k]);
            const size_t tail = 6 + p;
            EXPECT_GT(on[tail + 2], 0);  // covariance computed
            EXPECT_EQ(on[tail + 3], on[5]);  // V(10) is F at the final X
            if (sno) {
                // Function-value Hessian: P(P+3)/2 residual evaluations, counted in
                // IV(6) and IV(40), no Jacobians.
                EXPECT_EQ(on[tail], p * (p + 3) / 2);
                EXPECT_EQ(on[tail + 1], 0);
                EXPECT_EQ(on[1] - off[1], p * (p + 3) / 2);
                EXPECT_EQ(on[4] - off[4], p * (p + 3) / 2);
            } else {
                // Jacobian differences: P displaced points, each residuals and a
                // Jacobian, then the Jacobian at the solution again.
                EXPECT_EQ(on[tail], p);
                EXPECT_EQ(on[tail + 1], p + 1);
                EXPECT_EQ(on[1] - off[1], p);
                EXPECT_EQ(on[2] - off[2], p + 1);
                EXPECT_EQ(on[tail + 4] - off[tail + 4], p + 1);  // calls of calcj
            }
        }
    }
}

TEST(Covariance, RejectedDifferencePoints)
{
    // Reference run without covariance: the evaluation count at convergence.
    Rosen ref;
    ref.IV(COVREQ) = 0;
    ref.sno();
    ASSERT_GE(ref.code(), 3);
    ASSERT_LE(ref.code(), 6);
    const int n0 = ref.IV(NFCALL);

    // The first evaluation of component 1 rejected: the step is halved and
    // reversed, the retry is a fresh evaluation, and the covariance completes.
    {
        Rosen s(kRejectNFEqual, n0 + 1);
        s.sno();
        EXPECT_EQ(s.code(), ref.code());
        EXPECT_GT(s.IV(COVMAT), 0);
        EXPECT_EQ(s.IV(NFCOV), 2 * (2 + 3) / 2 + 1);
        EXPECT_EQ(s.x, ref.x);
        EXPECT_EQ(s.V(F), ref.V(F));
    }
    // A rejected pair evaluation (component 2 with 1) abandons the covariance;
    // X and V(10) are the solution's again.
    {
        Rosen s(kRejectNFEqual, n0 + 4);
        s.sno();
        EXPECT_EQ(s.code(), ref.code());
        EXPECT_EQ(s.IV(COVMAT), -2);
        EXPECT_EQ(s.x, ref.x);
        EXPECT_EQ(s.V(F), ref.V(F));
        double r[2];
        const double *R = s.v.data() + s.IV(RPTR) - 1;
        rosenR(s.x.data(), r);
        EXPECT_EQ(R[0], r[0]);
        EXPECT_EQ(R[1], r[1]);
    }
}

// The same with the Hessian from Jacobian differences (nl2sol_, request 1):
// a rejected displaced point is retried once with the step halved and
// reversed; a second rejection abandons the covariance without the Jacobian
// at the solution.
TEST(Covariance, RejectedJacobianDifferencePoints)
{
    Rosen ref;
    ref.IV(COVREQ) = 0;
    ref.sol();
    ASSERT_GE(ref.code(), 3);
    ASSERT_LE(ref.code(), 6);
    const int n0 = ref.IV(NFCALL);
    Rosen full;
    full.IV(COVREQ) = 1;
    full.sol();
    ASSERT_GT(full.IV(COVMAT), 0);
    {
        Rosen s(kRejectNFEqual, n0 + 1);
        s.IV(COVREQ) = 1;
        s.sol();
        EXPECT_EQ(s.code(), ref.code());
        ASSERT_GT(s.IV(COVMAT), 0);
        EXPECT_EQ(s.IV(NFCOV), 2 + 1);
        EXPECT_EQ(s.IV(NGCOV), 2 + 1);
        EXPECT_EQ(s.x, ref.x);
        EXPECT_EQ(s.V(F), ref.V(F));
        // The backward difference estimates the same Hessian.
        for (int i = 1; i <= 2; ++i)
            for (int k = 1; k <= i; ++k) {
                const double got = s.V(s.IV(COVMAT) + packedIndex(i, k) - 1);
                const double want = full.V(full.IV(COVMAT) + packedIndex(i, k) - 1);
                const double scale = std::sqrt(full.V(full.IV(COVMAT) + packedIndex(i, i) - 1) *
                                               full.V(full.IV(COVMAT) + packedIndex(k, k) - 1));
                EXPECT_NEAR(got, want, 1e-5 * scale) << i << "," << k;
            }
    }
    {
        Rosen s(kRejectNFAtLeast, n0 + 1);
        s.IV(COVREQ) = 1;
        s.sol();
        EXPECT_EQ(s.code(), ref.code());
        EXPECT_EQ(s.IV(COVMAT), -2);
        EXPECT_EQ(s.IV(NFCOV), 2);
        EXPECT_EQ(s.IV(NGCOV), 0);
        EXPECT_EQ(s.x, ref.x);
        EXPECT_EQ(s.V(F), ref.V(F));
    }
}

}  // namespace

// The step assessment: its boundary comparisons, each strict or not as the
// decision rules have them, on a first trial of an iteration.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

#include "nl2sol.h"

namespace {

using namespace nl2;

struct Assess {
    int p = 2;
    std::vector<int> iv = std::vector<int>(livSize(2), 0);
    std::vector<double> v = std::vector<double>(lvSize(2, 2), 0.0);
    std::vector<double> d = {1.0, 1.0}, x = {1.5, 1.0}, x0 = {1.0, 1.0};
    std::vector<double> step = {0.5, 0.0}, lstgst = {0.0, 0.0};

    Assess()
    {
        dfault_(iv.data(), v.data());
        // Dyadic tolerances, so that boundary values are exact.
        V(TUNER1) = 0.25;
        V(TUNER2) = 0.0625;
        V(TUNER3) = 0.75;
        IV(IRC) = 4;
        IV(STGLIM) = 2;
        IV(MODEL) = 1;
        IV(MLSTGD) = 1;
        IV(NFCALL) = 5;
        IV(NFGCAL) = 3;
        V(F0) = 1.0;
        V(GTSTEP) = -1.0;
        V(PREDUC) = 0.5;
        V(NREDUC) = 0.6;
        V(DSTNRM) = 0.5;
        V(DST0) = 0.8;
        V(STPPAR) = 0.1;
    }
    int &IV(int k) { return nl2::base1(iv.data())(k); }
    double &V(int k) { return nl2::base1(v.data())(k); }
    double reldx() { return reldst_(&p, d.data(), x.data(), x0.data()); }
    void run()
    {
        assess_(d.data(), iv.data(), &p, step.data(), lstgst.data(), v.data(), x.data(), x0.data());
    }
};

const double kAny = std::numeric_limits<double>::quiet_NaN();
const double kTiny = std::ldexp(1.0, -20);

TEST(Assess, BoundaryComparisonsOfTheFirstTrial)
{
    struct Case {
        const char *what;
        double f;
        std::function<void(Assess &)> setup;
        int irc;
        double radfac;
    };
    const std::vector<Case> cases = {
        // FDIF against TUNER2 * PREDUC = 0.03125: equal counts as trivial.
        {"trivial decrease at TUNER2", 1.0 - 0.03125, nullptr, 1, 0.5},
        {"nontrivial just above TUNER2", 1.0 - 0.03125 - kTiny, nullptr, 2, 0.5},
        // FDIF against TUNER1 * PREDUC = 0.125: equal counts as poor.
        {"poor at TUNER1", 1.0 - 0.125, nullptr, 2, 0.5},
        // FDIF against -TUNER3 * GTSTEP = 0.75: below keeps the radius.
        {"good, radius kept", 1.0 - 0.75 + kTiny, nullptr, 3, 1.0},
        {"good at TUNER3: grow, recompute", 0.25, nullptr, 5, 2.0},
        {"good at TUNER3, full step", 0.25, [](Assess &a) { a.V(STPPAR) = 0.0; }, 4, 2.0},
        {"very good", 0.1, nullptr, 5, 4.0},
        // F above F0: back to X0; the factor minimises the quadratic through
        // F0, GTSTEP and F, bounded below by RDFCMN.
        {"F above F0", 1.5, nullptr, 1, 1.0 / 3.0},
        {"F equal to F0", 1.0, nullptr, 1, 0.5},
        {"F far above F0", 100.0, nullptr, 1, 0.1},
        // RELDX against XFTOL (equal is false convergence) and XCTOL (equal
        // is x convergence).
        {"RELDX at XFTOL", 1.0 - 0.03125, [](Assess &a) { a.V(XFTOL) = a.reldx(); }, 12, kAny},
        {"RELDX at XCTOL", 0.25,
         [](Assess &a) {
             a.V(STPPAR) = 0.0;
             a.V(XCTOL) = a.reldx();
         },
         7, 2.0},
        {"RELDX just above XCTOL", 0.25,
         [](Assess &a) {
             a.V(STPPAR) = 0.0;
             a.V(XCTOL) = a.reldx() * (1 - 1e-15);
         },
         4, 2.0},
        // |F| against AFCTOL: strictly below.
        {"F at AFCTOL", 0.25, [](Assess &a) { a.V(AFCTOL) = 0.25; }, 5, 2.0},
        {"F below AFCTOL", 0.25, [](Assess &a) { a.V(AFCTOL) = 0.25 + kTiny; }, 10, 2.0},
        // NREDUC against RFCTOL |F0|: at it is relative function convergence.
        {"NREDUC at RFCTOL", 0.25, [](Assess &a) { a.V(NREDUC) = a.V(RFCTOL); }, 8, 2.0},
        {"NREDUC above RFCTOL", 0.25, [](Assess &a) { a.V(NREDUC) = a.V(RFCTOL) * (1 + 1e-15); }, 5, 2.0},
        {"x and relative function", 0.25,
         [](Assess &a) {
             a.V(NREDUC) = a.V(RFCTOL);
             a.V(STPPAR) = 0.0;
             a.V(XCTOL) = 1.0;
         },
         9, 2.0},
        {"x convergence overrides absolute", 0.25,
         [](Assess &a) {
             a.V(AFCTOL) = 1.0;
             a.V(STPPAR) = 0.0;
             a.V(XCTOL) = 1.0;
         },
         7, 2.0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Assess a;
        a.V(F) = c.f;
        if (c.setup) c.setup(a);
        a.run();
        EXPECT_EQ(a.IV(IRC), c.irc);
        if (!std::isnan(c.radfac)) {
            EXPECT_DOUBLE_EQ(a.V(RADFAC), c.radfac);
        }
        EXPECT_EQ(a.V(FDIF), 1.0 - c.f);
        if (c.f >= 1.0) {
            // Restored to X0.
            EXPECT_EQ(a.x, a.x0);
            EXPECT_EQ(a.V(F), 1.0);
            EXPECT_EQ(a.V(FLSTGD), c.f);
            EXPECT_EQ(a.IV(RESTOR), 1);
        } else {
            EXPECT_EQ(a.V(F), c.f);
            EXPECT_EQ(a.x[0], 1.5);
        }
    }
}

TEST(Assess, OversizeFirstTrialHalvesTheRadius)
{
    Assess a;
    a.V(F) = 0.5;
    a.IV(TOOBIG) = 1;
    a.run();
    EXPECT_EQ(a.IV(IRC), 5);
    EXPECT_EQ(a.V(RADFAC), a.V(DECFAC));
    EXPECT_EQ(a.IV(STAGE), -1);
    EXPECT_EQ(a.IV(RADINC), -1);
    EXPECT_EQ(a.IV(XIRC), 4);
    // Rejected again while being recomputed: still oversize.
    a.run();
    EXPECT_EQ(a.IV(IRC), 5);
    EXPECT_EQ(a.IV(RADINC), -2);
    EXPECT_EQ(a.IV(STAGE), -1);
}

// A later trial of the same iteration, as the driver hands it over: the new
// step at X = X0 + step with its predicted values and evaluation number.
void nextTrial(Assess &a, std::vector<double> step, double f, double preduc, double gtstep, int nf,
               int toobig = 0)
{
    a.step = step;
    for (int i = 0; i < a.p; ++i) a.x[i] = a.x0[i] + step[i];
    a.V(DSTNRM) = std::hypot(step[0], step[1]);
    a.V(F) = f;
    a.V(PREDUC) = preduc;
    a.V(GTSTEP) = gtstep;
    a.IV(NFCALL) = nf;
    a.IV(TOOBIG) = toobig;
}

// The first trial decreased F well and the radius was enlarged (IRC 5, the
// step saved as the last good one).  The enlarged step is then worse, or
// oversize, or better.
TEST(Assess, EnlargedStepWorseOrOversizeBringsBackTheLastGoodStep)
{
    struct Case {
        const char *what;
        double f;
        int toobig;
        bool restored;
    };
    const Case cases[] = {
        {"worse than the saved step", 0.3, 0, true},
        {"oversize (F not updated)", 0.1, 1, true},
        {"better than the saved step", 0.05, 0, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Assess a;
        a.V(F) = 0.1;
        a.run();
        ASSERT_EQ(a.IV(IRC), 5);
        ASSERT_EQ(a.IV(RADINC), 1);
        nextTrial(a, {1.0, 0.5}, c.f, 0.8, -1.5, 6, c.toobig);
        a.run();
        // Both outcomes are accepted with the radius kept: after a restore
        // because RESTOR is set, for the better step because FDIF = 0.95 is
        // below -TUNER3 GTSTEP = 1.125.
        EXPECT_EQ(a.IV(IRC), 3);
        EXPECT_EQ(a.V(RADFAC), 1.0);
        EXPECT_EQ(a.IV(SWITCH), 0);
        if (c.restored) {
            EXPECT_EQ(a.IV(RESTOR), 1);
            EXPECT_EQ(a.x, (std::vector<double>{1.5, 1.0}));
            EXPECT_EQ(a.step, (std::vector<double>{0.5, 0.0}));
            EXPECT_EQ(a.V(F), 0.1);
            EXPECT_EQ(a.V(FDIF), 0.9);
            EXPECT_EQ(a.V(PREDUC), 0.5);
            EXPECT_EQ(a.V(GTSTEP), -1.0);
            EXPECT_EQ(a.V(DSTNRM), 0.5);
            EXPECT_EQ(a.IV(NFGCAL), 5);  // the evaluation of the saved step
            EXPECT_DOUBLE_EQ(a.V(RELDX), 0.2);  // that of the saved step, too
        } else {
            EXPECT_EQ(a.IV(RESTOR), 0);
            EXPECT_EQ(a.x, (std::vector<double>{2.0, 1.5}));
            EXPECT_EQ(a.V(F), 0.05);
            EXPECT_EQ(a.IV(NFGCAL), 6);
            EXPECT_DOUBLE_EQ(a.V(RELDX), 1.0 / 3.0);
        }
    }
}

// An oversize first trial, recomputed with a smaller radius: the recomputed
// step is judged as a first trial, but the radius is not enlarged again in
// this iteration (RADINC < 0), although FDIF would allow it.
TEST(Assess, RecomputedOversizeStepIsAssessedWithoutGrowingTheRadius)
{
    Assess a;
    a.V(F) = 1.0;
    a.IV(TOOBIG) = 1;
    a.run();
    ASSERT_EQ(a.IV(IRC), 5);
    ASSERT_EQ(a.IV(STAGE), -1);
    nextTrial(a, {0.25, 0.0}, 0.5, 0.3, -0.5, 6);
    a.run();
    EXPECT_EQ(a.IV(IRC), 3);
    EXPECT_EQ(a.V(RADFAC), 1.0);
    EXPECT_EQ(a.IV(STAGE), 1);
    EXPECT_EQ(a.IV(RADINC), -1);
    EXPECT_EQ(a.IV(NFGCAL), 6);
    EXPECT_DOUBLE_EQ(a.V(RELDX), 0.25 / 2.25);
    EXPECT_EQ(a.x, (std::vector<double>{1.25, 1.0}));
}

// A first trial that decreased F only a little (saved as the last good
// step), then the other model's step at the same radius is worse: back to the
// first model and its step.  A poor step is accepted at the stage limit
// (IRC 4); a trivial one asks for a smaller step of that model (IRC 5).  The
// radius factor is 0.5 in both, not scaled by the ratio of the two step
// lengths, since the model was switched back.
TEST(Assess, WorseStepOfTheOtherModelReturnsToTheLastGoodModel)
{
    struct Case {
        const char *what;
        double f1;
        int irc1, irc2, radinc;
    };
    const Case cases[] = {
        {"poor first step", 0.9, 2, 4, 0},
        {"trivial first step", 0.99, 1, 5, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Assess a;
        a.V(F) = c.f1;
        a.run();
        ASSERT_EQ(a.IV(IRC), c.irc1);
        ASSERT_EQ(a.V(FLSTGD), c.f1);
        a.IV(MODEL) = 2;  // the driver switched models
        nextTrial(a, {0.4, 0.1}, c.f1 + 0.005, 0.6, -1.2, 6);
        a.run();
        EXPECT_EQ(a.IV(IRC), c.irc2);
        EXPECT_EQ(a.IV(MODEL), 1);
        EXPECT_EQ(a.IV(SWITCH), 1);
        EXPECT_EQ(a.IV(RESTOR), 1);
        EXPECT_EQ(a.IV(STAGE), 2);
        EXPECT_EQ(a.IV(RADINC), c.radinc);
        EXPECT_EQ(a.V(RADFAC), 0.5);
        EXPECT_EQ(a.x, (std::vector<double>{1.5, 1.0}));
        EXPECT_EQ(a.step, (std::vector<double>{0.5, 0.0}));
        EXPECT_EQ(a.V(F), c.f1);
        EXPECT_EQ(a.V(PREDUC), 0.5);
        EXPECT_EQ(a.IV(NFGCAL), 5);
    }
}

// F rose at the first trial (IRC 1, back at X0); the smaller step of the
// same model is tried at the stage limit with the radius not to grow.
TEST(Assess, SmallerStepOfTheSameModelAfterARise)
{
    struct Case {
        const char *what;
        double f;
        int irc, radinc;
        double radfac;
    };
    const Case cases[] = {
        // FDIF = 0.3 equals -TUNER3 GTSTEP (not below it), but RADINC < 0
        // keeps the radius.
        {"now decreasing", 0.7, 3, -1, 1.0},
        // Up again: back at X0, a smaller radius with the same model (IRC 5);
        // the factor 0.5 GTSTEP / (GTSTEP + FDIF) = 1/3.
        {"rising again", 1.2, 5, -2, 1.0 / 3.0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Assess a;
        a.V(F) = 1.5;
        a.run();
        ASSERT_EQ(a.IV(IRC), 1);
        ASSERT_EQ(a.IV(MLSTGD), 1);
        nextTrial(a, {0.2, 0.0}, c.f, 0.25, -0.4, 6);
        a.run();
        EXPECT_EQ(a.IV(IRC), c.irc);
        EXPECT_EQ(a.IV(STAGE), 2);
        EXPECT_EQ(a.IV(RADINC), c.radinc);
        EXPECT_DOUBLE_EQ(a.V(RADFAC), c.radfac);
        EXPECT_DOUBLE_EQ(a.V(RELDX), 0.2 / 2.2);
        if (c.f >= 1.0) {
            EXPECT_EQ(a.x, a.x0);
            EXPECT_EQ(a.V(F), 1.0);
            EXPECT_EQ(a.V(FLSTGD), c.f);
        } else {
            EXPECT_EQ(a.x, (std::vector<double>{1.2, 1.0}));
            EXPECT_EQ(a.IV(NFGCAL), 6);
        }
    }
}

TEST(Assess, InvalidCodeChangesNothingButTheTwoFlags)
{
    for (int bad : {0, 13, -3}) {
        Assess a;
        a.V(F) = 0.5;
        a.IV(IRC) = bad;
        a.IV(RESTOR) = 7;
        a.IV(SWITCH) = 7;
        Assess before = a;
        a.run();
        EXPECT_EQ(a.IV(IRC), 13);
        EXPECT_EQ(a.IV(RESTOR), 0);
        EXPECT_EQ(a.IV(SWITCH), 0);
        before.IV(IRC) = 13;
        before.IV(RESTOR) = 0;
        before.IV(SWITCH) = 0;
        EXPECT_EQ(a.iv, before.iv);
        EXPECT_EQ(a.v, before.v);
        EXPECT_EQ(a.x, before.x);
        EXPECT_EQ(a.step, before.step);
    }
}

}  // namespace

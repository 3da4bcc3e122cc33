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

  Assess() {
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
  int &IV(int k) { return iv[k - 1]; }
  double &V(int k) { return v[k - 1]; }
  double reldx() { return reldst_(&p, d.data(), x.data(), x0.data()); }
  void run() {
    assess_(d.data(), iv.data(), &p, step.data(), lstgst.data(), v.data(), x.data(), x0.data());
  }
};

const double kAny = std::numeric_limits<double>::quiet_NaN();
const double kTiny = std::ldexp(1.0, -20);

TEST(Assess, BoundaryComparisonsOfTheFirstTrial) {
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
      {"NREDUC above RFCTOL", 0.25,
       [](Assess &a) { a.V(NREDUC) = a.V(RFCTOL) * (1 + 1e-15); }, 5, 2.0},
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

TEST(Assess, OversizeFirstTrialHalvesTheRadius) {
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

TEST(Assess, InvalidCodeChangesNothingButTheTwoFlags) {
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

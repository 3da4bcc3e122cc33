// The scheme of tries with restarts shared by the start factorisations, on a
// residual that is already zero (so the solver leaves x alone) and a
// scripted smallest entry: which values start restarts, which unknowns are
// kept, and which try is chosen.
#include "test_solver_fixtures.h"

#include <cstdlib>
#include <deque>

#include "IsGood.h"
#include "NMF.h"

namespace {

std::deque<double> script;
std::vector<std::vector<double>> seen;  // x at every measurement
std::vector<std::pair<double, double>> tolerances;  // urparm[J], urparm[J + 1] per measurement

void zeroResidual(int *N, int *, double *, int *, double *r, int *, double *, ufparmFunction)
{
    for (int i = 0; i < *N; ++i) r[i] = 0.0;
}

double scripted(int *, int *p, double *x, int *, double *ur)
{
    seen.emplace_back(x, x + *p);
    tolerances.emplace_back(ur[0], ur[1]);
    const double v = script.front();
    script.pop_front();
    return v;
}

struct triesRun {
    double result;
    std::vector<double> x;
};

// uiparm of the start factorisation for no spectra and channels, c = 1,
// s = 3 (p = 2): the genetic algorithm's objective is then only T^+ T - I.
triesRun runTries(int tries, const std::vector<double> &values)
{
    script.assign(values.begin(), values.end());
    seen.clear();
    tolerances.clear();
    srand(1);
    int ui[9] = {0, 0, 62, 0, 0, 0, 1, 3, 0};
    std::vector<double> ur(8, 0.0);
    static const double tolC[6] = {1, 2, 3, 4, 5, 6}, tolA[6] = {-1, -2, -3, -4, -5, -6};
    const startScheme scheme = {tries, tolC, tolA, 1e-10, 5, zeroResidual, scripted};
    std::vector<double> x = {0.25, -0.75};
    triesRun r;
    r.result = runStartTries(scheme, 9, 2, x.data(), ui, ur.data(), 0);
    r.x = x;
    return r;
}

}  // namespace

TEST(NmfTries, RestartsKeepOnlyStrictImprovementsAndSuccessEndsTheTries)
{
    // Try 0: -0.5, restarts -0.6, -0.4, -0.4, -0.7, -0.3: best -0.3 (last).
    // Try 1: exactly -1e-12: no restarts, no success. Try 2: 0.5: success.
    triesRun r = runTries(5, {-0.5, -0.6, -0.4, -0.4, -0.7, -0.3, -1e-12, 0.5});
    EXPECT_EQ(r.result, 0.5);
    ASSERT_EQ(seen.size(), 8u);
    EXPECT_TRUE(script.empty());
    EXPECT_EQ(r.x, seen[7]);
    // The first measurement is at the start unknowns (the solver had nothing
    // to improve), each try writes its own tolerances.
    EXPECT_EQ(seen[0], (std::vector<double>{0.25, -0.75}));
    EXPECT_EQ(tolerances[0], std::make_pair(1.0, -1.0));
    EXPECT_EQ(tolerances[6], std::make_pair(2.0, -2.0));
    EXPECT_EQ(tolerances[7], std::make_pair(3.0, -3.0));
}

TEST(NmfTries, WithoutSuccessTheEarliestBestTryIsChosen)
{
    // Tries 0 .. 2 each below -1e-12 with restarts that never beat the try
    // (ties included), except try 1 whose third restart reaches -0.2; try 2
    // also ends at -0.2, later: try 1 is chosen with the unknowns of that
    // restart.
    std::vector<double> v;
    v.push_back(-0.5);
    for (int i = 0; i < 5; ++i) v.push_back(-0.5);
    v.push_back(-0.9);
    for (double d : {-0.95, -0.9, -0.2, -0.3, -0.25}) v.push_back(d);
    v.push_back(-0.2);
    for (int i = 0; i < 5; ++i) v.push_back(-0.2);
    triesRun r = runTries(3, v);
    EXPECT_EQ(r.result, -0.2);
    ASSERT_EQ(seen.size(), 18u);
    EXPECT_EQ(r.x, seen[9]);
    EXPECT_NE(seen[9], seen[6]);  // the restart moved the unknowns
}

// Fits of modes 1 to 3 in-process (fixed generator seed), the parameter
// vectors of a run and the start projection.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <vector>

#include "alloc_counter.h"
#include "problem.h"
#include "profilefit.h"

namespace {

using profilefit::ProfileRun;

// A weight of -0.5 or less switches a term off: it adds no residuals to N and its term sum stays
// 0. Weights such as -0.25 or 0 would keep the block.
constexpr double OFF = -1.0;

// Inputs of one test run. W needs six entries and R needs s rows of n values, since makeRun()
// reads up to those sizes. The window is a .. b - 1, an empty S stands for all ones, and a
// negative glast stands for n.
struct RunSpec {
    int n = 3, s = 2, a = 0, b = 3, given = 0, fl = 0, gi = 0, k = 1, nA = 0;
    double d = 0.0;
    std::vector<std::vector<double>> R;
    std::vector<double> S, W, g, start;
    std::vector<std::vector<double>> A;
    int gfirst = 1, glast = -1;
};

// Builds a run as the set-up would after reading the files.
ProfileRun makeRun(const RunSpec &spec)
{
    ProfileRun run;
    run.k = spec.k;
    run.n = spec.n;
    run.s = spec.s;
    run.a = spec.a;
    run.b = spec.b;
    run.given = spec.given;
    run.fl = spec.fl;
    run.nA = spec.nA;
    run.gi = spec.gi;
    run.d = spec.d;
    run.gfirst = spec.gfirst;
    run.glast = spec.glast < 0 ? spec.n : spec.glast;
    run.W = isVector(6);
    for (int i = 0; i < 6; ++i) run.W[i] = spec.W[i];
    // g may be shorter than n: in the range form it holds just the values of channels gfirst ..
    // glast, stored from g[0], and the entries behind them stay 0. It must not be longer than n.
    run.g = isVector(spec.n);
    for (size_t j = 0; j < spec.g.size(); ++j) run.g[j] = spec.g[j];
    run.S = isVector(spec.s);
    for (int i = 0; i < spec.s; ++i) run.S[i] = spec.S.empty() ? 1.0 : spec.S[i];
    run.L = isMatrix(spec.k, spec.s);
    for (int i = 0; i < spec.k; ++i) run.L[i][0] = 1.0 + i;
    run.R = isMatrix(spec.s, spec.n);
    for (int i = 0; i < spec.s; ++i)
        for (int j = 0; j < spec.n; ++j) run.R[i][j] = spec.R[i][j];
    if (spec.nA > 0) {
        run.A = isMatrix(spec.nA, spec.n);
        for (int q = 0; q < spec.nA; ++q)
            for (int j = 0; j < spec.n; ++j) run.A[q][j] = spec.A[q][j];
    }
    // Sizes, weights and matrices have to be in place by now, since p and N follow from them. The
    // starting values come next and projectStart() last, because with given set it replaces them
    // by coefficients computed from R and g.
    profilefit::sizeRun(run);
    for (size_t i = 0; i < spec.start.size(); ++i) run.x[i] = spec.start[i];
    profilefit::projectStart(run);
    return run;
}

// s = 2, fl = 0, R = [(1, 0, 0), (1, 1, 0)], only the likeness term, given
// g = (1, 0.5, 1) in full form: the projection starts at x = 1.5, the optimum
// is x = 1/3 with half sum of squares 0.25 (a second local minimum lies at
// x = -7/6 with 41/98).
RunSpec likenessProblem()
{
    // At x = 1/3, a = (4/3, 1/3, 0) and a-hat = (1, 1/4, 0). The best multiple of g is 1.125 /
    // 2.25 = 0.5, which leaves the residuals (0.5, 0, -0.5) and half their sum of squares, 0.25.
    RunSpec spec;
    spec.R = {{1, 0, 0}, {1, 1, 0}};
    spec.W = {OFF, OFF, OFF, OFF, 1, OFF};
    spec.given = 1;
    spec.g = {1, 0.5, 1};
    // Overwritten while given is 1: the rows of R times g yield q = (1, 1.5), so x becomes 1.5 /
    // 1.
    spec.start = {7.0};
    return spec;
}

// Fraction of the objective that term i contributes. urparm[0 .. 5] holds the terms' sums of
// squares from the latest evaluation, hence the factor 0.5. That evaluation must belong to the
// reported solution, and the objective must not be 0.
double share(ProfileRun &run, int i)
{
    return 0.5 * run.urparm[i] / profilefit::halfSumOfSquares(run);
}

TEST(ProfilefitFit, HandComputedOptimumWithTheSolver)
{
    struct FitCase {
        const char *name;
        int mode;
        bool analytic;
    };
    for (const FitCase &c :
         {FitCase{"finite differences", 2, false}, FitCase{"analytic", 2, true},
          FitCase{"solver, search, solver", 3, false}, FitCase{"mode 3 analytic", 3, true}}) {
        SCOPED_TRACE(c.name);
        // Mode 3 includes the random search; seeding per case keeps a result independent of how
        // many numbers earlier cases drew.
        std::srand(11);
        ProfileRun run = makeRun(likenessProblem());
        EXPECT_DOUBLE_EQ(run.x[0], 1.5);
        profilefit::fitStandard(run, c.mode, c.analytic);
        // The objective is flat at its minimum, so an error e in x changes it by the order of e
        // squared. That is why x gets the wider tolerance, 1e-7 against 1e-12.
        EXPECT_NEAR(run.x[0], 1.0 / 3.0, 1e-7);
        EXPECT_NEAR(profilefit::halfSumOfSquares(run), 0.25, 1e-12);
        for (int i = 0; i < 6; ++i) EXPECT_NEAR(share(run, i), i == 4 ? 1.0 : 0.0, 1e-12) << i;
        profilefit::releaseRun(run);
    }
}

TEST(ProfilefitFit, GeneticSearchFindsTheOptimumAndIgnoresTheStart)
{
    std::vector<double> xs;
    for (double start : {1.5, -40.0}) {
        // Reseeding inside the loop gives both searches the same random numbers, which leaves the
        // start as their one difference.
        std::srand(5);
        RunSpec spec = likenessProblem();
        spec.given = 0;  // no projection: the start stays as given
        spec.g = {1, 0.5, 1};
        ProfileRun run = makeRun(spec);  // g still reaches the residuals
        run.x[0] = start;
        profilefit::fitStandard(run, 1, false);
        EXPECT_NEAR(run.x[0], 1.0 / 3.0, 1e-4);
        EXPECT_NEAR(profilefit::halfSumOfSquares(run), 0.25, 1e-8);
        double total = 0;
        for (int i = 0; i < 6; ++i) total += share(run, i);
        EXPECT_NEAR(total, 1.0, 1e-14);
        xs.push_back(run.x[0]);
        profilefit::releaseRun(run);
    }
    EXPECT_EQ(xs[0], xs[1]);  // same random sequence, same search
}

TEST(ProfilefitFit, NothingToOptimiseEvaluatesOnce)
{
    // s = 1, fl = 0: t = (1), p = 0; V(10) is half the sum of squares at t
    RunSpec spec;
    spec.s = 1;
    spec.R = {{1, -2, 0.5}};
    spec.W = {OFF, OFF, 1, OFF, OFF, OFF};
    // With p = s - 1 + fl = 0 no mode has anything to vary, yet each must still evaluate the
    // residuals at t, or the half sum 0.65625 and the term sums would be missing.
    for (int mode : {1, 2, 3}) {
        ProfileRun run = makeRun(spec);
        ASSERT_EQ(run.p, 0);
        profilefit::fitStandard(run, mode, false);
        // a-hat = (0.5, -1, 0.25)
        EXPECT_NEAR(profilefit::halfSumOfSquares(run), 0.5 * (0.25 + 1 + 0.0625), 1e-15);
        EXPECT_NEAR(share(run, 2), 1.0, 1e-15);
        profilefit::releaseRun(run);
    }
}

TEST(ProfilefitFit, ParameterVectorsOfARun)
{
    RunSpec spec;
    spec.k = 2;
    spec.n = 4;
    spec.s = 3;
    spec.a = 1;
    spec.b = 3;
    spec.nA = 1;
    spec.gi = 1;
    spec.given = 1;
    spec.gfirst = 2;
    spec.glast = 3;
    spec.d = 0.125;
    spec.R = {{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}};
    spec.S = {0.1, 0.2, 0.3};
    spec.W = {1, OFF, 1, OFF, 1, 1};
    spec.g = {-1, -2};
    spec.A = {{13, 14, 15, 16}};
    ProfileRun run = makeRun(spec);
    EXPECT_EQ(run.p, 2);
    // Terms 0, 2, 4 and 5 are active with n, n, n and n * nA residuals, 4 each, so N = 16. LV
    // below is then 93 + 80 + 39 = 212.
    EXPECT_EQ(run.N, 4 + 4 + 4 + 4);
    EXPECT_EQ(run.LIV, 62);
    EXPECT_EQ(run.LV, 93 + 16 * 5 + 2 * 39 / 2);
    // Order of the entries: k, n, s, 6, a, b, 1, fl, nA, LIV, LV, gi, gfirst, glast.
    const std::vector<int> ui(run.uiparm, run.uiparm + 14);
    EXPECT_EQ(ui, (std::vector<int>{2, 4, 3, 6, 1, 3, 1, 0, 1, 62, run.LV, 1, 2, 3}));
    // term sums | L 2x3 | R by columns | S | W | d | g | A
    const std::vector<double> want = {0,   0, 0,   0,  0, 0,     1,  0,  0, 2,  0,   0,   1,   5,
                                      9,   2, 6,   10, 3, 7,     11, 4,  8, 12, 0.1, 0.2, 0.3, 1,
                                      OFF, 1, OFF, 1,  1, 0.125, -1, -2, 0, 0,  13,  14,  15,  16};
    // The blocks add up to 6 + 6 + 12 + 3 + 6 + 1 + 4 + 4 = 42. A mismatch ends the test before
    // the loop reads urparm up to that length. The six term sums are 0 because no residuals have
    // been evaluated yet.
    ASSERT_EQ(run.layout.length, static_cast<int>(want.size()));
    for (size_t i = 0; i < want.size(); ++i) EXPECT_EQ(run.urparm[i], want[i]) << i;
    profilefit::releaseRun(run);
}

TEST(ProfilefitFit, StartProjection)
{
    // rows of R orthonormal, g = row 0 + 0.5 row 1: t = (1, 0.5)
    {
        RunSpec spec;
        spec.R = {{0.6, 0.8, 0}, {0, 0, 1}};
        spec.W = {OFF, OFF, 1, OFF, OFF, OFF};
        spec.given = 1;
        spec.g = {0.6, 0.8, 0.5};
        spec.start = {9};
        ProfileRun run = makeRun(spec);
        EXPECT_NEAR(run.x[0], 0.5, 1e-15);
        profilefit::releaseRun(run);
    }
    // range form with one channel (3): q_i = R(i, 2) v; t = x for fl = 1
    {
        RunSpec spec;
        spec.R = {{1, 2, 4}, {2, 0, -2}};
        spec.W = {OFF, OFF, 1, OFF, OFF, OFF};
        spec.given = 1;
        spec.gi = 1;
        // Channel numbers count from 1, so 3 addresses column 2 of R: q = (4 * 0.5, -2 * 0.5) =
        // (2, -1). With fl = 1 all s coefficients are free and x takes q undivided.
        spec.gfirst = spec.glast = 3;
        spec.g = {0.5};
        spec.fl = 1;
        spec.start = {9, 9};
        ProfileRun run = makeRun(spec);
        EXPECT_EQ(run.x[0], 2.0);
        EXPECT_EQ(run.x[1], -1.0);
        profilefit::releaseRun(run);
    }
    // q[0] = 0: the quotient is no number, the start of wrap/t0.txt stays
    {
        RunSpec spec;
        spec.R = {{1, 0, 0}, {0, 1, 0}};
        spec.W = {OFF, OFF, 1, OFF, OFF, OFF};
        spec.given = 1;
        spec.g = {0, 1, 1};
        spec.start = {0.25};
        ProfileRun run = makeRun(spec);
        EXPECT_EQ(run.x[0], 0.25);
        profilefit::releaseRun(run);
    }
}

TEST(ProfilefitSettings, DfaultWritesItsTableAndClearsTheRest)
{
    const int LIV = 62, LV = 171;
    // The one entry beyond the length passed to dfault() serves as a guard, and the fill of -7
    // reveals any entry that is neither in the table nor set to 0.
    std::vector<int> IV(LIV + 1, -7);
    std::vector<double> V(LV + 1, -7.0);
    const double afctol = 2.5e-7;
    profilefit::dfault(LIV, LV, IV.data(), V.data(), afctol);
    // IV(i) and V(i) numbered from 1, as the solver numbers them
    const std::map<int, int> iv = {{1, 12}, {16, 1}, {17, 750}, {18, 500}};
    const std::map<int, double> v = {{19, 0.1},
                                     {20, -0.1},
                                     {21, 0.1},
                                     {22, 0.5},
                                     {23, 2},
                                     {24, 0.1},
                                     {25, 4},
                                     {26, 0.1},
                                     {27, 1e-4},
                                     {28, 0.75},
                                     {29, 0.5},
                                     {30, 0.75},
                                     {31, afctol},
                                     {32, 1e-10},
                                     {33, 3.7234272132e-9},
                                     {34, 1.3877788e-15},
                                     {35, 100},
                                     {36, 3.7234272132e-9},
                                     {37, 1},
                                     {39, 1e-6},
                                     {40, 2.403108703062e-6},
                                     {41, 0.6},
                                     {42, 1.303188397738e19},
                                     {43, 1e-6},
                                     {44, 3.7234272132e-9},
                                     {45, 1.5}};
    for (int i = 1; i <= LIV; ++i) {
        const auto it = iv.find(i);
        EXPECT_EQ(IV[i - 1], it == iv.end() ? 0 : it->second) << "IV(" << i << ")";
    }
    for (int i = 1; i <= LV; ++i) {
        const auto it = v.find(i);
        EXPECT_EQ(V[i - 1], it == v.end() ? 0.0 : it->second) << "V(" << i << ")";
    }
    EXPECT_EQ(IV[LIV], -7);  // nothing written past the arrays
    EXPECT_EQ(V[LV], -7.0);
}

TEST(ProfilefitFit, EvaluationsOfARunAllocateNothing)
{
    // larger than every problem evaluated before in this program, so that
    // the storage of the evaluations must come from the set-up
    RunSpec spec;
    spec.n = 60;
    spec.s = 5;
    spec.a = 3;
    spec.b = 50;
    spec.given = 1;
    spec.nA = 2;
    spec.d = 0.1;
    spec.R.assign(5, std::vector<double>(60));
    spec.A.assign(2, std::vector<double>(60));
    spec.g.resize(60);
    for (int j = 0; j < 60; ++j) {
        // The offset of 2 keeps row 0 between 1 and 3. As g is positive too, q[0] is positive and
        // the start projection has a usable divisor.
        for (int i = 0; i < 5; ++i) spec.R[i][j] = std::sin(0.3 * j + i) + (i == 0 ? 2.0 : 0.0);
        spec.A[0][j] = std::cos(0.1 * j);
        spec.A[1][j] = 0.01 * j;
        spec.g[j] = 1.0 + 0.02 * j;
    }
    spec.W = {1, 1, 0.5, 0.2, 1, 0.3};
    ProfileRun run = makeRun(spec);
    std::vector<double> J(static_cast<size_t>(run.N) * run.p);
    int nf = 1;
    // Taken after the run and J have their storage, so a difference at the check can come from the
    // three evaluations alone.
    const long before = pftest::allocationCount();
    profilefit::optimfun(&run.N, &run.p, run.x, &nf, run.r, run.uiparm, run.urparm, profilefit::dummy);
    profilefit::optimJ(&run.N, &run.p, run.x, &nf, J.data(), run.uiparm, run.urparm, profilefit::dummy);
    profilefit::optimGA(&run.N, &run.p, run.x, run.uiparm, run.urparm);
    EXPECT_EQ(pftest::allocationCount(), before);
    profilefit::releaseRun(run);
}

}  // namespace

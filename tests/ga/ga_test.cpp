// Genetic-algorithm optimiser: stopping rule, one generation by hand with a
// scripted generator, evaluation counts, elitism, NaN handling, and the
// search on a smooth least-squares problem.
#include <gtest/gtest.h>

#include "GA.h"
#include "scripted_generator.h"

#include <cmath>
#include <cstdlib>
#include <limits>
#include <vector>

namespace {

static_assert(RAND_MAX == 2147483647, "the scripted values below assume glibc's RAND_MAX");
const double kInf = std::numeric_limits<double>::infinity();

// Records every evaluation (x and value) of the objectives below.
struct Record {
    std::vector<std::vector<double>> x;
    std::vector<double> f;
    void clear()
    {
        x.clear();
        f.clear();
    }
};
Record rec;

double logged(double f, int p, const double *x)
{
    rec.x.emplace_back(x, x + p);
    rec.f.push_back(f);
    return f;
}

double constantFive(int *, int *p, double *x, int *, double *)
{
    return logged(5.0, *p, x);
}
double zero(int *, int *p, double *x, int *, double *)
{
    return logged(0.0, *p, x);
}
double square(int *, int *p, double *x, int *, double *)
{
    return logged(x[0] * x[0], *p, x);
}
double alwaysNaN(int *, int *p, double *x, int *, double *)
{
    return logged(NAN, *p, x);
}

// Sum of squares of residuals x_i - urparm[i], i < N (= p); uiparm[0] counts calls.
double shifted(int *N, int *p, double *x, int *uiparm, double *urparm)
{
    ++uiparm[0];
    double s = 0;
    for (int i = 0; i < *N; ++i) s += (x[i] - urparm[i]) * (x[i] - urparm[i]);
    return logged(s, *p, x);
}

// NaN wherever x0 > 0, otherwise a quadratic with its minimum at x0 = -1.
double nanRight(int *, int *p, double *x, int *, double *)
{
    return logged(x[0] > 0 ? NAN : (x[0] + 1) * (x[0] + 1), *p, x);
}

// ------------------------------------------------------------------ stopping

std::vector<double> flatHistory(double value)
{
    return std::vector<double>(501, value);
}

TEST(Stopping, RuleTable)
{
    std::vector<double> h = flatHistory(2.0);
    EXPECT_EQ(stopping(1, 1, h.data(), 5e-7), 1);  // target reached, even at g = 1
    EXPECT_EQ(stopping(1, 1, h.data(), 2.0), 0);
    EXPECT_EQ(stopping(50, 1, h.data(), 2.0), 0);  // no window before g = 51
    EXPECT_EQ(stopping(51, 51, h.data(), 2.0), 1);  // S = 0
    EXPECT_EQ(stopping(500, 500, h.data(), 2.0), -1);

    // One relative change d at the newest position of the window
    // (history[g-1] vs history[g-2]) has weight 1: 0.02*d <= 1e-6 iff d <= 5e-5.
    // The same change one step older has weight 1/2.
    struct Case {
        int at;
        double d;
        int expect;
    };
    for (const Case &c : {Case{0, 4e-5, 1}, {0, 6e-5, 0}, {1, 9e-5, 1}, {1, 1.1e-4, 0}, {49, 1e-3, 1}}) {
        const int g = 120;
        std::vector<double> hist(501, 0.0);
        // h_j = 3 up to the change, then 3 - d*4 (relative to h+1 = 4)
        for (int i = 0; i <= g; ++i) hist[i] = (i >= g - 1 - c.at) ? 3.0 - c.d * 4.0 : 3.0;
        EXPECT_EQ(stopping(g, g - 1 - c.at, hist.data(), hist[g]), c.expect)
            << "change " << c.at << " steps back, d = " << c.d;
    }
    // the current generation's best is not in the window
    std::vector<double> k = flatHistory(3.0);
    k[120] = 0.5;
    EXPECT_EQ(stopping(120, 120, k.data(), 0.5), 1);
    // a large change right before the window is ignored, and as the oldest
    // step of the window its weight 0.5^49 makes it negligible
    std::vector<double> o = flatHistory(3.0);
    for (int i = 0; i < 69; ++i) o[i] = 100.0;
    EXPECT_EQ(stopping(120, 69, o.data(), 3.0), 1);  // window 69 .. 119 is flat
    o[69] = 100.0;
    EXPECT_EQ(stopping(120, 70, o.data(), 3.0), 1);
    o[118] = 100.0;  // one step before the newest: weight 1/2
    EXPECT_EQ(stopping(120, 70, o.data(), 3.0), 0);
    // stall: no strict improvement for 51 generations although S is large
    std::vector<double> s(501);
    for (int i = 0; i < 501; ++i) s[i] = (i % 2) ? 1.0 : 2.0;
    EXPECT_EQ(stopping(200, 149, s.data(), 1.0), 1);
    EXPECT_EQ(stopping(200, 150, s.data(), 1.0), 0);
    EXPECT_EQ(stopping(500, 499, s.data(), 1.0), -1);
}

// ------------------------------------------------------------------ one generation by hand

class OneGeneration : public ::testing::Test {
protected:
    // Rows hold 100 + i; the fitness values rank rows 4, 1, 3, 0, 2, 5, 6, ..., 19
    // (rows 1 and 3 tie and keep their order).
    void SetUp() override
    {
        pop = isMatrix(20, 1);
        fit = isVector(20);
        const double f[20] = {4, 2, 7, 2, 0, 9, 11, 13, 15, 17, 19, 21, 23, 25, 27, 29, 31, 33, 35, 37};
        for (int i = 0; i < 20; ++i) {
            pop[i][0] = 100 + i;
            fit[i] = f[i];
        }
        rec.clear();
    }
    void TearDown() override
    {
        clearMatrix(pop, 20);
        free(fit);
    }
    double ranked(int r) const { return kRankedRows[r] + 100.0; }
    static constexpr int kRankedRows[20] = {4,  1,  3,  0,  2,  5,  6,  7,  8,  9,
                                            10, 11, 12, 13, 14, 15, 16, 17, 18, 19};
    Matrix pop;
    Vector fit;
};
constexpr int OneGeneration::kRankedRows[20];

TEST_F(OneGeneration, RanksPicksChildrenAndMutants)
{
    // Sampling draw 0: pointers k/32; the rank shares 32*w_r/W (w_r = 1/sqrt(r+1))
    // give the picks 0 0 0 0 0 1 1 1 2 2 3 3 4 4 5 5 6 7 7 8 9 9 10 11 12 13 14 14 15 16 17 18.
    const int picks[32] = {0, 0, 0, 0, 0, 1, 1,  1,  2,  2,  3,  3,  4,  4,  5,  5,
                           6, 7, 7, 8, 9, 9, 10, 11, 12, 13, 14, 14, 15, 16, 17, 18};
    const int tQuarter = 1610612735;  // t = 0.75 (to 1e-9)
    const int tLow = 536870912;  // t = 0.25 (to 1e-9)
    std::vector<int> script = {0};
    for (int i = 0; i < 32; ++i) script.push_back(RAND_MAX);  // shuffle keeps the order
    // children 0..13: t = 1 gives parent A, t = 0 gives parent B
    // (child l has the parents of picks 2l and 2l+1: child 2 ranks 0 and 1,
    // child 8 ranks 6 and 7, child 9 ranks 7 and 8, child 11 ranks 10 and 11)
    const int childDraw[14] = {RAND_MAX, 0,        0, RAND_MAX, RAND_MAX, RAND_MAX, RAND_MAX,
                               RAND_MAX, tQuarter, 0, RAND_MAX, tLow,     RAND_MAX, RAND_MAX};
    script.insert(script.end(), childDraw, childDraw + 14);
    // mutants: normal draws 0 (r = 2^30), 0, 1.95996 (u = 0.975), 0
    const int q975 = static_cast<int>(0.975 * 2147483648.0);
    script.insert(script.end(), {1 << 30, 1 << 30, q975, 1 << 30});
    ScriptedGenerator gen(script);

    step(1, pop, fit, square, 1, 1, nullptr, nullptr);
    EXPECT_EQ(ScriptedGenerator::draws(), script.size());

    std::vector<double> expect(20);
    expect[0] = ranked(0);  // elite: 104
    expect[1] = ranked(1);  // elite: 101 (row 1 before the tied row 3)
    for (int l = 0; l < 14; ++l) {
        const double A = ranked(picks[2 * l]), B = ranked(picks[2 * l + 1]);
        const double t = childDraw[l] / static_cast<double>(RAND_MAX);
        expect[2 + l] = (t > 0.5) ? (2 - t) * t * A + (1 - t) * (1 - t) * B : t * t * A + (1 - t * t) * B;
    }
    EXPECT_EQ(expect[2 + 2], 101.0);  // child 2: parents ranks 0, 1, t = 0
    EXPECT_NEAR(expect[2 + 8], 0.9375 * 106 + 0.0625 * 107, 1e-6);
    EXPECT_EQ(expect[2 + 9], 108.0);
    EXPECT_NEAR(expect[2 + 11], 0.0625 * 110 + 0.9375 * 111, 1e-6);
    const double scale = 2 * (1 - 0.002 * 1);
    for (int q = 0; q < 4; ++q) expect[16 + q] = ranked(picks[28 + q]);
    expect[18] += scale * 1.959964;

    for (int i = 0; i < 20; ++i) {
        EXPECT_NEAR(pop[i][0], expect[i], i == 18 ? 1e-4 : 1e-12) << "row " << i;
        EXPECT_EQ(fit[i], pop[i][0] * pop[i][0]) << "row " << i;
    }
    ASSERT_EQ(rec.f.size(), 20u);  // exactly one evaluation per row, in row order
    for (int i = 0; i < 20; ++i) EXPECT_EQ(rec.x[i][0], pop[i][0]);
}

TEST_F(OneGeneration, LastPointerBeyondTheSharesPicksTheBestRank)
{
    // Sampling draw RAND_MAX: u = 1/32 and the last pointer is 1.0, at or above
    // the last cumulative share, so pick 31 (mutant 3) is rank 0; pick 30 is rank 18.
    std::vector<int> script = {RAND_MAX};
    for (int i = 0; i < 32 + 14; ++i) script.push_back(RAND_MAX);
    script.insert(script.end(), {1 << 30, 1 << 30, 1 << 30, 1 << 30});
    ScriptedGenerator gen(script);
    step(7, pop, fit, square, 1, 1, nullptr, nullptr);
    EXPECT_EQ(pop[17][0], ranked(17));
    EXPECT_EQ(pop[18][0], ranked(18));
    EXPECT_EQ(pop[19][0], ranked(0));
}

TEST_F(OneGeneration, MutantsEqualTheirParentsInGeneration500)
{
    std::srand(77);
    Matrix before = isMatrix(20, 1);
    for (int i = 0; i < 20; ++i) before[i][0] = pop[i][0];
    step(500, pop, fit, square, 1, 1, nullptr, nullptr);
    for (int q = 16; q < 20; ++q) {
        bool isCopy = false;
        for (int i = 0; i < 20; ++i) isCopy = isCopy || pop[q][0] == before[i][0];
        EXPECT_TRUE(isCopy) << "mutant row " << q << " = " << pop[q][0];
    }
    clearMatrix(before, 20);
}

// ------------------------------------------------------------------ whole runs

TEST(GA, ConstantObjectiveStopsAfterGeneration51)
{
    std::srand(2024);
    // the first start row is the first p normal draws of the generator
    std::vector<double> firstRow(3);
    for (double &v : firstRow) v = randn();
    std::srand(2024);
    rec.clear();
    std::vector<double> x(3, NAN);
    const double f = GA(constantFive, 3, 3, x.data(), nullptr, nullptr);
    EXPECT_EQ(f, 5.0);
    EXPECT_EQ(rec.f.size(), 1040u);  // 20 * (51 + 1)
    // all values tie: the result is row 0, the first start row kept by elitism
    for (int j = 0; j < 3; ++j) EXPECT_EQ(x[j], firstRow[j]);
}

// Objectives that ignore x and follow the evaluation count c (0-based), so
// that the history of best values is known in advance.
// Rising by 0.01 per generation: never a strict improvement, the window sum
// stays far above the tolerance, so only the stall rule ends the run: G stays
// at its start value 1 and g - G reaches 51 at generation 52.
double rising(int *, int *p, double *x, int *, double *)
{
    return logged(1.0 + 0.01 * static_cast<double>(rec.f.size() / 20), *p, x);
}
// Falling by 0.2 per generation (relative change about 2e-4): a strict
// improvement in every generation, so the run goes to the limit of 500.
double falling(int *, int *p, double *x, int *, double *)
{
    return logged(1000.0 - 0.01 * static_cast<double>(rec.f.size()), *p, x);
}

TEST(GA, StallAndGenerationLimitEndTheRun)
{
    std::srand(11);
    rec.clear();
    double x[2];
    EXPECT_EQ(GA(rising, 2, 2, x, nullptr, nullptr), 1.0 + 0.01 * 52);
    EXPECT_EQ(rec.f.size(), 20u * 53);
    EXPECT_EQ(x[0], rec.x[20 * 52][0]);  // all tie: row 0 of the last generation

    std::srand(12);
    rec.clear();
    const double f = GA(falling, 1, 1, x, nullptr, nullptr);
    ASSERT_EQ(rec.f.size(), 20u * 501);
    // the last evaluation (row 19 of generation 500) holds the smallest value
    EXPECT_EQ(f, 1000.0 - 0.01 * (20 * 501 - 1));
    EXPECT_EQ(x[0], rec.x.back()[0]);
}

TEST(GA, TargetOnStartPopulationStillRunsOneGeneration)
{
    std::srand(5);
    rec.clear();
    double x[2];
    EXPECT_EQ(GA(zero, 2, 2, x, nullptr, nullptr), 0.0);
    EXPECT_EQ(rec.f.size(), 40u);
}

TEST(GA, BestValueNeverIncreasesAndResultIsTheFinalBest)
{
    std::srand(31);
    rec.clear();
    int calls[1] = {0};
    double target[3] = {0.5, -1.5, 2.0};
    double x[3];
    const double f = GA(shifted, 3, 3, x, calls, target);
    ASSERT_EQ(rec.f.size() % 20, 0u);
    EXPECT_EQ(static_cast<size_t>(calls[0]), rec.f.size());
    const size_t gens = rec.f.size() / 20;
    ASSERT_GE(gens, 2u);
    double prev = kInf;
    for (size_t g = 0; g < gens; ++g) {
        double best = kInf;
        for (int i = 0; i < 20; ++i) best = std::fmin(best, rec.f[g * 20 + i]);
        if (g >= 1) {
            EXPECT_LE(best, prev) << "generation " << g;
        }
        prev = best;
    }
    EXPECT_EQ(f, prev);
    double check = 0;
    for (int i = 0; i < 3; ++i) check += (x[i] - target[i]) * (x[i] - target[i]);
    EXPECT_EQ(check, f);
}

TEST(GA, ComesNearTheMinimiserOfASmoothProblem)
{
    double target[4] = {1.0, -2.0, 0.5, 1.5};
    for (unsigned seed : {1u, 2u, 3u}) {
        std::srand(seed);
        rec.clear();
        int calls[1] = {0};
        double x[4];
        const double f = GA(shifted, 4, 4, x, calls, target);
        EXPECT_LT(f, 1e-2) << "seed " << seed;
        for (int i = 0; i < 4; ++i) EXPECT_NEAR(x[i], target[i], 0.1) << "seed " << seed;
        EXPECT_LE(rec.f.size(), 20u * 501);
    }
}

TEST(GA, NaNValuesRankLast)
{
    std::srand(8);
    rec.clear();
    double x[1];
    const double f = GA(nanRight, 1, 1, x, nullptr, nullptr);
    EXPECT_FALSE(std::isnan(f));
    EXPECT_LE(x[0], 0.0);
    EXPECT_EQ(f, (x[0] + 1) * (x[0] + 1));
    EXPECT_LT(f, 1e-2);

    std::srand(9);
    rec.clear();
    double y[2];
    EXPECT_EQ(GA(alwaysNaN, 1, 2, y, nullptr, nullptr), kInf);
    EXPECT_LE(rec.f.size(), 20u * 501);
}

TEST(GA, StepTreatsNaNFitnessAsWorst)
{
    // Row 0 NaN, row 1 finite and small: the first elite row must be row 1.
    Matrix pop = isMatrix(20, 1);
    Vector fit = isVector(20);
    for (int i = 0; i < 20; ++i) {
        pop[i][0] = 10 + i;
        fit[i] = 100 + i;
    }
    fit[0] = kInf;  // what GA stores for a NaN value
    fit[1] = 1;
    std::srand(3);
    step(1, pop, fit, square, 1, 1, nullptr, nullptr);
    EXPECT_EQ(pop[0][0], 11.0);
    EXPECT_EQ(pop[1][0], 12.0);
    clearMatrix(pop, 20);
    free(fit);
}

}  // namespace

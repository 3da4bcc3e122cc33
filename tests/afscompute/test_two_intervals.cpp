// Two-component intervals (mode -1): the objectives, the result record and
// its failure codes, through the module and through the program.
#include "test_solver_fixtures.h"

#include "CompAFS4Two.h"
#include "mathtools.h"

namespace {

struct twoProblem {
    std::vector<std::vector<double>> L, R;
};

const twoProblem kDyadic = {{{1, 0.5}, {1, -0.5}, {1, 0.2}}, {{1, 1, 1}, {1, -1, 0.5}}};

// Runs the module in a fresh folder; returns the numbers of wrap/AFS.txt
// and the text of the log.
struct twoRun {
    int result;
    std::string file, log;
    int funcalls;
};

twoRun runTwo(const twoProblem &p, double boundprec, int maxfuncalls, double funcprec = 1e-10,
              double neg = -1e-12)
{
    afstest::InFolder in;
    const int k = static_cast<int>(p.L.size()), n = static_cast<int>(p.R[0].size());
    Matrix L = isMatrix(k, 2), R = isMatrix(2, n);
    for (int j = 0; j < k; ++j)
        for (int i = 0; i < 2; ++i) L[j][i] = p.L[j][i];
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < n; ++j) R[i][j] = p.R[i][j];
    int f = 0, b = 0;
    twoRun r;
    r.result = CompAFS4Two(k, n, L, R, neg, neg, funcprec, boundprec, maxfuncalls, &f, &b);
    r.funcalls = f;
    r.file = in.read("wrap/AFS.txt");
    r.log = in.read("wrap/AFScomputation.log");
    clearMatrix(L, k);
    clearMatrix(R, 2);
    return r;
}

}  // namespace

TEST(TwoIntervals, ObjectivesHandComputed)
{
    Matrix R = isMatrix(2, 3), L = isMatrix(3, 2);
    const double r[2][3] = {{1, 1, 1}, {1, -1, 0.5}};
    const double l[3][2] = {{1, 0.5}, {1, -0.5}, {1, 0.2}};
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 3; ++j) R[i][j] = r[i][j], L[j][i] = l[j][i];
    // alpha = 2: v = (3, -1, 2), m = 3: 0.5 (-1 + 3 tau)^2.
    EXPECT_DOUBLE_EQ(OptimA(2, 3, R, 0.01), 0.5 * (-1 + 0.03) * (-1 + 0.03));
    EXPECT_DOUBLE_EQ(OptimA(-1, 3, R, 0), 0.0);
    // alpha = 0.25 >= 0: v = 0.25 - L1 = (-0.25, 0.75, 0.05), m = 0.75.
    EXPECT_DOUBLE_EQ(OptimC(0.25, 3, L, 0), 0.5 * 0.0625);
    // alpha = -0.25 < 0: v = L1 + 0.25 = (0.75, -0.25, 0.45).
    EXPECT_DOUBLE_EQ(OptimC(-0.25, 3, L, 0), 0.5 * 0.0625);
    // No channels or spectra: 0.
    EXPECT_EQ(OptimA(5, 0, R, 0), 0.0);
    EXPECT_EQ(OptimC(5, 0, L, 0), 0.0);
    // A whole negative row is scaled by the floor 1e-10.
    EXPECT_DOUBLE_EQ(OptimA(-3, 1, R, 1e-12), 0.5 * (-2 + 1e-22) * (-2 + 1e-22));
    clearMatrix(R, 2);
    clearMatrix(L, 3);
}

TEST(TwoIntervals, DyadicRecordAndTheFunctionCallLimit)
{
    // Brackets [-2, -1], [1, 2] (10 midpoints each) and [-0.5, 0], [0, 0.5]
    // (9 each): 38 function calls; the ends are exact binary fractions.
    twoRun ok = runTwo(kDyadic, 1e-3, 39);
    EXPECT_EQ(ok.result, 1);
    EXPECT_EQ(ok.file, "1\n-1.000000000000000e+00\n-5.000000000000000e-01\n"
                       "5.000000000000000e-01\n1.000000000000000e+00\n38\n0\n");
    // Reaching the limit exactly at the end of the last bisection fails.
    twoRun limit = runTwo(kDyadic, 1e-3, 38);
    EXPECT_EQ(limit.result, 0);
    EXPECT_EQ(limit.file, "0\n");
    EXPECT_EQ(limit.log, "% Warning: Maximal number of funcalls (38) reached.\n");
    twoRun early = runTwo(kDyadic, 1e-3, 5);
    EXPECT_EQ(early.file, "0\n");
    EXPECT_EQ(early.funcalls, 5);
}

TEST(TwoIntervals, AValueEqualToThePrecisionAtAMidpoint)
{
    // With no tolerance, R = [[1, 1], [1, -1]] gives OptimA = (1 - |alpha|)^2 / 2
    // beyond |alpha| = 1 and L = [[1, 1.25], [1, -1.25]] gives OptimC =
    // (1.25 - |alpha|)^2 / 2 below |alpha| = 1.25. With funcprec = 1/8 both
    // equal funcprec exactly at the first midpoint of their bracket: -1.5 and
    // 1.5 (brackets [-2, -1], [1, 2]), -0.75 and 0.75 (brackets [-1, -0.5],
    // [0.5, 1]). The outer minimal and inner maximal ends accept that value,
    // the outer maximal and inner minimal ones do not and end 2^-10 inside.
    const twoProblem p = {{{1, 1.25}, {1, -1.25}}, {{1, 1}, {1, -1}}};
    twoRun r = runTwo(p, 1e-3, 1000, 0.125, 0.0);
    EXPECT_EQ(r.result, 1);
    EXPECT_EQ(r.file, "1\n-1.500000000000000e+00\n-7.509765625000000e-01\n"
                      "7.500000000000000e-01\n1.499023437500000e+00\n38\n0\n");
}

TEST(TwoIntervals, NonDyadicEndsContainTheExactIntervals)
{
    // Feasible spectra for alpha in [-0.7, 0.6], feasible profiles for
    // |alpha| >= 0.5: the AFS is [-0.7, -0.5] u [0.5, 0.6].
    const twoProblem p = {kDyadic.L, {{1, 1, 1, 1}, {1 / 0.7, -1 / 0.6, 0.5, 0.2}}};
    twoRun r = runTwo(p, 1e-6, 100000);
    ASSERT_EQ(r.result, 1);
    std::vector<double> v;
    {
        std::stringstream ss(r.file);
        double d;
        while (ss >> d) v.push_back(d);
    }
    ASSERT_EQ(v.size(), 7u);
    const double outerMin = v[1], innerMin = v[2], innerMax = v[3], outerMax = v[4];
    EXPECT_LE(outerMin, -0.7);
    EXPECT_GE(outerMin, -0.7 - 1.5e-5);
    EXPECT_GE(innerMin, -0.5);
    EXPECT_LE(innerMin, -0.5 + 1.5e-5);
    EXPECT_LE(innerMax, 0.5);
    EXPECT_GE(innerMax, 0.5 - 1.5e-5);
    EXPECT_GE(outerMax, 0.6);
    EXPECT_LE(outerMax, 0.6 + 1.5e-5);
    EXPECT_EQ(v[6], 0);
}

TEST(TwoIntervals, FailureCodes)
{
    struct row {
        twoProblem p;
        const char *file;
        int result;
        const char *log;
    };
    const row rows[] = {
        // a clearly negative spectrum at alpha = 0
        {{kDyadic.L, {{1, -1, 1}, {1, -1, 0.5}}}, "-6\n", -2, ""},
        // L(., 1) <= 0: the profile at 0 is already nonnegative
        {{{{1, -0.5}, {1, -0.1}, {1, 0}}, kDyadic.R}, "-5\n", -1, ""},
        // R(1, .) = 0: the spectrum stays feasible for every alpha
        {{kDyadic.L, {{1, 1, 1}, {0, 0, 0}}}, "-4\n", 0, "% Warning 1: No outer minimal point found.\n"},
        // R(1, .) >= 0: feasible for every positive alpha
        {{kDyadic.L, {{1, 1, 1}, {1, 0.5, 0}}}, "-3\n", 0, "% Warning 2: No outer maximal point found.\n"},
        // the row (-1, -1) keeps every profile with alpha < 0 negative
        {{{{0, 1}, {-1, -1}}, kDyadic.R}, "-2\n", 0, "% Warning 3: No inner minimal point found.\n"},
        // the row (0, 1) keeps every profile with alpha > 0 negative
        {{{{0, 1}, {1, 0.5}}, kDyadic.R}, "-1\n", 0, "% Warning 4: No inner maximal point found.\n"},
    };
    for (const row &c : rows) {
        twoRun r = runTwo(c.p, 1e-3, 300);
        EXPECT_EQ(r.file, c.file);
        EXPECT_EQ(r.result, c.result) << c.file;
        EXPECT_EQ(r.log, c.log) << c.file;
    }
}

TEST(TwoIntervals, ProgramModeMinusOne)
{
    e2e::WorkFolder w;
    w.write("wrap/allg.txt", "3 3 2 10 39 1e-10 1e-3 1e-3 -1e-12 -1e-12\n");
    w.write("wrap/L.txt", e2e::matrixText(kDyadic.L));
    w.write("wrap/R.txt", e2e::matrixText(kDyadic.R));
    w.write("wrap/InitT.txt", "1 -1\n1 1\n");
    auto r = w.run("afscompute", {"-1"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(w.read("wrap/AFS.txt"), "1\n-1.000000000000000e+00\n-5.000000000000000e-01\n"
                                      "5.000000000000000e-01\n1.000000000000000e+00\n38\n0\n");
    EXPECT_FALSE(w.exists("wrap/AFScomputation.log"));  // no log header in this mode
    EXPECT_TRUE(w.exists("wrap/tim.txt"));

    // Mode 4 with s = 2 runs the same computation; without InitT.txt the
    // reader ends the program with status 1 and no record.
    e2e::WorkFolder w2;
    w2.write("wrap/allg.txt", "3 3 2 10 39 1e-10 1e-3 1e-3 -1e-12 -1e-12\n");
    w2.write("wrap/L.txt", e2e::matrixText(kDyadic.L));
    w2.write("wrap/R.txt", e2e::matrixText(kDyadic.R));
    w2.write("wrap/InitT.txt", "1 -1\n1 1\n");
    EXPECT_EQ(w2.run("afscompute", {"4"}).status, 0);
    EXPECT_EQ(w2.read("wrap/AFS.txt"), w.read("wrap/AFS.txt"));
    e2e::WorkFolder w3;
    w3.write("wrap/allg.txt", "3 3 2 10 39 1e-10 1e-3 1e-3 -1e-12 -1e-12\n");
    w3.write("wrap/L.txt", e2e::matrixText(kDyadic.L));
    w3.write("wrap/R.txt", e2e::matrixText(kDyadic.R));
    EXPECT_EQ(w3.run("afscompute", {"-1"}).status, 1);
    EXPECT_FALSE(w3.exists("wrap/AFS.txt"));
}

// The ray search and the line test on stand-in point tests whose feasible
// sets are known exactly, so that geometry, walks, bisections, counters and
// the rules of the refinement and the classification can be checked by hand.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "afsray.h"
#include "bad_input_rows.h"
#include "e2e.h"

using namespace afsray;

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kPi = 3.14159265358979323846;

double norm3(const double *a)
{
    return std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
}

// ---------------------------------------------------------------- stand-ins

// Feasible set of the stand-in point test: |x| >= innerRadius and
// x3 <= zmax. A passing test writes a marker into the unknowns: t[0] = |x|,
// t[8] = 1.
struct ShellSet {
    double innerRadius = 1.0;
    double zmax = kInf;
    long calls = 0;
} shell;

int shellTest(double x1, double x2, double x3, int, int, Vector t, int *, int *, int *, double *, int retry,
              double *F)
{
    EXPECT_EQ(retry, 1);
    ++shell.calls;
    if (!std::isfinite(x1) || !std::isfinite(x2) || !std::isfinite(x3)) return -1;
    const double x[3] = {x1, x2, x3};
    const bool ok = norm3(x) >= shell.innerRadius && x3 <= shell.zmax;
    if (ok) {
        t[0] = norm3(x);
        t[8] = 1.0;
    }
    *F = ok ? 0.0 : 1.0;
    return ok ? 1 : 0;
}

bool shellContains(const double *x)
{
    return norm3(x) >= shell.innerRadius && x[2] <= shell.zmax;
}

// R whose A-feasible set is the cube [-3, 3]^3: row 0 all ones, rows 1 to 3
// +-1/3 on two channels each (n = 6).
struct CubeProblem {
    std::vector<std::vector<double>> Rm{{1, 1, 1, 1, 1, 1},
                                        {1.0 / 3, -1.0 / 3, 0, 0, 0, 0},
                                        {0, 0, 1.0 / 3, -1.0 / 3, 0, 0},
                                        {0, 0, 0, 0, 1.0 / 3, -1.0 / 3}};
    std::vector<std::vector<double>> Tm{{1, 2, 0, 0}, {1, 0.5, 0, 0}, {1, 0, 2, 0}, {1, 0, 0, -2}};
    std::vector<double *> Rrows, Trows;
    rayProblem P;

    CubeProblem()
    {
        for (auto &r : Rm) Rrows.push_back(r.data());
        for (auto &r : Tm) Trows.push_back(r.data());
        P.k = 1;
        P.n = 6;
        P.N = residualCount(1, 6);
        P.R = Rrows.data();
        P.InitT = Trows.data();
        P.factor = 0.5;
        P.boundprec = 0.01;
        P.epsA = -1e-12;
        P.m1 = 10;
        P.m2 = 5;
        P.isGood = shellTest;
        P.writeLog = false;
        P.writeProgress = false;
        shell = ShellSet();
    }
};

// Ray tables and start-ray data of a search over `rays` rays, released
// however the test ends.
struct RaySearch {
    rayTables tab;
    startRayData sr;
    explicit RaySearch(int rays)
    {
        allocateRayTables(tab, rays);
        allocateStartRayData(sr);
    }
    RaySearch(const RaySearch &) = delete;
    RaySearch &operator=(const RaySearch &) = delete;
    ~RaySearch()
    {
        releaseRayTables(tab);
        releaseStartRayData(sr);
    }
};

int countLines(const std::string &text, const std::string &prefix)
{
    std::stringstream ss(text);
    std::string line;
    int c = 0;
    while (std::getline(ss, line))
        if (line.rfind(prefix, 0) == 0) ++c;
    return c;
}

}  // namespace

// ---------------------------------------------------------------- geometry

TEST(RayGrid, SizeFromRequestedRays)
{
    const struct {
        int rays, m1, m2;
    } cases[] = {{10, 10, 5}, {800, 40, 20}, {1000000, 1000, 500}, {72, 12, 6},
                 {71, 10, 5}, {0, 10, 5},    {-40, 10, 5},         {2000000000, 1000, 500}};
    for (const auto &c : cases) {
        int m1 = 0, m2 = 0;
        gridSize(c.rays, &m1, &m2);
        EXPECT_EQ(m1, c.m1) << c.rays;
        EXPECT_EQ(m2, c.m2) << c.rays;
    }
}

TEST(RayGrid, DirectionsOnTheSphere)
{
    double u[3];
    for (int i1 = 0; i1 < 10; ++i1) {
        gridDirection(i1, 0, 10, 5, u);  // theta = 0: the pole for every phi
        EXPECT_EQ(u[0], 0.0);
        EXPECT_EQ(u[1], 0.0);
        EXPECT_EQ(u[2], 1.0);
    }
    for (int i2 = 0; i2 < 5; ++i2) {
        gridDirection(0, i2, 10, 5, u);  // phi = -pi
        const double th = i2 * kPi / 5;
        EXPECT_NEAR(u[0], -std::sin(th), 1e-15);
        EXPECT_NEAR(u[1], 0.0, 1e-15);
        EXPECT_NEAR(u[2], std::cos(th), 1e-15);
        EXPECT_NEAR(norm3(u), 1.0, 1e-15);
    }
    gridDirection(5, 4, 10, 5, u);  // phi = 0, theta = 4 pi / 5 (pi is not on the grid)
    EXPECT_NEAR(u[0], std::sin(4 * kPi / 5), 1e-15);
    EXPECT_NEAR(u[2], std::cos(4 * kPi / 5), 1e-15);
}

TEST(ABoundSearch, FindsTheCubeFaceAlongEveryDirection)
{
    CubeProblem cp;
    const double dirs[][3] = {{1, 0, 0}, {0, -1, 0}, {0.6, 0.8, 0}, {-0.48, 0.6, 0.64}, {0, 0, 1}};
    for (const auto &d : dirs) {
        const double len = norm3(d);
        const double u[3] = {d[0] / len, d[1] / len, d[2] / len};
        const double face = 3.0 / std::fmax(std::fabs(u[0]), std::fmax(std::fabs(u[1]), std::fabs(u[2])));
        for (double rho0 : {0.5, 1.0, 5.0}) {  // 5: the start itself is outside
            double outer[3];
            aBoundSearch(cp.P, u, rho0, outer);
            // The tolerance epsA - 1e-14 lets the face move out by about 6e-12.
            EXPECT_NEAR(norm3(outer), face, 1e-10) << rho0;
            EXPECT_TRUE(passesABound(cp.P, outer));
            const double beyond[3] = {outer[0] * 1.000001, outer[1] * 1.000001, outer[2] * 1.000001};
            EXPECT_FALSE(passesABound(cp.P, beyond));
        }
    }
}

TEST(ABoundSearch, StopsOnARayThatNeverLeavesTheSet)
{
    CubeProblem cp;
    for (int j = 0; j < 6; ++j) cp.Rm[3][j] = 0.0;  // nothing bounds x3
    const double u[3] = {0, 0, -1};
    double outer[3];
    aBoundSearch(cp.P, u, 0.5, outer);
    EXPECT_TRUE(std::isfinite(outer[2]));
    EXPECT_GE(norm3(outer), kMaxOuterRadius);
    EXPECT_LT(norm3(outer), 2.0 * kMaxOuterRadius);
    EXPECT_TRUE(passesABound(cp.P, outer));
}

// ---------------------------------------------------------------- start rays

TEST(StartRays, WalkAndBisectionByHand)
{
    CubeProblem cp;
    RaySearch rs(10 * 5 + 4);
    auto &[tab, sr] = rs;
    runCounters cnt;
    searchStartRays(cp.P, tab, sr, cnt);

    // Ray 0, v = (2, 0, 0), factor 0.5: (1,0,0) passes, (0.5,0,0) fails, then
    // six bisections from d = 0.5 down to 0.0078 (all between 0.5 and 1: fail).
    // Ray 1, v = (0.5, 0, 0) outside the set: one failing step to 0.25 and
    // five bisections from d = 0.25; the inner point stays at v.
    // Rays 2 and 3 (|v| = 2) as ray 0.
    EXPECT_EQ(cnt.calls, 8 + 6 + 8 + 8);
    EXPECT_EQ(cnt.bisections, 6 + 5 + 6 + 6);
    EXPECT_EQ(cnt.successes, 3);

    const double inner[4][3] = {{1, 0, 0}, {0.5, 0, 0}, {0, 1, 0}, {0, 0, -1}};
    const double outer[4][3] = {{3, 0, 0}, {3, 0, 0}, {0, 3, 0}, {0, 0, -3}};
    for (int j = 0; j < 4; ++j) {
        const int r = 50 + j;
        for (int i = 0; i < 3; ++i) {
            EXPECT_DOUBLE_EQ(tab.inner[r][i], inner[j][i]) << j;
            EXPECT_NEAR(tab.outer[r][i], outer[j][i], 1e-10) << j;
            EXPECT_EQ(tab.outerCopy[r][i], tab.outer[r][i]);
        }
        EXPECT_DOUBLE_EQ(tab.radius[r], norm3(inner[j]));
        EXPECT_EQ(tab.valid[r], 1);
        // Outer friends: the other rows of InitT, column by column.
        int rows[3], q = 0;
        for (int i = 0; i < 4; ++i)
            if (i != j) rows[q++] = i;
        for (int c = 1; c < 4; ++c)
            for (int m = 0; m < 3; ++m) EXPECT_EQ(tab.outerFriends[r][3 * (c - 1) + m], cp.Tm[rows[m]][c]);
    }
    // Inner friends: the solution at the inner point, or the start unknowns
    // for ray 1 whose tests all failed.
    EXPECT_EQ(tab.innerFriends[50][0], 1.0);
    EXPECT_EQ(tab.innerFriends[51][0], cp.Tm[0][1]);
    EXPECT_NEAR(sr.theta[0], kPi / 2, 1e-15);
    EXPECT_EQ(sr.phi[0], 0.0);
    EXPECT_NEAR(sr.theta[3], kPi, 1e-15);
}

// ---------------------------------------------------------------- grid rays

TEST(GridRays, InnerPointsOnTheShellAndNoneWhereTheOuterPointFails)
{
    CubeProblem cp;
    cp.P.writeProgress = true;
    shell.zmax = 2.0;
    RaySearch rs(54);
    auto &[tab, sr] = rs;
    runCounters cnt;
    searchStartRays(cp.P, tab, sr, cnt);
    testing::internal::CaptureStdout();
    searchGridRays(cp.P, tab, cnt);
    const std::string out = testing::internal::GetCapturedStdout();

    int withInner = 0;
    for (int r = 0; r < 50; ++r) {
        const bool outerPasses = shellContains(tab.outer[r]);
        EXPECT_EQ(tab.valid[r], outerPasses ? 1 : 0) << r;
        if (outerPasses) {
            ++withInner;
            EXPECT_TRUE(shellContains(tab.inner[r])) << r;
            EXPECT_GE(tab.radius[r], 1.0);
            EXPECT_LE(tab.radius[r], 1.0 + cp.P.boundprec);
            EXPECT_EQ(tab.innerFriends[r][8], 1.0);
            EXPECT_EQ(tab.outerFriends[r][8], 1.0);
            // The inner point lies on the ray of the outer point.
            for (int i = 0; i < 3; ++i)
                EXPECT_NEAR(tab.inner[r][i] / tab.radius[r], tab.outer[r][i] / norm3(tab.outer[r]), 1e-12);
        } else {
            EXPECT_TRUE(std::isinf(tab.radius[r]));
            EXPECT_TRUE(std::isinf(tab.inner[r][0]) && std::isinf(tab.outerCopy[r][2]));
        }
    }
    EXPECT_GT(withInner, 20);
    EXPECT_LT(withInner, 50);
    EXPECT_EQ(cnt.calls, shell.calls);
    EXPECT_LE(cnt.successes, cnt.calls);

    std::string want;
    for (int c = 0; c < 10; ++c) want += "Ray-progress RaySearch: " + std::to_string(10 * c) + " %\n";
    EXPECT_EQ(out, want);
}

TEST(GridRays, LogRowsWithAndWithoutDistance)
{
    e2e::InFolder cwd;
    CubeProblem cp;
    cp.P.writeLog = true;
    shell.zmax = 2.0;
    RaySearch rs(54);
    auto &[tab, sr] = rs;
    runCounters cnt;
    searchStartRays(cp.P, tab, sr, cnt);
    searchGridRays(cp.P, tab, cnt);
    std::stringstream ss(cwd.read(kRunLog));
    std::string line;
    int rows = 0;
    while (std::getline(ss, line)) {
        std::istringstream ls(line);
        int i1, i2, valid;
        ASSERT_TRUE(ls >> i1 >> i2 >> valid) << line;
        EXPECT_EQ(i1, rows / 5);
        EXPECT_EQ(i2, rows % 5);
        std::vector<double> rest;
        double v;
        while (ls >> v) rest.push_back(v);
        const int r = i1 * 5 + i2;
        if (valid == 1) {
            ASSERT_EQ(rest.size(), 4u) << line;
            EXPECT_NEAR(rest[0], norm3(tab.outer[r]) - tab.radius[r], 1e-6);
        } else {
            EXPECT_EQ(rest.size(), 3u) << line;
        }
        EXPECT_NEAR(rest.back(), 100.0 * (i1 + i2 / 5.0) / 10.0, 1e-3);
        ++rows;
    }
    EXPECT_EQ(rows, 50);
}

// ---------------------------------------------------------------- refinement

TEST(Refinement, RuleOfEachPass)
{
    CubeProblem cp;
    RaySearch rs(54);
    rayTables &tab = rs.tab;
    const int i1 = 3, i2 = 2, r = 3 * 5 + 2;
    const int L = 2 * 5 + 2, Rr = 4 * 5 + 2, B = 3 * 5 + 1, A = 3 * 5 + 3;
    const int nb[4] = {L, Rr, B, A};
    for (int i = 0; i < 4; ++i)
        for (int m = 0; m < 9; ++m) tab.innerFriends[nb[i]][m] = 10.0 * (i + 1) + m;
    for (int i = 0; i < 3; ++i) tab.outer[r][i] = (i == 0 ? 3.0 : 4.0);  // |outer| = sqrt(41)

    struct Case {
        double own, left, right, below, above;
        int q;
        bool tried;
        double rho;
        std::vector<int> mean;  // neighbours whose friends are averaged
    } cases[] = {
        // Ray with an inner point.
        {1.0, 1.0, 0.9, kInf, kInf, 0, true, 0.95, {0, 1}},
        {1.0, 1.05, 1.05, kInf, kInf, 0, false, 0, {}},  // mean = 1.05 own: not below
        {1.0, 1.05, 1.05, 1.0, 1.0, 0, true, 1.025, {0, 1, 2, 3}},  // four-neighbour rule
        {1.0, 0.5, 0.5, 0.8, 0.9, 1, true, 0.85, {2, 3}},  // q mod 3 = 1: below/above
        {1.0, 0.5, 0.5, 0.8, kInf, 1, false, 0, {}},
        {1.0, 0.5, 0.5, 0.8, 0.9, 2, true, 0.675, {0, 1, 2, 3}},
        {1.0, 0.5, 0.5, 0.8, 0.9, 3, true, 0.5, {0, 1}},  // q = 3: mod 3 = 0 again
        {1.0, 2.0, 2.0, 2.0, 2.0, 0, false, 0, {}},
        // Ray without an inner point: a borrowed neighbour, trial radius |outer|.
        {kInf, 1.0, 1.0, 1.0, 1.0, 1, true, std::sqrt(41.0), {1}},  // q mod 4 = 1: right
        {kInf, 1.0, kInf, 1.0, 1.0, 1, true, std::sqrt(41.0), {0}},  // right infinite: first finite
        {kInf, kInf, kInf, kInf, 1.0, 6, true, std::sqrt(41.0), {3}},
        {kInf, 1.0, 1.0, 1.0, 1.0, 7, true, std::sqrt(41.0), {3}},  // q mod 4 = 3: above
        {kInf, kInf, kInf, kInf, kInf, 0, false, 0, {}},
    };
    for (const Case &c : cases) {
        tab.radius[r] = c.own;
        tab.radius[L] = c.left;
        tab.radius[Rr] = c.right;
        tab.radius[B] = c.below;
        tab.radius[A] = c.above;
        double rho = -1.0, t[9];
        const bool tried = refinementTrial(cp.P, tab, c.q, i1, i2, &rho, t);
        ASSERT_EQ(tried, c.tried) << "own " << c.own << " q " << c.q;
        if (!tried) continue;
        EXPECT_NEAR(rho, c.rho, 1e-15);
        for (int m = 0; m < 9; ++m) {
            double want = 0.0;
            for (int i : c.mean) want += tab.innerFriends[nb[i]][m];
            EXPECT_NEAR(t[m], want / c.mean.size(), 1e-13);
        }
    }
}

TEST(Refinement, NeighboursWrapAroundTheGrid)
{
    CubeProblem cp;
    RaySearch rs(54);
    rayTables &tab = rs.tab;
    // Ray (0, 0): left is (9, 0), below is (0, 4).
    tab.radius[0] = 1.0;
    tab.radius[9 * 5] = 0.8;
    tab.radius[1 * 5] = 0.8;
    double rho, t[9];
    EXPECT_TRUE(refinementTrial(cp.P, tab, 0, 0, 0, &rho, t));
    EXPECT_DOUBLE_EQ(rho, 0.8);
    tab.radius[4] = 0.6;
    tab.radius[1] = 0.6;
    EXPECT_TRUE(refinementTrial(cp.P, tab, 1, 0, 0, &rho, t));
    EXPECT_DOUBLE_EQ(rho, 0.6);
}

TEST(Refinement, PassesNeverEnlargeARadiusAndReportTheirProgress)
{
    CubeProblem cp;
    cp.P.factor = 0.9;
    cp.P.levels = 3;
    cp.P.writeProgress = true;
    RaySearch rs(54);
    auto &[tab, sr] = rs;
    runCounters cnt;
    searchStartRays(cp.P, tab, sr, cnt);
    cp.P.writeProgress = false;
    searchGridRays(cp.P, tab, cnt);
    cp.P.writeProgress = true;
    std::vector<double> before(tab.radius, tab.radius + 50);
    const long fakeBefore = shell.calls;
    const int countedBefore = cnt.calls;
    testing::internal::CaptureStdout();
    refineRays(cp.P, tab, cnt);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "Refinement-progress RaySearch: 0 %\nRefinement-progress RaySearch: 33 %\n"
                   "Refinement-progress RaySearch: 66 %\nRefinement-progress RaySearch: 100 %\n");
    for (int r = 0; r < 50; ++r) {
        EXPECT_LE(tab.radius[r], before[r]) << r;
        EXPECT_TRUE(shellContains(tab.inner[r])) << r;
    }
    // The trial tests are not counted; walks and bisections are.
    EXPECT_GT(shell.calls - fakeBefore, cnt.calls - countedBefore);
    EXPECT_GT(cnt.calls, countedBefore);

    cp.P.levels = 0;
    testing::internal::CaptureStdout();
    refineRays(cp.P, tab, cnt);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Refinement-progress RaySearch: 0 %\n");
}

// ---------------------------------------------------------------- classification

namespace {

int lineCalls = 0, lineResult = 0, lineRay = -1;

int fakeLine(int, int, int, Matrix points, double, Matrix unknowns, Matrix E1, Matrix, Matrix, Matrix, int *,
             double *, int *calls, int *, int j)
{
    ++lineCalls;
    lineRay = j;
    EXPECT_EQ(points[j][0], 7.0);  // the start ray's inner point
    EXPECT_EQ(unknowns[j][4], 17.0);  // and its inner friends
    E1[j][0] = 1.0;
    *calls += 100;
    return lineResult;
}

}  // namespace

TEST(Classification, ClassesFromTheFourGridNeighbours)
{
    CubeProblem cp;
    cp.P.line = fakeLine;
    // Start ray 1 between grid columns 2, 3 and rows 1, 2:
    // X = (phi + pi) m1 / (2 pi) = 2.5, Y = theta m2 / pi = 1.5.
    const int A[4] = {2 * 5 + 1, 2 * 5 + 2, 3 * 5 + 1, 3 * 5 + 2};
    struct Case {
        double gap;  // |outer - inner| of the start ray, in boundprec
        int finite[4];  // which of A0..A3 have an inner point
        bool furtherFinite;
        int cls;
        int lineRes;
        bool lineRuns;
    } cases[] = {
        {1.0, {0, 0, 0, 0}, false, 3, 0, true},    {1.0, {0, 0, 0, 0}, false, 4, 1, true},
        {1.001, {0, 0, 0, 0}, false, 1, 0, false},  // not closer than 1.001 boundprec
        {2.0, {0, 0, 0, 0}, false, 1, 0, false},   {0.5, {0, 0, 0, 1}, false, 3, 0, false},
        {0.5, {0, 0, 0, 1}, true, 2, 0, false},    {0.5, {0, 1, 0, 1}, false, 2, 0, false},
        {0.5, {1, 1, 1, 1}, false, 2, 0, false},
    };
    for (const Case &c : cases) {
        RaySearch rs(54);
        auto &[tab, sr] = rs;
        sr.phi[1] = 2.5 * 2 * kPi / 10 - kPi;
        sr.theta[1] = 1.5 * kPi / 5;
        const int r = 51;
        tab.inner[r][0] = 7.0;
        tab.inner[r][1] = tab.inner[r][2] = 0.0;
        tab.outer[r][0] = 7.0 + c.gap * cp.P.boundprec;
        tab.radius[r] = 7.0;
        tab.innerFriends[r][4] = 17.0;
        for (int a = 0; a < 4; ++a)
            if (c.finite[a]) tab.radius[A[a]] = 1.0;
        // Further neighbours of A3 = (3, 2): (4, 2) and (3, 3).
        if (c.furtherFinite) tab.radius[3 * 5 + 3] = 1.0;
        lineCalls = 0;
        lineResult = c.lineRes;
        runCounters cnt;
        EXPECT_EQ(classifyStartRay(cp.P, tab, sr, 1, cnt), c.cls) << c.gap;
        EXPECT_EQ(lineCalls, c.lineRuns ? 1 : 0);
        EXPECT_EQ(sr.lineTested[1], c.lineRuns);
        if (c.lineRuns) {
            EXPECT_EQ(lineRay, 1);
            EXPECT_EQ(cnt.calls, 100);  // the line test counts into the run's counters
        }
    }
}

TEST(Classification, AzimuthPiWrapsToColumnZero)
{
    CubeProblem cp;
    cp.P.line = fakeLine;
    RaySearch rs(54);
    auto &[tab, sr] = rs;
    sr.phi[0] = kPi;  // X = m1 -> f1 = c1 = 0
    sr.theta[0] = 2.0 * kPi / 5;  // Y = 2: f2 = c2 = 2
    tab.outer[50][0] = tab.inner[50][0] = 7.0;
    tab.inner[50][1] = tab.inner[50][2] = 0.0;
    tab.radius[50] = 7.0;
    tab.innerFriends[50][4] = 17.0;
    // All four neighbours are the ray (0, 2).
    tab.radius[0 * 5 + 2] = 1.0;
    runCounters cnt;
    EXPECT_EQ(classifyStartRay(cp.P, tab, sr, 0, cnt), 2);
    tab.radius[0 * 5 + 2] = kInf;
    tab.radius[9 * 5 + 2] = 1.0;  // column m1 - 1 is not a neighbour
    lineCalls = 0;
    lineResult = 1;
    EXPECT_EQ(classifyStartRay(cp.P, tab, sr, 0, cnt), 4);
    EXPECT_EQ(lineCalls, 1);
}

// ---------------------------------------------------------------- line test

namespace {

// Feasible segment of the stand-in line-mode test: P0 + s dir with
// lo <= s <= hi. The first solve (angle switch off) moves along dir unless
// the point is unique; later solves move to P0 + d u.
struct SegmentSet {
    double lo = -0.12, hi = 0.23;
    bool unique = false;
    double dir[3] = {0.0, 0.6, 0.8};
    int calls = 0;
} segment;

int segmentTest(double, double, double, int k, int n, Vector t, int *N, int *p, int *ui, double *ur,
                int retry, double *F)
{
    ++segment.calls;
    EXPECT_EQ(ui[4], kLineMode);
    EXPECT_EQ(retry, 0);
    EXPECT_EQ(*p, 12);
    EXPECT_EQ(*N, 4 * (k + n + 4) + 2);
    const int J = 4 * (k + n);
    const double *P0 = ur + J + 6, d = ur[J + 9], *u = ur + J + 10;
    double s;
    double cand[3];
    if (ui[9] == 0) {
        if (segment.unique) return 0;
        for (int i = 0; i < 3; ++i) cand[i] = P0[i] + d * segment.dir[i];
        s = d;
    } else {
        for (int i = 0; i < 3; ++i) cand[i] = P0[i] + d * u[i];
        s = d * (u[0] * segment.dir[0] + u[1] * segment.dir[1] + u[2] * segment.dir[2]);
    }
    for (int i = 0; i < 3; ++i) t[9 + i] = cand[i];
    t[0] = s;
    const bool ok = s >= segment.lo - 1e-12 && s <= segment.hi + 1e-12;
    *F = ok ? 0.0 : 1.0;
    return ok ? 1 : 0;
}

struct LineFixture {
    int k = 1, n = 1;
    std::vector<int> ui{1, 1, 69, 500, 1, 0, 4, 4, 0};
    std::vector<double> ur = std::vector<double>(4 * 2 + 6, 0.5);
    startRayData sr;
    runCounters cnt;
    LineFixture()
    {
        allocateStartRayData(sr);
        segment = SegmentSet();
        const double P0[3] = {1.0, 2.0, 3.0};
        for (int i = 0; i < 3; ++i) sr.points[2][i] = P0[i];
        for (int m = 0; m < 9; ++m) sr.unknowns[2][m] = 5.0 + m;
    }
    LineFixture(const LineFixture &) = delete;
    LineFixture &operator=(const LineFixture &) = delete;
    ~LineFixture() { releaseStartRayData(sr); }
    int run()
    {
        return lineTest(segmentTest, k, n, 4, sr.points, 0.001, sr.unknowns, sr.E1, sr.E2, sr.F1, sr.F2,
                        ui.data(), ur.data(), &cnt.calls, &cnt.bisections, 2);
    }
    double along(const double *x) const
    {
        double s = 0.0;
        for (int i = 0; i < 3; ++i) s += (x[i] - sr.points[2][i]) * segment.dir[i];
        return s;
    }
};

}  // namespace

TEST(LineTest, FindsBothEndsOfASegment)
{
    e2e::InFolder cwd;
    LineFixture f;
    const std::vector<double> urBefore = f.ur;
    EXPECT_EQ(f.run(), 0);
    // Forward: walk 0.05 .. 0.25 (the last fails), six bisections from
    // D = 0.05; backward: 0.05 .. 0.15, six bisections. The first test is not
    // counted.
    EXPECT_EQ(f.cnt.calls, 5 + 6 + 3 + 6);
    EXPECT_EQ(f.cnt.bisections, 12);
    EXPECT_EQ(segment.calls, f.cnt.calls + 1);
    const double s1 = f.along(f.sr.E1[2]), s2 = f.along(f.sr.E2[2]);
    EXPECT_LE(s1, 0.23 + 1e-12);
    EXPECT_GE(s1, 0.23 - 0.001);
    EXPECT_GE(s2, -0.12 - 1e-12);
    EXPECT_LE(s2, -0.12 + 0.001);
    // The ends lie on the line, and their unknowns are those of their solves.
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(f.sr.E1[2][i], f.sr.points[2][i] + s1 * segment.dir[i], 1e-12);
        EXPECT_NEAR(f.sr.E2[2][i], f.sr.points[2][i] + s2 * segment.dir[i], 1e-12);
    }
    EXPECT_NEAR(f.sr.F1[2][0], s1, 1e-12);
    EXPECT_NEAR(f.sr.F2[2][0], s2, 1e-12);
    EXPECT_EQ(f.sr.F1[2][4], 9.0);  // untouched unknowns come from row j
    EXPECT_EQ(f.ur, urBefore);  // the caller's vectors are not changed
    EXPECT_EQ(f.ui[4], 1);
    const std::string log = cwd.read(kRunLog);
    EXPECT_EQ(log, "%%\n%% begin test if a certain point is unique or a line of feasible "
                   "solutions exists\n%% line of feasible solutions is detected (point 3)\n");
}

TEST(LineTest, ShortForwardEndBisectsFromTheFirstSolve)
{
    e2e::InFolder cwd;  // the line test logs into wrap/
    LineFixture f;
    segment.hi = 0.03;  // less than 0.05 from P0
    EXPECT_EQ(f.run(), 0);
    const double s1 = f.along(f.sr.E1[2]);
    EXPECT_LE(s1, 0.03 + 1e-12);
    EXPECT_GE(s1, 0.03 - 0.001);
}

TEST(LineTest, UniquePointLeavesTheOutputsAlone)
{
    e2e::InFolder cwd;
    LineFixture f;
    segment.unique = true;
    EXPECT_EQ(f.run(), 1);
    EXPECT_EQ(f.cnt.calls, 0);
    EXPECT_EQ(segment.calls, 1);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(f.sr.E1[2][i], 0.0);
    for (int m = 0; m < 9; ++m) EXPECT_EQ(f.sr.F2[2][m], 0.0);
    EXPECT_EQ(countLines(cwd.read(kRunLog), "%% point 3 seems to be unique"), 1);
}

TEST(LineTest, UnboundedLineEndsAfterTheStepLimit)
{
    e2e::InFolder cwd;
    LineFixture f;
    segment.hi = kInf;
    EXPECT_EQ(f.run(), 0);
    EXPECT_NEAR(f.along(f.sr.E1[2]), 0.05 * kMaxLineSteps, 1e-6);
    EXPECT_GE(f.along(f.sr.E2[2]), -0.12 - 1e-12);
    EXPECT_EQ(countLines(cwd.read(kRunLog), "%% Warning: The line of feasible solutions is longer"), 1);
}

TEST(StartRays, WalkStopsNearTheOriginWhenEverythingPasses)
{
    CubeProblem cp;
    shell.innerRadius = 0.0;  // the whole cube is feasible
    RaySearch rs(54);
    auto &[tab, sr] = rs;
    runCounters cnt;
    searchStartRays(cp.P, tab, sr, cnt);
    for (int j = 0; j < 4; ++j) {
        EXPECT_LT(tab.radius[50 + j], cp.P.boundprec / cp.P.factor) << j;
        EXPECT_GT(tab.radius[50 + j], 0.0) << j;
    }
    EXPECT_EQ(cnt.bisections, 0);
    EXPECT_EQ(cnt.successes, cnt.calls);
}

// ---------------------------------------------------------------- result files

namespace {

std::vector<std::string> fileLines(const std::string &path)
{
    std::ifstream f(path);
    std::vector<std::string> v;
    std::string line;
    while (std::getline(f, line)) v.push_back(line);
    return v;
}

}  // namespace

// A 2 x 1 grid written by hand: rays with and without an inner point, a start
// ray without one (three "inf" fields, not six), and the start-ray lines of a
// line test, a class 3 without one, and the other classes.
TEST(ResultFiles, LayoutOfAFSAndFriends)
{
    e2e::InFolder cwd;
    CubeProblem cp;
    cp.P.m1 = 2;
    cp.P.m2 = 1;
    RaySearch rs(2 + 4);
    auto &[tab, sr] = rs;
    for (int r = 0; r < 6; ++r) {
        for (int i = 0; i < 3; ++i) tab.outer[r][i] = r + 0.25 * i;
        for (int m = 0; m < 9; ++m) {
            tab.innerFriends[r][m] = 10 * r + m;
            tab.outerFriends[r][m] = -(10 * r + m);
        }
    }
    // Inner points on grid ray 1 and start rays 0, 1, 3; none on grid ray 0
    // and start ray 2 (r = 4).
    for (int r : {1, 2, 3, 5}) {
        for (int i = 0; i < 3; ++i) {
            tab.inner[r][i] = 0.5 * tab.outer[r][i];
            tab.outerCopy[r][i] = tab.outer[r][i];
        }
        tab.radius[r] = norm3(tab.inner[r]);
    }
    // phi = 0, theta = pi/2 gives grid coordinates (1, 0.5) for m1 = 2, m2 = 1.
    for (int j = 0; j < 4; ++j) {
        sr.phi[j] = 0.0;
        sr.theta[j] = kPi / 2;
    }
    const int cls[4] = {3, 3, 1, 4};  // ray 0: line test ran; ray 1: class 3 without one
    for (int j = 0; j < 4; ++j) sr.cls[j] = cls[j];
    for (int i = 0; i < 3; ++i) {
        sr.E1[0][i] = 1 + i;
        sr.E2[0][i] = 4 + i;
        sr.points[0][i] = 7 + i;
    }
    for (int m = 0; m < 9; ++m) {
        sr.F1[0][m] = 0.5;
        sr.F2[0][m] = -0.5;
    }
    runCounters cnt;
    cnt.calls = 11;
    cnt.successes = 7;
    cnt.bisections = 3;
    writeResults(cp.P, tab, sr, cnt);  // a file it cannot write ends the process

    const auto afs = fileLines(cwd.path(kResultFile));
    ASSERT_EQ(afs.size(), 6u + 2u + 4u);
    EXPECT_EQ(afs[0], "2 1 11 7 3 3 3 1 4");
    EXPECT_EQ(afs[1], "1.000000e+00 5.000000e-01 1.000000e+00 5.000000e-01 1.000000e+00 "
                      "5.000000e-01 1.000000e+00 5.000000e-01 0 ");
    EXPECT_EQ(afs[2], "1.000000e+00 2.000000e+00 3.000000e+00 4.000000e+00 5.000000e+00 "
                      "6.000000e+00 7.000000e+00 8.000000e+00 9.000000e+00");
    EXPECT_EQ(afs[3], "0.000000e+00 0.000000e+00 0.000000e+00 0.000000e+00 0.000000e+00 "
                      "0.000000e+00 0.000000e+00 0.000000e+00 0.000000e+00");
    EXPECT_EQ(afs[4], "0 0 0 0 0 0 0 0 0 ");
    EXPECT_EQ(afs[5], "0 0 0 0 0 0 0 0 0 ");
    const std::string zero = "0.000000000000000e+00";
    const std::string quarter = "2.500000000000000e-01";
    EXPECT_EQ(afs[6], zero + " " + quarter + " 5.000000000000000e-01 inf inf inf inf inf inf");
    EXPECT_EQ(afs[7], "1.000000000000000e+00 1.250000000000000e+00 1.500000000000000e+00 "
                      "5.000000000000000e-01 6.250000000000000e-01 7.500000000000000e-01 "
                      "1.000000000000000e+00 1.250000000000000e+00 1.500000000000000e+00");
    EXPECT_EQ(afs[10], "4.000000000000000e+00 4.250000000000000e+00 4.500000000000000e+00 "
                       "inf inf inf");
    EXPECT_EQ(std::count(afs[11].begin(), afs[11].end(), ' '), 8);

    const auto fr = fileLines(cwd.path(kFriendFile));
    ASSERT_EQ(fr.size(), 4u + 2u + 4u);
    std::string line0, zeros;
    for (int m = 0; m < 9; ++m) line0 += "5.000000000000000e-01 ";
    for (int m = 0; m < 9; ++m) line0 += "-5.000000000000000e-01 ";
    for (int m = 0; m < 18; ++m) zeros += zero + " ";
    EXPECT_EQ(fr[0], line0);
    EXPECT_EQ(fr[1], zeros);  // class 3 without a line test
    EXPECT_EQ(fr[2], std::string("0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 "));
    EXPECT_EQ(fr[3], fr[2]);
    // Grid ray 1: inner friends 10 .. 18, then outer friends -10 .. -18.
    std::istringstream ss(fr[5]);
    std::vector<double> v;
    for (double x; ss >> x;) v.push_back(x);
    ASSERT_EQ(v.size(), 18u);
    for (int m = 0; m < 9; ++m) {
        EXPECT_EQ(v[m], 10 + m);
        EXPECT_EQ(v[9 + m], -(10 + m));
    }
}

// A value that is not a finite number never reaches a result file: the run
// ends before either file is opened, and the file it would have reached goes.
// Only the "inf" fields of a ray without an inner point are written as such.
TEST(ResultFiles, ValueThatIsNotANumberIsNotWritten)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        const char *name;
        void (*spoil)(rayTables &, startRayData &, double);
        const char *file;  // null: written as usual
    } cases[] = {
        {"outer point", [](rayTables &t, startRayData &, double v) { t.outer[0][1] = v; }, kResultFile},
        {"inner point of a ray that has one",
         [](rayTables &t, startRayData &, double v) {
             t.radius[1] = 1.0;
             t.inner[1][2] = v;
         },
         kResultFile},
        {"end of a line",
         [](rayTables &, startRayData &s, double v) {
             s.cls[2] = 3;
             s.E2[2][0] = v;
         },
         kResultFile},
        {"outer friends", [](rayTables &t, startRayData &, double v) { t.outerFriends[5][8] = v; },
         kFriendFile},
        {"unknowns at the end of a line",
         [](rayTables &, startRayData &s, double v) {
             s.cls[0] = 3;
             s.F1[0][4] = v;
         },
         kFriendFile},
        // not written: the line-test rows of the other classes are zeros
        {"end of a line of class 1",
         [](rayTables &, startRayData &s, double v) {
             s.cls[1] = 1;
             s.E1[1][0] = v;
         },
         nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        e2e::InFolder cwd;
        cwd.write(kResultFile, "earlier\n");
        cwd.write(kFriendFile, "earlier\n");
        CubeProblem cp;
        cp.P.m1 = 2;
        cp.P.m2 = 1;
        RaySearch rs(2 + 4);
        for (int j = 0; j < 4; ++j) rs.sr.cls[j] = 1;
        c.spoil(rs.tab, rs.sr, nan);
        runCounters cnt;
        if (!c.file) {
            writeResults(cp.P, rs.tab, rs.sr, cnt);
            EXPECT_NE(cwd.read(kResultFile), "earlier\n");
            continue;
        }
        EXPECT_EXIT(writeResults(cp.P, rs.tab, rs.sr, cnt), ::testing::ExitedWithCode(1), "");
        EXPECT_EQ(cwd.read(kWarningLog), badrows::resultNotFinite(c.file));
        EXPECT_FALSE(cwd.exists(c.file));
        const std::string other = c.file == std::string(kResultFile) ? kFriendFile : kResultFile;
        EXPECT_EQ(cwd.read(other), "earlier\n");
    }
}

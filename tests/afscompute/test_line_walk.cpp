// The line-of-solutions test on feasible sets given by geometry: a point
// test that places the probe point itself (as the solver would) on a known
// set, so that the probes, walks, bisections, counts and log rows can be
// checked exactly.
#include "test_solver_fixtures.h"

#include <fstream>
#include <sstream>

#include "LineAFS.h"
#include "afscompute.h"

namespace {

// Feasible set of the fake test: the segment [lo, hi] x {0} (lo <= 0 <= hi),
// or the start point alone when lo = hi = 0.
double segLo = 0, segHi = 0;
bool stayPut = false;  // a test that passes without moving the point
int tests = 0;

int segmentTest(double, double, int k, int n, Vector t, int *, int *, int *, double *ur, int, double *F)
{
    ++tests;
    const int base = 3 * (k + n) + 5;
    const double H = ur[base], sx = ur[base + 1], sy = ur[base + 2];
    const double dx = ur[base + 3], dy = ur[base + 4];
    if (stayPut) {
        t[4] = sx;
        t[5] = sy;
        *F = 0;
        return 1;
    }
    // Points of the segment at distance H from S on the side of d.
    double best = -1, bx = 0, by = 0;
    bool found = false;
    for (double sgn : {1.0, -1.0}) {
        const double ddx = sgn * std::sqrt(std::fmax(0.0, H * H - sy * sy));
        const double px = sx + ddx, py = 0.0;
        const bool on =
            px >= segLo - 1e-15 && px <= segHi + 1e-15 && std::fabs(std::hypot(px - sx, py - sy) - H) < 1e-12;
        const double side = (px - sx) * dx + (py - sy) * dy;
        if (on && side >= -1e-12 && side > best) {
            best = side;
            bx = px;
            by = py;
            found = true;
        }
    }
    t[0] = t[0] + 1;  // marks the unknowns of the test that placed the point
    if (found) {
        t[4] = bx;
        t[5] = by;
        *F = 1e-12;
        return 1;
    }
    // The failed run ends near the circle of radius H, on the side of d.
    const double dn = std::hypot(dx, dy);
    t[4] = sx + H * dx / dn;
    t[5] = sy + H * dy / dn;
    *F = 0.25;
    return 0;
}

double fakeObjective(int *, int *, double *, int *, double *)
{
    return 1.0;
}

struct lineResult {
    int ret, count, unique, funcalls, bisections;
    double v[3][2];
    double u[3][4];
    std::string log;
};

lineResult runLine(double lo, double hi, double boundprec, bool stay = false)
{
    afstest::InFolder in;
    segLo = lo;
    segHi = hi;
    stayPut = stay;
    tests = 0;
    pointOperations ops = afscomputeOperations;
    ops.IsGood = segmentTest;
    lineTestLayout layout = afscomputeLineLayout;
    layout.objective = fakeObjective;
    ops.lineLayout = &layout;

    const int k = 1, n = 1;
    int ui[9] = {k, n, 64, 0, 4, 0, 3, 3, 0};
    std::vector<double> ur(3 * (k + n) + 5, 0.0);
    Matrix V = isMatrix(4, 2), U = isMatrix(4, 4);
    Vector start = isVector(2), t = isVector(4);
    for (int i = 0; i < 4; ++i) t[i] = 10 + i;
    lineResult r{};
    r.funcalls = 5;
    r.bisections = 2;
    r.ret = LineAFS(k, n, V, boundprec, t, 4, ui, ur.data(), start, &r.funcalls, U, &r.count, &r.bisections,
                    &r.unique, ops);
    for (int i = 0; i < 3; ++i) {
        r.v[i][0] = V[i][0];
        r.v[i][1] = V[i][1];
        for (int j = 0; j < 4; ++j) r.u[i][j] = U[i][j];
    }
    r.log = in.read("wrap/AFScomputation.log");
    clearMatrix(V, 4);
    clearMatrix(U, 4);
    std::free(start);
    std::free(t);
    return r;
}

}  // namespace

TEST(LineWalk, UniquePointCostsThreeFailedProbes)
{
    lineResult r = runLine(0, 0, 1e-3);
    EXPECT_EQ(r.ret, 1);
    EXPECT_EQ(r.count, 1);
    EXPECT_EQ(r.unique, 1);
    EXPECT_EQ(r.funcalls, 5 + 33);  // per direction one test and five restarts of two
    EXPECT_EQ(tests, 18);
    EXPECT_EQ(r.bisections, 2);
    EXPECT_EQ(r.v[0][0], 0.0);
    EXPECT_EQ(r.log, "%\n% begin test if a certain point is unique or a line of feasible "
                     "solutions exists\n% point seems to be unique\n");
}

TEST(LineWalk, SegmentEndsAreFoundToTheBoundaryPrecision)
{
    // Segment [-0.1, 0.2] on the x-axis through the start point (0, 0): the
    // first probe direction (1, 0) passes.
    const double bp = 1e-3;
    lineResult r = runLine(-0.1, 0.2, bp);
    EXPECT_EQ(r.count, 2);
    EXPECT_EQ(r.unique, 0);
    // Vertex 0 is the end along +x, vertex 1 the end along -x, each passing
    // and within the boundary precision of the true end.
    EXPECT_LE(r.v[0][0], 0.2);
    EXPECT_GT(r.v[0][0], 0.2 - bp);
    EXPECT_GE(r.v[1][0], -0.1);
    EXPECT_LT(r.v[1][0], -0.1 + bp);
    EXPECT_EQ(r.v[0][1], 0.0);
    EXPECT_EQ(r.v[1][1], 0.0);
    // Rows 1 and 2 of the unknowns are those of the two ends: unknowns
    // carried from the start values (10, 11, 12, 13) with the first entry
    // counting the tests along the way.
    EXPECT_GT(r.u[1][0], 10);
    EXPECT_EQ(r.u[1][1], 11);
    EXPECT_EQ(r.u[2][3], 13);
    // Walk along +x: probe, 4 passing steps (0.05 ... 0.2), 1 failing step
    // with 5 restarts (11 calls), then a bisection of the bracket [0.2, 0.25]
    // (0.05 halved until <= 1e-3: 6 probes). Along -x: 2 passing steps,
    // a failing one (11) and 6 probes.
    EXPECT_EQ(r.bisections, 2 + 12);
    EXPECT_EQ(r.funcalls, 5 + 1 + (4 + 11 + 6) + (2 + 11 + 6));
    // Log: header, detection, two rows "       1" and "       2".
    std::vector<std::string> lines;
    std::stringstream ss(r.log);
    for (std::string l; std::getline(ss, l);) lines.push_back(l);
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[2], "% line of feasible solutions is detected");
    EXPECT_EQ(lines[3].substr(0, 20), "       1            ");
    EXPECT_EQ(lines[4].substr(0, 20), "       2            ");
    // Whole rows: end, value of the end's test (1e-12), distance from the
    // start point, the function calls so far (27 after the first end), the
    // bisections since entry, the unknowns; non-negative numbers get a blank.
    auto num = [](double v) {
        char b[32];
        std::snprintf(b, sizeof b, v >= 0 ? " %4.4e   " : "%4.4e   ", v);
        return std::string(b);
    };
    auto row = [&](int i, int calls, int bis) {
        char head[64], mid[128];
        std::snprintf(head, sizeof head, "  %6d            ", i);
        std::snprintf(mid, sizeof mid, "%4.4e   %4.4e                             %6d   %4d   ", 1e-12,
                      std::fabs(r.v[i - 1][0]), calls, bis);
        std::string s = head + num(r.v[i - 1][0]) + num(0.0) + mid;
        for (int q = 0; q < 4; ++q) s += num(r.u[i][q]);
        return s;
    };
    EXPECT_EQ(lines[3], row(1, 27, 6));
    EXPECT_EQ(lines[4], row(2, 46, 12));
    EXPECT_EQ(r.log.back(), '\n');
}

TEST(LineWalk, FirstStepFailingBisectsFromTheProbe)
{
    // Segment [0, 0.02]: the probe at 1e-3 passes, the first step (0.05)
    // fails, the bisection starts from lo = 0; the other side ends at the
    // start point itself.
    lineResult r = runLine(0, 0.02, 1e-3);
    EXPECT_EQ(r.count, 2);
    EXPECT_LE(r.v[0][0], 0.02);
    EXPECT_GT(r.v[0][0], 0.02 - 1e-3);
    EXPECT_NEAR(r.v[1][0], 0.0, 1e-3);
    EXPECT_GE(r.v[1][0], 0.0);
}

TEST(LineWalk, UnboundedLineEndsAtTheWalkCap)
{
    lineResult r = runLine(-1e9, 1e9, 1e-3);
    EXPECT_EQ(r.count, 2);
    EXPECT_NEAR(r.v[0][0], 100.0, 1e-6);
    EXPECT_NEAR(r.v[1][0], -100.0, 1e-6);
}

TEST(LineWalk, PassWithoutMovingIsNoDirection)
{
    // A test that always passes but leaves the point where it was gives no
    // direction to normalise: the point counts as unique.
    lineResult r = runLine(0, 0, 1e-3, true);
    EXPECT_EQ(r.unique, 1);
    EXPECT_EQ(r.count, 1);
    EXPECT_TRUE(std::isfinite(r.v[0][0]));
}

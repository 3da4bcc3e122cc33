// The slice vertex test, initial triangle and inflation step on point tests
// injected by the tests (no solver).
#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <sstream>
#include <vector>

#include "Bounds.h"
#include "NewPoint.h"
#include "slice_support.h"

using namespace slicetest;

namespace {

// ------------------------------------------------------------ injected tests

struct Call {
    double x, y;
    std::vector<double> t;
};

// A disk of radius kR around (kCx, kCy): inside passes (value 0), outside
// fails (value 1); every call is recorded.
constexpr double kCx = 0.2, kCy = -0.1, kR = 0.5;
std::vector<Call> calls;
std::deque<int> scripted;  // results handed out first, when not empty

int diskTest(double x, double y, int, int, Vector t, int *, int *u, int *, double *, int, double *F)
{
    calls.push_back({x, y, std::vector<double>(t, t + *u)});
    for (int m = 0; m < *u; ++m) t[m] += 1.0;  // a "solver" that moves the unknowns
    if (!scripted.empty()) {
        const int r = scripted.front();
        scripted.pop_front();
        *F = 1.0 - r;
        return r;
    }
    const bool in = std::hypot(x - kCx, y - kCy) <= kR;
    *F = in ? 0.0 : 1.0;
    return in ? 1 : 0;
}

// The program's point operations with an injected test in place of its
// point test.
template <isGoodFunction test> const pointOperations &opsWith()
{
    static const pointOperations ops = [] {
        pointOperations o = afsslice::sliceOperations;
        o.IsGood = test;
        return o;
    }();
    return ops;
}

const pointOperations &diskOps()
{
    return opsWith<diskTest>();
}

// The square |x|, |y| <= 1 less a narrow slot from its top edge down to
// y = 0 (|x| < 0.05, y > 0): inside passes (value 0), outside fails (1).
int slotTest(double x, double y, int, int, Vector, int *, int *, int *, double *, int, double *F)
{
    const bool in = std::fabs(x) <= 1 && std::fabs(y) <= 1 && !(std::fabs(x) < 0.05 && y > 0);
    *F = in ? 0.0 : 1.0;
    return in ? 1 : 0;
}

const pointOperations &slotOps()
{
    return opsWith<slotTest>();
}

struct Polygon : ::testing::Test {
    InFolder here;
    int M = 40;
    polygonSet poly = isPolygonSet(M, afsslice::kUnknowns);
    std::vector<int> ui = std::vector<int>(afsslice::kUiparmCount, 0);
    std::vector<double> ur = std::vector<double>(64, 0.0);
    std::vector<double> t = std::vector<double>(afsslice::kUnknowns, 0.0);
    int N = 10, u = afsslice::kUnknowns, funcalls = 0, bisections = 0;
    double start[2] = {kCx + 0.05, kCy - 0.02};

    void SetUp() override
    {
        calls.clear();
        scripted.clear();
        ui[4] = 4;
    }
    void TearDown() override { clearPolygonSet(poly); }

    int startPoints(int *lineFlag, double boundprec = 1e-3)
    {
        return diskOps().StartPoints(0, 0, poly.vertices, boundprec, t.data(), &N, &u, ui.data(), ur.data(),
                                     start, &funcalls, poly.unknowns, &bisections, lineFlag, diskOps());
    }
    std::vector<std::string> logLines() const { return here.lines("wrap/Slicecomputation.log"); }
};

double signedArea(Matrix P, int count)
{
    double a = 0;
    for (int i = 0; i < count; ++i) {
        const int j = (i + 1) % count;
        a += P[i][0] * P[j][1] - P[j][0] * P[i][1];
    }
    return a / 2;
}

int tokens(const std::string &line)
{
    std::istringstream s(line);
    std::string w;
    int c = 0;
    while (s >> w) ++c;
    return c;
}

TEST_F(Polygon, InitialTriangleIsCounterClockwiseOnTheBorderAndLogsNoUnknowns)
{
    int lineFlag = -1;
    ASSERT_EQ(1, startPoints(&lineFlag));
    EXPECT_EQ(0, lineFlag);
    EXPECT_GT(signedArea(poly.vertices, 3), 0.0);
    for (int v = 0; v < 3; ++v)
        EXPECT_NEAR(kR, std::hypot(poly.vertices[v][0] - kCx, poly.vertices[v][1] - kCy), 1e-3);
    // Three vertex rows, each "t x y value distance fcls bisections" and no
    // unknowns behind the bisection count.
    const auto lines = logLines();
    ASSERT_EQ(3u, lines.size());
    for (const auto &l : lines) {
        EXPECT_EQ(7, tokens(l)) << l;
        EXPECT_EQ("   ", l.substr(l.size() - 3));
    }
}

TEST_F(Polygon, InvalidStartAndNoTriangle)
{
    int lineFlag = 0;
    start[0] = 5.0;  // outside the disk
    EXPECT_EQ(-1, startPoints(&lineFlag));
    EXPECT_EQ(1, funcalls);
    const auto lines = logLines();
    ASSERT_EQ(1u, lines.size());
    EXPECT_EQ("%% Initial point not valid, isg: 0, val: 1.000000000000000e+00", lines[0]);
}

TEST_F(Polygon, OutwardProbesOfTheSliceStepGrowByATenth)
{
    // A small triangle deep inside the disk: the trial point on edge 0 passes
    // and the march goes out in steps of 0.1 d after the first 0.70711 d.
    const double tri[3][2] = {{0.15, -0.12}, {0.25, -0.12}, {0.2, -0.05}};
    for (int v = 0; v < 3; ++v) {
        poly.vertices[v][0] = tri[v][0];
        poly.vertices[v][1] = tri[v][1];
    }
    Laenge(poly.vertices, 3, poly.lengths);
    int state = 9, removal = 9;
    diskOps().NewPoint(0, 0, poly.vertices, 3, poly.lengths, 1e-3, 1e-3, 100000, &state, t.data(), &N, &u,
                       ui.data(), ur.data(), &funcalls, poly.unknowns, poly.gains, &removal, 1, 0,
                       &bisections, poly.excludedEdges, diskOps());
    EXPECT_EQ(0, state);
    EXPECT_EQ(0, removal);
    ASSERT_GE(calls.size(), 4u);
    const double Tx = 0.2, Ty = -0.12, d = 0.05;  // midpoint of edge 0, half its length
    EXPECT_NEAR(Tx, calls[0].x, 1e-15);
    EXPECT_NEAR(Ty, calls[0].y, 1e-15);
    const double expect[3] = {0.70711, 0.80711, 0.90711};
    for (int p = 0; p < 3; ++p) {
        // Edge 0 runs in +x; its outward normal is -y.
        EXPECT_NEAR(Tx, calls[1 + p].x, 1e-15);
        EXPECT_NEAR(expect[p] * d, Ty - calls[1 + p].y, 1e-12) << "probe " << p;
    }
    // The new vertex sits on the border between vertices 0 and 1.
    EXPECT_NEAR(kR, std::hypot(poly.vertices[1][0] - kCx, poly.vertices[1][1] - kCy), 1e-3);
    // Its log row ends after the bisection count.
    const auto lines = logLines();
    ASSERT_EQ(1u, lines.size());
    EXPECT_EQ(10, tokens(lines[0])) << lines[0];
}

TEST_F(Polygon, SecurityStartsFromFourAveragedAndFiveCarriedEntriesAndRepeatsFromAllNine)
{
    for (int m = 0; m < 9; ++m) {
        poly.unknowns[0][m] = 1 + m;
        poly.unknowns[1][m] = 10 + m;
        t[m] = 100 + m;  // left by the previous test
    }
    double P[2] = {0.0, 0.0}, value = -1;
    scripted = {0, 1, 0};  // the first answer: no feasible factorisation
    const int r = diskOps().Security(P, 0, 0, poly.unknowns, 0, 1, t.data(), &funcalls, &N, &u, ui.data(),
                                     ur.data(), &value, diskOps());
    ASSERT_EQ(3u, calls.size());
    EXPECT_EQ(3, funcalls);
    // XStart on the rows (1, 2, 3, 4) and (10, 11, 12, 13): the direct
    // pairing is strictly closer (D = 324 < X = 328), so the direct means.
    const std::vector<double> first = {5.5, 6.5, 7.5, 8.5, 104, 105, 106, 107, 108};
    EXPECT_EQ(first, calls[0].t);
    EXPECT_EQ(std::vector<double>(poly.unknowns[0], poly.unknowns[0] + 9), calls[1].t);
    EXPECT_EQ(std::vector<double>(poly.unknowns[1], poly.unknowns[1] + 9), calls[2].t);
    // The retry from vertex 0 found a factorisation: it is accepted with all
    // nine of its unknowns (as the test left them).
    EXPECT_EQ(1, r);
    EXPECT_EQ(0.0, value);
    for (int m = 0; m < 9; ++m) EXPECT_EQ(poly.unknowns[0][m] + 1, t[m]);
}

TEST_F(Polygon, InflationTracesTheDiskAndStopsOnTheCallLimit)
{
    int lineFlag = 0;
    ASSERT_EQ(1, startPoints(&lineFlag, 1e-4));
    int limit = 0;
    const int count =
        inflatePolygon(0, 0, poly.vertices, poly.lengths, 1e-4, 1e-4, M, 1000000, t.data(), &N, &u, ui.data(),
                       ur.data(), &funcalls, poly.unknowns, poly.gains, poly.stepValues, &bisections,
                       poly.excludedEdges, afsslice::sliceFiles, diskOps(), &limit);
    EXPECT_EQ(M, count);
    EXPECT_EQ(0, limit);
    for (int v = 0; v < count; ++v)
        EXPECT_NEAR(kR, std::hypot(poly.vertices[v][0] - kCx, poly.vertices[v][1] - kCy), 2e-4);
    const double area = signedArea(poly.vertices, count);
    EXPECT_GT(area, 0.97 * M_PI * kR * kR);
    EXPECT_LT(area, M_PI * kR * kR);
    for (int e = 2; e <= poly.excludedEdges[0]; ++e)
        EXPECT_LT(poly.excludedEdges[e - 1], poly.excludedEdges[e]);

    // With the limit reached at the trial point the step changes nothing.
    std::vector<double> before;
    for (int v = 0; v < count; ++v) before.insert(before.end(), poly.vertices[v], poly.vertices[v] + 2);
    Laenge(poly.vertices, count, poly.lengths);
    int state = 0, removal = 0;
    diskOps().NewPoint(0, 0, poly.vertices, count, poly.lengths, 1e-9, 1e-4, funcalls + 1, &state, t.data(),
                       &N, &u, ui.data(), ur.data(), &funcalls, poly.unknowns, poly.gains, &removal, 1, 0,
                       &bisections, poly.excludedEdges, diskOps());
    EXPECT_EQ(-2, state);
    std::vector<double> after;
    for (int v = 0; v < count; ++v) after.insert(after.end(), poly.vertices[v], poly.vertices[v] + 2);
    EXPECT_EQ(before, after);
}

TEST_F(Polygon, BadNewVertexGoesAndTheRestartChoosesTheEdgeByTheGainItLeft)
{
    // A hexagon in the square; edge 3, the top edge from (0.5, 1) to
    // (-0.5, 1), has the largest gain (5), the bottom edge 0 the next (2).
    // The trial point (0, 1) lies in the slot: the inward march goes down
    // the slot to its bottom, where the new vertex makes a reflex angle of
    // about 307 degrees and goes again. Edge 3 keeps the gain of that
    // vertex, |G - T| = 1, so the restart (h = 2, flag 1) splits edge 0 at
    // (2 Pb + Pa) / 3 = (1/3, -1), which lies on the border.
    const double hex[6][2] = {{-1, -1}, {1, -1}, {1, 0.5}, {0.5, 1}, {-0.5, 1}, {-1, 0.5}};
    for (int v = 0; v < 6; ++v) {
        poly.vertices[v][0] = hex[v][0];
        poly.vertices[v][1] = hex[v][1];
        poly.gains[v] = (v == 3) ? 5.0 : (v == 0) ? 2.0 : 0.1;
    }
    poly.excludedEdges[0] = 1;
    poly.excludedEdges[1] = 5;
    Laenge(poly.vertices, 6, poly.lengths);
    int state = 9, removal = 9;
    const double boundprec = 1e-6;
    slotOps().NewPoint(0, 0, poly.vertices, 6, poly.lengths, 1e-3, boundprec, 100000, &state, t.data(), &N,
                       &u, ui.data(), ur.data(), &funcalls, poly.unknowns, poly.gains, &removal, 1, 0,
                       &bisections, poly.excludedEdges, slotOps());
    EXPECT_EQ(0, state);
    EXPECT_EQ(0, removal);
    const double expect[7][2] = {{-1, -1}, {1.0 / 3, -1}, {1, -1}, {1, 0.5}, {0.5, 1}, {-0.5, 1}, {-1, 0.5}};
    for (int v = 0; v < 7; ++v) {
        EXPECT_NEAR(expect[v][0], poly.vertices[v][0], 1e-12) << v;
        EXPECT_NEAR(expect[v][1], poly.vertices[v][1], boundprec) << v;
    }
    // Edge 0 and its new neighbour carry the gain of the new vertex (within
    // the boundary precision of zero); the old top edge, now edge 4, the
    // gain of the vertex that went; the closing edge stays excluded.
    EXPECT_LT(poly.gains[0], boundprec);
    EXPECT_EQ(poly.gains[0], poly.gains[1]);
    EXPECT_NEAR(1.0, poly.gains[4], 0.0625);
    ASSERT_EQ(1, poly.excludedEdges[0]);
    EXPECT_EQ(6, poly.excludedEdges[1]);
    // Two step rows (the vertex that went and the one that stayed) around
    // one warning (5) naming the new vertex, row 4.
    const auto lines = logLines();
    ASSERT_EQ(3u, lines.size());
    EXPECT_EQ(0u, lines[1].find("%% Warning (5): Bad old point eliminated. No: 4, angle: 3")) << lines[1];
    EXPECT_EQ("       6        3   ", lines[0].substr(0, 20));
    EXPECT_EQ("       6        0   ", lines[2].substr(0, 20));
    for (int r : {0, 2}) EXPECT_EQ(10, tokens(lines[r])) << lines[r];
}

}  // namespace

// Initial triangle and inflation steps on feasible regions of known shape,
// decided by an injected point test (no solver).
#include "polygon_fixtures.h"

#include <algorithm>
#include <regex>

#include "BoundModes.h"
#include "Bounds.h"
#include "NewPoint.h"
#include "StartPoints.h"

using namespace polyfix;

namespace {

const pointOperations regionOps = {regionIsGood, Security, StartPoints, NewPoint, 4, &afscomputeFiles};

Region disk(double cx, double cy, double r)
{
    Region g;
    g.inside = [=](double x, double y) { return std::hypot(x - cx, y - cy) <= r; };
    return g;
}

int startTriangle(PolyRun &run, Region &g, double sx, double sy, double boundprec, int *lineFlag)
{
    UseRegion use(g);
    double start[2] = {sx, sy};
    return StartPoints(1, 1, run.poly.vertices, boundprec, run.x, &run.N, &run.u, run.ui, run.ur, start,
                       &run.funcalls, run.poly.unknowns, &run.bisections, lineFlag, regionOps);
}

int inflate(PolyRun &run, Region &g, double stopcrit, double boundprec, int maxedges, int maxfuncalls,
            int *state)
{
    UseRegion use(g);
    return inflatePolygon(1, 1, run.poly.vertices, run.poly.lengths, stopcrit, boundprec, maxedges,
                          maxfuncalls, run.x, &run.N, &run.u, run.ui, run.ur, &run.funcalls,
                          run.poly.unknowns, run.poly.gains, run.poly.stepValues, &run.bisections,
                          run.poly.excludedEdges, afscomputeFiles, regionOps, state);
}

void expectAscendingUnique(VectorInt ex, int count)
{
    for (int m = 1; m <= ex[0]; ++m) {
        EXPECT_GE(ex[m], 0);
        EXPECT_LT(ex[m], count);
        if (m > 1) {
            EXPECT_LT(ex[m - 1], ex[m]);
        }
    }
}

int countMatches(const std::string &text, const std::string &what)
{
    int c = 0;
    for (size_t pos = text.find(what); pos != std::string::npos; pos = text.find(what, pos + 1)) ++c;
    return c;
}

}  // namespace

// ------------------------------------------------------------ initial triangle

TEST(StartPoints, TriangleOnTheDiskBoundaryCounterClockwise)
{
    struct Case {
        double cx, cy, r, sx, sy;
        int type;
    } cases[] = {
        {0, 0, 1, 0, 0, 1},       {0.3, -0.2, 0.5, 0.4, -0.1, 1}, {2, 1, 0.2, 2.05, 0.95, 4},
        {-1, 3, 2, -2.5, 3.1, 4}, {0, 0, 1, 0, 0.9, 1},
    };
    for (const auto &c : cases) {
        InFolder in;
        Region g = disk(c.cx, c.cy, c.r);
        PolyRun run(10, c.type);
        int lineFlag = 5;
        const double bp = 1e-4;
        ASSERT_EQ(startTriangle(run, g, c.sx, c.sy, bp, &lineFlag), 1);
        EXPECT_EQ(lineFlag, 0);
        const auto tri = rows(run.poly.vertices, 3);
        EXPECT_GT(signedArea(tri), 0) << "not counter-clockwise";
        for (int i = 0; i < 3; ++i) {
            const double d = std::hypot(tri[i].x - c.cx, tri[i].y - c.cy);
            EXPECT_LE(d, c.r);  // a passing point
            EXPECT_GE(d, c.r - 1.01 * bp);  // within the precision of the border
            // the unknowns are those at which the vertex passed
            EXPECT_EQ(run.poly.unknowns[i][0], tri[i].x);
            EXPECT_EQ(run.poly.unknowns[i][1], tri[i].y);
        }
        EXPECT_EQ(run.funcalls, g.calls);
        // One log row per vertex.
        EXPECT_EQ(in.lines("wrap/AFScomputation.log").size(), 3u);
    }
}

TEST(StartPoints, FirstTwoVerticesLieOnTheHorizontalThroughTheStart)
{
    InFolder in;
    Region g = disk(0, 0, 1);
    PolyRun run(10, 1);
    int lineFlag = 0;
    ASSERT_EQ(startTriangle(run, g, 0, 0.5, 1e-6, &lineFlag), 1);
    // In counter-clockwise order the two ends of the chord are vertices 0
    // and 1 or 0 and 2; both lie at y = 0.5, the third on the normal.
    int onChord = 0;
    for (int i = 0; i < 3; ++i)
        if (std::fabs(run.poly.vertices[i][1] - 0.5) < 1e-15) ++onChord;
    EXPECT_EQ(onChord, 2);
    const double half = std::sqrt(1 - 0.25);
    EXPECT_NEAR(std::fabs(run.poly.vertices[0][0]), half, 1e-6);
}

TEST(StartPoints, HorizontalSegmentGivesNoTriangleAndTheLineFlag)
{
    InFolder in;
    Region g;
    g.inside = [](double x, double y) { return y == 0.25 && std::fabs(x) <= 0.3; };
    PolyRun run(10, 4);
    int lineFlag = 0;
    EXPECT_EQ(startTriangle(run, g, 0.1, 0.25, 1e-3, &lineFlag), 0);
    EXPECT_EQ(lineFlag, 1);
    EXPECT_EQ(run.poly.vertices[0][0], 0.1);
    EXPECT_EQ(run.poly.vertices[0][1], 0.25);
    const std::string log = in.read("wrap/AFScomputation.log");
    EXPECT_EQ(countMatches(log, "% Warning (3): Hard to find an initial triangle"), 51);
    EXPECT_NE(log.find("still 50 test-points left.\n"), std::string::npos);
    EXPECT_NE(log.find("still 0 test-points left.\n"), std::string::npos);
    EXPECT_EQ(log.find("still -1 test-points left."), std::string::npos);
    EXPECT_NE(log.find("% Warning: No initial triangle found. Computation canceled. "
                       "Condition-value: 0.\n"),
              std::string::npos);
}

TEST(StartPoints, SinglePointAndInvalidStart)
{
    {
        InFolder in;
        Region g;
        g.inside = [](double x, double y) { return x == 0.5 && y == -0.5; };
        PolyRun run(10, 4);
        int lineFlag = 0;
        EXPECT_EQ(startTriangle(run, g, 0.5, -0.5, 1e-3, &lineFlag), 0);
        EXPECT_EQ(lineFlag, 1);
        EXPECT_NE(in.read("wrap/AFScomputation.log").find("% Warning (1): "), std::string::npos);
    }
    {
        InFolder in;
        Region g = disk(5, 5, 1);
        PolyRun run(10, 4);
        run.poly.vertices[1][0] = 77;
        int lineFlag = 9;
        EXPECT_EQ(startTriangle(run, g, 0, 0, 1e-3, &lineFlag), -1);
        EXPECT_EQ(lineFlag, 9);
        EXPECT_EQ(run.funcalls, 1);
        EXPECT_EQ(run.poly.vertices[1][0], 77);
        EXPECT_EQ(in.read("wrap/AFScomputation.log"),
                  "% Initial point not valid, isg: 0, val: 1.000000000000000e+00\n");
    }
}

TEST(StartPoints, UnboundedDirectionEndsTheMarch)
{
    // A half-plane: the march to the right never fails by itself.
    InFolder in;
    Region g;
    g.inside = [](double x, double) { return x >= -1; };
    PolyRun run(10, 1);
    int lineFlag = 0;
    const int r = startTriangle(run, g, 0, 0, 1e-3, &lineFlag);
    EXPECT_GE(r, 0);  // ends, whatever it finds
    EXPECT_LT(run.funcalls, 10 * startpoints_detail::kMaxMarchProbes);
    // The march to the right and the one from the midpoint downwards both
    // stop at the step limit, 0.05 * 10000 = 500 away; the log says once
    // that the region is not bounded.
    double far = 0;
    for (int i = 0; i < 3; ++i)
        far = std::max(far, std::hypot(run.poly.vertices[i][0], run.poly.vertices[i][1]));
    EXPECT_GT(far, 499.0);
    const std::string log = in.read("wrap/AFScomputation.log");
    EXPECT_EQ(1, countMatches(log, "% Warning: The AFS is not bounded: the search for the initial triangle "
                                   "marched 10000 steps without reaching the border.\n"));
    EXPECT_EQ(1, countMatches(log, "% Warning"));
}

// ------------------------------------------------------------ inflation

TEST(Inflation, DiskAreaConvergesAndVerticesStayOnTheBoundary)
{
    const double r = 0.8, bp = 1e-6;
    double lastError = INFINITY;
    for (double stopcrit : {0.2, 0.05, 0.01, 0.002}) {
        InFolder in;
        Region g = disk(0.1, 0.2, r);
        PolyRun run(400, 1);
        int lineFlag = 0, state = 0;
        ASSERT_EQ(startTriangle(run, g, 0.15, 0.1, bp, &lineFlag), 1);
        const int count = inflate(run, g, stopcrit, bp, 400, 1000000, &state);
        EXPECT_EQ(state, inflation_step::kDone);
        EXPECT_LT(count, 400);
        const auto p = rows(run.poly.vertices, count);
        for (const auto &v : p) {
            const double d = std::hypot(v.x - 0.1, v.y - 0.2);
            EXPECT_LE(d, r);
            EXPECT_GE(d, r - 2 * bp);
        }
        EXPECT_TRUE(isSimple(p));
        const double area = signedArea(p);
        EXPECT_GT(area, 0);
        const double error = M_PI * r * r - area;
        EXPECT_GT(error, 0);  // inscribed
        EXPECT_LT(error, lastError);
        lastError = error;
        expectAscendingUnique(run.poly.excludedEdges, count);
    }
    EXPECT_LT(lastError, 0.01 * M_PI * r * r);
}

TEST(Inflation, NonConvexAnnulusSectorVerticesOnItsBoundary)
{
    // C shape: 1 <= |p| <= 2, angle within +-135 degrees (opening to the left).
    const double bp = 1e-5;
    auto inside = [](double x, double y) {
        const double r = std::hypot(x, y);
        return r >= 1 && r <= 2 && std::fabs(std::atan2(y, x)) <= 0.75 * M_PI;
    };
    auto boundaryDist = [](double x, double y) {
        const double r = std::hypot(x, y), phi = std::atan2(y, x);
        double d = INFINITY;
        if (std::fabs(phi) <= 0.75 * M_PI) d = std::fmin(std::fabs(r - 1), std::fabs(r - 2));
        for (double s : {1.0, -1.0}) {
            const Pt a{std::cos(0.75 * M_PI), s * std::sin(0.75 * M_PI)};
            d = std::fmin(d, segmentDistance({x, y}, a, {2 * a.x, 2 * a.y}));
        }
        return d;
    };
    for (int type : {1, 4}) {
        InFolder in;
        Region g;
        g.inside = inside;
        PolyRun run(120, type);
        int lineFlag = 0, state = 0;
        ASSERT_EQ(startTriangle(run, g, 1.5, 0.0, bp, &lineFlag), 1);
        const int count = inflate(run, g, 0.02, bp, 120, 1000000, &state);
        EXPECT_GT(count, 20);
        for (const auto &v : rows(run.poly.vertices, count)) {
            EXPECT_TRUE(inside(v.x, v.y));
            EXPECT_LE(boundaryDist(v.x, v.y), 3 * bp) << v.x << " " << v.y;
        }
        expectAscendingUnique(run.poly.excludedEdges, count);
        EXPECT_GT(signedArea(rows(run.poly.vertices, count)), 0);
    }
}

// ------------------------------------------------------------ single steps

namespace {

// Sets rows 0..count-1 of the polygon.
void setPolygon(PolyRun &run, const std::vector<Pt> &p)
{
    for (size_t i = 0; i < p.size(); ++i) {
        run.poly.vertices[i][0] = p[i].x;
        run.poly.vertices[i][1] = p[i].y;
        run.poly.unknowns[i][0] = p[i].x;
        run.poly.unknowns[i][1] = p[i].y;
    }
}

double step(PolyRun &run, Region &g, int count, double stopcrit, int maxfuncalls, int *state, int *removal,
            int h = 1, int flag = 0)
{
    UseRegion use(g);
    Laenge(run.poly.vertices, count, run.poly.lengths);
    return NewPoint(1, 1, run.poly.vertices, count, run.poly.lengths, stopcrit, 1e-6, maxfuncalls, state,
                    run.x, &run.N, &run.u, run.ui, run.ur, &run.funcalls, run.poly.unknowns, run.poly.gains,
                    removal, h, flag, &run.bisections, run.poly.excludedEdges, regionOps);
}

}  // namespace

TEST(NewPoint, FixedEdgeOrderWhileFiveVerticesOrLess)
{
    InFolder in;
    Region g = disk(0, 0, 1);
    PolyRun run(10, 1);
    // A triangle inscribed in the unit circle.
    const double a0 = 0.3, a1 = 2.4, a2 = 4.4;
    setPolygon(run,
               {{std::cos(a0), std::sin(a0)}, {std::cos(a1), std::sin(a1)}, {std::cos(a2), std::sin(a2)}});
    // count 3 splits edge 0 (new row 1), count 4 edge 2 (new row 3), count 5
    // the closing edge 4 (new row 5).
    const int newRow[3] = {1, 3, 5};
    for (int count = 3; count <= 5; ++count) {
        std::vector<Pt> before = rows(run.poly.vertices, count);
        int state = 9, removal = 9;
        step(run, g, count, 1e-9, 100000, &state, &removal);
        EXPECT_EQ(state, 0);
        EXPECT_EQ(removal, 0);
        const int nr = newRow[count - 3];
        const double d = std::hypot(run.poly.vertices[nr][0], run.poly.vertices[nr][1]);
        EXPECT_NEAR(d, 1.0, 2e-6);
        for (int i = 0, j = 0; i <= count; ++i) {
            if (i == nr) continue;
            EXPECT_EQ(run.poly.vertices[i][0], before[j].x);
            ++j;
        }
    }
    EXPECT_GT(signedArea(rows(run.poly.vertices, 6)), 0);
    EXPECT_TRUE(isSimple(rows(run.poly.vertices, 6)));
}

TEST(NewPoint, StopsWithoutTestAndGivesUpAtTheCallLimit)
{
    InFolder in;
    Region g = disk(0, 0, 1);
    PolyRun run(10, 4);
    setPolygon(run, {{1, 0}, {-0.5, 0.8660254}, {-0.5, -0.8660254}});
    int state = 0, removal = 0;
    const double m = step(run, g, 3, 10.0, 1000, &state, &removal);
    EXPECT_EQ(state, 1);
    EXPECT_NEAR(m, std::sqrt(3.0), 1e-6);
    EXPECT_EQ(g.calls, 0);

    // The limit: state -2 after the first test, polygon as it was.
    run.funcalls = 41;
    const auto before = rows(run.poly.vertices, 4);
    step(run, g, 3, 1e-3, 42, &state, &removal);
    EXPECT_EQ(state, -2);
    EXPECT_EQ(run.funcalls, 42);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(run.poly.vertices[i][0], before[i].x);
}

TEST(NewPoint, ZeroLengthEdgeIsNeverSplit)
{
    InFolder in;
    Region g = disk(0, 0, 1);
    {
        PolyRun run(10, 1);
        setPolygon(run, {{1, 0}, {1, 0}, {-1, 0.5}});
        int state = 0, removal = 0;
        step(run, g, 3, 1e-3, 1000, &state, &removal);
        EXPECT_EQ(state, 1);
        EXPECT_EQ(g.calls, 0);
    }
    {
        PolyRun run(10, 1);
        setPolygon(run, {{1, 0}, {0.5, 0.8}, {-0.5, 0.8}, {-1, 0}, {-1, 0}, {0, -1}});
        for (int i = 0; i < 6; ++i) run.poly.gains[i] = (i == 3) ? 1.0 : 0.1;
        int state = 0, removal = 0;
        step(run, g, 6, 1e-3, 1000, &state, &removal);
        EXPECT_EQ(state, 0);
        EXPECT_EQ(removal, 1);
        EXPECT_EQ(run.poly.excludedEdges[0], 1);
        EXPECT_EQ(run.poly.excludedEdges[1], 3);
        EXPECT_EQ(g.calls, 0);
    }
}

TEST(NewPoint, InvalidInwardPointAtLastWeightExcludesTheEdge)
{
    // The region is the hexagon minus a notch behind edge 3; the inward march
    // behind edge 3 soon meets points that the test rules out.
    InFolder in;
    Region g;
    g.inside = [](double x, double y) { return std::hypot(x, y) <= 1 && y < 0.1; };
    g.invalid = [](double, double y) { return y > 0.2 && y < 0.4; };
    PolyRun run(10, 4);
    const std::vector<Pt> hex = {{1, -0.6}, {0.9, 0.4}, {0.3, 0.8}, {-0.3, 0.8}, {-0.9, 0.4}, {-1, -0.6}};
    setPolygon(run, hex);
    for (int i = 0; i < 6; ++i) run.poly.gains[i] = (i == 2) ? 0.9 : 0.1;
    run.poly.excludedEdges[0] = 2;
    run.poly.excludedEdges[1] = 0;
    run.poly.excludedEdges[2] = 5;
    int state = 0, removal = 0;
    step(run, g, 6, 1e-3, 100000, &state, &removal, 11, 0);
    EXPECT_EQ(state, 0);
    EXPECT_EQ(removal, 1);
    ASSERT_EQ(run.poly.excludedEdges[0], 3);
    EXPECT_EQ(run.poly.excludedEdges[1], 0);
    EXPECT_EQ(run.poly.excludedEdges[2], 2);
    EXPECT_EQ(run.poly.excludedEdges[3], 5);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(run.poly.vertices[i][1], hex[i].y);
    EXPECT_NE(in.read("wrap/AFScomputation.log")
                  .find("% Warning (4): Too large stepsize for concave inflation. Stepsize: "),
              std::string::npos);

    // With a weight that allows restarts the step tries again along the
    // same edge (warning 4 each time) and ends excluding it at h = 11.
    PolyRun again(10, 4);
    setPolygon(again, hex);
    for (int i = 0; i < 6; ++i) again.poly.gains[i] = (i == 2) ? 0.9 : 0.1;
    InFolder in2;
    step(again, g, 6, 1e-3, 100000, &state, &removal, 1, 0);
    EXPECT_EQ(removal, 1);
    EXPECT_EQ(again.poly.excludedEdges[0], 1);
    EXPECT_EQ(again.poly.excludedEdges[1], 2);
    EXPECT_EQ(countMatches(in2.read("wrap/AFScomputation.log"), "% Warning (4)"), 11);
}

TEST(NewPoint, ReflexOldVertexIsEliminatedAndExclusionsRenumbered)
{
    // A hexagon with a deep notch at vertex 4 (reflex angle above 270); the
    // step splits edge 0 outward, then the angle check removes old vertex 4.
    InFolder in;
    Region g;
    g.inside = [](double x, double y) { return std::fabs(x) <= 3 && y >= -3 && y <= 3; };
    PolyRun run(10, 4);
    const std::vector<Pt> p = {{-1, -1}, {1, -1}, {1, 1}, {0.2, 1}, {0, -0.8}, {-1, 1}};
    setPolygon(run, p);
    double ang[6];
    GetWinkel(run.poly.vertices, 6, ang);
    ASSERT_GT(ang[4], 270);
    for (int i = 0; i < 6; ++i) run.poly.gains[i] = (i == 0) ? 1.0 : 0.1;
    run.poly.excludedEdges[0] = 2;
    run.poly.excludedEdges[1] = 2;
    run.poly.excludedEdges[2] = 4;
    int state = 0, removal = 0;
    step(run, g, 6, 1e-3, 100000, &state, &removal);
    EXPECT_EQ(state, 0);
    EXPECT_EQ(removal, 1);
    // New vertex on y = -3 below edge 0, old vertex 4 gone.
    EXPECT_NEAR(run.poly.vertices[1][1], -3, 2e-6);
    EXPECT_NEAR(run.poly.vertices[1][0], 0, 1e-12);
    const std::vector<Pt> expect = {p[0], {0, -3}, p[1], p[2], p[3], p[5]};
    for (int i = 0; i < 6; ++i) {
        EXPECT_NEAR(run.poly.vertices[i][0], expect[i].x, 2e-6) << i;
        EXPECT_NEAR(run.poly.vertices[i][1], expect[i].y, 2e-6) << i;
    }
    // Edge 2 (p2 -> p3) is edge 3 after the insertion and stays 3; edge 4
    // (p4 -> p5) went with vertex p4.
    ASSERT_EQ(run.poly.excludedEdges[0], 1);
    EXPECT_EQ(run.poly.excludedEdges[1], 3);
    EXPECT_NE(
        in.read("wrap/AFScomputation.log").find("% Warning (5): Bad old point eliminated. No: 5, angle: "),
        std::string::npos);
}

TEST(NewPoint, LogRowFormat)
{
    InFolder in;
    Region g = disk(-2, 0, 1);
    PolyRun run(10, 4);
    setPolygon(run, {{-1, 0}, {-2.5, 0.8660254037844386}, {-2.5, -0.8660254037844386}});
    int state = 0, removal = 0;
    step(run, g, 3, 1e-3, 100000, &state, &removal);
    const auto lines = in.lines("wrap/AFScomputation.log");
    ASSERT_EQ(lines.size(), 1u);
    // count, edge, then x (negative: no blank), y (positive: leading blank).
    const std::regex row("       3        0   -1\\.\\d{4}e\\+00    8\\.\\d{4}e-01   "
                         "(\\d\\.\\d{4}e[-+]\\d\\d   ){4} {3,5}\\d{1,3}    {0,3}\\d{1,4}   "
                         "((-| )\\d\\.\\d{4}e[-+]\\d\\d   ){4}");
    EXPECT_TRUE(std::regex_match(lines[0], row)) << lines[0];
}

TEST(NewPoint, BadNewVertexIsTakenBackAndTheStepRetriesWithTheNextWeight)
{
    // A narrow slot from the top: the inward march behind the top edge runs
    // down the slot to its bottom, where the new vertex would make a reflex
    // angle above 270; it goes again and the next trial point, a third of
    // the way along the edge, lies beside the slot.
    InFolder in;
    Region g;
    g.inside = [](double x, double y) {
        return std::fabs(x) <= 1 && std::fabs(y) <= 1 && !(std::fabs(x) < 0.05 && y > 0);
    };
    PolyRun run(10, 4);
    const std::vector<Pt> p = {{-1, -1}, {1, -1}, {1, 0.5}, {0.5, 1}, {-0.5, 1}, {-1, 0.5}};
    setPolygon(run, p);
    for (int i = 0; i < 6; ++i) run.poly.gains[i] = (i == 3) ? 1.0 : 0.1;
    run.poly.excludedEdges[0] = 1;
    run.poly.excludedEdges[1] = 5;
    int state = 0, removal = 0;
    step(run, g, 6, 1e-3, 100000, &state, &removal);
    EXPECT_EQ(state, 0);
    EXPECT_EQ(removal, 0);
    const std::vector<Pt> expect = {p[0], p[1], p[2], p[3], {-1.0 / 6, 1}, p[4], p[5]};
    for (int i = 0; i < 7; ++i) {
        EXPECT_NEAR(run.poly.vertices[i][0], expect[i].x, 1e-12) << i;
        EXPECT_NEAR(run.poly.vertices[i][1], expect[i].y, 1e-12) << i;
    }
    ASSERT_EQ(run.poly.excludedEdges[0], 1);
    EXPECT_EQ(run.poly.excludedEdges[1], 6);  // the closing edge keeps its exclusion
    const std::string log = in.read("wrap/AFScomputation.log");
    EXPECT_EQ(countMatches(log, "% Warning (5): Bad old point eliminated. No: 4, angle: "), 1);
}

TEST(NewPoint, MarchProbesAndTheirCalls)
{
    // Triangle with its top edge 0 from (1, 1) to (-1, 1): trial point
    // (0, 1), base distance d = 1, outward normal (0, 1).
    const std::vector<Pt> tri = {{1, 1}, {-1, 1}, {0, -1}};
    {
        // Outward (type 4): passing probes at 0.70711 d and 0.95711 d, a
        // failing one at 1.20711 d, then bisection between the last two.
        InFolder in;
        std::vector<Pt> seen;
        Region g;
        g.inside = [&](double x, double y) {
            seen.push_back({x, y});
            return y <= 2.1;
        };
        PolyRun run(10, 4);
        setPolygon(run, tri);
        int state = 0, removal = 0;
        step(run, g, 3, 1e-3, 100000, &state, &removal);
        ASSERT_GE(seen.size(), 5u);
        const double expect[4] = {1, 1.70711, 1.95711, 2.20711};
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(seen[static_cast<size_t>(i)].x, 0);
            EXPECT_NEAR(seen[static_cast<size_t>(i)].y, expect[i], 1e-12);
        }
        EXPECT_NEAR(seen[4].y, (1.95711 + 2.20711) / 2, 1e-12);
        EXPECT_NEAR(run.poly.vertices[1][1], 2.1, 1e-6);
        EXPECT_EQ(run.bisections, static_cast<int>(seen.size()) - 4);
        EXPECT_EQ(run.funcalls, static_cast<int>(seen.size()));
    }
    {
        // Inward (type 1): T and the first probe (0.1 d) fail, the march
        // goes on in steps of 0.125 d from 0.1 d, each valid probe costing
        // one call more, until (0, 0.525) passes; then bisection.
        InFolder in;
        Region g;
        g.inside = [](double, double y) { return y <= 0.6; };
        PolyRun run(10, 1);
        setPolygon(run, tri);
        int state = 0, removal = 0;
        step(run, g, 3, 1e-3, 100000, &state, &removal);
        EXPECT_EQ(state, 0);
        EXPECT_EQ(removal, 0);
        EXPECT_NEAR(run.poly.vertices[1][1], 0.6, 1e-6);
        // 0.125 halved until at most 1e-6: 17 bisection probes.
        EXPECT_EQ(run.bisections, 17);
        // T, first probe, then three march probes at two calls each.
        EXPECT_EQ(run.funcalls, 1 + 1 + 3 * 2 + 17);
        EXPECT_EQ(g.calls, 1 + 1 + 3 + 17);
    }
}

TEST(NewPoint, ProgramSwitchesOfTheSharedSteps)
{
    // Without the unknowns in the log rows, and with a slower outward march.
    pointOperations ops = regionOps;
    ops.logUnknowns = 0;
    ops.marchIncrement = 0.1;
    InFolder in;
    std::vector<Pt> seen;
    Region g;
    g.inside = [&](double x, double y) {
        seen.push_back({x, y});
        return y <= 2.1;
    };
    PolyRun run(10, 4);
    setPolygon(run, {{1, 1}, {-1, 1}, {0, -1}});
    int state = 0, removal = 0;
    UseRegion use(g);
    Laenge(run.poly.vertices, 3, run.poly.lengths);
    NewPoint(1, 1, run.poly.vertices, 3, run.poly.lengths, 1e-3, 1e-6, 100000, &state, run.x, &run.N, &run.u,
             run.ui, run.ur, &run.funcalls, run.poly.unknowns, run.poly.gains, &removal, 1, 0,
             &run.bisections, run.poly.excludedEdges, ops);
    ASSERT_GE(seen.size(), 4u);
    EXPECT_NEAR(seen[2].y, 1.80711, 1e-12);
    EXPECT_NEAR(seen[3].y, 1.90711, 1e-12);
    const auto lines = in.lines("wrap/AFScomputation.log");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(std::regex_match(lines[0], std::regex(".* +\\d+ +\\d+   ")));
}

// ------------------------------------------------------------ log rows of the initial triangle

namespace {

// A log number as written: " d.dddde+xx   " when >= 0, "-d.dddde+xx   " else.
const std::string kSigned = "([ -]\\d\\.\\d{4}e[-+]\\d\\d)   ";
const std::string kPlain = "(\\d\\.\\d{4}e[-+]\\d\\d)   ";

}  // namespace

TEST(StartPoints, LogRowsGiveEachVertexWithItsDistanceFromTheSearchBase)
{
    // Unit disk, start S = (0.3, 0.4) off its centre: vertex 0 on the
    // horizontal to the left of S, vertex 1 to the right, vertex 2 on the
    // normal through their midpoint M. Each row gives the distance of its
    // vertex from the base of its search: S for vertex 0, M for vertices 1
    // and 2 (for vertex 1 that is half the distance between vertices 0 and
    // 1, not its distance from S).
    InFolder in;
    Region g = disk(0, 0, 1);
    PolyRun run(10, 1);
    int lineFlag = 0;
    const Pt S = {0.3, 0.4};
    const double bp = 1e-3;
    ASSERT_EQ(startTriangle(run, g, S.x, S.y, bp, &lineFlag), 1);
    const auto lines = in.lines("wrap/AFScomputation.log");
    ASSERT_EQ(lines.size(), 3u);
    const std::regex row(" {7}([012]) {12}" + kSigned + kSigned + kPlain + kPlain + " {29}" + " *(\\d+)   " +
                         " *(\\d+)   " + kSigned + kSigned + kSigned + kSigned);
    Pt v[3];
    double dist[3];
    int fcls[3], bisec[3];
    for (int r = 0; r < 3; ++r) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(lines[static_cast<size_t>(r)], m, row)) << lines[static_cast<size_t>(r)];
        EXPECT_EQ(std::stoi(m[1]), r);
        v[r] = {std::stod(m[2]), std::stod(m[3])};
        EXPECT_EQ(std::stod(m[4]), 0.0);  // the injected test's value at a pass
        dist[r] = std::stod(m[5]);
        fcls[r] = std::stoi(m[6]);
        bisec[r] = std::stoi(m[7]);
        // the unknowns stored for the vertex: where it passed, then 0, 0
        EXPECT_EQ(std::stod(m[8]), v[r].x);
        EXPECT_EQ(std::stod(m[9]), v[r].y);
        EXPECT_EQ(m[10].str(), " 0.0000e+00");
        EXPECT_EQ(m[11].str(), " 0.0000e+00");
        if (r) {
            EXPECT_GT(fcls[r], fcls[r - 1]);
        }
    }
    EXPECT_EQ(fcls[2], run.funcalls);
    EXPECT_EQ(bisec[0] + bisec[1] + bisec[2], run.bisections);
    // Found in the order left, right, below: the sign takes the blank's place.
    const double half = std::sqrt(1 - S.y * S.y);
    EXPECT_EQ(lines[0].substr(20, 1), "-");
    EXPECT_EQ(lines[1].substr(20, 1), " ");
    EXPECT_NEAR(v[0].x, -half, bp);
    EXPECT_NEAR(v[1].x, half, bp);
    EXPECT_NEAR(v[2].y, -1, bp);
    EXPECT_NEAR(dist[0], std::hypot(v[0].x - S.x, v[0].y - S.y), 1e-4);
    EXPECT_NEAR(dist[1], std::hypot(v[1].x - v[0].x, v[1].y - v[0].y) / 2, 1e-4);
    const Pt M = {(v[0].x + v[1].x) / 2, (v[0].y + v[1].y) / 2};
    EXPECT_NEAR(dist[2], std::hypot(v[2].x - M.x, v[2].y - M.y), 1e-4);
    // Every march passes at least once and brackets the border within one
    // step of 0.05, which six probes halve to at most 1e-3.
    for (int r = 0; r < 3; ++r) EXPECT_EQ(bisec[r], 6) << r;
    // The triangle was found clockwise and is returned counter-clockwise.
    EXPECT_NEAR(run.poly.vertices[1][1], -1, bp);
    EXPECT_NEAR(run.poly.vertices[2][0], half, bp);
}

// ------------------------------------------------------------ angle checks by type

TEST(NewPoint, AngleCheckOfEachType)
{
    // Inside a large box every trial point passes and the step pushes the
    // split edge out to the box. Type 2 from six vertices on removes a
    // vertex sharper than min(30, 2 count) degrees; types 4 and 5 a reflex
    // vertex above 270 degrees; types 1 and 8 keep every vertex.
    const std::vector<Pt> spike6 = {{-1, -1}, {1, -1}, {1, 0.5}, {0, 20}, {-1, 0.5}, {-1, -0.2}};
    const std::vector<Pt> spike5 = {{-1, -1}, {1, -1}, {1, 0.5}, {0, 20}, {-1, 0.5}};
    const std::vector<Pt> notch = {{-1, -1}, {1, -1}, {1, 1}, {0.2, 1}, {0, -0.8}, {-1, 1}};
    struct Case {
        int type;
        const std::vector<Pt> *poly;
        int removal;
        int gone;  // vertex eliminated after the insertion (-1: none)
    } cases[] = {
        {2, &spike6, 1, 4}, {2, &spike5, 0, -1}, {1, &notch, 0, -1},
        {8, &notch, 0, -1}, {5, &notch, 1, 5},   {4, &spike6, 0, -1},
    };
    for (const auto &c : cases) {
        InFolder in;
        Region g;
        g.inside = [](double x, double y) { return std::fabs(x) <= 3 && y >= -3 && y <= 25; };
        PolyRun run(10, c.type);
        const std::vector<Pt> &p = *c.poly;
        const int count = static_cast<int>(p.size());
        setPolygon(run, p);
        for (int i = 0; i < count; ++i) run.poly.gains[i] = (i == 0) ? 1.0 : 0.1;
        // count 6 takes the edge of largest gain (0); count 5 the closing edge 4
        const int a = (count == 6) ? 0 : 4;
        int state = 9, removal = 9;
        step(run, g, count, 1e-3, 100000, &state, &removal);
        EXPECT_EQ(state, 0) << c.type;
        EXPECT_EQ(removal, c.removal) << c.type;
        // The polygon after the step: the new vertex behind vertex a, less
        // the eliminated one.
        std::vector<Pt> expect = p;
        const Pt T = {(p[static_cast<size_t>(a)].x + p[static_cast<size_t>((a + 1) % count)].x) / 2,
                      (p[static_cast<size_t>(a)].y + p[static_cast<size_t>((a + 1) % count)].y) / 2};
        const Pt G = (a == 0) ? Pt{T.x, -3} : Pt{-3, T.y};
        expect.insert(expect.begin() + a + 1, G);
        if (c.gone >= 0) expect.erase(expect.begin() + c.gone);
        for (size_t i = 0; i < expect.size(); ++i) {
            EXPECT_NEAR(run.poly.vertices[i][0], expect[i].x, 2e-6) << c.type << " " << i;
            EXPECT_NEAR(run.poly.vertices[i][1], expect[i].y, 2e-6) << c.type << " " << i;
        }
        const std::string log = in.read("wrap/AFScomputation.log");
        EXPECT_EQ(countMatches(log, "% Warning (5): Bad old point eliminated. No: "), c.gone >= 0 ? 1 : 0)
            << c.type << "\n"
            << log;
        // The step's row ends after the bisection count for type 8, after
        // the four unknowns otherwise.
        const auto lines = in.lines("wrap/AFScomputation.log");
        ASSERT_FALSE(lines.empty());
        const std::string head = " {7}" + std::to_string(count) + " {8}" + std::to_string(a) + "   " +
                                 kSigned + kSigned + kPlain + kPlain + kPlain + kPlain + " *\\d+   " +
                                 " *\\d+   ";
        const std::string tail = (c.type == 8) ? "" : kSigned + kSigned + kSigned + kSigned;
        EXPECT_TRUE(std::regex_match(lines[0], std::regex(head + tail))) << lines[0];
    }
}

// ------------------------------------------------------------ a run that stops at once

TEST(OuterRunFiles, RunStoppedByItsFirstStepKeepsTheTriangle)
{
    // The stopping criterion lies above every edge of the initial triangle:
    // the first step reports state 1 and its measure, the longest edge,
    // which the run keeps as step value 3.
    InFolder in;
    Region g = disk(0.2, -0.1, 1);
    UseRegion use(g);
    PolyRun run(10, 1);
    runCounters counters;
    double start[2] = {0.2, -0.1};
    BOUND_MODES(1, 1, 1, run.poly, 10.0, 1e-4, 10, 100000, run.x, start, &run.N, &run.u, run.ui, run.ur,
                counters, afscomputeFiles, regionOps);
    const auto pts = in.lines("wrap/PunkteOut.txt");
    ASSERT_EQ(pts.size(), 4u);
    EXPECT_EQ(pts[0], pts[3]);
    std::vector<Pt> tri;
    for (int i = 0; i < 3; ++i) {
        double x, y;
        ASSERT_EQ(std::sscanf(pts[static_cast<size_t>(i)].c_str(), "%lf %lf", &x, &y), 2);
        tri.push_back({x, y});
    }
    double longest = 0;
    for (int i = 0; i < 3; ++i)
        longest = std::fmax(
            longest, std::hypot(tri[static_cast<size_t>(i)].x - tri[static_cast<size_t>((i + 1) % 3)].x,
                                tri[static_cast<size_t>(i)].y - tri[static_cast<size_t>((i + 1) % 3)].y));
    const auto steps = in.lines("wrap/GewinnOut.txt");
    ASSERT_EQ(steps.size(), 4u);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(steps[static_cast<size_t>(i)], "0.000000e+00");
    EXPECT_TRUE(std::regex_match(steps[3], std::regex("\\d\\.\\d{6}e[-+]\\d\\d")));
    EXPECT_NEAR(std::stod(steps[3]), longest, 1e-6 * longest);
    EXPECT_EQ(in.read("wrap/FunCallsOut.txt"),
              std::to_string(counters.funcalls) + "\n" + std::to_string(counters.bisections) + "\n");
    EXPECT_EQ(counters.funcalls, g.calls);
    EXPECT_EQ(in.lines("wrap/AFScor1.txt").size(), 3u);
    const std::string log = in.read("wrap/AFScomputation.log");
    EXPECT_EQ(log.find("Maximal number of"), std::string::npos);
    EXPECT_NE(log.find("% Outer-bounds: done.\n"), std::string::npos);
}

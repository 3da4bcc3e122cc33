// Bound runs, crossings and the result writers: the crossing geometry on
// hand-made polygons, the outer bound against the exact region that its
// test describes, and the mode-3 flow on regions of known shape.
#include "polygon_fixtures.h"

#include <algorithm>
#include <sstream>

#include "BoundModes.h"
#include "IsGood.h"
#include "NewPoint.h"
#include "StartPoints.h"

using namespace polyfix;

namespace {

const programFiles testFiles = {"wrap/allg.txt", "wrap/AFScomputation.log", "%", "wrap/AFS.txt"};

// The modulo makes the extra last row a copy of vertex 0, so edge i can be read as rows i to i + 1
// without wrapping. The polygon must not be empty, as its size is the divisor. The caller owns the
// result and frees it with clearMatrix for size + 1 rows, hence the 4 for a triangle and the 5 for
// a square in the tests.
Matrix closedCopy(const std::vector<Pt> &p)
{
    Matrix m = isMatrix(static_cast<int>(p.size()) + 1, 2);
    for (size_t i = 0; i <= p.size(); ++i) {
        m[i][0] = p[i % p.size()].x;
        m[i][1] = p[i % p.size()].y;
    }
    return m;
}

// The result file: five header lines, then the rest.
struct Result {
    int h[5][2];
    std::vector<std::pair<int, int>> extra;  // piece count lines of the many-piece form
    std::vector<Pt> points;
};

// countLines has to come from the caller: a count line such as "4 0" has the same shape as a point
// and would otherwise land in points. The points are read until a pair can no longer be extracted.
Result readResult(const std::string &text, int countLines = 0)
{
    Result r;
    std::istringstream in(text);
    for (auto &row : r.h) in >> row[0] >> row[1];
    for (int i = 0; i < countLines; ++i) {
        int a, b;
        in >> a >> b;
        r.extra.push_back({a, b});
    }
    double x, y;
    while (in >> x >> y) r.points.push_back({x, y});
    return r;
}

// For the files without header lines, such as wrap/PunkteInn.txt; reading ends at the first
// incomplete pair.
std::vector<Pt> readPoints(const std::string &text)
{
    std::vector<Pt> p;
    std::istringstream in(text);
    for (double x, y; in >> x >> y;) p.push_back({x, y});
    return p;
}

// from + n must not exceed p.size(), since the iterators are not checked.
std::vector<Pt> slice(const std::vector<Pt> &p, size_t from, size_t n)
{
    return std::vector<Pt>(p.begin() + static_cast<long>(from), p.begin() + static_cast<long>(from + n));
}

// The tolerance is absolute and applies to each coordinate separately. With tol = 0 the points
// must be equal, which is how a closing vertex is tested for being an exact copy of the first.
bool same(Pt a, Pt b, double tol = 1e-12)
{
    return std::fabs(a.x - b.x) <= tol && std::fabs(a.y - b.y) <= tol;
}

// The triangles of circumradius 2 used below have the corners (0, 2) and (-+S3, -1), so their side
// is 2 S3 and their area 3 S3.
const double S3 = std::sqrt(3.0);

}  // namespace

// ------------------------------------------------------------ crossings

TEST(Crossings, StarOfDavidGivesThreeTips)
{
    InFolder in;
    const std::vector<Pt> up = {{0, 2}, {-S3, -1}, {S3, -1}};  // counter-clockwise
    const std::vector<Pt> down = {{0, -2}, {-S3, 1}, {S3, 1}};  // clockwise
    Matrix outer = closedCopy(up), inner = closedCopy(down);
    const crossingSet c = computeCrossings(outer, 3, inner, 3);
    // Each of the three inner edges crosses two outer edges: 3 * 2 = 6.
    EXPECT_EQ(c.size(), 6);

    CROSSING_RESULT(outer, 3, inner, 3, 10, 20, 1, testFiles);
    const std::string text = in.read("wrap/AFS.txt");
    const Result r = readResult(text);
    // rfind with position 0 can match at the start only, so this is a prefix test. Three pieces of
    // 4 points each, then the counters 10 and 20 passed through, then 3 and 3 vertices without the
    // closing rows.
    EXPECT_EQ(text.rfind("1 1\n3 4\n4 4\n10 20\n3 3\n", 0), 0u);
    ASSERT_EQ(r.points.size(), 12u);
    for (int p = 0; p < 3; ++p) {
        const auto piece = slice(r.points, 4 * static_cast<size_t>(p), 4);
        EXPECT_TRUE(same(piece[0], piece[3]));
        std::vector<Pt> open(piece.begin(), piece.end() - 1);
        // A tip is a triangle scaled by one third, so its area is a ninth of 3 S3, that is S3 / 3.
        // The closing point is removed first.
        EXPECT_NEAR(std::fabs(signedArea(open)), S3 / 3, 1e-12);
        int corners = 0;
        for (const auto &q : open)
            for (const auto &v : up) corners += same(q, v) ? 1 : 0;
        // One corner of each tip is a vertex of the outer triangle and the other two are
        // crossings. Pieces cut from the inner triangle would give 0 here.
        EXPECT_EQ(corners, 1);
    }
    // A format specification that reached the file as plain text would show up as "%15".
    EXPECT_EQ(text.find("%15"), std::string::npos);
    EXPECT_NE(text.find("\n-1.732050807568877e+00 -1.000000000000000e+00\n"), std::string::npos);
    clearMatrix(outer, 4);
    clearMatrix(inner, 4);
}

TEST(Crossings, OctagramGivesFourPiecesInTheManyPieceForm)
{
    InFolder in;
    const double r2 = std::sqrt(2.0);
    const std::vector<Pt> square = {{1, -1}, {1, 1}, {-1, 1}, {-1, -1}};
    // The diamond is |x| + |y| <= sqrt 2. It cuts each corner off the square, for instance between
    // (1, sqrt 2 - 1) and (sqrt 2 - 1, 1), which makes eight crossings and four pieces.
    const std::vector<Pt> diamond = {{r2, 0}, {0, -r2}, {-r2, 0}, {0, r2}};
    Matrix outer = closedCopy(square), inner = closedCopy(diamond);
    CROSSING_RESULT(outer, 4, inner, 4, 5, 6, -2, testFiles);
    const Result r = readResult(in.read("wrap/AFS.txt"), 4);
    // With four pieces the three length fields of the header are 0, and the lengths follow as one
    // line per piece. That is why readResult is told to expect 4 such lines.
    const int expectHeader[5][2] = {{1, -2}, {4, 0}, {0, 0}, {5, 6}, {4, 4}};
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 2; ++j) EXPECT_EQ(r.h[i][j], expectHeader[i][j]);
    ASSERT_EQ(r.extra.size(), 4u);
    size_t at = 0;
    for (const auto &e : r.extra) {
        EXPECT_EQ(e.first, 4);
        EXPECT_EQ(e.second, 0);
        const auto piece = slice(r.points, at, 4);
        at += 4;
        EXPECT_TRUE(same(piece[0], piece[3]));
        // The cut-off corner is a right triangle with legs 1 - (sqrt 2 - 1) = 2 - sqrt 2, so its
        // area is (2 - sqrt 2)^2 / 2, about 0.1716.
        EXPECT_NEAR(std::fabs(signedArea({piece[0], piece[1], piece[2]})), (2 - r2) * (2 - r2) / 2, 1e-12);
    }
    EXPECT_EQ(at, r.points.size());
    clearMatrix(outer, 5);
    clearMatrix(inner, 5);
}

TEST(Crossings, FewCrossingsAreListedInTheLog)
{
    InFolder in;
    const std::vector<Pt> square = {{1, -1}, {1, 1}, {-1, 1}, {-1, -1}};
    const std::vector<Pt> band = {{2, 0.5}, {-2, 0.5}, {-2, -0.5}, {2, -0.5}};
    Matrix outer = closedCopy(square), inner = closedCopy(band);
    CROSSING_RESULT(outer, 4, inner, 4, 1, 2, 1, testFiles);
    // The band crosses only the sides x = 1 and x = -1. The order is that of computeCrossings:
    // inner edge 0 (y = 0.5) meets outer edge 0, then 2, and inner edge 2 (y = -0.5) does the
    // same.
    EXPECT_EQ(in.read("wrap/AFScomputation.log"),
              "% Warning: The number of intersection points (4) is less than 6:\n"
              "%   (1.000000, 0.500000)   (-1.000000, 0.500000)   (1.000000, -0.500000)"
              "   (-1.000000, -0.500000)\n");
    const Result r = readResult(in.read("wrap/AFS.txt"));
    // With fewer than 6 crossings no pieces are formed. The code is -3 and both polygons are
    // written whole, outer first. The sizes now include the closing vertex, so 5 + 5 = 10 points
    // and the inner polygon starts at index 5.
    EXPECT_EQ(r.h[1][0], -3);
    EXPECT_EQ(r.h[4][0], 5);
    EXPECT_EQ(r.h[4][1], 5);
    ASSERT_EQ(r.points.size(), 10u);
    EXPECT_TRUE(same(r.points[0], square[0]));
    EXPECT_TRUE(same(r.points[5], band[0]));
    clearMatrix(outer, 5);
    clearMatrix(inner, 5);
}

TEST(Crossings, VerticesOnEdgesAndParallelEdgesCountNothing)
{
    const std::vector<Pt> square = {{1, -1}, {1, 1}, {-1, 1}, {-1, -1}};
    // A vertex exactly on an edge, an edge along an edge.
    const std::vector<Pt> touching = {{1, 0}, {0, 0.5}, {0, -0.5}};
    // The edge from (1, -0.5) to (1, 0.5) lies on the side x = 1, and the other two edges only
    // start or end there.
    const std::vector<Pt> along = {{1, -0.5}, {1, 0.5}, {0, 0}};
    Matrix outer = closedCopy(square);
    for (const auto &p : {touching, along}) {
        Matrix inner = closedCopy(p);
        EXPECT_EQ(computeCrossings(outer, 4, inner, 3).size(), 0);
        clearMatrix(inner, 4);
    }
    clearMatrix(outer, 5);
}

TEST(Crossings, RecordedByInnerEdgeThenOuterEdge)
{
    // Inner edge 0 crosses the outer square twice: on outer edge 0 (farther
    // from inner vertex 0) and on edge 3; edge 0's crossing comes first.
    const std::vector<Pt> square = {{1, -1}, {1, 1}, {-1, 1}, {-1, -1}};
    const std::vector<Pt> tri = {{0.2, -1.5}, {1.5, 0.5}, {0, 0}};
    Matrix outer = closedCopy(square), inner = closedCopy(tri);
    const crossingSet c = computeCrossings(outer, 4, inner, 3);
    // Inner edges 1 and 2 cross the square as well. Only the two crossings of edge 0 are checked
    // for order; the loop below covers every recorded crossing.
    ASSERT_GE(c.size(), 2);
    EXPECT_EQ(c.innerEdge[0], 0);
    EXPECT_EQ(c.innerEdge[1], 0);
    EXPECT_EQ(c.outerEdge[0], 0);
    EXPECT_EQ(c.outerEdge[1], 3);
    // the place on the outer edge gives the point back
    for (int i = 0; i < c.size(); ++i) {
        const Pt W = square[static_cast<size_t>(c.outerEdge[i])];
        // The remainder takes edge 3 back to vertex 0, because square itself has no closing row.
        const Pt R = square[static_cast<size_t>((c.outerEdge[i] + 1) % 4)];
        // tau is the weight of the first vertex of the edge: 1 at W, 0 at R. For the first
        // crossing y = 1 - 2 tau = -0.2692, so tau is about 0.6346; for the second x = 1 - 2 tau =
        // 0.525, so tau = 0.2375.
        const double tau = c.tau[static_cast<size_t>(i)];
        EXPECT_NEAR(tau * W.x + (1 - tau) * R.x, c.x[static_cast<size_t>(i)], 1e-15);
        EXPECT_NEAR(tau * W.y + (1 - tau) * R.y, c.y[static_cast<size_t>(i)], 1e-15);
    }
    // (1, -0.2692...) on x = 1 and (0.525, -1) on y = -1
    EXPECT_NEAR(c.y[0], -1.5 + 2 * 0.8 / 1.3, 1e-14);
    // Inner edge 0 rises by 2 while x grows by 1.3. It reaches y = -1 after a quarter of its
    // length, hence 0.2 + 1.3 * 0.25 = 0.525.
    EXPECT_NEAR(c.x[1], 0.2 + 1.3 * 0.25, 1e-14);

    clearMatrix(outer, 5);
    clearMatrix(inner, 4);
}

// ------------------------------------------------------------ outer bound against its region

namespace {

// A three-component problem given by L and R (3 x n), with its urparm.
struct Problem {
    int k, n;
    // Laid out as 3 k entries of L row by row, 3 n entries of R column by column, then 5
    // parameters. Column j of R therefore starts at 3 k + 3 j, an offset that firpol and the Mode3
    // tests rely on.
    std::vector<double> ur;
    // Entry 4 tells which run is going on: mixedIsGood takes 1 as the outer bound, and polygonRun
    // overwrites it with the number it is given.
    int ui[9];
    int N, p = 4;
    Problem(const std::vector<std::vector<double>> &L, const std::vector<std::vector<double>> &R)
        : k(static_cast<int>(L.size())), n(static_cast<int>(R[0].size()))
    {
        // The zeros stay in force for the parameters J + 2 and J + 3, which are not set below.
        ur.assign(static_cast<size_t>(3 * (k + n) + 5), 0.0);
        for (int i = 0; i < k; ++i)
            for (int j = 0; j < 3; ++j) ur[static_cast<size_t>(3 * i + j)] = L[i][j];
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < 3; ++i) ur[static_cast<size_t>(3 * k + 3 * j + i)] = R[i][j];
        const size_t J = static_cast<size_t>(3 * (k + n));
        ur[J] = -1e-12;
        ur[J + 1] = -1e-12;
        ur[J + 4] = 1e-10;
        // N has to be set before the next statement, as lvSize takes it. For k = n = 3 it is 9 + 6
        // + 9 = 24.
        N = 3 * k + 2 * n + 9;
        const int v[9] = {k, n, nl2::livSize(4), nl2::lvSize(N, 4), 1, 0, 3, 3, 0};
        std::copy(v, v + 9, ui);
    }
    // The region (1, x, y) R >= 0: a large box clipped by the n half-planes.
    std::vector<Pt> firpol() const
    {
        // The box has to contain the whole region. If the half-planes left the region open or
        // reaching past 1000, edges of the box would remain in the result.
        std::vector<Pt> poly = {{-1e3, -1e3}, {1e3, -1e3}, {1e3, 1e3}, {-1e3, 1e3}};
        for (int j = 0; j < n; ++j)
            poly =
                clip(poly, ur[static_cast<size_t>(3 * k + 3 * j)], ur[static_cast<size_t>(3 * k + 3 * j + 1)],
                     ur[static_cast<size_t>(3 * k + 3 * j + 2)]);
        return poly;
    }
};

const std::vector<std::vector<double>> kL3 = {{1.012422550359764, 0.611861370181652, -0.202796063084229},
                                              {1.226488467259138, -0.023647091957218, 0.389829263553032},
                                              {1.099270145421268, -0.537137632415101, -0.248169924102429}};
const std::vector<std::vector<double>> kR3 = {{0.498701049834748, 0.657685504366435, 0.564576868318202},
                                              {0.742884332063968, 0.011264092449067, -0.669325025227035},
                                              {-0.44656481284086, 0.753208402480726, -0.482966841889627}};

}  // namespace

TEST(OuterRun, VerticesOnTheExactOuterBoundAndAreaConverges)
{
    Problem P(kL3, kR3);
    const std::vector<Pt> exact = P.firpol();
    // Three columns of R give three half-planes, here bounding a triangle.
    ASSERT_EQ(exact.size(), 3u);
    const double exactArea = signedArea(exact);
    EXPECT_NEAR(exactArea, 2.7002, 1e-4);
    const double bp = 1e-5;
    double lastError = INFINITY;
    for (int maxedges : {6, 20, 60}) {
        InFolder in;
        polygonSet poly = isPolygonSet(maxedges, 4);
        double t[4] = {-0.044191414380984, -0.79463328246843, 0.559997921276398, -0.505348110942581};
        // The origin lies inside the outer bound, because the first row of R, which is (1, 0, 0)
        // R, is positive.
        double start[2] = {0, 0};
        int fc = 0, bis = 0;
        const int count =
            OUTER_RUN(P.k, P.n, poly.vertices, poly.lengths, 1e-6, bp, maxedges, 100000, t, start, &P.N, &P.p,
                      P.ui, P.ur.data(), &fc, poly.unknowns, poly.gains, poly.stepValues, &bis,
                      poly.excludedEdges, afscomputeFiles, afscomputeOperations);
        // The run is expected to end at the edge limit and not by its stopping criterion, which is
        // also why the warning is looked for below.
        EXPECT_EQ(count, maxedges);
        const auto v = rows(poly.vertices, count);
        // The closing vertex is stored at index count, one row past the vertices that are counted.
        EXPECT_TRUE(same({poly.vertices[count][0], poly.vertices[count][1]}, v[0], 0));
        for (const auto &q : v) {
            EXPECT_LE(boundaryDistance(q, exact), 2 * bp);
            EXPECT_TRUE(insidePolygon(q, exact));
        }
        const double error = exactArea - signedArea(v);
        // The region is convex and the vertices lie inside it, so the polygon cannot have the
        // larger area.
        EXPECT_GE(error, 0);
        EXPECT_LT(error, lastError);
        lastError = error;
        EXPECT_EQ(in.lines("wrap/AFScor1.txt").size(), static_cast<size_t>(count));
        EXPECT_NE(
            in.read("wrap/AFScomputation.log")
                .find("% Warning: Maximal number of steps (" + std::to_string(maxedges) + ") reached.\n"),
            std::string::npos);
        clearPolygonSet(poly);
    }
    EXPECT_LT(lastError, 0.01 * exactArea);
}

TEST(OuterRun, StartOutsideItsRegionEndsTheRunWithItsInfoValue)
{
    InFolder in;
    Problem P(kL3, kR3);
    polygonSet poly = isPolygonSet(10, 4);
    double t[4] = {0, 0, 0, 0};
    // The third column of R gives 0.5646 - 3.3466 - 2.4148, about -5.2, at (5, 5), so this point
    // breaks the outer bound.
    double start[2] = {5, 5};
    int fc = 0, bis = 0;
    poly.excludedEdges[0] = 1;  // left over from an earlier run
    poly.excludedEdges[1] = 2;
    const int count = OUTER_RUN(P.k, P.n, poly.vertices, poly.lengths, 1e-3, 1e-3, 10, 1000, t, start, &P.N,
                                &P.p, P.ui, P.ur.data(), &fc, poly.unknowns, poly.gains, poly.stepValues,
                                &bis, poly.excludedEdges, afscomputeFiles, afscomputeOperations);
    EXPECT_EQ(count, -1);
    // The one call is the test of the start point itself.
    EXPECT_EQ(fc, 1);
    // A run that fails at its start still has to clear the marks set above, or they would carry
    // over.
    EXPECT_EQ(poly.excludedEdges[0], 0);
    EXPECT_EQ(in.read("wrap/AFScor1.txt"), "");
    EXPECT_NE(in.read("wrap/AFScomputation.log")
                  .find("% Warning: Startvector is not valid. Computation canceled. "
                        "Info-value: -1.\n"),
              std::string::npos);
    // A count of -1 must be harmless to the writer: no vertices and no gains, but the counters are
    // still written, here 1 call and 0 bisections.
    PRINTER(poly.vertices, count, poly.stepValues, fc, bis, 1);
    EXPECT_EQ(in.read("wrap/PunkteOut.txt"), "");
    EXPECT_EQ(in.read("wrap/GewinnOut.txt"), "");
    EXPECT_EQ(in.read("wrap/FunCallsOut.txt"), "1\n0\n");
    clearPolygonSet(poly);
}

namespace {

// An initial-triangle search that finds none and raises the line flag.
int noTriangle(int, int, Matrix, double, Vector, int *, int *, int *, double *, Vector, int *, Matrix, int *,
               int *lineFlag, const pointOperations &)
{
    *lineFlag = 1;
    // The count 0 becomes the return value of the run and the Info-value in its log line. The
    // raised flag must have no effect when the line test is switched off.
    return 0;
}

}  // namespace

TEST(PolygonRun, WithoutTheLineTestAStartWithoutTriangleEndsTheRunUnderItsName)
{
    InFolder in;
    Problem P(kL3, kR3);
    polygonSet poly = isPolygonSet(10, 4);
    // A copy, so that replacing the search does not change the shared afscomputeOperations for
    // other tests.
    pointOperations ops = afscomputeOperations;
    ops.StartPoints = noTriangle;
    double t[4] = {0, 0, 0, 0};
    double start[2] = {0.5, 0.5};
    // limitReached starts at 7 so that the 0 expected below shows that the run wrote it.
    int fc = 0, bis = 0, limitReached = 7;
    poly.excludedEdges[0] = 1;
    // A marker value: closing the polygon or adding a vertex at index 0 would overwrite it.
    poly.vertices[0][0] = 42;
    const int count =
        polygonRun(4, 0, "Startvector for component 2", P.k, P.n, poly.vertices, poly.lengths, 1e-3, 1e-3, 10,
                   1000, t, start, &P.N, &P.p, P.ui, P.ur.data(), &fc, poly.unknowns, poly.gains,
                   poly.stepValues, &bis, poly.excludedEdges, afscomputeFiles, ops, &limitReached);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(limitReached, 0);
    // The first argument of polygonRun has replaced the 1 set by the constructor of Problem.
    EXPECT_EQ(P.ui[4], 4);
    EXPECT_EQ(poly.excludedEdges[0], 0);
    EXPECT_EQ(poly.vertices[0][0], 42);  // no line test, no closing
    // noTriangle evaluates no point, so unlike the start outside the region above nothing is
    // counted.
    EXPECT_EQ(fc, 0);
    EXPECT_EQ(in.read("wrap/AFScomputation.log"),
              "% Warning: Startvector for component 2 is not valid. Computation canceled. Info-value: 0.\n");
    clearPolygonSet(poly);
}

// ------------------------------------------------------------ mode 3 on regions of known shape

namespace {

// Outer bound by the real ratio test; inner bound decided by the region.
Region *innerRegion = nullptr;
// The parameter list has no place for a region, so it comes in through innerRegion. That pointer
// must be set before an inner run starts, as it is dereferenced here without a test.
int mixedIsGood(double x, double y, int k, int n, Vector t, int *N, int *p, int *uiparm, double *urparm,
                int retry, double *F)
{
    if (uiparm[4] == 1) return IsGood(x, y, k, n, t, N, p, uiparm, urparm, retry, F);
    UseRegion use(*innerRegion);
    return regionIsGood(x, y, k, n, t, N, p, uiparm, urparm, retry, F);
}
// Only the point test is replaced; the search for the triangle, the new points and the security
// step are the real ones.
const pointOperations mixedOps = {mixedIsGood, Security, StartPoints, NewPoint, 4, &afscomputeFiles};

// R whose outer bound is the triangle (0, 2), (-sqrt 3, -1), (sqrt 3, -1).
Problem triangleProblem()
{
    // The columns of R read 1 + y >= 0, 2 + S3 x - y >= 0 and 2 - S3 x - y >= 0. At (0, 2) the
    // last two are 0, at (-S3, -1) the first two. L has a single row, so R starts at index 3 of
    // ur.
    return Problem({{1, 0, 0}}, {{1, 2, 2}, {0, S3, -S3}, {1, -1, -1}});
}

// Comparing the signs of the three cross products accepts either orientation of the triangle, and
// a point on the border counts as inside.
bool inTriangle(Pt q, const std::vector<Pt> &tri)
{
    const double a = cross(tri[0], tri[1], q), b = cross(tri[1], tri[2], q), c = cross(tri[2], tri[0], q);
    return (a >= 0 && b >= 0 && c >= 0) || (a <= 0 && b <= 0 && c <= 0);
}

// The constructor does the whole mode-3 run, so a test only reads the files and counters
// afterwards. The members are built in the order declared: the folder exists before the run writes
// into it and outlives the polygon set, which the destructor body frees.
struct Mode3 {
    InFolder in;
    Problem P = triangleProblem();
    polygonSet poly;
    runCounters counters;
    explicit Mode3(Region &inner, int maxedges = 40) : poly(isPolygonSet(maxedges, 4))
    {
        // Has to come before BOUND_MODES, whose inner run reads the pointer. As it is shared, two
        // runs must not overlap.
        innerRegion = &inner;
        double t[4] = {0.5, -0.5, 0.3, 0.2};
        double start[2] = {0, 0};
        BOUND_MODES(3, P.k, P.n, poly, 1e-4, 1e-6, maxedges, 1000000, t, start, &P.N, &P.p, P.ui, P.ur.data(),
                    counters, afscomputeFiles, mixedOps);
    }
    ~Mode3()
    {
        clearPolygonSet(poly);
        innerRegion = nullptr;
    }
};

}  // namespace

TEST(Mode3, StarOfDavidRegionsGiveThreePieces)
{
    // The inner triangle is shifted a little, so that no crossing falls on
    // the horizontal through the start point, where both runs put a vertex
    // (a crossing at a vertex does not count).
    const double ox = 0.07, oy = 0.04;
    const std::vector<Pt> down = {{ox, -2 + oy}, {S3 + ox, 1 + oy}, {-S3 + ox, 1 + oy}};
    // The AFS is the outer triangle less its intersection with the inner.
    const std::vector<Pt> up = {{0, 2}, {-S3, -1}, {S3, -1}};
    std::vector<Pt> common = up;
    for (int e = 0; e < 3; ++e) {
        const Pt a = down[static_cast<size_t>(e)], b = down[static_cast<size_t>((e + 1) % 3)];
        // half-plane on the side of the inner triangle's centre
        double A = a.x * b.y - a.y * b.x, B = a.y - b.y, C = b.x - a.x;
        const Pt c = {ox, oy};
        // A + B x + C y is zero on the line through a and b. Its sign at the centre picks the side
        // to keep, so the clipping works for either orientation of down.
        if (A + B * c.x + C * c.y < 0) {
            A = -A;
            B = -B;
            C = -C;
        }
        common = clip(common, A, B, C);
    }
    // Without the shift this would be three tips of S3 / 3 each, about 1.73 in all; the small
    // shift changes it only a little. The bound of 0.2 for each piece below follows from the tip
    // size of about 0.58.
    const double afsArea = signedArea(up) - std::fabs(signedArea(common));
    Region inner;
    inner.inside = [&](double x, double y) { return inTriangle({x, y}, down); };
    Mode3 m(inner);
    const Result r = readResult(m.in.read("wrap/AFS.txt"));
    EXPECT_EQ(r.h[0][0], 1);
    EXPECT_EQ(r.h[0][1], 1);
    EXPECT_EQ(r.h[1][0], 3);
    EXPECT_EQ(r.h[3][0], m.counters.funcalls);
    EXPECT_EQ(r.h[3][1], m.counters.bisections);
    const size_t n0 = static_cast<size_t>(r.h[1][1]), n1 = static_cast<size_t>(r.h[2][0]),
                 n2 = static_cast<size_t>(r.h[2][1]);
    ASSERT_EQ(r.points.size(), n0 + n1 + n2);
    double total = 0;
    size_t at = 0;
    for (size_t cnt : {n0, n1, n2}) {
        const auto piece = slice(r.points, at, cnt);
        at += cnt;
        EXPECT_TRUE(same(piece.front(), piece.back(), 0));
        const double a = std::fabs(signedArea(std::vector<Pt>(piece.begin(), piece.end() - 1)));
        EXPECT_GT(a, 0.2);
        total += a;
    }
    // The slack of 2 percent is needed because both bounds are polygons with a limited number of
    // edges, not the exact triangles.
    EXPECT_NEAR(total, afsArea, 0.02 * afsArea);

    // The point files: closed polygons; the inner one starts at the vertex
    // whose first row of A has the smallest ratio and runs clockwise, while
    // wrap/AFScor2.txt keeps the order in which the run built it.
    const auto outerLines = m.in.lines("wrap/PunkteOut.txt");
    // In the form with pieces these sizes leave out the closing vertex, so the point files have
    // one line more.
    const int nOut = r.h[4][0], nInn = r.h[4][1];
    EXPECT_EQ(outerLines.size(), static_cast<size_t>(nOut + 1));
    EXPECT_EQ(outerLines.front(), outerLines.back());
    const auto innerPts = readPoints(m.in.read("wrap/PunkteInn.txt"));
    ASSERT_EQ(innerPts.size(), static_cast<size_t>(nInn + 1));
    // A negative signed area means clockwise.
    EXPECT_LT(signedArea(slice(innerPts, 0, static_cast<size_t>(nInn))), 0);
    std::istringstream cor(m.in.read("wrap/AFScor2.txt"));
    std::vector<Pt> build;
    for (double a, b, c, d; cor >> a >> b >> c >> d;) build.push_back({a, b});
    ASSERT_EQ(build.size(), static_cast<size_t>(nInn));
    int iMin = 0;
    double rMin = INFINITY;
    for (int i = 0; i < nInn; ++i) {
        // lo and hi are the smallest and largest entry of (1, x, y) R for this vertex. The strict
        // comparison below keeps the first vertex if two have the same ratio.
        double lo = INFINITY, hi = -INFINITY;
        for (int j = 0; j < m.P.n; ++j) {
            const double a = m.P.ur[static_cast<size_t>(3 + 3 * j)] +
                             build[static_cast<size_t>(i)].x * m.P.ur[static_cast<size_t>(4 + 3 * j)] +
                             build[static_cast<size_t>(i)].y * m.P.ur[static_cast<size_t>(5 + 3 * j)];
            lo = std::fmin(lo, a);
            hi = std::fmax(hi, a);
        }
        if (lo / hi < rMin) {
            rMin = lo / hi;
            iMin = i;
        }
    }
    for (int mm = 0; mm < nInn; ++mm) {
        // Steps backwards through the build order. Adding nInn before the second remainder keeps
        // the index from going negative: with iMin = 1, mm = 3 and nInn = 20, -2 becomes 18.
        const Pt expect = build[static_cast<size_t>(((iMin - mm) % nInn + nInn) % nInn)];
        EXPECT_TRUE(same(innerPts[static_cast<size_t>(mm)], expect, 1e-14)) << mm;
    }
    const std::string log = m.in.read("wrap/AFScomputation.log");
    EXPECT_EQ(log.find("%\n% begin computation outer bounds.\n%  edges"), 0u);
    EXPECT_NE(log.find("% Outer-bounds: done.\n%\n% begin computation inner bounds.\n"), std::string::npos);
    EXPECT_NE(log.find("% Inner-bounds: done.\n"), std::string::npos);
    // Mode 3 leaves the gain and call files unwritten; the counters appear in the header of
    // wrap/AFS.txt instead.
    EXPECT_FALSE(m.in.exists("wrap/GewinnOut.txt"));
    EXPECT_FALSE(m.in.exists("wrap/FunCallsInn.txt"));
}

TEST(Mode3, InnerRegionInsideTheOuterBoundGivesTheRing)
{
    Region inner;
    // The sides of the outer triangle are at distance 1 from the origin, so a disc of radius 0.4
    // stays clear of them and nothing crosses.
    inner.inside = [](double x, double y) { return std::hypot(x, y) <= 0.4; };
    Mode3 m(inner, 20);
    const std::string text = m.in.read("wrap/AFS.txt");
    const Result r = readResult(text);
    EXPECT_EQ(r.h[1][0], 1);
    EXPECT_EQ(r.h[1][1], 0);
    EXPECT_EQ(r.h[2][0], 0);
    // Without pieces the sizes include the closing vertex, so one is taken off to get the number
    // of edges.
    const int nOut = r.h[4][0] - 1, nInn = r.h[4][1] - 1;
    EXPECT_EQ(nOut, 20);
    ASSERT_EQ(r.points.size(), static_cast<size_t>(nOut + nInn + 2));
    // The inner polygon ends the result file with exactly the text of its point file, digits and
    // line ends included.
    EXPECT_EQ(text.substr(text.size() - m.in.read("wrap/PunkteInn.txt").size()),
              m.in.read("wrap/PunkteInn.txt"));
    for (size_t i = static_cast<size_t>(nOut + 1); i < r.points.size(); ++i)
        EXPECT_NEAR(std::hypot(r.points[i].x, r.points[i].y), 0.4, 2e-6);
    EXPECT_NE(m.in.read("wrap/AFScomputation.log")
                  .find("% Warning: There are no intersections between inner- and "
                        "outer-bounds.\n"),
              std::string::npos);
}

TEST(Mode3, TwoCrossingsGiveTheWarningAndCodeMinusThree)
{
    Region inner;
    // The disc meets y = -1 at x = -+sqrt(0.64 - 0.0625), about 0.76, which is within that side.
    // The slanted sides are 1.375 from its centre, so there are two crossings. The start (0, 0) is
    // inside, at distance 0.75.
    inner.inside = [](double x, double y) { return std::hypot(x, y + 0.75) <= 0.8; };
    Mode3 m(inner, 20);
    const Result r = readResult(m.in.read("wrap/AFS.txt"));
    EXPECT_EQ(r.h[1][0], -3);
    const std::string log = m.in.read("wrap/AFScomputation.log");
    EXPECT_NE(log.find("% Warning: The number of intersection points (2) is less than 6:\n%   ("),
              std::string::npos);
}

TEST(Crossings, PieceWalksForwardAcrossVertexZero)
{
    // Outer 20-gon; a pair with outer edges (2, 7) becomes (22, 7): the
    // piece walks outer vertices 8 .. 19, then 0, 1, 2.
    std::vector<Pt> ngon;
    for (int i = 0; i < 20; ++i) ngon.push_back({std::cos(0.1 * M_PI * i), std::sin(0.1 * M_PI * i)});
    Matrix outer = closedCopy(ngon);
    Matrix inner = closedCopy({{0, 0}, {0.1, 0}, {0, 0.1}});
    Matrix cross = isMatrix(2, 2);
    // The values 5 and 6 lie outside the polygon on purpose, so the crossings can be told from its
    // vertices in the piece.
    cross[0][0] = 5;
    cross[1][0] = 6;
    // Equal inner edges mean that no inner vertex is passed on the way back.
    int innerEdges[2] = {1, 1}, outerEdges[2] = {22, 7};
    // 22 - 7 = 15 outer vertices, the two crossings, and the first crossing again to close the
    // piece: 18.
    const int cnt = pieceCount(0, innerEdges, outerEdges);
    EXPECT_EQ(cnt, 18);
    std::vector<Pt> piece;
    walkPiece(0, 20, innerEdges, outerEdges, cross, outer, inner, [&](const double *P) {
        piece.push_back({P[0], P[1]});
    });
    ASSERT_EQ(piece.size(), static_cast<size_t>(cnt));
    EXPECT_EQ(piece[0].x, 5);
    EXPECT_EQ(piece[1].x, 6);
    const int walk[15] = {8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 0, 1, 2};
    for (int m = 0; m < 15; ++m) {
        EXPECT_EQ(piece[static_cast<size_t>(2 + m)].x, ngon[static_cast<size_t>(walk[m])].x);
        EXPECT_EQ(piece[static_cast<size_t>(2 + m)].y, ngon[static_cast<size_t>(walk[m])].y);
    }
    EXPECT_EQ(piece[17].x, 5);
    clearMatrix(cross, 2);
    clearMatrix(outer, 21);
    clearMatrix(inner, 4);
}

TEST(Crossings, SevenCrossingsUseTheFirstSix)
{
    // The octagram with an inner vertex placed exactly on an outer edge at
    // one of the crossings: that crossing is at a vertex and does not count.
    InFolder in;
    const double r2 = std::sqrt(2.0);
    const std::vector<Pt> square = {{1, -1}, {1, 1}, {-1, 1}, {-1, -1}};
    // The added vertex (1, -0.2071) takes the place of the crossing with x = 1 on that side,
    // leaving the one with y = -1. The other three sides keep two each: 1 + 2 + 2 + 2 = 7.
    const std::vector<Pt> diamond = {{r2, 0}, {1, 0.5 - r2 / 2}, {0, -r2}, {-r2, 0}, {0, r2}};
    Matrix outer = closedCopy(square), inner = closedCopy(diamond);
    ASSERT_EQ(computeCrossings(outer, 4, inner, 5).size(), 7);
    CROSSING_RESULT(outer, 4, inner, 5, 1, 1, 1, testFiles);
    const Result r = readResult(in.read("wrap/AFS.txt"));
    // The seventh crossing is left out without a warning: six make three pieces, and the log stays
    // empty.
    EXPECT_EQ(r.h[1][0], 3);
    EXPECT_EQ(r.points.size(), static_cast<size_t>(r.h[1][1] + r.h[2][0] + r.h[2][1]));
    EXPECT_EQ(in.read("wrap/AFScomputation.log"), "");
    clearMatrix(outer, 5);
    clearMatrix(inner, 6);
}

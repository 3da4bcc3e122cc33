// The slice inner-bound run (with an injected initial triangle), the
// crossings, their pairing and the mode-3 result records.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "SliceBounds.h"
#include "slice_support.h"

using namespace slicetest;

namespace {

// ------------------------------------------------------------ INNER_RUN

std::vector<std::vector<double>> triangle;  // rows (x, y) handed out as the initial triangle
int startInfo = 1;

int fixedTriangle(int, int, Matrix vertices, double, Vector, int *, int *u, int *, double *, Vector, int *,
                  Matrix unknowns, int *, int *lineFlag, const pointOperations &)
{
    if (startInfo < 1) return startInfo;
    *lineFlag = 0;
    for (int v = 0; v < 3; ++v) {
        vertices[v][0] = triangle[v][0];
        vertices[v][1] = triangle[v][1];
        for (int m = 0; m < *u; ++m) unknowns[v][m] = 10 * v + m;
    }
    return 1;
}

int noTest(double, double, int, int, Vector, int *, int *, int *, double *, int, double *)
{
    ADD_FAILURE() << "no point test expected";
    return 0;
}

// The program's point operations with the initial triangle handed out above
// and no point test.
const pointOperations &triangleOps()
{
    static const pointOperations ops = [] {
        pointOperations o = afsslice::sliceOperations;
        o.IsGood = noTest;
        o.StartPoints = fixedTriangle;
        return o;
    }();
    return ops;
}

struct InnerRun : ::testing::Test {
    InFolder here;
    // On the plane z = 0 with R columns (1, 0, 0, 0) and (0, 1, 0, 0) the
    // first row of A at (x, y) is (1, x): its ratio is x for |x| <= 1.
    Params p = makeParams({{1, 0, 0, 0}}, {{1, 0}, {0, 1}, {0, 0}, {0, 0}}, {0, 0, 1, 0}, 4);
    polygonSet poly = isPolygonSet(3, afsslice::kUnknowns);
    std::vector<double> t = std::vector<double>(9, 0.0);
    double start[2] = {0, 0};
    int funcalls = 0, bisections = 0, flag = -7;

    void TearDown() override
    {
        clearPolygonSet(poly);
        startInfo = 1;
    }
    int run()
    {
        poly.excludedEdges[0] = 2;  // left over from an outer run
        return afsslice::INNER_RUN(p.k, p.n, poly.vertices, poly.lengths, 1e-3, 1e-3, 3, 300, t.data(), start,
                                   &p.N, &p.u, p.ui.data(), p.ur.data(), &funcalls, poly.unknowns, poly.gains,
                                   poly.stepValues, &bisections, &flag, poly.excludedEdges, triangleOps());
    }
};

TEST_F(InnerRun, TriangleIsRotatedToItsMostNegativeVertexAndReversed)
{
    triangle = {{0.5, 0.0}, {-0.2, 1.0}, {-0.3, 2.0}};
    ASSERT_EQ(3, run());
    EXPECT_EQ(2, p.ui[4]);
    EXPECT_EQ(0, poly.excludedEdges[0]);
    EXPECT_EQ(0, flag);
    const int order[4] = {2, 1, 0, 2};
    for (int r = 0; r < 4; ++r) {
        EXPECT_EQ(triangle[order[r]][0], poly.vertices[r][0]) << "row " << r;
        EXPECT_EQ(triangle[order[r]][1], poly.vertices[r][1]) << "row " << r;
    }
    // The unknowns file keeps the build order and the first four unknowns.
    EXPECT_EQ("0.000000000000000e+00 1.000000000000000e+00 2.000000000000000e+00 "
              "3.000000000000000e+00\n"
              "1.000000000000000e+01 1.100000000000000e+01 1.200000000000000e+01 "
              "1.300000000000000e+01\n"
              "2.000000000000000e+01 2.100000000000000e+01 2.200000000000000e+01 "
              "2.300000000000000e+01\n",
              here.read("wrap/AFScor2.txt"));
}

TEST_F(InnerRun, NoIntersectionFlagAndFailedStart)
{
    triangle = {{0.5, 0.0}, {0.0, 1.0}, {0.1, 2.0}};
    ASSERT_EQ(3, run());
    EXPECT_EQ(1, flag);  // every vertex inside the outer bound
    EXPECT_EQ(0.0, poly.vertices[0][0]);  // smallest ratio first

    startInfo = 0;
    EXPECT_EQ(0, run());
    EXPECT_EQ(0, flag);
    EXPECT_EQ("", here.read("wrap/AFScor2.txt"));
    const auto log = here.lines("wrap/Slicecomputation.log");
    ASSERT_FALSE(log.empty());
    EXPECT_EQ("%% Warning: Startvector is not valid. Computation canceled. Info-value: 0.", log.back());
}

// ------------------------------------------------------------ crossings

// A closed polygon from rows (x, y).
struct Poly {
    Matrix free = nullptr, space = nullptr;
    int count = 0;
    Poly(const std::vector<std::vector<double>> &rows, const int *cfg, const double *plane)
    {
        count = static_cast<int>(rows.size());
        free = isMatrix(count + 1, 2);
        space = isMatrix(count + 1, 3);
        for (int i = 0; i <= count; ++i) {
            free[i][0] = rows[i % count][0];
            free[i][1] = rows[i % count][1];
            afsslice::spacePoint(cfg, plane, free[i][0], free[i][1], space[i]);
        }
    }
    ~Poly()
    {
        clearMatrix(free, count + 1);
        clearMatrix(space, count + 1);
    }
};

const double kPlane[4] = {1, 2, 4, 8};  // z = (8 - x - 2 y) / 4
const int kCfg[3] = {0, 1, 2};
const std::vector<std::vector<double>> kSquare = {{0, 0}, {4, 0}, {4, 4}, {0, 4}};

std::string spaceLine(double x, double y)
{
    double P[3];
    afsslice::spacePoint(kCfg, kPlane, x, y, P);
    char buf[128];
    std::snprintf(buf, sizeof buf, "%15.15e %15.15e %15.15e\n", P[0], P[1], P[2]);
    return buf;
}

TEST(SliceCrossings, PairsAreOrderedAlongTheirInnerEdge)
{
    // One inner edge from (-1, 2) to (5, 2) crosses the right side (outer edge
    // 1) at (4, 2) and the left side (outer edge 3) at (0, 2); the nearer one
    // to (-1, 2) comes first after pairing.
    Poly outer(kSquare, kCfg, kPlane);
    Poly inner({{-1, 2}, {5, 2}, {5, 6}}, kCfg, kPlane);
    crossingSet c = computeCrossings(outer.free, 4, inner.free, 3);
    ASSERT_EQ(4, c.size());  // edge (5, 6) -> (-1, 2) crosses the top and the left side
    EXPECT_EQ(1, c.outerEdge[0]);
    EXPECT_EQ(3, c.outerEdge[1]);
    pairCrossings(c, inner.free, 4);
    EXPECT_EQ(0.0, c.x[0]);
    EXPECT_EQ(2.0, c.y[0]);
    EXPECT_EQ(3, c.outerEdge[0]);
    EXPECT_EQ(1, c.outerEdge[1]);
    EXPECT_EQ(0, c.innerEdge[0]);
    // The points in space lie on the plane.
    for (int i = 0; i < c.size(); ++i) {
        double P[3];
        afsslice::crossingInSpace(c, i, outer.space, 4, P);
        EXPECT_NEAR(8.0, P[0] + 2 * P[1] + 4 * P[2], 1e-13);
        EXPECT_EQ(c.x[static_cast<std::size_t>(i)], P[0]);
    }
    // A first outer edge below the second gains nOut.
    crossingSet d;
    d.x = {0, 0};
    d.y = {0, 0};
    d.tau = {0.5, 0.5};
    d.outerEdge = {2, 7};
    d.innerEdge = {0, 1};
    pairCrossings(d, inner.free, 20);
    EXPECT_EQ(22, d.outerEdge[0]);
    EXPECT_EQ(7, d.outerEdge[1]);
}

TEST(SliceSegments, PointCountsAndWalksOverVertexZero)
{
    InFolder here;
    // Outer octagon (8 vertices) and inner hexagon in space (z = 0 plane).
    const int nOut = 8, nInn = 6;
    Matrix outer = isMatrix(nOut + 1, 3), inner = isMatrix(nInn + 1, 3), cross = isMatrix(4, 3);
    for (int i = 0; i <= nOut; ++i) outer[i][0] = 100 + i % nOut;
    for (int i = 0; i <= nInn; ++i) inner[i][0] = 200 + i % nInn;
    for (int i = 0; i < 4; ++i) cross[i][0] = 300 + i;
    VectorInt oe = isVectorInt(4), ie = isVectorInt(4);
    // Segment 0: outer edges 5 and 1, inner edges 2 and 4: L = 9.
    // Segment 1: outer edges 9 (edge 1 one turn later) and 7, inner 5 and 5: L = 5.
    const int o[4] = {5, 1, 9, 7}, e[4] = {2, 4, 5, 5};
    for (int i = 0; i < 4; ++i) {
        oe[i] = o[i];
        ie[i] = e[i];
    }
    afsslice::PRINTNSEG(nOut, nInn, ie, oe, cross, outer, inner, 123, 45, 1, -2, 2);
    auto row = [](double x) {
        char buf[128];
        std::snprintf(buf, sizeof buf, "%15.15e %15.15e %15.15e\n", x, 0.0, 0.0);
        return std::string(buf);
    };
    std::string expect = "1 -2 2\n123 45 8\n6 0 0\n9 0 0\n5 0 0\n";
    for (double x : {300, 203, 204, 301, 102, 103, 104, 105, 300}) expect += row(x);
    for (double x : {302, 303, 100, 101, 302}) expect += row(x);
    EXPECT_EQ(expect, here.read("wrap/AFSslice.txt"));

    afsslice::PRINTNSEG(nOut, nInn, ie, oe, cross, outer, inner, 1, 2, 1, 1, 0);
    EXPECT_EQ("1 1 0\n1 2 8\n6 0 0\n", here.read("wrap/AFSslice.txt"));
    clearMatrix(outer, nOut + 1);
    clearMatrix(inner, nInn + 1);
    clearMatrix(cross, 4);
    std::free(oe);
    std::free(ie);
}

TEST(SliceResult, FourCrossingsGiveTwoSegmentsAndTheWarning)
{
    InFolder here;
    // A bar through the square: it crosses the left and the right side twice.
    Poly outer(kSquare, kCfg, kPlane);
    Poly inner({{-1, 1}, {5, 1}, {5, 3}, {-1, 3}}, kCfg, kPlane);
    EXPECT_EQ(4, afsslice::SLICE_RESULT(outer.free, outer.space, 4, inner.free, inner.space, 4, 10, 20, 1));
    const auto log = here.lines("wrap/Slicecomputation.log");
    ASSERT_EQ(2u, log.size());
    EXPECT_EQ("%% Warning: The number of intersection points (4) is less than 6:", log[0]);
    // "%%" and four groups "   (%f, %f, %f)" on one line.
    ASSERT_EQ(0u, log[1].find("%%"));
    std::size_t at = 2;
    for (int g = 0; g < 4; ++g) {
        ASSERT_EQ("   (", log[1].substr(at, 4)) << log[1];
        double a, b, c;
        int used = 0;
        ASSERT_EQ(3, std::sscanf(log[1].c_str() + at, "   (%lf, %lf, %lf)%n", &a, &b, &c, &used));
        EXPECT_NEAR(8.0, a + 2 * b + 4 * c, 1e-5);  // printed with six decimals
        at += static_cast<std::size_t>(used);
    }
    EXPECT_EQ(log[1].size(), at);

    // Inner edge 0 crosses outer edges 1 (x = 4) and 3 (x = 0), inner edge 2
    // the same two again.
    const std::string text = here.read("wrap/AFSslice.txt");
    std::string expect = "1 1 2\n10 20 4\n4 0 0\n";
    // Pair 0 on inner edge 0: (0, 1) nearer to (-1, 1), outer edges (3, 1):
    // L = 3 - 1 + 0 + 3 = 5. Pair 1: inner edge 2 from (5, 3): (4, 3) on outer
    // edge 1 first, then (0, 3) on edge 3; 1 < 3 gives 5: L = 5 - 3 + 3 = 5.
    expect += "5 0 0\n5 0 0\n";
    expect += spaceLine(0, 1) + spaceLine(4, 1) + spaceLine(4, 4) + spaceLine(0, 4) + spaceLine(0, 1);
    expect += spaceLine(4, 3) + spaceLine(0, 3) + spaceLine(0, 0) + spaceLine(4, 0) + spaceLine(4, 3);
    EXPECT_EQ(expect, text);
}

TEST(SliceResult, AnOddNumberOfCrossingsGivesTheCodeMinus3Record)
{
    InFolder here;
    // The inner edge (6, 6) -> (2, 2) runs through the outer vertex (4, 4),
    // which counts for neither edge: one crossing is left.
    Poly outer(kSquare, kCfg, kPlane);
    Poly inner({{2, 2}, {6, 2}, {6, 6}}, kCfg, kPlane);
    EXPECT_EQ(1, afsslice::SLICE_RESULT(outer.free, outer.space, 4, inner.free, inner.space, 3, 7, 8, -2));
    const auto lines = here.lines("wrap/AFSslice.txt");
    ASSERT_EQ(5u + 5 + 4, lines.size());
    EXPECT_EQ("1 -2", lines[0]);
    EXPECT_EQ("-3 0", lines[1]);
    EXPECT_EQ("7 8", lines[3]);
    EXPECT_EQ("5 4", lines[4]);
    EXPECT_EQ("0.000000000000000e+00 0.000000000000000e+00", lines[5]);  // free coordinates
    EXPECT_EQ("2.000000000000000e+00 2.000000000000000e+00", lines[13]);
}

}  // namespace

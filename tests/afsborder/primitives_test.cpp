// Plane-geometry primitives of afsborder against hand-computed geometry.
#include <gtest/gtest.h>

#include <cmath>

#include "geometry_fixtures.h"
#include "tangent.h"

using fx::Mat;
using fx::Poly;

namespace {

const Poly kUnitSquare = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};

struct InpolygonCase {
    const char *name;
    Poly poly;
    double x, y;
    int expected;
};

TEST(Inpolygon, TableOfCases)
{
    const Poly reversed = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
    const Poly tri = {{2, 2}, {3, 2}, {2, 3}};
    const InpolygonCase cases[] = {
        {"inside", kUnitSquare, 0.5, 0.5, 1},
        {"on an edge", kUnitSquare, 1, 0.5, 2},
        {"outside", kUnitSquare, 1.5, 0.5, 0},
        {"vertex", kUnitSquare, 1, 1, 2},
        {"edge midpoint", kUnitSquare, 0.5, 0, 2},
        {"inside, clockwise list", reversed, 0.5, 0.5, 1},
        {"beyond the box", kUnitSquare, -0.5, 2, 0},
        {"edge within tolerance", tri, 2.5, 1.9999999999999, 2},
        {"below the edge, outside", tri, 1.5, 2.0000000000001, 0},
        {"in the box widened to the origin", tri, 1, 1, 0},
        {"inside triangle", tri, 2.2, 2.2, 1},
    };
    for (const auto &c : cases) {
        Mat P(c.poly);
        double p[2] = {c.x, c.y};
        EXPECT_EQ(inpolygon(p, P, c.poly.size()), c.expected) << c.name;
    }
}

TEST(Inpolygon, PointsThatAreNoNumbersAreOutside)
{
    Mat P(kUnitSquare);
    double nanPt[2] = {NAN, 0.5}, infPt[2] = {INFINITY, INFINITY};
    EXPECT_EQ(inpolygon(nanPt, P, 4), 0);
    EXPECT_EQ(inpolygon(infPt, P, 4), 0);
    double p[2] = {0, 0};
    EXPECT_EQ(inpolygon(p, P, 0), 0);
}

TEST(Angle, SixDirections)
{
    const struct {
        double x, y, expected;
    } cases[] = {
        {1, 0, 0},
        {0, 1, afsb::kHalfPi},
        {-1, 0, afsb::kPi},
        {0, -1, afsb::kThreeHalfPi},
        {0, 0, afsb::kThreeHalfPi},
        {1, -1, 7 * afsb::kPi / 4},
    };
    for (const auto &c : cases) {
        double a = -1;
        angle(&a, c.x, c.y);
        EXPECT_NEAR(a, c.expected, 1e-15) << c.x << ", " << c.y;
    }
}

TEST(Tangent, SquareFromFivePoints)
{
    Mat P(Poly{{1, -1}, {1, 1}, {-1, 1}, {-1, -1}});
    const struct {
        const char *name;
        double px, py;
        int count;
        Poly T;
    } cases[] = {
        {"outside", 3, 0, 2, {{1, -1}, {1, 1}}},
        {"on the line of the top edge", 3, 1, 3, {{1, -1}, {-1, 1}}},
        {"a vertex", 1, 1, -1, {{1, -1}, {-1, 1}}},
        {"on an edge", 1, 0, -1, {{1, -1}, {1, 1}}},
        {"inside", 0, 0, 0, {{0, 0}, {0, 0}}},
    };
    for (const auto &c : cases) {
        Matrix T = isMatrix(2, 2);
        T[0][0] = T[0][1] = T[1][0] = T[1][1] = 99;
        double p[2] = {c.px, c.py};
        int count = 42;
        tangent(P, 4, p, T, &count);
        EXPECT_EQ(count, c.count) << c.name;
        for (int r = 0; r < 2; ++r)
            for (int k = 0; k < 2; ++k) EXPECT_DOUBLE_EQ(T[r][k], c.T[r][k]) << c.name;
        clearMatrix(T, 2);
    }
}

TEST(Tangent, TouchingPointsOfAPentagonAreTangent)
{
    // Every vertex of the polygon lies on one side of each line p -> T_i.
    Poly pent = fx::regular(5, 0.3, 0.1);
    Mat P(pent);
    double p[2] = {1.1, -0.4};
    Matrix T = isMatrix(2, 2);
    int count = 0;
    tangent(P, 5, p, T, &count);
    EXPECT_EQ(count, 2);
    for (int r = 0; r < 2; ++r) {
        double dx = T[r][0] - p[0], dy = T[r][1] - p[1];
        int pos = 0, neg = 0;
        for (const auto &v : pent) {
            double c = dx * (v[1] - p[1]) - dy * (v[0] - p[0]);
            if (c > 1e-12) ++pos;
            if (c < -1e-12) ++neg;
        }
        EXPECT_TRUE(pos == 0 || neg == 0) << "row " << r;
    }
    clearMatrix(T, 2);
}

TEST(Intersecp, ChoosesTheOuterTouchingPointsAndIntersects)
{
    Mat S(Poly{{-1, 0}, {1, 0}});
    Mat T0(Poly{{-0.5, 0.25}, {0, 1}});  // (0, 1) lies farther from the chord
    Mat T1(Poly{{0, 1}, {0.5, 0.25}});
    double X[2];
    intersecp(S, T0, T1, X);
    EXPECT_NEAR(X[0], 0, 1e-15);
    EXPECT_NEAR(X[1], 1, 1e-15);
    EXPECT_DOUBLE_EQ(T0.m[0][0], 0);  // rows of T0 exchanged
    EXPECT_DOUBLE_EQ(T0.m[0][1], 1);
    EXPECT_DOUBLE_EQ(T1.m[0][0], 0);  // T1 kept
    EXPECT_DOUBLE_EQ(T1.m[1][0], 0.5);
}

TEST(Intersecp, ParallelSidesGiveTheOrigin)
{
    Mat S(Poly{{-1, 0}, {1, 0}});
    Mat T0(Poly{{-1, 1}, {-1, 0.5}});
    Mat T1(Poly{{1, 1}, {1, 0.5}});
    double X[2] = {5, 5};
    intersecp(S, T0, T1, X);
    EXPECT_EQ(X[0], 0);
    EXPECT_EQ(X[1], 0);
}

TEST(Border, DiamondHitsBeyondTheHalfWayPoint)
{
    Mat P(Poly{{2, 0}, {0, 2}, {-2, 0}, {0, -2}});
    const struct {
        double ax, ay, hx, hy;
        int e;
    } cases[] = {
        {0.1, 0.05, 4.0 / 3, 2.0 / 3, 0},
        {0.01, 0.005, 4.0 / 3, 2.0 / 3, 0},
        {-0.1, -0.05, -4.0 / 3, -2.0 / 3, 2},  // the hit behind B never counts
        {4, 2, 0, 0, -1},  // the only crossing lies before the half-way point
    };
    for (const auto &c : cases) {
        double A[2] = {c.ax, c.ay}, B[2] = {0, 0}, H[2] = {7, 7};
        int e = 7;
        border(A, B, P, 4, H, &e);
        EXPECT_EQ(e, c.e) << c.ax;
        EXPECT_NEAR(H[0], c.hx, 1e-14) << c.ax;
        EXPECT_NEAR(H[1], c.hy, 1e-14) << c.ax;
    }
}

TEST(Border, ParallelEdgeCountsOnlyOnTheLine)
{
    // The line runs along edge 0 of the square; the parallel top edge must
    // not contribute its far vertex.
    Mat P(Poly{{0, 0}, {2, 0}, {2, 2}, {0, 2}});
    double A[2] = {1, 0}, B[2] = {0.5, 0}, H[2];
    int e = -5;
    border(A, B, P, 4, H, &e);
    EXPECT_EQ(e, 1);
    EXPECT_DOUBLE_EQ(H[0], 2);
    EXPECT_DOUBLE_EQ(H[1], 0);

    // Backwards along the same edge: vertex 0, which starts edge 0.
    double A2[2] = {0.25, 0}, B2[2] = {1.5, 0};
    border(A2, B2, P, 4, H, &e);
    EXPECT_EQ(e, 0);
    EXPECT_DOUBLE_EQ(H[0], 0);
    EXPECT_DOUBLE_EQ(H[1], 0);
}

TEST(InAFS, InsideDegenerateAndStretched)
{
    Mat noContainer(Poly{});
    Mat Q(Poly{{1, 1}, {0.5, 2}});
    Mat R(Poly{{4, 0}, {0, 4}});
    double s[2] = {0, 0};
    // strictly inside: feasible without looking at the (empty) container
    EXPECT_EQ(inAFS(noContainer, 0, Q, 2, R, s, 0, 0.01), 1);
    // R0 = s: flat triangle
    Mat Rflat(Poly{{0, 0}, {0, 4}});
    EXPECT_EQ(inAFS(noContainer, 0, Q, 2, Rflat, s, 0, 0.01), 0);

    // (0.6, 0.6) lies beyond the side R0R1 of (s, (1,0), (0,1)); eps = 0.1
    // stretches the apex to (-1, 0) or (0, -1), where its weight is -eps.
    Mat Q2(Poly{{0.6, 0.6}});
    Mat R2(Poly{{1, 0}, {0, 1}});
    Mat big(Poly{{-2, -2}, {2, -2}, {2, 2}, {-2, 2}});
    Mat small(Poly{{-0.5, -0.5}, {2, -0.5}, {2, 2}, {-0.5, 2}});
    EXPECT_EQ(inAFS(big, 4, Q2, 1, R2, s, 0.1, 0.01), 1);
    EXPECT_EQ(inAFS(small, 4, Q2, 1, R2, s, 0.1, 0.01), 0);
    // eps = 0 allows no stretch
    EXPECT_EQ(inAFS(big, 4, Q2, 1, R2, s, 0, 0.01), 0);
    // weights of R0 and R1 down to -tol pass for eps = 0
    Mat Q3(Poly{{-0.005, 0.5}});
    EXPECT_EQ(inAFS(big, 4, Q3, 1, R2, s, 0, 0.01), 1);
    EXPECT_EQ(inAFS(big, 4, Q3, 1, R2, s, 0, 0.001), 0);
}

TEST(Borderline, OnePointArcAndTwoPointArc)
{
    Mat P(Poly{{0, 0}, {2, 0}, {2, 2}, {0, 2}});
    {
        double E1[2] = {1, 0}, E2[2] = {1, 0}, H1[2] = {1, 0}, H2[2] = {1, 0};
        int e1 = 0, e2 = 0;
        borderline(P, E1, E2, &e1, &e2, H1, H2, 0, 0);
        EXPECT_EQ(E1[0], 1);
        EXPECT_EQ(E2[0], 1);
        EXPECT_EQ(e1, 0);
        EXPECT_EQ(e2, 0);
    }
    {
        // one-point arc on edge 0 grows to both hits
        double E1[2] = {1, 0}, E2[2] = {1, 0}, H1[2] = {0.5, 0}, H2[2] = {2, 1};
        int e1 = 0, e2 = 0;
        borderline(P, E1, E2, &e1, &e2, H1, H2, 0, 1);
        EXPECT_EQ(E1[0], 0.5);
        EXPECT_EQ(E2[0], 2);
        EXPECT_EQ(E2[1], 1);
        EXPECT_EQ(e1, 0);
        EXPECT_EQ(e2, 1);
    }
    {
        double E1[2] = {1, 0}, E2[2] = {2, 1}, H1[2] = {0.5, 0}, H2[2] = {2, 1.5};
        int e1 = 0, e2 = 1;
        borderline(P, E1, E2, &e1, &e2, H1, H2, 0, 1);
        EXPECT_EQ(E1[0], 0.5);  // nearer to the start of edge 0
        EXPECT_EQ(E2[1], 1.5);  // farther along edge 1
        // a hit on edge 2, outside the arc's edges 0..1, moves the nearer end
        double H3[2] = {1, 2}, H4[2] = {0.25, 0};
        borderline(P, E1, E2, &e1, &e2, H3, H4, 2, 0);
        EXPECT_EQ(e2, 2);
        EXPECT_EQ(E2[0], 1);
        EXPECT_EQ(E2[1], 2);
        EXPECT_EQ(E1[0], 0.25);
    }
    {
        // ends on one edge: any other edge lies outside the arc
        double E1[2] = {0.5, 0}, E2[2] = {1.5, 0}, H1[2] = {2, 0.5}, H2[2] = {2, 0.5};
        int e1 = 0, e2 = 0;
        borderline(P, E1, E2, &e1, &e2, H1, H2, 1, 1);
        EXPECT_EQ(e2, 1);
        EXPECT_EQ(E2[0], 2);
        EXPECT_EQ(E2[1], 0.5);
    }
}

}  // namespace

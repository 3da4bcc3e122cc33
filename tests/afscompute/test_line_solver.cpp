// The line-of-solutions test with the solver on problems whose components
// have no two-dimensional AFS: a component whose point is unique, and
// components whose feasible points form a segment.
#include "test_solver_fixtures.h"

#include <cstdlib>

#include "IsGood.h"
#include "LineAFS.h"
#include "afscompute.h"

namespace {

// L = C T and R = T^-1 A for the rows T below: C has pure rows for
// component 3 only partly mixed for components 1 and 2, A has a pure
// channel for every component.
afstest::modelProblem degenerateProblem()
{
    const afstest::M3 T = {{1, 0.3, 0.2}, {1, -0.4, 0.5}, {1, 0.1, -0.6}};
    const std::vector<std::vector<double>> C = {{1, 0.3, 0}, {0.2, 1, 0}, {0, 0, 1}, {1, 1, 1}};
    const std::vector<std::vector<double>> A = {
        {1, 0, 0.5, 0.2, 0, 0}, {0, 1, 0.5, 0, 0.3, 0}, {0, 0, 0, 0.5, 0.5, 1}};
    return afstest::modelFromFactors(T, C, A);
}

struct lineOutcome {
    int count = 0, unique = -1, funcalls = 0, bisections = 0;
    double ends[2][2] = {{0, 0}, {0, 0}};
    double unknowns[2][4] = {{0, 0, 0, 0}, {0, 0, 0, 0}};
    std::string log;
};

lineOutcome runComponent(const afstest::modelProblem &m, int c)
{
    afstest::InFolder in;
    const int k = 4, n = 6, N = 3 * k + 2 * n + 9, p = 4;
    int ui[9] = {k, n, nl2::livSize(p), nl2::lvSize(N, p), 4, 0, 3, 3, 0};
    auto ur = afstest::threeComponentUrparm(m.L, m.R, -1e-9, -1e-9, 1e-10);
    const int r1 = c == 0 ? 1 : 0, r2 = c == 2 ? 1 : 2;
    Vector t = isVector(4), start = isVector(2);
    t[0] = m.T[r1][1];
    t[1] = m.T[r2][1];
    t[2] = m.T[r1][2];
    t[3] = m.T[r2][2];
    start[0] = m.T[c][1];
    start[1] = m.T[c][2];
    Matrix V = isMatrix(4, 2), U = isMatrix(4, 4);
    V[0][0] = start[0];
    V[0][1] = start[1];
    lineOutcome o;
    LineAFS(k, n, V, 1e-3, t, p, ui, ur.data(), start, &o.funcalls, U, &o.count, &o.bisections, &o.unique,
            afscomputeOperations);
    for (int e = 0; e < 2; ++e) {
        o.ends[e][0] = V[e][0];
        o.ends[e][1] = V[e][1];
        for (int q = 0; q < 4; ++q) o.unknowns[e][q] = U[e + 1][q];
    }
    o.log = in.read("wrap/AFScomputation.log");
    clearMatrix(V, 4);
    clearMatrix(U, 4);
    std::free(t);
    std::free(start);
    return o;
}

}  // namespace

TEST(LineSolver, UniquePointOfAComponentWithPureRowAndChannel)
{
    srand(7);
    const auto m = degenerateProblem();
    const lineOutcome o = runComponent(m, 2);
    EXPECT_EQ(o.unique, 1);
    EXPECT_EQ(o.count, 1);
    EXPECT_EQ(o.funcalls, 33);
    EXPECT_NE(o.log.find("% point seems to be unique\n"), std::string::npos);
}

TEST(LineSolver, SegmentEndsAreFeasibleAndBracketTheStart)
{
    srand(7);
    const auto m = degenerateProblem();
    for (int c : {0, 1}) {
        const lineOutcome o = runComponent(m, c);
        ASSERT_EQ(o.unique, 0) << "component " << c;
        ASSERT_EQ(o.count, 2);
        const double ax = o.ends[0][0], ay = o.ends[0][1];
        const double bx = o.ends[1][0], by = o.ends[1][1];
        const double len = std::hypot(bx - ax, by - ay);
        EXPECT_GT(len, 0.01);
        // The start point lies on the segment between the two ends.
        const double sx = m.T[c][1], sy = m.T[c][2];
        const double cross = ((bx - ax) * (sy - ay) - (by - ay) * (sx - ax)) / len;
        const double along = ((bx - ax) * (sx - ax) + (by - ay) * (sy - ay)) / (len * len);
        EXPECT_NEAR(cross, 0.0, 1e-3);
        EXPECT_GE(along, -1e-3);
        EXPECT_LE(along, 1 + 1e-3);
        // Each end with its unknowns is a factorisation nonnegative within
        // the tolerances (all three rows of A, all columns of C).
        for (int e = 0; e < 2; ++e) {
            const double *u = o.unknowns[e];
            const afstest::M3 T = {{1, o.ends[e][0], o.ends[e][1]}, {1, u[0], u[2]}, {1, u[1], u[3]}};
            EXPECT_GE(afstest::smallestRelative(m.L, m.R, T), -1e-9 - std::sqrt(20 * 1e-10))
                << "component " << c << " end " << e;
        }
        // A little beyond each end along the line no factorisation exists.
        const int k = 4, n = 6;
        int N = 3 * k + 2 * n + 9, p = 4;
        int ui[9] = {k, n, nl2::livSize(p), nl2::lvSize(N, p), 4, 0, 3, 3, 0};
        auto ur = afstest::threeComponentUrparm(m.L, m.R, -1e-9, -1e-9, 1e-10);
        for (int e = 0; e < 2; ++e) {
            const double dx = (o.ends[e][0] - o.ends[1 - e][0]) / len;
            const double dy = (o.ends[e][1] - o.ends[1 - e][1]) / len;
            std::vector<double> t(o.unknowns[e], o.unknowns[e] + 4);
            double F = 0;
            EXPECT_LT(IsGood(o.ends[e][0] + 0.01 * dx, o.ends[e][1] + 0.01 * dy, k, n, t.data(), &N, &p, ui,
                             ur.data(), 0, &F),
                      1)
                << "component " << c << " end " << e;
        }
        // Two log rows, numbered 1 and 2.
        EXPECT_NE(o.log.find("% line of feasible solutions is detected\n       1            "),
                  std::string::npos);
        EXPECT_NE(o.log.find("\n       2            "), std::string::npos);
    }
}

// The slice modules with the solver on the four-component model: every
// vertex of an AFS polygon carries a certificate (its stored unknowns make
// both factors nonnegative within the tolerances), and the line test of this
// program walks to two certified ends.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "Bounds.h"
#include "LineAFS.h"
#include "SliceIsGood.h"
#include "slice_support.h"

using namespace slicetest;

namespace {

struct ModelRun : ::testing::Test {
    InFolder here;
    Model m = makeModel();
    double x0 = m.T[0][1], y0 = m.T[0][2], z0 = m.T[0][3];
    std::vector<double> plane{0.2, 0.3, -(0.2 * x0 + 0.3 * y0) / z0, 0.0};
    Params p = makeParams(m.L, m.R, plane, 4);
    int M = 14;
    polygonSet poly = isPolygonSet(M, afsslice::kUnknowns);
    std::vector<double> t;
    double start[2] = {x0, y0};
    int funcalls = 0, bisections = 0;
    const double bound = -1e-12 - std::sqrt(20 * 1e-10);

    void SetUp() override
    {
        std::srand(11);
        for (int c = 1; c < 4; ++c)
            for (int i = 1; i < 4; ++i) t.push_back(m.T[i][c]);
    }
    void TearDown() override { clearPolygonSet(poly); }

    // The certificate of a point (free coordinates) and its nine unknowns.
    void expectCertified(const double *free, const double *unknowns)
    {
        double P[3];
        afsslice::spacePoint(p.ui.data() + afsslice::kFirstFree, plane.data(), free[0], free[1], P);
        const Mat T = transformation(P, unknowns);
        EXPECT_GE(smallestRelative(m, T), bound) << "at (" << free[0] << ", " << free[1] << ")";
        const Mat Ti = inverse4(T);
        double worst = 0;
        for (const auto &row : Ti)
            for (double v : row) worst = std::fmax(worst, std::fabs(v));
        EXPECT_LT(worst, 1e8);  // T is regular
    }
};

TEST_F(ModelRun, EveryAFSVertexIsCertified)
{
    int lineFlag = 0;
    const pointOperations &ops = afsslice::sliceOperations;
    ASSERT_EQ(1, ops.StartPoints(p.k, p.n, poly.vertices, 1e-3, t.data(), &p.N, &p.u, p.ui.data(),
                                 p.ur.data(), start, &funcalls, poly.unknowns, &bisections, &lineFlag, ops));
    int limit = 0;
    const int count = inflatePolygon(p.k, p.n, poly.vertices, poly.lengths, 1e-3, 1e-3, M, 100000, t.data(),
                                     &p.N, &p.u, p.ui.data(), p.ur.data(), &funcalls, poly.unknowns,
                                     poly.gains, poly.stepValues, &bisections, poly.excludedEdges,
                                     afsslice::sliceMode4Files, afsslice::sliceOperations, &limit);
    ASSERT_GE(count, 3);
    for (int v = 0; v < count; ++v) expectCertified(poly.vertices[v], poly.unknowns[v]);
}

TEST_F(ModelRun, LineTestWalksToTwoCertifiedEnds)
{
    // From an interior point the line test finds a direction in which the
    // point can move and walks to the border on both sides.
    poly.vertices[0][0] = start[0];
    poly.vertices[0][1] = start[1];
    int count = 0, unique = -1;
    ASSERT_EQ(1, LineAFS(p.k, p.n, poly.vertices, 1e-3, t.data(), p.u, p.ui.data(), p.ur.data(), start,
                         &funcalls, poly.unknowns, &count, &bisections, &unique, afsslice::sliceOperations));
    EXPECT_EQ(4, p.ui[4]);
    ASSERT_EQ(2, count);
    EXPECT_EQ(0, unique);
    const double *A = poly.vertices[0], *B = poly.vertices[1];
    expectCertified(A, poly.unknowns[1]);
    expectCertified(B, poly.unknowns[2]);
    // The two ends lie on opposite sides of the start point (the walks keep
    // the distance and the side, not the direction: in a region with an
    // interior they need not be collinear with it).
    const double ex = B[0] - A[0], ey = B[1] - A[1];
    const double len = std::hypot(ex, ey);
    ASSERT_GT(len, 0.05);
    const double along = ((start[0] - A[0]) * ex + (start[1] - A[1]) * ey) / (len * len);
    EXPECT_GT(along, 0.0);
    EXPECT_LT(along, 1.0);
    // Its entries went to the shared log.
    const auto log = here.read("wrap/AFScomputation.log");
    EXPECT_NE(std::string::npos, log.find("% line of feasible solutions is detected\n"));
}

}  // namespace

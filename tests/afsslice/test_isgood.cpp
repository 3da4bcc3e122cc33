// The slice point test: ratio tests without the solver, and the solver
// stages on the four-component model.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "IsGood.h"
#include "SliceIsGood.h"
#include "slice_support.h"

using namespace slicetest;

namespace {

// Two channels with R columns (s, 0, 0, 0) and (0, 1, 0, 0): on the plane
// z = 0 the first row of A at the point (x, y) is (s, x).
Params twoChannels(int type, double scale = 1.0)
{
    return makeParams({{1, 0, 0, 0}}, {{scale, 0}, {0, 1}, {0, 0}, {0, 0}}, {0, 0, 1, 0}, type);
}

struct RatioCase {
    int type;
    double scale, x;
    int expect;
};

TEST(SliceIsGood, RatioTestsDecideWithoutTheSolver)
{
    const double negA = -1e-12;
    const RatioCase cases[] = {
        {1, 1, 0.5, 1},  // every entry positive
        {1, 1, negA - 5e-15, 1},  // inside the tolerance
        {1, 1, negA - 2e-14, 0},  // just outside
        {1, -1, -0.5, 0},  // no positive entry: never inside
        {2, 1, -0.5, 0},  // between negA - 1 and negA - 0.05, min >= -2
        {2, 10, -3, -1},  // ratio -0.3, but min < -2
        {2, 10, -1.5, 0},  // ratio -0.15, min -1.5
        {2, 1, -3, -1},  // ratio -3 < negA - 1
        {2, -1, -0.5, -1},  // no positive entry
        {4, 1, negA - 2e-14, -1},  // AFS test ruled out by the ratio
        {3, 1, -5, 1},  // untested type
        {7, 1, -5, 1},
    };
    for (const auto &c : cases) {
        Params p = twoChannels(c.type, c.scale);
        std::vector<double> before = p.ur;
        std::vector<double> t(9, 0.25);
        double F = -1.0;
        const int r =
            afsslice::IsGood(c.x, 0.0, p.k, p.n, t.data(), &p.N, &p.u, p.ui.data(), p.ur.data(), 0, &F);
        EXPECT_EQ(c.expect, r) << "type " << c.type << " x " << c.x;
        if (c.type == 1) EXPECT_EQ(1e-20, F);
        else EXPECT_EQ(-1.0, F) << "no solver ran, F untouched";
        EXPECT_EQ(before, p.ur) << "the point is not stored";
        EXPECT_EQ(std::vector<double>(9, 0.25), t);
    }
}

TEST(SliceIsGood, NonFinitePointsAreInvalidForEveryType)
{
    for (int type : {1, 2, 3, 4, 9}) {
        Params p = twoChannels(type);
        std::vector<double> t(11, 0.0);
        double F = -1.0;
        EXPECT_EQ(-1, afsslice::IsGood(INFINITY, 0.0, p.k, p.n, t.data(), &p.N, &p.u, p.ui.data(),
                                       p.ur.data(), 0, &F));
        EXPECT_EQ(
            -1, afsslice::IsGood(0.0, NAN, p.k, p.n, t.data(), &p.N, &p.u, p.ui.data(), p.ur.data(), 0, &F));
    }
    // A finite point whose dependent coordinate overflows.
    Params p = makeParams({{1, 0, 0, 0}}, {{1, 0}, {0, 1}, {0, 0}, {0, 0}}, {1e-300, 0, 1e-300, 1e300}, 1);
    std::vector<double> t(9, 0.0);
    double F = 0;
    EXPECT_EQ(-1,
              afsslice::IsGood(0.0, 0.0, p.k, p.n, t.data(), &p.N, &p.u, p.ui.data(), p.ur.data(), 0, &F));
}

// The model with a plane through the true point of component 1 and the
// origin; the start unknowns are those of the true T.
struct ModelPoint : ::testing::Test {
    Model m = makeModel();
    double x0 = m.T[0][1], y0 = m.T[0][2], z0 = m.T[0][3];
    // a x0 + b y0 + c z0 = 0: the plane holds the true point and the origin
    std::vector<double> plane{0.2, 0.3, -(0.2 * x0 + 0.3 * y0) / z0, 0.0};
    std::vector<double> trueT;
    void SetUp() override
    {
        std::srand(7);
        for (int c = 1; c < 4; ++c)
            for (int i = 1; i < 4; ++i) trueT.push_back(m.T[i][c]);
    }
};

TEST_F(ModelPoint, AFSPointPassesWithACertificate)
{
    Params p = makeParams(m.L, m.R, plane, 4);
    // Start a little away from the true unknowns.
    std::vector<double> t = trueT;
    for (double &v : t) v *= 1.05;
    double F = -1;
    ASSERT_EQ(1, afsslice::IsGood(x0, y0, p.k, p.n, t.data(), &p.N, &p.u, p.ui.data(), p.ur.data(), 0, &F));
    EXPECT_LE(F, 1e-9);
    // The point was stored in space and lies on the plane.
    const double *s = p.scalars();
    const double P[3] = {s[afsslice::kPointX], s[afsslice::kPointY], s[afsslice::kPointZ]};
    EXPECT_EQ(x0, P[0]);
    EXPECT_EQ(y0, P[1]);
    EXPECT_NEAR(plane[3], plane[0] * P[0] + plane[1] * P[1] + plane[2] * P[2], 1e-14);
    EXPECT_NEAR(z0, P[2], 1e-12);
    // The unknowns left in t make both factors nonnegative within the bound.
    EXPECT_GE(smallestRelative(m, transformation(P, t.data())), -1e-12 - std::sqrt(20 * 1e-10));
}

TEST_F(ModelPoint, OriginIsInsideTheInnerBoundAndNotInTheAFS)
{
    // At (0, 0, 0) the first row of A is the first right singular vector, a
    // mixture of all four spectra: no nonnegative factorisation has it.
    for (int type : {2, 4}) {
        Params p = makeParams(m.L, m.R, plane, type);
        std::vector<double> t = trueT;
        double F = -1;
        const int r = afsslice::IsGood(0.0, 0.0, p.k, p.n, t.data(), &p.N, &p.u, p.ui.data(), p.ur.data(),
                                       type == 2 ? 1 : 0, &F);
        EXPECT_EQ(type == 2 ? 1 : 0, r) << "type " << type;
        EXPECT_GT(F, 1e-9);
    }
    // The true point is outside the inner bound.
    Params p = makeParams(m.L, m.R, plane, 2);
    std::vector<double> t = trueT;
    double F = -1;
    EXPECT_EQ(0, afsslice::IsGood(x0, y0, p.k, p.n, t.data(), &p.N, &p.u, p.ui.data(), p.ur.data(), 0, &F));
}

}  // namespace

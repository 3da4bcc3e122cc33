// Plane configuration, free and dependent coordinates, the residual
// functions and the 4 x 4 pseudo-inverse.
#include <gtest/gtest.h>

#include <cmath>

#include "IsGood.h"
#include "SliceIsGood.h"
#include "slice_support.h"

using namespace slicetest;

namespace {

struct PlaneCase {
    std::vector<double> plane;
    int cfg[3];
    double reduced[2];  // the start point (1, 2, 3) reduced to its free coordinates
};

TEST(SlicePlane, ConfigurationTable)
{
    const PlaneCase cases[] = {
        {{0, 2, 1, 1}, {0, 2, 1}, {1, 3}},  // |b| largest: y dependent
        {{1, 1, 0.5, 1}, {0, 1, 2}, {1, 2}},  // tie of |a| and |b|: z dependent
        {{3, 1, 1, 1}, {1, 2, 0}, {2, 3}},  // |a| largest: x dependent
        {{-3, 1, 2, 1}, {1, 2, 0}, {2, 3}},  // magnitudes decide
        {{1, 1, 1, 1}, {0, 1, 2}, {1, 2}},  // all equal
        // |a| = |b| and c = 0: z cannot be solved, x is dependent instead
        {{1, -1, 0, 2}, {1, 2, 0}, {2, 3}},
    };
    for (const auto &c : cases) {
        int cfg[3] = {-1, -1, -1};
        ASSERT_EQ(1, afsslice::planeConfiguration(c.plane.data(), cfg));
        EXPECT_EQ(c.cfg[0], cfg[0]);
        EXPECT_EQ(c.cfg[1], cfg[1]);
        EXPECT_EQ(c.cfg[2], cfg[2]);
        double P[3] = {1, 2, 3};
        afsslice::reduceToFree(cfg, P);
        EXPECT_EQ(c.reduced[0], P[0]);
        EXPECT_EQ(c.reduced[1], P[1]);
        // The point in space lies on the plane and keeps its free coordinates.
        double S[3];
        afsslice::spacePoint(cfg, c.plane.data(), 0.3, -0.7, S);
        EXPECT_EQ(0.3, S[cfg[0]]);
        EXPECT_EQ(-0.7, S[cfg[1]]);
        EXPECT_NEAR(c.plane[3], c.plane[0] * S[0] + c.plane[1] * S[1] + c.plane[2] * S[2], 1e-14);
    }
}

TEST(SlicePlane, NoPlaneIsRejected)
{
    int cfg[3];
    const double zero[4] = {0, 0, 0, 1};
    const double nan[4] = {1, NAN, 0, 1};
    const double inf[4] = {1, 0, 0, INFINITY};
    EXPECT_EQ(0, afsslice::planeConfiguration(zero, cfg));
    EXPECT_EQ(0, afsslice::planeConfiguration(nan, cfg));
    EXPECT_EQ(0, afsslice::planeConfiguration(inf, cfg));
}

// T = [[1,0,0,0],[1,1,0,0],[1,0,1,0],[1,0,0,1]] has the inverse
// [[1,0,0,0],[-1,1,0,0],[-1,0,1,0],[-1,0,0,1]], so C = L T^-1 has the rows
// (l0 - l1 - l2 - l3, l1, l2, l3) and rows 1..3 of A = T R are R0 + R1,
// R0 + R2, R0 + R3: the residuals below are computed by hand.
const double kUnitT[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
const Mat kR = {{1, 1, 1}, {0, 1, -2}, {1, 0, 0}, {0, 0, -3}};
const std::vector<double> kPlaneZ0 = {0, 0, 1, 0};  // z = 0, free x and y

TEST(SliceOptimMS, HandComputedResiduals)
{
    // C rows (1, 1, 1, 1) and (2, 0, 1, -1); A rows 1..3: (1, 2, -1), (2, 1, 1),
    // (1, 1, -2).
    Params p = makeParams({{4, 1, 1, 1}, {2, 0, 1, -1}}, kR, kPlaneZ0, 4);
    double *s = p.scalars();
    s[afsslice::kPointX] = s[afsslice::kPointY] = s[afsslice::kPointZ] = 0.0;
    std::vector<double> r(static_cast<std::size_t>(p.N), -7.0);
    std::vector<double> t(kUnitT, kUnitT + 9);
    int nf = 1, u = 9;
    afsslice::optimMS(&p.N, &u, t.data(), &nf, r.data(), p.ui.data(), p.ur.data(), dummy);
    std::vector<double> expect(static_cast<std::size_t>(p.N), 0.0);
    expect[7] = -1 + 1e-12;  // C(1, 3) = -1, column maximum 1
    expect[8 + 6] = -0.5 + 1e-12;  // A(1, 2) = -1, row maximum 2
    expect[8 + 6 + 2] = -2 + 1e-12;  // A(3, 2) = -2, row maximum 1
    for (int i = 0; i < p.N; ++i) EXPECT_NEAR(expect[i], r[i], 1e-15) << "residual " << i;
}

TEST(SliceOptimMS, NegativeColumnIsScaledByTheFloor)
{
    // Column 3 of C is (-1, -2): its largest entry is negative, so it is
    // divided by 1e-10.
    Params p = makeParams({{4, 1, 1, -1}, {2, 0, 1, -2}}, kR, kPlaneZ0, 4);
    std::vector<double> r(static_cast<std::size_t>(p.N));
    std::vector<double> t(kUnitT, kUnitT + 9);
    int nf = 1, u = 9;
    afsslice::optimMS(&p.N, &u, t.data(), &nf, r.data(), p.ui.data(), p.ur.data(), dummy);
    EXPECT_NEAR(-1e10, r[3], 1e-3);
    EXPECT_NEAR(-2e10, r[7], 1e-3);
    EXPECT_EQ(0.0, r[0]);
    EXPECT_EQ(0.0, r[4]);
}

TEST(SliceOptimMS, ExactFactorisationGivesZeroAndTheModelsTruePointToo)
{
    // The model's true T: C and A are nonnegative (0.1 added), T regular.
    const Model m = makeModel();
    Params p = makeParams(m.L, m.R, {0, 0, 1, m.T[0][3]}, 4);
    double *s = p.scalars();
    s[afsslice::kPointX] = m.T[0][1];
    s[afsslice::kPointY] = m.T[0][2];
    s[afsslice::kPointZ] = m.T[0][3];
    double t[9];
    for (int c = 1, q = 0; c < 4; ++c)
        for (int i = 1; i < 4; ++i) t[q++] = m.T[i][c];
    std::vector<double> r(static_cast<std::size_t>(p.N));
    int nf = 1, u = 9;
    afsslice::optimMS(&p.N, &u, t, &nf, r.data(), p.ui.data(), p.ur.data(), dummy);
    for (int i = 0; i < p.N; ++i) EXPECT_NEAR(0.0, r[i], 1e-12) << "residual " << i;
    EXPECT_GT(smallestRelative(m, m.T), 0.0);
}

TEST(SliceOptimMS, SingularAndInfiniteUnknowns)
{
    InFolder here;  // a failed decomposition is logged into wrap/
    Params p = makeParams({{4, 1, 1, 1}, {2, 0, 1, -1}}, kR, kPlaneZ0, 4);
    std::vector<double> r(static_cast<std::size_t>(p.N));
    int nf = 1, u = 9;

    // Rows 1 and 2 of T equal: the pseudo-inverse exists, the identity
    // residuals are far from 0.
    double singular[9] = {1, 1, 0, 0, 0, 0, 0, 0, 1};
    afsslice::optimMS(&p.N, &u, singular, &nf, r.data(), p.ui.data(), p.ur.data(), dummy);
    double off = 0.0;
    for (int i = 0; i < 16; ++i) {
        ASSERT_TRUE(std::isfinite(r[17 + i]));
        off += r[17 + i] * r[17 + i];
    }
    EXPECT_GT(off, 0.1);

    double infinite[9] = {INFINITY, 0, 0, 0, 1, 0, 0, 0, 1};
    afsslice::optimMS(&p.N, &u, infinite, &nf, r.data(), p.ui.data(), p.ur.data(), dummy);
    for (int i = 0; i < p.N; ++i) EXPECT_TRUE(std::isfinite(r[i])) << "residual " << i;
    for (int i = 0; i < 8; ++i) EXPECT_EQ(100.0, r[i]);  // C reaches T^-1
    for (int i = 17; i < 33; ++i) EXPECT_EQ(100.0, r[i]);  // so does S T - I
    EXPECT_EQ(0.0, r[8 + 1]);  // row 2 of A does not contain the infinite entry
}

TEST(SliceOptimLine, LayoutAndLineResiduals)
{
    Params p = makeParams({{4, 1, 1, 1}, {2, 0, 1, -1}}, kR, kPlaneZ0, 4);
    lineParameters lp;
    afsslice::sliceLineLayout.build(p.k, p.n, p.u, p.ui.data(), p.ur.data(), lp);
    ASSERT_EQ(p.J() + 18, lp.N);
    ASSERT_EQ(11, lp.p);
    EXPECT_EQ(9, lp.ui[4]);
    EXPECT_EQ(4, p.ui[4]);  // the caller's type is untouched
    for (int i = 9; i < 12; ++i) EXPECT_EQ(p.ui[i], lp.ui[i]);
    for (int i = 0; i < p.J() + 10; ++i) EXPECT_EQ(p.ur[i], lp.ur[i]);
    lp.ur[lp.base] = 0.5;  // target distance
    lp.ur[lp.base + 1] = 0.1;  // start point (0.1, 0)
    lp.ur[lp.base + 2] = 0.0;
    lp.ur[lp.base + 3] = 1.0;  // side direction (1, 0)
    lp.ur[lp.base + 4] = 0.0;

    double x[11] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0.0, 0.0};  // the point (0, 0, 0)
    std::vector<double> r(static_cast<std::size_t>(lp.N), -7.0);
    int nf = 1;
    afsslice::optimLine(&lp.N, &lp.p, x, &nf, r.data(), lp.ui.data(), lp.ur.data(), dummy);
    std::vector<double> expect(static_cast<std::size_t>(lp.N), 0.0);
    expect[7] = -1 + 1e-12;
    // A block over all four rows, r[8 + 4j + i]: row 0 = R0 >= 0.
    expect[8 + 8 + 1] = -0.5 + 1e-12;
    expect[8 + 8 + 3] = -2 + 1e-12;
    expect[p.J() + 16] = 0.5 - 0.1;  // distance residual
    expect[p.J() + 17] = -0.1;  // side residual: behind the start point
    for (int i = 0; i < lp.N; ++i) EXPECT_NEAR(expect[i], r[i], 1e-15) << "residual " << i;
}

TEST(SlicePinv4, InverseAndMoorePenrose)
{
    InFolder here;
    const double T[16] = {1, 0.3, -0.2, 0.5, 1, 2, 0.1, -0.4, 1, -1, 1.5, 0.2, 1, 0.7, -0.8, 3};
    double S[16];
    afsslice::pinv4(T, S);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            double v = 0;
            for (int m = 0; m < 4; ++m) v += S[4 * i + m] * T[4 * m + j];
            EXPECT_NEAR(i == j ? 1.0 : 0.0, v, 1e-13);
        }
    // Rows 1 and 2 equal: the Moore-Penrose conditions T S T = T, S T S = S.
    const double Q[16] = {1, 0.3, -0.2, 0.5, 1, 2, 0.1, -0.4, 1, 2, 0.1, -0.4, 1, 0.7, -0.8, 3};
    afsslice::pinv4(Q, S);
    auto mul = [](const double *A, const double *B, double *C) {
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j) {
                C[4 * i + j] = 0;
                for (int m = 0; m < 4; ++m) C[4 * i + j] += A[4 * i + m] * B[4 * m + j];
            }
    };
    double QS[16], QSQ[16], SQ[16], SQS[16];
    mul(Q, S, QS);
    mul(QS, Q, QSQ);
    mul(S, Q, SQ);
    mul(SQ, S, SQS);
    for (int i = 0; i < 16; ++i) {
        EXPECT_NEAR(Q[i], QSQ[i], 1e-12);
        EXPECT_NEAR(S[i], SQS[i], 1e-12);
    }
}

}  // namespace

// Scalar and vector helpers: extremes, sorting, norms, products, geometry;
// the acceptance bound of the point tests.
#include <gtest/gtest.h>

#include "feasibility.h"
#include "mathtools.h"

#include <cmath>
#include <limits>
#include <vector>

namespace {

// Runs the small numeric helpers on inputs whose results can be worked out by hand, mostly with
// exact equality, and then the acceptance test for point values. Several outputs are preset to a
// value the helper should not return, so that an expectation tells a written result from an
// untouched one. Empty input is passed as null pointers with size zero or less. Matrices come from
// make or isMatrix and go back through clearMatrix with their row count, which the matrix itself
// does not carry.
const double kInf = std::numeric_limits<double>::infinity();

// Matrix from rows; released by the caller with clearMatrix.
Matrix make(const std::vector<std::vector<double>> &rows)
{
    // The first row sets the width for the whole matrix, so no later row may be shorter; no rows
    // at all gives a 0 x 0 matrix.
    const int cols = rows.empty() ? 0 : static_cast<int>(rows[0].size());
    Matrix M = isMatrix(static_cast<int>(rows.size()), cols);
    for (size_t i = 0; i < rows.size(); ++i)
        for (int j = 0; j < cols; ++j) M[i][j] = rows[i][j];
    return M;
}

TEST(Scalars, MinMaxModSign)
{
    EXPECT_EQ(doubabs(-2.5), 2.5);
    EXPECT_EQ(doubmin(2, 2), 2);
    EXPECT_EQ(doubmin(1, 3), 1);
    EXPECT_EQ(doubmin(3, 1), 1);
    EXPECT_EQ(doubmax(-1, 4), 4);
    EXPECT_EQ(doubmax(4, -1), 4);
    EXPECT_EQ(imin(5, 5), 5);
    EXPECT_EQ(imin(-3, 2), -3);
    EXPECT_EQ(imax(-2, -7), -2);
    EXPECT_EQ(imax(3, 9), 9);

    struct ModCase {
        int a, b, r;
    };
    // The result takes the range 0 to b-1 even for negative a, unlike C's % operator: -6 = -2*4 +
    // 2 gives 2, where -6 % 4 is -2.
    for (const ModCase &c :
         {ModCase{-6, 4, 2}, {8, 4, 0}, {-4, 4, 0}, {-1, 5, 4}, {7, 5, 2}, {0, 3, 0}, {-11, 5, 4}})
        EXPECT_EQ(mod(c.a, c.b), c.r) << c.a << " mod " << c.b;

    struct SignCase {
        double x;
        int s;
    };
    // The dividing point is 1e-20, not zero: only that exact value gives 0, anything larger gives
    // 1, and anything smaller gives -1. Hence 0.0 and even the positive 5e-21 count as negative.
    for (const SignCase &c : {SignCase{1e-20, 0},
                              {0.0, -1},
                              {1e-19, 1},
                              {-1e-30, -1},
                              {5e-21, -1},
                              {-3, -1},
                              {2e-20, 1},
                              {kInf, 1}})
        EXPECT_EQ(sign(c.x), c.s) << c.x;
}

TEST(Extremes, FirstOccurrenceAndSmallSizes)
{
    double a[] = {3, 1, 1, 2};
    double b[] = {5, 7, 7};
    double c[] = {-4, 3, 4};
    double one[] = {-6.5};
    int id = -9;
    EXPECT_EQ(MinVecId(a, 4, &id), 1);
    EXPECT_EQ(id, 1);
    // The value 7 stands at indices 1 and 2; the first one must be reported.
    EXPECT_EQ(MaxVecId(b, 3, &id), 7);
    EXPECT_EQ(id, 1);
    EXPECT_EQ(MinVec(a, 4), 1);
    EXPECT_EQ(MaxVec(b, 3), 7);
    EXPECT_EQ(min(a, 4, &id), 1);
    EXPECT_EQ(id, 1);
    EXPECT_EQ(max(c, 3, &id), 4);
    EXPECT_EQ(id, 2);
    // By magnitude -4 and 4 tie, so the first index, 0, wins, while the signed maximum just above
    // is at index 2. The value returned is the magnitude, not the signed entry.
    EXPECT_EQ(absmax(c, 3, &id), 4);
    EXPECT_EQ(id, 0);
    EXPECT_EQ(absmin(c, 3, &id), 3);
    EXPECT_EQ(id, 1);
    // Index 0 is the only valid answer for one element, so id is reset before each call to prove
    // that 0 was really written.
    id = -9;
    EXPECT_EQ(MinVecId(one, 1, &id), -6.5);
    EXPECT_EQ(id, 0);
    id = -9;
    EXPECT_EQ(MaxVecId(one, 1, &id), -6.5);
    EXPECT_EQ(id, 0);
    id = -9;
    EXPECT_EQ(absmin(one, 1, &id), 6.5);
    EXPECT_EQ(id, 0);
    EXPECT_EQ(MinVec(one, 1), -6.5);
    EXPECT_EQ(MaxVec(one, 1), -6.5);
}

TEST(Extremes, EmptyVectorsAreNeverRead)
{
    // A null array shows any read of an empty vector.
    for (int n : {0, -3}) {
        // The two families differ on empty input: MinVecId and MaxVecId set the index to 0, while
        // min, max, absmin and absmax leave it alone. The value 42 makes both behaviours visible,
        // and callers of the second family must not use an index they did not set.
        int id = 42;
        EXPECT_EQ(MinVec(nullptr, n), 0.0);
        EXPECT_EQ(MaxVec(nullptr, n), 0.0);
        EXPECT_EQ(MinVecId(nullptr, n, &id), 0.0);
        EXPECT_EQ(id, 0);
        id = 42;
        EXPECT_EQ(MaxVecId(nullptr, n, &id), 0.0);
        EXPECT_EQ(id, 0);
        id = 42;
        EXPECT_EQ(min(nullptr, n, &id), 0.0);
        EXPECT_EQ(id, 42);
        EXPECT_EQ(max(nullptr, n, &id), 0.0);
        EXPECT_EQ(id, 42);
        EXPECT_EQ(absmin(nullptr, n, &id), 0.0);
        EXPECT_EQ(id, 42);
        EXPECT_EQ(absmax(nullptr, n, &id), 0.0);
        EXPECT_EQ(id, 42);
        EXPECT_EQ(norm(nullptr, n, 2), 0.0);
        EXPECT_EQ(norm(nullptr, n, kInf), 0.0);
        EXPECT_EQ(longnorm(nullptr, n, kInf), 0.0L);
        EXPECT_EQ(Skalarprod(n, nullptr, nullptr), 0.0);
    }
}

TEST(Sorting, StableAscendingWithCarriedIndex)
{
    double v[] = {3, 1, 2, 1};
    int id[] = {0, 1, 2, 3};
    // The two equal values 1 start at indices 1 and 3 and must keep that order, so the carried
    // index begins 1, 3.
    bubblesort(v, id, 4);
    EXPECT_EQ(std::vector<double>(v, v + 4), (std::vector<double>{1, 1, 2, 3}));
    EXPECT_EQ(std::vector<int>(id, id + 4), (std::vector<int>{1, 3, 2, 0}));

    double w[] = {5, 4, 3, 2, 1, 0, -1, 2};
    int wid[] = {0, 1, 2, 3, 4, 5, 6, 7};
    bubblesort(w, wid, 8);
    EXPECT_EQ(std::vector<double>(w, w + 8), (std::vector<double>{-1, 0, 1, 2, 2, 3, 4, 5}));
    EXPECT_EQ(std::vector<int>(wid, wid + 8), (std::vector<int>{6, 5, 4, 3, 7, 2, 1, 0}));

    int k[] = {4, -2, 9, 0, -2};
    bubblesorti(k, 5);
    EXPECT_EQ(std::vector<int>(k, k + 5), (std::vector<int>{-2, -2, 0, 4, 9}));
    bubblesort(nullptr, nullptr, 0);
    bubblesorti(nullptr, 0);
}

TEST(Norms, PNormsInDoubleAndExtended)
{
    double v[] = {3, -4};
    struct Case {
        double p, value;
    };
    // For p = 3 the sum is 27 + 64 = 91, hence the cube root. A tiny or negative p has no usable
    // root and is expected to give 0.
    for (const Case &c : {Case{2, 5}, {1, 7}, {kInf, 4}, {1e-16, 0}, {-1, 0}, {3, std::cbrt(91.0)}}) {
        EXPECT_NEAR(norm(v, 2, c.p), c.value, 1e-14) << c.p;
        EXPECT_NEAR(static_cast<double>(longnorm(v, 2, c.p)), c.value, 1e-14) << c.p;
    }
    double one[] = {-2};
    EXPECT_EQ(norm(one, 1, kInf), 2);
    // the extended sum keeps what the double sum loses
    double w[] = {1, 1e-17, 1e-17, 1e-17, 1e-17};
    // Each 1e-17 is below half the spacing of doubles near 1, about 1.1e-16, so adding it to 1
    // changes nothing. The 1 has to come first: the small terms would otherwise add up among
    // themselves. The next check needs a long double wider than double.
    EXPECT_EQ(norm(w, 5, 1), 1.0);
    EXPECT_GT(longnorm(w, 5, 1), 1.0L);
}

TEST(Products, AgainstHandComputedValues)
{
    Matrix A = make({{1, 2, 3}, {4, 5, 6}});  // 2 x 3
    Matrix B = make({{1, 0}, {0, 1}, {2, -1}});  // 3 x 2
    double x3[] = {1, -1, 2};
    double x2[] = {2, -3};
    double y3[3], y2[2];
    EXPECT_EQ(Skalarprod(3, x3, x3), 6);
    // First entry: 1*1 + 2*(-1) + 3*2 = 5.
    MatVek(2, 3, A, x3, y2);
    EXPECT_EQ(y2[0], 5);
    EXPECT_EQ(y2[1], 11);
    // Here the vector multiplies from the left, so its length is the row count: 2*1 - 3*4 = -10.
    VekMat(2, 3, x2, A, y3);
    EXPECT_EQ(y3[0], -10);
    EXPECT_EQ(y3[1], -11);
    EXPECT_EQ(y3[2], -12);
    Matrix C = isMatrix(2, 2);
    // The sizes are rows of A, the shared inner size, then columns of B. C[0][0] = 1*1 + 2*0 + 3*2
    // = 7.
    MatMat(2, 3, 2, A, B, C);
    EXPECT_EQ(C[0][0], 7);
    EXPECT_EQ(C[0][1], -1);
    EXPECT_EQ(C[1][0], 16);
    EXPECT_EQ(C[1][1], -1);
    Matrix T = isMatrix(3, 2);
    transpose(2, 3, A, T);
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 3; ++j) EXPECT_EQ(T[j][i], A[i][j]);
    clearMatrix(A, 2);
    clearMatrix(B, 3);
    clearMatrix(C, 2);
    clearMatrix(T, 3);
}

TEST(Products, EmptyInnerSizeWritesZeros)
{
    Matrix M = isMatrix(3, 3);  // rows exist; no element may be read
    // The nines show that an empty sum is stored as 0 rather than the output being skipped.
    double y[3] = {9, 9, 9};
    VekMat(0, 3, nullptr, M, y);
    for (double e : y) EXPECT_EQ(e, 0.0);
    double z[3] = {9, 9, 9};
    MatVek(3, 0, M, nullptr, z);
    for (double e : z) EXPECT_EQ(e, 0.0);
    Matrix C = isMatrix(2, 2);
    C[0][0] = C[0][1] = C[1][0] = C[1][1] = 9;
    MatMat(2, 0, 2, M, nullptr, C);
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j) EXPECT_EQ(C[i][j], 0.0);
    clearMatrix(M, 3);
    clearMatrix(C, 2);
}

TEST(Geometry, Rank3Cases)
{
    struct Case {
        std::vector<std::vector<double>> rows;
        int cols, expect;
    };
    // The expected value is a yes or no, not a rank: 1 if three independent directions are found,
    // else 0. With cols = 2 even the unit vectors give 0.
    const Case cases[] = {
        {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, 3, 1},
        {{{1, 0, 1}, {0, 1, 1}, {1, 1, 2}}, 3, 0},
        {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, 2, 0},
        {{{1, 2, 3}, {2, 4, 6}, {0, 1, 5}, {1, 1, 1}}, 3, 1},  // first pair dependent
        // consecutive pairs all dependent in (x, y): 0 although the rows span space
        {{{1, 0, 0}, {2, 0, 1}, {0, 0, 0}, {0, 1, 0}}, 3, 0},
        {{{1, 2, 3}}, 3, 0},
        {{{1, 0, 5}, {0, 1, 7}}, 3, 0},
    };
    for (const Case &c : cases) {
        Matrix V = make(c.rows);
        EXPECT_EQ(rank3(static_cast<int>(c.rows.size()), c.cols, V), c.expect);
        clearMatrix(V, static_cast<int>(c.rows.size()));
    }
}

TEST(Geometry, MaxWinIdPicksEdgeWithLargestEndAngles)
{
    // All four corners are right angles, so every edge ties; the expectations fix the choice at
    // edge 1 and the value at acos(-1e-14), about 1e-14 above pi/2. The 1e-15 tolerance is tight
    // enough to tell the two apart.
    Matrix sq = make({{0, 0}, {1, 0}, {1, 1}, {0, 1}});
    int id = -1;
    const double a = MaxWinId(sq, 4, &id);
    EXPECT_EQ(id, 1);
    EXPECT_NEAR(a, std::acos(-1e-14), 1e-15);
    EXPECT_NEAR(a, M_PI / 2, 1e-13);
    clearMatrix(sq, 4);

    // Pentagon (0,0) (4,0) (4,3) (2,4) (0,3): angles between consecutive
    // edges are 90 deg at vertices 0 and 1, acos(1/sqrt5) at 2 and 4 and
    // acos(0.6) at 3. Edge 0 has 90 deg at both ends and wins as k = 5.
    Matrix P = make({{0, 0}, {4, 0}, {4, 3}, {2, 4}, {0, 3}});
    EXPECT_NEAR(MaxWinId(P, 5, &id), M_PI / 2, 1e-13);
    EXPECT_EQ(id, 0);
    // Vertex 0 moved to (1, -2): the angles become 56.3, 63.4, 53.1, 74.7
    // and 112.4 deg at vertices 1, 2, 3, 4, 0, so edge 4 scores 74.7 deg.
    P[0][0] = 1;
    P[0][1] = -2;
    // An edge scores the smaller of its two end angles. Edge 4 joins vertices 4 and 0, so it gets
    // min(74.7, 112.4) = 74.7, while edge 0 falls to 56.3.
    EXPECT_NEAR(MaxWinId(P, 5, &id), 74.74488129694281 * M_PI / 180, 1e-12);
    EXPECT_EQ(id, 4);
    clearMatrix(P, 5);

    id = 7;
    EXPECT_EQ(MaxWinId(nullptr, 0, &id), 0.0);
    EXPECT_EQ(id, 0);
}

}  // namespace

TEST(Feasibility, BothBoundsAreInclusiveAndANonFiniteValueNeverReachesThem)
{
    const double fp = 1e-10, nan = std::numeric_limits<double>::quiet_NaN();
    // With fp = 1e-10 the bound is ten times fp and the retry bound nine times; both must equal
    // the literals to the last bit.
    EXPECT_EQ(1e-9, feasibility::bound(fp));
    EXPECT_EQ(9e-10, feasibility::retryBound(fp));
    struct Case {
        double F;
        bool reached, missed;
    } cases[] = {
        {0.0, true, false},  {5e-10, true, false}, {1e-9, true, true}, {1.0000001e-9, false, true},
        {1e30, false, true}, {kInf, false, true},  {nan, false, true}, {-kInf, false, true},
    };
    // The two predicates are not opposites: at 1e-9 both hold. The non-finite rows matter because
    // NaN fails every ordered comparison and -inf lies below any bound, so a plain comparison with
    // the bound would not give the expected pairs.
    for (const auto &c : cases) {
        EXPECT_EQ(c.reached, feasibility::reached(c.F, fp)) << c.F;
        EXPECT_EQ(c.missed, feasibility::missed(c.F, fp)) << c.F;
    }
}

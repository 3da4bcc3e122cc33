// LAPACK wrappers: SVD, pseudo-inverse, rank, linear solve, least squares.
#include <gtest/gtest.h>

#include "e2e.h"
#include "mathtools.h"

#include <cmath>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using Rows = std::vector<std::vector<double>>;

// Checks the LAPACK-based routines by properties that any correct result must have, such as
// reconstruction, orthogonality and the Moore-Penrose conditions, and by small cases solved by
// hand. Mat owns a toolkit matrix for the length of a scope and hands its raw pointer M to the
// routines, which take the sizes separately. Tests in the LinearAlgebra fixture each run in their
// own folder and fail if a warning log appears there. The non-finite test stands outside the
// fixture because it expects that log and compares its whole text.
struct Mat {
    int rows, cols;
    Matrix M;
    Mat(int r, int c) : rows(r), cols(c), M(isMatrix(r, c)) {}
    // Delegates to the sizing constructor, so M exists before the body copies into it. The first
    // row sets the width and no later row may be shorter.
    explicit Mat(const Rows &data)
        : Mat(static_cast<int>(data.size()), data.empty() ? 0 : static_cast<int>(data[0].size()))
    {
        for (int i = 0; i < rows; ++i)
            for (int j = 0; j < cols; ++j) M[i][j] = data[i][j];
    }
    // The row count must still be the one used for allocation, so rows may not be changed during
    // the object's life.
    ~Mat() { clearMatrix(M, rows); }
    // A copy would hold the same M and free it a second time, so copying is ruled out.
    Mat(const Mat &) = delete;
    Mat &operator=(const Mat &) = delete;
    double *operator[](int i) const { return M[i]; }
};

// Returns a heap object the caller owns, since Mat cannot be copied or moved out; callers put it
// in a unique_ptr. A.cols must equal B.rows.
Mat *product(const Mat &A, const Mat &B)
{
    Mat *C = new Mat(A.rows, B.cols);
    MatMat(A.rows, A.cols, B.cols, A.M, B.M, C->M);
    return C;
}

// Largest absolute difference of entries. The loops use A's sizes, so B must be at least as large;
// an empty A gives 0.
double maxDiff(const Mat &A, const Mat &B)
{
    double d = 0;
    for (int i = 0; i < A.rows; ++i)
        for (int j = 0; j < A.cols; ++j) d = std::fmax(d, std::fabs(A[i][j] - B[i][j]));
    return d;
}

// Fills row by row from a fixed seed, so a failing case can be repeated with the same matrix.
void fillRandom(Mat &A, unsigned seed)
{
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    for (int i = 0; i < A.rows; ++i)
        for (int j = 0; j < A.cols; ++j) A[i][j] = u(gen);
}

// The wrappers log to wrap/AFScomputation.log; run each test in a fresh
// working folder so that the log can be checked.
class LinearAlgebra : public ::testing::Test {
protected:
    // The member w is still alive here, as members are destroyed only after TearDown, so the log
    // is looked up before the folder object goes away. If a log exists its text becomes the
    // failure message.
    void TearDown() override
    {
        EXPECT_FALSE(w.exists("wrap/AFScomputation.log")) << w.read("wrap/AFScomputation.log");
    }
    e2e::InFolder w;
};

// The four Moore-Penrose conditions: AXA = A, XAX = X, (AX)^T = AX, (XA)^T = XA.
void expectMoorePenrose(const Mat &A, const Mat &X, double tol)
{
    // AX and XA are each needed twice, for the symmetry checks and as the first factor of a triple
    // product. They are square with different sizes, m x m and n x n, hence the two separate loops
    // below.
    std::unique_ptr<Mat> AX(product(A, X)), XA(product(X, A));
    std::unique_ptr<Mat> AXA(product(*AX, A)), XAX(product(*XA, X));
    EXPECT_LT(maxDiff(*AXA, A), tol);
    EXPECT_LT(maxDiff(*XAX, X), tol);
    for (int i = 0; i < AX->rows; ++i)
        for (int j = 0; j < AX->cols; ++j) EXPECT_NEAR((*AX)[i][j], (*AX)[j][i], tol);
    for (int i = 0; i < XA->rows; ++i)
        for (int j = 0; j < XA->cols; ++j) EXPECT_NEAR((*XA)[i][j], (*XA)[j][i], tol);
}

TEST_F(LinearAlgebra, PinvMoorePenroseOnFullRankShapes)
{
    struct Shape {
        int m, n;
    };
    for (const Shape &s : {Shape{4, 4}, {3, 5}, {5, 3}, {1, 4}, {6, 1}, {9, 9}}) {
        // The pseudo-inverse of an m x n matrix is n x m, so X has the sizes swapped.
        Mat A(s.m, s.n), X(s.n, s.m);
        fillRandom(A, 17 + s.m * 10 + s.n);
        pinv(A.M, s.m, s.n, X.M);
        SCOPED_TRACE(std::to_string(s.m) + "x" + std::to_string(s.n));
        expectMoorePenrose(A, X, 1e-10);
    }
    // exactly singular (diagonal) matrices
    Mat D({{2, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, -3, 0}});
    // For a diagonal matrix the pseudo-inverse has the transposed shape, with each nonzero entry
    // inverted and zeros kept: 2 gives 0.5, 0 stays 0 and -3 gives -1/3.
    Mat XD(4, 3);
    pinv(D.M, 3, 4, XD.M);
    expectMoorePenrose(D, XD, 1e-14);
    EXPECT_EQ(XD[0][0], 0.5);
    EXPECT_EQ(XD[1][1], 0.0);
    EXPECT_NEAR(XD[2][2], -1.0 / 3, 1e-16);
}

TEST_F(LinearAlgebra, PinvEdgeCases)
{
    {
        Mat I({{1, 0}, {0, 1}}), X(2, 2);
        pinv(I.M, 2, 2, X.M);
        EXPECT_LT(maxDiff(X, I), 1e-15);
    }
    {
        Mat A({{1, 0}, {0, 1e-20}}), X(2, 2);  // relative threshold 1e-16
        pinv(A.M, 2, 2, X.M);
        EXPECT_NEAR(X[0][0], 1, 1e-15);
        EXPECT_EQ(X[1][1], 0);
        EXPECT_EQ(X[0][1], 0);
    }
    {
        Mat Z(3, 3), X(3, 3);
        // A stale value in the output shows that pinv overwrites X even when no singular value
        // survives the cut.
        X[1][1] = 5;
        pinv(Z.M, 3, 3, X.M);
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) EXPECT_EQ(X[i][j], 0.0);
    }
    {
        Mat A(Rows{{4}}), X(1, 1);
        pinv(A.M, 1, 1, X.M);
        EXPECT_DOUBLE_EQ(X[0][0], 0.25);
        // A single value has ratio 1 to the largest, so no relative cut could remove it; it is the
        // absolute limit of 1e-300 that turns 1e-301 into 0 instead of 1e301.
        Mat B(Rows{{1e-301}});
        pinv(B.M, 1, 1, X.M);
        EXPECT_EQ(X[0][0], 0.0);
    }
    {
        // m > n: the transpose of the pseudo-inverse of the transpose
        Mat A({{1, 2}, {3, 4}, {5, 7}}), At(2, 3), X(2, 3), Y(3, 2);
        transpose(3, 2, A.M, At.M);
        pinv(A.M, 3, 2, X.M);
        pinv(At.M, 2, 3, Y.M);
        for (int i = 0; i < 2; ++i)
            for (int j = 0; j < 3; ++j) EXPECT_NEAR(X[i][j], Y[j][i], 1e-14);
        std::unique_ptr<Mat> AX(product(A, X)), AXA(product(*AX, A));
        EXPECT_LT(maxDiff(*AXA, A), 1e-13);
    }
    {
        Mat A(0, 3), X(3, 0);  // empty: returns at once
        pinv(A.M, 0, 3, X.M);
        pinv(X.M, 3, 0, A.M);
    }
}

// Diagonal matrices have exact singular values |d|, so the cuts can be
// checked at their boundaries: the largest value is cut absolutely (at
// 1e-300), every other one relative to it (strictly above 1e-16).
TEST_F(LinearAlgebra, PinvCutsOnDiagonalMatrices)
{
    struct Case {
        double d0, d1, x0, x1;
    };
    const Case cases[] = {
        {1, 2e-16, 1, 1 / 2e-16},  // just above the relative cut
        {1, 1e-16, 1, 0},  // on it: cut (strict test)
        {2, 2e-16, 0.5, 0},
        {1e-20, 1e-30, 1e20, 1e30},  // relative, not absolute: tiny values stay
        {-3, 0, -1.0 / 3, 0},
        {2e-16, 1, 1 / 2e-16, 1},  // the larger value sets the scale wherever it stands
        {1e-16, 1, 0, 1},
    };
    for (const Case &c : cases) {
        Mat A({{c.d0, 0}, {0, c.d1}}), X(2, 2);
        pinv(A.M, 2, 2, X.M);
        SCOPED_TRACE(std::to_string(c.d0) + " " + std::to_string(c.d1));
        // The tolerance scales with the expected value: for 1/2e-16 = 5e15 it is 5, and for an
        // expected 0 it is 0, so a value that was cut must be exactly zero.
        EXPECT_NEAR(X[0][0], c.x0, 1e-15 * std::fabs(c.x0));
        EXPECT_NEAR(X[1][1], c.x1, 1e-15 * std::fabs(c.x1));
        EXPECT_EQ(X[0][1], 0.0);
        EXPECT_EQ(X[1][0], 0.0);
    }
    // Just above the absolute limit the value is inverted as usual: 1/2e-300 = 5e299, and 1e285
    // allows a relative error of 2e-14.
    Mat B(Rows{{2e-300}}), X(1, 1);
    pinv(B.M, 1, 1, X.M);
    EXPECT_NEAR(X[0][0], 5e299, 1e285);

    // rank: strictly above 1e-14 of the largest value
    Mat R1({{1, 0}, {0, 1e-14}}), R2({{1, 0}, {0, 2e-14}}), R3({{1e-14, 0}, {0, 1}});
    EXPECT_EQ(rank(2, 2, R1.M), 1);
    EXPECT_EQ(rank(2, 2, R2.M), 2);
    EXPECT_EQ(rank(2, 2, R3.M), 1);
}

TEST_F(LinearAlgebra, SvdReconstructsWithOrthogonalFactors)
{
    struct Shape {
        int m, n;
    };
    for (const Shape &s : {Shape{3, 3}, {5, 2}, {2, 6}}) {
        // U and V are full square matrices even when A is not, so U needs m x m and V needs n x n
        // entries.
        Mat A(s.m, s.n), U(s.m, s.m), V(s.n, s.n);
        fillRandom(A, 3 + s.m + 7 * s.n);
        const int k = std::min(s.m, s.n);
        // One extra element holds -1, which no singular value can be, to reveal a write past the
        // end.
        std::vector<double> sv(k + 1, -1.0);
        SVD(s.m, s.n, U.M, sv.data(), V.M, A.M, 1);
        EXPECT_EQ(sv[k], -1.0);  // only min(m, n) values written
        for (int i = 0; i + 1 < k; ++i) EXPECT_GE(sv[i], sv[i + 1]);
        // A = U diag(s) V^T
        for (int i = 0; i < s.m; ++i)
            for (int j = 0; j < s.n; ++j) {
                double sum = 0;
                // V holds the right singular vectors in its columns, not its rows, so the column
                // index l comes last in both U and V.
                for (int l = 0; l < k; ++l) sum += U[i][l] * sv[l] * V[j][l];
                EXPECT_NEAR(sum, A[i][j], 1e-13);
            }
        for (int i = 0; i < s.m; ++i)
            for (int j = 0; j < s.m; ++j) {
                double d = 0;
                // Dot product of columns i and j of U: 1 on the diagonal and 0 elsewhere if the
                // columns are orthonormal.
                for (int l = 0; l < s.m; ++l) d += U[l][i] * U[l][j];
                EXPECT_NEAR(d, i == j ? 1 : 0, 1e-13);
            }
        for (int i = 0; i < s.n; ++i)
            for (int j = 0; j < s.n; ++j) {
                double d = 0;
                for (int l = 0; l < s.n; ++l) d += V[l][i] * V[l][j];
                EXPECT_NEAR(d, i == j ? 1 : 0, 1e-13);
            }
    }
    // flag 0: singular values only, U and V zeroed
    Mat A({{3, 0}, {0, -4}}), U(2, 2), V(2, 2);
    U[0][1] = V[1][0] = 9;
    double sv[2];
    SVD(2, 2, U.M, sv, V.M, A.M, 0);
    // The values are magnitudes in descending order, so -4 comes first as 4, before 3.
    EXPECT_DOUBLE_EQ(sv[0], 4);
    EXPECT_DOUBLE_EQ(sv[1], 3);
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j) {
            EXPECT_EQ(U[i][j], 0.0);
            EXPECT_EQ(V[i][j], 0.0);
        }
    // empty sizes return at once with zero factors
    Mat E(0, 2), U0(0, 0), V2(2, 2);
    V2[0][0] = 7;
    SVD(0, 2, U0.M, nullptr, V2.M, E.M, 1);
    EXPECT_EQ(V2[0][0], 0.0);
}

TEST_F(LinearAlgebra, RankCounts)
{
    Mat A({{1, 2, 3}, {2, 4, 6}, {1, 0, 1}});
    // The second row is twice the first and the third is independent of it, which leaves rank 2.
    EXPECT_EQ(rank(3, 3, A.M), 2);
    Mat B({{1, 0}, {0, 1}, {1, 1}, {2, -1}});
    EXPECT_EQ(rank(4, 2, B.M), 2);
    Mat Bt(2, 4);
    transpose(4, 2, B.M, Bt.M);
    EXPECT_EQ(rank(2, 4, Bt.M), 2);
    Mat Z(3, 3);
    EXPECT_EQ(rank(3, 3, Z.M), 0);
    Mat D({{1, 0, 0}, {0, 0.6, 0}, {0, 0, 0.4}});
    // The singular values are 1, 0.6 and 0.4. A threshold of 0.5 keeps two of them; 0.6 keeps only
    // the 1, since a value equal to the threshold is not counted. As the largest is 1, these cases
    // do not tell a relative threshold from an absolute one.
    EXPECT_EQ(rankEps(3, 3, D.M, 0.5), 2);
    EXPECT_EQ(rankEps(3, 3, D.M, 0.6), 1);  // strict
    EXPECT_EQ(rankEps(3, 3, D.M, 0.0), 3);
    Mat E(0, 3);
    EXPECT_EQ(rank(0, 3, E.M), 0);
    // E has no rows although three are announced, so the routine has to return on the zero column
    // count before it touches a row.
    EXPECT_EQ(rank(3, 0, E.M), 0);
}

TEST_F(LinearAlgebra, LinearSolve)
{
    Mat A({{4, -2, 1}, {3, 6, -4}, {2, 1, 8}});
    double xTrue[] = {1, -2, 0.5};
    double b[3], x[3];
    MatVek(3, 3, A.M, xTrue, b);
    // LAPACK solvers overwrite the matrix and right-hand side they are given, so this copy and the
    // check of A below prove that the caller's data survive.
    const double bCopy[] = {b[0], b[1], b[2]};
    LinearSolve(3, A.M, x, b);
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(x[i], xTrue[i], 1e-14);
        EXPECT_EQ(b[i], bCopy[i]);
    }
    EXPECT_EQ(A[0][1], -2);  // input untouched
    // exactly singular: x receives b
    Mat S({{1, 2}, {2, 4}});
    double bs[] = {3, 5}, xs[2];
    // The second row is twice the first, and elimination meets an exact zero pivot. The fixture
    // also requires that this case writes no log.
    LinearSolve(2, S.M, xs, bs);
    EXPECT_EQ(xs[0], 3);
    EXPECT_EQ(xs[1], 5);
    LinearSolve(0, S.M, nullptr, nullptr);
}

TEST_F(LinearAlgebra, LeastSquaresSingleRightHandSide)
{
    {
        Mat A({{1, 0}, {0, 1}, {1, 1}});
        double b[] = {1, 1, 0}, x[2], r[3];
        // The normal equations are 2x + y = 1 and x + 2y = 1, so both unknowns are 1/3. The
        // residual b - Ax is then 1 - 1/3 = 2/3 twice and 0 - 2/3 in the last row.
        LeastSauqres(A.M, x, b, 3, 2, r);
        EXPECT_NEAR(x[0], 1.0 / 3, 1e-15);
        EXPECT_NEAR(x[1], 1.0 / 3, 1e-15);
        EXPECT_NEAR(r[0], 2.0 / 3, 1e-15);
        EXPECT_NEAR(r[1], 2.0 / 3, 1e-15);
        EXPECT_NEAR(r[2], -2.0 / 3, 1e-15);
    }
    {
        // A^T r = 0 and r = b - A x on a random overdetermined system
        Mat A(12, 4);
        fillRandom(A, 5);
        std::vector<double> b(12), x(4), r(12), atr(4);
        for (int i = 0; i < 12; ++i) b[i] = std::sin(i + 1.0);
        LeastSauqres(A.M, x.data(), b.data(), 12, 4, r.data());
        // Multiplying r from the left gives A^T r, which vanishes at a least-squares solution: the
        // residual is orthogonal to every column of A.
        VekMat(12, 4, r.data(), A.M, atr.data());
        for (double v : atr) EXPECT_NEAR(v, 0.0, 1e-13);
        for (int i = 0; i < 12; ++i) EXPECT_NEAR(r[i], b[i] - Skalarprod(4, A[i], x.data()), 1e-15);
    }
    {
        // m < n: the minimum-norm solution, x = pinv(A) b, and r = 0
        Mat A({{1, 2, 3}, {0, 1, -1}}), P(3, 2);
        double b[] = {6, 1}, x[3] = {9, 9, 9}, r[2];
        // There are more unknowns than equations, so x is longer than b and r, and many solutions
        // fit exactly. Comparing with pinv(A) b pins down the shortest one.
        LeastSauqres(A.M, x, b, 2, 3, r);
        pinv(A.M, 2, 3, P.M);
        for (int j = 0; j < 3; ++j) EXPECT_NEAR(x[j], P[j][0] * b[0] + P[j][1] * b[1], 1e-14);
        EXPECT_NEAR(r[0], 0, 1e-14);
        EXPECT_NEAR(r[1], 0, 1e-14);
    }
    {
        // empty sizes: x = 0 and r = b
        Mat A(3, 0);
        double b[] = {1, -2, 3}, r[3];
        // With no columns nothing can be fitted, so x may be null and the whole of b is left as
        // residual.
        LeastSauqres(A.M, nullptr, b, 3, 0, r);
        for (int i = 0; i < 3; ++i) EXPECT_EQ(r[i], b[i]);
        double x[2] = {5, 5};
        Mat B(0, 2);
        LeastSauqres(B.M, x, nullptr, 0, 2, nullptr);
        EXPECT_EQ(x[0], 0.0);
        EXPECT_EQ(x[1], 0.0);
    }
}

TEST_F(LinearAlgebra, LeastSquaresSeveralRightHandSides)
{
    {
        // exact quadratic fits: columns of B are polynomials in z
        const int m = 6;
        Mat A(m, 3), B(m, 2), X(3, 2);
        for (int i = 0; i < m; ++i) {
            // Six distinct points from 0 to 1 keep the columns 1, z and z*z independent, so the
            // coefficients are unique. The second column of B is linear, hence its expected third
            // coefficient of 0.
            const double z = i / 5.0;
            A[i][0] = 1;
            A[i][1] = z;
            A[i][2] = z * z;
            B[i][0] = 2 - z + 0.5 * z * z;
            B[i][1] = -1 + 3 * z;
        }
        LeastSauqresN(A.M, X.M, B.M, m, 3, 2);
        const double expect[3][2] = {{2, -1}, {-1, 3}, {0.5, 0}};
        for (int q = 0; q < 3; ++q)
            for (int r = 0; r < 2; ++r) EXPECT_NEAR(X[q][r], expect[q][r], 1e-13);
    }
    {
        // each column equals the single right-hand-side solution
        Mat A(7, 3), B(7, 4), X(3, 4);
        fillRandom(A, 11);
        fillRandom(B, 12);
        LeastSauqresN(A.M, X.M, B.M, 7, 3, 4);
        for (int c = 0; c < 4; ++c) {
            double b[7], x[3], r[7];
            for (int i = 0; i < 7; ++i) b[i] = B[i][c];
            // The single solver works on copies of one column at a time, so agreement also shows
            // that the columns do not mix in the joint solve.
            LeastSauqres(A.M, x, b, 7, 3, r);
            for (int j = 0; j < 3; ++j) EXPECT_NEAR(X[j][c], x[j], 1e-14);
        }
    }
    {
        // m < ncols: leading dimension max(m, ncols); minimum-norm solutions
        Mat A({{1, 2, 3}, {0, 1, -1}}), B({{6, 1}, {1, 0}}), X(3, 2), P(3, 2);
        // LAPACK returns the solutions in the array that held the right-hand sides, so with m = 2
        // and ncols = 3 that array needs three rows.
        LeastSauqresN(A.M, X.M, B.M, 2, 3, 2);
        pinv(A.M, 2, 3, P.M);
        for (int j = 0; j < 3; ++j)
            for (int c = 0; c < 2; ++c) EXPECT_NEAR(X[j][c], P[j][0] * B[0][c] + P[j][1] * B[1][c], 1e-14);
        EXPECT_EQ(B[0][0], 6);  // inputs untouched
        EXPECT_EQ(A[0][2], 3);
    }
    {
        Mat A(0, 2), B(0, 3), X(2, 3);
        X[1][2] = 4;
        LeastSauqresN(A.M, X.M, B.M, 0, 2, 3);
        EXPECT_EQ(X[1][2], 0.0);
    }
}

// Non-finite input: no LAPACK call (which could stop the process), one
// warning per failed decomposition, NaN results, and the run goes on.
TEST(NonFiniteInput, DecompositionsWarnAndReturnNaN)
{
    e2e::InFolder w;
    for (double bad : {NAN, INFINITY}) {
        Mat A(Rows{{1, 2, 3}, {4, bad, 6}, {7, 8, 9}}), U(3, 3), V(3, 3), X(3, 3);
        double s[3];
        // With flag 0 only the singular values become NaN and U is still zeroed; with flag 1 the
        // factors become NaN too.
        SVD(3, 3, U.M, s, V.M, A.M, 0);
        for (double v : s) EXPECT_TRUE(std::isnan(v));
        EXPECT_EQ(U[0][0], 0.0);
        SVD(3, 3, U.M, s, V.M, A.M, 1);
        EXPECT_TRUE(std::isnan(U[2][1]));
        // A count cannot be NaN, so rank reports 0 for a matrix that could not be decomposed.
        EXPECT_EQ(rank(3, 3, A.M), 0);
        pinv(A.M, 3, 3, X.M);
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) EXPECT_TRUE(std::isnan(X[i][j]));
        double b[3] = {1, 2, 3}, x[3], r[3];
        LeastSauqres(A.M, x, b, 3, 3, r);
        EXPECT_TRUE(std::isnan(x[0]) && std::isnan(r[2]));
        Mat Xn(3, 3);
        LeastSauqresN(A.M, Xn.M, A.M, 3, 3, 3);
        EXPECT_TRUE(std::isnan(Xn[1][1]));
    }
    // Here A is finite and only the right-hand side holds a NaN, so the check on the input has to
    // cover B as well.
    Mat A(Rows{{1, 0}, {0, 1}}), B(Rows{{1}, {NAN}}), X(2, 1);
    LeastSauqresN(A.M, X.M, B.M, 2, 2, 1);
    EXPECT_TRUE(std::isnan(X[0][0]));
    std::string expect;
    // Each of the two bad values brings four warnings, from the two SVD calls, rank and pinv,
    // which makes 8. The least-squares routines return NaN without adding a line, and because the
    // whole text is compared, an extra warning fails the test as surely as a lacking one.
    for (int i = 0; i < 8; ++i) expect += "% Warning: Computation of the SVD failed.\n";
    EXPECT_EQ(w.read("wrap/AFScomputation.log"), expect);
}

}  // namespace

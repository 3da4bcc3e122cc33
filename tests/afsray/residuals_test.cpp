// Residual functions of the point test and the line test against hand-
// computed values, the settings routine, and the paths of the point test
// that end before the solver.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "afsray.h"
#include "e2e.h"
#include "model_problem.h"

using namespace afsray;

namespace {

// Used as a point coordinate to reach two branches: the failed inverse in optimMS4 and the
// rejected point in IsGood4.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// k = 2 spectra, n = 2 channels:
//   L = [6 1 0 4; 0 2 1 -1], R rows R0 = (1, 2), R1 = (-4, 1), R2 = (-1, 1),
//   R3 = (0.5, -3); epsC = epsA = -0.1.
// Rows 1 to 3 of T are (1, e_i), i.e. t = (1,0,0, 0,1,0, 0,0,1).
struct HandCase {
    // With four columns per row the factor block of ur holds 4 (k + n) = 16 doubles, which is the
    // J = 16 repeated throughout these tests. Changing k or n means changing those literals, the
    // offset 8 and the expected arrays as well.
    int k = 2, n = 2;
    std::vector<int> ui;
    std::vector<double> ur;
    // Unknowns run column by column, so t[3 (c - 1) + (i - 1)] is T(i, c). optimLine needs three
    // more for the moving point, and its test appends them.
    std::vector<double> t{1, 0, 0, 0, 1, 0, 0, 0, 1};

    explicit HandCase(bool line)
    {
        const double L[2][4] = {{6, 1, 0, 4}, {0, 2, 1, -1}};
        const double R[4][2] = {{1, 2}, {-4, 1}, {-1, 1}, {0.5, -3}};
        const int J = 16;
        // Entry 4 selects the mode. Entry 9 is the angle switch that optimLine reads; it starts at
        // 0.
        ui = {k, n, 69, 0, line ? kLineMode : 1, 0, 4, 4, 0, 0};
        // Both modes share the factors and the settings after them. Line mode needs 13 trailing
        // slots: P0 at J + 6 to J + 8, d at J + 9 and the direction u at J + 10 to J + 12. The
        // zero fill is what places P0 at the origin.
        ur.assign(J + (line ? 13 : 6), 0.0);
        for (int j = 0; j < 2; ++j)
            for (int m = 0; m < 4; ++m) ur[4 * j + m] = L[j][m];
        // R is stored channel by channel, not row by row: R(m, j) sits at 8 + 4 j + m, so R(1, 1)
        // is ur[13].
        for (int j = 0; j < 2; ++j)
            for (int m = 0; m < 4; ++m) ur[8 + 4 * j + m] = R[m][j];
        ur[J] = -0.1;
        ur[J + 1] = -0.1;
        ur[J + 4] = 1e-10;
    }
};

// Evaluates the point-mode residuals at (x1, x2, x3) and returns all of them. The point stays
// behind in h.ur, so a second call on the same case starts from changed data.
std::vector<double> callMS4(HandCase &h, double x1, double x2, double x3)
{
    const int J = 16;
    // The coordinates are not contiguous: J + 4 between the second and the third holds fprec.
    h.ur[J + 2] = x1;
    h.ur[J + 3] = x2;
    h.ur[J + 5] = x3;
    int N = residualCount(h.k, h.n), p = 9, nf = 1;
    // No expected residual is -7, so an entry that optimMS4 leaves unwritten shows up as a failure
    // instead of passing for a zero.
    std::vector<double> r(N, -7.0);
    optimMS4(&N, &p, h.t.data(), &nf, r.data(), h.ui.data(), h.ur.data(), dummy);
    return r;
}

}  // namespace

TEST(OptimMS4, HandComputedResidualsAtThePointZero)
{
    HandCase h(false);
    const std::vector<double> r = callMS4(h, 0, 0, 0);
    // Here 4k = 8 entries of C, 3n = 6 entries of A's rows 1 to 3, then 16 for the identity check,
    // which gives the offsets 8 and 14 below.
    ASSERT_EQ(r.size(), 30u);  // 4k + 3n + 16
    // C = L T^-1 = [1 1 0 4; -2 2 1 -1]: relative entries minus epsC, capped at 0.
    const double C[8] = {0, 0, 0, 0, -1.9, 0, 0, -0.15};
    // A rows 1..3 = R0 + Ri = (-3, 3), (0, 3), (1.5, -1), channel by channel.
    const double A[6] = {-0.9, 0, 0, 0, 0, -2.0 / 3.0 + 0.1};
    // Each entry is divided by the largest in its column of C. Column 0 is (1, -2), so -2 / 1 +
    // 0.1 = -1.9; column 3 is (4, -1), so -1 / 4 + 0.1 = -0.15.
    for (int i = 0; i < 8; ++i) EXPECT_NEAR(r[i], C[i], 1e-12) << "C residual " << i;
    // Rows of A are scaled by their own largest entry: (-3, 3) gives -1 + 0.1 = -0.9.
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(r[8 + i], A[i], 1e-12) << "A residual " << i;
    for (int i = 14; i < 30; ++i) EXPECT_NEAR(r[i], 0.0, 1e-12) << "identity residual " << i;
}

TEST(OptimMS4, NonFiniteResidualsBecome100)
{
    e2e::InFolder folder;  // the failed pseudo-inverse is logged in wrap/
    HandCase h(false);
    const std::vector<double> r = callMS4(h, kNaN, 0, 0);
    // The NaN sits in row 0 of T and spoils its inverse, so everything built on that inverse, C
    // and the identity block, takes the replacement value.
    for (int i = 0; i < 8; ++i) EXPECT_EQ(r[i], 100.0) << i;
    // The A rows 1..3 do not depend on the point.
    EXPECT_NEAR(r[8], -0.9, 1e-12);
    EXPECT_NEAR(r[13], -2.0 / 3.0 + 0.1, 1e-12);
    for (int i = 14; i < 30; ++i) EXPECT_EQ(r[i], 100.0) << i;
}

TEST(OptimLine, HandComputedResiduals)
{
    HandCase h(true);
    const int J = 16;
    h.t.resize(12);
    // The moving point (0.3, 0.4, 0) is 0.5 away from P0 = 0, which keeps the distance and angle
    // terms easy to work out by hand.
    h.t[9] = 0.3;
    h.t[10] = 0.4;
    h.t[11] = 0.0;
    h.ur[J + 9] = 0.8;  // d; P0 = 0
    int N = lineResidualCount(h.k, h.n), p = 12, nf = 1;
    ASSERT_EQ(N, 34);  // 4k + 4n + 18
    std::vector<double> r(N, -7.0);

    // With w = (0.3, 0.4, 0) from P0 to the point, u = (1, 0, 0) gives cosine 0.3 / 0.5 = 0.6. The
    // parallel u gives angle 0, and 0 - 0.05 is capped at 0. The first case has the same u as the
    // second but the switch off, so its term must vanish.
    struct Case {
        int angleSwitch;
        double u[3];
        double angle;
    } cases[] = {
        {0, {1, 0, 0}, 0.0},
        {1, {1, 0, 0}, std::acos(0.6) - 0.05},
        {1, {0.6, 0.8, 0.0}, 0.0},  // parallel: no NaN from rounding
        {1, {0, 0, 1}, std::acos(0.0) - 0.05},
    };
    for (const Case &c : cases) {
        h.ui[9] = c.angleSwitch;
        for (int i = 0; i < 3; ++i) h.ur[J + 10 + i] = c.u[i];
        optimLine(&N, &p, h.t.data(), &nf, r.data(), h.ui.data(), h.ur.data(), dummy);
        // T row 0 = (1, 0.3, 0.4, 0): T^-1 by hand, C = [10/3 0 -4/3 4; -20/3 4 11/3 -1].
        const double C[8] = {0, 0, -4.0 / 11.0 + 0.1, 0, -1.9, 0, 0, -0.15};
        // A rows 0..3: (-0.6, 2.7), (-3, 3), (0, 3), (1.5, -1), index 4 j + i.
        const double A[8] = {-0.6 / 2.7 + 0.1, -0.9, 0, 0, 0, 0, 0, -2.0 / 3.0 + 0.1};
        for (int i = 0; i < 8; ++i) EXPECT_NEAR(r[i], C[i], 1e-12) << "C residual " << i;
        for (int i = 0; i < 8; ++i) EXPECT_NEAR(r[8 + i], A[i], 1e-12) << "A residual " << i;
        for (int i = 16; i < 32; ++i) EXPECT_NEAR(r[i], 0.0, 1e-12) << "identity " << i;
        // Distance term: d minus the length of w, 0.8 - 0.5.
        EXPECT_NEAR(r[32], 0.8 - 0.5, 1e-15);
        EXPECT_NEAR(r[33], c.angle, 1e-12) << "switch " << c.angleSwitch;
    }
}

TEST(ModelProblem, TruePointsHaveZeroResidualsInBothFunctions)
{
    model::Problem mp;
    std::vector<int> ui;
    std::vector<double> ur;
    mp.parameterVectors(ui, ur, 1, -1e-12, -1e-12, 1e-10);
    const int J = 4 * (mp.k + mp.n);
    for (int j = 0; j < 4; ++j) {
        double x[3], t[12];
        mp.truePoint(j, x, t);
        // The model really is a factorisation with positive factors.
        EXPECT_GT(mp.smallestRelativeEntry(x, t), 0.05) << j;

        // Point mode reads the point from ur, while line mode below takes it from t[9] to t[11].
        ur[J + 2] = x[0];
        ur[J + 3] = x[1];
        ur[J + 5] = x[2];
        int N = residualCount(mp.k, mp.n), p = 9, nf = 1;
        std::vector<double> r(N);
        optimMS4(&N, &p, t, &nf, r.data(), ui.data(), ur.data(), dummy);
        for (int i = 0; i < N; ++i) EXPECT_NEAR(r[i], 0.0, 1e-9) << j << " " << i;

        std::vector<int> ul(ui);
        // The vectors from parameterVectors end at entry 8; the appended 1 becomes ul[9] and turns
        // the angle term on.
        ul.push_back(1);
        ul[4] = kLineMode;
        // The copy stops after fprec at J + 4, so the third coordinate at J + 5 is not carried
        // over and reads 0.
        std::vector<double> rl(ur.begin(), ur.begin() + J + 5);
        rl.resize(J + 13, 0.0);
        for (int i = 0; i < 3; ++i) {
            t[9 + i] = x[i];
            // P0 equals the moving point and d is 0, so the distance term is zero and w has no
            // direction, the case that could divide by zero in the angle term.
            rl[J + 6 + i] = x[i];
        }
        rl[J + 9] = 0.0;
        rl[J + 10] = 1.0;
        int NL = lineResidualCount(mp.k, mp.n), pl = 12;
        std::vector<double> r2(NL);
        optimLine(&NL, &pl, t, &nf, r2.data(), ul.data(), rl.data(), dummy);
        // Everything vanishes but the angle term (w = 0: acos(0) - 0.05).
        for (int i = 0; i < NL - 1; ++i) EXPECT_NEAR(r2[i], 0.0, 1e-9) << j << " " << i;
        EXPECT_NEAR(r2[NL - 1], std::acos(0.0) - 0.05, 1e-12);
        // optimGA is the full sum of squares.
        EXPECT_NEAR(optimGA(&NL, &pl, t, ul.data(), rl.data()), std::pow(std::acos(0.0) - 0.05, 2), 1e-12);
    }
}

TEST(Mydfault, WritesTheSettingsTable)
{
    const int LIV = 69, LV = 45;
    // Prefilled with -3 so that entries expected to be 0 must really be written.
    std::vector<int> IV(LIV, -3);
    std::vector<double> V(LV, -3.0);
    mydfault(LIV, LV, IV.data(), V.data(), 2.5e-8);
    for (int i = 1; i <= LIV; ++i) {
        int want = 0;
        if (i == 1) want = 12;
        if (i == 16) want = 1;
        if (i == 17) want = 750;
        if (i == 18) want = 500;
        EXPECT_EQ(IV[i - 1], want) << "IV(" << i << ")";
    }
    // Pairs of 1-based index and value. Entries 1 to 16, 18 and 38 are absent and must be 0; entry
    // 31 is the tolerance passed in the call.
    const std::pair<int, double> table[] = {{17, 1e-6},
                                            {19, 0.1},
                                            {20, -0.1},
                                            {21, 0.1},
                                            {22, 0.5},
                                            {23, 2.0},
                                            {24, 0.1},
                                            {25, 4.0},
                                            {26, 0.1},
                                            {27, 1e-4},
                                            {28, 0.75},
                                            {29, 0.5},
                                            {30, 0.75},
                                            {31, 2.5e-8},
                                            {32, 1e-10},
                                            {33, 3.7234272132e-9},
                                            {34, 1.3877788e-15},
                                            {35, 100.0},
                                            {36, 3.7234272132e-9},
                                            {37, 1.0},
                                            {39, 1e-6},
                                            {40, 2.403108703062e-6},
                                            {41, 0.6},
                                            {42, 1.303188397738e19},
                                            {43, 1e-6},
                                            {44, 3.7234272132e-9},
                                            {45, 1.5}};
    std::vector<double> want(LV, 0.0);
    for (const auto &e : table) want[e.first - 1] = e.second;
    for (int i = 1; i <= LV; ++i) EXPECT_EQ(V[i - 1], want[i - 1]) << "V(" << i << ")";
}

// Paths of IsGood4 that end before the solver runs.
TEST(IsGood4, InvalidPointsReturnMinusOneWithoutStoringThePoint)
{
    HandCase h(false);
    const int J = 16;
    int N = residualCount(h.k, h.n), p = 9;
    double F = -5.0;
    struct Case {
        double x[3];
        int mode;
    } cases[] = {
        {{kNaN, 0, 0}, 1},
        {{0, std::numeric_limits<double>::infinity(), 0}, 1},
        {{0, 0, -std::numeric_limits<double>::infinity()}, kLineMode},
        // A row 0 = R0 + 0.5 R1 = (-1, 2.5): ratio -0.4 < epsA - 1e-14.
        {{0.5, 0, 0}, 1},
        // A row 0 = R0 + 2 R3 = (2, -4): ratio -2 (mode 0 tests like mode 1).
        {{0, 0, 2.0}, 0},
    };
    for (const Case &c : cases) {
        // Marker values: a rejected point must return before its coordinates are stored.
        h.ur[J + 2] = h.ur[J + 3] = h.ur[J + 5] = 42.0;
        // ur has only the point-mode length even for the kLineMode case, which works because the
        // infinite coordinate ends the call before the line slots are needed.
        h.ui[4] = c.mode;
        EXPECT_EQ(
            IsGood4(c.x[0], c.x[1], c.x[2], h.k, h.n, h.t.data(), &N, &p, h.ui.data(), h.ur.data(), 1, &F),
            -1);
        EXPECT_EQ(h.ur[J + 2], 42.0);
        EXPECT_EQ(h.ur[J + 5], 42.0);
    }
}

TEST(IsGood4, FirstRowWithoutPositiveEntryIsInvalid)
{
    // R0 = (1, 2), R1 = (-4, -4): at x1 = 1 the row is (-3, -2), whose ratio
    // (-3)/(-2) = 1.5 would pass a plain ratio test.
    HandCase h(false);
    // The index is 8 + 4 j + m, so these two lines set row 1 of R in channels 0 and 1.
    h.ur[8 + 1] = -4.0;  // R(1, 0)
    h.ur[12 + 1] = -4.0;  // R(1, 1)
    int N = residualCount(h.k, h.n), p = 9;
    double F = 0.0;
    EXPECT_EQ(IsGood4(1.0, 0, 0, h.k, h.n, h.t.data(), &N, &p, h.ui.data(), h.ur.data(), 1, &F), -1);
}

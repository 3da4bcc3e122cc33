// Module tests of baselinefit: normalised abscissa, polynomial baselines
// against independent least squares, the peak residuals, the settings and
// the row-by-row peak branch driven by a scripted solver.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "baselinefit.h"

using namespace baselinefit;

namespace {

// Row-pointer matrix owned by the test.
struct Mat {
    int rows, cols;
    Matrix m;
    Mat(int r, int c) : rows(r), cols(c), m(isMatrix(r, c)) {}
    Mat(const std::vector<std::vector<double>> &v)
        : rows(static_cast<int>(v.size())), cols(static_cast<int>(v[0].size())), m(isMatrix(rows, cols))
    {
        for (int i = 0; i < rows; ++i)
            for (int j = 0; j < cols; ++j) m[i][j] = v[i][j];
    }
    ~Mat() { clearMatrix(m, rows); }
    Mat(const Mat &) = delete;
    Mat &operator=(const Mat &) = delete;
    double *operator[](int i) { return m[i]; }
};

// Solves the small dense system M a = b by Gaussian elimination with partial
// pivoting in long double.
std::vector<double> solveDense(std::vector<std::vector<long double>> M, std::vector<long double> b)
{
    const int n = static_cast<int>(b.size());
    for (int c = 0; c < n; ++c) {
        int piv = c;
        for (int r = c + 1; r < n; ++r)
            if (std::fabs(M[r][c]) > std::fabs(M[piv][c])) piv = r;
        std::swap(M[c], M[piv]);
        std::swap(b[c], b[piv]);
        for (int r = c + 1; r < n; ++r) {
            const long double f = M[r][c] / M[c][c];
            for (int q = c; q < n; ++q) M[r][q] -= f * M[c][q];
            b[r] -= f * b[c];
        }
    }
    std::vector<double> a(n);
    std::vector<long double> s(n);
    for (int c = n - 1; c >= 0; --c) {
        long double v = b[c];
        for (int q = c + 1; q < n; ++q) v -= M[c][q] * s[q];
        s[c] = v / M[c][c];
        a[c] = static_cast<double>(s[c]);
    }
    return a;
}

// Least-squares polynomial of the given degree through the points (t_i, y_i)
// by the normal equations, evaluated at every t of `at`.
std::vector<double> lsqPolyValues(const std::vector<double> &t, const std::vector<double> &y, int degree,
                                  const std::vector<double> &at)
{
    const int u = degree + 1;
    std::vector<std::vector<long double>> M(u, std::vector<long double>(u, 0.0L));
    std::vector<long double> rhs(u, 0.0L);
    for (size_t i = 0; i < t.size(); ++i)
        for (int a = 0; a < u; ++a) {
            rhs[a] += std::pow(static_cast<long double>(t[i]), a) * y[i];
            for (int b = 0; b < u; ++b) M[a][b] += std::pow(static_cast<long double>(t[i]), a + b);
        }
    const std::vector<double> c = solveDense(M, rhs);
    std::vector<double> out;
    for (double s : at) {
        long double v = 0.0L;
        for (int a = 0; a < u; ++a) v += c[a] * std::pow(static_cast<long double>(s), a);
        out.push_back(static_cast<double>(v));
    }
    return out;
}

// Runs the polynomial branch as the program does: normalise, then fit.
void runPoly(int mode, Mat &D, const std::vector<double> &xv, std::vector<int> bdiv, Mat &Dc)
{
    const int n = D.cols, nb = static_cast<int>(bdiv.size());
    std::vector<double> x(xv), z(nb), zeta(n);
    ASSERT_NE(normalise(x.data(), n, bdiv.data(), nb, z.data(), zeta.data()), 0.0);
    polyBaseline(mode, D.rows, n, nb, D.m, bdiv.data(), z.data(), zeta.data(), Dc.m);
}

}  // namespace

TEST(Normalise, MapsFirstAndLastBaselineColumnToZeroAndOne)
{
    struct Case {
        std::vector<double> x;
        std::vector<int> bdi;
        double delta;
    };
    const std::vector<Case> cases = {
        {{10, 12, 15, 17, 20, 22}, {1, 3, 6}, 12.0},  // increasing
        {{10, 12, 15, 17, 20, 22}, {6, 3, 1}, -12.0},  // listed in decreasing abscissa
        {{22, 20, 17, 15, 12, 10}, {2, 5, 4}, -5.0},  // decreasing x, unsorted columns
    };
    for (const Case &c : cases) {
        const int n = 6, nb = static_cast<int>(c.bdi.size());
        std::vector<double> x(c.x), z(nb, -7.0), zeta(n, -7.0);
        std::vector<int> bdi(c.bdi);
        EXPECT_DOUBLE_EQ(normalise(x.data(), n, bdi.data(), nb, z.data(), zeta.data()), c.delta);
        const double x0 = c.x[c.bdi[0] - 1];
        EXPECT_EQ(z[0], 0.0);
        EXPECT_EQ(z[nb - 1], 1.0);
        for (int i = 0; i < nb; ++i) EXPECT_DOUBLE_EQ(z[i], (c.x[c.bdi[i] - 1] - x0) / c.delta);
        for (int j = 0; j < n; ++j) EXPECT_DOUBLE_EQ(zeta[j], (c.x[j] - x0) / c.delta);
        // a baseline column gets the same normalised abscissa in both vectors
        for (int i = 0; i < nb; ++i) EXPECT_EQ(zeta[c.bdi[i] - 1], z[i]);
    }
}

TEST(Normalise, EqualEndAbscissaeGiveZerosNotDivisions)
{
    std::vector<double> x = {1, 2, 1}, z(2, 5.0), zeta(3, 5.0);
    std::vector<int> bdi = {1, 3};
    EXPECT_EQ(normalise(x.data(), 3, bdi.data(), 2, z.data(), zeta.data()), 0.0);
    for (double v : z) EXPECT_EQ(v, 0.0);
    for (double v : zeta) EXPECT_EQ(v, 0.0);
}

TEST(BadColumn, FindsTheFirstEntryOutsideTheColumns)
{
    struct Case {
        std::vector<int> bdi;
        int expected;
    };
    const std::vector<Case> cases = {
        {{1, 3, 5}, -1}, {{5, 1}, -1}, {{0, 2, 3}, 0}, {{1, 6, 0}, 1}, {{2, 3, -1}, 2},
    };
    for (const Case &c : cases) {
        std::vector<int> bdi(c.bdi);
        EXPECT_EQ(badColumn(5, bdi.data(), static_cast<int>(bdi.size())), c.expected);
    }
}

// Modes 0..2 on k = 2, n = 6, nb = 3 against the normal equations in the raw
// abscissa (fitted values do not depend on how the abscissa is scaled).
TEST(PolyBaseline, MatchesIndependentLeastSquares)
{
    const std::vector<std::vector<double>> rows = {{3, 1, 4, 1, 5, 9}, {2, 7, 1, 8, 2, 8}};
    const std::vector<double> xInc = {0.5, 1.0, 1.7, 2.1, 3.0, 3.6};
    const std::vector<double> xDec = {3.6, 3.0, 2.1, 1.7, 1.0, 0.5};
    struct Case {
        std::vector<double> x;
        std::vector<int> bdi;
    };
    const std::vector<Case> cases = {
        {xInc, {1, 4, 6}}, {xInc, {6, 4, 1}}, {xDec, {1, 4, 6}}, {xDec, {2, 5, 3}}};
    for (int mode = 0; mode <= 2; ++mode)
        for (const Case &c : cases) {
            Mat D(rows), Dc(2, 6);
            runPoly(mode, D, c.x, c.bdi, Dc);
            for (int r = 0; r < 2; ++r) {
                std::vector<double> t, y;
                for (int b : c.bdi) {
                    t.push_back(c.x[b - 1]);
                    y.push_back(rows[r][b - 1]);
                }
                const std::vector<double> fit = lsqPolyValues(t, y, mode, c.x);
                for (int j = 0; j < 6; ++j)
                    EXPECT_NEAR(Dc[r][j], rows[r][j] - fit[j], 1e-12)
                        << "mode " << mode << " row " << r << " column " << j;
            }
        }
}

TEST(PolyBaseline, ModeZeroSubtractsMeanAndModeOneZeroesTwoBaselineColumns)
{
    const std::vector<std::vector<double>> rows = {{4, -1, 2.5, 8}, {0.25, 3, -6, 1}};
    const std::vector<double> x = {2, 3, 5, 7};
    std::vector<int> bdi = {2, 4};
    Mat D(rows), Dc0(2, 4), Dc1(2, 4);
    runPoly(0, D, x, bdi, Dc0);
    runPoly(1, D, x, bdi, Dc1);
    for (int r = 0; r < 2; ++r) {
        const double mean = (rows[r][1] + rows[r][3]) / 2;
        for (int j = 0; j < 4; ++j) EXPECT_NEAR(Dc0[r][j], rows[r][j] - mean, 1e-14);
        EXPECT_NEAR(Dc1[r][1], 0.0, 1e-14);
        EXPECT_NEAR(Dc1[r][3], 0.0, 1e-14);
        // the line through the two baseline points, at columns 1 and 3
        const double slope = (rows[r][3] - rows[r][1]) / (x[3] - x[1]);
        EXPECT_NEAR(Dc1[r][0], rows[r][0] - (rows[r][1] + slope * (x[0] - x[1])), 1e-13);
        EXPECT_NEAR(Dc1[r][2], rows[r][2] - (rows[r][1] + slope * (x[2] - x[1])), 1e-13);
    }
}

// A row that is an exact polynomial of degree `mode` plus a signal that is
// zero at the baseline columns gives back the signal, in every polynomial mode.
TEST(PolyBaseline, ExactPolynomialPlusSignalGivesBackTheSignal)
{
    const int n = 8;
    std::vector<double> x(n);
    for (int j = 0; j < n; ++j) x[j] = 1.0 + 0.3 * j;
    const std::vector<int> bdi = {8, 1, 2, 4, 5, 7};
    const std::vector<double> signal = {0, 0, 1.5, 0, 0, -2.25, 0, 0};
    const std::vector<std::vector<double>> coef = {{2, -1, 0.5, 0.25, -0.125}, {-3, 0.75, -0.5, 1.0, 0.0625}};
    for (int mode = 0; mode <= 4; ++mode) {
        Mat D(2, n), Dc(2, n);
        for (int r = 0; r < 2; ++r)
            for (int j = 0; j < n; ++j) {
                double v = 0.0;
                for (int q = 0; q <= mode; ++q) v += coef[r][q] * std::pow(x[j], q);
                D[r][j] = v + signal[j];
            }
        runPoly(mode, D, x, bdi, Dc);
        for (int r = 0; r < 2; ++r)
            for (int j = 0; j < n; ++j)
                EXPECT_NEAR(Dc[r][j], signal[j], 1e-10) << "mode " << mode << " column " << j;
    }
}

// Fewer baseline columns than coefficients: the minimum-norm coefficients in
// the normalised abscissa, c = A^T (A A^T)^-1 b, interpolating the baseline.
TEST(PolyBaseline, FewerBaselineColumnsThanCoefficientsGiveMinimumNormPolynomial)
{
    const std::vector<std::vector<double>> rows = {{1, 5, 2, 7, 3}, {-2, 0.5, 4, 1, 6}};
    const std::vector<double> x = {0, 1, 2, 3, 4};
    struct Case {
        int mode;
        std::vector<int> bdi;
    };
    const std::vector<Case> cases = {{2, {1, 5}}, {4, {1, 5}}, {4, {2, 4, 5}}, {3, {5, 3, 1}}};
    for (const Case &c : cases) {
        Mat D(rows), Dc(2, 5);
        runPoly(c.mode, D, x, c.bdi, Dc);
        const int nb = static_cast<int>(c.bdi.size()), u = c.mode + 1;
        const double x0 = x[c.bdi[0] - 1], delta = x[c.bdi[nb - 1] - 1] - x0;
        std::vector<std::vector<long double>> A(nb, std::vector<long double>(u));
        for (int i = 0; i < nb; ++i)
            for (int q = 0; q < u; ++q) A[i][q] = std::pow((x[c.bdi[i] - 1] - x0) / delta, q);
        std::vector<std::vector<long double>> AAt(nb, std::vector<long double>(nb, 0.0L));
        for (int i = 0; i < nb; ++i)
            for (int l = 0; l < nb; ++l)
                for (int q = 0; q < u; ++q) AAt[i][l] += A[i][q] * A[l][q];
        for (int r = 0; r < 2; ++r) {
            std::vector<long double> b(nb);
            for (int i = 0; i < nb; ++i) b[i] = rows[r][c.bdi[i] - 1];
            const std::vector<double> w = solveDense(AAt, b);
            for (int j = 0; j < 5; ++j) {
                const double zeta = (x[j] - x0) / delta;
                long double base = 0.0L;
                for (int q = 0; q < u; ++q) {
                    long double cq = 0.0L;
                    for (int i = 0; i < nb; ++i) cq += A[i][q] * w[i];
                    base += cq * std::pow(zeta, q);
                }
                EXPECT_NEAR(Dc[r][j], rows[r][j] - static_cast<double>(base), 1e-11)
                    << "mode " << c.mode << " row " << r << " column " << j;
            }
            for (int b2 : c.bdi) EXPECT_NEAR(Dc[r][b2 - 1], 0.0, 1e-11);
        }
    }
}

TEST(Optimfun, ResidualsOfBothPeakModels)
{
    // nb = 2 in uiparm[2]; N differs on purpose: the model reads nb.
    const int nb = 2;
    std::vector<int> uiparm = {1, 4, nb, 0, PEAK_LIV, peakLV(nb), 1, 3};
    std::vector<double> urparm = {0.0, 1.0, 0.5, -1.0};  // z, then y
    double p[3] = {2.0, 0.5, 0.25};
    int N = 99, P = 3, NF = 7;
    double res[3] = {0, 0, 42.0};

    uiparm[3] = GAUSS_MODE;
    optimfun(&N, &P, p, &NF, res, uiparm.data(), urparm.data(), dummy);
    // (z - p1)^2 / p2 = 1 at both baseline points
    EXPECT_DOUBLE_EQ(res[0], 0.5 - 2.0 * std::exp(-1.0));
    EXPECT_DOUBLE_EQ(res[1], -1.0 - 2.0 * std::exp(-1.0));

    uiparm[3] = LORENTZ_MODE;
    optimfun(&N, &P, p, &NF, res, uiparm.data(), urparm.data(), dummy);
    EXPECT_DOUBLE_EQ(res[0], 0.5 - 6.4);  // 2 / (0.25 + 0.0625)
    EXPECT_DOUBLE_EQ(res[1], -1.0 - 6.4);
    EXPECT_EQ(res[2], 42.0);
    EXPECT_EQ(NF, 7);
    EXPECT_EQ(p[0], 2.0);
}

TEST(Dfault, WritesThePeakFitSettingsAndClearsEverythingElse)
{
    const int LIV = PEAK_LIV, LV = peakLV(4);
    std::vector<int> IV(LIV + 2, -5);
    std::vector<double> V(LV + 2, -5.0);
    dfault(LIV, LV, IV.data(), V.data(), 1e-10);
    auto iv = [&](int i) { return IV[i - 1]; };
    auto v = [&](int i) { return V[i - 1]; };
    EXPECT_EQ(iv(1), 12);
    EXPECT_EQ(iv(15), 0);  // no covariance
    EXPECT_EQ(iv(16), 1);
    EXPECT_EQ(iv(17), 500);
    EXPECT_EQ(iv(18), 200);
    EXPECT_EQ(iv(21), 0);
    EXPECT_EQ(iv(25), 0);
    for (int i = 1; i <= LIV; ++i)
        if (i != 1 && i != 16 && i != 17 && i != 18) {
            EXPECT_EQ(iv(i), 0) << "IV(" << i << ")";
        }
    EXPECT_EQ(IV[LIV], -5);  // nothing written past LIV
    EXPECT_EQ(V[LV], -5.0);
    EXPECT_EQ(v(17), 1e-6);
    EXPECT_EQ(v(31), 1e-10);
    EXPECT_EQ(v(38), 0.0);
    EXPECT_EQ(v(42), 1.303188397738e19);
    for (int i = 1; i <= LV; ++i)
        if (i != 17 && (i < 19 || i > 45)) {
            EXPECT_EQ(v(i), 0.0) << "V(" << i << ")";
        }
    // the tuning values V(19) .. V(45); V(38) stays 0
    const double tuning[27] = {0.1,
                               -0.1,
                               0.1,
                               0.5,
                               2,
                               0.1,
                               4,
                               0.1,
                               1e-4,
                               0.75,
                               0.5,
                               0.75,
                               1e-10,
                               1e-10,
                               3.7234272132e-9,
                               1.3877788e-15,
                               100,
                               3.7234272132e-9,
                               1,
                               0,
                               1e-6,
                               2.403108703062e-6,
                               0.6,
                               1.303188397738e19,
                               1e-6,
                               3.7234272132e-9,
                               1.5};
    for (int i = 19; i <= 45; ++i) EXPECT_EQ(v(i), tuning[i - 19]) << "V(" << i << ")";
    // the solver's own parameter check accepts them as a start (IV(1) stays 12)
    int N = 4, NN = 4, P = 3;
    parchk_(IV.data(), &N, &NN, &P, V.data());
    EXPECT_EQ(iv(1), 12);
}

// ------------------------------------------------------------ peak branch
namespace {

// Scripted stand-in for the solver: records what every call receives and
// leaves the parameters of the script in X.
struct SolverScript {
    std::vector<std::vector<double>> fits;  // X on return, per call
    std::vector<std::vector<double>> starts;  // X on entry
    std::vector<std::vector<double>> ys;  // baseline values in urparm
    std::vector<int> iv1, iv17, iv18, n, p;
    int nb = 0;
};
SolverScript *script = nullptr;

void scriptedSolver(int *N, int *P, double *X, residualFunction calcr, int *IV, double *V, int *uiparm,
                    double *urparm, ufparmFunction ufparm)
{
    SolverScript &s = *script;
    const size_t call = s.starts.size();
    s.starts.push_back({X[0], X[1], X[2]});
    s.ys.push_back(std::vector<double>(urparm + *N, urparm + 2 * *N));
    s.iv1.push_back(IV[0]);
    s.iv17.push_back(IV[16]);
    s.iv18.push_back(IV[17]);
    s.n.push_back(*N);
    s.p.push_back(*P);
    // the residual function handed over is the program's peak model
    std::vector<double> r(*N);
    int nf = 1;
    calcr(N, P, X, &nf, r.data(), uiparm, urparm, ufparm);
    EXPECT_EQ(r[0], urparm[*N] - peakModel(uiparm[3], X, urparm[0]));
    IV[0] = 77;  // the next row must get fresh settings
    V[30] = -1.0;
    for (int q = 0; q < 3; ++q) X[q] = s.fits[call][q];
}

}  // namespace

TEST(PeakBaseline, StartsCarriesOverAndDropsNonFiniteFits)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    for (int mode : {GAUSS_MODE, LORENTZ_MODE}) {
        const int k = 5, n = 5, nb = 3;
        // first row: the largest absolute baseline value is negative (-4 in
        // column 5, tied later by +4 in column 1, which does not replace it)
        Mat D({{4, 1, 2, 0.5, 3}, {1, 2, 3, 4, 5}, {2, 2, 2, 2, 2}, {0, 1, 0, 1, 0}, {5, 4, 3, 2, 1}});
        D[0][4] = -4;
        std::vector<int> bdi = {3, 5, 1};
        std::vector<double> x = {0, 1, 2, 3, 4}, z(nb), zeta(n);
        ASSERT_NE(normalise(x.data(), n, bdi.data(), nb, z.data(), zeta.data()), 0.0);
        Mat Dc(k, n);
        SolverScript s;
        s.fits = {{1.0, 0.5, 0.75}, {2.0, 0.25, 0.5}, {nan, 0.1, 0.2}, {1.5, inf, 1.0}, {0.5, 0.5, 0.5}};
        script = &s;
        peakBaseline(mode, k, n, nb, D.m, bdi.data(), z.data(), zeta.data(), Dc.m, scriptedSolver);
        script = nullptr;

        ASSERT_EQ(s.starts.size(), 5u);
        const std::vector<double> start = {4.0, -1.0, 1.0};  // |-4|, z of column 5, width 1
        EXPECT_EQ(s.starts[0], start);
        EXPECT_EQ(s.starts[1], s.fits[0]);  // carried from row to row
        EXPECT_EQ(s.starts[2], s.fits[1]);
        EXPECT_EQ(s.starts[3], start);  // after a non-finite fit: afresh
        EXPECT_EQ(s.starts[4], start);
        for (int r = 0; r < k; ++r) {
            EXPECT_EQ(s.iv1[r], 12);
            EXPECT_EQ(s.iv17[r], 500);
            EXPECT_EQ(s.iv18[r], 200);
            EXPECT_EQ(s.n[r], nb);
            EXPECT_EQ(s.p[r], 3);
            EXPECT_EQ(s.ys[r], (std::vector<double>{D[r][2], D[r][4], D[r][0]}));
        }
        for (int r = 0; r < k; ++r)
            for (int j = 0; j < n; ++j) {
                if (r == 2 || r == 3) {
                    EXPECT_EQ(Dc[r][j], D[r][j]) << "row " << r;  // failed fits remove nothing
                    continue;
                }
                const std::vector<double> &p = s.fits[r];
                const double d = zeta[j] - p[1];
                const double m =
                    mode == GAUSS_MODE ? p[0] * std::exp(-d * d / p[2]) : p[0] / (d * d + p[2] * p[2]);
                EXPECT_DOUBLE_EQ(Dc[r][j], D[r][j] - m) << "row " << r << " column " << j;
            }
    }
}

// A finite fit whose peak overflows at a column (a Gaussian of negative
// width) is dropped as well, instead of writing infinities.
TEST(PeakBaseline, PeakThatOverflowsAtAColumnIsDropped)
{
    const int k = 2, n = 4, nb = 3;
    Mat D({{1, 2, 3, 4}, {4, 3, 2, 1}});
    std::vector<int> bdi = {1, 2, 3};
    std::vector<double> x = {0, 1, 2, 1e3}, z(nb), zeta(n);
    normalise(x.data(), n, bdi.data(), nb, z.data(), zeta.data());
    Mat Dc(k, n);
    SolverScript s;
    s.fits = {{1.0, 0.5, -1e-3}, {1.0, 0.5, 1.0}};
    script = &s;
    peakBaseline(GAUSS_MODE, k, n, nb, D.m, bdi.data(), z.data(), zeta.data(), Dc.m, scriptedSolver);
    script = nullptr;
    for (int j = 0; j < n; ++j) EXPECT_EQ(Dc[0][j], D[0][j]);
    EXPECT_EQ(s.starts[1], (std::vector<double>{3.0, 1.0, 1.0}));
    for (int j = 0; j < n; ++j) EXPECT_TRUE(std::isfinite(Dc[1][j]));
}

// Residual function and smallest relative entry of the start factorisation.
#include "test_solver_fixtures.h"

#include <limits>

#include "IsGood.h"
#include "NMF.h"

namespace {

const std::vector<std::vector<double>> kL = {{1, 0.2, 0.3}, {1, 0.5, -0.1}, {0.5, 0.1, 0.4}};
const std::vector<std::vector<double>> kR = {{1, 1, 1, 2}, {0.5, -2, 0, 1}, {0, 0.5, -1.5, 1}};

// urparm of the start factorisation for s = 3 with tolerances tC, tA.
std::vector<double> nmfUrparm(double tC, double tA)
{
    auto ur = afstest::threeComponentUrparm(kL, kR, tC, tA, 0);
    return ur;
}

}  // namespace

TEST(NmfResiduals, SquareLayoutMatchesAnIndependentComputation)
{
    // c = s = 3: x column by column gives the rows (1, x0, x3), (1, x1, x4),
    // (1, x2, x5).
    const int k = 3, n = 4, c = 3, s = 3;
    std::vector<double> x = {0.3, -0.4, 0.8, 0.1, 0.9, -0.2};
    const afstest::M3 T = {{1, 0.3, 0.1}, {1, -0.4, 0.9}, {1, 0.8, -0.2}};
    const afstest::M3 Ti = afstest::inverse3(T);
    const double tC = 0.01, tA = 0.02;
    auto ur = nmfUrparm(tC, tA);
    int ui[9] = {k, n, 0, 0, 0, 0, c, s, 0};
    int N = s * s + (k + n) * c, p = 6, nf = 1;
    std::vector<double> r(N, 9.0);
    optimNMF(&N, &p, x.data(), &nf, r.data(), ui, ur.data(), dummy);

    double minRel = INFINITY;
    for (int i = 0; i < c; ++i) {
        double mc = 1e-10, ma = 1e-10;
        std::vector<double> C(k), A(n);
        for (int j = 0; j < k; ++j) {
            C[j] = kL[j][0] * Ti[0][i] + kL[j][1] * Ti[1][i] + kL[j][2] * Ti[2][i];
            mc = std::fmax(mc, C[j]);
        }
        for (int j = 0; j < n; ++j) {
            A[j] = T[i][0] * kR[0][j] + T[i][1] * kR[1][j] + T[i][2] * kR[2][j];
            ma = std::fmax(ma, A[j]);
        }
        for (int j = 0; j < k; ++j) {
            EXPECT_NEAR(r[j * c + i], std::fmin(0.0, C[j] / mc - tC), 1e-12);
            minRel = std::fmin(minRel, C[j] / mc);
        }
        for (int j = 0; j < n; ++j) {
            EXPECT_NEAR(r[c * k + j * c + i], std::fmin(0.0, A[j] / ma - tA), 1e-12);
            minRel = std::fmin(minRel, A[j] / ma);
        }
    }
    for (int i = c * (k + n); i < N; ++i) EXPECT_NEAR(r[i], 0.0, 1e-12);
    EXPECT_NEAR(MiMiNMF(&N, &p, x.data(), ui, ur.data()), minRel, 1e-12);
    EXPECT_LT(minRel, -0.1);  // the fixture has clearly negative entries
}

TEST(NmfResiduals, FewerComponentsStoreTheIdentityColumnByColumn)
{
    // c = 2 rows of T (1, 1, 0) and (1, 0, 1) with s = 3: T^+ T is the
    // projection onto the row space; the residual block holds (T^+ T - I)
    // column by column, which for this symmetric projection equals row by
    // row, so check against P - I computed independently.
    const int k = 3, n = 4, c = 2, s = 3;
    std::vector<double> x = {1, 0, 0, 1};  // column 1: (1, 0), column 2: (0, 1)
    auto ur = nmfUrparm(0, 0);
    int ui[9] = {k, n, 0, 0, 0, 0, c, s, 0};
    int N = s * s + (k + n) * c, p = c * (s - 1), nf = 1;
    std::vector<double> r(N);
    optimNMF(&N, &p, x.data(), &nf, r.data(), ui, ur.data(), dummy);
    // Row space of [[1,1,0],[1,0,1]]: P = B (B^T B)^-1 B^T with B = T^T.
    // B^T B = [[2,1],[1,2]], inverse [[2,-1],[-1,2]]/3.
    const double rows[2][3] = {{1, 1, 0}, {1, 0, 1}};
    const double G[2][2] = {{2.0 / 3, -1.0 / 3}, {-1.0 / 3, 2.0 / 3}};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            double P = 0;
            for (int a = 0; a < 2; ++a)
                for (int b = 0; b < 2; ++b) P += rows[a][i] * G[a][b] * rows[b][j];
            EXPECT_NEAR(r[c * (k + n) + i * s + j], P - (i == j ? 1.0 : 0.0), 1e-12);
        }
}

TEST(NmfResiduals, SmallestEntryEdgeCases)
{
    int N = 0, p = 0;
    // No spectra, channels or components: +inf.
    int none[9] = {0, 0, 0, 0, 0, 0, 0, 3, 0};
    std::vector<double> ur(10, 0.0), x(1, 0.0);
    EXPECT_EQ(MiMiNMF(&N, &p, x.data(), none, ur.data()), std::numeric_limits<double>::infinity());
    // A factor entry that is not a number makes the smallest entry -inf.
    auto u2 = nmfUrparm(0, 0);
    u2[3 * 1 + 1] = NAN;  // L(1, 1)
    int ui[9] = {3, 4, 0, 0, 0, 0, 3, 3, 0};
    std::vector<double> x6 = {0.3, -0.4, 0.8, 0.1, 0.9, -0.2};
    EXPECT_EQ(MiMiNMF(&N, &p, x6.data(), ui, u2.data()), -std::numeric_limits<double>::infinity());
}

// Mode 0 end to end: the start factorisation written to wrap/InitNMF.txt is
// checked by recomputing its factors from L and R.
#include "test_solver_fixtures.h"

namespace {

// Writes the mode-0 inputs: sizes "k n c s", L, R and the start block T0.
void writeMode0(const e2e::WorkFolder &w, const afstest::modelProblem &m, int c,
                const std::vector<std::vector<double>> &T0)
{
    const int k = static_cast<int>(m.L.size()), n = static_cast<int>(m.R[0].size());
    w.write("wrap/allg.txt", std::to_string(k) + " " + std::to_string(n) + " " + std::to_string(c) + " 3\n");
    w.write("wrap/L.txt", e2e::matrixText(m.L));
    w.write("wrap/R.txt", e2e::matrixText(m.R));
    w.write("wrap/T0.txt", e2e::matrixText(T0));
}

// Relative entries of C = L T^+ (per column) and A = T R (per row) for a
// c x 3 transformation, with T^+ = T^T (T T^T)^-1.
double smallestEntry(const afstest::modelProblem &m, const std::vector<std::vector<double>> &T,
                     std::vector<std::vector<double>> *TpT)
{
    const int c = static_cast<int>(T.size());
    const int k = static_cast<int>(m.L.size()), n = static_cast<int>(m.R[0].size());
    // G = T T^T (c x c) and its inverse (c = 2 or 3).
    std::vector<std::vector<double>> G(c, std::vector<double>(c, 0.0)), Gi = G;
    for (int i = 0; i < c; ++i)
        for (int j = 0; j < c; ++j)
            for (int q = 0; q < 3; ++q) G[i][j] += T[i][q] * T[j][q];
    if (c == 2) {
        const double d = G[0][0] * G[1][1] - G[0][1] * G[1][0];
        Gi = {{G[1][1] / d, -G[0][1] / d}, {-G[1][0] / d, G[0][0] / d}};
    } else {
        Gi = afstest::inverse3(G);
    }
    std::vector<std::vector<double>> Tp(3, std::vector<double>(c, 0.0));
    for (int q = 0; q < 3; ++q)
        for (int i = 0; i < c; ++i)
            for (int j = 0; j < c; ++j) Tp[q][i] += T[j][q] * Gi[j][i];
    if (TpT) {
        TpT->assign(3, std::vector<double>(3, 0.0));
        for (int a = 0; a < 3; ++a)
            for (int b = 0; b < 3; ++b)
                for (int i = 0; i < c; ++i) (*TpT)[a][b] += Tp[a][i] * T[i][b];
    }
    double best = INFINITY;
    for (int i = 0; i < c; ++i) {
        std::vector<double> col(k), row(n);
        double mc = 1e-10, ma = 1e-10;
        for (int j = 0; j < k; ++j) {
            for (int q = 0; q < 3; ++q) col[j] += m.L[j][q] * Tp[q][i];
            mc = std::fmax(mc, col[j]);
        }
        for (int j = 0; j < n; ++j) {
            for (int q = 0; q < 3; ++q) row[j] += T[i][q] * m.R[q][j];
            ma = std::fmax(ma, row[j]);
        }
        for (double v : col) best = std::fmin(best, v / mc);
        for (double v : row) best = std::fmin(best, v / ma);
    }
    return best;
}

std::vector<std::vector<double>> readT(const e2e::WorkFolder &w, int c)
{
    std::vector<double> x = w.numbers("wrap/InitNMF.txt");
    std::vector<std::vector<double>> T(c, std::vector<double>(3, 1.0));
    if (static_cast<int>(x.size()) != 2 * c) return {};
    for (int i = 0; i < c; ++i) {
        T[i][1] = x[i];
        T[i][2] = x[i + c];
    }
    return T;
}

}  // namespace

TEST(NmfStart, SquareFactorisationIsNonnegativeAndInvertible)
{
    const auto m = afstest::makeModel(0.1);
    e2e::WorkFolder w;
    // Start from the true points, disturbed.
    writeMode0(w, m, 3,
               {{m.T[0][1] + 0.2, m.T[0][2] - 0.1},
                {m.T[1][1] - 0.15, m.T[1][2] + 0.1},
                {m.T[2][1] + 0.1, m.T[2][2] + 0.2}});
    auto r = w.run("afscompute", {"0"});
    ASSERT_EQ(r.status, 0);
    const auto lines = w.lines("wrap/InitNMF.txt");
    ASSERT_EQ(lines.size(), 6u);
    for (const auto &l : lines) EXPECT_TRUE(afstest::isLongNumber(l)) << l;
    const auto T = readT(w, 3);
    ASSERT_EQ(T.size(), 3u);
    std::vector<std::vector<double>> TpT;
    EXPECT_GT(smallestEntry(m, T, &TpT), -1e-12);
    for (int a = 0; a < 3; ++a)
        for (int b = 0; b < 3; ++b) EXPECT_NEAR(TpT[a][b], a == b ? 1.0 : 0.0, 1e-4);
    // Timing record, no log header and no warning.
    EXPECT_EQ(w.read("wrap/tim.txt").substr(0, 2), "1\n");
    EXPECT_FALSE(w.exists("wrap/AFScomputation.log"));
}

TEST(NmfStart, FewerComponentsThanTheInnerDimension)
{
    const auto m = afstest::makeModel(0.1);
    e2e::WorkFolder w;
    writeMode0(w, m, 2, {{m.T[0][1], m.T[0][2]}, {m.T[2][1], m.T[2][2]}});
    ASSERT_EQ(w.run("afscompute", {"0"}).status, 0);
    const auto T = readT(w, 2);
    ASSERT_EQ(T.size(), 2u);
    EXPECT_GT(smallestEntry(m, T, nullptr), -1e-12);
}

TEST(NmfStart, NoUnknownsAndImpossibleSizes)
{
    // s = 1: no unknowns, the file is created empty.
    e2e::WorkFolder w;
    w.write("wrap/allg.txt", "3 2 2 1\n");
    w.write("wrap/L.txt", "1\n2\n3\n");
    w.write("wrap/R.txt", "1 1\n");
    w.write("wrap/T0.txt", "\n");
    EXPECT_EQ(w.run("afscompute", {"0"}).status, 0);
    EXPECT_TRUE(w.exists("wrap/InitNMF.txt"));
    EXPECT_EQ(w.read("wrap/InitNMF.txt"), "");
    // s = 0 or a negative size: a warning and status 1, no result.
    for (const char *sizes : {"3 2 2 0\n", "-3 2 2 2\n", "3 2 -1 2\n"}) {
        e2e::WorkFolder b;
        b.write("wrap/allg.txt", sizes);
        b.write("wrap/L.txt", "1 0\n0 1\n1 1\n");
        b.write("wrap/R.txt", "1 0\n0 1\n");
        b.write("wrap/T0.txt", "0\n0\n");
        EXPECT_EQ(b.run("afscompute", {"0"}).status, 1) << sizes;
        EXPECT_FALSE(b.exists("wrap/InitNMF.txt")) << sizes;
        EXPECT_NE(b.read("wrap/AFScomputation.log").find("% Warning: "), std::string::npos);
    }
}

TEST(NmfStart, NoNonnegativeFactorisationIsLogged)
{
    // D = L R has a negative entry, so no nonnegative C A = D exists; the
    // best try is written all the same and a warning is logged.
    e2e::WorkFolder w;
    w.write("wrap/allg.txt", "2 2 2 2\n");
    w.write("wrap/L.txt", "1 0\n1 1\n");
    w.write("wrap/R.txt", "1 -1\n0 1\n");
    w.write("wrap/T0.txt", "0.5\n-0.5\n");
    EXPECT_EQ(w.run("afscompute", {"0"}).status, 0);
    EXPECT_EQ(w.lines("wrap/InitNMF.txt").size(), 2u);
    EXPECT_NE(w.read("wrap/AFScomputation.log").find("% Warning: No nonnegative start factorisation found"),
              std::string::npos);
}

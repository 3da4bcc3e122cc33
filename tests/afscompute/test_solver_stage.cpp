// Solver stages of the point test on the model problem: a pass carries a
// certificate (a transformation whose factors are nonnegative within the
// tolerances), and points known to lie outside the AFS fail.
#include "test_solver_fixtures.h"

#include <cstdlib>

#include "IsGood.h"
#include "optimMS.h"

namespace {

struct setup {
    afstest::modelProblem m;
    int k, n, N, p;
    std::vector<int> ui;
    std::vector<double> ur;
};

setup makeSetup(double offset, int type)
{
    setup s;
    s.m = afstest::makeModel(offset);
    s.k = static_cast<int>(s.m.L.size());
    s.n = static_cast<int>(s.m.R[0].size());
    s.N = 3 * s.k + 2 * s.n + 9;
    s.p = 4;
    s.ui = {s.k, s.n, nl2::livSize(4), nl2::lvSize(s.N, 4), type, 0, 3, 3, 0};
    s.ur = afstest::threeComponentUrparm(s.m.L, s.m.R, -1e-12, -1e-12, 1e-10);
    return s;
}

// Certificate of a pass at (x, y) with unknowns t.
void expectCertificate(const setup &s, double x, double y, const std::vector<double> &t)
{
    const afstest::M3 T = {{1, x, y}, {1, t[0], t[2]}, {1, t[1], t[3]}};
    const double tol = std::sqrt(20 * 1e-10);
    EXPECT_GE(afstest::smallestRelative(s.m.L, s.m.R, T), -1e-12 - tol);
    const afstest::M3 Ti = afstest::inverse3(T);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            double v = 0;
            for (int q = 0; q < 3; ++q) v += Ti[i][q] * T[q][j];
            EXPECT_NEAR(v, i == j ? 1.0 : 0.0, tol);
        }
}

}  // namespace

TEST(SolverStage, TruePointsPassFromPerturbedStarts)
{
    srand(3);
    setup s = makeSetup(0.1, 4);
    for (int c = 0; c < 3; ++c) {
        const int r1 = c == 0 ? 1 : 0, r2 = c == 2 ? 1 : 2;
        const auto &T = s.m.T;
        std::vector<double> t = {T[r1][1] + 0.05, T[r2][1] - 0.04, T[r1][2] - 0.03, T[r2][2] + 0.05};
        double F = -1;
        const int r =
            IsGood(T[c][1], T[c][2], s.k, s.n, t.data(), &s.N, &s.p, s.ui.data(), s.ur.data(), 0, &F);
        EXPECT_EQ(r, 1) << "component " << c;
        EXPECT_LE(F, 1e-9);
        EXPECT_EQ(s.ur[3 * (s.k + s.n) + 2], T[c][1]);  // the point is written to urparm
        expectCertificate(s, T[c][1], T[c][2], t);
    }
}

TEST(SolverStage, PointInTheHullOfTheSpectraFails)
{
    // With L from the singular value decomposition, the origin is a positive
    // combination of the points L(j, 1..2) / L(j, 0) and so lies in their
    // hull: no component can be placed there. The inner-bound test reports
    // it (value at or above the bound), with and without the retry.
    setup s = makeSetup(0.1, 4);
    const auto &T = s.m.T;
    std::vector<double> t = {T[1][1], T[2][1], T[1][2], T[2][2]};
    double F = -1;
    EXPECT_EQ(IsGood(0, 0, s.k, s.n, t.data(), &s.N, &s.p, s.ui.data(), s.ur.data(), 0, &F), 0);
    EXPECT_GT(F, 1e-9);
    for (int retry : {0, 1}) {
        srand(5);
        std::vector<double> t2 = {T[1][1], T[2][1], T[1][2], T[2][2]};
        s.ui[4] = 2;
        double F2 = -1;
        EXPECT_EQ(IsGood(0, 0, s.k, s.n, t2.data(), &s.N, &s.p, s.ui.data(), s.ur.data(), retry, &F2), 1)
            << "retry " << retry;
        EXPECT_GE(F2, 1e-9);
    }
    // The genetic algorithm of the retry ran for the origin (it draws from
    // the generator) ...
    srand(5);
    const int first = rand();
    srand(5);
    std::vector<double> t4 = {T[1][1], T[2][1], T[1][2], T[2][2]};
    IsGood(0, 0, s.k, s.n, t4.data(), &s.N, &s.p, s.ui.data(), s.ur.data(), 1, &F);
    EXPECT_NE(rand(), first);
    // ... but not for a true point, which passes the inner-bound test as
    // "outside the inner bound" after the solver alone.
    srand(5);
    std::vector<double> t3 = {T[1][1], T[2][1], T[1][2], T[2][2]};
    double F3 = -1;
    EXPECT_EQ(IsGood(T[0][1], T[0][2], s.k, s.n, t3.data(), &s.N, &s.p, s.ui.data(), s.ur.data(), 1, &F3), 0);
    EXPECT_LT(F3, 1e-9);
    EXPECT_EQ(rand(), first);
}

// Residual function of the line-of-solutions test.
#include "test_solver_fixtures.h"

#include "IsGood.h"
#include "LineAFS.h"
#include "optimMS.h"

TEST(LineResiduals, BlocksDistanceAndSide)
{
    const std::vector<std::vector<double>> L = {{1, 0.2, 0.3}, {1, 0.5, -0.1}};
    const std::vector<std::vector<double>> R = {{1, 1, 1}, {0.5, -2, 0}, {0, 0.5, -1.5}};
    const int k = 2, n = 3, J = 3 * (k + n);
    auto ur = afstest::threeComponentUrparm(L, R, -1e-12, -1e-12, 1e-10);
    ur[J + 5] = 0.5;  // target distance
    ur[J + 6] = 0.1;  // start point
    ur[J + 7] = -0.2;
    ur[J + 8] = 1.0;  // side direction
    ur[J + 9] = 0.0;
    int ui[9] = {k, n, 0, 0, 9, 0, 3, 3, 0};
    int N = J + 11, p = 6, nf = 1;
    // Point (0, 0) and t = (1, 0, 0, 1): T = [[1,0,0],[1,1,0],[1,0,1]], so
    // the C block and rows 1, 2 of A are those of the point residual, and
    // row 0 of A is R0 = (1, 1, 1).
    std::vector<double> x = {1, 0, 0, 1, 0, 0};
    std::vector<double> r(N, 7.0);
    optimLine(&N, &p, x.data(), &nf, r.data(), ui, ur.data(), dummy);
    std::vector<double> expect(N, 0.0);
    expect[3 * 1 + 2] = -1.0 / 3 + 1e-12;  // C(1, 2)
    expect[3 * k + 3 * 1 + 1] = -2.0 / 3 + 1e-12;  // A(1, 1)
    expect[3 * k + 3 * 2 + 2] = -1.0 / 3 + 1e-12;  // A(2, 2)
    // |(0, 0) - (0.1, -0.2)| = sqrt(0.05); the point lies on the wrong side
    // of the start point along (1, 0) by 0.1.
    expect[J + 9] = 0.5 - std::sqrt(0.05);
    expect[J + 10] = -0.1;
    for (int i = 0; i < N; ++i) EXPECT_NEAR(r[i], expect[i], 1e-14) << "residual " << i;
}

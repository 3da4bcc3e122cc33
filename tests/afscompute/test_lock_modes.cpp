// Lock modes 5 and 8 end to end: the two-lock polygon against an exact grid
// classification, the nesting of the AFS under two locks, one lock and none,
// and the special result forms.
#include "test_solver_fixtures.h"

namespace {

using pts = std::vector<std::pair<double, double>>;

std::string allg(int k, int n, int maxedges = 60, int maxfuncalls = 20000, const char *neg = "-1e-12")
{
    return std::to_string(k) + "\n" + std::to_string(n) + "\n3\n" + std::to_string(maxedges) + "\n" +
           std::to_string(maxfuncalls) + "\n1e-10\n1e-3\n1e-3\n" + neg + "\n" + neg + "\n";
}

std::string pointText(double x, double y)
{
    char buf[128];
    std::snprintf(buf, sizeof buf, "%.17g %.17g\n", x, y);
    return buf;
}

void setupModel(const e2e::WorkFolder &w, const afstest::modelProblem &m, int maxedges = 60)
{
    w.write("wrap/allg.txt", allg(static_cast<int>(m.L.size()), static_cast<int>(m.R[0].size()), maxedges));
    afstest::writeModel(w, m);
    w.write("wrap/FixPoint1.txt", pointText(m.T[0][1], m.T[0][2]));
    w.write("wrap/FixPoint2.txt", pointText(m.T[1][1], m.T[1][2]));
}

// Sum of the squared relative negativity residuals of C and A and of the
// identity residuals for the rows (1, x, y), F, G, with the ratio check of
// the first row of A: the exact two-lock test of a point.
bool twoLockFeasible(const afstest::modelProblem &m, double x, double y)
{
    const afstest::M3 T = {{1, x, y}, {1, m.T[0][1], m.T[0][2]}, {1, m.T[1][1], m.T[1][2]}};
    const afstest::M3 Ti = afstest::inverse3(T);
    const int k = static_cast<int>(m.L.size()), n = static_cast<int>(m.R[0].size());
    double amin = INFINITY, amax = -INFINITY;
    for (int j = 0; j < n; ++j) {
        const double a = m.R[0][j] + x * m.R[1][j] + y * m.R[2][j];
        amin = std::fmin(amin, a);
        amax = std::fmax(amax, a);
    }
    if (!(amax > 0) || amin / amax < -1e-12 - 1e-14) return false;
    double sum = 0;
    for (int i = 0; i < 3; ++i) {
        std::vector<double> c(k), a(n);
        double mc = 1e-10, ma = 1e-10;
        for (int j = 0; j < k; ++j) {
            c[j] = m.L[j][0] * Ti[0][i] + m.L[j][1] * Ti[1][i] + m.L[j][2] * Ti[2][i];
            mc = std::fmax(mc, c[j]);
        }
        for (int j = 0; j < n; ++j) {
            a[j] = T[i][0] * m.R[0][j] + T[i][1] * m.R[1][j] + T[i][2] * m.R[2][j];
            ma = std::fmax(ma, a[j]);
        }
        for (double v : c) sum += std::pow(std::fmin(0.0, v / mc + 1e-12), 2);
        for (double v : a) sum += std::pow(std::fmin(0.0, v / ma + 1e-12), 2);
    }
    return sum <= 1e-9;
}

pts lock2Polygon(const e2e::WorkFolder &w, int *state = nullptr)
{
    const auto lines = w.lines("wrap/AFSLock2.txt");
    int st = 0, count = 0;
    if (lines.empty() || std::sscanf(lines[0].c_str(), "%d %d", &st, &count) != 2) return {};
    if (state) *state = st;
    return afstest::pointLines(lines, 2, count);
}

void lock1Polygons(const e2e::WorkFolder &w, pts &c2, pts &c3)
{
    const auto lines = w.lines("wrap/AFSLock1.txt");
    int a = 0, b = 0;
    ASSERT_GE(lines.size(), 3u);
    ASSERT_EQ(lines[0], "1 1");
    ASSERT_EQ(std::sscanf(lines[1].c_str(), "%d %d", &a, &b), 2);
    c2 = afstest::pointLines(lines, 3, a);
    c3 = afstest::pointLines(lines, 3 + a, b);
}

}  // namespace

TEST(LockModes, TwoLocksPolygonMatchesTheGridClassification)
{
    const auto m = afstest::makeModel(0.1);
    e2e::WorkFolder w;
    setupModel(w, m);
    ASSERT_EQ(w.run("afscompute", {"8"}).status, 0);
    int state = 99;
    const pts poly = lock2Polygon(w, &state);
    ASSERT_GE(poly.size(), 10u);
    EXPECT_EQ(state, 1);
    EXPECT_EQ(poly.front(), poly.back());
    // The polygon contains the true point of component 3.
    EXPECT_TRUE(afstest::insidePolygon(poly, m.T[2][1], m.T[2][2]));

    double x0 = INFINITY, x1 = -INFINITY, y0 = INFINITY, y1 = -INFINITY;
    for (auto &p : poly) {
        x0 = std::fmin(x0, p.first);
        x1 = std::fmax(x1, p.first);
        y0 = std::fmin(y0, p.second);
        y1 = std::fmax(y1, p.second);
    }
    const double pad = 0.1 * std::fmax(x1 - x0, y1 - y0);
    x0 -= pad, x1 += pad, y0 -= pad, y1 += pad;
    const int G = 240;
    const double hx = (x1 - x0) / G, hy = (y1 - y0) / G;
    std::vector<std::vector<char>> in(G + 1, std::vector<char>(G + 1));
    int feasible = 0;
    for (int i = 0; i <= G; ++i)
        for (int j = 0; j <= G; ++j) {
            in[i][j] = twoLockFeasible(m, x0 + i * hx, y0 + j * hy);
            feasible += in[i][j];
        }
    // The feasible set stays inside the padded box.
    for (int i = 0; i <= G; ++i) EXPECT_FALSE(in[i][0] || in[i][G] || in[0][i] || in[G][i]);
    // Every vertex lies on the grid's border: feasible and infeasible grid
    // points within the boundary precision plus the grid step.
    const double reach = 1e-3 + 1.5 * std::hypot(hx, hy);
    for (auto &p : poly) {
        bool seenIn = false, seenOut = false;
        for (int i = 0; i <= G; ++i)
            for (int j = 0; j <= G; ++j) {
                if (std::hypot(x0 + i * hx - p.first, y0 + j * hy - p.second) > reach) continue;
                (in[i][j] ? seenIn : seenOut) = true;
            }
        EXPECT_TRUE(seenIn && seenOut) << p.first << " " << p.second;
    }
    // Areas agree (the polygon is an inscribed approximation).
    const double gridArea = feasible * hx * hy;
    EXPECT_NEAR(std::fabs(afstest::polygonArea(poly)), gridArea, 0.03 * gridArea);
}

TEST(LockModes, MoreLocksGiveSmallerSets)
{
    const auto m = afstest::makeModel(0.1);
    e2e::WorkFolder w;
    setupModel(w, m);
    ASSERT_EQ(w.run("afscompute", {"4"}).status, 0);
    const auto afs = w.lines("wrap/AFS.txt");
    int n1 = 0, n2 = 0, n3 = 0, dummy = 0;
    ASSERT_GE(afs.size(), 5u);
    ASSERT_EQ(std::sscanf(afs[1].c_str(), "%d %d", &dummy, &n1), 2);
    ASSERT_EQ(std::sscanf(afs[2].c_str(), "%d %d", &n2, &n3), 2);
    const pts free3 = afstest::pointLines(afs, 5 + n1 + n2, n3);
    ASSERT_GT(free3.size(), 3u);

    ASSERT_EQ(w.run("afscompute", {"5"}).status, 0);
    pts one2, one3;
    lock1Polygons(w, one2, one3);
    ASSERT_GT(one3.size(), 3u);
    ASSERT_GT(one2.size(), 3u);
    ASSERT_EQ(w.run("afscompute", {"8"}).status, 0);
    const pts two3 = lock2Polygon(w);
    ASSERT_GT(two3.size(), 3u);

    const double tol = 1e-3 + 1e-3;
    auto within = [&](const pts &inner, const pts &outer, const char *what) {
        for (auto &p : inner)
            EXPECT_TRUE(afstest::insidePolygon(outer, p.first, p.second) ||
                        afstest::borderDistance(outer, p.first, p.second) <= tol)
                << what << ": " << p.first << " " << p.second;
    };
    within(two3, one3, "two locks in one lock");
    within(one3, free3, "one lock in no lock");
    // Both lock-mode polygons contain the true point of component 3, the
    // one-lock polygon of component 2 that of component 2.
    EXPECT_TRUE(afstest::insidePolygon(one3, m.T[2][1], m.T[2][2]));
    EXPECT_TRUE(afstest::insidePolygon(one2, m.T[1][1], m.T[1][2]));

    // Unknowns files of mode 5: one line per vertex, the free row (u0, u1)
    // and the locked point. With the vertex as first row, the locked point
    // and the free row, the columns of C of the vertex and of the locked
    // point and the rows of A of the vertex and of the free row are
    // nonnegative within the tolerances.
    const auto ecor = w.lines("wrap/AFSEcor2.txt");
    ASSERT_EQ(ecor.size(), one3.size() - 1);
    const double slack = -1e-12 - std::sqrt(20 * 1e-10);
    for (std::size_t v = 0; v < ecor.size(); ++v) {
        double u0, u1, f1, f2;
        ASSERT_EQ(std::sscanf(ecor[v].c_str(), "%lf %lf %lf %lf", &u0, &u1, &f1, &f2), 4);
        EXPECT_NEAR(f1, m.T[0][1], 1e-14);
        EXPECT_NEAR(f2, m.T[0][2], 1e-14);
        const afstest::M3 T = {{1, one3[v].first, one3[v].second}, {1, f1, f2}, {1, u0, u1}};
        const afstest::M3 Ti = afstest::inverse3(T);
        for (int i = 0; i < 2; ++i) {
            double mc = 1e-10, lo = INFINITY;
            for (auto &l : m.L) mc = std::fmax(mc, l[0] * Ti[0][i] + l[1] * Ti[1][i] + l[2] * Ti[2][i]);
            for (auto &l : m.L) lo = std::fmin(lo, l[0] * Ti[0][i] + l[1] * Ti[1][i] + l[2] * Ti[2][i]);
            EXPECT_GE(lo / mc, slack) << "vertex " << v << " column " << i;
        }
        for (int i : {0, 2}) {
            double ma = 1e-10, lo = INFINITY;
            for (std::size_t j = 0; j < m.R[0].size(); ++j) {
                const double a = T[i][0] * m.R[0][j] + T[i][1] * m.R[1][j] + T[i][2] * m.R[2][j];
                ma = std::fmax(ma, a);
                lo = std::fmin(lo, a);
            }
            EXPECT_GE(lo / ma, slack) << "vertex " << v << " row " << i;
        }
    }
}

TEST(LockModes, ResultFormsOfTheLockModes)
{
    // maxedges 3: the initial triangle, closed; mode 8 reports state 0.
    const auto m = afstest::makeModel(0.1);
    e2e::WorkFolder w;
    setupModel(w, m, 3);
    ASSERT_EQ(w.run("afscompute", {"8"}).status, 0);
    auto l2 = w.lines("wrap/AFSLock2.txt");
    ASSERT_EQ(l2.size(), 6u);
    EXPECT_EQ(l2[0], "0 4");
    EXPECT_EQ(l2[2], l2[5]);
    for (std::size_t i = 2; i < l2.size(); ++i) EXPECT_TRUE(afstest::isPointLine(l2[i])) << l2[i];
    ASSERT_EQ(w.run("afscompute", {"5"}).status, 0);
    auto l1 = w.lines("wrap/AFSLock1.txt");
    ASSERT_EQ(l1.size(), 3u + 8u);
    EXPECT_EQ(l1[0], "1 1");
    EXPECT_EQ(l1[1], "4 4");
    EXPECT_EQ(w.lines("wrap/AFSEcor1.txt").size(), 3u);
    EXPECT_EQ(w.lines("wrap/AFSEcor2.txt").size(), 3u);
    const std::string log = w.read("wrap/AFScomputation.log");
    EXPECT_NE(log.find("%\n% begin computation for component 2.\n%  edges   select             x"
                       "             y       funval         high     stopping     new area   "
                       "fcls  bisec    corr points ff. \n"),
              std::string::npos);
    EXPECT_NE(log.find("% begin computation for component 3.\n"), std::string::npos);

    // s other than 3: nothing computed, the timing record written.
    e2e::WorkFolder w4;
    w4.write("wrap/allg.txt", "3\n3\n2\n10\n100\n1e-10\n1e-3\n1e-3\n-1e-12\n-1e-12\n");
    w4.write("wrap/L.txt", "1 0\n0 1\n1 1\n");
    w4.write("wrap/R.txt", "1 0 1\n0 1 1\n");
    for (const char *mode : {"5", "8"}) {
        ASSERT_EQ(w4.run("afscompute", {mode}).status, 0);
        EXPECT_FALSE(w4.exists("wrap/AFSLock1.txt"));
        EXPECT_FALSE(w4.exists("wrap/AFSLock2.txt"));
        EXPECT_TRUE(w4.exists("wrap/tim.txt"));
    }
}

TEST(LockModes, UniquePointAndNoStartFactorisation)
{
    // C with a row pure in each component and A whose third spectrum is 0
    // where the others are positive: with the first two rows locked, the
    // third is unique. L = C T, R = T^-1 A for a T with first column ones.
    const afstest::M3 T = {{1, 0.3, 0.2}, {1, -0.4, 0.5}, {1, 0.1, -0.6}};
    const std::vector<std::vector<double>> C = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 1}};
    const std::vector<std::vector<double>> A = {
        {1, 0, 0.5, 0.2, 0, 0}, {0, 1, 0.5, 0, 0.3, 0}, {0, 0, 0, 0.5, 0.5, 1}};
    afstest::modelProblem m = afstest::modelFromFactors(T, C, A);
    e2e::WorkFolder w;
    setupModel(w, m);
    // The exact zeros of the factors come back with rounding errors of a few
    // 1e-12 relative: allow 1e-9.
    w.write("wrap/allg.txt", allg(4, 6, 60, 20000, "-1e-9"));
    ASSERT_EQ(w.run("afscompute", {"8"}).status, 0);
    const auto lines = w.lines("wrap/AFSLock2.txt");
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], "0 2");
    EXPECT_EQ(lines[2], lines[3]);
    double x = 0, y = 0;
    ASSERT_EQ(std::sscanf(lines[2].c_str(), "%lf %lf", &x, &y), 2);
    EXPECT_NEAR(x, 0.1, 1e-4);
    EXPECT_NEAR(y, -0.6, 1e-4);
    EXPECT_NE(w.read("wrap/AFScomputation.log").find("% point seems to be unique\n"), std::string::npos);

    // Lock mode 1 on the same problem: both free components are unique,
    // each written twice, each unknowns file with one line.
    ASSERT_EQ(w.run("afscompute", {"5"}).status, 0);
    const auto l1 = w.lines("wrap/AFSLock1.txt");
    ASSERT_EQ(l1.size(), 7u);
    EXPECT_EQ(l1[0], "1 1");
    EXPECT_EQ(l1[1], "2 2");
    EXPECT_EQ(l1[3], l1[4]);
    EXPECT_EQ(l1[5], l1[6]);
    EXPECT_EQ(w.lines("wrap/AFSEcor1.txt").size(), 1u);
    EXPECT_EQ(w.lines("wrap/AFSEcor2.txt").size(), 1u);

    // D = L R with a negative entry: no start factorisation in either mode.
    e2e::WorkFolder b;
    b.write("wrap/allg.txt", allg(3, 3, 10, 200));
    b.write("wrap/L.txt", "1 0 0\n0 1 0\n0 0 1\n");
    b.write("wrap/R.txt", "1 -1 0\n0 1 0\n0 0 1\n");
    b.write("wrap/InitT.txt", "1 0 0\n1 1 0\n1 0 1\n");
    b.write("wrap/FixPoint1.txt", "0 0\n");
    b.write("wrap/FixPoint2.txt", "1 0\n");
    ASSERT_EQ(b.run("afscompute", {"5"}).status, 0);
    EXPECT_EQ(b.read("wrap/AFSLock1.txt"), "-1 0\n");
    EXPECT_FALSE(b.exists("wrap/AFSEcor1.txt"));
    ASSERT_EQ(b.run("afscompute", {"8"}).status, 0);
    EXPECT_EQ(b.read("wrap/AFSLock2.txt"), "-1 0\n");
    const std::string log = b.read("wrap/AFScomputation.log");
    EXPECT_NE(log.find("% Warning: Lock-Mode 2: No valid fulfilled-submatrix for initial NMF "
                       "computed, noiseC: -1.000000e-12, noiseA: -1.000000e-12, min(NMF): "),
              std::string::npos);
}

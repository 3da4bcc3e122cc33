// Polygon measures and vertex tests: edge lengths, vertex angles, the
// largest gain outside the excluded edges, the start unknowns of a new
// vertex and the vertex test's repeat from the neighbours.
#include <gtest/gtest.h>

#include <cmath>

#include "NewPoint.h"
#include "afscompute.h"

namespace {

struct Poly {
    Matrix m;
    int rows;
    Poly(std::initializer_list<std::pair<double, double>> pts) : rows(static_cast<int>(pts.size()) + 1)
    {
        m = isMatrix(rows, 2);
        int i = 0;
        for (auto &p : pts) {
            m[i][0] = p.first;
            m[i][1] = p.second;
            ++i;
        }
    }
    ~Poly() { clearMatrix(m, rows); }
};

}  // namespace

TEST(Laenge, TriangleIncludesClosingEdge)
{
    Poly tri({{0, 0}, {3, 0}, {3, 4}});
    double len[3];
    Laenge(tri.m, 3, len);
    EXPECT_DOUBLE_EQ(len[0], 3.0);
    EXPECT_DOUBLE_EQ(len[1], 4.0);
    EXPECT_DOUBLE_EQ(len[2], 5.0);
}

TEST(GetWinkel, UnitSquareBothOrientations)
{
    Poly ccw({{0, 0}, {1, 0}, {1, 1}, {0, 1}});
    Poly cw({{0, 0}, {0, 1}, {1, 1}, {1, 0}});
    double a[4], b[4];
    GetWinkel(ccw.m, 4, a);
    GetWinkel(cw.m, 4, b);
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(a[i], 90.0, 1e-9);
        EXPECT_NEAR(b[i], 270.0, 1e-9);
    }
}

TEST(GetWinkel, ReflexStraightAndFoldedVertices)
{
    // An L-shaped hexagon (counter-clockwise): one reflex vertex of 270.
    Poly l({{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}});
    double a[6];
    GetWinkel(l.m, 6, a);
    const double expect[6] = {90, 90, 90, 270, 90, 90};
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(a[i], expect[i], 1e-9) << i;

    // Vertex 1 on the straight edge: 180; a vertex whose edges point the
    // same way gives the clamped value.
    Poly straight({{0, 0}, {1, 0}, {2, 0}, {1, 1}});
    double s[4];
    GetWinkel(straight.m, 4, s);
    EXPECT_NEAR(s[1], 180.0, 1e-5);  // clamped cosine: 180 + 8.1e-6
    Poly folded({{0, 0}, {2, 0}, {1, 0}});
    double f[3];
    GetWinkel(folded.m, 3, f);
    EXPECT_NEAR(f[0], 360 - std::acos(0.99999999999999) * 57.29577951308232, 1e-9);
    EXPECT_NEAR(f[0], 360 - 8.0996e-6, 1e-9);
}

TEST(MaxVecMissedId, ExclusionsAndTies)
{
    double v[4] = {3, 5, 5, 1};
    struct Case {
        std::vector<int> excluded;
        double value;
        int id;
    } cases[] = {
        {{}, 5, 1},  {{1, 2}, 3, 0}, {{0, 1, 2, 3}, 0, 0}, {{1}, 5, 2},
        {{0}, 5, 1}, {{0, 1}, 5, 2}, {{3}, 5, 1},
    };
    for (const auto &c : cases) {
        int list[6] = {static_cast<int>(c.excluded.size())};
        for (size_t i = 0; i < c.excluded.size(); ++i) list[i + 1] = c.excluded[i];
        int id = -7;
        EXPECT_EQ(MaxVecMissedId(v, 4, list, &id), c.value);
        EXPECT_EQ(id, c.id);
    }
    int none[1] = {0};
    int id = -7;
    EXPECT_EQ(MaxVecMissedId(v, 0, none, &id), 0.0);
    EXPECT_EQ(id, 0);
}

TEST(XStart, DirectCrossedAndTie)
{
    struct Case {
        double a[4], b[4], x[4];
    } cases[] = {
        {{1, 2, 3, 4}, {2, 1, 4, 3}, {1, 2, 3, 4}},  // crossed pairing exact
        {{1, 0, 0, 1}, {1, 0, 1, 0}, {0.5, 0.5, 0, 1}},  // tie: crossed
        {{1, 2, 3, 4}, {1, 2, 3, 5}, {1, 2, 3, 4.5}},  // direct strictly closer
    };
    Matrix store = isMatrix(2, 4);
    for (const auto &c : cases) {
        for (int m = 0; m < 4; ++m) {
            store[0][m] = c.a[m];
            store[1][m] = c.b[m];
        }
        double x[5] = {9, 9, 9, 9, 42};
        XStart(x, store, 0, 1);
        for (int m = 0; m < 4; ++m) EXPECT_DOUBLE_EQ(x[m], c.x[m]);
        EXPECT_EQ(x[4], 42);  // entries beyond the fourth untouched
    }
    clearMatrix(store, 2);
}

// ---------------------------------------------------------------- Security

namespace {

// Scripted point test: result and value per call; records the unknowns it
// was started from.
struct Script {
    int results[3];
    double values[3];
    int calls;
    double seen[3][4];
};
Script *script = nullptr;

int scriptedIsGood(double, double, int, int, Vector t, int *, int *, int *, double *, int, double *F)
{
    const int c = script->calls++;
    for (int m = 0; m < 4; ++m) script->seen[c][m] = t[m];
    *F = script->values[c];
    t[0] += 100;  // a solver result differs from its start
    return script->results[c];
}

const pointOperations scriptedOps = {scriptedIsGood, Security, nullptr, nullptr, 4, &afscomputeFiles};

}  // namespace

TEST(Security, RepeatsOnlyWhenNoFeasibleFactorisationWasFound)
{
    struct Case {
        int type;
        Script s;
        int calls;  // point tests made
        int result;
        double value;
        int source;  // 0: first test stands, 1: retry from i, 2: retry from j
    } cases[] = {
        {4, {{1, 0, 0}, {5e-10, 0, 0}, 0, {}}, 1, 1, 5e-10, 0},
        {4, {{0, 0, 0}, {1e-3, 2e-3, 3e-3}, 0, {}}, 3, 0, 1e-3, 0},  // both retries worse
        {4, {{0, 0, 1}, {1e-3, 5e-4, 2e-4}, 0, {}}, 3, 1, 2e-4, 2},  // B passes
        {4, {{0, 0, 0}, {1e-3, 5e-4, 2e-4}, 0, {}}, 3, 0, 2e-4, 2},  // FB < FA
        {4, {{0, 0, 0}, {1e-3, 2e-4, 5e-4}, 0, {}}, 3, 0, 2e-4, 1},
        {5, {{0, 1, 0}, {1e-3, 5e-4, 2e-4}, 0, {}}, 3, 1, 5e-4, 1},  // A passes, B fails
        {2, {{1, 1, 1}, {1e-3, 5e-4, 5e-4}, 0, {}}, 3, 1, 5e-4, 1},  // tie goes to A
        {2, {{1, 1, 0}, {1e-3, 6e-4, 5e-4}, 0, {}}, 3, 0, 5e-4, 2},
        {2, {{0, 0, 0}, {1e-12, 0, 0}, 0, {}}, 1, 0, 1e-12, 0},
        {1, {{0, 0, 0}, {1e-20, 0, 0}, 0, {}}, 1, 0, 1e-20, 0},
        {8, {{0, 0, 0}, {1.0, 0, 0}, 0, {}}, 1, 0, 1.0, 0},
        {4, {{0, 0, 0}, {NAN, 1e-9, 1e-9}, 0, {}}, 3, 0, NAN, 0},  // NaN first value stands
    };
    for (auto &c : cases) {
        Matrix store = isMatrix(2, 4);
        for (int m = 0; m < 4; ++m) {
            store[0][m] = 1 + m;
            store[1][m] = 10 + m;
        }
        int ui[9] = {1, 1, 0, 0, c.type, 0, 3, 3, 0};
        double x[4] = {-1, -2, -3, -4};
        double pt[2] = {0.5, 0.5};
        int fc = 7, N = 1, u = 4;
        double value = 0;
        script = &c.s;
        const int r = Security(pt, 1, 1, store, 0, 1, x, &fc, &N, &u, ui, nullptr, &value, scriptedOps);
        EXPECT_EQ(c.s.calls, c.calls) << "type " << c.type;
        EXPECT_EQ(fc, 7 + c.calls);
        EXPECT_EQ(r, c.result);
        if (std::isnan(c.value)) EXPECT_TRUE(std::isnan(value));
        else EXPECT_EQ(value, c.value);
        if (c.calls == 3) {
            for (int m = 0; m < 4; ++m) {
                EXPECT_EQ(c.s.seen[1][m], store[0][m]);
                EXPECT_EQ(c.s.seen[2][m], store[1][m]);
            }
        }
        if (c.source != 0) {
            const double *from = (c.source == 1) ? store[0] : store[1];
            EXPECT_EQ(x[0], from[0] + 100);
            for (int m = 1; m < 4; ++m) EXPECT_EQ(x[m], from[m]);
        }
        if (c.type <= 4) {
            // Started from the mean of the two rows.
            EXPECT_DOUBLE_EQ(c.s.seen[0][1], (2 + 11) / 2.0);  // direct pairing is closer
        } else {
            EXPECT_EQ(c.s.seen[0][1], -2);
        }
        clearMatrix(store, 2);
    }
    script = nullptr;
}

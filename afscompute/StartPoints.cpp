#include "StartPoints.h"

#include <cmath>
#include <utility>
#include <vector>

#include "NewPoint.h"

using newpoint_detail::copyUnknowns;
using newpoint_detail::distance;

namespace {

constexpr double kTwoPi = 6.283185307179586;

// Directions of the searches: the four axis directions, then 51 on the
// unit circle.
constexpr int kDirections = 55;

inline double d1(const double *a, const double *b)
{
    return std::fabs(a[0] - b[0]) + std::fabs(a[1] - b[1]);
}

// The search for the three vertices: the arguments of the call and the
// state that runs through the searches.
struct triangleSearch {
    newpoint_detail::pointTestArgs p;
    Matrix vertices;
    double boundprec;

    std::vector<double> startX{}, bestX{};  // unknowns of the start point; of the best point of a search
    double startValue = NAN, bestValue = NAN;
    double S[2] = {0, 0};  // base point of the searches
    int t = 0;  // vertex sought
    int i = 0, j = 0;  // restarts of the second and of the third vertex
    int w = 0;  // side switch of the third vertex's normal
    int last = 0;  // result of the last point test
    bool warnedUnbounded = false;
    double D[kDirections][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};

    const programFiles &files() const { return *p.ops.files; }
};

// Point test of the searches: the vertex test between vertices 0 and 1 for
// the third inner-bound vertex, a single point test otherwise.
int test(triangleSearch &q, const double *P, int retry, double *val, bool vertexTest)
{
    double Pm[2] = {P[0], P[1]};
    if (vertexTest && q.t == 2 && q.p.type == point_test::kInner) q.last = q.p.vertexTest(Pm, 0, 1, val);
    else q.last = q.p.pointTest(Pm, retry, val);
    return q.last;
}

// One search for a vertex: from the base point along a direction, with the
// bracket it ends with (a passing and a failing point).
struct vertexLeg {
    double pass[2], fail[2];
    double P[2];  // the current point of the march
    double dir[2];
    double s;  // distance of P from the base point
    double v = 0.0;  // value of the last test
    bool march = false;
};

// Probe at distance s along dir from the base point: a pass starts the
// march, a failure gives the bracket (base point, probe).
void probeAlong(triangleSearch &q, vertexLeg &leg, const double *dir, double s)
{
    leg.s = s;
    leg.dir[0] = dir[0];
    leg.dir[1] = dir[1];
    leg.P[0] = q.S[0] + s * dir[0];
    leg.P[1] = q.S[1] + s * dir[1];
    if (test(q, leg.P, 1, &leg.v, false) == point_test::kPass) {
        leg.march = true;
        return;
    }
    leg.pass[0] = q.S[0];
    leg.pass[1] = q.S[1];
    leg.fail[0] = leg.P[0];
    leg.fail[1] = leg.P[1];
}

// Start of the third vertex: the midpoint M of vertices 0 and 1 becomes the
// base point. Tested from the current unknowns, then from those of vertex 0
// and of vertex 1; a pass marches from M along the normal of the first two
// vertices, a failure probes along the direction table, an invalid M gives
// the bracket (vertex 1, M).
void startThirdVertex(triangleSearch &q, vertexLeg &leg)
{
    double M[2] = {(q.vertices[0][0] + q.vertices[1][0]) / 2, (q.vertices[0][1] + q.vertices[1][1]) / 2};
    leg.s = distance(q.vertices[0], M);
    q.S[0] = M[0];
    q.S[1] = M[1];
    int r = test(q, M, 1, &leg.v, true);
    if (r == point_test::kFail) {
        copyUnknowns(q.p.x, q.p.unknowns[0], q.p.U);
        r = test(q, M, 1, &leg.v, false);
        if (r == point_test::kFail) {
            copyUnknowns(q.p.x, q.p.unknowns[1], q.p.U);
            r = test(q, M, 1, &leg.v, false);
        }
    }
    // The search's value starts as that of its base point M.
    if (r >= point_test::kFail) q.bestValue = leg.v;
    double *D = q.D[2 + q.i + q.j];
    if (r == point_test::kPass) {
        const double l = distance(q.vertices[0], q.vertices[1]);
        D[0] = (q.vertices[1][1] - q.vertices[0][1]) / l;
        D[1] = (q.vertices[0][0] - q.vertices[1][0]) / l;
        if (q.w == 1) {
            D[0] = -D[0];
            D[1] = -D[1];
        }
        leg.dir[0] = D[0];
        leg.dir[1] = D[1];
        leg.P[0] = M[0];
        leg.P[1] = M[1];
        leg.march = true;
    } else if (r == point_test::kFail) {
        copyUnknowns(q.p.x, q.startX.data(), q.p.U);
        probeAlong(q, leg, D, leg.s);
    } else {
        leg.pass[0] = q.vertices[1][0];
        leg.pass[1] = q.vertices[1][1];
        leg.fail[0] = M[0];
        leg.fail[1] = M[1];
    }
}

// Outward march in steps of 0.05 from the passing point P until a probe
// fails, or until the march reaches its step limit: the region does not end
// in that direction, and the last probe stands in for the failing end.
void march(triangleSearch &q, vertexLeg &leg)
{
    int probes = 0;
    for (;;) {
        copyUnknowns(q.bestX.data(), q.p.x, q.p.U);
        q.bestValue = leg.v;
        leg.s += 0.05;
        leg.pass[0] = leg.P[0];
        leg.pass[1] = leg.P[1];
        leg.P[0] = q.S[0] + leg.s * leg.dir[0];
        leg.P[1] = q.S[1] + leg.s * leg.dir[1];
        if (test(q, leg.P, 1, &leg.v, true) != point_test::kPass) break;
        if (++probes >= startpoints_detail::kMaxMarchProbes) {
            if (!q.warnedUnbounded)
                appendRunLog(q.files(),
                             " Warning: %s: the search for the initial triangle marched %d steps "
                             "without reaching the border.\n",
                             q.p.ops.unboundedRegion, startpoints_detail::kMaxMarchProbes);
            q.warnedUnbounded = true;
            break;
        }
    }
    leg.fail[0] = leg.P[0];
    leg.fail[1] = leg.P[1];
}

// Bisection of the bracket to the border; the passing end keeps the best
// unknowns and value.
void bisect(triangleSearch &q, vertexLeg &leg)
{
    newpoint_detail::bisectToBorder(leg.pass, leg.fail, q.boundprec, [&](const double *M) {
        copyUnknowns(q.p.x, q.bestX.data(), q.p.U);
        const int r = test(q, M, 0, &leg.v, true);
        *q.p.bisections += 1;
        if (r != point_test::kPass) return 0;
        copyUnknowns(q.bestX.data(), q.p.x, q.p.U);
        q.bestValue = leg.v;
        return 1;
    });
}

// Search for vertex t: a probe from the base point (for the third vertex
// from the midpoint of the first two), the march, the bisection; the vertex
// and its unknowns are stored. Vertices 0 and 1 that fell together make it a
// new search for vertex 1.
void findVertex(triangleSearch &q)
{
    bool thirdVertex = (q.t == 2);
    if (thirdVertex && d1(q.vertices[0], q.vertices[1]) < 1e-7) {
        if (q.i != 0) appendRunLog(q.files(), " Warning (1): %d attempts are ignored at the start.\n", q.i);
        ++q.i;
        q.t = 1;
        thirdVertex = false;
    }
    vertexLeg leg;
    if (thirdVertex) startThirdVertex(q, leg);
    else probeAlong(q, leg, q.D[q.t + q.i + q.j], 0.05);
    if (leg.march) march(q, leg);
    bisect(q, leg);
    q.vertices[q.t][0] = leg.pass[0];
    q.vertices[q.t][1] = leg.pass[1];
    copyUnknowns(q.p.unknowns[q.t], q.bestX.data(), q.p.U);
}

// The third vertex must be sought again (warning `code` from the second
// time on).
void restartThirdVertex(triangleSearch &q, int code)
{
    if (q.j != 0)
        appendRunLog(q.files(),
                     " Warning (%d): Hard to find an initial triangle, still %d test-points left.\n", code,
                     51 - q.j);
    ++q.j;
    q.t = 1;
}

// Checks of the third vertex: it must differ from the first two, must not
// fall back onto their midpoint (which also turns the normal to the other
// side) and must not lie on the line through them.
void checkThirdVertex(triangleSearch &q)
{
    const double *P0 = q.vertices[0], *P1 = q.vertices[1], *P2 = q.vertices[2];
    bool fired = false;
    if (d1(P0, P2) < 1e-7 || d1(P1, P2) < 1e-7) {
        restartThirdVertex(q, 2);
        fired = true;
    }
    if (std::fabs((P0[0] + P1[0]) - 2 * P2[0]) < 1e-7 && std::fabs((P0[1] + P1[1]) - 2 * P2[1]) < 1e-7) {
        restartThirdVertex(q, 3);
        q.w = 1;
        fired = true;
    }
    if (fired) return;
    const double ex = P1[0] - P0[0], ey = P1[1] - P0[1];
    const double cross = ex * (P2[1] - P0[1]) - ey * (P2[0] - P0[0]);
    if (std::fabs(cross) < 1e-14 * (ex * ex + ey * ey)) restartThirdVertex(q, 2);
}

// Log row of vertex t.
void logVertex(const triangleSearch &q, int bisectionsAtEntry)
{
    openRunLog(q.files());
    const double *V = q.vertices[q.t];
    std::fprintf(logfile, "  %6d            ", q.t);
    writeLogNumber(logfile, V[0]);
    writeLogNumber(logfile, V[1]);
    std::fprintf(logfile, "%4.4e   %4.4e                             %6d   %4d   ", q.bestValue,
                 distance(V, q.S), *q.p.funcalls, *q.p.bisections - bisectionsAtEntry);
    if (q.p.type != point_test::kLockTwo && q.p.ops.logUnknowns)
        for (int m = 0; m < q.p.U; ++m) writeLogNumber(logfile, q.p.unknowns[q.t][m]);
    std::fprintf(logfile, "\n");
    closeRunLog();
}

// Puts rows 0..2 of the vertices and the unknowns into counter-clockwise
// order by the angles of the vertices around the centroid.
void orderCounterClockwise(Matrix vertices, Matrix unknowns)
{
    const double C[2] = {(vertices[0][0] + vertices[1][0] + vertices[2][0]) * 0.3333333333333333,
                         (vertices[0][1] + vertices[1][1] + vertices[2][1]) * 0.3333333333333333};
    double phi[3];
    for (int m = 0; m < 3; ++m) {
        phi[m] = std::acos((vertices[m][0] - C[0]) / distance(vertices[m], C));
        if (vertices[m][1] - C[1] < 0) phi[m] = kTwoPi - phi[m];
    }
    double d1v = phi[1] - phi[0], d2v = phi[2] - phi[0];
    if (d1v < 0) d1v += kTwoPi;
    if (d2v < 0) d2v += kTwoPi;
    if (!(d2v < d1v)) return;
    std::swap(vertices[1], vertices[2]);
    std::swap(unknowns[1], unknowns[2]);
}

}  // namespace

int StartPoints(int k, int n, Matrix vertices, double boundprec, Vector x, int *N, int *u, int *uiparm,
                double *urparm, Vector startPoint, int *funcalls, Matrix unknowns, int *bisections,
                int *lineFlag, const pointOperations &ops)
{
    triangleSearch q{
        {k, n, x, N, u, uiparm, urparm, funcalls, unknowns, bisections, ops, uiparm[afs3::kType], *u},
        vertices,
        boundprec};

    // The start point itself.
    q.last = ops.IsGood(startPoint[0], startPoint[1], k, n, x, N, u, uiparm, urparm, 0, &q.startValue);
    *funcalls += 1;
    if (q.last < point_test::kPass) {
        appendRunLog(q.files(), " Initial point not valid, isg: %d, val: %15.15e\n", q.last, q.startValue);
        return start_triangle::kStartInvalid;
    }

    q.startX.assign(x, x + q.p.U);
    q.bestX = q.startX;
    q.S[0] = startPoint[0];
    q.S[1] = startPoint[1];
    *lineFlag = 0;
    for (int m = 0; m <= 50; ++m) {
        q.D[4 + m][0] = std::cos(kTwoPi * m / 51);
        q.D[4 + m][1] = std::sin(kTwoPi * m / 51);
    }

    while (q.t < 3) {
        copyUnknowns(x, q.startX.data(), q.p.U);
        q.bestX = q.startX;
        q.bestValue = q.startValue;
        const int bisectionsAtEntry = *bisections;

        findVertex(q);
        if (q.t == 1) {
            q.S[0] = (vertices[0][0] + vertices[1][0]) / 2;
            q.S[1] = (vertices[0][1] + vertices[1][1]) / 2;
        } else if (q.t == 2) {
            checkThirdVertex(q);
        }

        if (q.t <= 1 && q.t + q.i + q.j >= 53) {
            appendRunLog(q.files(),
                         " Warning: No initial triangle found. Computation canceled. "
                         "Condition-value: %d.\n",
                         q.last);
            *lineFlag = 1;
            vertices[0][0] = startPoint[0];
            vertices[0][1] = startPoint[1];
            return start_triangle::kNone;
        }

        logVertex(q, bisectionsAtEntry);
        ++q.t;
    }

    orderCounterClockwise(vertices, unknowns);
    return start_triangle::kFound;
}

#include "NewPoint.h"

#include <cmath>
#include <vector>

using newpoint_detail::copyUnknowns;
using newpoint_detail::distance;

namespace {

// Scratch of u unknowns: on the stack for the usual small counts.
class UnknownsBuffer {
public:
    // Counts up to 16 use the array inside the object, larger ones the vector. data_ may point
    // into the object itself, so a copied buffer would still refer to the storage of its source.
    explicit UnknownsBuffer(int u)
    {
        if (u > kLocal) {
            heap_.resize(static_cast<std::size_t>(u));
            data_ = heap_.data();
        }
    }
    double *data() { return data_; }

private:
    static constexpr int kLocal = 16;
    double local_[kLocal] = {};
    std::vector<double> heap_;
    double *data_ = local_;
};

// Moves rows from..last of a row-pointer matrix one row down (to from+1 ..
// last+1); the row behind the last one takes place from.
inline void rotateRowsDown(Matrix M, int from, int last)
{
    // Only row pointers move, so no row is lost, but the matrix needs a row at last + 1. With from
    // 1 and last 2, rows p0 p1 p2 p3 become p0 p3 p1 p2, and p3 is free to take the new values.
    double *spare = M[last + 1];
    for (int r = last; r >= from; --r) M[r + 1] = M[r];
    M[from] = spare;
}

// Moves rows from+1..last one row up (to from..last-1); row from goes behind.
inline void rotateRowsUp(Matrix M, int from, int last)
{
    double *gone = M[from];
    for (int r = from; r < last; ++r) M[r] = M[r + 1];
    M[last] = gone;
}

}  // namespace

int Security(Vector point, int k, int n, Matrix store, int i, int j, Vector x, int *funcalls, int *N, int *u,
             int *uiparm, double *urparm, double *value, const pointOperations &ops)
{
    using namespace point_test;
    const int type = uiparm[afs3::kType];
    const int U = *u;
    if (type <= kComponent) XStart(x, store, i, j);

    double F0 = NAN;
    const int r0 = ops.IsGood(point[0], point[1], k, n, x, N, u, uiparm, urparm, 0, &F0);
    *funcalls += 1;
    *value = F0;

    // Repeated where the first test may have missed a feasible factorisation.
    const bool repeat =
        ((type == kComponent || type == kLockOne) && r0 == kFail) || (type == kInner && r0 == kPass);
    if (!repeat) return r0;

    UnknownsBuffer A(U), B(U);
    copyUnknowns(A.data(), store[i], U);
    copyUnknowns(B.data(), store[j], U);
    double FA = NAN, FB = NAN;
    const int rA = ops.IsGood(point[0], point[1], k, n, A.data(), N, u, uiparm, urparm, 0, &FA);
    const int rB = ops.IsGood(point[0], point[1], k, n, B.data(), N, u, uiparm, urparm, 0, &FB);
    *funcalls += 2;

    if (!(F0 > FA || F0 > FB)) return r0;

    bool takeB;
    if (type == kInner) takeB = FA > FB;
    else takeB = (rA <= kFail && rB == kPass) || (rA == kFail && FB < FA);

    copyUnknowns(x, takeB ? B.data() : A.data(), U);
    *value = takeB ? FB : FA;
    return takeB ? rB : rA;
}

namespace {

// Shifts the excluded edge numbers above `edge` by `delta`.
void renumberExcluded(VectorInt excludedEdges, int edge, int delta)
{
    for (int m = 1; m <= excludedEdges[0]; ++m)
        if (excludedEdges[m] > edge) excludedEdges[m] += delta;
}

// Deletes `edge` from the list (if there) and closes the gap of the
// numbering behind it.
void dropExcluded(VectorInt excludedEdges, int edge)
{
    // With the list 2, 5, 7, dropping edge 5 first leaves 2, 7 and the renumbering then gives 2,
    // 6. An edge that is not listed still causes the renumbering, since its number disappears from
    // the polygon as well.
    int ne = excludedEdges[0];
    for (int m = 1; m <= ne; ++m) {
        if (excludedEdges[m] == edge) {
            for (int r = m; r < ne; ++r) excludedEdges[r] = excludedEdges[r + 1];
            --ne;
            break;
        }
    }
    excludedEdges[0] = ne;
    renumberExcluded(excludedEdges, edge, -1);
}

}  // namespace

namespace {

// Everything one inflation step works on.
struct stepContext {
    newpoint_detail::pointTestArgs p;
    Matrix vertices;
    int count;
    Vector lengths;
    double boundprec;
    int maxfuncalls;
    Vector gains;
    VectorInt excludedEdges;

    bool callLimitReached() const { return *p.funcalls >= maxfuncalls; }
};

// How a stage of the step ended.
enum class stageEnd {
    goOn,
    callLimit,  // the function-call count reached the limit
    restart,  // try again with the next trial weight
    edgeExcluded,  // the edge is left out from now on
};

// The edge of the step, from vertex a to vertex b, and the stopping measure.
struct edgeChoice {
    double measure;
    int a, b;
};

// The fixed order of the first splits while there are at most five vertices
// (edges 0, 2, 4), measured by the longest edge; after that the edge with the
// largest gain among those not excluded.
edgeChoice chooseEdge(const stepContext &c)
{
    edgeChoice e;
    if (c.count <= 5) {
        int id;
        e.measure = MaxVecId(c.lengths, c.count, &id);
        e.a = 2 * c.count - 6;
    } else {
        e.measure = MaxVecMissedId(c.gains, c.count, c.excludedEdges, &e.a);
    }
    e.b = (e.a == c.count - 1) ? 0 : e.a + 1;
    return e;
}

// The trial point T on the edge, weighted h : 1 towards vertex a (flag 0) or
// towards vertex b; d its distance from that end; q the outward normal.
struct trialPoint {
    double T[2];
    double d;
    double qx, qy;
};

trialPoint placeTrial(const stepContext &c, const edgeChoice &e, int h, int flag)
{
    const double pax = c.vertices[e.a][0], pay = c.vertices[e.a][1];
    const double pbx = c.vertices[e.b][0], pby = c.vertices[e.b][1];
    trialPoint tr;
    if (flag == 0) {
        tr.T[0] = (h * pax + pbx) / (h + 1);
        tr.T[1] = (h * pay + pby) / (h + 1);
        tr.d = distance(c.vertices[e.a], tr.T);
    } else {
        tr.T[0] = (h * pbx + pax) / (h + 1);
        tr.T[1] = (h * pby + pay) / (h + 1);
        tr.d = distance(c.vertices[e.b], tr.T);
    }
    const double el = distance(c.vertices[e.b], c.vertices[e.a]);
    tr.qx = (pby - pay) / el;
    tr.qy = (pax - pbx) / el;
    return tr;
}

// The passing point nearest the border found so far, with the unknowns at
// which it passed and its point-test value.
struct borderPoint {
    double P[2];
    double *x;  // u unknowns
    double value;

    void take(const double *Q, const double *unknowns, int U, double v)
    {
        P[0] = Q[0];
        P[1] = Q[1];
        copyUnknowns(x, unknowns, U);
        value = v;
    }
};

// The vertex test of P between the ends of the edge.
int vertexTest(stepContext &c, const edgeChoice &e, double *P, double *value)
{
    return c.p.vertexTest(P, e.a, e.b, value);
}

// Probe of the outward march and the bisections: the vertex test for the
// inner bound, a single point test otherwise.
int probe(stepContext &c, const edgeChoice &e, double *P, double *value)
{
    if (c.p.type == point_test::kInner) return vertexTest(c, e, P, value);
    return c.p.pointTest(P, 0, value);
}

// Outward march from the passing trial point along the normal: G moves to
// every passing probe; F is the first failing one.
stageEnd marchOutward(stepContext &c, const edgeChoice &e, const trialPoint &tr, borderPoint &G, double F[2])
{
    double s = (c.count <= 5) ? 0.70711 * tr.d : 0.25 * c.gains[e.a];
    double P[2], pv = 0.0;
    for (;;) {
        P[0] = tr.T[0] + s * tr.qx;
        P[1] = tr.T[1] + s * tr.qy;
        const int rp = probe(c, e, P, &pv);
        if (c.callLimitReached()) return stageEnd::callLimit;
        if (rp != point_test::kPass) break;
        G.take(P, c.p.x, c.p.U, pv);
        s += c.p.ops.marchIncrement * tr.d;
    }
    F[0] = P[0];
    F[1] = P[1];
    return stageEnd::goOn;
}

// Inward march from the failing trial point against the normal (the border
// runs inside the edge) until a probe passes: G is that probe, O the last
// failing point before it. Every valid probe after the first costs one call
// more; an invalid one restarts the step with the next weight while h is at
// most 10 and excludes the edge after that.
stageEnd marchInward(stepContext &c, const edgeChoice &e, const trialPoint &tr, int h, borderPoint &G,
                     double O[2])
{
    O[0] = tr.T[0];
    O[1] = tr.T[1];
    double s = (c.count <= 5) ? 0.1 * tr.d : 0.125 * c.gains[e.a];
    double P[2] = {tr.T[0] - s * tr.qx, tr.T[1] - s * tr.qy};
    double v = 0.0;
    int r = vertexTest(c, e, P, &v);
    if (c.callLimitReached()) return stageEnd::callLimit;
    if (r <= point_test::kFail) {
        s = (c.count <= 5) ? 0.1 * tr.d : 0.1 * c.gains[e.a];
        do {
            s += 0.125 * tr.d;
            O[0] = P[0];
            O[1] = P[1];
            P[0] = tr.T[0] - s * tr.qx;
            P[1] = tr.T[1] - s * tr.qy;
            r = vertexTest(c, e, P, &v);
            if (r == point_test::kInvalid) {
                appendRunLog(*c.p.ops.files,
                             " Warning (4): Too large stepsize for concave inflation. "
                             "Stepsize: %e, stepno.: %d, evaluation: %d\n",
                             s, 1, -1);
                if (h <= 10) return stageEnd::restart;
                newpoint_detail::excludeEdge(c.excludedEdges, e.a);
                return stageEnd::edgeExcluded;
            }
            *c.p.funcalls += 1;
            if (c.callLimitReached()) return stageEnd::callLimit;
        } while (r == point_test::kFail);
    }
    G.take(P, c.p.x, c.p.U, v);
    return stageEnd::goOn;
}

// The border point of the step: the vertex test of the trial point, the
// march outward or inward, then the bisection between the passing point G
// and the failing point of the march.
stageEnd findBorder(stepContext &c, const edgeChoice &e, const trialPoint &tr, int h, borderPoint &G)
{
    double T[2] = {tr.T[0], tr.T[1]}, v = 0.0;
    const int r = vertexTest(c, e, T, &v);
    if (c.callLimitReached()) return stageEnd::callLimit;
    double failing[2];
    stageEnd end;
    if (r == point_test::kPass) {
        G.take(T, c.p.x, c.p.U, v);
        end = marchOutward(c, e, tr, G, failing);
    } else {
        end = marchInward(c, e, tr, h, G, failing);
    }
    if (end != stageEnd::goOn) return end;

    const bool bisected = newpoint_detail::bisectToBorder(G.P, failing, c.boundprec, [&](const double *M) {
        copyUnknowns(c.p.x, G.x, c.p.U);
        double Mp[2] = {M[0], M[1]}, mv = 0.0;
        const int rm = probe(c, e, Mp, &mv);
        if (c.callLimitReached()) return -1;
        *c.p.bisections += 1;
        if (rm != point_test::kPass) return 0;
        copyUnknowns(G.x, c.p.x, c.p.U);
        G.value = mv;
        return 1;
    });
    return bisected ? stageEnd::goOn : stageEnd::callLimit;
}

// Inserts G as vertex a + 1 (the rows behind move one down); both edges of
// the split get the gain. Returns the new vertex's row.
int insertVertex(stepContext &c, const edgeChoice &e, const borderPoint &G, double gain)
{
    const int row = e.a + 1;
    if (e.a < c.count - 1) {
        rotateRowsDown(c.vertices, row, c.count - 1);
        rotateRowsDown(c.p.unknowns, row, c.count - 1);
        for (int m = c.count - 1; m >= row; --m) c.gains[m + 1] = c.gains[m];
    }
    c.vertices[row][0] = G.P[0];
    c.vertices[row][1] = G.P[1];
    copyUnknowns(c.p.unknowns[row], G.x, c.p.U);
    c.gains[e.a] = c.gains[row] = gain;
    renumberExcluded(c.excludedEdges, e.a, +1);
    return row;
}

// Takes vertex `row` out of the count + 1 vertices: the rows behind it move
// one row up in the vertices, the unknowns and the gains.
void removeVertex(stepContext &c, int row)
{
    rotateRowsUp(c.vertices, row, c.count);
    rotateRowsUp(c.p.unknowns, row, c.count);
    for (int m = row; m < c.count; ++m) c.gains[m] = c.gains[m + 1];
}

// Log row of the step.
void logStep(const stepContext &c, const edgeChoice &e, const borderPoint &G, double gain, int bisections)
{
    openRunLog(*c.p.ops.files);
    std::fprintf(logfile, "  %6d   %6d   ", c.count, e.a);
    writeLogNumber(logfile, G.P[0]);
    writeLogNumber(logfile, G.P[1]);
    std::fprintf(logfile, "%4.4e   %4.4e   %4.4e   %4.4e   %6d   %4d   ", G.value, gain, e.measure,
                 c.gains[e.a], *c.p.funcalls, bisections);
    if (c.p.type != point_test::kLockTwo && c.p.ops.logUnknowns)
        for (int m = 0; m < c.p.U; ++m) writeLogNumber(logfile, c.p.x[m]);
    std::fprintf(logfile, "\n");
    closeRunLog();
}

// Angle check on the count + 1 vertices: for the inner bound from six
// vertices on, the smallest angle when it is below min(30, 2 count); for the
// AFS and one locked point the largest angle when it is above 270. Returns
// the vertex with the bad angle, or -1.
int badVertex(const stepContext &c, double *angle)
{
    std::vector<double> angles(static_cast<std::size_t>(c.count + 1));
    GetWinkel(c.vertices, c.count + 1, angles.data());
    int id = -1;
    if (c.p.type == point_test::kInner && c.count >= 6) {
        *angle = MinVecId(angles.data(), c.count + 1, &id);
        if (*angle < doubmin(30, 2 * c.count)) return id;
    } else if (c.p.type == point_test::kComponent || c.p.type == point_test::kLockOne) {
        *angle = MaxVecId(angles.data(), c.count + 1, &id);
        if (*angle > 270) return id;
    }
    return -1;
}

enum class angleCheck { allGood, oldVertexGone, newVertexGone };

// Eliminates a vertex with a bad angle (warning 5) from the count + 1
// vertices. The new vertex itself (row) going gives back the polygon of
// before the step; an old vertex going renumbers the excluded edges.
angleCheck checkAngles(stepContext &c, int row)
{
    double angle = 0.0;
    const int bad = badVertex(c, &angle);
    if (bad < 0) return angleCheck::allGood;
    appendRunLog(*c.p.ops.files,
                 " Warning (5): Bad old point eliminated. No: %d, angle: %f deg, new point: "
                 "(%f, %f), current polygon-length: %d\n",
                 bad, angle, c.vertices[bad][0], c.vertices[bad][1], c.count);
    removeVertex(c, bad);
    if (bad == row) {
        renumberExcluded(c.excludedEdges, row, -1);
        return angleCheck::newVertexGone;
    }
    dropExcluded(c.excludedEdges, bad);
    return angleCheck::oldVertexGone;
}

}  // namespace

double NewPoint(int k, int n, Matrix vertices, int count, Vector lengths, double stopcrit, double boundprec,
                int maxfuncalls, int *state, Vector x, int *N, int *u, int *uiparm, double *urparm,
                int *funcalls, Matrix unknowns, Vector gains, int *removalFlag, int h, int flag,
                int *bisections, VectorInt excludedEdges, const pointOperations &ops)
{
    stepContext c{
        {k, n, x, N, u, uiparm, urparm, funcalls, unknowns, bisections, ops, uiparm[afs3::kType], *u},
        vertices,
        count,
        lengths,
        boundprec,
        maxfuncalls,
        gains,
        excludedEdges};
    UnknownsBuffer best(c.p.U);

    // A step whose inward march meets an invalid point early, or whose new
    // vertex has a bad angle, starts over with the next trial weight (h + 1).
    for (;; flag = (mod(h, 2) != 0) ? 1 : 0, ++h) {
        const edgeChoice e = chooseEdge(c);
        if (e.measure < stopcrit) {
            *state = inflation_step::kDone;
            return e.measure;
        }
        *state = inflation_step::kStepMade;
        const int bisectionsAtEntry = *bisections;

        // An edge without length cannot be split: while the edge order is
        // fixed the run ends, later the edge is left out from now on.
        if (!(lengths[e.a] >= 1e-15)) {
            if (count <= 5) {
                *state = inflation_step::kDone;
                return e.measure;
            }
            newpoint_detail::excludeEdge(excludedEdges, e.a);
            *removalFlag = inflation_step::kCountKept;
            return e.measure;
        }

        const trialPoint tr = placeTrial(c, e, h, flag);
        borderPoint G{{tr.T[0], tr.T[1]}, best.data(), 0.0};
        const stageEnd end = findBorder(c, e, tr, h, G);
        if (end == stageEnd::callLimit) {
            *state = inflation_step::kCallLimit;
            return e.measure;
        }
        if (end == stageEnd::restart) continue;
        if (end == stageEnd::edgeExcluded) {
            *removalFlag = inflation_step::kCountKept;
            return e.measure;
        }

        const double gain = distance(G.P, tr.T);
        const int row = insertVertex(c, e, G, gain);
        logStep(c, e, G, gain, *bisections - bisectionsAtEntry);

        const angleCheck checked = checkAngles(c, row);
        *removalFlag =
            (checked == angleCheck::allGood) ? inflation_step::kVertexAdded : inflation_step::kCountKept;
        if (checked == angleCheck::newVertexGone) continue;
        return e.measure;
    }
}

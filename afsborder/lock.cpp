/*
 * Finds where the free corners of a triangle around the inner polygon may lie once one or two
 * corners are locked, and writes them as coordinate rows with running counts. With one lock point
 * the second corner W walks along the outer polygon or the stored arcs, and each feasible W gets a
 * partner point by crossing or bisection. With two, the region of the third corner is traced
 * directly. The tests share the scratch matrices of one LockRun, so each overwrites the chord and
 * tangents of the one before.
 */
#include "lock.h"

#include <cmath>
#include <cstdlib>

#include "borderio.h"
#include "points.h"
#include "secant.h"
#include "tangent.h"

using afsb::appendRecord;
using afsb::emptyFile;
using afsb::requireFiniteRecord;
using afsb::kPi;
using afsb::kTwoPi;
using afsb::dist;
using afsb::dist2;
using afsb::isZero;
using afsb::setPoint;

namespace {

// Positions per segment beyond which the walk is refused.
constexpr double kMaxSteps = 1e7;

// IP, FP and pairs stay the caller's; S, T0, T1 and work are allocated and released by lock(). S
// holds the chord ends, T0 and T1 the touching points seen from S[0] and S[1].
struct LockRun {
    Matrix IP;
    int nIP;
    Matrix FP;
    int nFP;
    MatrixInt pairs;
    int nonFP;
    bool pairsPresent;
    double eps, res;
    Matrix S, T0, T1, work;
};

// Relaxes the inner polygon towards `towards` into the work polygon, keeping
// the vertices on the side sigma of n.x = c. Returns the vertex count.
int relaxInto(LockRun &r, const double *towards, const double *n, double c, int sigma)
{
    // Each vertex moves the fraction eps / (1 + eps) of its way to `towards`: with eps = 0.25 a
    // coordinate 10 aimed at 0 becomes 10 / 1.25 = 8. The side is tested after the move, and the
    // result can be 0 vertices.
    int kept = 0;
    for (int i = 0; i < r.nIP; ++i) {
        double x = (r.IP[i][0] + r.eps * towards[0]) / (1 + r.eps);
        double y = (r.IP[i][1] + r.eps * towards[1]) / (1 + r.eps);
        if (sign(n[0] * x + n[1] * y - c) * sigma < 0) continue;
        r.work[kept][0] = x;
        r.work[kept][1] = y;
        ++kept;
    }
    return kept;
}

void tangentOrZero(Matrix P, int n, double *from, Matrix T)
{
    // The zeros mark a missing touching point, which apexOf detects with isZero.
    if (n <= 0) {
        T[0][0] = T[0][1] = T[1][0] = T[1][1] = 0;
        return;
    }
    int cnt = 0;
    tangent(P, n, from, T, &cnt);
}

// Tangents and apex X of the triangle on S = (S0, S1); false when a touching
// point or the apex is missing.
bool apexOf(LockRun &r, double *X)
{
    double *S0 = r.S[0], *S1 = r.S[1];
    const double len = dist(S0, S1);
    // With the unit normal n and the offset c, n.x - c is the signed distance of x from the chord
    // line.
    const double n[2] = {(S0[1] - S1[1]) / len, (S1[0] - S0[0]) / len};
    const double c = n[0] * S0[0] + n[1] * S0[1];
    int sigma = 0;
    if (r.eps != 0) {
        // The chord may cut the inner polygon, so the farthest vertex decides the side: distances
        // from -0.1 to 3 choose the positive one.
        double mx = n[0] * r.IP[0][0] + n[1] * r.IP[0][1] - c, mn = mx;
        for (int i = 1; i < r.nIP; ++i) {
            double d = n[0] * r.IP[i][0] + n[1] * r.IP[i][1] - c;
            if (d > mx) mx = d;
            if (d < mn) mn = d;
        }
        sigma = (std::fabs(mx) > std::fabs(mn)) ? sign(mx) : sign(mn);
    }
    Matrix poly = r.IP;
    int np = r.nIP;
    if (r.eps != 0) {
        np = relaxInto(r, S0, n, c, sigma);
        poly = r.work;
    }
    // T1 must be taken before the next relaxInto, which overwrites the work rows that poly points
    // to.
    tangentOrZero(poly, np, S1, r.T1);
    if (r.eps > 0) np = relaxInto(r, S1, n, c, sigma);
    tangentOrZero(poly, np, S0, r.T0);
    if (isZero(r.T0[1]) || isZero(r.T1[1])) return false;
    intersecp(r.S, r.T0, r.T1, X);
    return !isZero(X);
}

// Is the pair (L1, W) feasible?
bool feasiblePair(LockRun &r, const double *L1, const double *W)
{
    setPoint(r.S[0], L1);
    setPoint(r.S[1], W);
    double X[2];
    if (!apexOf(r, X)) return false;
    int F = inpolygon(X, r.FP, r.nFP);
    // An apex not counted as inside still passes when it lies within 1e-12 of a touching inner
    // vertex (the limit is squared). Vertex numbers in pairs start at 1.
    if (F == 0 && r.pairsPresent) {
        for (int k = 0; k < r.nonFP; ++k)
            if (dist2(X, r.IP[r.pairs[k][0] - 1]) <= 1e-24) {
                F = 1;
                break;
            }
    }
    if (F < 1) return false;
    return inAFS(r.FP, r.nFP, r.IP, r.nIP, r.S, X, r.eps, r.res) == 1;
}

// Crossing of the ray from O through Q, parameter t with O + t (Q - O), with
// the first outer edge in edge order; t must exceed tMin (or reach it when
// inclusive), the edge parameter lie in [0, 1] ([0, 1) when halfOpen).
int rayHit(const LockRun &r, const double *O, const double *Q, double tMin, bool inclusive, bool halfOpen,
           double *H)
{
    // Solved by Cramer's rule. For O = (0, 0), Q = (2, 0) and the edge (4, -1) to (4, 1), det =
    // -4, t = 2 and s = 0.5, so H = (4, 0), twice as far away as Q.
    const double dx = Q[0] - O[0], dy = Q[1] - O[1];
    for (int i = 0; i < r.nFP; ++i) {
        const double *a = r.FP[i], *b = r.FP[mod(i + 1, r.nFP)];
        // O + t d = a + s (b - a)
        double ex = a[0] - b[0], ey = a[1] - b[1];
        double det = dx * ey - ex * dy;
        // The negated comparison also skips a NaN determinant.
        if (!(std::fabs(det) > 1e-12)) continue;
        double rx = a[0] - O[0], ry = a[1] - O[1];
        double t = (rx * ey - ex * ry) / det;
        double s = (dx * ry - rx * dy) / det;
        bool tOk = inclusive ? t >= tMin : t > tMin;
        // With halfOpen, a hit on a shared vertex belongs to the edge that starts there.
        bool sOk = halfOpen ? (s >= 0 && s < 1) : (s >= 0 && s <= 1);
        if (!tOk || !sOk) continue;
        H[0] = O[0] + t * dx;
        H[1] = O[1] + t * dy;
        return i;
    }
    H[0] = H[1] = 0;
    return -1;
}

// Steps of a segment of length d.
long long stepsFor(double d, double res)
{
    // Rounding up keeps steps no longer than res: d = 1 and res = 0.3 give 4 steps of 0.25, and d
    // = 0 gives none. The negated range test refuses NaN too, and the bound keeps the casts to
    // integers in range.
    double U = std::ceil(d / res);
    if (!(U >= 0 && U <= kMaxSteps))
        afsb::failWithWarning("%% Warning: A segment of length %g cannot be walked in steps of %g.\n", d,
                              res);
    return static_cast<long long>(U);
}

void oneLockPoint(LockRun &r, const double *L1, int ncomp, MatrixInt counts, Matrix arcs, Matrix boundary)
{
    // Rows of counts are running totals, so the last one covers all pieces.
    const int nAFS = counts[ncomp - 1][0];
    int written = 0;
    // feasibility of the last position, and of the one before it
    bool prevFeasible = false, curFeasible = false, beforeFeasible = false;

    // Handles one position W. A feasible W adds one row to AFSLockout.txt and one to AFSLock.txt,
    // so the two files correspond row by row.
    auto visit = [&](const double *W) {
        bool f = feasiblePair(r, L1, W);
        if (f) {
            double target[2];
            setPoint(target, L1);
            bool crossing = false;
            if (nAFS > 1) {
                double cr[2][2];
                int found = 0;
                const double dx = L1[0] - W[0], dy = L1[1] - W[1];
                // Only s is limited, so crossings anywhere on the unbounded line through W and L1
                // count. The scan stops at the second one in row order.
                for (int i = 0; i + 1 < nAFS && found < 2; ++i) {
                    const double *a = boundary[i], *b = boundary[i + 1];
                    double ex = a[0] - b[0], ey = a[1] - b[1];
                    double det = dx * ey - ex * dy;
                    if (!(std::fabs(det) > 1e-12)) continue;
                    double rx = a[0] - W[0], ry = a[1] - W[1];
                    double s = (dx * ry - rx * dy) / det;
                    if (!(s >= 0 && s <= 1)) continue;
                    cr[found][0] = a[0] + s * (b[0] - a[0]);
                    cr[found][1] = a[1] + s * (b[1] - a[1]);
                    ++found;
                }
                if (found >= 2) {
                    setPoint(target, dist2(cr[1], L1) > dist2(cr[0], L1) ? cr[1] : cr[0]);
                    crossing = true;
                }
            }
            // This call overwrites r.S, which is harmless because W and target are kept outside
            // it.
            if (crossing && feasiblePair(r, L1, target)) {
                requireFiniteRecord("AFSLock.txt", {target[0], target[1]});
                requireFiniteRecord("AFSLockout.txt", {W[0], W[1]});
                appendRecord("AFSLock.txt", "%f %f\n", target[0], target[1]);
                appendRecord("AFSLockout.txt", "%f %f\n", W[0], W[1]);
            } else {
                requireFiniteRecord("AFSLockout.txt", {W[0], W[1]});
                appendRecord("AFSLockout.txt", "%f %f\n", W[0], W[1]);
                double P[2], Q[2];
                setPoint(P, W);
                setPoint(Q, target);
                // P stays feasible throughout, starting from W, and is what gets written; Q starts
                // at target and then takes the infeasible midpoints. A distance of 1 falls below
                // 1e-10 after 34 halvings.
                for (int halvings = 0; dist(P, Q) > 1e-10 && halvings < 64; ++halvings) {
                    double M[2] = {(P[0] + Q[0]) / 2, (P[1] + Q[1]) / 2};
                    // At large coordinates neighbouring doubles can lie more than 1e-10 apart; the
                    // midpoint then rounds onto an end and halving makes no more progress.
                    if ((M[0] == P[0] && M[1] == P[1]) || (M[0] == Q[0] && M[1] == Q[1])) break;
                    if (feasiblePair(r, L1, M)) setPoint(P, M);
                    else setPoint(Q, M);
                }
                requireFiniteRecord("AFSLock.txt", {P[0], P[1]});
                appendRecord("AFSLock.txt", "%f %f\n", P[0], P[1]);
            }
            ++written;
        }
        // A feasible run has just ended, so its running total is recorded. Runs of 5 and 3
        // positions give the rows 5 5 and 8 8.
        if (!f && prevFeasible) appendRecord("AFSLockcomp.txt", "%i %i\n", written, written);
        // Must come before prevFeasible is overwritten, as the gap handling below needs both
        // states.
        beforeFeasible = prevFeasible;
        prevFeasible = f;
        curFeasible = f;
    };
    auto walkSegment = [&](const double *a, const double *b) {
        const long long U = stepsFor(dist(a, b), r.res);
        for (long long u = 0; u < U; ++u) {
            // The end b is left to the next segment, so joints are not visited twice. A
            // zero-length segment has U = 0 and never reaches the division.
            double W[2] = {a[0] + u * (b[0] - a[0]) / U, a[1] + u * (b[1] - a[1]) / U};
            visit(W);
        }
        return U;
    };

    if (ncomp == 1) {
        // Once around the outer polygon, starting at vertex 1.
        for (int i = 1; i <= r.nFP; ++i) walkSegment(r.FP[mod(i, r.nFP)], r.FP[mod(i + 1, r.nFP)]);
    } else {
        // Along the stored arcs, straight on from the end of one piece to the
        // start of the next, up to the last point of the last piece.
        int q = 0;
        const int last = counts[ncomp - 1][1] - 1;
        for (int j = 0; j < last; ++j) {
            const long long U = walkSegment(arcs[j], arcs[j + 1]);
            // With running totals 4, 9 and 12, j = 8 is the last point of the second piece, and
            // the step to point 9 crosses the gap.
            if (q > 0 && q < ncomp && counts[q][1] == j + 1 && U == 1) {
                // A single step across the gap between pieces: the last point
                // of the piece counts as infeasible, so a run ends here when
                // the position before it was feasible (an infeasible last
                // point has ended its run already).
                if (curFeasible && beforeFeasible)
                    appendRecord("AFSLockcomp.txt", "%i %i\n", written, written);
                // Clearing this makes the next piece start a run of its own and stops visit from
                // recording the same end again.
                prevFeasible = false;
                curFeasible = false;
            }
            while (q < ncomp && counts[q][1] - 1 <= j) ++q;
        }
    }

    // A run still open when the walk stops has no infeasible position to close it.
    if (prevFeasible) appendRecord("AFSLockcomp.txt", "%i %i\n", written, written);
    if (written == 0) {
        appendRecord("AFSLockcomp.txt", "%i %i\n", 0, 0);
        appendRecord("AFSLockcomp.txt", "0 0\n");
    }
}

// Region of the third vertex for two lock points.
void twoLockPoints(LockRun &r, const double *L1, const double *L2)
{
    int total = 0, direct = 0;
    setPoint(r.S[0], L1);
    setPoint(r.S[1], L2);
    double X[2];
    if (apexOf(r, X) && inpolygon(X, r.FP, r.nFP) >= 1) {
        double H1[2], H2[2];
        // With tMin = 1 included, only hits at X or beyond it, seen from the lock point, are
        // accepted.
        const int e1 = rayHit(r, L1, X, 1.0, true, false, H1);
        const int e2 = rayHit(r, L2, X, 1.0, true, false, H2);
        if (r.eps == 0 && e1 != -1 && e2 != -1) {
            requireFiniteRecord("AFSLock.txt", {X[0], X[1], H1[0], H1[1], H2[0], H2[1]});
            appendRecord("AFSLock.txt", "%f %f\n", X[0], X[1]);
            int count;
            // When both rays leave through the same edge, the region is the triangle X, H1, H2.
            if (e1 == e2) {
                appendRecord("AFSLock.txt", "%f %f\n", H1[0], H1[1]);
                appendRecord("AFSLock.txt", "%f %f\n", H2[0], H2[1]);
                count = 3;
            } else {
                double a1, a2, a3;
                angle(&a1, H1[0] - L1[0], H1[1] - L1[1]);
                angle(&a2, H2[0] - L1[0], H2[1] - L1[1]);
                angle(&a3, r.FP[e1][0] - L1[0], r.FP[e1][1] - L1[1]);
                // Moves the angles off the jump at a full turn before they are compared: 0.1 and
                // 6.2 become 6.383 and 6.2, which are close neighbours again.
                if (std::fabs(a1 - a2) > kPi) {
                    if (a1 < kPi) a1 += kTwoPi;
                    if (a2 < kPi) a2 += kTwoPi;
                }
                if (std::fabs(a3 - a1) > kPi && a3 < kPi) a3 += kTwoPi;
                appendRecord("AFSLock.txt", "%f %f\n", H1[0], H1[1]);
                int vertices = 0;
                // Edge e1 starts at FP[e1]. If that vertex lies on the same side of H1 as H2, the
                // outline runs down the vertex numbers, otherwise up. With six vertices, e1 = 4
                // and e2 = 2, down writes 4 and 3, up writes 5, 0, 1 and 2.
                if (sign(a1 - a2) == sign(a1 - a3)) {
                    for (int v = e1; v != e2; v = mod(v - 1, r.nFP)) {
                        appendRecord("AFSLock.txt", "%f %f\n", r.FP[v][0], r.FP[v][1]);
                        ++vertices;
                    }
                } else {
                    int v = e1;
                    do {
                        v = mod(v + 1, r.nFP);
                        appendRecord("AFSLock.txt", "%f %f\n", r.FP[v][0], r.FP[v][1]);
                        ++vertices;
                    } while (v != e2);
                }
                appendRecord("AFSLock.txt", "%f %f\n", H2[0], H2[1]);
                // X and H1, the vertices between, then H2.
                count = 2 + vertices + 1;
            }
            total = direct = count;
        } else if (r.eps > 0 && e1 != -1) {
            // Sample the side X-H1; each sample P either is feasible itself or
            // stretches the triangle towards L2.
            long long U = stepsFor(dist(X, H1), r.res);
            // X and H1 may coincide, and the samples below divide by U.
            if (U < 1) U = 1;
            // Each of the U + 1 samples adds at most one point, because the second insertion
            // requires that the first did not happen.
            Matrix list = isMatrix(static_cast<int>(U) + 1, 2);
            int nList = 0;
            for (long long v = 0; v <= U; ++v) {
                // Samples run from H1 at v = 0 to X at v = U.
                double Pv[2] = {(H1[0] * (U - v) + X[0] * v) / U, (H1[1] * (U - v) + X[1] * v) / U};
                double Qv[2];
                const int eq = rayHit(r, L2, Pv, 1.0, false, true, Qv);
                bool qOnList = false;
                if (eq != -1) {
                    qOnList = true;
                    // Writes each inner vertex as a weighted sum of L1, L2 and Qv with weights l0,
                    // l1 and 1 - l0 - l1. Qv is dropped when its own weight falls below -eps.
                    const double ux = L1[0] - Qv[0], uy = L1[1] - Qv[1];
                    const double wx = L2[0] - Qv[0], wy = L2[1] - Qv[1];
                    const double d = ux * wy - wx * uy;
                    if (!(std::fabs(d) > 1e-12)) qOnList = false;
                    for (int i = 0; i < r.nIP && qOnList; ++i) {
                        double qx = r.IP[i][0] - Qv[0], qy = r.IP[i][1] - Qv[1];
                        double l0 = (qx * wy - qy * wx) / d, l1 = (ux * qy - uy * qx) / d;
                        if (1 - l0 - l1 < -r.eps) qOnList = false;
                    }
                    if (qOnList) setPoint(list[nList++], Qv);
                }
                // g is the smallest factor needed by the violated weights: eps = 0.1 and h = -0.5
                // give 0.2. In f, 0 means that no vertex has set it yet.
                double g = 1, f = 0;
                bool stretched = false;
                const double ux = L1[0] - Pv[0], uy = L1[1] - Pv[1];
                const double wx = L2[0] - Pv[0], wy = L2[1] - Pv[1];
                const double d = ux * wy - wx * uy;
                if (std::fabs(d) > 1e-12) {
                    for (int i = 0; i < r.nIP; ++i) {
                        double qx = r.IP[i][0] - Pv[0], qy = r.IP[i][1] - Pv[1];
                        double l0 = (qx * wy - qy * wx) / d, lam = (ux * qy - uy * qx) / d;
                        double h = 1 - l0 - lam;
                        if (h < -r.eps) {
                            stretched = true;
                            g = std::fmin(g, -r.eps / h);
                        }
                        if (lam < 0 && h < 0) {
                            // For lam = -0.3, eps = 0.1 and h = -0.5, b = 0.4 + 1 = 1.4; the
                            // smallest b is kept.
                            double b = (lam + r.eps) / h + 1;
                            if (f == 0 || f > b) f = b;
                        }
                    }
                }
                if (!stretched) {
                    requireFiniteRecord("AFSLock.txt", {Pv[0], Pv[1]});
                    appendRecord("AFSLock.txt", "%f %f\n", Pv[0], Pv[1]);
                    ++direct;
                } else if (g < f || f == 0) {
                    double M[2] = {L2[0] + (X[0] - L2[0]) / g, L2[1] + (X[1] - L2[1]) / g};
                    if (inpolygon(M, r.FP, r.nFP) > 0) {
                        requireFiniteRecord("AFSLock.txt", {M[0], M[1]});
                        appendRecord("AFSLock.txt", "%f %f\n", M[0], M[1]);
                        ++direct;
                    }
                }
                // Testing f > 0 excludes the unset value and protects the division.
                if (!qOnList && f > 0) {
                    double M[2] = {(X[0] - (1 - f) * L2[0]) / f, (X[1] - (1 - f) * L2[1]) / f};
                    if (inpolygon(M, r.FP, r.nFP) > 0) setPoint(list[nList++], M);
                }
            }
            // The direct points ran from H1 towards X, so writing the list backwards returns from
            // the X end and gives one continuous outline.
            for (int i = nList - 1; i >= 0; --i) {
                requireFiniteRecord("AFSLock.txt", {list[i][0], list[i][1]});
                appendRecord("AFSLock.txt", "%f %f\n", list[i][0], list[i][1]);
            }
            total = nList + direct;
            clearMatrix(list, static_cast<int>(U) + 1);
        }
    }
    // The row holds all points first, then how many of them came before the reversed list.
    appendRecord("AFSLockcomp.txt", "%i %i\n", total, direct);
    if (direct == 0) appendRecord("AFSLockcomp.txt", "0 0\n");
}

}  // namespace

void lock(Matrix IP, int nIP, Matrix FP, int nFP, MatrixInt pairs, int nonFP, double eps, double res,
          int ncomp, MatrixInt counts, Matrix arcs, Matrix boundary, Matrix L)
{
    // Every later write appends, so rows of an earlier run would otherwise remain in front.
    for (const char *f : {"AFSLock.txt", "AFSLockout.txt", "AFSLockcomp.txt", "AFSLockborder.txt"})
        emptyFile(f);

    LockRun r;
    r.IP = IP;
    r.nIP = nIP;
    r.FP = FP;
    r.nFP = nFP;
    r.pairs = pairs;
    r.nonFP = nonFP;
    // A lone (0, 0) row counts as no pairs, which keeps feasiblePair from indexing vertex -1.
    r.pairsPresent = touchingPairsPresent(pairs, nonFP);
    r.eps = eps;
    r.res = res;
    r.S = isMatrix(2, 2);
    r.T0 = isMatrix(2, 2);
    r.T1 = isMatrix(2, 2);
    // One row per inner vertex, since relaxInto may keep them all.
    r.work = isMatrix(nIP, 2);

    // A second lock point at exactly (0, 0) means none; main applies the same test when choosing
    // its checks.
    if (L[1][0] == 0 && L[1][1] == 0) oneLockPoint(r, L[0], ncomp, counts, arcs, boundary);
    else twoLockPoints(r, L[0], L[1]);

    clearMatrix(r.S, 2);
    clearMatrix(r.T0, 2);
    clearMatrix(r.T1, 2);
    clearMatrix(r.work, nIP);
}

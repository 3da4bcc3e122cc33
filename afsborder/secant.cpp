#include "secant.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "borderio.h"
#include "inputchecks.h"
#include "points.h"
#include "runlog.h"
#include "segments.h"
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

// A single row (0, 0) is the way the input says that there are no pairs; real rows count vertices
// from 1.
bool touchingPairsPresent(MatrixInt pairs, int nonFP)
{
    if (nonFP <= 0) return false;
    if (nonFP == 1 && pairs[0][0] == 0 && pairs[0][1] == 0) return false;
    return true;
}

namespace {

constexpr double kInvTwoPi = 0.15915494309189535;

// Lines a run may sweep, counted (as an upper bound) before the sweep starts.
// A line takes a fraction of a microsecond plus the records it writes, so a
// sweep near this bound runs for half a minute or more, while one that ends
// in a second or two counts a few million lines.
constexpr double kMaxLines = 1e8;
// Every line also searches the inner polygon for its touching points and the
// outer one for its hits, so a sweep visits up to lines * (nIP + nFP)
// vertices. The sweeps that end in a second visit a few million; at this
// bound an inner polygon of many vertices takes minutes, and beyond it the
// sweep runs for hours.
constexpr double kMaxVisits = 1e9;

// Nothing means that no apex could be formed and leaves the state of the sweep alone, while
// Rejected can end a piece.
enum class Outcome { Nothing, Kept, Rejected };

// Crossing of the line base + t dir with the edge a + sigma (b - a).
// Returns false for a (nearly) parallel edge.
bool crossEdge(const double *base, const double *dir, const double *a, const double *b, double *sigma)
{
    double ex = a[0] - b[0], ey = a[1] - b[1];
    double det = dir[0] * ey - ex * dir[1];
    if (!(std::fabs(det) > 1e-12)) return false;
    double rx = a[0] - base[0], ry = a[1] - base[1];
    *sigma = (dir[0] * ry - rx * dir[1]) / det;
    return true;
}

// Working state of one secant run.
struct Sweep {
    // IP, FP and pairs belong to the caller; the scratch matrices below are allocated and released
    // by secant().
    Matrix IP;
    int nIP;
    Matrix FP;
    int nFP;
    MatrixInt pairs;
    int nonFP;
    double eps, res;
    bool pairsPresent;

    Matrix S, T0, T1, work, tri, tri2;
    int searchStart = 1;
    double E1[2] = {0, 0}, E2[2] = {0, 0};
    int e1 = 0, e2 = 0;
    int state = -1, prevState = 0;
    int nAFS = 0, nAFSout = 0, ncomp = 0;
    // the rows appended to AFScomp.txt, one per piece
    std::vector<std::pair<int, int>> pieceCounts;

    // last kept triangle of a sub-step not yet written (eps > 0)
    double pX[2] = {0, 0}, pH0[2] = {0, 0}, pH1[2] = {0, 0};
    int pj0 = -1, pj1 = -1;

    // hits of the last kept point (used when a piece closes)
    int lastJ0 = -1, lastJ1 = -1;

    // touching analysis of the current inner vertex
    int P[2] = {0, 0};
    // Number of outer vertices touched by the current inner vertex, stored 0-based in P; at most
    // 2.
    int nP = 0;
    int prevCount = 0;
    int nextPair = -1;
    int sameCount = 0;

    double theta = 0, dtheta = 0;
};

// With 5 edges, 13 becomes 5 + 3 = 8: the same edge, and still not a number from 0 to 4.
void keepSearchStartSmall(Sweep &w)
{
    // Only the value modulo nFP and whether it can name an edge 0 .. nFP-1
    // matter; keep it from growing without bound.
    if (w.searchStart >= 2 * w.nFP) w.searchStart = w.nFP + mod(w.searchStart, w.nFP);
}

void writePoint(Sweep &w, const double *Y, const double *H0, const double *H1, int j0, int j1)
{
    requireFiniteRecord("AFS.txt", {Y[0], Y[1]});
    requireFiniteRecord("border_epsC.txt", {H0[0], H0[1], H1[0], H1[1]});
    appendRecord("AFS.txt", "%f %f\n", Y[0], Y[1]);
    appendRecord("border_epsC.txt", "%f %f\n %f %f\n", H0[0], H0[1], H1[0], H1[1]);
    appendRecord("border_side.txt", "%i \n%i\n", j0, j1);
    appendRecord("INON.txt", "%f %f\n%f %f\n%f %f\n", H0[0], H0[1], Y[0], Y[1], H1[0], H1[1]);
    w.nAFS++;
    w.lastJ0 = j0;
    w.lastJ1 = j1;
}

// Writes the arc E1, FP[e1 + 1] ... FP[e2], E2; returns its number of points.
int writeArc(Sweep &w)
{
    int count = 0;
    requireFiniteRecord("AFSout.txt", {w.E1[0], w.E1[1], w.E2[0], w.E2[1]});
    appendRecord("AFSout.txt", "%f %f\n", w.E1[0], w.E1[1]);
    ++count;
    if (w.e1 != w.e2) {
        const int last = mod(w.e2, w.nFP);
        int v = mod(w.e1 + 1, w.nFP);
        for (;;) {
            appendRecord("AFSout.txt", "%f %f\n", w.FP[v][0], w.FP[v][1]);
            ++count;
            if (v == last) break;
            v = mod(v + 1, w.nFP);
        }
    }
    appendRecord("AFSout.txt", "%f %f\n", w.E2[0], w.E2[1]);
    ++count;
    return count;
}

// Puts the hits into arc order (H0 earlier on the arc) and starts a new arc
// when no piece is open. n, c: the chord line; sigma: the side of the apex.
void orderHits(Sweep &w, double *H0, int &j0, double *H1, int &j1, const double *n, double c, int sigma)
{
    if (j0 == -1 || j1 == -1) return;
    const bool singlePointArc = w.E1[0] == w.E2[0] && w.E1[1] == w.E2[1] && w.e1 == w.e2;
    if (!(w.state <= 0 || (singlePointArc && w.state == 1))) return;
    const bool newArc = w.state <= 0;

    bool otherSide = false;
    int v = j0;
    do {
        v = mod(v + 1, w.nFP);
        if (sign(n[0] * w.FP[v][0] + n[1] * w.FP[v][1] - c) * sigma < 0) {
            otherSide = true;
            break;
        }
    } while (v != j1);

    auto swapHits = [&]() {
        double t0 = H0[0], t1 = H0[1];
        setPoint(H0, H1);
        H1[0] = t0;
        H1[1] = t1;
        int tj = j0;
        j0 = j1;
        j1 = tj;
    };
    if (!otherSide) {
        if (j0 != j1 && newArc) {
            setPoint(w.E1, H0);
            w.e1 = j0;
            setPoint(w.E2, H1);
            w.e2 = j1;
        }
    } else {
        swapHits();
        if (newArc) {
            setPoint(w.E1, H0);
            w.e1 = j0;
            setPoint(w.E2, H1);
            w.e2 = j1;
        }
    }
    if (j0 == j1) {
        const double *V = w.FP[j0];
        double d0 = dist(H0, V), d1 = dist(H1, V);
        if (std::fabs(d0 - d1) <= 1e-12) {
            if (newArc) {
                setPoint(w.E1, H0);
                setPoint(w.E2, H0);
                w.e1 = w.e2 = j0;
            } else {
                setPoint(H1, H0);
            }
        } else if (d0 < d1 - 1e-12) {
            if (newArc) {
                setPoint(w.E1, H0);
                setPoint(w.E2, H1);
                w.e1 = w.e2 = j0;
            }
        } else {
            if (newArc) {
                setPoint(w.E1, H1);
                setPoint(w.E2, H0);
                w.e1 = w.e2 = j0;
            } else {
                swapHits();
            }
        }
    }
}

void extendArc(Sweep &w, double *H0, int j0, double *H1, int j1)
{
    // Without both hits the arc stays as it was; otherwise borderline receives the ends and their
    // edges by pointer and can move them.
    if (j0 == -1 || j1 == -1) return;
    borderline(w.FP, w.E1, w.E2, &w.e1, &w.e2, H0, H1, j0, j1);
}

// A hit that border() missed, for an apex X on the line of an outer edge.
void replaceMissingHit(Sweep &w, const double *X, const double *Send, double *H, int &j)
{
    // Examines the first outer edge whose line passes through X and returns after it, whether or
    // not a hit was set. A new hit is the start vertex of that edge.
    for (int v = 0; v < w.nFP; ++v) {
        const double *a = w.FP[mod(v - 1, w.nFP)], *b = w.FP[v];
        double cr = (X[0] - b[0]) * (b[1] - a[1]) - (X[1] - b[1]) * (b[0] - a[0]);
        if (!(std::fabs(cr) < 1e-10)) continue;
        double wx = b[1] - Send[1], wy = Send[0] - b[0];
        double ref = wx * w.IP[0][0] + wy * w.IP[0][1];
        for (int i = 1; i < w.nIP; ++i) {
            if ((wx * w.IP[i][0] + wy * w.IP[i][1]) * ref <= 0) {
                j = mod(v - 1, w.nFP);
                setPoint(H, w.FP[j]);
                break;
            }
        }
        return;
    }
}

// Does the triangle (Q, S0, S1) hold every inner vertex, with the weights
// allowed down to -1.1 eps?
bool containsIP(const Sweep &w, const double *Q)
{
    // Writes each inner vertex as a weighted sum of S0, S1 and Q with total weight 1. With eps 0.1
    // the limit is -0.11: weights 0.6, 0.5, -0.1 pass and 0.7, 0.5, -0.2 fail. S must still hold
    // the chord that belongs to Q.
    const double ux = w.S[0][0] - Q[0], uy = w.S[0][1] - Q[1];
    const double vx = w.S[1][0] - Q[0], vy = w.S[1][1] - Q[1];
    const double d = ux * vy - vx * uy;
    const double lim = -1.1 * w.eps;
    for (int i = 0; i < w.nIP; ++i) {
        // A flat triangle has no usable weights and contains nothing.
        if (std::fabs(d) <= 1e-12) return false;
        double qx = w.IP[i][0] - Q[0], qy = w.IP[i][1] - Q[1];
        double l0 = (qx * vy - qy * vx) / d;
        double l1 = (ux * qy - uy * qx) / d;
        if (l0 < lim || l1 < lim || 1 - l0 - l1 < lim) return false;
    }
    return true;
}

// Tangent from `from` to the inner polygon relaxed towards `towards`, keeping
// the relaxed vertices on the side sigma of the line n.x = c (all of them
// for eps = 0), or in the parallel sweep those not on the side sweepRef of
// the swept line. Returns the side of the last relaxed vertex.
int relaxedTangent(Sweep &w, const double *towards, const double *from, Matrix T, const double *n, double c,
                   bool sweep, int sigma, int sweepRef)
{
    int kept = 0, lastSide = -1;
    for (int i = 0; i < w.nIP; ++i) {
        double rx = (w.IP[i][0] + w.eps * towards[0]) / (1 + w.eps);
        double ry = (w.IP[i][1] + w.eps * towards[1]) / (1 + w.eps);
        int side = sign(n[0] * rx + n[1] * ry - c);
        lastSide = side;
        bool keep;
        if (sweep) keep = side * sweepRef <= 0;
        else keep = (w.eps == 0) || side * sigma >= 0;
        if (!keep) continue;
        w.work[kept][0] = rx;
        w.work[kept][1] = ry;
        ++kept;
    }
    if (kept == 0) {
        T[0][0] = T[0][1] = T[1][0] = T[1][1] = 0;
    } else {
        int cnt = 0;
        tangent(w.work, kept, const_cast<double *>(from), T, &cnt);
    }
    if (T[0][0] == 0 && T[0][1] == 0) T[1][0] = T[1][1] = 0;
    return lastSide;
}

// Touching points of both chord ends from the (relaxed) inner polygon: T1
// from S1 to the polygon relaxed towards S0, T0 from S0 to the one relaxed
// towards S1. Returns the side used for ordering hits in the parallel sweep.
int relaxedTangents(Sweep &w, bool sweep, const double *IPk)
{
    const double *S0 = w.S[0], *S1 = w.S[1];
    // Not scaled to unit length, since just signs and comparisons of distances along the same
    // normal are needed.
    const double n[2] = {S0[1] - S1[1], S1[0] - S0[0]};
    const double c = n[0] * S0[0] + n[1] * S0[1];
    int sigma = 0, sweepRef = 0;
    if (sweep) {
        // The side on which the current inner vertex lies, seen from the shifted line.
        sweepRef = sign(n[0] * IPk[0] + n[1] * IPk[1] - c);
    } else {
        // side of the inner polygon: the signed distance of larger magnitude
        double mx = n[0] * w.IP[0][0] + n[1] * w.IP[0][1] - c, mn = mx;
        for (int i = 1; i < w.nIP; ++i) {
            double d = n[0] * w.IP[i][0] + n[1] * w.IP[i][1] - c;
            if (d > mx) mx = d;
            if (d < mn) mn = d;
        }
        // On a tie the positive side is taken: mx 2 and mn -2 give +1.
        sigma = (mx >= -mn) ? sign(mx) : sign(mn);
    }
    // Both calls fill the same work matrix, so the first tangent must be complete before the
    // second begins. The side returned to the caller comes from the second call.
    relaxedTangent(w, S0, S1, w.T1, n, c, sweep, sigma, sweepRef);
    return relaxedTangent(w, S1, S0, w.T0, n, c, sweep, sigma, sweepRef);
}

// Direct choice of the touching points (eps = 0 with touching pairs).
void directTangents(Sweep &w)
{
    const double *S0 = w.S[0], *S1 = w.S[1];
    double len = dist(S0, S1);
    const double n[2] = {(S0[1] - S1[1]) / len, (S1[0] - S0[0]) / len};
    const double c = n[0] * S0[0] + n[1] * S0[1];
    const double ux = S0[0] - S1[0], uy = S0[1] - S1[1];
    auto angleWith = [](double ax, double ay, double bx, double by) {
        double cs = (ax * bx + ay * by) / (std::sqrt(ax * ax + ay * ay) * std::sqrt(bx * bx + by * by));
        if (cs >= 1.0) return 0.0;
        if (cs <= -1.0) return kPi;
        return std::acos(cs);
    };
    auto flatAtS1 = [&](int i) {
        const double *q = w.IP[i];
        return std::fabs(n[0] * q[0] + n[1] * q[1] - c) < 1e-8 || dist2(q, S0) < 1e-6 || dist2(q, S1) < 1e-6;
    };
    // at S1, against u
    int best1 = 0;
    double a1 = flatAtS1(0) ? 0.0 : angleWith(ux, uy, w.IP[0][0] - S1[0], w.IP[0][1] - S1[1]);
    for (int i = 1; i < w.nIP; ++i) {
        double a = flatAtS1(i) ? 0.0 : angleWith(ux, uy, w.IP[i][0] - S1[0], w.IP[i][1] - S1[1]);
        if (a > a1) {
            a1 = a;
            best1 = i;
        }
    }
    // at S0, against -u
    int best0 = 0;
    double a0 = flatAtS1(0) ? 0.0 : angleWith(-ux, -uy, w.IP[0][0] - S0[0], w.IP[0][1] - S0[1]);
    for (int i = 1; i < w.nIP; ++i) {
        const double *q = w.IP[i];
        double a = std::fabs(n[0] * q[0] + n[1] * q[1] - c) < 1e-6
                       ? 0.0
                       : angleWith(-ux, -uy, q[0] - S0[0], q[1] - S0[1]);
        if (a > a0) {
            a0 = a;
            best0 = i;
        }
    }
    setPoint(w.T1[0], w.IP[best1]);
    setPoint(w.T1[1], S0);
    setPoint(w.T0[0], w.IP[best0]);
    setPoint(w.T0[1], S1);
}

// Chord of the line base + t dir, searched upwards from the search start.
// Returns the number of ends (0 .. 2) in S; the edge of the first end becomes
// the search start. skip: unreduced edge number to pass over, or -1 with
// maxEnds = 2.
int chordUp(Sweep &w, const double *base, const double *dir, int maxEnds, int skip)
{
    // Looks at each outer edge at most once. maxEnds 1 is for a chord whose end S1 is already set,
    // maxEnds 2 finds both ends. Starting at the edge of the last hit keeps the search short,
    // because the chord turns a little from step to step.
    int ends = 0;
    const int start = w.searchStart;
    for (int c = 0; c < w.nFP; ++c) {
        const int edge = start + c;
        // In this mode the start follows each edge tried, so it has moved on even when no end is
        // found.
        if (maxEnds == 1) w.searchStart = edge;
        if (skip >= 0 && edge == skip) continue;
        const double *a = w.FP[mod(edge, w.nFP)], *b = w.FP[mod(edge + 1, w.nFP)];
        double sigma;
        if (!crossEdge(base, dir, a, b, &sigma)) continue;
        // Both ends of the edge are excluded, so a line exactly through a corner yields no end
        // there.
        if (!(sigma > 0 && sigma < 1)) continue;
        double pt[2] = {a[0] + sigma * (b[0] - a[0]), a[1] + sigma * (b[1] - a[1])};
        if (ends == 0) {
            setPoint(w.S[0], pt);
            if (maxEnds == 2) w.searchStart = edge;
            ++ends;
            if (maxEnds == 1) break;
        } else {
            // A second end within 1e-12 of the first would make a chord without length.
            if (dist2(pt, w.S[0]) < 1e-24) continue;
            setPoint(w.S[1], pt);
            ++ends;
            break;
        }
    }
    keepSearchStartSmall(w);
    return ends;
}

// Chord of a swept line, searched downwards from the search start, ends of
// the edges included.
int chordDown(Sweep &w, const double *base, const double *dir)
{
    // Leaves the search start untouched, so the sweep does not disturb the next turning step.
    int ends = 0;
    for (int c = 0; c < w.nFP; ++c) {
        const int edge = w.searchStart - c;
        const double *a = w.FP[mod(edge, w.nFP)], *b = w.FP[mod(edge + 1, w.nFP)];
        double sigma;
        if (!crossEdge(base, dir, a, b, &sigma)) continue;
        if (!(sigma >= 0 && sigma <= 1)) continue;
        double pt[2] = {a[0] + sigma * (b[0] - a[0]), a[1] + sigma * (b[1] - a[1])};
        if (ends == 0) {
            setPoint(w.S[0], pt);
            ++ends;
        } else {
            // With the edge ends included, a line through a corner meets two edges at one point;
            // the repeat is passed over here.
            if (dist2(pt, w.S[0]) < 1e-24) continue;
            setPoint(w.S[1], pt);
            ++ends;
            break;
        }
    }
    return ends;
}

void advanceTheta(Sweep &w)
{
    w.theta += w.dtheta;
    // One subtraction is enough, as a step is at most one turn: 6.2 + 0.2 gives 6.4 and then about
    // 0.117.
    if (w.theta > kTwoPi) w.theta -= kTwoPi;
}

// Chord of sub-step s of m at inner vertex k; false when it has no two ends.
bool chooseChord(Sweep &w, int k, int s, int m)
{
    const double *IPk = w.IP[k];
    // Without a touching pair the chord runs through the inner vertex and both ends are searched
    // on the outer polygon. The first sub-step uses the start angle, so theta advances from the
    // second on.
    if (w.nP == 0) {
        if (s > 0) advanceTheta(w);
        double A[2] = {IPk[0] + 0.1 * std::cos(w.theta), IPk[1] + 0.1 * std::sin(w.theta)};
        double dir[2] = {A[0] - IPk[0], A[1] - IPk[1]};
        return chordUp(w, IPk, dir, 2, -1) == 2;
    }
    // A touching vertex lies on the outer polygon and is itself one end of the chord.
    setPoint(w.S[1], IPk);
    // The last sub-step takes its end from the touched outer vertices instead of a search. With
    // one touched vertex the chord is the whole outer edge that starts there. When m is 1 this is
    // the sole step, so this branch comes before the one for s == 0.
    if (s == m - 1) {
        if (w.nP == 1) {
            setPoint(w.S[0], w.FP[w.P[0]]);
            setPoint(w.S[1], w.FP[mod(w.P[0] + 1, w.nFP)]);
            w.searchStart = w.P[0];
        } else {
            setPoint(w.S[0], w.FP[w.P[0]]);
        }
        return true;
    }
    if (s > 0) advanceTheta(w);
    // The previous inner vertex touches as well, so the first chord joins the two directly.
    if (s == 0 && w.nP == 1 && w.prevCount == 1) {
        setPoint(w.S[0], w.IP[mod(k - 1, w.nIP)]);
        return true;
    }
    double A[2] = {IPk[0] + 0.1 * std::cos(w.theta), IPk[1] + 0.1 * std::sin(w.theta)};
    double dir[2] = {A[0] - IPk[0], A[1] - IPk[1]};
    return chordUp(w, IPk, dir, 1, w.P[w.nP - 1]) == 1;
}

// First touching row whose inner vertex lies at X; -1 when none.
int touchingRowAt(const Sweep &w, const double *X)
{
    if (!w.pairsPresent) return -1;
    for (int r = 0; r < w.nonFP; ++r)
        if (dist2(w.IP[w.pairs[r][0] - 1], X) <= 1e-12) return r;
    return -1;
}

void setTriangle(Matrix T, const double *a, const double *b, const double *c)
{
    setPoint(T[0], a);
    setPoint(T[1], b);
    setPoint(T[2], c);
}

// Apex without relaxation (eps = 0).
Outcome keepExact(Sweep &w, double *X, const double *n, double c, int sigmaX)
{
    if (inpolygon(X, w.FP, w.nFP) > 0) {
        double H0[2], H1[2];
        int j0, j1;
        border(X, w.S[0], w.FP, w.nFP, H0, &j0);
        border(X, w.S[1], w.FP, w.nFP, H1, &j1);
        if (w.pairsPresent) {
            if (j0 == -1 && j1 != -1) replaceMissingHit(w, X, w.S[0], H0, j0);
            if (j1 == -1 && j0 != -1) replaceMissingHit(w, X, w.S[1], H1, j1);
        }
        orderHits(w, H0, j0, H1, j1, n, c, sigmaX);
        if (w.state > 0 && !w.pairsPresent) extendArc(w, H0, j0, H1, j1);
        writePoint(w, X, H0, H1, j0, j1);
        return Outcome::Kept;
    }
    const int r = touchingRowAt(w, X);
    if (r < 0) return Outcome::Rejected;
    const double *V = w.IP[w.pairs[r][0] - 1];
    const int outer = w.pairs[r][1] - 1;
    setPoint(w.E1, V);
    setPoint(w.E2, V);
    const int second =
        (r + 1 < w.nonFP && w.pairs[r + 1][0] == w.pairs[r][0]) ? w.pairs[r + 1][1] - 1 : outer;
    appendRecord("AFS.txt", "%f %f\n", V[0], V[1]);
    appendRecord("border_epsC.txt", "%f %f\n %f %f\n", V[0], V[1], V[0], V[1]);
    appendRecord("border_side.txt", "%i \n%i\n", outer, second);
    w.nAFS++;
    w.lastJ0 = outer;
    w.lastJ1 = outer;
    return Outcome::Kept;
}

// A feasible apex X' of a swept line becomes the pending triangle.
void takeSweptApex(Sweep &w, const double *Xp, const double *n, double c, int sigmaSweep, bool extend)
{
    double H0[2], H1[2];
    int j0, j1;
    if (!isZero(w.pX)) {
        setTriangle(w.tri, w.pX, w.pH0, w.pH1);
        if (inpolygon(const_cast<double *>(Xp), w.tri, 3) != 0) return;
        border(const_cast<double *>(Xp), w.S[0], w.FP, w.nFP, H0, &j0);
        border(const_cast<double *>(Xp), w.S[1], w.FP, w.nFP, H1, &j1);
        double oX[2], oH0[2], oH1[2];
        setPoint(oX, w.pX);
        setPoint(oH0, w.pH0);
        setPoint(oH1, w.pH1);
        const int oj0 = w.pj0, oj1 = w.pj1;
        setPoint(w.pX, Xp);
        setPoint(w.pH0, H0);
        setPoint(w.pH1, H1);
        w.pj0 = j0;
        w.pj1 = j1;
        setTriangle(w.tri2, Xp, H0, H1);
        if (inpolygon(oX, w.tri2, 3) == 0) writePoint(w, oX, oH0, oH1, oj0, oj1);
        extendArc(w, w.pH0, w.pj0, w.pH1, w.pj1);
        return;
    }
    border(const_cast<double *>(Xp), w.S[0], w.FP, w.nFP, H0, &j0);
    border(const_cast<double *>(Xp), w.S[1], w.FP, w.nFP, H1, &j1);
    orderHits(w, H0, j0, H1, j1, n, c, sigmaSweep);
    setPoint(w.pX, Xp);
    setPoint(w.pH0, H0);
    setPoint(w.pH1, H1);
    w.pj0 = j0;
    w.pj1 = j1;
    if (extend) extendArc(w, w.pH0, w.pj0, w.pH1, w.pj1);
}

void clearPending(Sweep &w)
{
    // (0, 0) in pX is the mark for no pending triangle.
    w.pX[0] = w.pX[1] = 0;
    w.pH0[0] = w.pH0[1] = 0;
    w.pH1[0] = w.pH1[1] = 0;
    w.pj0 = w.pj1 = -1;
}

// Apex with relaxation (eps > 0): the apex itself, then the lines parallel
// to the supporting line at distances of the resolution.
Outcome keepRelaxed(Sweep &w, int k, double *X, const double *n, double c, int sigmaX)
{
    bool recorded = false;
    if (containsIP(w, X) && inpolygon(X, w.FP, w.nFP) > 0) {
        double H0[2], H1[2];
        int j0, j1;
        border(X, w.S[0], w.FP, w.nFP, H0, &j0);
        border(X, w.S[1], w.FP, w.nFP, H1, &j1);
        orderHits(w, H0, j0, H1, j1, n, c, sigmaX);
        if (w.state > 0) extendArc(w, H0, j0, H1, j1);
        setPoint(w.pX, X);
        setPoint(w.pH0, H0);
        setPoint(w.pH1, H1);
        w.pj0 = j0;
        w.pj1 = j1;
    } else {
        const int r = touchingRowAt(w, X);
        if (r >= 0) {
            double V[2];
            setPoint(V, w.IP[w.pairs[r][0] - 1]);
            const int outer = w.pairs[r][1] - 1;
            if (w.state > 0) {
                setPoint(w.E1, V);
                setPoint(w.E2, V);
                w.e1 = w.e2 = outer;
            } else {
                extendArc(w, V, outer, V, outer);
            }
            recorded = true;
        } else {
            clearPending(w);
        }
    }

    // Parallel sweep.
    const double *IPk = w.IP[k];
    double base[2];
    setPoint(base, IPk);
    const double dir[2] = {std::cos(w.theta), std::sin(w.theta)};
    const double side = sign(static_cast<double>(sigmaX));
    int u = -1;
    while (u < 2) {
        const double step = -side * u * w.res;
        base[0] += step * n[0];
        base[1] += step * n[1];
        if (chordDown(w, base, dir) < 2) {
            if (u == -1) {
                setPoint(base, IPk);
                u = 1;
            } else {
                u = 2;
            }
            continue;
        }
        const int sigmaSweep = relaxedTangents(w, true, IPk);
        if (isZero(w.T0[1]) || isZero(w.T1[1])) {
            u = 2;
            continue;
        }
        double Xp[2];
        intersecp(w.S, w.T0, w.T1, Xp);
        if (isZero(Xp)) continue;  // parallel sides: no apex on this line
        if (inpolygon(Xp, w.FP, w.nFP) <= 0) continue;
        const bool inside = containsIP(w, Xp);
        if (u == -1) {
            if (!inside) continue;
            takeSweptApex(w, Xp, n, c, sigmaSweep, w.state > 0);
            continue;
        }
        if (inside) {
            takeSweptApex(w, Xp, n, c, sigmaSweep, w.state > 0 || recorded);
            continue;
        }
        // Bisect from each feasible hit towards the infeasible apex.
        double Hb[2][2];
        int hb[2];
        border(Xp, w.S[0], w.FP, w.nFP, Hb[0], &hb[0]);
        border(Xp, w.S[1], w.FP, w.nFP, Hb[1], &hb[1]);
        double Xm[2];
        setPoint(Xm, Xp);
        for (int h = 0; h < 2; ++h) {
            if (hb[h] == -1) continue;  // a missing hit is no end of a bisection
            if (!containsIP(w, Hb[h])) continue;
            double Pb[2];
            setPoint(Pb, Hb[h]);
            double D = dist(Xm, Pb);
            int moves = 0;
            while (D > w.res) {
                double M[2] = {(Xm[0] + Pb[0]) / 2, (Xm[1] + Pb[1]) / 2};
                if (containsIP(w, M)) {
                    setPoint(Pb, M);
                    ++moves;
                } else {
                    setPoint(Xm, M);
                }
                D /= 2;
            }
            double G0[2], G1[2];
            int g0, g1;
            border(Pb, w.S[0], w.FP, w.nFP, G0, &g0);
            border(Pb, w.S[1], w.FP, w.nFP, G1, &g1);
            if (moves > 0) {
                orderHits(w, G0, g0, G1, g1, n, c, sigmaSweep);
                if (w.state > 0 || recorded) extendArc(w, G0, g0, G1, g1);
                requireFiniteRecord("AFS.txt", {Pb[0], Pb[1]});
                requireFiniteRecord("border_epsC.txt", {G0[0], G0[1], G1[0], G1[1]});
                requireFiniteRecord("INON.txt", {Hb[0][0], Hb[0][1], Hb[1][0], Hb[1][1]});
                appendRecord("AFS.txt", "%f %f\n", Pb[0], Pb[1]);
                appendRecord("border_epsC.txt", "%f %f\n %f %f\n", G0[0], G0[1], G1[0], G1[1]);
                appendRecord("border_side.txt", "%i \n%i\n", g0, g1);
                appendRecord("INON.txt", "%f %f\n%f %f\n%f %f\n", Hb[0][0], Hb[0][1], Pb[0], Pb[1], Hb[1][0],
                             Hb[1][1]);
                w.nAFS++;
                w.lastJ0 = g0;
                w.lastJ1 = g1;
                recorded = true;
            }
        }
    }

    if (!isZero(w.pX)) {
        writePoint(w, w.pX, w.pH0, w.pH1, w.pj0, w.pj1);
        clearPending(w);
        return Outcome::Kept;
    }
    return recorded ? Outcome::Kept : Outcome::Rejected;
}

Outcome subStep(Sweep &w, int k, int s, int m)
{
    // No chord, touching point or apex yields Nothing, which neither continues nor ends a piece.
    if (!chooseChord(w, k, s, m)) return Outcome::Nothing;

    if (w.eps != 0 || !w.pairsPresent) relaxedTangents(w, false, nullptr);
    else directTangents(w);
    if (isZero(w.T0[1]) || isZero(w.T1[1])) return Outcome::Nothing;
    double X[2];
    intersecp(w.S, w.T0, w.T1, X);
    if (isZero(X)) return Outcome::Nothing;

    const double *S0 = w.S[0], *S1 = w.S[1];
    const double len = dist(S0, S1);
    const double n[2] = {(S0[1] - S1[1]) / len, (S1[0] - S0[0]) / len};
    const double c = n[0] * S0[0] + n[1] * S0[1];
    // n.x - c at the coordinate origin is -c, so this is the side of the origin. An apex across
    // the chord from it is rejected.
    const int sigma0 = sign(-c);
    const int sigmaX = sign(n[0] * X[0] + n[1] * X[1] - c);
    if (sigmaX * sigma0 < 0) return Outcome::Rejected;
    if (w.eps == 0) return keepExact(w, X, n, c, sigmaX);
    if (w.eps > 0) return keepRelaxed(w, k, X, n, c, sigmaX);
    // Reached for a negative eps, which keeps no apex.
    return Outcome::Rejected;
}

void bookkeeping(Sweep &w, Outcome o)
{
    const bool exactPairs = w.pairsPresent && w.eps == 0;
    const int result = o == Outcome::Kept ? 1 : (o == Outcome::Rejected ? 0 : w.state);
    if (exactPairs) {
        w.prevState = result;
        w.state = 0;
    } else if (o != Outcome::Nothing) {
        w.prevState = w.state;
        w.state = result;
    }
    const bool closes = (w.state <= 0 && w.prevState == 1 && (w.eps > 0 || !w.pairsPresent)) ||
                        (exactPairs && w.prevState == 1);
    if (!closes) return;
    if (!isZero(w.E1) && !isZero(w.E2)) {
        w.ncomp++;
        if (exactPairs) {
            w.e1 = w.lastJ0;
            w.e2 = w.lastJ1;
        }
        w.nAFSout += writeArc(w);
        appendRecord("AFScomp.txt", "%d %d\n", w.nAFS, w.nAFSout);
        w.pieceCounts.push_back({w.nAFS, w.nAFSout});
    }
    w.E1[0] = w.E1[1] = w.E2[0] = w.E2[1] = 0;
}

void touchingAnalysis(Sweep &w, int k)
{
    // These values describe one inner vertex, so they are reset before the return for a run
    // without pairs.
    w.nP = 0;
    w.prevCount = 0;
    w.nextPair = -1;
    w.sameCount = 0;
    if (!w.pairsPresent) return;
    const int kPrev = mod(k - 1, w.nIP), kNext = mod(k + 1, w.nIP);
    for (int r = 0; r < w.nonFP; ++r) {
        const int inner = w.pairs[r][0] - 1, outer = w.pairs[r][1] - 1;
        if (inner == k && w.nP < 2) w.P[w.nP++] = outer;
        if (inner == kPrev) w.prevCount++;
        if (inner == kNext && w.nextPair < 0) w.nextPair = outer;
    }
    // Outer vertices 0 and nFP - 1 are neighbours across the end of the numbering, where the last
    // comes first. For 6 vertices the pair 0, 5 becomes 5, 0.
    if (w.nP == 2 && w.P[0] == 0 && w.P[1] == w.nFP - 1) {
        w.P[0] = w.nFP - 1;
        w.P[1] = 0;
    }
    // Counts the rows that share the first touched outer vertex; two or more reduce the turn at
    // this vertex to one step.
    if (w.nP > 0)
        for (int r = 0; r < w.nonFP; ++r)
            if (w.pairs[r][1] - 1 == w.P[0]) w.sameCount++;
}

// The tidy-up works on the values as they stand in the files ("%f"), so it
// reads back what this run wrote. A file that no longer holds exactly that
// (another run in the same folder, say) ends the run before the tidy-up
// indexes anything by it.
[[noreturn]] void failReadBack(const std::string &path)
{
    afsb::failWithWarning("%% Warning: The file %s no longer holds what this run wrote into it.\n",
                          path.c_str());
}

FILE *openReadBack(const std::string &path)
{
    FILE *f = std::fopen(path.c_str(), "r");
    if (!f) runlog::failMissingFile(path.c_str());
    return f;
}

// rows x cols numbers, and nothing after them; all finite.
void readBackPoints(const std::string &path, int rows, int cols, Matrix M)
{
    FILE *f = openReadBack(path);
    long long got = 0;
    for (int i = 0; i < rows; ++i)
        for (int j = 0; j < cols; ++j) got += std::fscanf(f, "%le", &M[i][j]) == 1;
    double more;
    const bool surplus = std::fscanf(f, "%le", &more) == 1;
    runlog::requireReadable(f, path.c_str());
    std::fclose(f);
    if (got != static_cast<long long>(rows) * cols || surplus) failReadBack(path);
    inputchecks::requireFinite(path.c_str(), M, rows, cols);
}

// rows x cols ints between lo and hi, and nothing after them.
void readBackInts(const std::string &path, int rows, int cols, MatrixInt M, long lo, long hi)
{
    FILE *f = openReadBack(path);
    bool fits = true;
    for (int i = 0; i < rows; ++i)
        for (int j = 0; j < cols; ++j) {
            long v = 0;
            fits = fits && std::fscanf(f, "%li", &v) == 1 && v >= lo && v <= hi;
            M[i][j] = fits ? static_cast<int>(v) : 0;
        }
    long more;
    const bool surplus = fits && std::fscanf(f, "%li", &more) == 1;
    runlog::requireReadable(f, path.c_str());
    std::fclose(f);
    if (!fits || surplus) failReadBack(path);
}

// The piece counts read back must be the rows that were written.
void requireCounts(const std::string &path, MatrixInt C, const std::vector<std::pair<int, int>> &rows)
{
    for (size_t p = 0; p < rows.size(); ++p)
        if (C[p][0] != rows[p].first || C[p][1] != rows[p].second) failReadBack(path);
}

void readBackAndTidy(Sweep &w)
{
    const std::string afs = afsb::wrapPath("AFS.txt"), out = afsb::wrapPath("AFSout.txt"),
                      comp = afsb::wrapPath("AFScomp.txt"), epsC = afsb::wrapPath("border_epsC.txt"),
                      side = afsb::wrapPath("border_side.txt");
    if (w.ncomp >= 2) {
        Matrix B = isMatrix(w.nAFS, 2);
        Matrix A = isMatrix(w.nAFSout, 2);
        MatrixInt C = isMatrixInt(w.ncomp, 2);
        Matrix H = isMatrix(2 * w.nAFS, 2);
        MatrixInt He = isMatrixInt(2 * w.nAFS, 1);
        readBackPoints(afs, w.nAFS, 2, B);
        readBackPoints(out, w.nAFSout, 2, A);
        readBackInts(comp, w.ncomp, 2, C, 0, INT_MAX);
        requireCounts(comp, C, w.pieceCounts);
        readBackPoints(epsC, 2 * w.nAFS, 2, H);
        readBackInts(side, 2 * w.nAFS, 1, He, -1, w.nFP - 1);
        const int rowsC = w.ncomp;
        define_segments(B, w.nAFS, A, w.nAFSout, C, &w.ncomp, H, He);
        // what AFScomp.txt holds now: the rows as joined
        w.pieceCounts.resize(w.ncomp);
        for (int p = 0; p < w.ncomp; ++p) w.pieceCounts[p] = {C[p][0], C[p][1]};
        clearMatrix(B, w.nAFS);
        clearMatrix(A, w.nAFSout);
        clearMatrixInt(C, rowsC);
        clearMatrix(H, 2 * w.nAFS);
        clearMatrixInt(He, 2 * w.nAFS);
    }
    if (w.eps > 0) {
        MatrixInt C = isMatrixInt(w.ncomp, 2);
        Matrix B = isMatrix(w.nAFS, 2);
        Matrix H = isMatrix(2 * w.nAFS, 2);
        readBackInts(comp, w.ncomp, 2, C, 0, INT_MAX);
        requireCounts(comp, C, w.pieceCounts);
        readBackPoints(afs, w.nAFS, 2, B);
        readBackPoints(epsC, 2 * w.nAFS, 2, H);
        const int rows = w.nAFS;
        clearborder(C, w.ncomp, B, &w.nAFS, H);
        clearMatrixInt(C, w.ncomp);
        clearMatrix(B, rows);
        clearMatrix(H, 2 * rows);
    }
}

// Sets the touching analysis and the start direction of inner vertex k and
// returns the number of its sub-steps.
int subStepCount(Sweep &w, int k, int N)
{
    touchingAnalysis(w, k);
    const double *prev = w.IP[mod(k - 1, w.nIP)], *next = w.IP[mod(k + 1, w.nIP)], *at = w.IP[k];
    angle(&w.theta, prev[0] - at[0], prev[1] - at[1]);
    if (w.sameCount < 2 && !(w.nP == 1 && w.nextPair >= 0)) {
        double a1;
        angle(&a1, next[0] - at[0], next[1] - at[1]);
        double d = std::fabs(a1 - w.theta);
        double phi = d > kPi ? d - kPi : kPi - d;
        return static_cast<int>(std::ceil(phi * N * kInvTwoPi));
    }
    return 1;
}

// Refuses a run whose sweep would not end in reasonable time: every sub-step
// is one line, and with eps > 0 its parallel sweep steps by res in both
// directions for as long as the line meets the outer polygon, which lies
// within the distance R (to the centre of its box, plus half the box's
// diagonal) of the inner vertex. Halved coordinates keep R from overflowing.
// Each line's searches of both polygons are bounded as well.
void requireSweepBound(Sweep &w, int N)
{
    double lo[2] = {w.FP[0][0], w.FP[0][1]}, hi[2] = {w.FP[0][0], w.FP[0][1]};
    for (int v = 1; v < w.nFP; ++v)
        for (int c = 0; c < 2; ++c) {
            lo[c] = std::fmin(lo[c], w.FP[v][c]);
            hi[c] = std::fmax(hi[c], w.FP[v][c]);
        }
    const double halfCentre[2] = {lo[0] / 4 + hi[0] / 4, lo[1] / 4 + hi[1] / 4};
    const double halfDiagonal = std::hypot(hi[0] / 2 - lo[0] / 2, hi[1] / 2 - lo[1] / 2);
    double lines = 0;
    for (int k = 0; k < w.nIP; ++k) {
        const int m = subStepCount(w, k, N);
        if (m <= 0) continue;
        double perStep = 1;
        if (w.eps > 0) {
            const double halfToCentre =
                std::hypot(w.IP[k][0] / 2 - halfCentre[0], w.IP[k][1] / 2 - halfCentre[1]);
            const double stepsInR = 2 * (halfToCentre / w.res) + halfDiagonal / w.res;
            perStep += 2 * (std::floor(stepsInR) + 2);
        }
        lines += m * perStep;
    }
    if (!(lines <= kMaxLines))
        afsb::failWithWarning(
            "%% Warning: The secant construction would sweep up to %g lines, more than the %g allowed.\n",
            lines, kMaxLines);
    const double visits = lines * (static_cast<double>(w.nIP) + w.nFP);
    if (!(visits <= kMaxVisits))
        afsb::failWithWarning("%% Warning: The secant construction would sweep up to %g lines over %i + %i "
                              "polygon vertices (%g vertex visits), more than the %g allowed.\n",
                              lines, w.nIP, w.nFP, visits, kMaxVisits);
}

}  // namespace

void secant(Matrix IP, int nIP, Matrix FP, int nFP, MatrixInt pairs, int nonFP, double eps, double res, int N)
{
    Sweep w;
    w.IP = IP;
    w.nIP = nIP;
    w.FP = FP;
    w.nFP = nFP;
    w.pairs = pairs;
    w.nonFP = nonFP;
    w.eps = eps;
    w.res = res;
    w.pairsPresent = touchingPairsPresent(pairs, nonFP);
    if (!w.pairsPresent) w.nonFP = 0;
    w.dtheta = N != 0 ? kTwoPi / N : 0.0;  // unused when N = 0
    w.S = isMatrix(2, 2);
    w.T0 = isMatrix(2, 2);
    w.T1 = isMatrix(2, 2);
    w.work = isMatrix(nIP, 2);
    w.tri = isMatrix(3, 2);
    w.tri2 = isMatrix(3, 2);

    requireSweepBound(w, N);
    for (const char *f : {"AFSout.txt", "AFS.txt", "AFScomp.txt", "AFST.txt", "border_epsC.txt",
                          "border_side.txt", "INON.txt", "Rand.txt"})
        emptyFile(f);

    for (int k = 0; k < nIP; ++k) {
        const int m = subStepCount(w, k, N);
        for (int s = 0; s < m; ++s) bookkeeping(w, subStep(w, k, s, m));
    }

    if (w.state == 1 && !w.pairsPresent && !isZero(w.E1) && !isZero(w.E2)) {
        w.ncomp++;
        w.nAFSout += writeArc(w);
        appendRecord("AFScomp.txt", "%i %i\n", w.nAFS, w.nAFSout);
        w.pieceCounts.push_back({w.nAFS, w.nAFSout});
    }
    readBackAndTidy(w);
    if (w.nAFS == 0) appendRecord("AFScomp.txt", "0 0\n");

    clearMatrix(w.S, 2);
    clearMatrix(w.T0, 2);
    clearMatrix(w.T1, 2);
    clearMatrix(w.work, nIP);
    clearMatrix(w.tri, 3);
    clearMatrix(w.tri2, 3);
}

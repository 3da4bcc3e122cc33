/*
 * Works out the elementary plane geometry of supporting lines and polygon hits: point location,
 * touching points, triangle apexes, line exits and the ends of an arc on a polygon. The functions
 * keep no state between calls and return results through arrays the caller provides. The touching
 * points found by tangent are in the form intersecp takes, and the hit and edge number from border
 * are in the form borderline takes; inAFS relies on inpolygon for its last test. Comparisons use
 * small fixed tolerances, so results near a vertex or an edge depend on them.
 */
#include "tangent.h"

#include <cmath>
#include <cstdlib>

#include "points.h"

using afsb::kPi;
using afsb::kTwoPi;
using afsb::dist;
using afsb::dist2;
using afsb::setPoint;

namespace {

// Angle between the vectors u and v, the cosine clamped to [-1, 1].
double vectorAngle(double ux, double uy, double vx, double vy)
{
    double cs = (ux * vx + uy * vy) / (std::sqrt(ux * ux + uy * uy) * std::sqrt(vx * vx + vy * vy));
    // Rounding can push the cosine slightly past 1 or -1, where acos would give NaN. A zero-length
    // vector still gives NaN, because 0 / 0 passes neither test.
    if (cs >= 1.0) return 0.0;
    if (cs <= -1.0) return kPi;
    return std::acos(cs);
}

// Angle at p between a - p and b - p.
double angleAt(const double *p, const double *a, const double *b)
{
    return vectorAngle(a[0] - p[0], a[1] - p[1], b[0] - p[0], b[1] - p[1]);
}

// Quadrants count counter-clockwise from 0. Points on an axis are assigned to one side, for
// instance (1, 0) to quadrant 3, so each direction has exactly one number.
int quadrant(double x, double y)
{
    if (y > 0) return x > 0 ? 0 : 1;
    return x > 0 ? 3 : 2;
}

// Does edge h lie outside the range lo..hi (cyclic when lo > hi)?
bool outsideRange(int h, int lo, int hi)
{
    // With lo = 5 and hi = 1 the range runs through the last edge back to 0, so edge 3 is outside
    // and edge 0 inside. Equal ends report nothing as outside.
    if (lo < hi) return h < lo || h > hi;
    if (lo > hi) return hi < h && h < lo;
    return false;
}

}  // namespace

// Sums the quadrant changes of the directions from p to successive vertices. For the square
// (-1,-1), (1,-1), (1,1), (-1,1) about the origin the quadrants are 2, 3, 0, 1 and the sum is 4,
// one full turn; a point outside gives 0.
int inpolygon(Vector p, Matrix P, int n)
{
    if (n <= 0) return 0;
    // The box spans the vertices and the origin.
    double minx = 0, maxx = 0, miny = 0, maxy = 0;
    for (int i = 0; i < n; ++i) {
        if (P[i][0] < minx) minx = P[i][0];
        if (P[i][0] > maxx) maxx = P[i][0];
        if (P[i][1] < miny) miny = P[i][1];
        if (P[i][1] > maxy) maxy = P[i][1];
    }
    // Written so that a point that is not a number fails as well.
    if (!(p[0] >= minx && p[0] <= maxx && p[1] >= miny && p[1] <= maxy)) return 0;

    int winding = 0;
    bool onBoundary = false;
    for (int i = 0; i < n; ++i) {
        const double *a = P[i];
        const double *b = P[i + 1 < n ? i + 1 : 0];
        double mx = (a[0] + b[0]) / 2, my = (a[1] + b[1]) / 2;
        double scale = std::fmax(std::fmax(std::fabs(mx), std::fabs(my)), std::fabs(mx) * std::fabs(my));
        double ax = a[0] - p[0], ay = a[1] - p[1];
        double bx = b[0] - p[0], by = b[1] - p[1];
        double c = ax * by - ay * bx;
        double d = ax * bx + ay * by;
        int s = c > 0 ? 1 : (c < 0 ? -1 : 0);
        // A cross product within rounding of zero counts as collinear; the tolerance grows with
        // the size of the edge's midpoint coordinates.
        if (std::fabs(c) < 3e-12 * scale) s = 0;
        int delta = quadrant(bx, by) - quadrant(ax, ay);
        // A jump between quadrants 0 and 3 is really a single step across the positive x axis. A
        // change of two is ambiguous by itself, so the sign of the cross product decides the
        // direction.
        if (delta == 3) winding -= 1;
        else if (delta == -3) winding += 1;
        else if (delta == 2 || delta == -2) winding += 2 * s;
        else winding += delta;
        // Collinear vectors to both ends with a dot product not above zero mean that p lies
        // between those ends or on one of them.
        if (s == 0 && d <= 0) onBoundary = true;
    }
    if (onBoundary) return 2;
    return winding != 0 ? 1 : 0;
}

// Writes each q as l0 R0 + l1 R1 + h s with weights adding up to 1, and fails at once if l0 or l1
// falls below tau. A point with h below -eps lies beyond the side R0R1; it tightens the stretch
// factor g, where the value 1 means that no such point has been seen. With nQ = 0 the result is 1.
int inAFS(Matrix C, int nC, Matrix Q, int nQ, Matrix R, Vector s, double eps, double tol)
{
    const double tau = (eps == 0) ? -tol : -1.01 * eps;
    double g = 1, f0 = 0, f1 = 0;
    const double ux = R[0][0] - s[0], uy = R[0][1] - s[1];
    const double vx = R[1][0] - s[0], vy = R[1][1] - s[1];
    for (int i = 0; i < nQ; ++i) {
        double wx = Q[i][0] - s[0], wy = Q[i][1] - s[1];
        double d = ux * vy - vx * uy;
        // The triangle is degenerate here, and the divisions below would have no usable divisor.
        if (std::fabs(d) <= 1e-12) return 0;
        double l0 = (wx * vy - wy * vx) / d;
        double l1 = (ux * wy - uy * wx) / d;
        double h = 1 - l0 - l1;
        if (l0 < tau || l1 < tau) return 0;
        if (h >= -eps) continue;
        // Replacing s by g M + (1 - g) R0 turns the weight h of the apex into g h, which must not
        // fall below -eps. For eps = 0.01 and h = -0.05 this gives g = 0.2; the smallest g over
        // the points is kept.
        double gq = -eps / h;
        g = (g == 1) ? gq : std::fmin(g, gq);
        if (l0 < 0) {
            // Moving the apex along R0 changes that weight to l0 + h (1 - g). Requiring at least
            // -eps and dividing by the negative h gives this lower limit for g, and the largest
            // one is kept in f0.
            double a = (l0 + eps) / h + 1;
            if (f0 == 0 || a > f0) f0 = a;
        }
        if (l1 < 0) {
            double b = (l1 + eps) / h + 1;
            if (f1 == 0 || b > f1) f1 = b;
        }
    }
    if (g == 1) return 1;
    // With eps = 0 the factor is 0 and the moved vertices are not finite;
    // inpolygon rejects them.
    if (f0 <= g) {
        // Solves s = g M0 + (1 - g) R0 for M0: with g = 0.2 the moved vertex is 5 s - 4 R0, on the
        // line from R0 through s and beyond s.
        double M0[2] = {((g - 1) * R[0][0] + s[0]) / g, ((g - 1) * R[0][1] + s[1]) / g};
        if (inpolygon(M0, C, nC) > 0) return 1;
    }
    if (f1 <= g) {
        double M1[2] = {((g - 1) * R[1][0] + s[0]) / g, ((g - 1) * R[1][1] + s[1]) / g};
        if (inpolygon(M1, C, nC) > 0) return 1;
    }
    return 0;
}

void angle(double *out, double x, double y)
{
    // atan covers only the right half plane, so the left half is shifted by pi and the lower right
    // by a full turn: (-1, -1) gives 5 pi / 4 and (1, -1) gives 7 pi / 4. x = 0 is kept out of the
    // division.
    if (x > 0 && y >= 0) *out = std::atan(y / x);
    else if (x < 0) *out = std::atan(y / x) + kPi;
    else if (x > 0) *out = std::atan(y / x) + kTwoPi;
    else *out = (y > 0) ? afsb::kHalfPi : afsb::kThreeHalfPi;
}

void tangent(Matrix P, int n, Vector p, Matrix T, int *count)
{
    if (n <= 0) {
        T[0][0] = T[0][1] = T[1][0] = T[1][1] = 0;
        *count = 0;
        return;
    }
    // p is a vertex: its two neighbours.
    for (int i = 0; i < n; ++i) {
        if (dist(P[i], p) < 1e-10) {
            setPoint(T[0], P[mod(i - 1, n)]);
            setPoint(T[1], P[mod(i + 1, n)]);
            *count = -1;
            return;
        }
    }
    // p lies on an edge: its two ends.
    for (int i = 0; i < n; ++i) {
        const double *a = P[i];
        const double *b = P[mod(i + 1, n)];
        double len = dist(a, b);
        double nux = (b[1] - a[1]) / len, nuy = (a[0] - b[0]) / len;
        double px = p[0] - a[0], py = p[1] - a[1];
        // The normal has unit length, so this is the distance from p to the line through the edge.
        // T is filled before alpha is known; if p lies on the line but not between the ends, the
        // later code overwrites it.
        if (std::fabs(px * nux + py * nuy) < 1e-12) {
            setPoint(T[0], a);
            setPoint(T[1], b);
            // p - a = alpha (b - a) + beta (-nu)
            double ex = b[0] - a[0], ey = b[1] - a[1];
            double det = ex * (-nuy) - (-nux) * ey;
            double alpha = (px * (-nuy) - (-nux) * py) / det;
            if (alpha > 0 && alpha < 1) {
                *count = -1;
                return;
            }
        }
    }

    // Walk the vertices by polar angle about p; the walk turns back at the
    // touching vertices.
    Matrix W = isMatrix(n + 1, 2);
    int m = 0;
    double phiPrev;
    angle(&phiPrev, P[n - 1][0] - p[0], P[n - 1][1] - p[1]);
    int rPrev = 0;
    // The walk starts from vertex n - 1 and takes n + 1 steps, repeating the first one so that a
    // turn at vertex n - 1 is noticed too. Each step stores at most one candidate, which bounds W
    // by n + 1 rows.
    for (int j = 0; j <= n; ++j) {
        const double *v = P[j % n];
        double phi;
        angle(&phi, v[0] - p[0], v[1] - p[1]);
        if (std::fabs(phi - phiPrev) < 1e-10) {
            setPoint(W[m++], v);
            continue;
        }
        int r;
        // r is 1 for a falling angle and -1 for a rising one. A difference above pi means the zero
        // direction was crossed, so the sense is reversed: from 6.2 to 0.1 counts as rising.
        if (std::fabs(phiPrev - phi) <= kPi) r = (phi < phiPrev) ? 1 : -1;
        else r = (phi < phiPrev) ? -1 : 1;
        if (rPrev * r == -1) setPoint(W[m++], P[mod(j - 1, n)]);
        phiPrev = phi;
        rPrev = r;
    }

    *count = m;
    if (m == 0) {
        T[0][0] = T[0][1] = T[1][0] = T[1][1] = 0;
    } else if (m == 1) {
        setPoint(T[0], W[0]);
        T[1][0] = T[1][1] = 0;
    } else if (m == 2) {
        setPoint(T[0], W[0]);
        setPoint(T[1], W[1]);
    } else {
        // The candidate farthest in angle from W0, then the one farthest from it.
        const double *t0 = W[0];
        double best = angleAt(p, W[0], W[1]);
        for (int k = 2; k < m; ++k) {
            double a = angleAt(p, W[0], W[k]);
            if (a > best) {
                t0 = W[k];
                best = a;
            }
        }
        const double *t1 = (t0[0] == W[0][0] && t0[1] == W[0][1]) ? W[1] : W[0];
        best = angleAt(p, t0, W[0]);
        for (int k = 2; k < m; ++k) {
            double a = angleAt(p, t0, W[k]);
            if (a > best) {
                t1 = W[k];
                best = a;
            }
        }
        double a0[2] = {t0[0], t0[1]}, a1[2] = {t1[0], t1[1]};
        setPoint(T[0], a0);
        setPoint(T[1], a1);
    }
    clearMatrix(W, n + 1);
}

// Swaps row pointers inside T0 and T1, so the caller finds the chosen touching point in row 0 of
// each afterwards. The apex is then the intersection of the two side lines.
void intersecp(Matrix S, Matrix T0, Matrix T1, Vector X)
{
    const double *S0 = S[0], *S1 = S[1];
    // At S0 the touching point whose direction lies farther from the chord.
    {
        double ux = S1[0] - S0[0], uy = S1[1] - S0[1];
        double a0 = vectorAngle(ux, uy, T0[0][0] - S0[0], T0[0][1] - S0[1]);
        double a1 = vectorAngle(ux, uy, T0[1][0] - S0[0], T0[1][1] - S0[1]);
        if (a0 < a1) {
            double *t = T0[0];
            T0[0] = T0[1];
            T0[1] = t;
        }
    }
    // The same at S1.
    {
        double ux = S0[0] - S1[0], uy = S0[1] - S1[1];
        double a0 = vectorAngle(ux, uy, T1[0][0] - S1[0], T1[0][1] - S1[1]);
        double a1 = vectorAngle(ux, uy, T1[1][0] - S1[0], T1[1][1] - S1[1]);
        if (a0 < a1) {
            double *t = T1[0];
            T1[0] = T1[1];
            T1[1] = t;
        }
    }
    // rho (T1[0] - S1) + t (S0 - T0[0]) = S0 - S1
    double c1x = T1[0][0] - S1[0], c1y = T1[0][1] - S1[1];
    double c2x = S0[0] - T0[0][0], c2y = S0[1] - T0[0][1];
    double rx = S0[0] - S1[0], ry = S0[1] - S1[1];
    double D = c1x * c2y - c2x * c1y;
    if (D > 1e-12 || D < -1e-12) {
        // Cramer's rule for t alone, since X is measured from S0. With S0 = (0,0), S1 = (2,0),
        // T0[0] = (0.5,1) and T1[0] = (1.5,1), D is 1, t is 2 and X is (1,2).
        double t = (c1x * ry - rx * c1y) / D;
        double x = S0[0] + t * (T0[0][0] - S0[0]);
        double y = S0[1] + t * (T0[0][1] - S0[1]);
        X[0] = x;
        X[1] = y;
    } else {
        X[0] = 0;
        X[1] = 0;
    }
}

void border(Vector A, Vector B, Matrix P, int n, Vector H, int *e)
{
    Matrix hits = isMatrix(n > 0 ? n : 1, 2);
    VectorInt edges = isVectorInt(n > 0 ? n : 1);
    int nh = 0;
    const double dx = A[0] - B[0], dy = A[1] - B[1];
    const double dAB = std::sqrt(dx * dx + dy * dy);
    for (int i = 0; i < n; ++i) {
        const double *a = P[i];
        const int inext = mod(i + 1, n);
        const double *b = P[inext];
        if (dist2(a, b) <= 1e-12) continue;
        double ex = a[0] - b[0], ey = a[1] - b[1];
        double D = dx * ey - ex * dy;
        if (std::fabs(D) > 1e-12) {
            // B + t (A - B) = a + sigma (b - a)
            double rx = a[0] - B[0], ry = a[1] - B[1];
            double t = (rx * ey - ex * ry) / D;
            double sigma = (dx * ry - rx * dy) / D;
            // Hits up to the midpoint of B and A are dropped, which excludes places where the line
            // enters P near B. The negated form also drops NaN.
            if (!(t > 0.5)) continue;
            if (sigma > 0 && sigma < 1) {
                hits[nh][0] = a[0] + sigma * (b[0] - a[0]);
                hits[nh][1] = a[1] + sigma * (b[1] - a[1]);
                // A hit near a vertex is snapped to it and given the number of the edge starting
                // there, whichever of its two edges was cut.
                edges[nh++] = i;
            } else if (sigma > -1e-12 && sigma <= 0) {
                setPoint(hits[nh], a);
                edges[nh++] = i;
            } else if (sigma >= 1 && sigma < 1.000000000001) {
                setPoint(hits[nh], b);
                edges[nh++] = inext;
            }
        } else {
            // An edge parallel to the line counts only when it lies on the
            // line; it contributes its vertex farther along A - B.
            double rx = a[0] - B[0], ry = a[1] - B[1];
            double cross = rx * dy - ry * dx;
            if (!(std::fabs(cross) <= 1e-12 * dAB * std::fmax(1.0, std::sqrt(rx * rx + ry * ry)))) continue;
            double delta = dx * ex + dy * ey;
            const double *v;
            int ev;
            if (delta > 1e-12) {
                v = a;
                ev = i;
            } else if (delta < -1e-12) {
                v = b;
                ev = inext;
            } else if (dist2(A, a) >= dist2(A, b)) {
                v = b;
                ev = inext;
            } else {
                v = a;
                ev = i;
            }
            double t = ((v[0] - B[0]) * dx + (v[1] - B[1]) * dy) / (dx * dx + dy * dy);
            // If A equals B, each edge lands in this branch and t is 0 / 0, so nothing is kept and
            // the result is (0, 0) with edge -1.
            if (!(t > 0.5)) continue;
            setPoint(hits[nh], v);
            edges[nh++] = ev;
        }
    }
    if (nh == 0) {
        H[0] = 0;
        H[1] = 0;
        *e = -1;
    } else {
        int best = 0;
        if (nh == 2) {
            best = (dist2(hits[1], B) >= dist2(hits[0], B)) ? 1 : 0;
        } else {
            double bd = dist2(hits[0], B);
            for (int k = 1; k < nh; ++k) {
                double d = dist2(hits[k], B);
                if (d > bd) {
                    bd = d;
                    best = k;
                }
            }
        }
        setPoint(H, hits[best]);
        *e = edges[best];
    }
    clearMatrix(hits, n > 0 ? n : 1);
    std::free(edges);
}

void borderline(Matrix P, Vector E1, Vector E2, int *e1, int *e2, Vector H1, Vector H2, int h1, int h2)
{
    if (E1[0] != E2[0] || E1[1] != E2[1]) {
        Vector Hs[2] = {H1, H2};
        int hs[2] = {h1, h2};
        // H2 is compared with the arc as H1 has left it. Distance from the edge's start vertex
        // orders points on one edge, so a nearer hit moves the first end back and a farther one
        // moves the second end forward.
        for (int k = 0; k < 2; ++k) {
            const double *H = Hs[k];
            int h = hs[k];
            if (h == *e1) {
                if (dist(H, P[h]) < dist(E1, P[h])) setPoint(E1, H);
            } else if (h == *e2) {
                if (dist(H, P[h]) > dist(E2, P[h])) setPoint(E2, H);
            } else if (*e1 <= *e2 ? (h < *e1 || h > *e2) : (*e2 < h && h < *e1)) {
                if (dist(H, E1) < dist(H, E2)) {
                    setPoint(E1, H);
                    *e1 = h;
                } else {
                    setPoint(E2, H);
                    *e2 = h;
                }
            }
        }
        return;
    }

    // One-point arc.
    const double E[2] = {E1[0], E1[1]};
    if (dist2(E, H1) <= 1e-24 && dist2(E, H2) <= 1e-24) return;
    if (*e1 == h1 && h1 != h2) {
        if (dist(H1, P[h1]) < dist(E, P[h1])) setPoint(E1, H1);
        setPoint(E2, H2);
        *e2 = h2;
    } else if (*e1 == h2 && h1 != h2) {
        if (dist(H2, P[h2]) > dist(E, P[h2])) setPoint(E2, H2);
        setPoint(E1, H1);
        *e1 = h1;
    } else if (*e1 == h1 && h1 == h2) {
        if (dist(H1, P[h1]) < dist(E, P[h1])) setPoint(E1, H1);
        if (dist(H2, P[h1]) > dist(E, P[h1])) setPoint(E2, H2);
    } else if (outsideRange(*e1, h1, h2)) {
        if (dist2(E, H2) <= dist2(E, H1)) {
            setPoint(E1, H1);
            *e1 = h1;
        } else {
            setPoint(E2, H2);
            *e2 = h2;
        }
    }
}

// Fixtures of the polygon tests: feasible regions given as plain geometry
// behind a point test that the tests inject, a temporary working folder for
// modules that write wrap/ files, and polygon geometry to check results
// against.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "afscompute.h"
#include "e2e.h"

namespace polyfix {

// ------------------------------------------------------------ injected point test

// The region the injected test reports; `inside` decides a pass, `invalid`
// (optional) marks points the test rules out (result -1).
struct Region {
    std::function<bool(double, double)> inside;
    std::function<bool(double, double)> invalid;
    int calls = 0;
};

inline Region *&currentRegion()
{
    static Region *r = nullptr;
    return r;
}

// Passing points leave (x, y) in the first two unknowns (as a solver leaves
// its result), so that a vertex's stored unknowns name the point where it
// passed. F is 0 on a pass and 1 on a failure.
inline int regionIsGood(double x, double y, int, int, Vector t, int *, int *, int *uiparm, double *, int,
                        double *F)
{
    Region *r = currentRegion();
    r->calls++;
    if (!std::isfinite(x) || !std::isfinite(y)) return -1;
    if (r->invalid && r->invalid(x, y)) return -1;
    const bool in = r->inside(x, y);
    const int type = uiparm[4];
    if (type == 2) {  // inner bound: 1 means "no factorisation found"
        *F = in ? 1.0 : 0.0;
        if (in) {
            t[0] = x;
            t[1] = y;
        }
        return in ? 1 : 0;
    }
    *F = in ? 0.0 : 1.0;
    if (in) {
        t[0] = x;
        t[1] = y;
    }
    return in ? 1 : 0;
}

// Sets the region for the lifetime of the object.
struct UseRegion {
    explicit UseRegion(Region &r) { currentRegion() = &r; }
    ~UseRegion() { currentRegion() = nullptr; }
};

// ------------------------------------------------------------ working folder

// A temporary folder with wrap/ that is the working folder while the object
// lives (the modules write relative wrap/ paths).
using e2e::InFolder;

// ------------------------------------------------------------ geometry

struct Pt {
    double x, y;
};

inline double signedArea(const std::vector<Pt> &p)
{
    double a = 0;
    for (size_t i = 0; i < p.size(); ++i) {
        const Pt &u = p[i], &v = p[(i + 1) % p.size()];
        a += u.x * v.y - v.x * u.y;
    }
    return a / 2;
}

inline double cross(Pt o, Pt a, Pt b)
{
    return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

// Proper crossing of two segments (touching at end points does not count).
inline bool segmentsCross(Pt a, Pt b, Pt c, Pt d)
{
    const double d1 = cross(c, d, a), d2 = cross(c, d, b), d3 = cross(a, b, c), d4 = cross(a, b, d);
    return ((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0));
}

inline bool isSimple(const std::vector<Pt> &p)
{
    const size_t n = p.size();
    for (size_t i = 0; i < n; ++i)
        for (size_t j = i + 2; j < n; ++j) {
            if (i == 0 && j == n - 1) continue;  // neighbours through the closing edge
            if (segmentsCross(p[i], p[(i + 1) % n], p[j], p[(j + 1) % n])) return false;
        }
    return true;
}

inline double segmentDistance(Pt p, Pt a, Pt b)
{
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double l2 = dx * dx + dy * dy;
    double u = l2 > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / l2 : 0;
    u = std::fmax(0.0, std::fmin(1.0, u));
    return std::hypot(p.x - a.x - u * dx, p.y - a.y - u * dy);
}

// Distance of p to the boundary of a closed polygon given by its vertices.
inline double boundaryDistance(Pt p, const std::vector<Pt> &poly)
{
    double d = INFINITY;
    for (size_t i = 0; i < poly.size(); ++i)
        d = std::fmin(d, segmentDistance(p, poly[i], poly[(i + 1) % poly.size()]));
    return d;
}

inline bool insidePolygon(Pt p, const std::vector<Pt> &poly)
{
    bool in = false;
    for (size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
        const Pt &a = poly[i], &b = poly[j];
        if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) in = !in;
    }
    return in;
}

// Rows 0..count-1 of a vertex matrix.
inline std::vector<Pt> rows(Matrix V, int count)
{
    std::vector<Pt> p;
    for (int i = 0; i < count; ++i) p.push_back({V[i][0], V[i][1]});
    return p;
}

// Convex polygon clipped by the half-plane a + b x + c y >= 0.
inline std::vector<Pt> clip(const std::vector<Pt> &poly, double a, double b, double c)
{
    std::vector<Pt> out;
    const size_t n = poly.size();
    for (size_t i = 0; i < n; ++i) {
        const Pt P = poly[i], Q = poly[(i + 1) % n];
        const double fp = a + b * P.x + c * P.y, fq = a + b * Q.x + c * Q.y;
        if (fp >= 0) out.push_back(P);
        if ((fp >= 0) != (fq >= 0)) {
            const double u = fp / (fp - fq);
            out.push_back({P.x + u * (Q.x - P.x), P.y + u * (Q.y - P.y)});
        }
    }
    return out;
}

// ------------------------------------------------------------ polygon storage

// A polygon set with a run's counters and a minimal nine-entry uiparm.
struct PolyRun {
    polygonSet poly;
    int ui[9] = {1, 1, 64, 1000, 1, 0, 3, 3, 0};
    double ur[16] = {};
    double x[4] = {0, 0, 0, 0};
    int N = 1, u = 4;
    int funcalls = 0, bisections = 0;
    explicit PolyRun(int maxedges, int type) : poly(isPolygonSet(maxedges, 4)) { ui[4] = type; }
    ~PolyRun() { clearPolygonSet(poly); }
};

}  // namespace polyfix

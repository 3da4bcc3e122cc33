// Model problems of the end-to-end tests and the exact geometry of their
// AFS, computed from L and R alone.
//
// For three components with FIRPOL = {(x, y) : (1, x, y) R >= 0} and H the
// convex hull of the points q_j = (L(j,1), L(j,2)) / L(j,0), a point v lies
// in the AFS iff v is in FIRPOL, v is not in H, and, with a* and b* the
// points where the two tangent rays from v past H leave FIRPOL, every q_j
// lies on v's side of the line a* b*.
#pragma once

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "e2e.h"
#include "factor_model.h"
#include "mathtools.h"
#include "polygon_fixtures.h"

namespace afsmodel {

using polyfix::Pt;

struct Model {
    int k = 0, n = 0;
    std::vector<std::vector<double>> L, R, T;  // k x 3, 3 x n, 3 x 3

    std::string text(const std::vector<std::vector<double>> &M) const { return e2e::matrixText(M); }
    void writeTo(const e2e::WorkFolder &w, const std::string &allg) const
    {
        w.write("wrap/allg.txt", allg);
        w.write("wrap/L.txt", text(L));
        w.write("wrap/R.txt", text(R));
        w.write("wrap/InitT.txt", text(T));
    }
};

// The explicit three-spectra problem whose outer bound is a triangle.
inline Model smallModel()
{
    Model m;
    m.k = 3;
    m.n = 3;
    m.L = {{1.012422550359764, 0.611861370181652, -0.202796063084229},
           {1.226488467259138, -0.023647091957218, 0.389829263553032},
           {1.099270145421268, -0.537137632415101, -0.248169924102429}};
    m.R = {{0.498701049834748, 0.657685504366435, 0.564576868318202},
           {0.742884332063968, 0.011264092449067, -0.669325025227035},
           {-0.44656481284086, 0.753208402480726, -0.482966841889627}};
    m.T = {{1, 0.90280824997289, -0.357357744209953},
           {1, -0.044191414380984, 0.559997921276398},
           {1, -0.79463328246843, -0.505348110942581}};
    return m;
}

// Consecutive reaction X -> Y -> Z (rates 1 and 0.25) at t_j = 10 j / 29,
// j < 30, with Gaussian bands exp(-(c - mu)^2 / 72) at mu = 15, 30, 45 over
// 60 channels, `offset` added to every entry of C and A; D = C A reduced by
// the singular value decomposition to L = U S, R = V^T (three terms, signs:
// row 0 of R with a positive sum, rows 1 and 2 with their largest-magnitude
// entry positive); T holds the true spectra's points (first entry 1).
// pureFirst makes spectrum 0 and channel 0 pure in component 1.
inline Model reactionModel(double offset, bool pureFirst = false)
{
    models::Mixture mix = models::reactionModel(30, 60, offset);
    if (pureFirst) {
        // The first spectrum holds only component 1, and component 1 does
        // not absorb at channel 0: its point lies on the borders of both
        // the outer bound and the hull of the spectra's points.
        mix.C[0] = {1, 0, 0};
        mix.A[0][0] = 0;
    }
    e2e::ReducedFactors f = e2e::reduceBySvd(mix);
    Model m;
    m.k = mix.k;
    m.n = mix.n;
    m.L = f.L;
    m.R = f.R;
    m.T = f.T;
    return m;
}

// ------------------------------------------------------------ exact AFS

struct Geometry {
    std::vector<Pt> firpol;  // counter-clockwise
    std::vector<Pt> hull;  // counter-clockwise
    std::vector<Pt> q;
    std::vector<std::vector<double>> R;

    explicit Geometry(const Model &m) : R(m.R)
    {
        firpol = {{-1e3, -1e3}, {1e3, -1e3}, {1e3, 1e3}, {-1e3, 1e3}};
        for (int j = 0; j < m.n; ++j) firpol = polyfix::clip(firpol, R[0][j], R[1][j], R[2][j]);
        for (int j = 0; j < m.k; ++j) q.push_back({m.L[j][1] / m.L[j][0], m.L[j][2] / m.L[j][0]});
        hull = convexHull(q);
    }

    static std::vector<Pt> convexHull(std::vector<Pt> p)
    {
        std::sort(p.begin(), p.end(), [](Pt a, Pt b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
        std::vector<Pt> h(2 * p.size());
        size_t c = 0;
        for (size_t i = 0; i < p.size(); ++i) {
            while (c >= 2 && polyfix::cross(h[c - 2], h[c - 1], p[i]) <= 0) --c;
            h[c++] = p[i];
        }
        for (size_t i = p.size() - 1, t = c + 1; i-- > 0;) {
            while (c >= t && polyfix::cross(h[c - 2], h[c - 1], p[i]) <= 0) --c;
            h[c++] = p[i];
        }
        h.resize(c - 1);
        return h;
    }

    bool inConvex(Pt v, const std::vector<Pt> &poly) const
    {
        for (size_t i = 0; i < poly.size(); ++i)
            if (polyfix::cross(poly[i], poly[(i + 1) % poly.size()], v) < 0) return false;
        return true;
    }

    // Where the ray v + t u (t >= 0) leaves FIRPOL (v inside).
    Pt exit(Pt v, Pt u) const
    {
        double tmax = INFINITY;
        for (size_t j = 0; j < R[0].size(); ++j) {
            const double a = R[0][j] + v.x * R[1][j] + v.y * R[2][j];
            const double b = u.x * R[1][j] + u.y * R[2][j];
            if (b < 0) tmax = std::fmin(tmax, -a / b);
        }
        return {v.x + tmax * u.x, v.y + tmax * u.y};
    }

    bool inAFS(Pt v) const
    {
        if (!inConvex(v, firpol) || inConvex(v, hull)) return false;
        // Extreme directions to the points of H as seen from v.
        double cx = 0, cy = 0;
        for (const auto &h : hull) {
            cx += h.x;
            cy += h.y;
        }
        const Pt d0 = {cx / hull.size() - v.x, cy / hull.size() - v.y};
        double lo = INFINITY, hi = -INFINITY;
        Pt ulo{}, uhi{};
        for (const auto &h : hull) {
            const Pt d = {h.x - v.x, h.y - v.y};
            const double ang = std::atan2(d0.x * d.y - d0.y * d.x, d0.x * d.x + d0.y * d.y);
            if (ang < lo) {
                lo = ang;
                ulo = d;
            }
            if (ang > hi) {
                hi = ang;
                uhi = d;
            }
        }
        const Pt a = exit(v, ulo), b = exit(v, uhi);
        const double side = polyfix::cross(a, b, v);
        for (const auto &p : q) {
            const double s = polyfix::cross(a, b, p);
            if (side > 0 ? s < -1e-12 : s > 1e-12) return false;
        }
        return true;
    }

    // A point is near the border of the AFS when within radius r there are
    // points of the AFS and points outside it.
    bool nearBorder(Pt v, double r) const
    {
        bool in = inAFS(v), out = !in;
        for (int i = 0; i < 72 && !(in && out); ++i) {
            const double phi = 2 * M_PI * i / 72;
            const bool s = inAFS({v.x + r * std::cos(phi), v.y + r * std::sin(phi)});
            in = in || s;
            out = out || !s;
        }
        return in && out;
    }
};

}  // namespace afsmodel

// Small helpers for the afsborder tests: matrices from literals, regular
// polygons and an independent feasibility measure of AFS points.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "mathtools.h"

namespace fx {

using Pt = std::vector<double>;
using Poly = std::vector<Pt>;

constexpr double kPi = 3.141592653589793;

// Owns a Matrix built from rows.
struct Mat {
    Matrix m = nullptr;
    int rows = 0;
    explicit Mat(const Poly &p) : rows(static_cast<int>(p.size()))
    {
        m = isMatrix(rows > 0 ? rows : 1, 2);
        for (int i = 0; i < rows; ++i) {
            m[i][0] = p[i][0];
            m[i][1] = p[i][1];
        }
    }
    ~Mat() { clearMatrix(m, rows > 0 ? rows : 1); }
    Mat(const Mat &) = delete;
    Mat &operator=(const Mat &) = delete;
    operator Matrix() const { return m; }
};

inline Poly regular(int n, double r, double phase = 0.0)
{
    Poly p;
    for (int k = 0; k < n; ++k)
        p.push_back({r * std::cos(2 * kPi * k / n + phase), r * std::sin(2 * kPi * k / n + phase)});
    return p;
}

inline std::string polyText(const Poly &p)
{
    std::string s;
    char buf[96];
    for (const auto &v : p) {
        std::snprintf(buf, sizeof buf, "%.17g %.17g\n", v[0], v[1]);
        s += buf;
    }
    return s;
}

// Smallest barycentric weight of the points Q in the triangle (a, b, c);
// -inf for a flat triangle.
inline double containMargin(const Pt &a, const Pt &b, const Pt &c, const Poly &Q)
{
    double ux = b[0] - a[0], uy = b[1] - a[1], vx = c[0] - a[0], vy = c[1] - a[1];
    double d = ux * vy - vx * uy;
    if (std::fabs(d) < 1e-14) return -INFINITY;
    double worst = INFINITY;
    for (const auto &q : Q) {
        double wx = q[0] - a[0], wy = q[1] - a[1];
        double lb = (wx * vy - wy * vx) / d, lc = (ux * wy - uy * wx) / d;
        double la = 1 - lb - lc;
        worst = std::fmin(worst, std::fmin(la, std::fmin(lb, lc)));
    }
    return worst;
}

// Closed polygon parametrised by arc length.
struct Perimeter {
    Poly P;
    std::vector<double> cum;
    explicit Perimeter(const Poly &poly) : P(poly)
    {
        cum.push_back(0);
        for (size_t i = 0; i < P.size(); ++i) {
            const Pt &a = P[i], &b = P[(i + 1) % P.size()];
            cum.push_back(cum.back() + std::hypot(b[0] - a[0], b[1] - a[1]));
        }
    }
    double length() const { return cum.back(); }
    Pt at(double t) const
    {
        double L = length();
        t = std::fmod(t, L);
        if (t < 0) t += L;
        size_t i = 0;
        while (i + 1 < P.size() && cum[i + 1] < t) ++i;
        const Pt &a = P[i], &b = P[(i + 1) % P.size()];
        double f = (t - cum[i]) / (cum[i + 1] - cum[i]);
        return {a[0] + f * (b[0] - a[0]), a[1] + f * (b[1] - a[1])};
    }
};

// Largest containment margin of IP over triangles (X, S0, S1) with S0, S1
// on the border of FP: coarse grid, then zooming in on the best candidates.
// X is an AFS point for eps = 0 exactly when the value is >= 0.
inline double bestTriangleMargin(const Pt &X, const Poly &IP, const Poly &FP)
{
    Perimeter per(FP);
    const double L = per.length();
    const int M = 160;
    std::vector<Pt> samples;
    for (int i = 0; i < M; ++i) samples.push_back(per.at(L * i / M));
    struct Cand {
        double v;
        double t0, t1;
    };
    std::vector<Cand> best;
    for (int i = 0; i < M; ++i)
        for (int j = i + 1; j < M; ++j) {
            double v = containMargin(X, samples[i], samples[j], IP);
            best.push_back({v, L * i / M, L * j / M});
        }
    std::partial_sort(best.begin(), best.begin() + 8, best.end(),
                      [](const Cand &a, const Cand &b) { return a.v > b.v; });
    double result = -INFINITY;
    for (int c = 0; c < 8; ++c) {
        Cand cur = best[c];
        double h = L / M;
        for (int round = 0; round < 8; ++round) {
            Cand next = cur;
            for (int a = -6; a <= 6; ++a)
                for (int b = -6; b <= 6; ++b) {
                    double t0 = cur.t0 + h * a / 3, t1 = cur.t1 + h * b / 3;
                    double v = containMargin(X, per.at(t0), per.at(t1), IP);
                    if (v > next.v) next = {v, t0, t1};
                }
            cur = next;
            h /= 3;
        }
        result = std::fmax(result, cur.v);
    }
    return result;
}

// Largest margin of IP in triangles (L1, W, X) with X on the border of FP.
inline double bestApexMargin(const Pt &L1, const Pt &W, const Poly &IP, const Poly &FP)
{
    Perimeter per(FP);
    const double L = per.length();
    const int M = 2000;
    double bv = -INFINITY, bt = 0;
    for (int i = 0; i < M; ++i) {
        double v = containMargin(L1, W, per.at(L * i / M), IP);
        if (v > bv) {
            bv = v;
            bt = L * i / M;
        }
    }
    double h = L / M;
    for (int round = 0; round < 10; ++round) {
        double t = bt;
        for (int a = -6; a <= 6; ++a) {
            double v = containMargin(L1, W, per.at(t + h * a / 3), IP);
            if (v > bv) {
                bv = v;
                bt = t + h * a / 3;
            }
        }
        h /= 3;
    }
    return bv;
}

// Ray-casting point-in-polygon, independent of the program's winding test.
inline bool insideByRay(const Pt &p, const Poly &P)
{
    bool in = false;
    for (size_t i = 0, j = P.size() - 1; i < P.size(); j = i++) {
        if ((P[i][1] > p[1]) != (P[j][1] > p[1])) {
            double x = P[j][0] + (p[1] - P[j][1]) * (P[i][0] - P[j][0]) / (P[i][1] - P[j][1]);
            if (p[0] < x) in = !in;
        }
    }
    return in;
}

// Distance of p to the border of the polygon P.
inline double distToBorder(const Pt &p, const Poly &P)
{
    double best = INFINITY;
    for (size_t i = 0; i < P.size(); ++i) {
        const Pt &a = P[i], &b = P[(i + 1) % P.size()];
        double ex = b[0] - a[0], ey = b[1] - a[1];
        double t = ((p[0] - a[0]) * ex + (p[1] - a[1]) * ey) / (ex * ex + ey * ey);
        t = std::fmax(0.0, std::fmin(1.0, t));
        best = std::fmin(best, std::hypot(a[0] + t * ex - p[0], a[1] + t * ey - p[1]));
    }
    return best;
}

// Arc length along the border of P from vertex `from` (in vertex order) to
// the border point p; -1 when p is not on the border.
inline double borderParam(const Pt &p, const Poly &P, size_t from)
{
    double t = 0;
    for (size_t k = 0; k < P.size(); ++k) {
        const Pt &a = P[(from + k) % P.size()], &b = P[(from + k + 1) % P.size()];
        double ex = b[0] - a[0], ey = b[1] - a[1], len = std::hypot(ex, ey);
        double u = ((p[0] - a[0]) * ex + (p[1] - a[1]) * ey) / (len * len);
        if (u >= -1e-9 && u <= 1 + 1e-9 && std::fabs((p[0] - a[0]) * ey - (p[1] - a[1]) * ex) / len < 2e-6)
            return t + u * len;
        t += len;
    }
    return -1;
}

inline Poly rowsOf(const std::vector<double> &v)
{
    Poly p;
    for (size_t i = 0; i + 1 < v.size(); i += 2) p.push_back({v[i], v[i + 1]});
    return p;
}

}  // namespace fx

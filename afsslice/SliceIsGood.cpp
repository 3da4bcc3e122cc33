// Point test of the slice program, its residual functions and the line-test
// layout.
#include "SliceIsGood.h"

#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include "GA.h"
#include "IsGood.h"
#include "optimGA.h"
#include "feasibility.h"
#include "optimMS.h"

namespace afsslice {

namespace {

using afs3::upper;

// min(0, x), keeping a value that is not a number (it becomes 100 with the
// other non-finite residuals instead of passing for a zero residual).
inline double negativePart(double x)
{
    return x > 0.0 ? 0.0 : x;
}

// Relative negativity of the four columns of C = L S, C row by row into
// r[4j + i]; L row by row, S row-major.
void cResiduals(int k, const double *L, const double *S, double tol, double *r)
{
    double m[4] = {1e-10, 1e-10, 1e-10, 1e-10};
    for (int j = 0; j < k; ++j) {
        const double *l = L + 4 * j;
        double *c = r + 4 * j;
        for (int i = 0; i < 4; ++i) {
            c[i] = l[0] * S[i] + l[1] * S[4 + i] + l[2] * S[8 + i] + l[3] * S[12 + i];
            m[i] = upper(m[i], c[i]);
        }
    }
    for (int j = 0; j < k; ++j) {
        double *c = r + 4 * j;
        for (int i = 0; i < 4; ++i) c[i] = negativePart(c[i] / m[i] - tol);
    }
}

// Relative negativity of one row (row of T) of A = T R into out[stride j];
// R column by column.
void aRowResiduals(int n, const double *R, const double *row, double tol, double *out, int stride)
{
    double m = 1e-10;
    for (int j = 0; j < n; ++j) {
        const double *c = R + 4 * j;
        const double v = row[0] * c[0] + row[1] * c[1] + row[2] * c[2] + row[3] * c[3];
        out[stride * j] = v;
        m = upper(m, v);
    }
    for (int j = 0; j < n; ++j) out[stride * j] = negativePart(out[stride * j] / m - tol);
}

// The sixteen entries of S T - I, row by row.
void identityResiduals(const double *S, const double *T, double *r)
{
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            const double v = S[4 * i] * T[j] + S[4 * i + 1] * T[4 + j] + S[4 * i + 2] * T[8 + j] +
                             S[4 * i + 3] * T[12 + j];
            r[4 * i + j] = (i == j) ? v - 1.0 : v;
        }
}

// Settings arrays of the solver runs. A point test never nests, so one pair
// serves every call; it only grows, to the largest (N, u) asked for.
std::vector<int> scratchIV;
std::vector<double> scratchV;

// One solver stage: fresh settings, a run of nl2sno_ on f; with `retry` the
// genetic algorithm when the first run left more than 9 funcprec, then a
// second run on the same arrays. Returns V(10).
double solve(residualFunction f, int *N, int *u, Vector t, int *uiparm, double *urparm, double funcprec,
             bool retry)
{
    const int liv = nl2::livSize(*u), lv = nl2::lvSize(*N, *u);
    if (scratchIV.size() < static_cast<std::size_t>(liv)) scratchIV.resize(liv);
    if (scratchV.size() < static_cast<std::size_t>(lv)) scratchV.resize(lv);
    int *IV = scratchIV.data();
    double *V = scratchV.data();
    mydfault(liv, lv, IV, V, funcprec);
    nl2sno_(N, u, t, f, IV, V, uiparm, urparm, dummy);
    auto v = nl2::base1(V);
    if (retry) {
        if (v(nl2::F) > feasibility::retryBound(funcprec)) v(nl2::F) = GA(optimGA, *N, *u, t, uiparm, urparm);
        // The second run continues on the arrays as the first run left them.
        nl2sno_(N, u, t, f, IV, V, uiparm, urparm, dummy);
    }
    return v(nl2::F);
}

void buildLine(int k, int n, int u, const int *uiparm, const double *urparm, lineParameters &out)
{
    const int J = scalarOffset(k, n);
    out.ui.assign(uiparm, uiparm + kUiparmCount);
    out.ui[afs3::kType] = point_test::kLine;
    out.ur.assign(static_cast<std::size_t>(J + kScalarCount + line_slot::kCount), 0.0);
    for (int i = 0; i < J + kScalarCount; ++i) out.ur[static_cast<std::size_t>(i)] = urparm[i];
    out.N = J + 18;
    out.p = u + 2;
    out.base = J + kScalarCount;
}

double lineObjective(int *m, int *p, double *x, int *uiparm, double *urparm)
{
    return sumOfSquares(optimLine, m, p, x, uiparm, urparm);
}

}  // namespace

namespace detail {

void firstRowExtremes(const double *P, int n, const double *R, double *amin, double *amax)
{
    if (n < 1) {
        *amin = *amax = 0.0;
        return;
    }
    double lo = R[0] + P[0] * R[1] + P[1] * R[2] + P[2] * R[3];
    double hi = lo;
    for (int j = 1; j < n; ++j) {
        const double *c = R + 4 * j;
        const double a = c[0] + P[0] * c[1] + P[1] * c[2] + P[2] * c[3];
        lo = doubmin(lo, a);
        hi = doubmax(hi, a);
    }
    *amin = lo;
    *amax = hi;
}

}  // namespace detail

const lineTestLayout sliceLineLayout = {buildLine, lineObjective};

void pinv4(const double *T, double *S)
{
    // Gauss-Jordan elimination with partial pivoting on [T | I].
    double a[4][8];
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            a[i][j] = T[4 * i + j];
            a[i][4 + j] = (i == j) ? 1.0 : 0.0;
        }
    bool regular = true;
    for (int c = 0; c < 4 && regular; ++c) {
        int piv = c;
        for (int i = c + 1; i < 4; ++i)
            if (std::fabs(a[i][c]) > std::fabs(a[piv][c])) piv = i;
        if (!(a[piv][c] != 0.0) || !std::isfinite(a[piv][c])) {
            regular = false;
            break;
        }
        if (piv != c)
            for (int j = 0; j < 8; ++j) std::swap(a[c][j], a[piv][j]);
        const double inv = 1.0 / a[c][c];
        for (int j = 0; j < 8; ++j) a[c][j] *= inv;
        for (int i = 0; i < 4; ++i) {
            if (i == c) continue;
            const double f = a[i][c];
            if (f != 0.0)
                for (int j = 0; j < 8; ++j) a[i][j] -= f * a[c][j];
        }
    }
    if (regular) {
        // Condition in the max-row-sum norm: far from the cut of the
        // pseudo-inverse the inverse is the pseudo-inverse up to rounding.
        double nT = 0.0, nS = 0.0;
        for (int i = 0; i < 4; ++i) {
            double rt = 0.0, rs = 0.0;
            for (int j = 0; j < 4; ++j) {
                rt += std::fabs(T[4 * i + j]);
                rs += std::fabs(a[i][4 + j]);
            }
            nT = std::fmax(nT, rt);
            nS = std::fmax(nS, rs);
        }
        const double cond = nT * nS;
        if (std::isfinite(cond) && cond < 1e8) {
            for (int i = 0; i < 4; ++i)
                for (int j = 0; j < 4; ++j) S[4 * i + j] = a[i][4 + j];
            return;
        }
    }
    double t[16], s[16];
    std::memcpy(t, T, sizeof t);
    double *A[4] = {t, t + 4, t + 8, t + 12};
    double *X[4] = {s, s + 4, s + 8, s + 12};
    pinv(A, 4, 4, X);
    std::memcpy(S, s, sizeof s);
}

void optimMS(int *N, int *p, double *t, int *nf, double *r, int *uiparm, double *urparm,
             ufparmFunction ufparm)
{
    (void)p;
    (void)nf;
    (void)ufparm;
    const int k = uiparm[afs3::kSpectra], n = uiparm[afs3::kChannels];
    const int J = scalarOffset(k, n);
    const double *sc = urparm + J;
    const double T[16] = {1.0, sc[kPointX], sc[kPointY], sc[kPointZ], 1.0, t[0], t[3], t[6],
                          1.0, t[1],        t[4],        t[7],        1.0, t[2], t[5], t[8]};
    double S[16];
    pinv4(T, S);
    cResiduals(k, urparm, S, sc[kNegC], r);
    const double *R = urparm + 4 * k;
    double *ra = r + 4 * k;
    for (int i = 1; i < 4; ++i) aRowResiduals(n, R, T + 4 * i, sc[kNegA], ra + (i - 1), 3);
    identityResiduals(S, T, r + 4 * k + 3 * n);
    afs3::finiteOr100(*N, r);
}

void optimLine(int *N, int *p, double *x, int *nf, double *r, int *uiparm, double *urparm,
               ufparmFunction ufparm)
{
    (void)p;
    (void)nf;
    (void)ufparm;
    const int k = uiparm[afs3::kSpectra], n = uiparm[afs3::kChannels];
    const int J = scalarOffset(k, n);
    const double *sc = urparm + J;
    double P[3];
    spacePoint(uiparm + kFirstFree, sc + kPlaneA, x[9], x[10], P);
    const double T[16] = {1.0, P[0], P[1], P[2], 1.0, x[0], x[3], x[6],
                          1.0, x[1], x[4], x[7], 1.0, x[2], x[5], x[8]};
    double S[16];
    pinv4(T, S);
    cResiduals(k, urparm, S, sc[kNegC], r);
    const double *R = urparm + 4 * k;
    double *ra = r + 4 * k;
    for (int i = 0; i < 4; ++i) aRowResiduals(n, R, T + 4 * i, sc[kNegA], ra + i, 4);
    identityResiduals(S, T, r + 4 * k + 4 * n);
    const double *line = sc + kScalarCount;  // distance, start point, side direction
    const double dx = x[9] - line[line_slot::kCentreX], dy = x[10] - line[line_slot::kCentreY];
    r[J + 16] = line[line_slot::kDistance] - std::sqrt(dx * dx + dy * dy);
    r[J + 17] = negativePart(dx * line[line_slot::kSideX] + dy * line[line_slot::kSideY]);
    afs3::finiteOr100(*N, r);
}

double optimGA(int *m, int *p, double *t, int *uiparm, double *urparm)
{
    return optimGASelect(optimMS, m, p, t, uiparm, urparm);
}

int IsGood(double p1, double p2, int k, int n, Vector t, int *N, int *u, int *uiparm, double *urparm,
           int retry, double *F)
{
    const int type = uiparm[afs3::kType];
    const int J = scalarOffset(k, n);
    double *sc = urparm + J;
    const double negA = sc[kNegA];
    const double funcprec = sc[kFuncprec];

    if (type == point_test::kLine) {
        // The line test carries its point in the unknowns.
        if (!std::isfinite(p1) || !std::isfinite(p2)) return point_test::kInvalid;
        *F = solve(optimLine, N, u, t, uiparm, urparm, funcprec, false);
        return feasibility::reached(*F, funcprec) ? point_test::kPass : point_test::kFail;
    }

    double P[3];
    spacePoint(uiparm + kFirstFree, sc + kPlaneA, p1, p2, P);
    double amin = 0.0, amax = 0.0;
    detail::firstRowExtremes(P, n, urparm + 4 * k, &amin, &amax);
    if (!std::isfinite(P[0]) || !std::isfinite(P[1]) || !std::isfinite(P[2])) return point_test::kInvalid;

    const double ratio = amin / amax;
    const bool ratioDefined = amax > 0.0 && std::isfinite(ratio);

    auto storePoint = [&] {
        sc[kPointX] = P[0];
        sc[kPointY] = P[1];
        sc[kPointZ] = P[2];
    };

    switch (type) {
    case point_test::kOuter:
        *F = 1e-20;
        return (ratioDefined && ratio >= negA - 1e-14) ? point_test::kPass : point_test::kFail;
    case point_test::kInner:
        if (!ratioDefined) return point_test::kInvalid;
        if (ratio < negA - 0.05) {
            if (ratio < negA - 1) return point_test::kInvalid;
            return (amin < -2) ? point_test::kInvalid : point_test::kFail;
        }
        storePoint();
        *F = solve(optimMS, N, u, t, uiparm, urparm, funcprec, retry == 1);
        return feasibility::missed(*F, funcprec) ? point_test::kPass : point_test::kFail;
    case point_test::kComponent:
        if (!ratioDefined || ratio < negA - 1e-14) return point_test::kInvalid;
        storePoint();
        *F = solve(optimMS, N, u, t, uiparm, urparm, funcprec, false);
        return feasibility::reached(*F, funcprec) ? point_test::kPass : point_test::kFail;
    default:
        return point_test::kPass;
    }
}

}  // namespace afsslice

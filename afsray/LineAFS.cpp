// Line test: is the point of a start ray unique, or does it lie on a segment
// of feasible solutions? The point test (line mode) is asked whether the
// point can be moved a given distance away from P0, first in any direction,
// then step by step along the direction found and against it.
#include <cmath>
#include <cstdlib>

#include "afsray.h"

namespace afsray {

namespace {

constexpr int s4 = kComponents;

// State of one line test.
struct lineState {
    pointTest4 isGood;
    int k, n, N, p;
    int *ui;
    double *ur;
    int J;
    const double *P0;
    double boundprec;
    int *calls, *bisections;
    Vector t;
};

inline double dist3(const double *a, const double *b)
{
    const double d0 = a[0] - b[0], d1 = a[1] - b[1], d2 = a[2] - b[2];
    return std::sqrt(d0 * d0 + d1 * d1 + d2 * d2);
}

int test(lineState &L, double d)
{
    L.ur[L.J + kLineDistance] = d;
    double F = 0.0;
    return L.isGood(L.P0[0], L.P0[1], L.P0[2], L.k, L.n, L.t, &L.N, &L.p, L.ui, L.ur, 0, &F);
}

// Walk from the current t along the direction in urparm, then bisect to the
// boundary precision; e is the point of the last solve. The end goes to end,
// its unknowns to endFriends.
void walkToEnd(lineState &L, double e[3], double end[3], double endFriends[kUnknowns])
{
    double c[3], g[kUnknowns];
    double d = 0.0;
    int res = 1, steps = 0;
    while (res == 1 && steps < kMaxLineSteps) {
        for (int i = 0; i < kUnknowns; ++i) g[i] = L.t[i];
        d += 0.05;
        for (int i = 0; i < 3; ++i) c[i] = e[i];
        res = test(L, d);
        ++*L.calls;
        ++steps;
        for (int i = 0; i < 3; ++i) e[i] = L.t[9 + i];
    }
    if (res == 1) {
        // The segment is longer than the walk may go: its end is taken at the
        // last passing point, the solve just made.
        appendLogLine(" Warning: The line of feasible solutions is longer than %e; "
                      "its end is not searched further.\n",
                      0.05 * kMaxLineSteps);
        for (int i = 0; i < 3; ++i) end[i] = e[i];
        for (int i = 0; i < kUnknowns; ++i) endFriends[i] = L.t[i];
        return;
    }
    double a = std::fmax(0.0, d - 0.05);
    double D = dist3(e, c);
    if (D > L.boundprec) {
        do {
            for (int i = 0; i < kUnknowns; ++i) L.t[i] = g[i];
            for (int i = 0; i < 3; ++i) L.t[9 + i] = e[i];
            D = D / 2.0;
            d = a + D;
            res = test(L, d);
            ++*L.calls;
            ++*L.bisections;
            if (res == 1) {
                for (int i = 0; i < 3; ++i) c[i] = L.t[9 + i];
                for (int i = 0; i < kUnknowns; ++i) g[i] = L.t[i];
                a = d;
            }
        } while (D > L.boundprec);
    }
    for (int i = 0; i < 3; ++i) end[i] = c[i];
    for (int i = 0; i < kUnknowns; ++i) endFriends[i] = g[i];
}

}  // namespace

void optimLine(int *N, int *, double *t, int *, double *r, int *uiparm, double *urparm, ufparmFunction)
{
    const int k = uiparm[kSpectra], n = uiparm[kChannels];
    const int J = s4 * (k + n);
    const double epsC = urparm[J + kEpsC], epsA = urparm[J + kEpsA];
    const double *P0 = urparm + J + kLineP0;
    const double d = urparm[J + kLineDistance];
    const double *u = urparm + J + kLineDirection;
    const double *L = urparm;
    const double *R = urparm + s4 * k;

    double Tb[s4][s4], Sb[s4][s4];
    double *T[s4] = {Tb[0], Tb[1], Tb[2], Tb[3]};
    double *S[s4] = {Sb[0], Sb[1], Sb[2], Sb[3]};
    Tb[0][0] = 1.0;
    Tb[0][1] = t[9];
    Tb[0][2] = t[10];
    Tb[0][3] = t[11];
    for (int i = 1; i < s4; ++i) {
        Tb[i][0] = 1.0;
        for (int c = 1; c < s4; ++c) Tb[i][c] = t[3 * (c - 1) + (i - 1)];
    }
    pinv(T, s4, s4, S);

    cResidualBlock(L, k, Sb, epsC, r);

    // All four rows of A = T R.
    aResidualBlock(R, n, Tb, 0, epsA, r + s4 * k);

    identityResidualBlock(Sb, Tb, r + s4 * (k + n));

    const int M = s4 * (k + n + s4);
    const double w[3] = {t[9] - P0[0], t[10] - P0[1], t[11] - P0[2]};
    const double wn = std::sqrt(w[0] * w[0] + w[1] * w[1] + w[2] * w[2]);
    r[M] = d - wn;
    if (uiparm[kDirectionFlag] != 0) {
        // The cosine is clamped to [-1, 1]: a direction parallel to u must not
        // turn into a NaN (and then a penalty of 100) by rounding.
        double c = (w[0] * u[0] + w[1] * u[1] + w[2] * u[2]) / std::fmax(1e-10, wn);
        if (c > 1.0) c = 1.0;
        if (c < -1.0) c = -1.0;
        const double angle = std::acos(c) - 0.05;
        r[M + 1] = std::isnan(angle) ? angle : std::fmax(0.0, angle);
    } else {
        r[M + 1] = 0.0;
    }

    finiteOr100(*N, r);
}

double optimGA(int *N, int *p, double *x, int *uiparm, double *urparm)
{
    Vector r = isVector(*N);
    int nf = 1;
    optimLine(N, p, x, &nf, r, uiparm, urparm, dummy);
    double sum = 0.0;
    for (int i = 0; i < *N; ++i) sum += r[i] * r[i];
    std::free(r);
    return sum;
}

int lineTest(pointTest4 isGood, int k, int n, int s, Matrix points, double boundprec, Matrix unknowns,
             Matrix E1, Matrix E2, Matrix F1, Matrix F2, int *uiparm, double *urparm, int *calls,
             int *bisections, int j)
{
    appendLogLine("\n");
    appendLogLine(" begin test if a certain point is unique or a line of feasible solutions exists\n");

    const int J = (k + n) * s;
    int ui[kLineUiparmCount];
    for (int i = 0; i < kUiparmCount; ++i) ui[i] = uiparm[i];
    ui[kMode] = kLineMode;
    ui[kDirectionFlag] = 0;
    Vector ur = isVector(J + kLineScalarCount);
    for (int i = 0; i <= J + kFuncprec; ++i) ur[i] = urparm[i];
    const double *P0 = points[j];
    for (int i = 0; i < 3; ++i) ur[J + kLineP0 + i] = P0[i];
    Vector t = isVector(kLineUnknowns);
    for (int i = 0; i < kUnknowns; ++i) t[i] = unknowns[j][i];
    for (int i = 0; i < 3; ++i) t[9 + i] = P0[i];

    lineState L{isGood, k,          n, lineResidualCount(k, n), kLineUnknowns, ui, ur, J, P0, boundprec,
                calls,  bisections, t};

    // First test (not counted): can the point move 10 boundprec away?
    int res = test(L, 10.0 * boundprec);
    double u[3] = {t[9] - P0[0], t[10] - P0[1], t[11] - P0[2]};
    const double un = std::sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]);
    int result;
    if (res <= 0 || !(un > 0.0) || !std::isfinite(un)) {
        appendLogLine(" point %d seems to be unique\n", j + 1);
        result = 1;
    } else {
        appendLogLine(" line of feasible solutions is detected (point %d)\n", j + 1);
        ui[kDirectionFlag] = 1;
        for (int i = 0; i < 3; ++i) {
            u[i] /= un;
            ur[J + kLineDirection + i] = u[i];
        }
        double e[3] = {t[9], t[10], t[11]};
        walkToEnd(L, e, E1[j], F1[j]);

        for (int i = 0; i < kUnknowns; ++i) t[i] = unknowns[j][i];
        for (int i = 0; i < 3; ++i) {
            t[9 + i] = P0[i];
            ur[J + kLineDirection + i] = -u[i];
            e[i] = P0[i];
        }
        walkToEnd(L, e, E2[j], F2[j]);
        result = 0;
    }
    std::free(t);
    std::free(ur);
    return result;
}

int LineAFS(int k, int n, int s, Matrix points, double boundprec, Matrix unknowns, Matrix E1, Matrix E2,
            Matrix F1, Matrix F2, int *uiparm, double *urparm, int *calls, int *bisections, int j)
{
    return lineTest(IsGood4, k, n, s, points, boundprec, unknowns, E1, E2, F1, F2, uiparm, urparm, calls,
                    bisections, j);
}

}  // namespace afsray

// Point test of the four-component AFS: the residual function over the nine
// free entries of T, the solver settings and the test itself.
#include <cmath>
#include <cstdlib>
#include <vector>

#include "tuning.h"
#include "GA.h"
#include "afsray.h"
#include "feasibility.h"

namespace afsray {

namespace {

constexpr int s4 = kComponents;

inline bool finite3(double a, double b, double c)
{
    return std::isfinite(a) && std::isfinite(b) && std::isfinite(c);
}

// min(0, v); a value that is not a number stays so (it becomes 100 later).
inline double negativePart(double v)
{
    return v >= 0.0 ? 0.0 : v;
}

}  // namespace

void dummy() {}

void mydfault(int LIV, int LV, int *IV, double *V, double afctol)
{
    auto iv = nl2::base1(IV);
    auto v = nl2::base1(V);
    for (int i = 1; i <= LIV; ++i) iv(i) = 0;
    iv(nl2::STATUS) = nl2::FRESH_START;
    iv(nl2::DTYPE) = 1;
    iv(nl2::MXFCAL) = 750;
    iv(nl2::MXITER) = 500;
    iv(nl2::PRUNIT) = 0;

    for (int i = 1; i <= LV; ++i) v(i) = 0.0;
    v(nl2::RELDX) = 1e-6;
    nl2::programTuning(V, afctol);
}

void cResidualBlock(const double *L, int k, const double (*S)[kComponents], double epsC, double *r)
{
    // Row j of C = L S at r + 4 j, the columns' largest entries alongside.
    double g[s4] = {1e-10, 1e-10, 1e-10, 1e-10};
    for (int j = 0; j < k; ++j) {
        const double *l = L + s4 * j;
        double *rj = r + s4 * j;
        for (int i = 0; i < s4; ++i) {
            const double c = l[0] * S[0][i] + l[1] * S[1][i] + l[2] * S[2][i] + l[3] * S[3][i];
            rj[i] = c;
            if (c > g[i]) g[i] = c;
        }
    }
    for (int j = 0; j < k; ++j) {
        double *rj = r + s4 * j;
        for (int i = 0; i < s4; ++i) rj[i] = negativePart(rj[i] / g[i] - epsC);
    }
}

void aResidualBlock(const double *R, int n, const double (*T)[kComponents], int firstRow, double epsA,
                    double *r)
{
    const int rows = s4 - firstRow;
    for (int i = firstRow; i < s4; ++i) {
        const double *ti = T[i];
        double h = 1e-10;
        for (int j = 0; j < n; ++j) {
            const double *rc = R + s4 * j;
            const double a = ti[0] * rc[0] + ti[1] * rc[1] + ti[2] * rc[2] + ti[3] * rc[3];
            r[rows * j + (i - firstRow)] = a;
            if (a > h) h = a;
        }
        for (int j = 0; j < n; ++j) {
            double &x = r[rows * j + (i - firstRow)];
            x = negativePart(x / h - epsA);
        }
    }
}

void finiteOr100(int N, double *r)
{
    // Blocks of four finite values pass in one test: x * 0 is 0 just for a
    // finite x.
    int i = 0;
    for (; i + 4 <= N; i += 4)
        if (!((r[i] * 0.0 == 0.0) & (r[i + 1] * 0.0 == 0.0) & (r[i + 2] * 0.0 == 0.0) &
              (r[i + 3] * 0.0 == 0.0)))
            for (int m = i; m < i + 4; ++m)
                if (!std::isfinite(r[m])) r[m] = 100.0;
    for (; i < N; ++i)
        if (!std::isfinite(r[i])) r[i] = 100.0;
}

void identityResidualBlock(const double (*S)[kComponents], const double (*T)[kComponents], double *r)
{
    for (int i = 0; i < s4; ++i)
        for (int j = 0; j < s4; ++j) {
            const double e = S[i][0] * T[0][j] + S[i][1] * T[1][j] + S[i][2] * T[2][j] + S[i][3] * T[3][j];
            r[s4 * i + j] = (i == j) ? e - 1.0 : e;
        }
}

void optimMS4(int *N, int *, double *t, int *, double *r, int *uiparm, double *urparm, ufparmFunction)
{
    const int k = uiparm[kSpectra], n = uiparm[kChannels];
    const int J = s4 * (k + n);
    const double epsC = urparm[J + kEpsC], epsA = urparm[J + kEpsA];
    const double *L = urparm;  // row by row, k x 4
    const double *R = urparm + s4 * k;  // column by column, channel j at 4 j

    double Tb[s4][s4], Sb[s4][s4];
    double *T[s4] = {Tb[0], Tb[1], Tb[2], Tb[3]};
    double *S[s4] = {Sb[0], Sb[1], Sb[2], Sb[3]};
    Tb[0][0] = 1.0;
    Tb[0][1] = urparm[J + kPointX1];
    Tb[0][2] = urparm[J + kPointX2];
    Tb[0][3] = urparm[J + kPointX3];
    for (int i = 1; i < s4; ++i) {
        Tb[i][0] = 1.0;
        for (int c = 1; c < s4; ++c) Tb[i][c] = t[3 * (c - 1) + (i - 1)];
    }
    pinv(T, s4, s4, S);

    // C = L S, column by column, relative to the column's largest entry.
    cResidualBlock(L, k, Sb, epsC, r);

    // A = T R, rows 1 to 3 (row 0 is the ratio test of the caller).
    aResidualBlock(R, n, Tb, 1, epsA, r + s4 * k);

    // S T = identity.
    identityResidualBlock(Sb, Tb, r + s4 * k + (s4 - 1) * n);

    finiteOr100(*N, r);
}

int IsGood4(double x1, double x2, double x3, int, int, Vector t, int *N, int *p, int *uiparm, double *urparm,
            int, double *F)
{
    // The settings arrays are kept from call to call (mydfault clears them
    // before every run); the test runs thousands of times with one size.
    const int LIV = nl2::livSize(*p), LV = nl2::lvSize(*N, *p);
    static std::vector<int> ivStore;
    static std::vector<double> vStore;
    if (ivStore.size() < static_cast<size_t>(LIV)) ivStore.resize(LIV);
    if (vStore.size() < static_cast<size_t>(LV)) vStore.resize(LV);
    int *IV = ivStore.data();
    double *V = vStore.data();
    auto iv = nl2::base1(IV);
    auto v = nl2::base1(V);

    const int k = uiparm[kSpectra], n = uiparm[kChannels], mode = uiparm[kMode];
    const int J = s4 * (k + n);
    const double epsA = urparm[J + kEpsA], fprec = urparm[J + kFuncprec];

    // First row of A at the point: its smallest and largest entry.
    double m = 0.0, M = 0.0;
    if (mode != kLineMode) {
        const double *R = urparm + s4 * k;
        for (int j = 0; j < n; ++j) {
            const double *rc = R + s4 * j;
            const double a = rc[0] + x1 * rc[1] + x2 * rc[2] + x3 * rc[3];
            if (j == 0 || a < m) m = a;
            if (j == 0 || a > M) M = a;
        }
    }

    int result;
    if (!finite3(x1, x2, x3)) {
        result = -1;
    } else if (mode == kLineMode) {
        mydfault(LIV, LV, IV, V, fprec);
        nl2sno_(N, p, t, optimLine, IV, V, uiparm, urparm, dummy);
        *F = v(nl2::F);
        if (v(nl2::F) > feasibility::bound(fprec)) {
            GA(optimGA, *N, *p, t, uiparm, urparm);
            mydfault(LIV, LV, IV, V, fprec);
            nl2sno_(N, p, t, optimLine, IV, V, uiparm, urparm, dummy);
            *F = v(nl2::F);
        }
        // A run the solver refused (codes from BAD_START on) has no solution.
        result = (iv(nl2::STATUS) < nl2::BAD_START && feasibility::reached(v(nl2::F), fprec)) ? 1 : 0;
    } else if (!(M > 0.0 && m / M >= epsA - 1e-14)) {
        // A first row of A without a positive entry is no feasible row either.
        result = -1;
    } else {
        urparm[J + kPointX1] = x1;
        urparm[J + kPointX2] = x2;
        urparm[J + kPointX3] = x3;
        mydfault(LIV, LV, IV, V, fprec);
        nl2sno_(N, p, t, optimMS4, IV, V, uiparm, urparm, dummy);
        *F = v(nl2::F);
        result = (iv(nl2::STATUS) < nl2::BAD_START && feasibility::reached(v(nl2::F), fprec)) ? 1 : 0;
    }

    return result;
}

}  // namespace afsray

// Residual function of a point, its residual blocks, the solver settings and
// the sum of squares of a residual function.
#include "optimMS.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <limits>
#include <vector>

#include "runlog.h"

namespace afs3 {

// Works in two passes because scaling needs the maximum of the whole column: the first stores the
// raw product in r, the second overwrites it with residuals. With tol = -0.01, a column (2, -0.1)
// scales to (1, -0.05) and leaves residuals (0, -0.04).
void cResiduals(int k, const double *L, const double *Ti, double tol, double *r)
{
    // The floor keeps the reciprocals finite for a column without a positive entry. Such a column
    // is scaled by 1e10, so its negative entries give very large residuals.
    double m0 = 1e-10, m1 = 1e-10, m2 = 1e-10;
    for (int j = 0; j < k; ++j) {
        const double *l = L + 3 * j;
        const double c0 = l[0] * Ti[0] + l[1] * Ti[3] + l[2] * Ti[6];
        const double c1 = l[0] * Ti[1] + l[1] * Ti[4] + l[2] * Ti[7];
        const double c2 = l[0] * Ti[2] + l[1] * Ti[5] + l[2] * Ti[8];
        r[3 * j] = c0;
        r[3 * j + 1] = c1;
        r[3 * j + 2] = c2;
        m0 = upper(m0, c0);
        m1 = upper(m1, c1);
        m2 = upper(m2, c2);
    }
    // One reciprocal per column: the same relative entries up to rounding.
    const double s0 = 1.0 / m0, s1 = 1.0 / m1, s2 = 1.0 / m2;
    for (int j = 0; j < k; ++j) {
        double *c = r + 3 * j;
        // lower(0, NaN) is 0, so a NaN entry leaves no trace in this block. A NaN in Ti still
        // shows in identityResiduals, where it spoils the whole row.
        c[0] = lower(0.0, c[0] * s0 - tol);
        c[1] = lower(0.0, c[1] * s1 - tol);
        c[2] = lower(0.0, c[2] * s2 - tol);
    }
}

// The stride lets several rows of A share one block: callers pass out shifted by the row's place
// and the number of rows as stride, so that the residuals of one channel stand side by side.
void aRowResiduals(int n, const double *R, double a, double b, double tol, double *out, int stride)
{
    double m = 1e-10;
    for (int j = 0; j < n; ++j) {
        const double *c = R + 3 * j;
        const double v = c[0] + a * c[1] + b * c[2];
        out[stride * j] = v;
        m = upper(m, v);
    }
    const double sm = 1.0 / m;
    for (int j = 0; j < n; ++j) out[stride * j] = lower(0.0, out[stride * j] * sm - tol);
}

void identityResiduals(const double *Ti, const double *T, double *r)
{
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            const double v = Ti[3 * i] * T[j] + Ti[3 * i + 1] * T[3 + j] + Ti[3 * i + 2] * T[6 + j];
            r[3 * i + j] = (i == j) ? v - 1.0 : v;
        }
}

void wholeTResiduals(int k, int n, const double *T, const double *urparm, double *r)
{
    // J serves twice: it is the offset of the scalars behind L and R in urparm, and also the start
    // of the identity block in r, because C and A together fill 3k + 3n residuals.
    const int J = 3 * (k + n);
    double Ti[9];
    pinv3(T, Ti);
    cResiduals(k, urparm, Ti, urparm[J + kNegC], r);
    const double *R = urparm + 3 * k;
    for (int i = 0; i < 3; ++i)
        aRowResiduals(n, R, T[3 * i + 1], T[3 * i + 2], urparm[J + kNegA], r + 3 * k + i, 3);
    // Values that are not finite stay in r; unlike optimMS, this routine does not call
    // finiteOr100, so that is left to the caller.
    identityResiduals(Ti, T, r + J);
}

void finiteOr100(int N, double *r)
{
    // |v| <= DBL_MAX is false exactly for infinities and NaN; written as a
    // select so that the loop has no branch.
    constexpr double big = std::numeric_limits<double>::max();
    for (int i = 0; i < N; ++i) r[i] = (std::fabs(r[i]) <= big) ? r[i] : 100.0;
}

double smallestRelativeEntry(int k, int n, const double *L, const double *R, const double *T,
                             const double *Ti)
{
    constexpr double inf = std::numeric_limits<double>::infinity();
    double minC = inf, minA = inf;
    bool finite = true;
    // Each pass handles column i of C, which needs column i of Ti, and row i of A, which needs row
    // i of T. The products are computed twice, once for the maximum and once for the ratio, which
    // spares a buffer.
    for (int i = 0; i < 3; ++i) {
        double scale = 1e-10;
        for (int j = 0; j < k; ++j) {
            const double *l = L + 3 * j;
            scale = upper(scale, l[0] * Ti[i] + l[1] * Ti[3 + i] + l[2] * Ti[6 + i]);
        }
        const double rs = 1.0 / scale;
        for (int j = 0; j < k; ++j) {
            const double *l = L + 3 * j;
            const double v = (l[0] * Ti[i] + l[1] * Ti[3 + i] + l[2] * Ti[6 + i]) * rs;
            if (!std::isfinite(v)) finite = false;
            minC = lower(minC, v);
        }
        scale = 1e-10;
        const double *t = T + 3 * i;
        for (int j = 0; j < n; ++j) {
            const double *c = R + 3 * j;
            scale = upper(scale, t[0] * c[0] + t[1] * c[1] + t[2] * c[2]);
        }
        const double ra = 1.0 / scale;
        for (int j = 0; j < n; ++j) {
            const double *c = R + 3 * j;
            const double v = (t[0] * c[0] + t[1] * c[1] + t[2] * c[2]) * ra;
            if (!std::isfinite(v)) finite = false;
            minA = lower(minA, v);
        }
    }
    // A relative entry that is not a number would be skipped by the running
    // minimum and make a broken factorisation look perfect.
    if (!finite) return -inf;
    return lower(minC, minA);
}

}  // namespace afs3

void appendAFSLog(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    runlog::vappend(runlog::kWarningLog, nullptr, format, args);
    va_end(args);
}

// Both paths compute into local arrays and copy to Ti last, so Ti may be the same array as T.
void pinv3(const double *T, double *Ti)
{
    // Cofactors; det by the first row.
    const double c00 = T[4] * T[8] - T[5] * T[7];
    const double c01 = T[5] * T[6] - T[3] * T[8];
    const double c02 = T[3] * T[7] - T[4] * T[6];
    const double det = T[0] * c00 + T[1] * c01 + T[2] * c02;
    // A zero, infinite or NaN determinant skips the closed form and falls through to pinv.
    if (det != 0.0 && std::isfinite(det)) {
        const double id = 1.0 / det;
        double inv[9] = {
            c00 * id, (T[2] * T[7] - T[1] * T[8]) * id, (T[1] * T[5] - T[2] * T[4]) * id,
            c01 * id, (T[0] * T[8] - T[2] * T[6]) * id, (T[2] * T[3] - T[0] * T[5]) * id,
            c02 * id, (T[1] * T[6] - T[0] * T[7]) * id, (T[0] * T[4] - T[1] * T[3]) * id,
        };
        // Condition number in the max-row-sum norm; far from the cut of the
        // pseudo-inverse (1e-16 of the largest singular value) the inverse is
        // the pseudo-inverse up to rounding.
        double nT = 0.0, nI = 0.0;
        for (int i = 0; i < 3; ++i) {
            nT = std::fmax(nT, std::fabs(T[3 * i]) + std::fabs(T[3 * i + 1]) + std::fabs(T[3 * i + 2]));
            nI = std::fmax(nI, std::fabs(inv[3 * i]) + std::fabs(inv[3 * i + 1]) + std::fabs(inv[3 * i + 2]));
        }
        const double cond = nT * nI;
        // A nonzero determinant alone is not enough: diag(1, 1, 1e-9) has norms 1 and 1e9, hence
        // cond = 1e9, and goes to pinv.
        if (std::isfinite(cond) && cond < 1e8) {
            std::memcpy(Ti, inv, sizeof inv);
            return;
        }
    }
    double a[9], x[9];
    // pinv takes arrays of row pointers that are not const, so it gets a copy and the caller's T
    // stays untouched.
    std::memcpy(a, T, sizeof a);
    double *A[3] = {a, a + 3, a + 6};
    double *X[3] = {x, x + 3, x + 6};
    pinv(A, 3, 3, X);
    std::memcpy(Ti, x, sizeof x);
}

void optimMS(int *N, int *p, double *t, int *nf, double *r, int *uiparm, double *urparm,
             ufparmFunction ufparm)
{
    (void)p;
    (void)nf;
    (void)ufparm;
    const int k = uiparm[afs3::kSpectra], n = uiparm[afs3::kChannels];
    const int J = 3 * (k + n);
    const double negC = urparm[J + afs3::kNegC], negA = urparm[J + afs3::kNegA];
    const double px = urparm[J + afs3::kPointX], py = urparm[J + afs3::kPointY];
    // t holds the free entries column by column: t = (5, 6, 7, 8) gives the rows (1, 5, 7) and (1,
    // 6, 8). This order must match the arguments of the two aRowResiduals calls below.
    const double T[9] = {1.0, px, py, 1.0, t[0], t[2], 1.0, t[1], t[3]};
    double Ti[9];
    pinv3(T, Ti);
    afs3::cResiduals(k, urparm, Ti, negC, r);
    const double *R = urparm + 3 * k;
    // Row 0 of A has no residuals here because it depends on px and py alone, which the solver
    // cannot change through t. Channel j's pair stands at r[3k + 2j] and r[3k + 2j + 1].
    afs3::aRowResiduals(n, R, t[0], t[2], negA, r + 3 * k, 2);
    afs3::aRowResiduals(n, R, t[1], t[3], negA, r + 3 * k + 1, 2);
    afs3::identityResiduals(Ti, T, r + 3 * k + 2 * n);
    // Must come last, after all blocks are filled, and relies on *N matching them: k = 2 and n = 4
    // give 6 + 8 + 9 = 23.
    afs3::finiteOr100(*N, r);
}

void mydfault(int LIV, int LV, int *IV, double *V, double tolerance)
{
    std::memset(IV, 0, sizeof(int) * static_cast<std::size_t>(LIV > 0 ? LIV : 0));
    std::memset(V, 0, sizeof(double) * static_cast<std::size_t>(LV > 0 ? LV : 0));
    // The order matters: clearing after dfault_ would erase its defaults, and the two settings
    // below must follow it to override them.
    dfault_(IV, V);
    auto iv = nl2::base1(IV);
    auto v = nl2::base1(V);
    iv(nl2::PRUNIT) = 0;
    v(nl2::AFCTOL) = tolerance;
}

namespace {

// One residual buffer per use, grown to the largest size asked for.
thread_local std::vector<double> objectiveResiduals;

// Takes N separately because the buffer never shrinks and may hold leftovers of a larger call
// behind the first N values. The sum is not halved, unlike the solver's F: residuals 3 and 4 give
// 25, not 12.5.
double squares(const std::vector<double> &r, int N)
{
    double sum = 0.0;
    for (int i = 0; i < N; ++i) sum += r[i] * r[i];
    return sum;
}

}  // namespace

double sumOfSquares(residualFunction f, int *N, int *p, double *x, int *uiparm, double *urparm)
{
    const int m = *N > 0 ? *N : 0;
    // The buffer is shared by all calls on a thread, so f must not call sumOfSquares itself: the
    // inner call would overwrite or move the residuals being written.
    if (objectiveResiduals.size() < static_cast<std::size_t>(m)) objectiveResiduals.resize(m);
    int nf = 1;
    f(N, p, x, &nf, objectiveResiduals.data(), uiparm, urparm, dummy);
    return squares(objectiveResiduals, m);
}

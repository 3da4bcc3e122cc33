// Nonnegative start factorisation: residual function, smallest relative
// entry, the tries with genetic-algorithm restarts, and the mode-0 driver.
#include "NMF.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <vector>

#include "Bounds.h"
#include "GA.h"
#include "IsGood.h"
#include "afscompute.h"
#include "einlesen.h"
#include "inputchecks.h"
#include "optimGA.h"
#include "optimMS.h"
#include "runlog.h"

using afs3::lower;
using afs3::upper;

namespace {

// T (c x s, first column ones, free block column by column in x) and its
// pseudo-inverse (s x c), in buffers reused between calls.
struct factorBuffers {
    std::vector<double> t, ti;
    std::vector<double *> trows, tirows;
};
// One set per thread: the pointers buildFactors() hands out stay valid only until its next call on
// the same thread, so two factorisations cannot be held at once.
thread_local factorBuffers buffers;

void buildFactors(int c, int s, const double *x, double *&T, double *&Ti)
{
    factorBuffers &b = buffers;
    const std::size_t cs = static_cast<std::size_t>(c) * static_cast<std::size_t>(s);
    // The buffers only grow. A smaller problem uses the front part, and both vectors keep the same
    // size because T and Ti have c * s entries each.
    if (b.t.size() < cs) {
        b.t.resize(cs);
        b.ti.resize(cs);
    }
    T = b.t.data();
    Ti = b.ti.data();
    for (int i = 0; i < c; ++i) {
        T[i * s] = 1.0;
        // x holds columns 1 to s - 1 of T one after another. For c = s = 3, row 1 and column 2 of
        // T, T[5], comes from x[4].
        for (int j = 1; j < s; ++j) T[i * s + j] = x[i + (j - 1) * c];
    }
    // The 3 x 3 case works on the flat arrays directly; the general routine takes row pointers,
    // which are set anew on each call because the buffers may have moved or c and s changed.
    if (c == 3 && s == 3) {
        pinv3(T, Ti);
        return;
    }
    b.trows.resize(static_cast<std::size_t>(c));
    b.tirows.resize(static_cast<std::size_t>(s));
    for (int i = 0; i < c; ++i) b.trows[i] = T + i * s;
    for (int i = 0; i < s; ++i) b.tirows[i] = Ti + i * c;
    pinv(b.trows.data(), c, s, b.tirows.data());
}

// C(j, i) = sum_l L(j, l) Ti(l, i), L row by row in urparm.
inline double cEntry(const double *L, const double *Ti, int s, int c, int j, int i)
{
    double v = 0.0;
    for (int l = 0; l < s; ++l) v += L[j * s + l] * Ti[l * c + i];
    return v;
}

// A(i, j) = sum_l T(i, l) R(l, j), R column by column in urparm.
inline double aEntry(const double *R, const double *T, int s, int i, int j)
{
    double v = 0.0;
    for (int l = 0; l < s; ++l) v += T[i * s + l] * R[j * s + l];
    return v;
}

}  // namespace

// Fills r in three blocks: c * k residuals of C, c * n of A, then s * s of T^+ T - I. With k = 2,
// n = 3 and c = s = 3 they start at 0, 6 and 15, and N is 24.
void optimNMF(int *N, int *p, double *x, int *nf, double *r, int *uiparm, double *urparm,
              ufparmFunction ufparm)
{
    (void)N;
    (void)p;
    (void)nf;
    (void)ufparm;
    const int k = uiparm[afs3::kSpectra], n = uiparm[afs3::kChannels], c = uiparm[afs3::kRowsOfT],
              s = uiparm[afs3::kColumnsOfT];
    const int J = (k + n) * s;
    const double *L = urparm;
    const double *R = urparm + k * s;
    const double tolC = urparm[J + afs3::kNegC], tolA = urparm[J + afs3::kNegA];
    double *T, *Ti;
    buildFactors(c, s, x, T, Ti);
    for (int i = 0; i < c; ++i) {
        // The floor keeps the division below defined when a column of C has no positive entry.
        // Such a column is scaled by 1e10, so its negative entries weigh very heavily.
        double scale = 1e-10;
        for (int j = 0; j < k; ++j) {
            const double v = cEntry(L, Ti, s, c, j, i);
            r[j * c + i] = v;
            scale = upper(scale, v);
        }
        const double rs = 1.0 / scale;
        // Only entries below the tolerance cost anything. With tolC = 1e-3, a relative entry of
        // 0.5 gives 0 and one of 0.0004 gives -0.0006. The scale must be known first, hence the
        // second loop.
        for (int j = 0; j < k; ++j) r[j * c + i] = lower(0.0, r[j * c + i] * rs - tolC);
    }
    double *ra = r + c * k;
    // A is scaled row by row, as each row of T yields one row of A.
    for (int i = 0; i < c; ++i) {
        double scale = 1e-10;
        for (int j = 0; j < n; ++j) {
            const double v = aEntry(R, T, s, i, j);
            ra[j * c + i] = v;
            scale = upper(scale, v);
        }
        const double rs = 1.0 / scale;
        for (int j = 0; j < n; ++j) ra[j * c + i] = lower(0.0, ra[j * c + i] * rs - tolA);
    }
    // T^+ T - I, column by column.
    double *ri = r + c * (k + n);
    for (int i = 0; i < s; ++i)
        for (int j = 0; j < s; ++j) {
            double v = 0.0;
            // This product is the identity only if T has full column rank, so these residuals keep
            // the solver from settling on a T whose columns are dependent.
            for (int m = 0; m < c; ++m) v += Ti[j * c + m] * T[m * s + i];
            ri[i * s + j] = (i == j) ? v - 1.0 : v;
        }
}

// Scales the entries as optimNMF() does, but subtracts no tolerance and does not clip, so the
// result shows how negative the worst entry is: a row of A with maximum 4 and minimum -0.02 gives
// -0.005.
double MiMiNMF(int *N, int *p, double *x, int *uiparm, double *urparm)
{
    (void)N;
    (void)p;
    constexpr double inf = std::numeric_limits<double>::infinity();
    const int k = uiparm[afs3::kSpectra], n = uiparm[afs3::kChannels], c = uiparm[afs3::kRowsOfT],
              s = uiparm[afs3::kColumnsOfT];
    const double *L = urparm;
    const double *R = urparm + k * s;
    double *T, *Ti;
    buildFactors(c, s, x, T, Ti);
    double minC = inf, minA = inf;
    bool finite = true;
    for (int i = 0; i < c; ++i) {
        double scale = 1e-10;
        // The entries are not stored, so each is computed twice: once for the maximum, once for
        // the scaled value.
        for (int j = 0; j < k; ++j) scale = upper(scale, cEntry(L, Ti, s, c, j, i));
        const double rs = 1.0 / scale;
        for (int j = 0; j < k; ++j) {
            const double v = cEntry(L, Ti, s, c, j, i) * rs;
            if (!std::isfinite(v)) finite = false;
            minC = lower(minC, v);
        }
        scale = 1e-10;
        for (int j = 0; j < n; ++j) scale = upper(scale, aEntry(R, T, s, i, j));
        const double ra = 1.0 / scale;
        for (int j = 0; j < n; ++j) {
            const double v = aEntry(R, T, s, i, j) * ra;
            if (!std::isfinite(v)) finite = false;
            minA = lower(minA, v);
        }
    }
    // The running minimum skips values that are not numbers; a factorisation
    // with such entries must not look perfect.
    if (!finite) return -inf;
    // With no entries at all both minima are still +inf, which runStartTries() accepts as a
    // success.
    return lower(minC, minA);
}

double runStartTries(const startScheme &scheme, int N, int p, Vector x, int *uiparm, double *urparm, int J)
{
    const int LIV = nl2::livSize(p);
    const int LV = nl2::lvSize(N, p);
    // The work arrays serve all solver runs; solve() resets them through mydfault() each time, so
    // no run starts from the settings of the one before.
    std::vector<int> IV(static_cast<std::size_t>(LIV));
    std::vector<double> V(static_cast<std::size_t>(LV));
    std::vector<double> smallestOf(static_cast<std::size_t>(scheme.tries), 0.0);
    std::vector<double> store(static_cast<std::size_t>(scheme.tries) * p, 0.0);
    auto keep = [&](int q) {
        for (int i = 0; i < p; ++i) store[static_cast<std::size_t>(q) * p + i] = x[i];
    };
    auto restore = [&](int q) {
        for (int i = 0; i < p; ++i) x[i] = store[static_cast<std::size_t>(q) * p + i];
    };
    auto solve = [&](double tolerance) {
        mydfault(LIV, LV, IV.data(), V.data(), tolerance);
        nl2sno_(&N, &p, x, scheme.residual, IV.data(), V.data(), uiparm, urparm, dummy);
    };

    for (int q = 0; q < scheme.tries; ++q) {
        // The residual function reads its tolerances from urparm, so they must be in place before
        // solve(). After the return they still hold the values of the last try made.
        urparm[J + afs3::kNegC] = scheme.tolC[q];
        urparm[J + afs3::kNegA] = scheme.tolA[q];
        solve(scheme.firstTolerance);
        double m = scheme.smallest(&N, &p, x, uiparm, urparm);
        keep(q);
        // Rounding errors down to -1e-12 count as nonnegative: -5e-13 passes without restarts,
        // while -2e-12 starts them.
        if (m < -1e-12) {
            for (int r = 0; r < scheme.restarts; ++r) {
                // Each restart begins at the x the previous run left, not at the best one, and all
                // restarts are made even after one has succeeded. keep() is what saves the best
                // unknowns.
                GA(optimGA, N, p, x, uiparm, urparm);
                solve(1e-10);
                const double mr = scheme.smallest(&N, &p, x, uiparm, urparm);
                if (mr > m) {
                    m = mr;
                    keep(q);
                }
            }
        }
        smallestOf[static_cast<std::size_t>(q)] = m;
        if (m > -1e-12) {
            // A later, worse restart may have overwritten x, so the kept unknowns are copied back
            // before returning.
            restore(q);
            return m;
        }
        // The next try goes on from x as the last solver run left it.
    }
    // Reached only when every try failed; the least negative one is then handed back, and the
    // caller has to judge the returned value.
    int idx = 0;
    MaxVecId(smallestOf.data(), scheme.tries, &idx);
    restore(idx);
    return smallestOf[static_cast<std::size_t>(idx)];
}

void NMF(int flag)
{
    static constexpr const char *kResultFile = "wrap/InitNMF.txt";
    (void)flag;
    const std::clock_t start = std::clock();
    // The seed is the time in whole seconds, so anything that draws from std::rand can differ from
    // one run to the next.
    std::srand(static_cast<unsigned>(std::time(nullptr)));

    int k = 0, n = 0, c = 0, s = 0;
    einlesenNMF(&k, &n, &c, &s);
    // Every size is bounded before a derived size is formed, so that no
    // product below can overflow; sizes whose arrays cannot be allocated
    // (the parameter vector holds (k + n) s doubles, the settings array V
    // nl2::lvSize(N, p)) are refused as well.
    using namespace size_limits;
    // c = 0 and s = 1 are let through: both give p = 0, a case handled further down without the
    // solver.
    const bool bounded = k >= 0 && k <= kMaxSize && n >= 0 && n <= kMaxSize && c >= 0 &&
                         c <= kMaxComponents && s >= 1 && s <= kMaxComponents;
    if (!bounded)
        runlog::fail(runlog::kWarningLog,
                     "%% Warning: No start factorisation for the sizes k = %d, n = %d, c = %d, s = %d.\n", k,
                     n, c, s);
    // These sizes are formed in 64 bits, and the int versions follow only after the limits have
    // passed. For k = 20, n = 1000 and c = s = 3 they are pl = 6, Nl = 3069 and params = 3065.
    const long long pl = static_cast<long long>(c) * (s - 1);
    const long long Nl = static_cast<long long>(s) * s + (static_cast<long long>(k) + n) * c;
    const long long LVl = nl2::lvSize(Nl, pl);
    const long long params = (static_cast<long long>(k) + n) * s + 5;
    const bool paramsTooLarge = params > kMaxSolverArray;
    if (paramsTooLarge || LVl > kMaxSolverArray)
        runlog::fail(
            runlog::kWarningLog,
            "%% Warning: The start factorisation for the sizes k = %d, n = %d, c = %d, s = %d needs %s"
            " of %lld entries, more than the limit of %lld.\n",
            k, n, c, s, paramsTooLarge ? "a parameter vector" : "a solver array",
            paramsTooLarge ? params : LVl, kMaxSolverArray);
    const int p = c * (s - 1);
    const int N = s * s + (k + n) * c;
    const int J = (k + n) * s;

    Matrix L = isMatrix(k, s);
    Matrix R = isMatrix(s, n);
    VectorInt uiparm = isVectorInt(afs3::kUiparmCount);
    Vector urparm = isVector(J + afs3::kPointScalars);
    einlesenMAT(k, n, s, L, R);
    packPointTestSettings(uiparm, k, n, nl2::livSize(p), nl2::lvSize(N, p), point_test::kStartFactorisation,
                          s);
    uiparm[afs3::kRowsOfT] = c;  // the start factorisation's T has c rows
    packFactors(k, n, s, L, R, urparm);

    requireFiniteFactors(k, n, s, L, R);

    Matrix T0 = isMatrix(c, s - 1);
    getMatrix("wrap/T0.txt", c, s - 1, T0);
    inputchecks::requireFinite("wrap/T0.txt", T0, c, s - 1);
    Vector x = isVector(p);
    // Same column order as buildFactors() expects: for c = 3, T0[1][1] goes to x[4] and becomes
    // column 2 of T, as T0 lacks the column of ones.
    for (int i = 0; i < c; ++i)
        for (int j = 0; j < s - 1; ++j) x[i + j * c] = T0[i][j];

    if (p > 0) {
        static const double tol[5] = {1e-3, 1e-4, 1e-5, 1e-6, 0.0};
        // C and A share one tolerance list here. Five tries with up to five restarts each make at
        // most 30 solver runs.
        const startScheme scheme = {5, tol, tol, 1e-10, 5, optimNMF, MiMiNMF};
        const double m = runStartTries(scheme, N, p, x, uiparm, urparm, J);
        // A failed search is only logged; the best unknowns found are still written below.
        if (!(m > -1e-12))
            appendAFSLog("%% Warning: No nonnegative start factorisation found, min(NMF): %e.\n", m);
    }

    // Checked before the result file is opened for writing.
    requireFiniteResult(inputchecks::allFinite(x, p), kResultFile);
    tempfile = runlog::openOutput(kResultFile, "w");
    for (int i = 0; i < p; ++i) std::fprintf(tempfile, "%15.15e\n", x[i]);
    runlog::closeOutput(tempfile, kResultFile);

    std::free(x);
    // clearMatrix() is given the row count of each matrix: c for T0, k for L and s for R.
    clearMatrix(T0, c);
    clearMatrix(L, k);
    clearMatrix(R, s);
    std::free(uiparm);
    std::free(urparm);

    // std::clock() measures processor time, so time spent waiting is generally not part of the
    // record.
    runlog::writeTiming("wrap/tim.txt", static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC,
                        runlog::timingFormat::noFinalNewline);
}

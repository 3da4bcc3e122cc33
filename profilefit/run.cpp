// Set-up of a profile-fit run, the fits of modes 1 to 3 and the writers.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "GA.h"
#include "inputchecks.h"
#include "profilefit.h"
#include "runlog.h"
#include "sizelimits.h"

namespace profilefit {

using runlog::kWarningLog;

namespace {

// Every call of solve passes this to dfault as afctol, so the two solves of mode 3 run under the
// same setting and their results can be compared.
constexpr double FUNCTION_TOLERANCE = 1e-10;

// Storage that could not be obtained ends the run; no null pointer is used.
[[noreturn]] void failNoMemory()
{
    runlog::fail(kWarningLog, "%% Warning: There is not enough memory for the profile fit.\n");
}

// Returns the pointer unchanged, so an allocation can be wrapped in the assignment that stores it;
// T covers vectors, integer vectors and matrices alike.
template <typename T> T *need(T *storage)
{
    if (!storage) failNoMemory();
    return storage;
}

void refuseTooLarge(const char *what, const char *symbol, int value, long long limit)
{
    inputchecks::requireAtMost(what, symbol, value, limit, PARAMETER_PATH);
}

// The parameters as read, before anything is allocated: every size is
// bounded before a derived count is formed from it, and the parameter
// vector that holds L, R and A must stay within the solver's arrays.
// The lower bound d, the one real of the file, must be a finite number.
void checkParameters(const ProfileRun &run, WindowCheck window)
{
    // s is left out here because the tests on p and on s == 0 below cover it, once fl is known to
    // be 0 or 1: s = -1 with fl = 1 gives p = -1, and s = 0 with fl = 1 gives p = 0 and is caught
    // by the s == 0 test.
    if (run.k < 0 || run.n < 0 || run.nA < 0)
        runlog::fail(kWarningLog, "%% Warning: Negative size in wrap/allg.txt: k = %d, n = %d, nA = %d.\n",
                     run.k, run.n, run.nA);
    refuseTooLarge("spectra", "k", run.k, size_limits::kMaxSize);
    refuseTooLarge("channels", "n", run.n, size_limits::kMaxSize);
    refuseTooLarge("known spectra", "nA", run.nA, size_limits::kMaxSize);
    if (run.nW != NUM_TERMS)
        runlog::fail(kWarningLog, "%% Warning: nW = %d in wrap/allg.txt; the profile fit has %d weights.\n",
                     run.nW, NUM_TERMS);
    if (run.fl != 0 && run.fl != 1)
        runlog::fail(kWarningLog, "%% Warning: fl = %d in wrap/allg.txt; it must be 0 or 1.\n", run.fl);
    // The window is half open: a = 2, b = 5 means channels 2, 3 and 4. Requiring a < b leaves at
    // least one channel from which spectrumAndScale can take the scale.
    const bool inside = run.a >= 0 && run.a < run.b && (window == WindowCheck::OpenEnd || run.b <= run.n);
    if (!inside)
        runlog::fail(kWarningLog,
                     "%% Warning: The channel window a = %d, b = %d does not lie in 0 .. n = %d.\n", run.a,
                     run.b, run.n);
    // The 1LL moves the sum to 64 bits, since s has no bound yet and a very negative value would
    // overflow an int. With fl = 0 the first component of t is fixed at 1, which leaves s - 1
    // unknowns.
    const long long p = run.s - 1LL + run.fl;
    if (p < 0) runlog::fail(kWarningLog, "%% Warning: No unknowns to fit: s = %d, fl = %d.\n", run.s, run.fl);
    if (run.s == 0)
        runlog::fail(kWarningLog, "%% Warning: No components to form the spectrum from: s = %d, fl = %d.\n",
                     run.s, run.fl);
    refuseTooLarge("components", "s", run.s, size_limits::kMaxComponents);
    // Formed in 64 bits because the products of sizes may not fit an int; sizeRun later repeats
    // the formula in int and relies on this bound. For k = 2, n = 10, s = 3, nW = 6, nA = 1 the
    // blocks before d take 6 + 6 + 30 + 3 + 6 = 51 entries, d one, g 10 and A 10, so length is 72.
    const long long length = urparmLayout<long long>(run.k, run.n, run.s, run.nW, run.nA).length;
    if (length > size_limits::kMaxSolverArray)
        runlog::fail(kWarningLog,
                     "%% Warning: The parameter vector of %lld entries for k = %d, n = %d, s = %d and nA = %d"
                     " is too large.\n",
                     length, run.k, run.n, run.s, run.nA);
    if (!std::isfinite(run.d))
        runlog::fail(kWarningLog, "%% Warning: The lower bound d = %g in %s is not a finite number.\n", run.d,
                     PARAMETER_PATH);
}

// The values that enter the computation are finite numbers, and the terms
// that scale to the given spectrum have one to scale to.
void checkValues(const ProfileRun &run)
{
    // R enters every evaluation and is checked in full. S and A are read by optimfun only inside
    // terms 1 and 5, so bad values there matter only while those terms are active.
    inputchecks::requireFinite(R_PATH, run.R, run.s, run.n);
    inputchecks::requireFinite(W_PATH, run.W, run.nW);
    if (termActive(run.W[1])) inputchecks::requireFinite(S_PATH, run.S, run.s);
    if (run.nA > 0 && termActive(run.W[5])) inputchecks::requireFinite(A_PATH, run.A, run.nA, run.n);
    // Both ends of the range count: gfirst = 3, glast = 7 gives 5 values, held in g[0] .. g[4].
    const int givenCount = run.glast - run.gfirst + 1;
    if (run.given == 1) inputchecks::requireFinite(GIVEN_PATH, run.g, givenCount);
    if (termActive(run.W[4])) {
        if (run.given != 1)
            runlog::fail(
                kWarningLog,
                "%% Warning: The likeness term (W4 = %g) needs a given spectrum; given = %d in %s.\n",
                run.W[4], run.given, PARAMETER_PATH);
        // This sum of squares is the divisor of rho in term 4 of optimfun; at zero rho would be
        // 0/0 and every residual of the term not a number.
        if (Skalarprod(givenCount, run.g, run.g) == 0.0)
            runlog::fail(kWarningLog,
                         "%% Warning: The given spectrum of wrap/givena.txt is zero; the likeness term"
                         " (W4 = %g) cannot be scaled to it.\n",
                         run.W[4]);
    }
}

}  // namespace

// Running counts of zero channels make the cost independent of the width: a window is silent when
// the counts at its two ends differ by exactly width. With first = 2, count = 3, width = 2 the
// windows are 2..3, 3..4 and 4..5; if channels 3 and 4 are zero, the counts differ by 2 across the
// second one and the run ends. The caller must ensure first + count - 1 + width <= n, because R is
// read up to that channel.
void refuseVanishingWindows(const ProfileRun &run, int first, int count, int width)
{
    if (count <= 0) return;
    // silent[j - first]: the number of channels first .. j - 1 on which every row of R is 0
    const int end = first + count - 1 + width;
    int *silent = need(isVectorInt(end + 1 - first));
    for (int j = first; j < end; ++j) {
        bool zero = true;
        for (int i = 0; zero && i < run.s; ++i) zero = run.R[i][j] == 0.0;
        silent[j + 1 - first] = silent[j - first] + (zero ? 1 : 0);
    }
    for (int i = first; i < first + count; ++i) {
        if (silent[i + width - first] - silent[i - first] == width) {
            std::free(silent);
            runlog::fail(
                kWarningLog,
                "%% Warning: The spectrum vanishes on the channel window %d .. %d: %s is zero there.\n", i,
                i + width - 1, R_PATH);
        }
    }
    std::free(silent);
}

// The order matters: sizes are checked before they are used to allocate, and W is read before the
// tests that ask which terms are active. Since einlesen keeps what the caller had for missing
// values, the defaults of ProfileRun stand in for them.
void readRunInputs(ProfileRun &run, WindowCheck window)
{
    einlesen(&run.k, &run.n, &run.s, &run.nW, &run.a, &run.b, &run.given, &run.fl, &run.nA, &run.gi, &run.d);
    // The full range is the default, so glast - gfirst + 1 equals n unless a range form is read
    // below.
    run.gfirst = 1;
    run.glast = run.n;
    if (run.s < 2) std::printf("keine Optimierung notwendig\n");
    checkParameters(run, window);

    run.W = need(isVector(run.nW));
    run.g = need(isVector(run.n));
    run.S = need(isVector(run.s));
    run.L = need(isMatrix(run.k, run.s));
    run.R = need(isMatrix(run.s, run.n));
    getMatrix(L_PATH, run.k, run.s, run.L);
    getMatrix(R_PATH, run.s, run.n, run.R);
    getVector(S_PATH, run.s, run.S);
    getVector(W_PATH, run.nW, run.W);
    // Term 3 contributes n - 2 residuals, which for n = 1 would be -1 and spoil the count made by
    // Laenge.
    if (run.n < 3 && termActive(run.W[3]))
        runlog::fail(kWarningLog, "%% Warning: The smoothness term needs at least 3 channels, n = %d.\n",
                     run.n);
    if (run.given == 1) einlesengiven(run.g, &run.gfirst, &run.glast, run.n, run.gi);
    if (run.nA > 0) {
        run.A = need(isMatrix(run.nA, run.n));
        getMatrix(A_PATH, run.nA, run.n, run.A);
    }
    checkValues(run);
    // On a window where R is zero, mu would be 0 for every t and the division a / mu would fail.
    // Under OpenEnd b may exceed n, so the window cannot be looked up in R here.
    if (window == WindowCheck::Inside) refuseVanishingWindows(run, run.a, 1, run.b - run.a);
}

// Needs the weights already read, because N counts active terms only. With n = 10, s = 3, a = 2, b
// = 6, nA = 1 and all six terms active, N = 10 + 12 + 10 + 8 + 10 + 10 = 60. The counts stay in 64
// bits until LV has passed its limit, and only then are narrowed to int.
void sizeRun(ProfileRun &run)
{
    const int k = run.k, n = run.n, s = run.s, nW = run.nW, nA = run.nA;
    const long long p = s - 1LL + run.fl;
    const long long N = Laenge(k, n, s, run.a, run.b, nA, run.W);
    const long long LV = nl2::lvSize(N, p);
    if (LV > size_limits::kMaxSolverArray)
        runlog::fail(kWarningLog,
                     "%% Warning: The fit needs a solver array of %lld entries (N = %lld residuals, p = %lld"
                     " unknowns); that is too large.\n",
                     LV, N, p);
    run.p = static_cast<int>(p);
    run.N = static_cast<int>(N);
    run.LIV = nl2::livSize(run.p);
    run.LV = static_cast<int>(LV);
    run.x = need(isVector(run.p));
    run.r = need(isVector(run.N));
    run.IV = need(isVectorInt(run.LIV));
    run.V = need(isVector(run.LV));
    // The residual work space is a std::vector, which reports lack of memory by an exception and
    // not by a null pointer; it is turned into the same warning as the other allocations.
    try {
        reserveResidualWork(n, s);
        reserveJacobianWork(n, s);
        reserveObjectiveWork(run.N);
    } catch (const std::bad_alloc &) {
        failNoMemory();
    }

    int *ui = run.uiparm = need(isVectorInt(UIPARM_LENGTH));
    ui[UI_K] = k;
    ui[UI_N] = n;
    ui[UI_S] = s;
    ui[UI_NW] = nW;
    ui[UI_A] = run.a;
    ui[UI_B] = run.b;
    ui[UI_GIVEN] = run.given;
    ui[UI_FL] = run.fl;
    ui[UI_NA] = nA;
    ui[UI_LIV] = run.LIV;
    ui[UI_LV] = run.LV;
    ui[UI_GI] = run.gi;
    // Stays numbered from 1; residualInputs subtracts 1 to get a channel index.
    ui[UI_GFIRST] = run.gfirst;
    ui[UI_GLAST] = run.glast;

    // The fit works on these copies, so a later change to run.R, run.W or run.g does not reach
    // optimfun. The first nW entries are not filled here: optimfun writes its term sums there.
    const UrparmLayout o = run.layout = urparmLayout(k, n, s, nW, nA);
    double *ur = run.urparm = need(isVector(o.length));
    for (int i = 0; i < k; ++i)
        for (int j = 0; j < s; ++j) ur[o.L + i * s + j] = run.L[i][j];
    // The component index runs fastest, so the s values of one channel lie side by side for the
    // inner loop of spectrumAndScale. With s = 3, R[1][4] goes to o.R + 13.
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < s; ++i) ur[o.R + j * s + i] = run.R[i][j];
    for (int i = 0; i < s; ++i) ur[o.S + i] = run.S[i];
    for (int i = 0; i < nW; ++i) ur[o.W + i] = run.W[i];
    ur[o.d] = run.d;
    for (int j = 0; j < n; ++j) ur[o.g + j] = run.g[j];
    for (int q = 0; q < nA; ++q)
        for (int j = 0; j < n; ++j) ur[o.A + q * n + j] = run.A[q][j];
}

// The values are not checked for being finite here, because projectStart may still replace them;
// checkStart does that afterwards.
void readStart(ProfileRun &run)
{
    Vector start = need(isVector(run.p));
    getVector(START_PATH, run.p, start);
    for (int i = 0; i < run.p; ++i) run.x[i] = start[i];
    std::free(start);
}

// Forms q[i] as the product of row i of R with the given spectrum, shifted so that g[0] meets
// channel gfirst - 1. Must follow readStart, which would otherwise overwrite the result.
void projectStart(ProfileRun &run)
{
    if (run.given != 1) return;
    const int s = run.s, m = run.glast - run.gfirst + 1, off = run.gfirst - 1;
    Vector q = need(isVector(s));
    for (int i = 0; i < s; ++i) {
        double sum = 0.0;
        for (int j = 0; j < m; ++j) sum += run.R[i][off + j] * run.g[j];
        q[i] = sum;
    }
    if (run.fl == 0) {
        // t = q / q[0]; keep the start of wrap/t0.txt when that is not a number
        bool finite = q[0] != 0.0;
        // All quotients are tested before any is stored, so x never mixes projected and file
        // values. For q = (2, 4, -1) the start becomes x = (2, -0.5).
        for (int j = 0; finite && j < s - 1; ++j) finite = std::isfinite(q[j + 1] / q[0]);
        if (finite) {
            for (int j = 0; j < s - 1; ++j) run.x[j] = q[j + 1] / q[0];
            run.startFromFile = false;
        }
    } else {
        // With fl = 1 there are s unknowns and q is used without scaling, since each evaluation
        // divides the spectrum by its own mu.
        for (int j = 0; j < s; ++j) run.x[j] = q[j];
        run.startFromFile = false;
    }
    std::free(q);
}

void checkStart(const ProfileRun &run, int first)
{
    if (run.startFromFile && first < run.p)
        inputchecks::requireFinite(START_PATH, run.x + first, run.p - first);
}

void setupRun(ProfileRun &run, WindowCheck window)
{
    readRunInputs(run, window);
    sizeRun(run);
    readStart(run);
    projectStart(run);
}

// Only one copy of a ProfileRun may be released, as copying the struct copies just the pointers.
// The matrices need nA, k and s to be freed, so the reset comes last; it also nulls the pointers,
// which makes a second call harmless.
void releaseRun(ProfileRun &run)
{
    std::free(run.uiparm);
    std::free(run.urparm);
    std::free(run.x);
    std::free(run.r);
    std::free(run.IV);
    std::free(run.V);
    std::free(run.W);
    std::free(run.g);
    std::free(run.S);
    if (run.A) clearMatrix(run.A, run.nA);
    if (run.L) clearMatrix(run.L, run.k);
    if (run.R) clearMatrix(run.R, run.s);
    run = ProfileRun();
}

// x is both the start and the result. The solver keeps its state in IV and V, so dfault must set
// them again before each solve or the second solve of mode 3 would start from the leftovers of the
// first.
void solve(ProfileRun &run, bool analyticJacobian)
{
    dfault(run.LIV, run.LV, run.IV, run.V, FUNCTION_TOLERANCE);
    if (analyticJacobian)
        nl2sol_(&run.N, &run.p, run.x, optimfun, optimJ, run.IV, run.V, run.uiparm, run.urparm, dummy);
    else nl2sno_(&run.N, &run.p, run.x, optimfun, run.IV, run.V, run.uiparm, run.urparm, dummy);
}

// Overwrites V(10) and the term sums together, which keeps the shares in writeResults consistent.
// After mode 1 this is the first value V(10) gets, as the genetic algorithm is not handed V.
void evaluateAtX(ProfileRun &run)
{
    int nf = 1;
    optimfun(&run.N, &run.p, run.x, &nf, run.r, run.uiparm, run.urparm, dummy);
    double sum = 0.0;
    for (int i = 0; i < run.N; ++i) sum += run.r[i] * run.r[i];
    halfSumOfSquares(run) = 0.5 * sum;
}

void fitStandard(ProfileRun &run, int mode, bool analyticJacobian)
{
    if (run.p > 0) {
        if (mode == 1) {
            GA(optimGA, run.N, run.p, run.x, run.uiparm, run.urparm);
        } else if (mode == 2) {
            solve(run, analyticJacobian);
        } else if (mode == 3) {
            solve(run, analyticJacobian);
            // Copied by value, because halfSumOfSquares refers into V, which the second solve
            // overwrites; x is saved for the same reason.
            const double f1 = halfSumOfSquares(run);
            Vector first = need(isVector(run.p));
            for (int i = 0; i < run.p; ++i) first[i] = run.x[i];
            GA(optimGA, run.N, run.p, run.x, run.uiparm, run.urparm);
            solve(run, analyticJacobian);
            // On a tie the second solve is kept. If f1 = 0.8 and the second solve gives 1.1, x
            // goes back to the first result while V(10) still holds 1.1, until evaluateAtX below
            // recomputes it.
            if (f1 < halfSumOfSquares(run))
                for (int i = 0; i < run.p; ++i) run.x[i] = first[i];
            std::free(first);
        }
    }
    evaluateAtX(run);
}

bool fitIsFinite(ProfileRun &run, int count)
{
    return std::isfinite(halfSumOfSquares(run)) && inputchecks::allFinite(run.x, count);
}

void failNotFinite(ProfileRun &run)
{
    runlog::fail(kWarningLog,
                 "%% Warning: The fit ends with a value that is not a finite number (half sum of squares %g);"
                 " %s is not written.\n",
                 halfSumOfSquares(run), RESULTS_PATH);
}

void writeResults(ProfileRun &run)
{
    const double F = halfSumOfSquares(run);
    bool finite = fitIsFinite(run, run.p);
    // The shares add up to 1 apart from rounding: term sums 3 and 1 give F = 2 and shares 0.75 and
    // 0.25. With F = 0 the quotient is 0/0, which counts as not finite. All tests come before the
    // file is opened, since mode "w" would empty an existing one.
    for (int i = 0; finite && i < run.nW; ++i) finite = std::isfinite(0.5 * run.urparm[i] / F);
    if (!finite) failNotFinite(run);
    tempfile = runlog::openOutput(RESULTS_PATH, "w");
    if (run.fl == 0) std::fprintf(tempfile, "%15.15e\n", 1.0);
    for (int i = 0; i < run.p; ++i) std::fprintf(tempfile, "%15.15e\n", run.x[i]);
    for (int i = 0; i < run.nW; ++i) std::fprintf(tempfile, "%15.15e\n", 0.5 * run.urparm[i] / F);
    runlog::closeOutput(tempfile, RESULTS_PATH);
}

void writeTiming(std::clock_t start)
{
    // The cast comes before the division, so fractions of a second are kept.
    const double seconds = static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
    runlog::writeTiming(TIMING_PATH, seconds, runlog::timingFormat::finalNewline);
}

}  // namespace profilefit

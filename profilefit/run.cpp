// Set-up of a profile-fit run, the fits of modes 1 to 3 and the writers.
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "GA.h"
#include "profilefit.h"

namespace profilefit {

namespace {

constexpr const char *RESULTS_PATH = "wrap/results.txt";
constexpr const char *TIMING_PATH = "wrap/tim.txt";
constexpr double FUNCTION_TOLERANCE = 1e-10;

void checkParameters(const ProfileRun &run, WindowCheck window)
{
    if (run.k < 0 || run.n < 0 || run.nA < 0)
        failRun("%% Warning: Negative size in wrap/allg.txt: k = %d, n = %d, nA = %d.\n", run.k, run.n,
                run.nA);
    if (run.nW != NUM_TERMS)
        failRun("%% Warning: nW = %d in wrap/allg.txt; the profile fit has %d weights.\n", run.nW, NUM_TERMS);
    if (run.fl != 0 && run.fl != 1)
        failRun("%% Warning: fl = %d in wrap/allg.txt; it must be 0 or 1.\n", run.fl);
    const bool inside = run.a >= 0 && run.a < run.b && (window == WindowCheck::OpenEnd || run.b <= run.n);
    if (!inside)
        failRun("%% Warning: The channel window a = %d, b = %d does not lie in 0 .. n = %d.\n", run.a, run.b,
                run.n);
    const int p = run.s - 1 + run.fl;
    if (p < 0) failRun("%% Warning: No unknowns to fit: s = %d, fl = %d.\n", run.s, run.fl);
}

}  // namespace

void readRunInputs(ProfileRun &run, WindowCheck window)
{
    einlesen(&run.k, &run.n, &run.s, &run.nW, &run.a, &run.b, &run.given, &run.fl, &run.nA, &run.gi, &run.d);
    run.gfirst = 1;
    run.glast = run.n;
    if (run.s < 2) std::printf("keine Optimierung notwendig\n");
    checkParameters(run, window);

    run.W = isVector(run.nW);
    run.g = isVector(run.n);
    run.S = isVector(run.s);
    run.L = isMatrix(run.k, run.s);
    run.R = isMatrix(run.s, run.n);
    getMatrix("wrap/L.txt", run.k, run.s, run.L);
    getMatrix("wrap/R.txt", run.s, run.n, run.R);
    getVector("wrap/S.txt", run.s, run.S);
    getVector("wrap/W.txt", run.nW, run.W);
    if (run.n < 3 && termActive(run.W[3]))
        failRun("%% Warning: The smoothness term needs at least 3 channels, n = %d.\n", run.n);
    if (run.given == 1) einlesengiven(run.g, &run.gfirst, &run.glast, run.n, run.gi);
    if (run.nA > 0) {
        run.A = isMatrix(run.nA, run.n);
        getMatrix("wrap/A.txt", run.nA, run.n, run.A);
    }
}

void sizeRun(ProfileRun &run)
{
    const int k = run.k, n = run.n, s = run.s, nW = run.nW, nA = run.nA;
    run.p = s - 1 + run.fl;
    run.N = Laenge(k, n, s, run.a, run.b, nA, run.W);
    run.LIV = nl2::livSize(run.p);
    run.LV = nl2::lvSize(run.N, run.p);
    run.x = isVector(run.p);
    run.r = isVector(run.N);
    run.IV = isVectorInt(run.LIV);
    run.V = isVector(run.LV);
    reserveResidualWork(n, s);
    reserveJacobianWork(n, s);
    reserveObjectiveWork(run.N);

    int *ui = run.uiparm = isVectorInt(UIPARM_LENGTH);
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
    ui[UI_GFIRST] = run.gfirst;
    ui[UI_GLAST] = run.glast;

    const UrparmLayout o = run.layout = urparmLayout(k, n, s, nW, nA);
    double *ur = run.urparm = isVector(o.length);
    for (int i = 0; i < k; ++i)
        for (int j = 0; j < s; ++j) ur[o.L + i * s + j] = run.L[i][j];
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < s; ++i) ur[o.R + j * s + i] = run.R[i][j];
    for (int i = 0; i < s; ++i) ur[o.S + i] = run.S[i];
    for (int i = 0; i < nW; ++i) ur[o.W + i] = run.W[i];
    ur[o.d] = run.d;
    for (int j = 0; j < n; ++j) ur[o.g + j] = run.g[j];
    for (int q = 0; q < nA; ++q)
        for (int j = 0; j < n; ++j) ur[o.A + q * n + j] = run.A[q][j];
}

void readStart(ProfileRun &run)
{
    Vector start = isVector(run.p);
    getVector("wrap/t0.txt", run.p, start);
    for (int i = 0; i < run.p; ++i) run.x[i] = start[i];
    std::free(start);
}

void projectStart(ProfileRun &run)
{
    if (run.given != 1) return;
    const int s = run.s, m = run.glast - run.gfirst + 1, off = run.gfirst - 1;
    Vector q = isVector(s);
    for (int i = 0; i < s; ++i) {
        double sum = 0.0;
        for (int j = 0; j < m; ++j) sum += run.R[i][off + j] * run.g[j];
        q[i] = sum;
    }
    if (run.fl == 0) {
        // t = q / q[0]; keep the start of wrap/t0.txt when that is not a number
        bool finite = q[0] != 0.0;
        for (int j = 0; finite && j < s - 1; ++j) finite = std::isfinite(q[j + 1] / q[0]);
        if (finite)
            for (int j = 0; j < s - 1; ++j) run.x[j] = q[j + 1] / q[0];
    } else {
        for (int j = 0; j < s; ++j) run.x[j] = q[j];
    }
    std::free(q);
}

void setupRun(ProfileRun &run, WindowCheck window)
{
    readRunInputs(run, window);
    sizeRun(run);
    readStart(run);
    projectStart(run);
}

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

void solve(ProfileRun &run, bool analyticJacobian)
{
    dfault(run.LIV, run.LV, run.IV, run.V, FUNCTION_TOLERANCE);
    if (analyticJacobian)
        nl2sol_(&run.N, &run.p, run.x, optimfun, optimJ, run.IV, run.V, run.uiparm, run.urparm, dummy);
    else nl2sno_(&run.N, &run.p, run.x, optimfun, run.IV, run.V, run.uiparm, run.urparm, dummy);
}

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
            const double f1 = halfSumOfSquares(run);
            Vector first = isVector(run.p);
            for (int i = 0; i < run.p; ++i) first[i] = run.x[i];
            GA(optimGA, run.N, run.p, run.x, run.uiparm, run.urparm);
            solve(run, analyticJacobian);
            if (f1 < halfSumOfSquares(run))
                for (int i = 0; i < run.p; ++i) run.x[i] = first[i];
            std::free(first);
        }
    }
    evaluateAtX(run);
}

void writeResults(ProfileRun &run)
{
    tempfile = std::fopen(RESULTS_PATH, "w");
    if (!tempfile) failRun("%% Warning: Cannot create %s.\n", RESULTS_PATH);
    if (run.fl == 0) std::fprintf(tempfile, "%15.15e\n", 1.0);
    for (int i = 0; i < run.p; ++i) std::fprintf(tempfile, "%15.15e\n", run.x[i]);
    const double F = halfSumOfSquares(run);
    for (int i = 0; i < run.nW; ++i) std::fprintf(tempfile, "%15.15e\n", 0.5 * run.urparm[i] / F);
    std::fclose(tempfile);
    tempfile = nullptr;
}

void writeTiming(std::clock_t start)
{
    const double seconds = static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
    tempfileT = std::fopen(TIMING_PATH, "w");
    if (!tempfileT) failRun("%% Warning: Cannot create %s.\n", TIMING_PATH);
    std::fprintf(tempfileT, "%d\n%f\n", 1, seconds);
    std::fclose(tempfileT);
    tempfileT = nullptr;
}

}  // namespace profilefit

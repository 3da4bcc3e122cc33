// The afsray driver: command line, parameters, inputs, the search and the
// result files.
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "afsray.h"
#include "inputchecks.h"
#include "runlog.h"
#include "sizelimits.h"

namespace afsray {

namespace {

using size_limits::kMaxSolverArray;  // the largest real settings array a point test may need

// Reads from the shared stream tempfile, which einlesen must have opened. When the conversion
// fails or the file has ended, fscanf leaves *v alone, so the value stored by the caller
// beforehand stays in force. Text that is not a number also stays in the stream and meets the next
// read.
void readInt(int *v)
{
    if (std::fscanf(tempfile, "%d", v) != 1) { /* keeps its value */
    }
}

// Same contract as readInt. The conversion also accepts "inf" and "nan", so checkParameters has to
// test the results for finiteness.
void readDouble(double *v)
{
    if (std::fscanf(tempfile, "%le", v) != 1) { /* keeps its value */
    }
}

// Checks of the parameters that the computation cannot run without; the
// first problem ends the run.
void checkParameters(int mode, int k, int n, double fprec, double boundprec, double epsC, double epsA,
                     double factor, int levels)
{
    // The mode comes straight from the command line and ends up in uiparm[kMode], so the value
    // reserved for line tests must be stopped before that.
    if (mode == kLineMode)
        refuse("Mode %d is the line mode of the point test; it is not a mode of the run.", mode);
    if (k < 1) refuse("The number of spectra (%d) is not valid.", k);
    if (n < 1) refuse("The number of channels (%d) is not valid.", n);
    // The sizes are worked out in long long, so large counts cannot overflow before the comparison
    // with the limit. run later stores sizes of this kind in int.
    const long long N = lineResidualCount<long long>(k, n);  // the line test is the largest
    const long long LV = nl2::lvSize(N, static_cast<long long>(kLineUnknowns));
    if (LV > kMaxSolverArray)
        refuse("The point tests for %d spectra and %d channels need a solver array of %lld entries, more than"
               " the limit of %lld.",
               k, n, LV, kMaxSolverArray);
    // The solver accepts an absolute tolerance between its tiny and big values.
    if (!(fprec >= 2.939e-39 && fprec <= 1.7e38)) refuse("The function precision (%e) is not valid.", fprec);
    // The negated comparison also catches NaN, for which every comparison is false; infinity needs
    // the second test. The walk and the bisection both stop on this length, so it must be
    // positive.
    if (!(boundprec > 0.0) || !std::isfinite(boundprec))
        refuse("The boundary precision (%e) is not valid.", boundprec);
    // Either sign is accepted here, and the defaults in run are slightly negative. Only NaN and
    // infinity are turned away.
    if (!std::isfinite(epsC) || !std::isfinite(epsA))
        refuse("The negativity tolerances (%e, %e) are not valid.", epsC, epsA);
    // Each walk step multiplies the point by this factor, so 1 would never move it. With 0.975, a
    // walk from radius 1 down to 0.001 takes about 273 steps.
    if (!(factor > 0.0 && factor < 1.0)) refuse("The inward step factor (%e) is not valid.", factor);
    // Only the upper end is limited: with zero or a negative number the loop in refineRays makes
    // no pass.
    if (levels > kMaxLevels)
        refuse("The number of refinement levels (%d) is too large (at most %d).", levels, kMaxLevels);
}

// Checks of the matrix inputs; the first problem ends the run.
void checkInputs(int k, int n, Matrix L, Matrix R, Matrix InitT)
{
    using inputchecks::allFinite;
    // All three matrices are examined while this table is built; its order decides which file is
    // named when several are bad.
    const struct {
        const char *file;
        bool finite;
    } inputs[] = {{kLFile, allFinite(L, k, kComponents)},
                  {kRFile, allFinite(R, kComponents, n)},
                  {kInitTFile, allFinite(InitT, kComponents, kComponents)}};
    for (const auto &in : inputs)
        if (!in.finite) refuse("The file %s holds a value that is not a finite number.", in.file);
    for (int j = 0; j < kStartRays; ++j) {
        // The start ray needs a direction: a length that is positive and
        // finite in the arithmetic the search uses.
        const double *v = InitT[j] + 1;
        // The squares can leave the range of double although the entries are finite: 1e200 gives
        // an infinite length and 1e-200 gives 0. Both are refused, because searchStartRays divides
        // by this length.
        const double len = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
        if (!(len > 0.0) || !std::isfinite(len))
            refuse("Row %d of %s gives no ray direction.", j + 1, kInitTFile);
    }
}

}  // namespace

// The values are read by position, so their order in the file is fixed. The caller must preset
// every target, since a value that is not read keeps its preset.
void einlesen(int *k, int *n, int *s, int *rays, int *maxfcn, double *fprec, double *boundprec, double *epsC,
              double *epsA, double *factor, int *levels, int mode)
{
    tempfile = std::fopen(kParameterFile, "r");
    if (!tempfile) runlog::failMissingFile(kParameterFile, kWarningLog);
    readInt(k);
    readInt(n);
    readInt(s);
    // Mode 0 takes only the three counts from the file; the ray settings then keep the defaults
    // set in run.
    if (mode != 0) {
        readInt(rays);
        readInt(maxfcn);
        readDouble(fprec);
        readDouble(boundprec);
        readDouble(epsC);
        readDouble(epsA);
        readDouble(factor);
        readInt(levels);
    }
    runlog::requireReadable(tempfile, kParameterFile, kWarningLog);
    std::fclose(tempfile);
    tempfile = nullptr;
}

// Without an argument, or with one that is no number or does not fit an int, the mode is 0. Text
// after the digits is ignored: "3abc" gives 3, "010" gives 8 and "0x1F" gives 31.
int readMode(int argc, char **argv)
{
    if (argc < 2 || !argv[1]) return 0;
    // "%i": optional sign, then decimal, octal (leading 0) or hexadecimal (0x).
    errno = 0;
    char *end = nullptr;
    const long v = std::strtol(argv[1], &end, 0);
    // The comparison with the int limits matters where long is wider than int; ERANGE covers
    // values too large even for long.
    if (end == argv[1] || errno == ERANGE || v < INT_MIN || v > INT_MAX) return 0;
    return static_cast<int>(v);
}

int run(int argc, char **argv)
{
    // The front end reads the problems of a run from standard output.
    runlog::echoFailures();
    const int mode = readMode(argc, argv);
    const std::clock_t start = std::clock();
    std::srand(static_cast<unsigned>(std::time(nullptr)));

    int k = 0, n = 0, s = 0, rays = 10, maxfcn = 1000, levels = 0;
    double fprec = 1e-10, boundprec = 0.001, epsC = -1e-12, epsA = -1e-12, factor = 0.975;
    einlesen(&k, &n, &s, &rays, &maxfcn, &fprec, &boundprec, &epsC, &epsA, &factor, &levels, mode);
    // Checked before anything is allocated, because the rest of the code works with one leading
    // column and three coordinates. This exit prints to standard output and returns 0.
    if (s != kComponents) {
        std::printf("Problem: The no components, s=%d, is not proper.\n", s);
        return 0;
    }
    checkParameters(mode, k, n, fprec, boundprec, epsC, epsA, factor, levels);

    const int p = kUnknowns;
    const int N = residualCount(k, n);
    // urparm holds L row by row, then R column by column, then the scalars from index J on. For
    // k=2, n=3, s=4, J is 20, L[1][2] sits at 6 and R[2][1] at 14.
    const int J = (k + n) * s;
    int *uiparm = isVectorInt(kUiparmCount);
    double *urparm = isVector(J + kScalarCount);
    Matrix L = isMatrix(k, s);
    Matrix R = isMatrix(s, n);
    Matrix InitT = isMatrix(s, s);
    getMatrix(kLFile, k, s, L);
    getMatrix(kRFile, s, n, R);
    getMatrix(kInitTFile, s, s, InitT);

    // P holds pointers to uiparm and urparm, not copies, so this may run only after the last
    // search step.
    auto releaseInputs = [&]() {
        clearMatrix(InitT, s);
        clearMatrix(R, s);
        clearMatrix(L, k);
        std::free(urparm);
        std::free(uiparm);
    };
    checkInputs(k, n, L, R, InitT);

    uiparm[kSpectra] = k;
    uiparm[kChannels] = n;
    uiparm[kLIV] = nl2::livSize(p);
    uiparm[kLV] = nl2::lvSize(N, p);
    uiparm[kMode] = mode;
    uiparm[kRowsOfT] = s;
    uiparm[kColumnsOfT] = s;
    for (int j = 0; j < k; ++j)
        for (int m = 0; m < s; ++m) urparm[s * j + m] = L[j][m];
    for (int j = 0; j < n; ++j)
        for (int m = 0; m < s; ++m) urparm[k * s + s * j + m] = R[m][j];
    urparm[J + kEpsC] = epsC;
    urparm[J + kEpsA] = epsA;
    urparm[J + kFuncprec] = fprec;

    writeLogHeader(mode, k, n, s, maxfcn, rays, fprec, boundprec, epsC, epsA);

    rayProblem P;
    P.k = k;
    P.n = n;
    P.N = N;
    P.p = p;
    P.uiparm = uiparm;
    P.urparm = urparm;
    P.R = R;
    P.InitT = InitT;
    P.factor = factor;
    P.boundprec = boundprec;
    P.epsA = epsA;
    P.levels = levels;
    P.start = start;
    gridSize(rays, &P.m1, &P.m2);

    startRayData sr;
    allocateStartRayData(sr);
    rayTables tab;
    // The grid rays take the first m1*m2 rows and the start rays the rows after them; the search
    // and the output both rely on this split.
    allocateRayTables(tab, P.m1 * P.m2 + kStartRays);
    runCounters cnt;

    FILE *f = runlog::open(kRunLog);
    runlog::writeLine(f, kLogPrefix, "\n");
    runlog::writeLine(f, kLogPrefix, " begin computation with\n");
    runlog::writeLine(f, kLogPrefix, "   angle discretization m1: %d\n", P.m1);
    runlog::writeLine(f, kLogPrefix, "   angle discretization m2: %d\n", P.m2);
    runlog::writeLine(f, kLogPrefix, "   refinement levels: %d\n", levels);
    std::fprintf(f, "     m1      m2   is valid   minimal radius   fcn calls   eclapsed time (s)"
                    "   progress (%%%%)\n");
    runlog::close();

    // The order matters: grid rays fall back on unknowns found for the start rays, refinement
    // needs the radii of the grid, and the classification judges the refined radii.
    searchStartRays(P, tab, sr, cnt);
    searchGridRays(P, tab, cnt);
    refineRays(P, tab, cnt);
    classifyStartRays(P, tab, sr, cnt);

    writeResults(P, tab, sr, cnt);
    releaseRayTables(tab);
    releaseStartRayData(sr);
    runlog::writeTiming(kTimeFile, static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC,
                        runlog::timingFormat::noFinalNewline, kWarningLog);
    releaseInputs();
    return 0;
}

}  // namespace afsray

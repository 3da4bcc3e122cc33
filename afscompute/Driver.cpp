// afscompute's driver: command line, parameters, inputs, the run log
// header, the modes and the timing record.
#include "Driver.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include "BoundModes.h"
#include "CompAFS4Two.h"
#include "ExpertMode.h"
#include "ExpertMode2.h"
#include "NMF.h"
#include "ParameterChecks.h"
#include "afscompute.h"
#include "einlesen.h"
#include "inputchecks.h"
#include "runlog.h"

namespace {

// Apart from 0, which returns earlier, each accepted mode has its own case in the switch of run. A
// new mode has to be entered in both places.
bool acceptedMode(int mode)
{
    switch (mode) {
    case -1:
    case 0:
    case 1:
    case 2:
    case 3:
    case 4:
    case 5:
    case 8:
        return true;
    default:
        return false;
    }
}

// Appends text to the run log (created or kept by the caller).
void logLine(const std::string &text)
{
    appendRunLogText(afscomputeFiles, text);
}

// Checks the sizes and the real parameters of the parameter file for the
// mode. Returns the warning lines for a run that cannot go on (empty when the
// parameters are fine).
std::string parameterProblems(int mode, int k, int n, int s, int maxedges, const realParameters &reals)
{
    const bool polygonMode = (mode >= 1 && mode <= 4);
    const bool lockMode = (mode == 5 || mode == 8);
    // With a number of components other than 3, modes 5 and 8 compute nothing, so the stricter
    // rules for point tests are not applied to them.
    const bool pointTests = polygonMode || (lockMode && s == 3);
    parameterRules rules;
    rules.minSize = pointTests ? 1 : 0;
    // The two-component intervals are those of a 2 x 2 T: with more
    // components they would describe the first two columns only.
    rules.componentsValid = !((polygonMode && s != 3) || (mode == -1 && s != 2) || s < 0);
    rules.componentsNote = "";
    rules.pointTests = pointTests;
    rules.componentsRequired = (mode == -1) ? 2 : 0;
    return ::parameterProblems(afscomputeFiles, rules, k, n, s, maxedges, reals);
}

void writeLogHeader(int mode, int k, int n, int s, int maxedges, int maxfuncalls, double funcprec,
                    double stopcrit, double boundprec, double negC, double negA)
{
    writeRunHeader(runlog::create(afscomputeFiles.runLog), afscomputeFiles, mode, k, n, s, maxedges,
                   maxfuncalls, funcprec, stopcrit, boundprec, negC, negA);
    runlog::close();
}

// Mode 4: one boundary polygon per component, started from that
// component's row of T.
void componentLoop(int k, int n, Matrix T, polygonSet &poly, double stopcrit, double boundprec, int maxedges,
                   int maxfuncalls, Vector t, Vector startPoint, int *N, int *p, int *uiparm, double *urparm,
                   int mode, runCounters &counters)
{
    const programFiles &files = afscomputeFiles;
    const pointOperations &ops = afscomputeOperations;
    static const char *const kUnknownsFiles[3] = {"wrap/AFScor1.txt", "wrap/AFScor2.txt", "wrap/AFScor3.txt"};
    int endFlag = 1;
    int points[3] = {0, 0, 0};
    Matrix copies[3] = {nullptr, nullptr, nullptr};
    int copyRows[3] = {0, 0, 0};
    // V and the other arrays of poly serve all three components in turn, so what is needed later
    // must be saved before the next pass.
    Matrix V = poly.vertices;  // rows move inside it, the row array stays

    for (int i = 1; i <= 3; ++i) {
        logLine(formatted("%%\n%% begin computation for component %d.\n", i));
        logLine(kInflationColumnHeader);

        const int row = i - 1;
        // r1 and r2 are the two remaining rows in ascending order: 1 and 2 for row 0, 0 and 2 for
        // row 1, 0 and 1 for row 2.
        const int r1 = (row == 0) ? 1 : 0;
        const int r2 = (row == 2) ? 1 : 2;
        startPoint[0] = T[row][1];
        startPoint[1] = T[row][2];
        // The start unknowns are stored column by column: for component 2, t is T[0][1], T[2][1],
        // T[0][2], T[2][2].
        t[0] = T[r1][1];
        t[1] = T[r2][1];
        t[2] = T[r1][2];
        t[3] = T[r2][2];

        const std::string startName = formatted("Startvector for component %d", i);
        int limitReached = 0;
        // The line test is switched on here, so a component whose region is a point or a line
        // still gives a result.
        const int count = polygonRun(mode, 1, startName.c_str(), k, n, V, poly.lengths, stopcrit, boundprec,
                                     maxedges, maxfuncalls, t, startPoint, N, p, uiparm, urparm,
                                     &counters.funcalls, poly.unknowns, poly.gains, poly.stepValues,
                                     &counters.bisections, poly.excludedEdges, files, ops, &limitReached);
        // Never reset, so one component that reaches the call limit marks the whole result with
        // -2.
        if (limitReached) endFlag = -2;

        // The closing row counts as a point. A start that fails with -1 gives 0 points, and its
        // copy still gets one row.
        points[row] = count + 1;
        copyRows[row] = count + 2 > 0 ? count + 2 : 1;
        copies[row] = isMatrix(copyRows[row], 2);
        for (int m = 0; m <= count; ++m) {
            copies[row][m][0] = V[m][0];
            copies[row][m][1] = V[m][1];
        }
        // Written inside the loop because the next component overwrites the unknowns.
        writeUnknownsFile(kUnknownsFiles[row], poly.unknowns, count);
    }

    bool finite = true;
    // All three polygons are tested before the file is opened, so a bad value in the last one does
    // not leave a half-written result.
    for (int c = 0; c < 3; ++c) finite = finite && inputchecks::allFinite(copies[c], points[c], 2);
    requireFiniteResult(finite, files.resultFile);
    tempfile = openOutputFile(files.resultFile);
    // The point counts in the header tell a reader where one polygon ends and the next begins,
    // since the rows follow without a separator.
    std::fprintf(tempfile, "%d %d\n%d %d\n%d %d\n%d %d\n%d %d\n", 1, endFlag, 2, points[0], points[1],
                 points[2], counters.funcalls, counters.bisections, 0, 0);
    for (int c = 0; c < 3; ++c)
        for (int m = 0; m < points[c]; ++m)
            std::fprintf(tempfile, "%15.15e %15.15e\n", copies[c][m][0], copies[c][m][1]);
    closeOutputFile(tempfile, files.resultFile);
    // Freed with the allocated row counts, which can be larger than the point counts.
    for (int c = 0; c < 3; ++c) clearMatrix(copies[c], copyRows[c]);
}

}  // namespace

namespace afscompute {

int run(int argc, char **argv)
{
    int mode = 0;
    // %i also takes octal and hexadecimal numbers, so "010" means mode 8, and text after the
    // number is ignored. A rejected mode still ends with status 0.
    if (argc < 2 || std::sscanf(argv[1], "%i", &mode) != 1 || !acceptedMode(mode)) {
        std::printf("Problem: There is no correct mode.\n");
        return 0;
    }

    if (mode == 0) {
        NMF(1);
        return 0;
    }

    // Taken before the inputs are read, so the timing record includes reading and checking them.
    const std::clock_t start = std::clock();
    std::srand(static_cast<unsigned>(std::time(nullptr)));

    int k = 0, n = 0, s = 0, maxedges = 3, maxfuncalls = 300;
    double funcprec = 1e-10, stopcrit = 1e-3, boundprec = 1e-3, negC = -1e-12, negA = -1e-12;
    einlesen(afscomputeFiles, &k, &n, &s, &maxedges, &maxfuncalls, &funcprec, &stopcrit, &boundprec, &negC,
             &negA, mode);

    // Must come before the checks, which then apply the rules of mode -1. As the mode is no longer
    // positive, no log header is written further down either.
    if ((mode == 3 || mode == 4) && s == 2) mode = -1;

    // Warnings of a run with its own log header are written behind it.
    std::string lateWarnings;
    // The start triangle already has three vertices. A limit of 3 is valid, but the inflation then
    // makes no step.
    if (maxedges <= 2) {
        const std::string w = formatted("%% Warning: Value for max edges is set from %d to 3.\n", maxedges);
        if (mode > 0) lateWarnings += w;
        else logLine(w);
        maxedges = 3;
    }

    const std::string problems =
        parameterProblems(mode, k, n, s, maxedges, realParameters{funcprec, stopcrit, boundprec, negC, negA});
    if (!problems.empty()) {
        // The header goes first even for a run that stops here, so the log shows the parameters
        // the problems refer to.
        if (mode > 0) {
            writeLogHeader(mode, k, n, s, maxedges, maxfuncalls, funcprec, stopcrit, boundprec, negC, negA);
            logLine(lateWarnings);
        }
        runlog::fail(afscomputeFiles.runLog, "%s", problems.c_str());
    }
    // This does not end the run: the header, this warning and the timing record are still written.
    if ((mode == 5 || mode == 8) && s != 3)
        lateWarnings +=
            formatted("%% Warning: The number of components (%d) is not 3. Nothing is computed.\n", s);

    // Counts of the point tests (only the modes with point tests use them;
    // the size checks above keep them in range there).
    const long long pl = (s - 1LL) * (s - 1LL);
    // Computed in 64 bits so that large sizes do not overflow before toInt caps them at INT_MAX.
    // With s = 3, k = 10 and n = 20, Nl is 9 + 30 + 40 = 79 and pl is 4.
    const long long Nl = 1LL * s * s + 1LL * k * s + (s - 1LL) * n;
    auto toInt = [](long long v) { return static_cast<int>(v < INT_MAX ? v : INT_MAX); };
    int p = toInt(pl);
    int N = toInt(Nl);
    const int LIV = toInt(nl2::livSize(pl));
    const int LV = toInt(nl2::lvSize(Nl, pl));

    VectorInt uiparm = isVectorInt(afs3::kUiparmCount);
    // The factors fill the first J entries of urparm and the scalars follow. INNER_RUN reads negA
    // by the same offset.
    const int J = (k + n) * s;
    Vector urparm = isVector(J + afs3::kPointScalars);
    Matrix L = isMatrix(k, s);
    Matrix R = isMatrix(s, n);
    Matrix T = isMatrix(s, s);
    Vector startPoint = isVector(2);
    // The mode branches fill t[0] to t[3], so four entries are needed even where p is smaller, as
    // with s = 2, where it is 1.
    Vector t = isVector(imax(p, 4));
    einlesenMAT(k, n, s, L, R);
    // Factors that no computation will use are not tested, so they cannot stop a run that has only
    // its warning to report.
    if (!((mode == 5 || mode == 8) && s != 3)) requireFiniteFactors(k, n, s, L, R);
    polygonSet poly = isPolygonSet(maxedges, 4);

    // polygonRun later replaces the type entry with that of its own run; the sizes stay for the
    // whole program.
    packPointTestSettings(uiparm, k, n, LIV, LV, mode, s);
    packFactors(k, n, s, L, R, urparm);
    urparm[J + afs3::kNegC] = negC;
    urparm[J + afs3::kNegA] = negA;
    urparm[J + afs3::kFuncprec] = funcprec;

    if (mode > 0) {
        // The late warnings wait for this header and are added behind it.
        writeLogHeader(mode, k, n, s, maxedges, maxfuncalls, funcprec, stopcrit, boundprec, negC, negA);
        if (!lateWarnings.empty()) logLine(lateWarnings);
    }

    runCounters counters;
    switch (mode) {
    case -1:
        getMatrix("wrap/InitT.txt", s, s, T);
        CompAFS4Two(k, n, L, R, negA, negC, funcprec, boundprec, maxfuncalls, &counters.funcalls,
                    &counters.bisections);
        break;
    case 1:
    case 2:
    case 3:
        getMatrix("wrap/InitT.txt", s, s, T);
        // Rows 1 and 2 give the start unknowns; row 0 and the ones are not used.
        for (int i = 1; i < s; ++i) inputchecks::requireFinite("wrap/InitT.txt", T[i] + 1, s - 1);
        // The lower right 2 x 2 block goes in column by column. The indices need s = 3, which the
        // parameter check has ensured for these modes.
        t[0] = T[1][1];
        t[1] = T[2][1];
        t[2] = T[1][2];
        t[3] = T[2][2];
        BOUND_MODES(mode, k, n, poly, stopcrit, boundprec, maxedges, maxfuncalls, t, startPoint, &N, &p,
                    uiparm, urparm, counters, afscomputeFiles, afscomputeOperations);
        break;
    case 4:
        getMatrix("wrap/InitT.txt", s, s, T);
        // Every row gives a start point and start unknowns; the ones are not used.
        for (int i = 0; i < s; ++i) inputchecks::requireFinite("wrap/InitT.txt", T[i] + 1, s - 1);
        componentLoop(k, n, T, poly, stopcrit, boundprec, maxedges, maxfuncalls, t, startPoint, &N, &p,
                      uiparm, urparm, mode, counters);
        break;
    case 5:
        // The test of s is repeated here because the warning above lets the run continue.
        if (s == 3)
            ExpertMode(k, n, 3, L, R, negA, negC, funcprec, stopcrit, boundprec, maxedges, maxfuncalls);
        break;
    case 8:
        if (s == 3)
            ExpertMode2(k, n, 3, L, R, negA, negC, funcprec, stopcrit, boundprec, maxedges, maxfuncalls);
        break;
    default:
        break;
    }

    ::writeTimingRecord("wrap/tim.txt", start);

    clearPolygonSet(poly);
    std::free(t);
    std::free(startPoint);
    // The row counts must be those given to isMatrix: s for T and R, but k for L.
    clearMatrix(T, s);
    clearMatrix(R, s);
    clearMatrix(L, k);
    std::free(urparm);
    std::free(uiparm);
    return 0;
}

}  // namespace afscompute

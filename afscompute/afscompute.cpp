// File literals, log helpers and polygon storage of the AFS computation.
#include "afscompute.h"

#include <cstdarg>
#include <cstdlib>

#include "feasibility.h"
#include "runlog.h"

// Lays out the parameter vectors that point tests read, passes log output on to runlog with the
// paths and prefix of the calling program, and allocates and releases the storage of a polygon
// run. The log helpers keep no state here: each takes its programFiles from the caller, except
// closeRunLog, which ends the entry begun by openRunLog.
const programFiles afscomputeFiles = {
    "wrap/allg.txt",
    "wrap/AFScomputation.log",
    "%",
    "wrap/AFS.txt",
};

void dummy() {}

void packPointTestSettings(int *uiparm, int k, int n, int LIV, int LV, int type, int s)
{
    // Clears all entries first, because 5 and 8 are not assigned below and must read as 0.
    for (int i = 0; i < afs3::kUiparmCount; ++i) uiparm[i] = 0;
    uiparm[afs3::kSpectra] = k;
    uiparm[afs3::kChannels] = n;
    uiparm[afs3::kLIV] = LIV;
    uiparm[afs3::kLV] = LV;
    uiparm[afs3::kType] = type;
    uiparm[afs3::kRowsOfT] = s;
    uiparm[afs3::kColumnsOfT] = s;
}

void packFactors(int k, int n, int s, Matrix L, Matrix R, double *urparm)
{
    for (int i = 0; i < k; ++i)
        for (int j = 0; j < s; ++j) urparm[i * s + j] = L[i][j];
    // R starts behind the k * s values of L, and its channel index j is the outer one. With k = 2
    // and s = 3, R[1][2] lands at 6 + 2 * 3 + 1 = 13.
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < s; ++i) urparm[k * s + j * s + i] = R[i][j];
}

void appendRunLogText(const programFiles &files, const std::string &text)
{
    runlog::appendText(files.runLog, text.c_str());
}

void writeLogPrefix(FILE *f, const programFiles &files)
{
    std::fputs(files.logPrefix, f);
}

void writeRunHeader(FILE *f, const programFiles &files, int mode, int k, int n, int s, int maxedges,
                    int maxfuncalls, double funcprec, double stopcrit, double boundprec, double negC,
                    double negA)
{
    runlog::writeHeaderStart(f, files.logPrefix, mode, k, n, s);
    // The tolerances are held as values <= 0, so the sign is turned for printing: -0.02 appears as
    // 2.00e-02.
    runlog::writeLine(f, files.logPrefix, " rel negative entries allowed in C:  %2.2e\n", -negC);
    runlog::writeLine(f, files.logPrefix, " rel negative entries allowed in A:  %2.2e\n", -negA);
    runlog::writeLine(f, files.logPrefix, " boundary precision:                 %2.2e\n", boundprec);
    runlog::writeLine(f, files.logPrefix, " stopping criteria:                  %2.2e\n", stopcrit);
    // Logs the result of feasibility::bound, not the raw funcprec.
    runlog::writeLine(f, files.logPrefix, " function precision:                 %2.2e\n",
                      feasibility::bound(funcprec));
    runlog::writeLine(f, files.logPrefix, " maximal no funcalls:  %d\n", maxfuncalls);
    runlog::writeLine(f, files.logPrefix, " maximal no edges:     %d\n", maxedges);
}

FILE *openRunLog(const programFiles &files)
{
    return runlog::open(files.runLog);
}

void closeRunLog()
{
    runlog::close();
}

void appendRunLog(const programFiles &files, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    // A variable argument list can't be passed on to another "..." function, hence the va_list
    // variant.
    runlog::vappend(files.runLog, files.logPrefix, format, args);
    va_end(args);
}

void writeLogNumber(FILE *f, double v)
{
    if (v >= 0) std::fprintf(f, " %4.4e   ", v);
    else std::fprintf(f, "%4.4e   ", v);
}

polygonSet isPolygonSet(int M, int cols)
{
    polygonSet set;
    set.M = M;
    set.cols = cols;
    set.vertices = isMatrix(M + 1, 2);
    set.unknowns = isMatrix(M + 1, cols);
    set.lengths = isVector(M);
    set.gains = isVector(M + 1);
    set.stepValues = isVector(M + 1);
    set.excludedEdges = isVectorInt(M + 2);
    return set;
}

void clearPolygonSet(polygonSet &set)
{
    // The row count must be the M + 1 of the allocation, so set.M may not change in between.
    if (set.vertices) clearMatrix(set.vertices, set.M + 1);
    if (set.unknowns) clearMatrix(set.unknowns, set.M + 1);
    std::free(set.lengths);
    std::free(set.gains);
    std::free(set.stepValues);
    std::free(set.excludedEdges);
    // Nulls the pointers and sizes, so that clearing the same set again releases nothing twice.
    set = polygonSet();
}

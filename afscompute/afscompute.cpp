// File literals, log helpers and polygon storage of the AFS computation.
#include "afscompute.h"

#include <cstdarg>
#include <cstdlib>

const programFiles afscomputeFiles = {
    "wrap/allg.txt",
    "wrap/AFScomputation.log",
    "%%",
    "wrap/AFS.txt",
};

void dummy() {}

void writeLogPrefix(FILE *f, const programFiles &files)
{
    for (const char *c = files.logPrefix; *c; ++c) {
        if (c[0] == '%' && c[1] == '%') ++c;
        std::fputc(*c, f);
    }
}

FILE *openRunLog(const programFiles &files)
{
    logfile = std::fopen(files.runLog, "a");
    return logfile;
}

void closeRunLog()
{
    if (logfile) std::fclose(logfile);
    logfile = nullptr;
}

void appendRunLog(const programFiles &files, const char *format, ...)
{
    if (!openRunLog(files)) return;
    writeLogPrefix(logfile, files);
    va_list args;
    va_start(args, format);
    std::vfprintf(logfile, format, args);
    va_end(args);
    closeRunLog();
}

void writeLogNumber(FILE *f, double v)
{
    if (v >= 0)
        std::fprintf(f, " %4.4e   ", v);
    else
        std::fprintf(f, "%4.4e   ", v);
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
    if (set.vertices) clearMatrix(set.vertices, set.M + 1);
    if (set.unknowns) clearMatrix(set.unknowns, set.M + 1);
    std::free(set.lengths);
    std::free(set.gains);
    std::free(set.stepValues);
    std::free(set.excludedEdges);
    set = polygonSet();
}

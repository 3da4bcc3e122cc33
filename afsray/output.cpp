// Run log, problem messages and the result files of afsray.
#include <cmath>
#include <cstdarg>
#include <cstdio>

#include "afsray.h"
#include "feasibility.h"
#include "inputchecks.h"
#include "runlog.h"

namespace afsray {

namespace {

// The nine numbers of a ray in wrap/AFS.txt: outer point, inner point and
// outer copy. A grid ray without an inner point has its outer point and six
// "inf" fields, a start ray without one its outer point and three.
void writeRayLine(FILE *f, const rayTables &tab, int r, bool startRay)
{
    // An infinite radius is the mark for "no inner point"; the inner and outerCopy rows are not
    // read in that case.
    const double *o = tab.outer[r];
    if (std::isinf(tab.radius[r])) {
        if (startRay) std::fprintf(f, "%15.15e %15.15e %15.15e inf inf inf\n", o[0], o[1], o[2]);
        else std::fprintf(f, "%15.15e %15.15e %15.15e inf inf inf inf inf inf\n", o[0], o[1], o[2]);
        return;
    }
    const double *i = tab.inner[r], *c = tab.outerCopy[r];
    std::fprintf(f, "%15.15e %15.15e %15.15e %15.15e %15.15e %15.15e %15.15e %15.15e %15.15e\n", o[0], o[1],
                 o[2], i[0], i[1], i[2], c[0], c[1], c[2]);
}

// Leaves a trailing space and no line end, so two calls put both sets of unknowns on one line. The
// caller finishes the line.
void writeFriendValues(FILE *f, const double *v)
{
    for (int i = 0; i < kUnknowns; ++i) std::fprintf(f, "%15.15e ", v[i]);
}

// The result file that would receive a value that is not a finite number;
// null when every value is one. The "inf" fields of a ray without an inner
// point are written as such and are not values of this kind.
const char *fileWithNonFiniteValue(const rayTables &tab, const startRayData &sr)
{
    using inputchecks::allFinite;
    bool afs = true, friends = true;
    for (int j = 0; j < kStartRays; ++j) {
        afs = afs && std::isfinite(sr.phi[j]) && std::isfinite(sr.theta[j]);
        // Only class 3 has its end points and unknowns written; writeResults puts zeros for the
        // other classes, so their arrays are not examined.
        if (sr.cls[j] == 3) {
            afs = afs && allFinite(sr.E1[j], 3) && allFinite(sr.E2[j], 3) && allFinite(sr.points[j], 3);
            friends = friends && allFinite(sr.F1[j], kUnknowns) && allFinite(sr.F2[j], kUnknowns);
        }
    }
    for (int r = 0; r < tab.count; ++r) {
        afs = afs && allFinite(tab.outer[r], 3);
        // Testing for infinity, rather than for "not finite", lets a NaN radius go on to the
        // checks of its points.
        if (!std::isinf(tab.radius[r]))
            afs = afs && allFinite(tab.inner[r], 3) && allFinite(tab.outerCopy[r], 3);
        // The unknowns are written for each ray, with or without an inner point, so they are
        // checked outside the radius test.
        friends =
            friends && allFinite(tab.innerFriends[r], kUnknowns) && allFinite(tab.outerFriends[r], kUnknowns);
    }
    // When both files would be affected, the result file is the one named.
    return !afs ? kResultFile : !friends ? kFriendFile : nullptr;
}

}  // namespace

// Writes the text without a prefix, as the progress table of the grid search needs it;
// appendLogLine differs only in passing kLogPrefix.
void appendRunLog(const char *format, ...)
{
    va_list ap;
    va_start(ap, format);
    runlog::vappend(kRunLog, nullptr, format, ap);
    va_end(ap);
}

void appendLogLine(const char *format, ...)
{
    va_list ap;
    va_start(ap, format);
    runlog::vappend(kRunLog, kLogPrefix, format, ap);
    va_end(ap);
}

// The message is formatted first and then handed on as a plain argument, so a percent sign in it
// is not read as a format. Text beyond 511 characters is cut off, and the buffer stays terminated.
void refuse(const char *format, ...)
{
    char text[512];
    va_list ap;
    va_start(ap, format);
    std::vsnprintf(text, sizeof text, format, ap);
    va_end(ap);
    runlog::fail(kWarningLog, "%% Warning: %s\n", text);
}

// Creates the run log, so it has to come before the lines that run and the search add to it.
void writeLogHeader(int mode, int k, int n, int s, int maxfcn, int rays, double fprec, double boundprec,
                    double epsC, double epsA)
{
    runlog::create(kRunLog);
    runlog::writeHeaderStart(logfile, kLogPrefix, mode, k, n, s);
    // The tolerances are shown with the sign turned: an epsC of -1e-12 appears as 1.00e-12.
    runlog::writeLine(logfile, kLogPrefix, " rel negative antries allowed in C:  %2.2e\n", -epsC);
    runlog::writeLine(logfile, kLogPrefix, " rel negative antries allowed in A:  %2.2e\n", -epsA);
    runlog::writeLine(logfile, kLogPrefix, " boundary precision:                 %2.2e\n", boundprec);
    runlog::writeLine(logfile, kLogPrefix, " stopping criteria:                  %2.2e\n", 0.001);
    // Shows what feasibility::bound makes of fprec, not the parameter as it was read.
    runlog::writeLine(logfile, kLogPrefix, " function precision:                 %2.2e\n",
                      feasibility::bound(fprec));
    runlog::writeLine(logfile, kLogPrefix, " maximal number of funcalls:  %d\n", maxfcn);
    runlog::writeLine(logfile, kLogPrefix, " selected number of rays:     %d\n", rays);
    runlog::close();
}

void writeResults(const rayProblem &P, const rayTables &tab, const startRayData &sr, const runCounters &cnt)
{
    const double pi = 3.14159265358979323846;
    const int base = P.m1 * P.m2;

    // Done before either file is opened for writing, so a bad value in the second file is found
    // before the first one is begun.
    if (const char *file = fileWithNonFiniteValue(tab, sr)) runlog::failNotFiniteResult(file, kWarningLog);
    tempfile = runlog::openOutput(kResultFile, "w");
    FILE *f = tempfile;
    std::fprintf(f, "%d %d %d %d %d %d %d %d %d\n", P.m1, P.m2, cnt.calls, cnt.successes, cnt.bisections,
                 sr.cls[0], sr.cls[1], sr.cls[2], sr.cls[3]);
    // The angles are written as fractional grid positions, with the mapping that classifyStartRay
    // uses. With m1=10 and m2=5, phi=0 gives 5 and theta=pi/2 gives 2.5.
    for (int j = 0; j < kStartRays; ++j)
        std::fprintf(f, "%e %e ", (sr.phi[j] + pi) * P.m1 / (2.0 * pi), sr.theta[j] * P.m2 / pi);
    std::fprintf(f, "%d \n", 0);
    for (int j = 0; j < kStartRays; ++j) {
        if (sr.cls[j] == 3) {
            const double *e1 = sr.E1[j], *e2 = sr.E2[j], *pt = sr.points[j];
            std::fprintf(f, "%e %e %e %e %e %e %e %e %e\n", e1[0], e1[1], e1[2], e2[0], e2[1], e2[2], pt[0],
                         pt[1], pt[2]);
        } else {
            // Nine zeros keep one line of nine fields per start ray, so the ray lines begin at the
            // same line number whatever the classes are.
            for (int i = 0; i < 9; ++i) std::fprintf(f, "%d ", 0);
            std::fprintf(f, "\n");
        }
    }
    // Rows from base on are start rays, which get the shorter form when they have no inner point.
    for (int r = 0; r < base + kStartRays; ++r) writeRayLine(f, tab, r, r >= base);
    runlog::closeOutput(tempfile, kResultFile);

    friendfile = runlog::openOutput(kFriendFile, "w");
    f = friendfile;
    // The layout follows the result file: one line per start ray first, then one line per ray in
    // table order, so ray r can be matched between the two files.
    for (int j = 0; j < kStartRays; ++j) {
        if (sr.cls[j] == 3) {
            writeFriendValues(f, sr.F1[j]);
            writeFriendValues(f, sr.F2[j]);
        } else {
            // As many zeros as the two sets of unknowns would fill, which keeps the field count of
            // the line.
            for (int i = 0; i < 2 * kUnknowns; ++i) std::fprintf(f, "%d ", 0);
        }
        std::fprintf(f, "\n");
    }
    for (int r = 0; r < base + kStartRays; ++r) {
        writeFriendValues(f, tab.innerFriends[r]);
        writeFriendValues(f, tab.outerFriends[r]);
        std::fprintf(f, "\n");
    }
    runlog::closeOutput(friendfile, kFriendFile);
}

}  // namespace afsray

// afsslice: the intersection of a four-component AFS with a plane, as
// polygons of points in space (outer bound, inner bound and their crossings,
// or one boundary polygon by inflation).
#include "SliceDriver.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include "Bounds.h"
#include "ParameterChecks.h"
#include "SliceBounds.h"
#include "SliceIsGood.h"
#include "einlesen.h"
#include "inputchecks.h"
#include "runlog.h"

namespace afsslice {

void einlesenMAT(int k, int n, int s, Matrix L, Matrix R, Vector plane, int mode)
{
    (void)mode;  // the same reading in every mode
    ::einlesenMAT(k, n, s, L, R);
    // The factors and the plane are all read before any of them is checked, so a missing file is
    // reported ahead of a non-finite entry.
    getVector("wrap/PLA.txt", 4, plane);
    ::requireFiniteFactors(k, n, s, L, R);
    inputchecks::requireFinite("wrap/PLA.txt", plane, 4);
}

namespace {

// Goes out through logText, which does no formatting, so both percent signs of the pair reach the
// log.
constexpr const char *kBoundColumnHeader =
    "%%  edges   select             x             y       funval         high     stopping"
    "     new area     fcls  bisec. \n";

// Appends text (printed as it stands) to the run log.
void logText(const std::string &text)
{
    appendRunLogText(sliceFiles, text);
}

// A run that cannot go on: the run log is created with the reasons, and the
// program ends with status 1.
[[noreturn]] void cancelRun(const std::string &lines)
{
    // Needed because a run can be cancelled before writeLogHeader has created the log. It is
    // closed again since fail is given the path, not an open file.
    runlog::create(sliceFiles.runLog);
    runlog::close();
    // The reasons go in as an argument, not as the format, so a percent sign in them is printed as
    // it stands.
    runlog::fail(sliceFiles.runLog, "%s", lines.c_str());
}

// Reasons why the parameters admit no run (empty when they are fine).
std::string parameterProblems(int k, int n, int s, int maxedges, const realParameters &reals)
{
    parameterRules rules;
    rules.minSize = 1;
    // The point test works on fixed 4 x 4 matrices and nine unknowns, so no other number of
    // components can run.
    rules.componentsValid = (s == kComponents);
    rules.componentsNote = ", it must be 4";
    rules.pointTests = 1;
    return ::parameterProblems(sliceFiles, rules, k, n, s, maxedges, reals);
}

void writeLogHeader(int mode, int k, int n, int s, int maxedges, int maxfuncalls, double funcprec,
                    double stopcrit, double boundprec, double negC, double negA, const double *plane,
                    const int *cfg, const double *T0out, const double *T0inn)
{
    // Starts the log of this run; the warnings and progress lines are appended later, so the
    // header has to be written before them.
    FILE *f = runlog::create(sliceFiles.runLog);
    writeRunHeader(f, sliceFiles, mode, k, n, s, maxedges, maxfuncalls, funcprec, stopcrit, boundprec, negC,
                   negA);
    writeLogPrefix(f, sliceFiles);
    std::fprintf(f, " plane:  %ex + %ey + %ez = %e\n", plane[0], plane[1], plane[2], plane[3]);
    writeLogPrefix(f, sliceFiles);
    std::fprintf(f, " planeconfiguration: %d %d %d\n", cfg[0], cfg[1], cfg[2]);
    writeLogPrefix(f, sliceFiles);
    // Two entries of each start are enough here, because reduceToFree has already moved the free
    // coordinates to the front.
    std::fprintf(f, " T0out: (%e %e), T0inn: (%e %e), \n", T0out[0], T0out[1], T0inn[0], T0inn[1]);
    runlog::close();
}

// Writes rows 0 .. count of the polygon in space to path (nothing for a
// negative count); a point that is not finite in space ends the run.
void writePointFile(const char *path, Matrix polygon, int count, const int *cfg, const double *plane)
{
    // With count = 3 the rows 0 to 3 are checked and written, four lines in all, the last one
    // closing the triangle. The check comes first so that a failing run leaves no partial file.
    requireFiniteResult(finiteSpaceRows(polygon, count, cfg, plane), path);
    tempfile = openOutputFile(path);
    writeSpaceRows(tempfile, polygon, count, cfg, plane);
    closeOutputFile(tempfile, path);
}

// Copy of the closed polygon rows 0 .. count in free coordinates and in
// space (at least one row each).
struct polygonCopies {
    Matrix free = nullptr, space = nullptr;
    int rows = 0;
};

polygonCopies copyPolygon(Matrix vertices, int count, const int *cfg, const double *plane)
{
    polygonCopies c;
    // count = 3 needs 4 rows. count = -1 would need none; one row is still allocated and the loop
    // below copies nothing into it.
    c.rows = imax(count + 1, 1);
    c.free = isMatrix(c.rows, 2);
    c.space = isMatrix(c.rows, 3);
    for (int i = 0; i <= count; ++i) {
        c.free[i][0] = vertices[i][0];
        c.free[i][1] = vertices[i][1];
        spacePoint(cfg, plane, vertices[i][0], vertices[i][1], c.space[i]);
    }
    return c;
}

void clearCopies(polygonCopies &c)
{
    clearMatrix(c.free, c.rows);
    clearMatrix(c.space, c.rows);
    c = polygonCopies();
}

// Everything a mode needs of the run.
struct sliceRun {
    int k, n, maxedges, maxfuncalls;
    double stopcrit, boundprec;
    int N, u;
    // The arrays and the polygon set are borrowed: run() allocates them and frees them after the
    // mode has returned.
    int *uiparm;
    double *urparm;
    Vector t, T0out, T0inn, plane;
    polygonSet *poly;
    runCounters counters;

    const int *cfg() const { return uiparm + kFirstFree; }
};

// Shared by modes 1 and 3. The polygon stays in the vertex rows 0 .. count of r.poly, where the
// next bound run will overwrite it.
int outerBound(sliceRun &r)
{
    logText("%%\n%% begin computation outer bounds.\n");
    logText(kBoundColumnHeader);
    polygonSet &p = *r.poly;
    const int count =
        OUTER_RUN(r.k, r.n, p.vertices, p.lengths, r.stopcrit, r.boundprec, r.maxedges, r.maxfuncalls, r.t,
                  r.T0out, &r.N, &r.u, r.uiparm, r.urparm, &r.counters.funcalls, p.unknowns, p.gains,
                  p.stepValues, &r.counters.bisections, p.excludedEdges, sliceFiles, sliceOperations);
    logText("%% Outer-bounds: done.\n");
    return count;
}

void mode1(sliceRun &r)
{
    const int count = outerBound(r);
    writePointFile("wrap/PunkteOut.txt", r.poly->vertices, count, r.cfg(), r.plane);
}

void mode3(sliceRun &r)
{
    polygonSet &p = *r.poly;
    const int nOut = outerBound(r);
    // The inner run below builds its polygon in the same p.vertices, so the outer one has to be
    // copied before it starts.
    polygonCopies outer = copyPolygon(p.vertices, nOut, r.cfg(), r.plane);
    writePointFile("wrap/PunkteOut.txt", outer.free, nOut, r.cfg(), r.plane);

    logText("%%\n%% begin computation inner bounds.\n");
    logText(kBoundColumnHeader);
    int noIntersection = 0;
    const int nInn =
        INNER_RUN(r.k, r.n, p.vertices, p.lengths, r.stopcrit, r.boundprec, r.maxedges, r.maxfuncalls, r.t,
                  r.T0inn, &r.N, &r.u, r.uiparm, r.urparm, &r.counters.funcalls, p.unknowns, p.gains,
                  p.stepValues, &r.counters.bisections, &noIntersection, p.excludedEdges);
    logText("%% Inner-bounds: done.\n");
    polygonCopies inner = copyPolygon(p.vertices, nInn, r.cfg(), r.plane);
    writePointFile("wrap/PunkteInn.txt", inner.free, nInn, r.cfg(), r.plane);

    // Taken after both bounds have run on the same counters: with maxfuncalls = 300, 299 calls
    // give 1 and 300 give -2.
    const int runFlag = (r.counters.funcalls < r.maxfuncalls) ? 1 : -2;
    const int fc = r.counters.funcalls, bis = r.counters.bisections;
    // One-row placeholders for the crossing arguments of the record writer in the two branches
    // that have no crossings to pass.
    VectorInt none = isVectorInt(1);
    Matrix noPoints = isMatrix(1, 3);
    // A bound run that finds no initial triangle returns 0 or -1. This is tested first, because
    // noIntersection is 0 in that case too and would lead on to the crossings.
    if (nOut < 1 || nInn < 1) {
        // A run without a polygon: there is nothing to cross.
        PRINTDREI(nOut, nInn, none, none, noPoints, outer.free, inner.free, fc, bis, -1, 1, runFlag,
                  sliceFiles);
    } else if (noIntersection == 1) {
        appendRunLog(sliceFiles, " Warning: There are no intersections between inner- and outer-bounds.\n");
        PRINTDREI(nOut, nInn, none, none, noPoints, outer.free, inner.free, fc, bis, 0, 1, runFlag,
                  sliceFiles);
    } else {
        SLICE_RESULT(outer.free, outer.space, nOut, inner.free, inner.space, nInn, fc, bis, runFlag);
    }
    clearMatrix(noPoints, 1);
    std::free(none);
    clearCopies(outer);
    clearCopies(inner);
}

// Inflates a single polygon from T0inn with the component test and writes it straight to the
// result file, with no copies and no crossings.
void mode4(sliceRun &r)
{
    polygonSet &p = *r.poly;
    Matrix V = p.vertices;
    logText("%\n% begin computation.\n");
    logText(kInflationColumnHeader);

    // The end flag comes from the run's own report here, not from comparing the call count with
    // its limit as in mode 3.
    int limitReached = 0;
    const int count =
        polygonRun(point_test::kComponent, 1, "Startvector", r.k, r.n, V, p.lengths, r.stopcrit, r.boundprec,
                   r.maxedges, r.maxfuncalls, r.t, r.T0inn, &r.N, &r.u, r.uiparm, r.urparm,
                   &r.counters.funcalls, p.unknowns, p.gains, p.stepValues, &r.counters.bisections,
                   p.excludedEdges, sliceMode4Files, sliceOperations, &limitReached);
    const int endFlag = limitReached ? -2 : 1;

    requireFiniteResult(finiteSpaceRows(V, count, r.cfg(), r.plane), sliceFiles.resultFile);
    tempfile = openOutputFile(sliceFiles.resultFile);
    std::fprintf(tempfile, "%d %d %d\n", 1, endFlag, r.counters.funcalls);
    writeSpaceRows(tempfile, V, count, r.cfg(), r.plane);
    closeOutputFile(tempfile, sliceFiles.resultFile);
}

}  // namespace

// The steps depend on each other: checked parameters give the array sizes, the plane gives the
// free coordinates, and the log header has to exist before the warnings and the mode's output. A
// wrong mode also returns 0; a cancelled run ends inside cancelRun and does not reach the
// clean-up.
int run(int argc, char **argv)
{
    int mode = 0;
    // %i also takes octal and hexadecimal forms, so "0x4" means mode 4, and it ignores what
    // follows the number. Mode 2 is refused.
    if (argc < 2 || std::sscanf(argv[1], "%i", &mode) != 1 || (mode != 1 && mode != 3 && mode != 4)) {
        std::printf("Problem: There is no correct mode.\n");
        return 0;
    }
    const std::clock_t start = std::clock();
    std::srand(static_cast<unsigned>(std::time(nullptr)));

    int k = 0, n = 0, s = 0, maxedges = 3, maxfuncalls = 300;
    double funcprec = 1e-10, stopcrit = 1e-3, boundprec = 1e-3, negC = -1e-12, negA = -1e-12;
    einlesen(sliceFiles, &k, &n, &s, &maxedges, &maxfuncalls, &funcprec, &stopcrit, &boundprec, &negC, &negA,
             mode);
    // Kept because the log does not exist yet; the warning further down needs the value as it was
    // read.
    const int edgesRead = maxedges;
    if (maxedges <= 2) maxedges = 3;

    // Has to pass before anything is allocated, since k, n, s and maxedges set the array sizes.
    const std::string problems =
        parameterProblems(k, n, s, maxedges, realParameters{funcprec, stopcrit, boundprec, negC, negA});
    if (!problems.empty()) cancelRun(problems);

    const int u = kUnknowns;
    // Length of the residual vector of optimMS: 4k for C, 3n for rows 1 to 3 of A and 16 for S T -
    // I. With k = 10 and n = 20 this is 4 * 14 + 3 * 20 = 116.
    const int N = s * (s + k) + (s - 1) * n;
    const int LIV = nl2::livSize(u);
    const int LV = nl2::lvSize(N, u);

    VectorInt uiparm = isVectorInt(kUiparmCount);
    // Entries taken by both factors, and so the offset of the scalars behind them in urparm: k =
    // 10 and n = 20 give 120.
    const int J = (k + n) * s;
    Vector urparm = isVector(J + kScalarCount);
    Matrix L = isMatrix(k, s);
    Matrix R = isMatrix(s, n);
    Matrix T = isMatrix(s, s);
    Vector t = isVector(u);
    Vector plane = isVector(4);
    Vector T0out = isVector(3);
    Vector T0inn = isVector(3);
    getVector("wrap/T0out.txt", 3, T0out);
    getVector("wrap/T0inn.txt", 3, T0inn);
    einlesenMAT(k, n, s, L, R, plane, mode);
    polygonSet poly = isPolygonSet(maxedges, u);

    ::packPointTestSettings(uiparm, k, n, LIV, LV, mode, s);
    const int negligible = negligibleDependent(plane);
    // The coefficient is saved before it is zeroed, as the warning about it can only be logged
    // once the header is written.
    const double givenCoefficient = (negligible >= 0) ? plane[negligible] : 0.0;
    // Zeroed ahead of planeConfiguration and of the copy into urparm, so the configuration and the
    // point tests work on the same plane.
    if (negligible >= 0) plane[negligible] = 0.0;
    if (!planeConfiguration(plane, uiparm + kFirstFree)) {
        cancelRun(formatted("%s Warning: The plane %ex + %ey + %ez = %e is not valid.\n",
                            sliceFiles.logPrefix, plane[0], plane[1], plane[2], plane[3]));
    } else {
        // Works in place: the starts are read as three coordinates in space, and from here on
        // their first two entries count.
        reduceToFree(uiparm + kFirstFree, T0out);
        reduceToFree(uiparm + kFirstFree, T0inn);
        // The outer bound starts from T0out, the inner bound and mode 4 from
        // T0inn, each in its two free coordinates.
        if (mode != 4) inputchecks::requireFinite("wrap/T0out.txt", T0out, 2);
        // A start is checked only in the modes that use it, so a bad T0inn does not stop mode 1.
        if (mode != 1) inputchecks::requireFinite("wrap/T0inn.txt", T0inn, 2);
        ::packFactors(k, n, s, L, R, urparm);
        urparm[J + kNegC] = negC;
        urparm[J + kNegA] = negA;
        urparm[J + kFuncprec] = funcprec;
        for (int i = 0; i < 4; ++i) urparm[J + kPlaneA + i] = plane[i];

        writeLogHeader(mode, k, n, s, maxedges, maxfuncalls, funcprec, stopcrit, boundprec, negC, negA, plane,
                       uiparm + kFirstFree, T0out, T0inn);
        if (edgesRead <= 2)
            appendRunLog(sliceFiles, " Warning: Value for max edges is set from %d to 3.\n", edgesRead);
        if (negligible >= 0)
            appendRunLog(
                sliceFiles,
                " Warning: The coefficient %e of %c is negligible beside the largest one and is taken as "
                "0.\n",
                givenCoefficient, "xyz"[negligible]);

        getMatrix("wrap/InitTPLA.txt", s, s, T);
        // Rows 1 to 3 give the start unknowns; row 0 and the ones are not used.
        for (int i = 1; i < s; ++i) inputchecks::requireFinite("wrap/InitTPLA.txt", T[i] + 1, s - 1);
        // Fills t column by column, the order in which optimMS rebuilds T: t[0..2] come from
        // column 1, t[3..5] from column 2, t[6..8] from column 3.
        for (int c = 1, m = 0; c < s; ++c)
            for (int i = 1; i < s; ++i) t[m++] = T[i][c];

        // The values are matched to the members by position, so a change in the order of sliceRun
        // has to be repeated here.
        sliceRun run{k,      n,      maxedges, maxfuncalls, stopcrit, boundprec, N,     u,
                     uiparm, urparm, t,        T0out,       T0inn,    plane,     &poly, runCounters()};
        // The mode was limited to 1, 3 and 4 at the start, so the last branch means mode 4.
        if (mode == 1) mode1(run);
        else if (mode == 3) mode3(run);
        else mode4(run);
        ::writeTimingRecord("wrap/timPLA.txt", start);
    }

    clearPolygonSet(poly);
    std::free(T0inn);
    std::free(T0out);
    std::free(plane);
    std::free(t);
    // The row counts have to be those of the allocation: s for T and R, k for L.
    clearMatrix(T, s);
    clearMatrix(R, s);
    clearMatrix(L, k);
    std::free(urparm);
    std::free(uiparm);
    return 0;
}

}  // namespace afsslice

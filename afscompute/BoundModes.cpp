/*
 * Runs the outer and inner bound computations chosen by mode and writes their polygons, counters
 * and combined result to text files. Both runs work in the same polygonSet, so in mode 3 the first
 * polygon has to be copied before the second run starts. The copies are then searched for
 * crossings, and the number found decides which result writer is called. Output goes through the
 * shared handle tempfile, which is closed before it is opened for the next file.
 */
#include "BoundModes.h"

#include <cmath>
#include <cstdlib>
#include <limits>

#include "inputchecks.h"

using bounds_detail::writeHeader;
using bounds_detail::writeRows;

// Evaluates R0 + x R1 + y R2 for n consecutive rows of three, starting at urparm + 3 k, and
// returns the smallest value divided by the largest. Values -0.02, 0.5 and 1 give -0.02. With n =
// 0 the start values remain and the result is NaN.
double afscomputeFirstRowRatio(const double *vertex, int k, int n, const int *, const double *urparm)
{
    const double *R = urparm + 3 * k;
    double lo = std::numeric_limits<double>::infinity(), hi = -lo;
    for (int j = 0; j < n; ++j) {
        const double a = R[3 * j] + vertex[0] * R[3 * j + 1] + vertex[1] * R[3 * j + 2];
        lo = doubmin(lo, a);
        hi = doubmax(hi, a);
    }
    return lo / hi;
}

// The polygon is stored closed, so count edges mean count + 1 rows, and the step values run to the
// same index. The finiteness checks come before the file concerned is opened. A type other than
// the two known ones writes nothing.
void PRINTER(Matrix vertices, int count, Vector stepValues, int funcalls, int bisections, int type)
{
    if (type != point_test::kOuter && type != point_test::kInner) return;
    const bool outer = (type == point_test::kOuter);
    const char *points = outer ? "wrap/PunkteOut.txt" : "wrap/PunkteInn.txt";
    requireFiniteResult(inputchecks::allFinite(vertices, count + 1, 2), points);
    tempfile = openOutputFile(points);
    for (int i = 0; i <= count; ++i)
        std::fprintf(tempfile, "%15.15e %15.15e\n", vertices[i][0], vertices[i][1]);
    closeOutputFile(tempfile, points);

    const char *steps = outer ? "wrap/GewinnOut.txt" : "wrap/GewinnInn.txt";
    requireFiniteResult(inputchecks::allFinite(stepValues, count + 1), steps);
    tempfile = openOutputFile(steps);
    for (int i = 0; i <= count; ++i) std::fprintf(tempfile, "%e\n", stepValues[i]);
    closeOutputFile(tempfile, steps);

    const char *calls = outer ? "wrap/FunCallsOut.txt" : "wrap/FunCallsInn.txt";
    tempfile = openOutputFile(calls);
    std::fprintf(tempfile, "%d\n%d\n", funcalls, bisections);
    closeOutputFile(tempfile, calls);
}

// The result file holds the header first, then one count line per piece, then the pieces in the
// same order, so a reader learns each length before the points arrive.
void PRINTNSEG(int nOut, int nInn, VectorInt innerEdges, VectorInt outerEdges, Matrix crossings,
               Matrix outerCopy, Matrix innerCopy, int funcalls, int bisections, int firstHeader, int endFlag,
               int segments, const programFiles &files)
{
    requireFiniteResult(bounds_detail::finitePieces(segments, 2, nOut, innerEdges, outerEdges, crossings,
                                                    outerCopy, innerCopy),
                        files.resultFile);
    tempfile = openOutputFile(files.resultFile);
    writeHeader(tempfile, firstHeader, endFlag, segments, 0, 0, 0, funcalls, bisections, nOut, nInn);
    for (int p = 0; p < segments; ++p)
        std::fprintf(tempfile, "%d %d\n", pieceCount(p, innerEdges, outerEdges), 0);
    for (int p = 0; p < segments; ++p)
        bounds_detail::writePiece(tempfile, p, nOut, innerEdges, outerEdges, crossings, outerCopy, innerCopy);
    closeOutputFile(tempfile, files.resultFile);
}

namespace {

// Copy of the closed polygon rows 0..count (at least one row allocated).
Matrix polygonCopy(Matrix vertices, int count)
{
    // With count = -1 a single row is allocated and none is filled. Whoever frees the copy must
    // pass the same row number, imax(count + 1, 1).
    Matrix c = isMatrix(imax(count + 1, 1), 2);
    for (int i = 0; i <= count; ++i) {
        c[i][0] = vertices[i][0];
        c[i][1] = vertices[i][1];
    }
    return c;
}

// Writes the count + 1 rows of a closed polygon, without the step and call files that PRINTER
// adds.
void writePointFile(const char *path, Matrix polygon, int count)
{
    requireFiniteResult(inputchecks::allFinite(polygon, count + 1, 2), path);
    tempfile = openOutputFile(path);
    writeRows(tempfile, polygon, count + 1);
    closeOutputFile(tempfile, path);
}

}  // namespace

// Finds the crossings of the two polygons, moves them into plain arrays and picks the writer by
// their number nc. Two crossings bound one piece, so nc / 2 is the number of pieces passed on in
// the general case.
void CROSSING_RESULT(Matrix outerCopy, int nOut, Matrix innerCopy, int nInn, int funcalls, int bisections,
                     int endFlag, const programFiles &files)
{
    // Crossing store: grows to what the two polygons give.
    crossingSet c = computeCrossings(outerCopy, nOut, innerCopy, nInn);
    const int nc = c.size();
    if (nc > 5) pairCrossings(c, innerCopy, nOut);
    // The arrays have at least one element even when there are no crossings, and the value is kept
    // because clearMatrix needs the same row count at the end.
    const int capacity = imax(imax(nOut, nInn), imax(nc, 1));
    Matrix crossings = isMatrix(capacity, 2);
    VectorInt outerEdges = isVectorInt(capacity);
    VectorInt innerEdges = isVectorInt(capacity);
    for (int i = 0; i < nc; ++i) {
        crossings[i][0] = c.x[static_cast<std::size_t>(i)];
        crossings[i][1] = c.y[static_cast<std::size_t>(i)];
        outerEdges[i] = c.outerEdge[static_cast<std::size_t>(i)];
        innerEdges[i] = c.innerEdge[static_cast<std::size_t>(i)];
    }

    // Up to five crossings cannot bound three pieces. The points found are logged, and the result
    // is still written, with -1 in the place where the three-piece case passes 1.
    if (nc <= 5) {
        openRunLog(files);
        writeLogPrefix(logfile, files);
        std::fprintf(logfile, " Warning: The number of intersection points (%d) is less than 6:\n", nc);
        writeLogPrefix(logfile, files);
        for (int i = 0; i < nc; ++i) std::fprintf(logfile, "   (%f, %f)", crossings[i][0], crossings[i][1]);
        std::fprintf(logfile, "\n");
        closeRunLog();
        PRINTDREI(nOut, nInn, innerEdges, outerEdges, crossings, outerCopy, innerCopy, funcalls, bisections,
                  -1, 1, endFlag, files);
    } else if (nc / 2 == 3) {
        // Integer division brings both 6 and 7 crossings here; the odd test below therefore sees
        // 9, 11 and so on, and the general writer gets 8, 10 and so on, for example 4 pieces for 8
        // crossings.
        PRINTDREI(nOut, nInn, innerEdges, outerEdges, crossings, outerCopy, innerCopy, funcalls, bisections,
                  1, 1, endFlag, files);
    } else if (nc % 2 != 0) {
        PRINTDREI(nOut, nInn, innerEdges, outerEdges, crossings, outerCopy, innerCopy, funcalls, bisections,
                  -1, 1, endFlag, files);
    } else {
        PRINTNSEG(nOut, nInn, innerEdges, outerEdges, crossings, outerCopy, innerCopy, funcalls, bisections,
                  1, endFlag, nc / 2, files);
    }

    clearMatrix(crossings, capacity);
    std::free(outerEdges);
    std::free(innerEdges);
}

// Mode 1 computes the outer polygon, mode 2 the inner one, mode 3 both with their crossings;
// another mode does nothing. The lambdas wrap each run in its log lines and return the index of
// the last polygon row, while vertices, gains and step values land in poly.
void BOUND_MODES(int mode, int k, int n, polygonSet &poly, double stopcrit, double boundprec, int maxedges,
                 int maxfuncalls, Vector t, Vector startPoint, int *N, int *p, int *uiparm, double *urparm,
                 runCounters &counters, const programFiles &files, const pointOperations &ops)
{
    // Both runs receive these pointers, so the counts in counters are the ones that reach the
    // output files and the limit test.
    int *fc = &counters.funcalls, *bis = &counters.bisections;

    auto outer = [&]() {
        appendRunLogText(files, "%\n% begin computation outer bounds.\n");
        appendRunLogText(files, kInflationColumnHeader);
        const int c = OUTER_RUN(k, n, poly.vertices, poly.lengths, stopcrit, boundprec, maxedges, maxfuncalls,
                                t, startPoint, N, p, uiparm, urparm, fc, poly.unknowns, poly.gains,
                                poly.stepValues, bis, poly.excludedEdges, files, ops);
        appendRunLogText(files, "% Outer-bounds: done.\n");
        return c;
    };
    auto inner = [&](int *noIntersection) {
        appendRunLogText(files, "%\n% begin computation inner bounds.\n");
        appendRunLogText(files, kInflationColumnHeader);
        const int c = INNER_RUN(k, n, poly.vertices, poly.lengths, stopcrit, boundprec, maxedges, maxfuncalls,
                                t, startPoint, N, p, uiparm, urparm, fc, poly.unknowns, poly.gains,
                                poly.stepValues, bis, noIntersection, poly.excludedEdges, files, ops);
        appendRunLogText(files, "% Inner-bounds: done.\n");
        return c;
    };

    if (mode == 1) {
        const int count = outer();
        PRINTER(poly.vertices, count, poly.stepValues, *fc, *bis, point_test::kOuter);
        return;
    }
    if (mode == 2) {
        int noIntersection = 0;
        const int count = inner(&noIntersection);
        PRINTER(poly.vertices, count, poly.stepValues, *fc, *bis, point_test::kInner);
        return;
    }
    if (mode != 3) return;

    const int nOut = outer();
    // The inner run writes into poly.vertices as well, so the outer polygon must be copied before
    // inner() is called. Its point file is written at this stage too, before the second
    // computation begins.
    Matrix outerCopy = polygonCopy(poly.vertices, nOut);
    writePointFile("wrap/PunkteOut.txt", outerCopy, nOut);

    int noIntersection = 0;
    const int nInn = inner(&noIntersection);
    Matrix innerCopy = polygonCopy(poly.vertices, nInn);
    writePointFile("wrap/PunkteInn.txt", innerCopy, nInn);

    // Can be set only after both runs, since it compares the call count they leave behind with the
    // limit: reaching maxfuncalls exactly already gives -2.
    const int endFlag = (*fc < maxfuncalls) ? 1 : -2;

    // Tested before the intersection flag, so a missing polygon is reported with -1 even if the
    // inner run also signalled no intersection. The one-element arrays stand in for crossings,
    // since the writer takes these arguments in each case.
    if (nOut < 1 || nInn < 1) {
        // A run without a polygon: no crossings to look for.
        VectorInt none = isVectorInt(1);
        Matrix noPoints = isMatrix(1, 2);
        PRINTDREI(nOut, nInn, none, none, noPoints, outerCopy, innerCopy, *fc, *bis, -1, 1, endFlag, files);
        clearMatrix(noPoints, 1);
        std::free(none);
    } else if (noIntersection == 1) {
        // The inner run has already established that the polygons do not meet, so the crossing
        // search is skipped and 0 is passed instead of -1.
        appendRunLog(files, " Warning: There are no intersections between inner- and outer-bounds.\n");
        VectorInt none = isVectorInt(1);
        Matrix noPoints = isMatrix(1, 2);
        PRINTDREI(nOut, nInn, none, none, noPoints, outerCopy, innerCopy, *fc, *bis, 0, 1, endFlag, files);
        clearMatrix(noPoints, 1);
        std::free(none);
    } else {
        CROSSING_RESULT(outerCopy, nOut, innerCopy, nInn, *fc, *bis, endFlag, files);
    }

    // The row counts repeat the allocation rule of polygonCopy, including its minimum of one row
    // for an empty polygon.
    clearMatrix(outerCopy, imax(nOut + 1, 1));
    clearMatrix(innerCopy, imax(nInn + 1, 1));
}

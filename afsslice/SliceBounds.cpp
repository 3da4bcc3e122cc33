/*
 * Starts the inner-bound run and turns the outer and inner polygons of a slice into the result
 * record. SLICE_RESULT finds the crossings in free coordinates, places them in space through
 * crossingInSpace and picks a record writer by whether their number is even. PRINTNSEG writes the
 * even case through the global tempfile, which has to be open while the points are walked. The
 * outer polygon has to be closed, since an edge is read as two neighbouring rows.
 */
#include "SliceBounds.h"

#include <cstdio>
#include <cstdlib>

#include "Bounds.h"
#include "SliceIsGood.h"

namespace afsslice {

double firstRowRatio(const double *vertex, int k, int n, const int *uiparm, const double *urparm)
{
    const int *cfg = uiparm + kFirstFree;
    const double *plane = urparm + scalarOffset(k, n) + kPlaneA;
    double P[3], lo, hi;
    spacePoint(cfg, plane, vertex[0], vertex[1], P);
    // R starts behind the k rows of four entries of L, hence the offset 4 * k. Row entries 0.5, 2
    // and 4 give lo = 0.5, hi = 4 and the ratio 0.125.
    detail::firstRowExtremes(P, n, urparm + 4 * k, &lo, &hi);
    return lo / hi;
}

int INNER_RUN(int k, int n, Matrix vertices, Vector lengths, double stopcrit, double boundprec, int maxedges,
              int maxfuncalls, Vector t, Vector startPoint, int *N, int *u, int *uiparm, double *urparm,
              int *funcalls, Matrix unknowns, Vector gains, Vector stepValues, int *bisections,
              int *noIntersection, VectorInt excludedEdges, const pointOperations &ops)
{
    return ::INNER_RUN(k, n, vertices, lengths, stopcrit, boundprec, maxedges, maxfuncalls, t, startPoint, N,
                       u, uiparm, urparm, funcalls, unknowns, gains, stepValues, bisections, noIntersection,
                       excludedEdges, *ops.files, ops);
}

namespace {

void writeSpacePoint(FILE *f, const double *P)
{
    std::fprintf(f, "%15.15e %15.15e %15.15e\n", P[0], P[1], P[2]);
}

}  // namespace

void PRINTNSEG(int nOut, int nInn, VectorInt innerEdges, VectorInt outerEdges, Matrix crossings,
               Matrix outerPolygon, Matrix innerPolygon, int funcalls, int bisections, int lead, int runFlag,
               int nseg)
{
    // Comes before the file is opened, so a point that is not finite ends the run without a
    // half-written record.
    requireFiniteResult(bounds_detail::finitePieces(nseg, 3, nOut, innerEdges, outerEdges, crossings,
                                                    outerPolygon, innerPolygon),
                        sliceFiles.resultFile);
    tempfile = openOutputFile(sliceFiles.resultFile);
    std::fprintf(tempfile, "%d %d %d\n%d %d %d\n%d %d %d\n", lead, runFlag, nseg, funcalls, bisections, nOut,
                 nInn, 0, 0);
    for (int g = 0; g < nseg; ++g)
        std::fprintf(tempfile, "%d %d %d\n", pieceCount(g, innerEdges, outerEdges), 0, 0);
    for (int g = 0; g < nseg; ++g)
        walkPiece(g, nOut, innerEdges, outerEdges, crossings, outerPolygon, innerPolygon,
                  [](const double *P) { writeSpacePoint(tempfile, P); });
    closeOutputFile(tempfile, sliceFiles.resultFile);
}

void crossingInSpace(const crossingSet &c, int i, Matrix outerSpace, int nOut, double P[3])
{
    const int e = c.outerEdge[static_cast<std::size_t>(i)];
    // An edge index can run past nOut: with nOut = 5, index 7 means edge 2, between rows 2 and 3.
    // Edge nOut - 1 ends in the closing row nOut.
    const int q = e >= nOut ? e - nOut : e;
    const double lambda = c.tau[static_cast<std::size_t>(i)];
    const double *As = outerSpace[q], *Bs = outerSpace[q + 1];
    // lambda is the weight of the edge's first vertex: 1 gives As, 0 gives Bs, and 0.25 lies three
    // quarters of the way to Bs.
    for (int m = 0; m < 3; ++m) P[m] = lambda * As[m] + (1 - lambda) * Bs[m];
}

int SLICE_RESULT(Matrix outerFree, Matrix outerSpace, int nOut, Matrix innerFree, Matrix innerSpace, int nInn,
                 int funcalls, int bisections, int runFlag)
{
    crossingSet c = computeCrossings(outerFree, nOut, innerFree, nInn);
    const int j = c.size();

    // A small number is only reported; the record below is still written, for j = 4 with two
    // segments.
    if (j < 6) {
        openRunLog(sliceFiles);
        writeLogPrefix(logfile, sliceFiles);
        std::fprintf(logfile, " Warning: The number of intersection points (%d) is less than 6:\n", j);
        writeLogPrefix(logfile, sliceFiles);
        for (int i = 0; i < j; ++i) {
            double P[3];
            crossingInSpace(c, i, outerSpace, nOut, P);
            std::fprintf(logfile, "   (%f, %f, %f)", P[0], P[1], P[2]);
        }
        std::fprintf(logfile, "\n");
        closeRunLog();
    }

    // Has to come before the copies below, because the segment writer takes crossings 2g and 2g +
    // 1 as the two ends of segment g.
    pairCrossings(c, innerFree, nOut);

    // Crossing store of the writers (at least one row), the points in space.
    const int rows = imax(j, 1);
    Matrix points = isMatrix(rows, 3);
    VectorInt outerEdges = isVectorInt(rows);
    VectorInt innerEdges = isVectorInt(rows);
    for (int i = 0; i < j; ++i) {
        crossingInSpace(c, i, outerSpace, nOut, points[i]);
        outerEdges[i] = c.outerEdge[static_cast<std::size_t>(i)];
        innerEdges[i] = c.innerEdge[static_cast<std::size_t>(i)];
    }

    // Eight crossings make 4 segments; j = 0 also counts as even and leaves a header with nseg = 0
    // and no points.
    if (j % 2 == 0)
        PRINTNSEG(nOut, nInn, innerEdges, outerEdges, points, outerSpace, innerSpace, funcalls, bisections, 1,
                  runFlag, j / 2);
    else
        PRINTDREI(nOut, nInn, innerEdges, outerEdges, points, outerFree, innerFree, funcalls, bisections, -1,
                  1, runFlag, sliceFiles);

    clearMatrix(points, rows);
    std::free(outerEdges);
    std::free(innerEdges);
    return j;
}

}  // namespace afsslice

// The slice's entries to the shared bound runs and crossings: its
// inner-bound run and vertex ratio, the crossings in space, the segment
// writer and the mode-3 result.
#pragma once

#include "Bounds.h"
#include "afsslice.h"

namespace afsslice {

// Ratio of the smallest to the largest entry of the first row of A at the
// point of the plane with free coordinates vertex[0], vertex[1] (the vertex
// ratio of this program's point operations).
double firstRowRatio(const double *vertex, int k, int n, const int *uiparm, const double *urparm);

// Inner bound (point-test type 2) around startPoint (free coordinates): the
// shared inner-bound run on this program's run log, its unknowns (first four
// of nine) to wrap/AFScor2.txt in build order, the polygon rotated to start
// at its vertex of smallest first-row ratio of A and reversed.
// *noIntersection = 1 when every vertex passes the outer-bound ratio test.
// excludedEdges is emptied first. When no initial triangle is found the run
// logs a warning and returns the start's info value (0 or -1); nothing is
// inflated, wrap/AFScor2.txt is empty and *noIntersection is 0.
int INNER_RUN(int k, int n, Matrix vertices, Vector lengths, double stopcrit, double boundprec, int maxedges,
              int maxfuncalls, Vector t, Vector startPoint, int *N, int *u, int *uiparm, double *urparm,
              int *funcalls, Matrix unknowns, Vector gains, Vector stepValues, int *bisections,
              int *noIntersection, VectorInt excludedEdges, const pointOperations &ops = sliceOperations);

// Segment record of wrap/AFSslice.txt: header (lead, runFlag, nseg),
// (funcalls, bisections, nOut), (nInn, 0, 0); one line (L_g, 0, 0) per
// segment; then the points of each segment in space: crossing 2g, inner
// vertices inner(2g)+1 .. inner(2g+1), crossing 2g+1, outer vertices
// outer(2g+1)+1 .. outer(2g) (h >= nOut meaning h - nOut), crossing 2g.
// crossings: points in space (3 columns); the polygons in space, closed.
void PRINTNSEG(int nOut, int nInn, VectorInt innerEdges, VectorInt outerEdges, Matrix crossings,
               Matrix outerPolygon, Matrix innerPolygon, int funcalls, int bisections, int lead, int runFlag,
               int nseg);

// The point in space of crossing i (shared computeCrossings on the
// polygons in free coordinates, paired or not): its place on its outer edge
// taken on the outer polygon in space (closed, nOut + 1 rows).
void crossingInSpace(const crossingSet &c, int i, Matrix outerSpace, int nOut, double P[3]);

// Mode-3 result when the inner polygon leaves the outer bound: the
// crossings, the warning with their list when there are fewer than 6, and
// the record their number selects: an even number gives the segment record,
// an odd number the code -3 record of both polygons in free coordinates.
// Returns the number of crossings.
int SLICE_RESULT(Matrix outerFree, Matrix outerSpace, int nOut, Matrix innerFree, Matrix innerSpace, int nInn,
                 int funcalls, int bisections, int runFlag);

}  // namespace afsslice

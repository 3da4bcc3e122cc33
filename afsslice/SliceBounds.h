// Inner-bound run of the slice, the crossings of the inner and the outer
// polygon, and the segment writer of the mode-3 result.
#pragma once

#include <vector>

#include "afsslice.h"

namespace afsslice {

// Inner bound (point-test type 2) around startPoint (free coordinates): the
// initial triangle, inflation until the stopping measure, the function-call
// limit or the vertex limit, the polygon closed; its unknowns (first four of
// nine) to wrap/AFScor2.txt in build order; then the polygon rotated to start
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

// Crossings of the closed inner polygon with the closed outer polygon, both
// in free coordinates, numbered by inner edge and within one inner edge by
// outer edge. Parallel edges (|det| <= 1e-10) and crossings within 1e-15 of
// a vertex are not counted.
struct sliceCrossings {
    std::vector<double> free;  // 2 per crossing
    std::vector<double> space;  // 3 per crossing
    std::vector<int> outerEdge, innerEdge;
    int size() const { return static_cast<int>(outerEdge.size()); }
};
sliceCrossings computeCrossings(Matrix outerFree, int nOut, Matrix innerFree, int nInn, Matrix outerSpace);

// Pairs (0, 1), (2, 3), ...: two crossings of one inner edge are put
// nearer-first along it (squared distance from the edge's start vertex);
// then the first's outer edge gains nOut when it is below the second's.
void pairCrossings(sliceCrossings &c, Matrix innerFree, int nOut);

// Mode-3 result when the inner polygon leaves the outer bound: the
// crossings, the warning with their list when there are fewer than 6, and
// the record their number selects: an even number gives the segment record,
// an odd number the code -3 record of both polygons in free coordinates.
// Returns the number of crossings.
int SLICE_RESULT(Matrix outerFree, Matrix outerSpace, int nOut, Matrix innerFree, Matrix innerSpace, int nInn,
                 int funcalls, int bisections, int runFlag);

}  // namespace afsslice

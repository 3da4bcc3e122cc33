// Bound runs of the three-component computation (outer and inner bound by
// polygon inflation), the crossings of the two polygons and the writers of
// their result files.
#pragma once

#include <vector>

#include "afscompute.h"

// Inflation from the initial triangle in rows 0..2: steps of ops.NewPoint
// until the stopping measure (state 1), the function-call limit (state -2,
// *limitReached = 1, warning) or the vertex limit (warning) ends it; at most
// maxedges - 3 steps. Returns the vertex count; the polygon is not closed.
int inflatePolygon(int k, int n, Matrix vertices, Vector lengths, double stopcrit,
                   double boundprec, int maxedges, int maxfuncalls, Vector t, int *N, int *p,
                   int *uiparm, double *urparm, int *funcalls, Matrix unknowns, Vector gains,
                   Vector stepValues, int *bisections, VectorInt excludedEdges,
                   const programFiles &files, const pointOperations &ops, int *limitReached);

// Outer bound (point-test type 1) around startPoint: initial triangle, then
// inflation steps until the stopping measure, the function-call limit or
// the vertex limit ends the run. The polygon is left closed (row count =
// row 0); the vertices' unknowns go to wrap/AFScor1.txt. Returns the vertex
// count, or the start's info value (0 or -1) when no triangle was found.
// excludedEdges is emptied first.
int OUTER_RUN(int k, int n, Matrix vertices, Vector lengths, double stopcrit, double boundprec,
              int maxedges, int maxfuncalls, Vector t, Vector startPoint, int *N, int *p,
              int *uiparm, double *urparm, int *funcalls, Matrix unknowns, Vector gains,
              Vector stepValues, int *bisections, VectorInt excludedEdges,
              const programFiles &files, const pointOperations &ops);

// Inner bound (type 2): the run of OUTER_RUN, its unknowns to
// wrap/AFScor2.txt in build order, then the polygon rotated to start at the
// vertex of smallest A-row ratio and reversed. noIntersection = 1 when every
// vertex lies inside the outer bound.
int INNER_RUN(int k, int n, Matrix vertices, Vector lengths, double stopcrit, double boundprec,
              int maxedges, int maxfuncalls, Vector t, Vector startPoint, int *N, int *p,
              int *uiparm, double *urparm, int *funcalls, Matrix unknowns, Vector gains,
              Vector stepValues, int *bisections, int *noIntersection,
              VectorInt excludedEdges, const programFiles &files,
              const pointOperations &ops);

// Outer-bound files (type 1: wrap/PunkteOut.txt, wrap/GewinnOut.txt,
// wrap/FunCallsOut.txt) or inner-bound files (type 2, "Inn"); other types
// write nothing.
void PRINTER(Matrix vertices, int count, Vector stepValues, int funcalls, int bisections,
             int type);

// Result file with case 0 (code 1: outer polygon with the inner one as a
// hole), -1 (code -3) or 1 (code 3: three pieces between the crossings).
void PRINTDREI(int nOut, int nInn, VectorInt innerEdges, VectorInt outerEdges,
               Matrix crossings, Matrix outerCopy, Matrix innerCopy, int funcalls,
               int bisections, int kase, int firstHeader, int endFlag,
               const programFiles &files);

// Result file with one piece per crossing pair (code = segments).
void PRINTNSEG(int nOut, int nInn, VectorInt innerEdges, VectorInt outerEdges,
               Matrix crossings, Matrix outerCopy, Matrix innerCopy, int funcalls,
               int bisections, int firstHeader, int endFlag, int segments,
               const programFiles &files);

// Crossings of the closed inner polygon (nInn + 1 rows) with the closed
// outer polygon (nOut + 1 rows), by inner edge, then outer edge; crossings
// at a vertex and parallel edges are not counted.
struct crossingSet {
    std::vector<double> x, y;
    std::vector<int> outerEdge, innerEdge;
    int size() const { return static_cast<int>(x.size()); }
};
crossingSet computeCrossings(Matrix outerCopy, int nOut, Matrix innerCopy, int nInn);

// Point count of piece p (crossing pair 2p, 2p + 1) and the piece itself
// into rows 0.. of piece.
int pieceCount(int p, VectorInt innerEdges, VectorInt outerEdges);
void buildPiece(int p, int nOut, VectorInt innerEdges, VectorInt outerEdges, Matrix crossings,
                Matrix outerCopy, Matrix innerCopy, Matrix piece);

// Mode 3's result from the two closed polygons when the inner polygon
// leaves the outer bound: the crossings, their pairs and the writer that
// their number selects (fewer than 6: warning with the list and code -3;
// 6 or 7: three pieces; an odd number from 9: code -3; an even number from
// 8: one piece per pair).
void CROSSING_RESULT(Matrix outerCopy, int nOut, Matrix innerCopy, int nInn, int funcalls,
                     int bisections, int endFlag, const programFiles &files);

// Modes 1 (outer bound), 2 (inner bound) and 3 (both, their crossings and
// the result file) of afscompute, on the polygon set of the driver; the
// program passes afscomputeFiles and afscomputeOperations.
void BOUND_MODES(int mode, int k, int n, polygonSet &poly, double stopcrit, double boundprec,
                 int maxedges, int maxfuncalls, Vector t, Vector startPoint, int *N, int *p,
                 int *uiparm, double *urparm, runCounters &counters,
                 const programFiles &files, const pointOperations &ops);

// Writes rows 0..count-1 of the unknowns (four columns) to path through
// tempfileXges; nothing for count <= 0.
void writeUnknownsFile(const char *path, Matrix unknowns, int count);

// Opens an output file; one that cannot be created ends the program with
// a message and status 1.
FILE *openOutputFile(const char *path);

// The bound-run modules shared by the programs of the polygon computation:
// the inflation loop, the polygon run (start, line test or inflation,
// closing), the outer- and inner-bound runs, the crossing geometry and its
// pairing, and the writer of the ring and three-piece results. (The flow of
// modes 1 to 3 of afscompute is in BoundModes.h.)
#pragma once

#include <ctime>

#include <vector>

#include "afscompute.h"

// Inflation from the initial triangle in rows 0..2: steps of ops.NewPoint
// until the stopping measure (state 1), the function-call limit (state -2,
// warning) or the vertex limit (warning) ends it; at most maxedges - 3
// steps. *state is the last step's inflation_step::stepState (0 when no
// step was made). Returns the vertex count; the polygon is not closed.
int inflatePolygon(int k, int n, Matrix vertices, Vector lengths, double stopcrit, double boundprec,
                   int maxedges, int maxfuncalls, Vector t, int *N, int *p, int *uiparm, double *urparm,
                   int *funcalls, Matrix unknowns, Vector gains, Vector stepValues, int *bisections,
                   VectorInt excludedEdges, const programFiles &files, const pointOperations &ops,
                   int *state);

// One polygon run around startPoint with point-test type `type`: the
// initial triangle (excludedEdges emptied first: edge numbers of an earlier
// polygon name nothing in this one), then the inflation of inflatePolygon;
// or, when no triangle exists around the start and lineTest is 1, the line
// test of ops (a unique point or the two ends of a line). The polygon is
// left closed (row count = row 0) and the vertex count returned. A start
// that gives neither ends the run with the warning "<startName> is not
// valid" and the start's info value (0 or -1). *limitReached = 1 when the
// function-call limit ended the inflation.
int polygonRun(int type, int lineTest, const char *startName, int k, int n, Matrix vertices, Vector lengths,
               double stopcrit, double boundprec, int maxedges, int maxfuncalls, Vector t, Vector startPoint,
               int *N, int *p, int *uiparm, double *urparm, int *funcalls, Matrix unknowns, Vector gains,
               Vector stepValues, int *bisections, VectorInt excludedEdges, const programFiles &files,
               const pointOperations &ops, int *limitReached);

// Outer bound (point-test type 1) around startPoint: the polygon run
// without the line test; the vertices' unknowns go to wrap/AFScor1.txt.
// Returns the vertex count, or the start's info value (0 or -1) when no
// triangle was found.
int OUTER_RUN(int k, int n, Matrix vertices, Vector lengths, double stopcrit, double boundprec, int maxedges,
              int maxfuncalls, Vector t, Vector startPoint, int *N, int *p, int *uiparm, double *urparm,
              int *funcalls, Matrix unknowns, Vector gains, Vector stepValues, int *bisections,
              VectorInt excludedEdges, const programFiles &files, const pointOperations &ops);

// Inner bound (type 2): the run of OUTER_RUN, its unknowns to
// wrap/AFScor2.txt in build order, then the polygon rotated to start at the
// vertex of smallest ops.firstRowRatio and reversed. *noIntersection = 1
// when every vertex passes the outer bound's ratio test (ratio at least
// negA - 1e-14), else 0; a run without a triangle leaves the polygon as it
// is and wrap/AFScor2.txt empty.
int INNER_RUN(int k, int n, Matrix vertices, Vector lengths, double stopcrit, double boundprec, int maxedges,
              int maxfuncalls, Vector t, Vector startPoint, int *N, int *p, int *uiparm, double *urparm,
              int *funcalls, Matrix unknowns, Vector gains, Vector stepValues, int *bisections,
              int *noIntersection, VectorInt excludedEdges, const programFiles &files,
              const pointOperations &ops);

// Result file with case 0 (code 1: outer polygon with the inner one as a
// hole), -1 (code -3) or 1 (code 3: three pieces between the crossings).
void PRINTDREI(int nOut, int nInn, VectorInt innerEdges, VectorInt outerEdges, Matrix crossings,
               Matrix outerCopy, Matrix innerCopy, int funcalls, int bisections, int kase, int firstHeader,
               int endFlag, const programFiles &files);

// Crossings of the closed inner polygon (nInn + 1 rows) with the closed
// outer polygon (nOut + 1 rows), by inner edge, then outer edge; crossings
// at a vertex and parallel edges are not counted.
struct crossingSet {
    std::vector<double> x, y;
    std::vector<double> tau;  // place on the outer edge: 1 at its first vertex, 0 at its second
    std::vector<int> outerEdge, innerEdge;
    int size() const { return static_cast<int>(x.size()); }
};
crossingSet computeCrossings(Matrix outerCopy, int nOut, Matrix innerCopy, int nInn);

// Pairs the crossings (0, 1), (2, 3), ...: two crossings of one inner edge
// are put nearer-first along it (squared distance from the edge's first
// vertex); then the first's outer edge gains nOut when it is below the
// second's, so that the outer walk of every pair runs upwards.
void pairCrossings(crossingSet &c, Matrix innerCopy, int nOut);

// Point count of piece p (crossing pair 2p, 2p + 1).
int pieceCount(int p, VectorInt innerEdges, VectorInt outerEdges);

// The points of piece p in their order, each handed to visit (a row of
// crossings, innerCopy or outerCopy): crossing 2p, inner vertices
// innerEdges[2p] + 1 .. innerEdges[2p + 1], crossing 2p + 1, outer vertices
// outerEdges[2p + 1] + 1 .. outerEdges[2p] (h >= nOut meaning h - nOut),
// crossing 2p again. The rows may have any number of columns.
template <class Visit>
void walkPiece(int p, int nOut, VectorInt innerEdges, VectorInt outerEdges, Matrix crossings,
               Matrix outerCopy, Matrix innerCopy, Visit visit)
{
    const int c0 = 2 * p, c1 = 2 * p + 1;
    visit(crossings[c0]);
    for (int v = innerEdges[c0] + 1; v <= innerEdges[c1]; ++v) visit(innerCopy[v]);
    visit(crossings[c1]);
    for (int h = outerEdges[c1] + 1; h <= outerEdges[c0]; ++h) visit(outerCopy[h >= nOut ? h - nOut : h]);
    visit(crossings[c0]);
}

// Writes rows 0..count-1 of the unknowns (four columns) to path through
// tempfileXges; nothing for count <= 0.
void writeUnknownsFile(const char *path, Matrix unknowns, int count);

// A result file holds finite numbers only. A result with a value that is not
// one is not written: the run ends with the warning naming path
// (runlog::failNotFiniteResult), and a file an earlier run left at path is
// removed with it. Called with the values complete, before path is opened.
void requireFiniteResult(bool finite, const char *path);

namespace bounds_detail {

// Row count = row 0 (nothing for count < 1).
void closePolygon(Matrix vertices, int count);

// The five header lines of the result file, and point rows "%15.15e %15.15e".
void writeHeader(FILE *f, int a1, int a2, int b1, int b2, int c1, int c2, int d1, int d2, int e1, int e2);
void writeRows(FILE *f, Matrix M, int rows);
// The points of piece p (walkPiece) as point rows.
void writePiece(FILE *f, int p, int nOut, VectorInt innerEdges, VectorInt outerEdges, Matrix crossings,
                Matrix outerCopy, Matrix innerCopy);

// True when the first cols coordinates of every point of pieces 0..pieces-1
// are finite numbers.
bool finitePieces(int pieces, int cols, int nOut, VectorInt innerEdges, VectorInt outerEdges,
                  Matrix crossings, Matrix outerCopy, Matrix innerCopy);

}  // namespace bounds_detail

// Opens a result file for writing, and closes it (the handle is reset);
// a file that cannot be created or written ends the run with a warning
// naming it in wrap/AFScomputation.log and status 1.
FILE *openOutputFile(const char *path);
void closeOutputFile(FILE *&f, const char *path);

// Writes the timing record "1" and the processor seconds since start into
// path ("%d\n%f"); written last, once every result file is written.
void writeTimingRecord(const char *path, std::clock_t start);

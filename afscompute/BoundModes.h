// afscompute's modes 1 to 3: the writers of the bound files, the many-piece
// result and the flow from the runs to the result.
#pragma once

#include "Bounds.h"

// Outer-bound files (type 1: wrap/PunkteOut.txt, wrap/GewinnOut.txt,
// wrap/FunCallsOut.txt) or inner-bound files (type 2, "Inn"); other types
// write nothing.
void PRINTER(Matrix vertices, int count, Vector stepValues, int funcalls, int bisections, int type);

// Result file with one piece per crossing pair (code = segments).
void PRINTNSEG(int nOut, int nInn, VectorInt innerEdges, VectorInt outerEdges, Matrix crossings,
               Matrix outerCopy, Matrix innerCopy, int funcalls, int bisections, int firstHeader, int endFlag,
               int segments, const programFiles &files);

// Mode 3's result from the two closed polygons when the inner polygon
// leaves the outer bound: the crossings, their pairs and the writer that
// their number selects (fewer than 6: warning with the list and code -3;
// 6 or 7: three pieces; an odd number from 9: code -3; an even number from
// 8: one piece per pair).
void CROSSING_RESULT(Matrix outerCopy, int nOut, Matrix innerCopy, int nInn, int funcalls, int bisections,
                     int endFlag, const programFiles &files);

// Modes 1 (outer bound), 2 (inner bound) and 3 (both, their crossings and
// the result file) of afscompute, on the polygon set of the driver; the
// program passes afscomputeFiles and afscomputeOperations.
void BOUND_MODES(int mode, int k, int n, polygonSet &poly, double stopcrit, double boundprec, int maxedges,
                 int maxfuncalls, Vector t, Vector startPoint, int *N, int *p, int *uiparm, double *urparm,
                 runCounters &counters, const programFiles &files, const pointOperations &ops);

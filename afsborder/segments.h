// Tidying the boundary pieces of a secant run.
//
// Boundary points B (nAFS rows), arc points A (nAFSout rows), piece counts C
// (ncomp rows of cumulative (boundary, arc) counts), hits (2 nAFS rows, two
// per boundary point) and hit edges (2 nAFS rows of one int). The triangle of
// boundary point i is (hit 2i, hit 2i + 1, point i).
#pragma once

#include "mathtools.h"

// Joins neighbouring pieces whose arcs overlap or whose ends meet; rewrites
// AFSout.txt and AFScomp.txt (and AFS.txt and border_epsC.txt after a
// wrap-around join) when something was joined.
void define_segments(Matrix B, int nAFS, Matrix A, int nAFSout, MatrixInt C, int *ncomp, Matrix hits,
                     MatrixInt hitEdges);

// Removes, inside each piece, the points that lie in a neighbour's triangle;
// rewrites AFS.txt and AFScomp.txt and leaves border_epsC.txt empty.
void clearborder(MatrixInt C, int ncomp, Matrix B, int *nAFS, Matrix hits);

// Orders the points of each piece by angle about the first centre whose flag
// is 0 and rewrites AFS.txt.
void sortborder(MatrixInt C, int ncomp, Matrix B, Matrix hits, int nAFS, Matrix centres, VectorInt flags);

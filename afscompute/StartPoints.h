// Initial triangle of a polygon run.
#pragma once

#include "afscompute.h"

// Finds three boundary points around startPoint: marches from it in two
// opposite directions to the border, then from their midpoint along their
// normal, retrying with further directions when the three do not form a
// proper triangle. Result 1: rows 0..2 of vertices hold a counter-clockwise
// triangle and rows 0..2 of unknowns the unknowns at which each vertex
// passed, line flag 0. Result 0: no triangle, vertex 0 = startPoint, line
// flag 1. Result -1: the start point fails its test; nothing else changed.
int StartPoints(int k, int n, Matrix vertices, double boundprec, Vector x, int *N, int *u, int *uiparm,
                double *urparm, Vector startPoint, int *funcalls, Matrix unknowns, int *bisections,
                int *lineFlag, const pointOperations &ops);

namespace startpoints_detail {

// Probes of one outward march at most; a march that gets this far ends
// there as at a failing point (a feasible direction without end), and the
// run log says once per search that the region is not bounded.
constexpr int kMaxMarchProbes = 10000;

}  // namespace startpoints_detail

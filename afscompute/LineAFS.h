// Line-of-solutions test: for a start point around which no initial
// triangle exists, decides whether the point is unique or lies on a line of
// feasible points, and finds the two ends of such a line.
#pragma once

#include <vector>

#include "GA.h"
#include "afscompute.h"
#include "mathtools.h"
#include "nl2sol.h"

// Working parameters of one line test.
struct lineParameters {
    std::vector<int> ui;  // line uiparm (entry 4 = the point-test type of the line test)
    std::vector<double> ur;  // line urparm
    int N = 0;  // residuals of the line residual function
    int p = 0;  // unknowns: u transformation unknowns, then the point
    int base = 0;  // ur[base] = target distance, ur[base + 1, + 2] = start
        // point, ur[base + 3, + 4] = side direction
};

// How a program lays out its line test: build() fills the line parameters
// from the caller's uiparm/urparm for u transformation unknowns; the
// objective is what the genetic-algorithm restarts minimise.
struct lineTestLayout {
    void (*build)(int k, int n, int u, const int *uiparm, const double *urparm, lineParameters &out);
    gaObjective objective;
};

// Layout of afscompute: nine uiparm entries with type 9, urparm entries
// 0 .. J + 4 copied (J = 3(k + n)) and J + 5 .. J + 9 for the line scalars,
// N = J + 11, p = u + 2; objective optimGA.
extern const lineTestLayout afscomputeLineLayout;

// The test. Vertex 0 holds the start point on entry. Always returns 1.
// Unique point: *count = 1, *unique = 1, vertices and unknowns unchanged.
// Line: *count = 2, *unique = 0, vertices 0 and 1 the two ends, unknowns
// rows 1 and 2 the first u unknowns of the first and of the second end.
// The walks are capped (a line that does not end is cut at a distance far
// outside any bounded region).
int LineAFS(int k, int n, Matrix vertices, double boundprec, Vector t, int u, int *uiparm, double *urparm,
            Vector startPoint, int *funcalls, Matrix unknowns, int *count, int *bisections, int *unique,
            const pointOperations &ops, const lineTestLayout &layout = afscomputeLineLayout);

// Residual function of point-test type 9 over six unknowns x' = (t0, t1,
// t2, t3, px, py): the residuals of optimMS with the point (px, py) as first
// row of T and all three rows of A, then the distance residual and the side
// residual. N' = 3(k + n) + 11.
void optimLine(int *N, int *p, double *x, int *nf, double *r, int *uiparm, double *urparm,
               ufparmFunction ufparm);

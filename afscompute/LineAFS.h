// Line-of-solutions test: for a start point around which no initial
// triangle exists, decides whether the point is unique or lies on a line of
// feasible points, and finds the two ends of such a line.
#pragma once

#include <vector>

#include "GA.h"
#include "afscompute.h"
#include "mathtools.h"
#include "nl2sol.h"

// The line scalars of a line test's urparm, from lineParameters::base on.
namespace line_slot {
constexpr int kDistance = 0;  // target distance of the point from the centre
constexpr int kCentreX = 1;  // centre: the start point of the test
constexpr int kCentreY = 2;
constexpr int kSideX = 3;  // side direction: the point stays on its side of the centre
constexpr int kSideY = 4;
constexpr int kCount = 5;
}  // namespace line_slot

// Working parameters of one line test.
struct lineParameters {
    std::vector<int> ui;  // line uiparm (entry afs3::kType = the point-test type of the line test)
    std::vector<double> ur;  // line urparm
    int N = 0;  // residuals of the line residual function
    int p = 0;  // unknowns: u transformation unknowns, then the point
    int base = 0;  // ur[base + line_slot::...]: the line scalars
};

// How a program lays out its line test: build() fills the line parameters
// from the caller's uiparm/urparm for u transformation unknowns; the
// objective is what the genetic-algorithm restarts minimise.
struct lineTestLayout {
    void (*build)(int k, int n, int u, const int *uiparm, const double *urparm, lineParameters &out);
    gaObjective objective;
};

// Layout of afscompute: the uiparm entries with type 9, urparm entries
// 0 .. J + afs3::kFuncprec copied (J = 3(k + n)) and the line scalars from
// J + afs3::kPointScalars on, N = J + 11, p = u + 2; objective optimGA.
extern const lineTestLayout afscomputeLineLayout;

// The test. Vertex 0 holds the start point on entry. Always returns 1.
// Unique point: *count = 1, *unique = 1, vertices and unknowns unchanged.
// Line: *count = 2, *unique = 0, vertices 0 and 1 the two ends, unknowns
// rows 1 and 2 the first u unknowns of the first and of the second end.
// The residuals are laid out by *ops.lineLayout. The walks are capped (a
// line that does not end is cut at a distance far outside any bounded
// region).
int LineAFS(int k, int n, Matrix vertices, double boundprec, Vector t, int u, int *uiparm, double *urparm,
            Vector startPoint, int *funcalls, Matrix unknowns, int *count, int *bisections, int *unique,
            const pointOperations &ops);

// Residual function of point-test type 9 over six unknowns x' = (t0, t1,
// t2, t3, px, py): the residuals of optimMS with the point (px, py) as first
// row of T and all three rows of A, then the distance residual and the side
// residual. N' = 3(k + n) + 11.
void optimLine(int *N, int *p, double *x, int *nf, double *r, int *uiparm, double *urparm,
               ufparmFunction ufparm);

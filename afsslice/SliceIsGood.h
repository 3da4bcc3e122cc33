// Point test of the slice program and the residual functions behind it.
//
// A point of the plane is given by its two free coordinates; the point test
// completes it to (x, y, z) on the plane and decides with the ratio test on
// the first row of A = T R and, for the inner bound and the AFS itself, with
// the least-squares solver over the nine free entries of the 4 x 4
// transformation
//
//   T = [[1, x,    y,    z   ],
//        [1, t[0], t[3], t[6]],
//        [1, t[1], t[4], t[7]],
//        [1, t[2], t[5], t[8]]].
#pragma once

#include "LineAFS.h"
#include "afsslice.h"
#include "nl2sol.h"

namespace afsslice {

// Point test. (p1, p2): the free coordinates; t: the nine unknowns (solver
// start in, solution out); N, u: residual and unknown counts; retry 1 asks
// the inner-bound test for its second solver run. The type is uiparm[afs3::kType]:
// 1 outer bound (F = 1e-20, no solver), 2 inner bound (1 when the solver's
// final value is at least 10 funcprec or not finite), 4 AFS point (1 when it
// is at most 10 funcprec), 9 the line test's own type (unknowns and point in t, see
// optimLine); any other type passes. Result 1, 0, or -1 for a point that is
// not finite or that the ratio test rules out. A first row of A whose largest
// entry is not positive fails the ratio test of every type.
int IsGood(double p1, double p2, int k, int n, Vector t, int *N, int *u, int *uiparm, double *urparm,
           int retry, double *F);

// Residual function of a point (x, y, z) (urparm J + 2, J + 3, J + 9) over
// the nine unknowns: N = 4k + 3n + 16 residuals, the relative negativity of
// the four columns of C = L S (4 per spectrum), of rows 1 to 3 of A = T R
// (3 per channel) and the sixteen entries of S T - I, S the pseudo-inverse
// of T. Non-finite residuals become 100.
void optimMS(int *N, int *p, double *t, int *nf, double *r, int *uiparm, double *urparm,
             ufparmFunction ufparm);

// Objective of the genetic algorithm: the selector of afscompute bound to
// this program's optimMS.
double optimGA(int *m, int *p, double *t, int *uiparm, double *urparm);

// Line test of this program (point-test type 9). The unknowns are the nine
// of T, then the point in free coordinates: x' = (t0 .. t8, p1, p2). The
// residuals are those of optimMS with the point taken from x' and all four
// rows of A, then the distance residual (target distance minus the distance
// of the point from the start point) and the side residual; N' = 4k + 4n + 18.
// Line uiparm: the program's twelve entries with entry 4 = 9; line urparm:
// the program's (k + n) 4 + 10 entries, then the target distance, the start
// point and the side direction.
void optimLine(int *N, int *p, double *x, int *nf, double *r, int *uiparm, double *urparm,
               ufparmFunction ufparm);
extern const lineTestLayout sliceLineLayout;

// Pseudo-inverse of the 4 x 4 matrix T (row-major) into S: a well-conditioned
// T is inverted by elimination (its pseudo-inverse up to rounding), every
// other one through the toolkit's pinv.
void pinv4(const double *T, double *S);

namespace detail {

// Smallest and largest entry of the first row of A at the point P in space;
// R column by column (4 values per channel). n < 1 gives 0 and 0.
void firstRowExtremes(const double *P, int n, const double *R, double *amin, double *amax);

}  // namespace detail

}  // namespace afsslice

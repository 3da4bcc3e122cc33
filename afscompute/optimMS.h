// The residual function of a point of one component's AFS, the residual
// blocks it shares with the other residual functions of the program, the
// solver settings routine and the sum of squares of a residual function.
// The solver stages of the point test are in SolverStage.h, the objective
// selector of the genetic algorithm in optimGA.h.
#pragma once

#include "afscompute.h"
#include "mathtools.h"
#include "nl2sol.h"

// Residual function of a point (x, y) (read from urparm[J + afs3::kPointX],
// urparm[J + afs3::kPointY], J = 3(k + n)) over the four unknowns t of the rows (1, t0, t2), (1, t1, t3)
// of T: N = 3k + 2n + 9 residuals, the relative negativity of C = L T^-1
// (3 per spectrum), of rows 1 and 2 of A = T R (2 per channel) and the nine
// entries of T^-1 T - I. Non-finite residuals become 100.
void optimMS(int *N, int *p, double *t, int *nf, double *r, int *uiparm, double *urparm,
             ufparmFunction ufparm);

// Fresh solver settings: IV[0 .. LIV-1] and V[0 .. LV-1] zeroed, dfault_,
// no printed output, absolute function tolerance `tolerance`.
void mydfault(int LIV, int LV, int *IV, double *V, double tolerance);

// Sum of squares of the N residuals of `f` at x (nf = 1, ufparm = dummy), in
// index order; reuses one residual buffer per thread.
double sumOfSquares(residualFunction f, int *N, int *p, double *x, int *uiparm, double *urparm);

// Pseudo-inverse of the 3 x 3 matrix T (row-major, T[3 * i + j]) into Ti.
// A well-conditioned T is inverted in closed form (the pseudo-inverse equals
// the inverse up to rounding there); every other T goes through pinv.
void pinv3(const double *T, double *Ti);

// Appends the formatted text to wrap/AFScomputation.log (opened for
// appending, closed again); a log that cannot be written ends the run
// (runlog::vappend).
void appendAFSLog(const char *format, ...) __attribute__((format(printf, 1, 2)));

namespace afs3 {

// Inline minimum and maximum with the toolkit's tie and NaN rules:
// lower(a, b) is b when a >= b, else a; upper(a, b) is b when b >= a, else a.
inline double lower(double a, double b)
{
    return a >= b ? b : a;
}
inline double upper(double a, double b)
{
    return b >= a ? b : a;
}

// Relative negativity residuals of C = L Ti for three components, C row by
// row: r[3j + i] = lower(0, C(j, i) / max(1e-10, max_j C(j, i)) - tol), the
// division done as a product with the reciprocal of the column maximum.
// L is row by row (3 values per spectrum), Ti row-major.
void cResiduals(int k, const double *L, const double *Ti, double tol, double *r);

// Relative negativity residuals of row i of A = T R: out[stride * j] =
// lower(0, A(i, j) / max(1e-10, max_j A(i, j)) - tol), with the row
// (1, a, b) of T; R column by column (3 values per channel).
void aRowResiduals(int n, const double *R, double a, double b, double tol, double *out, int stride);

// The nine entries of Ti T - I row by row into r[0 .. 8].
void identityResiduals(const double *Ti, const double *T, double *r);

// The residuals of a whole 3 x 3 T (rows (1, a, b)) from the factors and
// tolerances in urparm (k, n from its sizes): C into r[0 .. 3k), the three
// rows of A interleaved into r[3k .. 3k + 3n), Ti T - I behind them; Ti is
// pinv3(T).
void wholeTResiduals(int k, int n, const double *T, const double *urparm, double *r);

// Replaces every residual that is not a finite number by 100.
void finiteOr100(int N, double *r);

// Smallest relative entry over C = L Ti (all three columns) and A = T R
// (all three rows); +inf with no entries, -inf when a relative entry is not
// a finite number.
double smallestRelativeEntry(int k, int n, const double *L, const double *R, const double *T,
                             const double *Ti);

}  // namespace afs3

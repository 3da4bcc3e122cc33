// Point test of the three-component computation: dispatch on the type in
// uiparm[afs3::kType] and the ratio tests that need no solver.
//
// Types (point_test::testType): 1 outer bound, 2 inner bound, 4 component
// AFS, 5 one locked point, 8 two locked points, 9 line of solutions; any
// other type passes untested. Result (point_test::testResult) 1 pass, 0 fail,
// -1 invalid for the type (non-finite point, or a ratio test that rules it
// out). The solver types pass by feasibility::reached, the inner bound by
// feasibility::missed.
#pragma once

#include "afscompute.h"

int IsGood(double x, double y, int k, int n, Vector t, int *N, int *p, int *uiparm, double *urparm, int retry,
           double *F);

namespace isgood_detail {

// Smallest and largest entry of the first row of A = T R at (x, y), in
// channel order; n < 1 gives 0 and 0.
void firstRowExtremes(double x, double y, int k, int n, const double *urparm, double *amin, double *amax);

// Sign-free ratio of the column of C that belongs to the third component
// under one locked point (f1x, f1y): NaN when it is not defined.
double lockColumnRatio(double x, double y, double f1x, double f1y, int k, const double *urparm);

}  // namespace isgood_detail

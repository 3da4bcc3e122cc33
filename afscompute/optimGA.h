// The objective selector through which the genetic algorithm evaluates the
// residual function of the current point-test type.
#pragma once

#include "nl2sol.h"

// Evaluates the residual function chosen by uiparm[afs3::kType] at t (nf = 1,
// ufparm = dummy) and returns the full sum of the m squared residuals.
// Types 0, 5, 8 and 9 choose optimNMF, optimNMFExpert, optimNMFExpert2 and
// optimLine; every other type chooses `fallback`, the program's own point
// residual.
double optimGASelect(residualFunction fallback, int *m, int *p, double *t, int *uiparm, double *urparm);

// The selector bound for afscompute: fallback optimMS.
double optimGA(int *m, int *p, double *t, int *uiparm, double *urparm);

// Two-component AFS: the two intervals of the second entry alpha of the
// first row (1, alpha) of T, found by doubling searches and bisection.
#pragma once

#include "mathtools.h"

// Writes the result record or its failure code to the result file; returns
// 1 on success, 0 after a failed search or an exhausted budget, -2 when the
// spectrum at 0 is not feasible, -1 when the profile at 0 already is.
int CompAFS4Two(int k, int n, Matrix L, Matrix R, double negA, double negC, double funcprec, double boundprec,
                int maxfuncalls, int *funcalls, int *bisections);

// 0.5 sum min(0, v_j + m tauA)^2 over v = R(0, .) + alpha R(1, .),
// m = max(1e-10, max v).
double OptimA(double alpha, int n, Matrix R, double tauA);

// The same over the other component's profile: v_j = alpha L(j,0) - L(j,1)
// for alpha >= 0, L(j,1) - alpha L(j,0) otherwise.
double OptimC(double alpha, int k, Matrix L, double tauC);

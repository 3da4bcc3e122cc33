// Lock mode 2 (mode 8): the AFS of component 3 with the points of
// components 1 and 2 locked at F and G.
#pragma once

#include "mathtools.h"
#include "nl2sol.h"

// Runs mode 8: start factorisation through F and G, then one polygon for
// component 3 under point-test type 8.
void ExpertMode2(int k, int n, int s, Matrix L, Matrix R, double negA, double negC, double funcprec,
                 double stopcrit, double boundprec, int maxedges, int maxfuncalls);

// Start factorisation with the rows (1, f1, f2) and (1, g1, g2): writes its
// two unknowns to out and returns the smallest relative entry of C and A.
double NMFExpert2(int k, int n, int s, Matrix L, Matrix R, double funcprec, Vector F, Vector G, Vector out,
                  double negC, double negA);

// Residual function of that start factorisation: T rows (1, f1, f2),
// (1, g1, g2), (1, x0, x1); N = 3(k + n + 3), p = 2.
void optimNMFExpert2(int *N, int *p, double *x, int *nf, double *r, int *uiparm, double *urparm,
                     ufparmFunction ufparm);

// Smallest relative entry of C and A for the T of optimNMFExpert2.
double MiMiNMFExpert2(int *N, int *p, double *x, int *uiparm, double *urparm);

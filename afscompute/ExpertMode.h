// Lock mode 1 (mode 5): the AFS of components 2 and 3 with the point of
// component 1 locked at F = (f1, f2).
#pragma once

#include "mathtools.h"
#include "nl2sol.h"

// Runs mode 5: start factorisation through F, then one polygon for
// component 2 and one for component 3 under point-test type 5.
void ExpertMode(int k, int n, int s, Matrix L, Matrix R, double negA, double negC, double funcprec,
                double stopcrit, double boundprec, int maxedges, int maxfuncalls);

// Start factorisation with the row (1, f1, f2): writes its four unknowns to
// out and returns the smallest relative entry of its C and A.
double NMFExpert(int k, int n, int s, Matrix L, Matrix R, double funcprec, Vector F, Vector out, double negC,
                 double negA);

// Residual function of that start factorisation: T rows (1, f1, f2),
// (1, x0, x1), (1, x2, x3); N = 3(k + n + 3), p = 4.
void optimNMFExpert(int *N, int *p, double *x, int *nf, double *r, int *uiparm, double *urparm,
                    ufparmFunction ufparm);

// Smallest relative entry of C and A for the T of optimNMFExpert.
double MiMiNMFExpert(int *N, int *p, double *x, int *uiparm, double *urparm);

// Residual function of point-test type 5: T rows (1, px, py), (1, f1, f2),
// (1, u0, u1); columns 0 and 1 of C, the free row of A and T^+ T - I;
// N = 2k + n + 9, p = 2.
void optimExpert(int *N, int *p, double *x, int *nf, double *r, int *uiparm, double *urparm,
                 ufparmFunction ufparm);

// Row of InitT (3 x 3) that the locked point f replaces: 0 when d0 <
// min(d1, d2), else 1 when d1 < min(d0, d2), else 2 (d_i the squared
// distance of (T[i][1], T[i][2]) to f).
int lockedRow(Matrix T, double f1, double f2);

// Nonnegative start factorisation (mode 0): a c x s transformation T with
// first column ones such that C = L T^+ and A = T R are nonnegative relative
// to their column and row maxima.
#pragma once

#include "mathtools.h"
#include "nl2sol.h"

// Runs mode 0 from its files (wrap/allg.txt, L, R, wrap/T0.txt) to
// wrap/InitNMF.txt and the timing record. flag is not used. Sizes that allow
// no factorisation (s < 1, or a negative k, n or c) are logged and end the
// process with status 1; with no unknowns the file is written empty. When no
// try reaches a nonnegative factorisation a warning is logged.
void NMF(int flag);

// Residual function of the start factorisation: N = s^2 + (k + n) c.
// Takes k, n, c, s from the uiparm entries afs3::kSpectra, kChannels,
// kRowsOfT and kColumnsOfT.
void optimNMF(int *N, int *p, double *x, int *nf, double *r, int *uiparm, double *urparm,
              ufparmFunction ufparm);

// Smallest relative entry of C and A at x (+inf with no entries; -inf when
// any relative entry is not a finite number).
double MiMiNMF(int *N, int *p, double *x, int *uiparm, double *urparm);

// The scheme of tries with restarts shared by the three start
// factorisations. Try q writes tolC[q] and tolA[q] into
// urparm[J + afs3::kNegC] and urparm[J + afs3::kNegA], runs the solver from
// x (absolute function tolerance firstTolerance), measures the smallest
// relative entry and, while that is below -1e-12, makes `restarts`
// genetic-algorithm restarts (tolerance 1e-10), keeping the unknowns of a
// strictly better entry. The first try above -1e-12 ends the scheme;
// otherwise the first try with the largest entry is chosen. Leaves the
// chosen unknowns in x and returns its entry.
struct startScheme {
    int tries;  // at most 6
    const double *tolC;  // tolerance for C of each try
    const double *tolA;  // tolerance for A of each try
    double firstTolerance;  // absolute function tolerance of a try's first run
    int restarts;  // restarts of a try below -1e-12
    residualFunction residual;
    double (*smallest)(int *N, int *p, double *x, int *uiparm, double *urparm);
};
double runStartTries(const startScheme &scheme, int N, int p, Vector x, int *uiparm, double *urparm, int J);

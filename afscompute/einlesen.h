// Readers of the parameter file and of the factor matrices.
#pragma once

#include "afscompute.h"

// Reads k, n, s ("%d"); when mode is not 0 also maxedges, maxfuncalls ("%d")
// and funcprec, stopcrit, boundprec, negC, negA ("%le") from
// files.parameterFile. A value that cannot be read keeps its variable. A
// missing parameter file appends the missing-file warning to
// wrap/AFScomputation.log and ends the process with status 1.
void einlesen(const programFiles &files, int *k, int *n, int *s, int *maxedges, int *maxfuncalls,
              double *funcprec, double *stopcrit, double *boundprec, double *negC, double *negA, int mode);

// Reads four integers a, b, c, d ("%d") from wrap/allg.txt (layout of the
// start factorisation); a missing file as in einlesen.
void einlesenNMF(int *a, int *b, int *c, int *d);

// Reads wrap/L.txt (k x s) into L and wrap/R.txt (s x n) into R; a missing
// file ends the process inside the reader.
void einlesenMAT(int k, int n, int s, Matrix L, Matrix R);

// Ends the run with the warning of a value that is not a finite number when
// L or R holds one.
void requireFiniteFactors(int k, int n, int s, Matrix L, Matrix R);

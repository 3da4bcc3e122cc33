// Secant construction of the AFS border of a three-component problem.
#pragma once

#include "mathtools.h"

// Sweeps supporting lines around every vertex of the inner polygon IP (nIP
// vertices, counter-clockwise), builds for each line the triangle on its chord
// of the outer polygon FP whose other sides touch IP, and writes the feasible
// third vertices, their hits with FP and the closing arcs of FP into
// subfcnsBKP/wrap/. pairs holds nonFP rows of 1-based (inner, outer) vertex
// numbers at which IP touches FP; eps relaxes IP, res is the resolution of the
// parallel sweep used with eps > 0, N the number of steps per full turn.
// A sweep that would take more lines than a fixed bound is refused with a
// warning before any file is touched; a file read back for the tidy-up that
// no longer holds what the run wrote into it ends the run with a warning.
void secant(Matrix IP, int nIP, Matrix FP, int nFP, MatrixInt pairs, int nonFP, double eps, double res,
            int N);

// false when nonFP <= 0, or for the single row (0, 0) with nonFP = 1.
bool touchingPairsPresent(MatrixInt pairs, int nonFP);

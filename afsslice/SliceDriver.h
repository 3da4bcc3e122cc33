// The slice program's driver: command line, parameters, inputs, the run log
// header, the three modes and the timing record.
#pragma once

#include "afsslice.h"

namespace afsslice {

// Readers of the factors and the plane: wrap/L.txt (k x s), wrap/R.txt
// (s x n) and the four plane coefficients of wrap/PLA.txt. A missing file
// ends the process inside the reader. The mode is not used.
void einlesenMAT(int k, int n, int s, Matrix L, Matrix R, Vector plane, int mode);

// The whole program run; returns the exit status.
int run(int argc, char **argv);

}  // namespace afsslice

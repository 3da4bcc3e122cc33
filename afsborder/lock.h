// Lock mode: the AFS border restricted by one or two locked points.
#pragma once

#include "mathtools.h"

// L holds the lock points L1 (row 0) and L2 (row 1; (0, 0) for one lock
// point). counts (ncomp rows), arcs and boundary are the stored result of an
// earlier secant run. Writes AFSLock.txt, AFSLockout.txt and AFSLockcomp.txt
// in subfcnsBKP/wrap/.
void lock(Matrix IP, int nIP, Matrix FP, int nFP, MatrixInt pairs, int nonFP, double eps, double res,
          int ncomp, MatrixInt counts, Matrix arcs, Matrix boundary, Matrix L);

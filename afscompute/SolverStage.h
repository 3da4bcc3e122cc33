// Solver stages of the point test (types 2, 4, 5 and 9) and the one
// evaluation of type 8, reached from IsGood after its ratio tests let the
// point through.
#pragma once

#include "mathtools.h"

// IV (nl2::livSize(p)) and V (nl2::lvSize(N, p)) are the scratch settings
// arrays of the call, handed in by IsGood from its reused buffer; the stage
// fills them afresh (except for the second run of the inner-bound retry).
int IsGoodSolverStage(int type, double x, double y, int k, int n, Vector t, int *N, int *p, int *uiparm,
                      double *urparm, int retry, double *F, int *IV, double *V);

// Solver settings of the profile programs, and the empty ufparm routine.
#include "tuning.h"
#include "profilefit.h"

namespace profilefit {

void dummy() {}

void dfault(int LIV, int LV, int *IV, double *V, double afctol)
{
    for (int i = 0; i < LIV; ++i) IV[i] = 0;
    for (int i = 0; i < LV; ++i) V[i] = 0.0;
    const auto iv = [IV](int i) -> int & { return ivEntry(IV, i); };

    iv(nl2::STATUS) = nl2::FRESH_START;  // settings supplied
    iv(nl2::COVREQ) = 0;  // no covariance
    iv(nl2::DTYPE) = 1;  // scale vector updated at every iteration
    iv(nl2::MXFCAL) = 750;
    iv(nl2::MXITER) = 500;
    iv(nl2::PRUNIT) = 0;  // no printed output

    nl2::programTuning(V, afctol);
}

}  // namespace profilefit

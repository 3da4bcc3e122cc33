// Solver settings of the peak fits and the empty ufparm function.
#include "tuning.h"
#include "baselinefit.h"

namespace baselinefit {

void dfault(int LIV, int LV, int *IV, double *V, double afctol)
{
    for (int i = 0; i < LIV; ++i) IV[i] = 0;
    for (int i = 0; i < LV; ++i) V[i] = 0.0;
    const auto iv = nl2::base1(IV);
    const auto v = nl2::base1(V);

    iv(nl2::STATUS) = nl2::FRESH_START;  // settings supplied
    iv(nl2::DTYPE) = 1;  // scale vector updated from the Jacobian at every iteration
    iv(nl2::MXFCAL) = 500;
    iv(nl2::MXITER) = 200;
    iv(nl2::PRUNIT) = 0;  // no printed output
    // COVREQ (no covariance), INITS and DINIT stay 0.

    v(nl2::RELDX) = 1e-6;
    nl2::programTuning(V, afctol);
}

void dummy() {}

}  // namespace baselinefit

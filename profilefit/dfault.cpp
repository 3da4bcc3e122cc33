// Solver settings of the profile programs, and the empty ufparm routine.
#include "profilefit.h"

namespace profilefit {

void dummy() {}

void dfault(int LIV, int LV, int *IV, double *V, double afctol)
{
    for (int i = 0; i < LIV; ++i) IV[i] = 0;
    for (int i = 0; i < LV; ++i) V[i] = 0.0;
    const auto iv = [IV](int i) -> int & { return ivEntry(IV, i); };
    const auto v = [V](int i) -> double & { return vEntry(V, i); };

    iv(nl2::STATUS) = 12;   // settings supplied
    iv(nl2::COVREQ) = 0;    // no covariance
    iv(nl2::DTYPE) = 1;     // scale vector updated at every iteration
    iv(nl2::MXFCAL) = 750;
    iv(nl2::MXITER) = 500;
    iv(nl2::PRUNIT) = 0;    // no printed output

    v(nl2::EPSLON) = 0.1;
    v(nl2::PHMNFC) = -0.1;
    v(nl2::PHMXFC) = 0.1;
    v(nl2::DECFAC) = 0.5;
    v(nl2::INCFAC) = 2.0;
    v(nl2::RDFCMN) = 0.1;
    v(nl2::RDFCMX) = 4.0;
    v(nl2::TUNER1) = 0.1;
    v(nl2::TUNER2) = 1e-4;
    v(nl2::TUNER3) = 0.75;
    v(nl2::TUNER4) = 0.5;
    v(nl2::TUNER5) = 0.75;
    v(nl2::AFCTOL) = afctol;
    v(nl2::RFCTOL) = 1e-10;
    v(nl2::XCTOL) = 3.7234272132e-9;
    v(nl2::XFTOL) = 1.3877788e-15;
    v(nl2::LMAX0) = 100.0;
    v(nl2::DLTFDJ) = 3.7234272132e-9;
    v(nl2::D0INIT) = 1.0;
    v(nl2::JTINIT) = 1e-6;
    v(nl2::DLTFDC) = 2.403108703062e-6;
    v(nl2::DFAC) = 0.6;
    v(nl2::RLIMIT) = 1.303188397738e19;
    v(nl2::COSMIN) = 1e-6;
    v(nl2::DELTA0) = 3.7234272132e-9;
    v(nl2::FUZZ) = 1.5;
}

} // namespace profilefit

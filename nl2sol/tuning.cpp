/*
 * Writes the solver's fixed tolerances and step-control constants, plus the caller's afctol, into
 * a real array that dfault has already zeroed.
 */
#include "tuning.h"

#include "nl2sol.h"

namespace nl2 {

void programTuning(double *V, double afctol)
{
    auto v = base1(V);
    v(EPSLON) = 0.1;
    // With the two PHM factors, lmstep_ and gqtstp_ accept a step whose scaled length is 0.9 to
    // 1.1 times the radius.
    v(PHMNFC) = -0.1;
    v(PHMXFC) = 0.1;
    v(DECFAC) = 0.5;
    v(INCFAC) = 2.0;
    v(RDFCMN) = 0.1;
    v(RDFCMX) = 4.0;
    v(TUNER1) = 0.1;
    v(TUNER2) = 1e-4;
    v(TUNER3) = 0.75;
    v(TUNER4) = 0.5;
    v(TUNER5) = 0.75;
    v(AFCTOL) = afctol;
    v(RFCTOL) = 1e-10;
    v(XCTOL) = 3.7234272132e-9;
    v(XFTOL) = 1.3877788e-15;
    v(LMAX0) = 100.0;
    v(DLTFDJ) = 3.7234272132e-9;
    v(D0INIT) = 1.0;
    v(JTINIT) = 1e-6;
    v(DLTFDC) = 2.403108703062e-6;
    v(DFAC) = 0.6;
    v(RLIMIT) = 1.303188397738e19;
    v(COSMIN) = 1e-6;
    v(DELTA0) = 3.7234272132e-9;
    v(FUZZ) = 1.5;
}

}  // namespace nl2

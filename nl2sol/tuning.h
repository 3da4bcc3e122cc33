// Tuning values that the programs' own settings routines write into the
// solver's real array, in place of the defaults routine.
#pragma once

namespace nl2 {

// Writes V(19) ... V(45) (EPSLON ... FUZZ) with the programs' fixed tuning
// values and the caller's absolute function tolerance in V(31); DINIT, V(38),
// is left as the caller cleared it. V is the solver's real array as allocated
// (V[0] is V(1)).
void programTuning(double *V, double afctol);

}  // namespace nl2

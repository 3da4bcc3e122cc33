// Model problems for the AFS programs' tests: the data D = C A of known
// concentrations C (k x s) and spectra A (s x n) reduced to the factors the
// programs read (see example_models.h).
#pragma once

#include "example_models.h"

namespace e2e {

using models::ReducedFactors;
using models::reduceBySvd;

}  // namespace e2e

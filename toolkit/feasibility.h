// Acceptance bound of the AFS programs' point tests.
//
// A point belongs to the AFS when the solver makes the factors nonnegative
// up to the relative tolerances: its final half sum of squares V(10) is at
// most ten times the function precision. The inner-bound test reports the
// opposite case, a value of at least that bound (both comparisons are
// inclusive). A value that is not a finite number is no evidence of a
// nonnegative factorisation: it never reaches the bound.
#pragma once

#include <cmath>

namespace feasibility {

// The bound is this many times the function precision; the logs print the
// bound under the name "function precision".
constexpr double kBoundFactor = 10.0;

// Above this many times the function precision the first solver run of the
// inner-bound retry hands over to the genetic algorithm.
constexpr double kRetryFactor = 9.0;

constexpr double bound(double funcprec)
{
    return kBoundFactor * funcprec;
}

constexpr double retryBound(double funcprec)
{
    return kRetryFactor * funcprec;
}

// F at most the bound: a nonnegative factorisation within the tolerances.
inline bool reached(double F, double funcprec)
{
    return std::isfinite(F) && F <= bound(funcprec);
}

// F at least the bound, or not finite: the inner-bound test's pass.
inline bool missed(double F, double funcprec)
{
    return F >= bound(funcprec) || !std::isfinite(F);
}

}  // namespace feasibility

// Machine constants of the least-squares solver.
//
// The solver computes with a fixed set of constants (those of the machine it
// was tuned on), not with the limits of the processor's double type.  Keeping
// them fixed keeps every tolerance, and so every run, reproducible.
#pragma once

// Integer constants: k = 1 is the default output unit (6); k = 2, 3 give 8
// and 5.  Any other k gives entry 1.
int imdcon_(int *k);

// Real constants, k = 1 ... 6 (any other k gives the value of k = 1):
//   1 tiny, smallest positive magnitude   4 sqrt(machep)
//   2 sqrt(tiny)                          5 default and bound of RLIMIT
//   3 machep, the relative precision      6 big, largest magnitude
double rmdcon_(int *k);

namespace nl2 {

// The same values as compile-time constants, for use inside the solver.
constexpr double TINY = 2.939e-39;
constexpr double SQTINY = 5.423964417287414e-20;
constexpr double MACHEP = 1.3877788e-17;
constexpr double SQMACH = 3.7234272132002257e-9;
constexpr double RLIMDF = 1.3031883977384083e19;
constexpr double BIG = 1.7e38;

}  // namespace nl2

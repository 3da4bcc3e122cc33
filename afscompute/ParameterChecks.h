// The checks of a run's parameters before anything is allocated, shared by
// the programs of the polygon computation, and the formatting of their
// warning lines.
#pragma once

#include <string>

#include "afscompute.h"

// printf into a string (any length).
std::string formatted(const char *format, ...) __attribute__((format(printf, 1, 2)));

// What a program's parameters must keep beside the shared size limits.
struct parameterRules {
    int minSize;  // smallest number of spectra and of channels
    int componentsValid;  // 0 when the number of components does not fit the run
    const char *componentsNote;  // behind "is not valid": "" or, e.g., ", it must be 4"
    int pointTests;  // 1: the point tests' solver arrays must keep the limit too
    int componentsRequired = 0;  // > 0: the one number of components the run
        // computes with; another one is "not <that number>" instead of "not valid"
};

// The real parameters of a run, as read from the parameter file.
struct realParameters {
    double funcprec, stopcrit, boundprec, negC, negA;
};

// Reasons why the parameters admit no run, one warning line each behind the
// program's log prefix (empty when they are fine): the numbers of spectra,
// channels and components, the vertex limit, the real parameters (each must
// be a finite number; the function precision and the boundary precision
// must be positive and at most 1e300, so that the tenfold function
// precision of the point tests stays finite) and, when all of those are
// fine, the size of the parameter vector (components (k + n) + 10 entries)
// and, with point tests, of the solver's real array for (s - 1)^2 unknowns
// and s^2 + k s + (s - 1) n residuals.
std::string parameterProblems(const programFiles &files, const parameterRules &rules, int k, int n, int s,
                              int maxedges, const realParameters &reals);

/*
 * Gathers every reason against a run into one string, so a user sees several bad parameters at
 * once instead of only the first. The checks on single values come first and do not depend on each
 * other. The array sizes are computed only if those left the string empty, since their formulas
 * rely on bounded counts. Each message goes through the printf-style helper, and an empty result
 * is what admits the run.
 */
#include "ParameterChecks.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <vector>

std::string formatted(const char *format, ...)
{
    va_list args, again;
    va_start(args, format);
    // The measuring call uses up args, so the writing call needs its own copy, taken before the
    // first is read.
    va_copy(again, args);
    const int size = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    // One more byte for the terminator; a negative size, which reports a formatting error, counts
    // as zero and leaves an empty string.
    std::vector<char> buf(static_cast<std::size_t>(size > 0 ? size : 0) + 1);
    std::vsnprintf(buf.data(), buf.size(), format, again);
    va_end(again);
    return buf.data();
}

using namespace size_limits;

std::string parameterProblems(const programFiles &files, const parameterRules &rules, int k, int n, int s,
                              int maxedges, const realParameters &reals)
{
    const char *P = files.logPrefix;
    std::string w;
    if (k < rules.minSize) w += formatted("%s Warning: The number of spectra (%d) is not valid.\n", P, k);
    else if (k > kMaxSize) w += formatted("%s Warning: The number of spectra (%d) is too large.\n", P, k);
    if (n < rules.minSize) w += formatted("%s Warning: The number of channels (%d) is not valid.\n", P, n);
    else if (n > kMaxSize) w += formatted("%s Warning: The number of channels (%d) is too large.\n", P, n);
    // The upper limit on s is reached only when the caller has set componentsValid; this function
    // has no lower bound of its own for s.
    if (!rules.componentsValid && rules.componentsRequired > 0)
        w += formatted("%s Warning: The number of components (%d) is not %d.\n", P, s,
                       rules.componentsRequired);
    else if (!rules.componentsValid)
        w += formatted("%s Warning: The number of components (%d) is not valid%s.\n", P, s,
                       rules.componentsNote);
    else if (s > kMaxComponents)
        w += formatted("%s Warning: The number of components (%d) is too large.\n", P, s);
    if (maxedges > kMaxEdges)
        w += formatted("%s Warning: The maximal number of edges (%d) is too large.\n", P, maxedges);
    // A precision at most 1e300 keeps its tenfold (the bound of the point
    // tests) and the bisection widths finite.
    const auto precision = [](double v) { return v > 0 && v <= 1e300; };
    // NaN fails the comparison with 0 and infinity the upper bound, so precision needs no separate
    // isfinite.
    if (!precision(reals.funcprec))
        w += formatted("%s Warning: The function precision (%e) is not valid.\n", P, reals.funcprec);
    // Zero and negative values pass here and for the two tolerances below; only NaN and the
    // infinities are refused.
    if (!std::isfinite(reals.stopcrit))
        w += formatted("%s Warning: The stopping criterion (%e) is not valid.\n", P, reals.stopcrit);
    if (!precision(reals.boundprec))
        w += formatted("%s Warning: The boundary precision (%e) is not valid.\n", P, reals.boundprec);
    if (!std::isfinite(reals.negC))
        w += formatted("%s Warning: The tolerance of negative entries in C (%e) is not valid.\n", P,
                       reals.negC);
    if (!std::isfinite(reals.negA))
        w += formatted("%s Warning: The tolerance of negative entries in A (%e) is not valid.\n", P,
                       reals.negA);
    if (w.empty()) {
        // The parameter vector holds L and R; the point tests' solver arrays
        // grow with the residual count.
        const long long params = (1LL * k + n) * s + 10;
        // The leading long long factors keep the products out of int arithmetic. For k = 10, n =
        // 20, s = 3 this gives params = 100, p = 4 and N = 9 + 30 + 40 = 79.
        const long long p = (s - 1LL) * (s - 1LL);
        const long long N = 1LL * s * s + 1LL * k * s + (s - 1LL) * n;
        const long long LV = nl2::lvSize(N, p);
        if (params > kMaxSolverArray)
            w += formatted(
                "%s Warning: The parameter vector for %d spectra, %d channels and %d components would"
                " hold %lld entries, more than the limit of %lld.\n",
                P, k, n, s, params, kMaxSolverArray);
        else if (rules.pointTests && LV > kMaxSolverArray)
            w += formatted("%s Warning: The point tests for %d spectra, %d channels and %d components need a"
                           " solver array of %lld entries, more than the limit of %lld.\n",
                           P, k, n, s, LV, kMaxSolverArray);
    }
    return w;
}

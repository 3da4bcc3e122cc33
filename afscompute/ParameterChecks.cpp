#include "ParameterChecks.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

std::string formatted(const char *format, ...)
{
    va_list args, again;
    va_start(args, format);
    va_copy(again, args);
    const int size = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    std::vector<char> buf(static_cast<std::size_t>(size > 0 ? size : 0) + 1);
    std::vsnprintf(buf.data(), buf.size(), format, again);
    va_end(again);
    return buf.data();
}

using namespace size_limits;

std::string parameterProblems(const programFiles &files, const parameterRules &rules, int k, int n, int s,
                              int maxedges, double boundprec)
{
    const char *P = files.logPrefix;
    std::string w;
    if (k < rules.minSize) w += formatted("%s Warning: The number of spectra (%d) is not valid.\n", P, k);
    else if (k > kMaxSize) w += formatted("%s Warning: The number of spectra (%d) is too large.\n", P, k);
    if (n < rules.minSize) w += formatted("%s Warning: The number of channels (%d) is not valid.\n", P, n);
    else if (n > kMaxSize) w += formatted("%s Warning: The number of channels (%d) is too large.\n", P, n);
    if (!rules.componentsValid)
        w += formatted("%s Warning: The number of components (%d) is not valid%s.\n", P, s,
                       rules.componentsNote);
    else if (s > kMaxComponents)
        w += formatted("%s Warning: The number of components (%d) is too large.\n", P, s);
    if (maxedges > kMaxEdges)
        w += formatted("%s Warning: The maximal number of edges (%d) is too large.\n", P, maxedges);
    if (!(boundprec > 0) || boundprec > 1e300)
        w += formatted("%s Warning: The boundary precision (%e) is not valid.\n", P, boundprec);
    if (w.empty()) {
        // The parameter vector holds L and R; the point tests' solver arrays
        // grow with the residual count.
        const long long params = (1LL * k + n) * s + 10;
        const long long p = (s - 1LL) * (s - 1LL);
        const long long N = 1LL * s * s + 1LL * k * s + (s - 1LL) * n;
        const long long LV = nl2::lvSize(N, p);
        if (params > kMaxSolverArray || (rules.pointTests && LV > kMaxSolverArray)) {
            if (rules.sizeByBothCounts)
                w += formatted("%s Warning: The problem size (%d spectra, %d channels) is too large.\n", P, k,
                               n);
            else if (k >= n) w += formatted("%s Warning: The number of spectra (%d) is too large.\n", P, k);
            else w += formatted("%s Warning: The number of channels (%d) is too large.\n", P, n);
        }
    }
    return w;
}

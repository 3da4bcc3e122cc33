/*
 * Builds the paths of the result files and writes to each in its own open, write and close round,
 * leaving failures to runlog. Callers run requireFiniteRecord on computed coordinates first, since
 * appendRecord prints whatever it is given.
 */
#include "borderio.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>

#include "runlog.h"

namespace afsb {

std::string wrapPath(const char *name)
{
    return std::string(kWrapDir) + name;
}

void emptyFile(const char *name)
{
    const std::string path = wrapPath(name);
    FILE *f = runlog::openOutput(path.c_str(), "w");
    runlog::closeOutput(f, path.c_str());
}

void appendRecord(const char *name, const char *fmt, ...)
{
    const std::string path = wrapPath(name);
    FILE *f = runlog::openOutput(path.c_str(), "a");
    va_list ap;
    va_start(ap, fmt);
    std::vfprintf(f, fmt, ap);
    va_end(ap);
    runlog::closeOutput(f, path.c_str());
}

void requireFiniteRecord(const char *name, std::initializer_list<double> values)
{
    for (double v : values)
        if (!std::isfinite(v)) runlog::failNotFiniteResult(wrapPath(name).c_str());
}

// The noreturn promise in the header rests on runlog::vfail never coming back.
void failWithWarning(const char *fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    runlog::vfail(runlog::kWarningLog, fmt, ap);
}

}  // namespace afsb

#include "borderio.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "mathtools.h"

namespace afsb {

std::string wrapPath(const char *name)
{
    return std::string(kWrapDir) + name;
}

void emptyFile(const char *name)
{
    FILE *f = std::fopen(wrapPath(name).c_str(), "w");
    if (f) std::fclose(f);
}

void appendRecord(const char *name, const char *fmt, ...)
{
    FILE *f = std::fopen(wrapPath(name).c_str(), "a");
    if (!f) return;
    va_list ap;
    va_start(ap, fmt);
    std::vfprintf(f, fmt, ap);
    va_end(ap);
    std::fclose(f);
}

void failWithWarning(const char *fmt, ...)
{
    logfile = std::fopen("wrap/AFScomputation.log", "a");
    if (logfile) {
        va_list ap;
        va_start(ap, fmt);
        std::vfprintf(logfile, fmt, ap);
        va_end(ap);
        std::fclose(logfile);
        logfile = nullptr;
    }
    std::exit(1);
}

}  // namespace afsb

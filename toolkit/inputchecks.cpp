// Checks of the numbers a program has read.
#include "inputchecks.h"

#include <cmath>

namespace inputchecks {

// Stops at the first NaN or infinity.
bool allFinite(const double *v, long long n)
{
    for (long long i = 0; i < n; ++i)
        if (!std::isfinite(v[i])) return false;
    return true;
}

bool allFinite(const Matrix M, int rows, int cols)
{
    // Goes row by row because a Matrix is an array of row pointers, whose rows need not be
    // contiguous.
    for (int i = 0; i < rows; ++i)
        if (!allFinite(M[i], cols)) return false;
    return true;
}

namespace {

[[noreturn]] void failNotFinite(const char *path, const char *logPath)
{
    // The path is passed as an argument and not built into the format, so a percent sign in a file
    // name is printed literally.
    runlog::fail(logPath, "%% Warning: The file %s holds a value that is not a finite number.\n", path);
}

}  // namespace

void requireFinite(const char *path, const double *v, long long n, const char *logPath)
{
    if (!allFinite(v, n)) failNotFinite(path, logPath);
}

void requireFinite(const char *path, const Matrix M, int rows, int cols, const char *logPath)
{
    if (!allFinite(M, rows, cols)) failNotFinite(path, logPath);
}

void requireAtMost(const char *what, const char *symbol, long long value, long long limit, const char *file,
                   const char *logPath)
{
    // The limit itself is allowed: with a limit of 100, 100 passes and 101 ends the run.
    if (value > limit)
        runlog::fail(logPath, "%% Warning: The number of %s %s = %lld in %s is too large (at most %lld).\n",
                     what, symbol, value, file, limit);
}

}  // namespace inputchecks

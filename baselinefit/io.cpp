// Parameter reader, warning lines, result file and timing record.
#include <cstdarg>
#include <cstdio>

#include "baselinefit.h"

namespace baselinefit {

// Each handle holds a stream only while a function below is using it: the file is opened, used and
// closed in one call, and the handle is then null again.
FILE *tempfile = nullptr;
FILE *tempfileT = nullptr;

int einlesen(int *k, int *n, int *nb)
{
    tempfile = std::fopen(ALLG_FILE, "r");
    if (!tempfile) return 1;
    // A value that cannot be read stops the reading; the rest keep their content.
    int *const values[3] = {k, n, nb};
    // Order matters: with "7 x 3" in the file, k becomes 7, n and nb keep the caller's values, and
    // the result is still 0.
    for (int *value : values)
        if (std::fscanf(tempfile, "%d", value) != 1) break;
    std::fclose(tempfile);
    tempfile = nullptr;
    return 0;
}

void warn(const char *fmt, ...)
{
    logfile = std::fopen(LOG_FILE, "a");
    // Without a log the warning is dropped and the caller is not told.
    if (!logfile) return;
    va_list ap;
    va_start(ap, fmt);
    std::vfprintf(logfile, fmt, ap);
    va_end(ap);
    std::fclose(logfile);
    logfile = nullptr;
}

int writeResults(int k, int n, Matrix Dc)
{
    tempfile = std::fopen(RESULT_FILE, "w");
    if (!tempfile) return 1;
    for (int r = 0; r < k; ++r) {
        const double *row = Dc[r];
        for (int j = 0; j < n; ++j) std::fprintf(tempfile, "%15.15e ", row[j]);
        std::fprintf(tempfile, "\n");
    }
    // Buffered output may reach the disk only at the close, so a full disk can first show up here.
    const bool failed = std::fclose(tempfile) != 0;
    tempfile = nullptr;
    return failed ? 1 : 0;
}

int writeTiming(double seconds)
{
    tempfileT = std::fopen(TIME_FILE, "w");
    if (!tempfileT) return 1;
    // Six decimals: 0.25 seconds is written as 0.250000.
    std::fprintf(tempfileT, "%d\n%f\n", 1, seconds);
    const bool failed = std::fclose(tempfileT) != 0;
    tempfileT = nullptr;
    return failed ? 1 : 0;
}

}  // namespace baselinefit

// Parameter reader and result file.
#include <cstdio>

#include "baselinefit.h"
#include "inputchecks.h"
#include "runlog.h"

namespace baselinefit {

FILE *tempfile = nullptr;

void einlesen(int *k, int *n, int *nb)
{
    tempfile = std::fopen(ALLG_FILE, "r");
    if (!tempfile) runlog::failMissingFile(ALLG_FILE, LOG_FILE);
    // A value that cannot be read stops the reading; the rest keep their content.
    int *const values[3] = {k, n, nb};
    for (int *value : values)
        if (std::fscanf(tempfile, "%d", value) != 1) break;
    runlog::requireReadable(tempfile, ALLG_FILE, LOG_FILE);
    std::fclose(tempfile);
    tempfile = nullptr;
}

void writeResults(int k, int n, Matrix Dc)
{
    // data near the largest double can give a corrected value beyond it
    if (!inputchecks::allFinite(Dc, k, n)) runlog::failNotFiniteResult(RESULT_FILE, LOG_FILE);
    tempfile = runlog::openOutput(RESULT_FILE, "w", LOG_FILE);
    for (int r = 0; r < k; ++r) {
        const double *row = Dc[r];
        for (int j = 0; j < n; ++j) std::fprintf(tempfile, "%15.15e ", row[j]);
        std::fprintf(tempfile, "\n");
    }
    runlog::closeOutput(tempfile, RESULT_FILE, LOG_FILE);
}

}  // namespace baselinefit

// Parameter readers and the command-line integers.
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>

#include "profilefit.h"
#include "runlog.h"

namespace profilefit {

using runlog::kWarningLog;

// Handle shared by both readers, which reset it to null after closing, so their calls must not
// overlap.
FILE *tempfile = nullptr;

namespace {

// Asks for one value per target with the given conversion; a request that
// fails leaves its target as it was.
void readInts(FILE *f, int *const *targets, int count)
{
    // A mismatch consumes nothing, so later requests stop at the same text: "3 x 7" sets only the
    // first target.
    for (int i = 0; i < count; ++i)
        if (std::fscanf(f, "%d", targets[i]) != 1) { /* keeps its value */
        }
}

}  // namespace

void einlesen(int *k, int *n, int *s, int *nW, int *a, int *b, int *given, int *fl, int *nA, int *gi,
              double *d)
{
    tempfile = std::fopen(PARAMETER_PATH, "r");
    if (!tempfile) runlog::failMissingFile(PARAMETER_PATH);
    int *const targets[] = {k, n, s, nW, a, b, given, fl, nA, gi};
    // The file order is fixed: ten integers as listed in targets, then d.
    readInts(tempfile, targets, 10);
    if (std::fscanf(tempfile, "%le", d) != 1) { /* d keeps its value */
    }
    runlog::requireReadable(tempfile, PARAMETER_PATH);
    std::fclose(tempfile);
    tempfile = nullptr;
}

void einlesengiven(Vector g, int *gfirst, int *glast, int n, int gi)
{
    // Here the file holds all n channels, and gfirst and glast stay untouched.
    if (gi == 0) {
        getVector(GIVEN_PATH, n, g);
        return;
    }
    tempfile = std::fopen(GIVEN_PATH, "r");
    if (!tempfile) runlog::failMissingFile(GIVEN_PATH);
    int *const targets[] = {gfirst, glast};
    readInts(tempfile, targets, 2);
    runlog::requireReadable(tempfile, GIVEN_PATH);
    if (*gfirst < 1 || *glast > n || *glast < *gfirst) {
        std::fclose(tempfile);
        tempfile = nullptr;
        runlog::fail(kWarningLog, "%% Warning: The channel range %d .. %d of %s does not lie in 1 .. %d.\n",
                     *gfirst, *glast, GIVEN_PATH, n);
    }
    // The check above keeps count within 1 .. n. Values are stored from g[0], not at their
    // channel: range 5 .. 8 fills g[0] .. g[3].
    const int count = *glast - *gfirst + 1;
    for (int j = 0; j < count; ++j)
        if (std::fscanf(tempfile, "%le", &g[j]) != 1) { /* keeps its value */
        }
    runlog::requireReadable(tempfile, GIVEN_PATH);
    std::fclose(tempfile);
    tempfile = nullptr;
}

// Returns 1 on success, 0 without a number and -1 when out of range; value is written only on
// success. Base 0 also takes hex and octal, so "010" gives 8.
int readCommandInt(const char *text, int *value)
{
    if (!text) return 0;
    char *end = nullptr;
    // strtol leaves errno alone on success, so an old ERANGE would otherwise reject a good number.
    errno = 0;
    const long v = std::strtol(text, &end, 0);
    if (end == text) return 0;
    if (errno == ERANGE || v < INT_MIN || v > INT_MAX) return -1;
    *value = static_cast<int>(v);
    return 1;
}

}  // namespace profilefit

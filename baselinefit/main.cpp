// baselinefit: baseline correction of the rows of wrap/D.txt through the
// baseline columns of wrap/bdi.txt; the mode on the command line chooses the
// model (0..4 polynomial of that degree, 5 Gaussian, 6 Lorentzian).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "baselinefit.h"
#include "inputchecks.h"
#include "runlog.h"
#include "sizelimits.h"

using namespace baselinefit;

// Input is validated in dependency order: mode, sizes, memory, column numbers, then values. Each
// step relies on the ones before it, so a moved check can let a bad size or index reach the fits.
int main(int argc, char **argv)
{
    int mode = -1;
    // The cast to unsigned turns a negative mode into a huge value (-1 becomes 4294967295 with
    // 32-bit int), so one comparison rejects both ends of the range.
    if (argc < 2 || std::sscanf(argv[1], "%i", &mode) != 1 ||
        static_cast<unsigned>(mode) > static_cast<unsigned>(MAX_MODE)) {
        std::printf("Problem: There is no correct mode.\n");
        return 0;
    }

    const std::clock_t started = std::clock();
    std::srand(static_cast<unsigned>(std::time(nullptr)));

    // The zeros matter: einlesen leaves a size it cannot read untouched, and the test for at least
    // 1 then rejects it.
    int k = 0, n = 0, nb = 0;
    einlesen(&k, &n, &nb);
    if (k < 1 || n < 1 || nb < 1)
        runlog::fail(LOG_FILE,
                     "%% Warning: The sizes k = %d, n = %d and nb = %d in %s must all be at least 1.\n", k, n,
                     nb, ALLG_FILE);
    inputchecks::requireAtMost("spectra", "k", k, size_limits::kMaxSize, ALLG_FILE, LOG_FILE);
    inputchecks::requireAtMost("channels", "n", n, size_limits::kMaxSize, ALLG_FILE, LOG_FILE);
    inputchecks::requireAtMost("baseline columns", "nb", nb, size_limits::kMaxSize, ALLG_FILE, LOG_FILE);
    // D and Dc hold k x n values, the baseline values of the fits nb x k
    const long long entries = 1LL * k * std::max(n, nb);
    // The product is formed in 64 bits through 1LL; 50000 x 60000 = 3000000000 would already
    // overflow a 32-bit int.
    if (entries > size_limits::kMaxMatrixEntries)
        runlog::fail(LOG_FILE,
                     "%% Warning: The data of k = %d rows at n = %d columns and nb = %d baseline columns"
                     " are too large (%lld values in one matrix).\n",
                     k, n, nb, entries);

    VectorInt bdi = isVectorInt(nb);
    Vector x = isVector(n);
    Vector z = isVector(nb);
    Vector zeta = isVector(n);
    Matrix D = isMatrix(k, n);
    Matrix Dc = isMatrix(k, n);
    auto failNoMemory = [&]() {
        runlog::fail(LOG_FILE, "%% Warning: Not enough memory for k = %d, n = %d and nb = %d.\n", k, n, nb);
    };
    if (!bdi || !x || !z || !zeta || !D || !Dc) failNoMemory();

    getMatrix(D_FILE, k, n, D);
    getVectorI(BDI_FILE, nb, bdi);
    getVector(X_FILE, n, x);

    // The column numbers count from 1 and the fits index with bdi[i] - 1, so this must precede
    // normalise. For n = 60 and 61 as the third entry, bad is 2 and the message names column 61,
    // entry 3.
    const int bad = badColumn(n, bdi, nb);
    if (bad >= 0)
        runlog::fail(LOG_FILE, "%% Warning: Baseline column %d (entry %d of %s) lies outside 1 ... %d.\n",
                     bdi[bad], bad + 1, BDI_FILE, n);
    inputchecks::requireFinite(D_FILE, D, k, n, LOG_FILE);
    // the constant baseline of mode 0 does not use the abscissae
    if (mode >= 1) inputchecks::requireFinite(X_FILE, x, n, LOG_FILE);

    const double delta = normalise(x, n, bdi, nb, z, zeta);
    // Finite abscissae can still give an infinite difference, for example 1e308 and -1e308, hence
    // the second test.
    if (mode >= 1 && (delta == 0.0 || !std::isfinite(delta)))
        runlog::fail(LOG_FILE,
                     "%% Warning: The abscissae of the first and last baseline columns (%d and %d)"
                     " must differ and be finite.\n",
                     bdi[0], bdi[nb - 1]);

    const bool done = mode < GAUSS_MODE ? polyBaseline(mode, k, n, nb, D, bdi, z, zeta, Dc)
                                        : peakBaseline(mode, k, n, nb, D, bdi, z, zeta, Dc, nl2sno_);
    // From peakBaseline, false means its work arrays could not be allocated; a failed fit still
    // returns true and leaves that row uncorrected.
    if (!done) failNoMemory();

    writeResults(k, n, Dc);
    // std::clock measures processor time, here including reading the input and writing the result.
    const double seconds = static_cast<double>(std::clock() - started) / static_cast<double>(CLOCKS_PER_SEC);
    runlog::writeTiming(TIME_FILE, seconds, runlog::timingFormat::finalNewline, LOG_FILE);

    std::free(bdi);
    std::free(x);
    std::free(z);
    std::free(zeta);
    clearMatrix(D, k);
    clearMatrix(Dc, k);
    return 0;
}

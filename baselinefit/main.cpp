// baselinefit: baseline correction of the rows of wrap/D.txt through the
// baseline columns of wrap/bdi.txt; the mode on the command line chooses the
// model (0..4 polynomial of that degree, 5 Gaussian, 6 Lorentzian).
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "baselinefit.h"

using namespace baselinefit;

int main(int argc, char **argv)
{
    int mode = -1;
    if (argc < 2 || std::sscanf(argv[1], "%i", &mode) != 1 ||
        static_cast<unsigned>(mode) > static_cast<unsigned>(MAX_MODE)) {
        std::printf("Problem: There is no correct mode.\n");
        return 0;
    }

    const std::clock_t started = std::clock();
    std::srand(static_cast<unsigned>(std::time(nullptr)));

    int k = 0, n = 0, nb = 0;
    if (einlesen(&k, &n, &nb) != 0) {
        warn("%% Warning: There is no file: %s.\n", ALLG_FILE);
        return 1;
    }
    if (k < 1 || n < 1 || nb < 1) {
        warn("%% Warning: The sizes k = %d, n = %d and nb = %d in %s must all be at least 1.\n", k, n, nb,
             ALLG_FILE);
        return 1;
    }
    // the peak fits size their arrays with 6 nb + 156 and 2 nb entries
    if (nb > (INT_MAX - 156) / 6) {
        warn("%% Warning: The number of baseline columns nb = %d is too large.\n", nb);
        return 1;
    }

    VectorInt bdi = isVectorInt(nb);
    Vector x = isVector(n);
    Vector z = isVector(nb);
    Vector zeta = isVector(n);
    Matrix D = isMatrix(k, n);
    Matrix Dc = isMatrix(k, n);
    auto release = [&]() {
        std::free(bdi);
        std::free(x);
        std::free(z);
        std::free(zeta);
        if (D) clearMatrix(D, k);
        if (Dc) clearMatrix(Dc, k);
    };
    if (!bdi || !x || !z || !zeta || !D || !Dc) {
        warn("%% Warning: Not enough memory for k = %d, n = %d and nb = %d.\n", k, n, nb);
        release();
        return 1;
    }

    getMatrix(D_FILE, k, n, D);
    getVectorI(BDI_FILE, nb, bdi);
    getVector(X_FILE, n, x);

    const int bad = badColumn(n, bdi, nb);
    if (bad >= 0) {
        warn("%% Warning: Baseline column %d (entry %d of %s) lies outside 1 ... %d.\n", bdi[bad], bad + 1,
             BDI_FILE, n);
        release();
        return 1;
    }

    const double delta = normalise(x, n, bdi, nb, z, zeta);
    if (mode >= 1 && (delta == 0.0 || !std::isfinite(delta))) {
        warn("%% Warning: The abscissae of the first and last baseline columns (%d and %d)"
             " must differ and be finite.\n",
             bdi[0], bdi[nb - 1]);
        release();
        return 1;
    }

    if (mode < GAUSS_MODE) polyBaseline(mode, k, n, nb, D, bdi, z, zeta, Dc);
    else peakBaseline(mode, k, n, nb, D, bdi, z, zeta, Dc, nl2sno_);

    if (writeResults(k, n, Dc) != 0) {
        warn("%% Warning: Cannot write the file %s.\n", RESULT_FILE);
        release();
        return 1;
    }
    const double seconds = static_cast<double>(std::clock() - started) / static_cast<double>(CLOCKS_PER_SEC);
    if (writeTiming(seconds) != 0) {
        warn("%% Warning: Cannot write the file %s.\n", TIME_FILE);
        release();
        return 1;
    }

    release();
    return 0;
}

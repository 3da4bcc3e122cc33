// profilefit: fits one spectrum under six weighted penalty terms.
//
//   profilefit mode [jacobian]
//   mode 1: genetic algorithm, 2: solver, 3: solver, genetic algorithm,
//   solver, keeping the better solve. jacobian (modes 2 and 3): 0 finite
//   differences (default), anything else the analytic Jacobian (only for
//   t = (1, x)).
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "profilefit.h"

int main(int argc, char **argv)
{
    using namespace profilefit;

    int mode = 0;
    if (argc < 2 || readCommandInt(argv[1], &mode) != 1 || mode < 1 || mode > 3) {
        std::printf("Problem: There is no correct mode.\n");
        return 0;
    }
    int jacobian = 0;
    if (argc >= 3) {
        const int got = readCommandInt(argv[2], &jacobian);
        if (got == 0) jacobian = 0;
        if (got < 0) jacobian = 1;  // too large for an int, but certainly not 0
    }

    const std::clock_t start = std::clock();
    std::srand(static_cast<unsigned>(std::time(nullptr)));

    ProfileRun run;
    setupRun(run, WindowCheck::Inside);
    if (mode != 1) checkStart(run, 0);  // the genetic algorithm does not start from them
    if (run.fl == 1) jacobian = 0;  // the analytic Jacobian serves t = (1, x) only

    fitStandard(run, mode, jacobian != 0);
    writeResults(run);
    writeTiming(start);
    releaseRun(run);
    return 0;
}

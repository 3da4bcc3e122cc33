// profilescan: the profile fit of profilefit (modes 1 to 3, finite-difference
// Jacobian) and three scans of solver fits, each fit starting where the
// previous one ended:
//   mode 4: a window of b channels sliding from channel 0,
//   mode 5: the weight of the lower-bound term swept over 1 .. 100,
//   mode 6: a 100 x 100 grid of start values for x[0] and x[1].
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "profilefit.h"
#include "runlog.h"

namespace profilescan {

using namespace profilefit;
using runlog::kWarningLog;

// One scan fit: fresh settings and the finite-difference solver from x,
// which leaves half the final sum of squares in V(10). Without unknowns the
// residuals are evaluated once instead.
void scanFit(ProfileRun &run)
{
    if (run.p > 0) solve(run, false);
    else evaluateAtX(run);
}

void writeNumber(double value)
{
    std::fprintf(tempfile, "%15.15e\n", value);
}

// A fit whose values to be written (V(10) and x[0 .. count-1]) are not all
// finite numbers ends the scan; the part of the file written so far is
// removed, so that nothing is left looking like a result.
void requireFiniteFit(ProfileRun &run, int count)
{
    if (fitIsFinite(run, count)) return;
    std::fclose(tempfile);
    tempfile = nullptr;
    std::remove(RESULTS_PATH);
    failNotFinite(run);
}

// x[0 .. count-1] and V(10) of one fit.
void writeFit(ProfileRun &run, int count)
{
    requireFiniteFit(run, count);
    for (int i = 0; i < count; ++i) writeNumber(run.x[i]);
    writeNumber(halfSumOfSquares(run));
}

void openResults()
{
    tempfile = runlog::openOutput(RESULTS_PATH, "w");
}

void closeResults()
{
    runlog::closeOutput(tempfile, RESULTS_PATH);
}

// The residual count was fixed for the parameters as read; each scan keeps
// to what leaves it valid. The start values are checked where the mode
// starts from them, and every window of the sliding scan must leave the
// spectrum something to be scaled by.
void checkScanLimits(const ProfileRun &run, int mode)
{
    if (mode == 4 && run.a != 0)
        runlog::fail(kWarningLog,
                     "%% Warning: The sliding window starts at channel 0; a = %d in wrap/allg.txt.\n", run.a);
    if (mode == 5 && !termActive(run.W[0]))
        runlog::fail(kWarningLog, "%% Warning: The weight sweep needs an active lower-bound term; W0 = %g.\n",
                     run.W[0]);
    if (mode == 6 && run.p < 2)
        runlog::fail(kWarningLog, "%% Warning: The start grid needs at least 2 unknowns; p = %d.\n", run.p);
    if (mode == 4) refuseVanishingWindows(run, 0, run.n - run.b, run.b);
    if (mode != 1) checkStart(run, mode == 6 ? 2 : 0);  // the grid sets x[0] and x[1] itself
}

void slidingWindow(ProfileRun &run)
{
    const int width = run.b;
    openResults();
    for (int i = 0; i < run.n - width; ++i) {
        run.uiparm[UI_A] = i;
        run.uiparm[UI_B] = i + width;
        scanFit(run);
        writeFit(run, run.p);
    }
    closeResults();
}

void weightSweep(ProfileRun &run)
{
    std::printf("Frequency channel: %d \n", run.b);
    openResults();
    for (int i = 1; i <= 100; ++i) {
        run.urparm[run.layout.W] = i;
        scanFit(run);
        writeFit(run, run.p);
    }
    closeResults();
}

void startGrid(ProfileRun &run)
{
    openResults();
    for (double i = 0; i < 100; i += 1) {
        std::printf("nr: %d\n", static_cast<int>(i));
        const double x0 = (i * 3) / 100 - 1;
        for (double j = 0; j < 100; j += 1) {
            run.x[0] = x0;
            run.x[1] = (j * 0.7) / 100 - 0.5;
            scanFit(run);
            writeFit(run, 2);
        }
    }
    closeResults();
}

}  // namespace profilescan

int main(int argc, char **argv)
{
    using namespace profilefit;

    int mode = 0;
    if (argc < 2 || readCommandInt(argv[1], &mode) != 1 || mode < 1 || mode > 6) {
        std::printf("Problem: There is no correct mode.\n");
        return 0;
    }

    const std::clock_t start = std::clock();
    std::srand(static_cast<unsigned>(std::time(nullptr)));

    ProfileRun run;
    setupRun(run, mode == 4 ? WindowCheck::OpenEnd : WindowCheck::Inside);
    profilescan::checkScanLimits(run, mode);

    switch (mode) {
    case 4:
        profilescan::slidingWindow(run);
        break;
    case 5:
        profilescan::weightSweep(run);
        break;
    case 6:
        profilescan::startGrid(run);
        break;
    default:
        fitStandard(run, mode, false);
        writeResults(run);
        break;
    }
    writeTiming(start);
    releaseRun(run);
    return 0;
}

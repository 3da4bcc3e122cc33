// afsray end to end on bad input: factors that are not finite numbers, and
// result files or a run log that cannot be written. Each ends with status 1
// and a warning, and leaves the results and the timing record of an earlier
// run as they were.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "bad_input_rows.h"
#include "model_problem.h"

namespace {

using badrows::logNotCreated;
using badrows::notFinite;
using badrows::notWritable;
using badrows::kTiming;
using badrows::kWarningLog;

const char *kLog = "wrap/RAYcomputation.log";
const char *kResult = "wrap/AFS.txt";
const char *kFriends = "wrap/friends.txt";

void rayProblem(const e2e::WorkFolder &w)
{
    const model::Problem mp;
    w.write("wrap/allg.txt", "12 16 4\n10 1000 1e-10 0.01 -1e-12 -1e-12 0.8 0\n");
    w.write("wrap/L.txt", e2e::matrixText(mp.L));
    w.write("wrap/R.txt", e2e::matrixText(mp.R));
    w.write("wrap/InitT.txt", e2e::matrixText(mp.T));
}

}  // namespace

TEST(AfsrayBadInput, RefusedWithAWarningAndNoFreshResults)
{
    using badrows::Row;
    const model::Problem mp;
    const Row rows[] = {
        Row("L", {"1"})
            .with("wrap/L.txt", e2e::withEntry(mp.L, 5, 1, NAN))
            .warns(kWarningLog, {notFinite("wrap/L.txt")})
            .keeps({kResult, kTiming})
            .leavesNo({kLog}),
        Row("R", {"1"})
            .with("wrap/R.txt", e2e::withEntry(mp.R, 3, 15, -INFINITY))
            .warns(kWarningLog, {notFinite("wrap/R.txt")})
            .keeps({kResult, kTiming})
            .leavesNo({kLog}),
        Row("AFS.txt", {"1"})
            .folderAt(kResult)
            .warns(kWarningLog, {notWritable(kResult)})
            .keeps({kFriends, kTiming}),
        Row("friends.txt on a full device", {"1"})
            .fullDeviceAt(kFriends)
            .warns(kWarningLog, {notWritable(kFriends)})
            .keeps({kTiming}),
        Row("tim.txt", {"1"}).folderAt(kTiming).warns(kWarningLog, {notWritable(kTiming)}),
        Row("run log", {"1"}).folderAt(kLog).warns("", {logNotCreated(kLog)}).keeps({kResult, kTiming}),
    };
    for (const auto &row : rows) badrows::check("afsray", row, rayProblem);
}

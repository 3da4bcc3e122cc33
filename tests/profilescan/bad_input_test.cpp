// profilescan on bad input: the scans' own limits on the window and the start
// values, and the scans' result file, on top of the checks it shares with
// profilefit.
#include <gtest/gtest.h>

#include "bad_input_rows.h"

namespace {

using badrows::kResults;
using badrows::kWarningLog;
using badrows::notFinite;
using badrows::notReadable;
using badrows::notWritable;
using badrows::kTiming;
using badrows::Row;

// s = 2, fl = 0 (p = 1) on four channels; lower-bound and rank-one terms;
// window 0 .. 1.
const badrows::Files kScan = {
    {"wrap/allg.txt", "1 4 2 6 0 2 0 0 0 0 0\n"},  {"wrap/L.txt", "1 0\n"},
    {"wrap/R.txt", "1 2 3 1\n0.5 -0.2 0.3 0.4\n"}, {"wrap/S.txt", "1 1\n"},
    {"wrap/W.txt", "1 1 -1 -1 -1 -1\n"},           {"wrap/t0.txt", "0.1\n"},
};

// three components with t = x (p = 3), window 0 .. 3
const badrows::Files kThreeUnknowns = {
    {"wrap/allg.txt", "1 4 3 6 0 4 0 1 0 0 0\n"},
    {"wrap/R.txt", "1 2 3 1\n0.5 -0.2 0.3 0.4\n-0.3 0.4 0.1 0.5\n"},
    {"wrap/S.txt", "1 1 1\n"},
};

TEST(ProfilescanBadInput, RefusedWithAWarningAndNoFreshResult)
{
    const Row rows[] = {
        Row("size beyond the limit", {"2"})
            .with("wrap/allg.txt", "1 2147483647 2 6 0 2 0 0 0 0 0")
            .warns(kWarningLog, {"channels", "n = 2147483647", "too large"}),
        // the window width enters the residual count before any fit
        Row("sliding window end huge", {"4"})
            .with("wrap/allg.txt", "1 4 2 6 0 2147483647 0 0 0 0 0")
            .warns(kWarningLog, {"solver array", "too large"}),
        // windows 0 .. 1 and 1 .. 2 are fitted; R is zero on the second
        Row("sliding window on a silent stretch", {"4"})
            .with("wrap/R.txt", "1 0 0 1\n1 0 0 1\n")
            .warns(kWarningLog, {"vanishes", "window 1 .. 2"}),
        Row("start of the sweep", {"5"})
            .with("wrap/t0.txt", "inf")
            .warns(kWarningLog, {notFinite("wrap/t0.txt")}),
        Row("start beyond the grid's unknowns", {"6"})
            .with(kThreeUnknowns)
            .with("wrap/t0.txt", "0.1 0.1 nan")
            .warns(kWarningLog, {notFinite("wrap/t0.txt")}),
        // t = x starts at 0, where the spectrum cannot be scaled: the first
        // fit ends in no number, and the part of the scan written goes
        Row("scan fit ends in no number", {"4"})
            .with("wrap/allg.txt", "1 4 2 6 0 2 0 1 0 0 0")
            .with("wrap/W.txt", "1 -1 1 -1 -1 -1")
            .with("wrap/t0.txt", "0 0")
            .warns(kWarningLog, {"not a finite number", "wrap/results.txt is not written"})
            .removes(kResults),
        Row("sweep fit ends in no number", {"5"})
            .with("wrap/allg.txt", "1 4 2 6 0 2 0 1 0 0 0")
            .with("wrap/W.txt", "1 -1 1 -1 -1 -1")
            .with("wrap/t0.txt", "0 0")
            .warns(kWarningLog, {"not a finite number", "wrap/results.txt is not written"})
            .removes(kResults),
        // the spectrum at the first grid point lies beyond the largest double
        Row("grid fit ends in no number", {"6"})
            .with("wrap/allg.txt", "1 4 2 6 0 2 0 1 0 0 0")
            .with("wrap/R.txt", "1.7e308 1.7e308 1.7e308 1.7e308\n1.7e308 1.7e308 1.7e308 1.7e308\n")
            .warns(kWarningLog, {"not a finite number", "wrap/results.txt is not written"})
            .removes(kResults),
        Row("lower bound of a term that takes no part", {"2"})
            .with("wrap/allg.txt", "1 4 2 6 0 2 0 0 0 0 nan")
            .with("wrap/W.txt", "-1 1 -1 -1 -1 -1\n")
            .warns(kWarningLog, {"lower bound", "d = nan"}),
        Row("read error in the parameters", {"4"})
            .readFails("wrap/allg.txt")
            .warns(kWarningLog, {notReadable("wrap/allg.txt")}),
        Row("read error in the start", {"5"})
            .readFails("wrap/t0.txt", 2)
            .warns(kWarningLog, {notReadable("wrap/t0.txt")}),
        Row("folder in place of S", {"6"})
            .folderAt("wrap/S.txt")
            .warns(kWarningLog, {notReadable("wrap/S.txt")}),
        Row("scan result file", {"4"}).folderAt(kResults).warns(kWarningLog, {notWritable(kResults)}),
        Row("scan timing record", {"5"})
            .folderAt(kTiming)
            .warns(kWarningLog, {notWritable(kTiming)})
            .rewrites(kResults),
        Row("scan timing record on a full disk", {"4"})
            .writeFails(kTiming)
            .warns(kWarningLog, {notWritable(kTiming)})
            .rewrites(kResults),

        // what a scan does not use is not checked
        Row("silent stretch in a window that is not fitted", {"4"})
            .with("wrap/R.txt", "1 1 0 0\n1 1 0 0\n")
            .succeeds(),
        Row("grid start values it sets itself", {"6"})
            .with(kThreeUnknowns)
            .with("wrap/t0.txt", "nan inf 0.1")
            .succeeds(),
        Row("start unused by the genetic algorithm", {"1"}).with("wrap/t0.txt", "nan").succeeds(),
    };
    for (const auto &row : rows) badrows::check("profilescan", row, kScan, badrows::kEarlierFit);
}

}  // namespace

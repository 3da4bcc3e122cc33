// profilescan on bad input: the scans' own limits on the window and the start
// values, and the scans' result file, on top of the checks it shares with
// profilefit.
#include <gtest/gtest.h>

#include "bad_input_table.h"

namespace {

using badinput::Earlier;
using badinput::kFolder;

// s = 2, fl = 0 (p = 1) on four channels; lower-bound and rank-one terms;
// window 0 .. 1.
const badinput::Files kScan = {
    {"wrap/allg.txt", "1 4 2 6 0 2 0 0 0 0 0\n"},  {"wrap/L.txt", "1 0\n"},
    {"wrap/R.txt", "1 2 3 1\n0.5 -0.2 0.3 0.4\n"}, {"wrap/S.txt", "1 1\n"},
    {"wrap/W.txt", "1 1 -1 -1 -1 -1\n"},           {"wrap/t0.txt", "0.1\n"},
};

// three components with t = x (p = 3), window 0 .. 3
const badinput::Files kThreeUnknowns = {
    {"wrap/allg.txt", "1 4 3 6 0 4 0 1 0 0 0\n"},
    {"wrap/R.txt", "1 2 3 1\n0.5 -0.2 0.3 0.4\n-0.3 0.4 0.1 0.5\n"},
    {"wrap/S.txt", "1 1 1\n"},
};

badinput::Files with(badinput::Files files, const badinput::Files &more)
{
    for (const auto &f : more) files[f.first] = f.second;
    return files;
}

TEST(ProfilescanBadInput, RefusedWithAWarningAndNoFreshResult)
{
    const std::vector<badinput::Row> rows = {
        {"size beyond the limit",
         {"2"},
         {{"wrap/allg.txt", "1 2147483647 2 6 0 2 0 0 0 0 0"}},
         1,
         {"channels", "n = 2147483647", "too large"}},
        // the window width enters the residual count before any fit
        {"sliding window end huge",
         {"4"},
         {{"wrap/allg.txt", "1 4 2 6 0 2147483647 0 0 0 0 0"}},
         1,
         {"solver array", "too large"}},
        // windows 0 .. 1 and 1 .. 2 are fitted; R is zero on the second
        {"sliding window on a silent stretch",
         {"4"},
         {{"wrap/R.txt", "1 0 0 1\n1 0 0 1\n"}},
         1,
         {"vanishes", "window 1 .. 2"}},
        {"start of the sweep", {"5"}, {{"wrap/t0.txt", "inf"}}, 1, {"wrap/t0.txt", "not a finite number"}},
        {"start beyond the grid's unknowns",
         {"6"},
         with(kThreeUnknowns, {{"wrap/t0.txt", "0.1 0.1 nan"}}),
         1,
         {"wrap/t0.txt", "not a finite number"}},
        // t = x starts at 0, where the spectrum cannot be scaled: the first
        // fit ends in no number, and the part of the scan written goes
        {"scan fit ends in no number",
         {"4"},
         {{"wrap/allg.txt", "1 4 2 6 0 2 0 1 0 0 0"},
          {"wrap/W.txt", "1 -1 1 -1 -1 -1"},
          {"wrap/t0.txt", "0 0"}},
         1,
         {"not a finite number", "wrap/results.txt is not written"},
         Earlier::Removed},
        {"scan result file",
         {"4"},
         {{badinput::kResults, kFolder}},
         1,
         {"wrap/results.txt", "cannot be written"}},
        {"scan timing record",
         {"5"},
         {{badinput::kTiming, kFolder}},
         1,
         {"wrap/tim.txt", "cannot be written"},
         Earlier::Rewritten},

        // what a scan does not use is not checked
        {"silent stretch in a window that is not fitted",
         {"4"},
         {{"wrap/R.txt", "1 1 0 0\n1 1 0 0\n"}},
         0,
         {}},
        {"grid start values it sets itself",
         {"6"},
         with(kThreeUnknowns, {{"wrap/t0.txt", "nan inf 0.1"}}),
         0,
         {}},
        {"start unused by the genetic algorithm", {"1"}, {{"wrap/t0.txt", "nan"}}, 0, {}},
    };
    badinput::runTable("profilescan", kScan, rows);
}

}  // namespace

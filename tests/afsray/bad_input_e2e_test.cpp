// afsray end to end on bad input: factors that are not finite numbers, and
// result files or a run log that cannot be written. Each ends with status 1
// and a warning, and leaves the results and the timing record of an earlier
// run as they were.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "bad_input_table.h"
#include "model_problem.h"

namespace {

const char *kWarnings = "wrap/AFScomputation.log";
const char *kLog = "wrap/RAYcomputation.log";
const char *kResult = "wrap/AFS.txt";
const char *kFriends = "wrap/friends.txt";
const char *kTim = "wrap/tim.txt";

void rayProblem(const e2e::WorkFolder &w)
{
    const model::Problem mp;
    w.write("wrap/allg.txt", "12 16 4\n10 1000 1e-10 0.01 -1e-12 -1e-12 0.8 0\n");
    w.write("wrap/L.txt", model::Problem::text(mp.L));
    w.write("wrap/R.txt", model::Problem::text(mp.R));
    w.write("wrap/InitT.txt", model::Problem::text(mp.T));
}

std::string withValue(model::Mat M, std::size_t row, std::size_t col, double v)
{
    M[row][col] = v;
    return model::Problem::text(M);
}

std::string notWritable(const char *file)
{
    return std::string("% Warning: The file ") + file + " cannot be written.\n";
}

}  // namespace

TEST(AfsrayBadInput, RefusedWithAWarningAndNoFreshResults)
{
    const model::Problem mp;
    const badinput::Row rows[] = {
        {"L",
         {"1"},
         {{"wrap/L.txt", withValue(mp.L, 5, 1, NAN)}},
         {},
         {},
         1,
         kWarnings,
         {"% Warning: The file wrap/L.txt holds a value that is not a finite number.\n"},
         {kResult, kTim},
         {kLog}},
        {"R",
         {"1"},
         {{"wrap/R.txt", withValue(mp.R, 3, 15, -INFINITY)}},
         {},
         {},
         1,
         kWarnings,
         {"% Warning: The file wrap/R.txt holds a value that is not a finite number.\n"},
         {kResult, kTim},
         {kLog}},
        {"AFS.txt", {"1"}, {}, {kResult}, {}, 1, kWarnings, {notWritable(kResult)}, {kFriends, kTim}, {}},
        {"friends.txt on a full device",
         {"1"},
         {},
         {},
         {kFriends},
         1,
         kWarnings,
         {notWritable(kFriends)},
         {kTim},
         {}},
        {"tim.txt", {"1"}, {}, {kTim}, {}, 1, kWarnings, {notWritable(kTim)}, {}, {}},
        {"run log",
         {"1"},
         {},
         {kLog},
         {},
         1,
         "",
         {"The run log wrap/RAYcomputation.log cannot be created."},
         {kResult, kTim},
         {}},
    };
    for (const auto &row : rows) badinput::check("afsray", row, rayProblem);
}

// baselinefit on bad input: sizes beyond the limits, values that are not
// numbers, and files that cannot be written end with status 1 and one
// warning line, and leave an earlier result and timing record alone.
#include <gtest/gtest.h>

#include "bad_input_table.h"

namespace {

using badinput::Earlier;
using badinput::kFolder;

// two rows of three columns, baseline columns 1 and 3
const badinput::Files kSmall = {
    {"wrap/allg.txt", "2 3 2\n"},
    {"wrap/D.txt", "1 2 3\n4 5 6\n"},
    {"wrap/bdi.txt", "1 3\n"},
    {"wrap/x.txt", "0 1 2\n"},
};

TEST(BaselinefitBadInput, RefusedWithAWarningAndNoFreshResult)
{
    const std::vector<badinput::Row> rows = {
        {"k beyond the limit",
         {"1"},
         {{"wrap/allg.txt", "2147483647 3 2"}},
         1,
         {"spectra", "k = 2147483647", "too large"}},
        {"n beyond the limit",
         {"1"},
         {{"wrap/allg.txt", "2 2147483647 2"}},
         1,
         {"channels", "n = 2147483647", "too large"}},
        {"nb beyond the limit",
         {"5"},
         {{"wrap/allg.txt", "2 3 2147483647"}},
         1,
         {"baseline columns", "nb = 2147483647", "too large"}},
        {"data matrix too large",
         {"1"},
         {{"wrap/allg.txt", "100000 100000 2"}},
         1,
         {"k = 100000", "n = 100000", "too large"}},
        {"baseline values too many",
         {"1"},
         {{"wrap/allg.txt", "100000 3 10000000"}},
         1,
         {"nb = 10000000", "too large"}},

        {"D", {"1"}, {{"wrap/D.txt", "1 2 3\n4 nan 6\n"}}, 1, {"wrap/D.txt", "not a finite number"}},
        {"x inside", {"2"}, {{"wrap/x.txt", "0 inf 2\n"}}, 1, {"wrap/x.txt", "not a finite number"}},
        {"x at a baseline column",
         {"6"},
         {{"wrap/x.txt", "nan 1 2\n"}},
         1,
         {"wrap/x.txt", "not a finite number"}},
        {"log cannot be written either",
         {"1"},
         {{"wrap/D.txt", std::nullopt}, {badinput::kLog, kFolder}},
         1,
         {"There is no file: wrap/D.txt"}},

        {"result file", {"5"}, {{badinput::kResults, kFolder}}, 1, {"wrap/results.txt", "cannot be written"}},
        {"timing record",
         {"0"},
         {{badinput::kTiming, kFolder}},
         1,
         {"wrap/tim.txt", "cannot be written"},
         Earlier::Rewritten},

        // the constant baseline does not use the abscissae
        {"x in mode 0", {"0"}, {{"wrap/x.txt", "nan inf 0\n"}}, 0, {}},
    };
    badinput::runTable("baselinefit", kSmall, rows);
}

}  // namespace

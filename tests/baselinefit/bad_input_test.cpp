// baselinefit on bad input: sizes beyond the limits, values that are not
// numbers, and files that cannot be written end with status 1 and one
// warning line, and leave an earlier result and timing record alone.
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

// two rows of three columns, baseline columns 1 and 3
const badrows::Files kSmall = {
    {"wrap/allg.txt", "2 3 2\n"},
    {"wrap/D.txt", "1 2 3\n4 5 6\n"},
    {"wrap/bdi.txt", "1 3\n"},
    {"wrap/x.txt", "0 1 2\n"},
};

TEST(BaselinefitBadInput, RefusedWithAWarningAndNoFreshResult)
{
    const Row rows[] = {
        Row("k beyond the limit", {"1"})
            .with("wrap/allg.txt", "2147483647 3 2")
            .warns(kWarningLog, {"spectra", "k = 2147483647", "too large"}),
        Row("n beyond the limit", {"1"})
            .with("wrap/allg.txt", "2 2147483647 2")
            .warns(kWarningLog, {"channels", "n = 2147483647", "too large"}),
        Row("nb beyond the limit", {"5"})
            .with("wrap/allg.txt", "2 3 2147483647")
            .warns(kWarningLog, {"baseline columns", "nb = 2147483647", "too large"}),
        Row("data matrix too large", {"1"})
            .with("wrap/allg.txt", "100000 100000 2")
            .warns(kWarningLog, {"k = 100000", "n = 100000", "too large"}),
        Row("baseline values too many", {"1"})
            .with("wrap/allg.txt", "100000 3 10000000")
            .warns(kWarningLog, {"nb = 10000000", "too large"}),

        Row("D", {"1"}).with("wrap/D.txt", "1 2 3\n4 nan 6\n").warns(kWarningLog, {notFinite("wrap/D.txt")}),
        Row("x inside", {"2"}).with("wrap/x.txt", "0 inf 2\n").warns(kWarningLog, {notFinite("wrap/x.txt")}),
        Row("x at a baseline column", {"6"})
            .with("wrap/x.txt", "nan 1 2\n")
            .warns(kWarningLog, {notFinite("wrap/x.txt")}),
        Row("log cannot be written either", {"1"})
            .without("wrap/D.txt")
            .folderAt(kWarningLog)
            .warns("", {"There is no file: wrap/D.txt"}),

        // inputs that cannot be read: a failing disk, a folder in place of a file
        Row("read error in the parameters", {"1"})
            .readFails("wrap/allg.txt", 2)
            .warns(kWarningLog, {notReadable("wrap/allg.txt")}),
        Row("read error in D", {"0"})
            .readFails("wrap/D.txt", 6)
            .warns(kWarningLog, {notReadable("wrap/D.txt")}),
        Row("folder in place of bdi", {"1"})
            .folderAt("wrap/bdi.txt")
            .warns(kWarningLog, {notReadable("wrap/bdi.txt")}),

        // data near the largest double whose corrected values lie beyond it:
        // no result, and none of the earlier run either
        Row("corrected value beyond the largest double, constant", {"0"})
            .with("wrap/D.txt", "1e308 -1e308 1e308\n4 5 6\n")
            .warns(kWarningLog, {badrows::resultNotFinite(kResults)})
            .removes(kResults),
        Row("corrected value beyond the largest double, line", {"1"})
            .with("wrap/D.txt", "1e308 2 -1e308\n4 5 6\n")
            .warns(kWarningLog, {badrows::resultNotFinite(kResults)})
            .removes(kResults),
        Row("corrected value beyond the largest double, peak", {"5"})
            .with("wrap/D.txt", "1.7e308 -1.7e308 1\n4 5 6\n")
            .warns(kWarningLog, {badrows::resultNotFinite(kResults)})
            .removes(kResults),

        Row("result file", {"5"}).folderAt(kResults).warns(kWarningLog, {notWritable(kResults)}),
        Row("timing record", {"0"})
            .folderAt(kTiming)
            .warns(kWarningLog, {notWritable(kTiming)})
            .rewrites(kResults),
        Row("timing record on a full disk", {"6"})
            .writeFails(kTiming)
            .warns(kWarningLog, {notWritable(kTiming)})
            .rewrites(kResults),

        // large finite data give large finite results
        Row("data near the largest double", {"1"})
            .with("wrap/D.txt", "1e308 1e308 1e308\n-1e308 0 -1e308\n")
            .succeeds(),

        // the constant baseline does not use the abscissae
        Row("x in mode 0", {"0"}).with("wrap/x.txt", "nan inf 0\n").succeeds(),
    };
    for (const auto &row : rows) badrows::check("baselinefit", row, kSmall, badrows::kEarlierFit);
}

}  // namespace

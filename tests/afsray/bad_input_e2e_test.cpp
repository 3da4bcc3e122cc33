// afsray end to end on bad input: factors that are not finite numbers, and
// result files or a run log that cannot be written. Each ends with status 1
// and a warning, and leaves the results and the timing record of an earlier
// run as they were.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>

#include "bad_input_rows.h"
#include "model_problem.h"

namespace {

using badrows::logNotCreated;
using badrows::logNotWritten;
using badrows::notFinite;
using badrows::notReadable;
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
        Row("run log on a full device", {"1"})
            .fullDeviceAt(kLog)
            .warns("", {logNotWritten(kLog)})
            .keeps({kResult, kFriends, kTiming}),

        // inputs that cannot be read: a failing disk, a folder in place of a file
        Row("read error in L", {"1"})
            .readFails("wrap/L.txt", 40)
            .warns(kWarningLog, {notReadable("wrap/L.txt")})
            .keeps({kResult, kTiming})
            .leavesNo({kLog}),
        Row("read error in the parameters", {"1"})
            .readFails("wrap/allg.txt")
            .warns(kWarningLog, {notReadable("wrap/allg.txt")})
            .keeps({kResult, kTiming})
            .leavesNo({kLog}),
        Row("folder in place of InitT", {"1"})
            .folderAt("wrap/InitT.txt")
            .warns(kWarningLog, {notReadable("wrap/InitT.txt")})
            .keeps({kResult, kTiming})
            .leavesNo({kLog}),

        // the timing record cannot be written: the results are new, the record is not
        Row("tim.txt write fails", {"1"})
            .writeFails(kTiming)
            .warns(kWarningLog, {notWritable(kTiming)})
            .rewrites(kResult)
            .rewrites(kFriends)
            .keeps({kTiming}),

        // refused before the passes start
        Row("levels beyond the limit", {"1"})
            .with("wrap/allg.txt", "12 16 4\n10 1000 1e-10 0.01 -1e-12 -1e-12 0.8 10000000\n")
            .warns(kWarningLog, {"refinement levels (10000000) is too large (at most 10000)"})
            .keeps({kResult, kTiming})
            .leavesNo({kLog}),
        Row("levels at the int limit", {"1"})
            .with("wrap/allg.txt", "12 16 4\n10 1000 1e-10 0.01 -1e-12 -1e-12 0.8 2147483647\n")
            .warns(kWarningLog, {"refinement levels (2147483647) is too large"})
            .keeps({kResult, kTiming})
            .leavesNo({kLog}),
    };
    for (const auto &row : rows) badrows::check("afsray", row, rayProblem);
}

// A run log that cannot be created or written is said on standard error and,
// like every refusal, on standard output.
TEST(AfsrayBadInput, RunLogProblemsAreSaidOnStandardOutputToo)
{
    const struct {
        bool full;  // a full device in place of the log; else a folder
        std::string said;
    } cases[] = {
        {false, badrows::logNotCreated(kLog)},
        {true, badrows::logNotWritten(kLog)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.said);
        e2e::WorkFolder w;
        rayProblem(w);
        if (c.full) ASSERT_EQ(symlink("/dev/full", w.path(kLog).c_str()), 0);
        else w.makeDirs(kLog);
        const auto r = w.runArgs("afsray", {"1"});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.errors, c.said);
        EXPECT_NE(r.output.find(c.said), std::string::npos) << r.output;
        EXPECT_FALSE(w.exists(kTiming));
    }
}

// The front end reads a run's problems from standard output: every refusal
// stands there once, as "Problem: " and the text of the warning line.
TEST(AfsrayBadInput, EveryRefusalIsSaidOnStandardOutputOnce)
{
    using badrows::Row;
    const model::Problem mp;
    const struct {
        Row row;
        std::string text;
    } cases[] = {
        {Row("missing input", {"1"}).without("wrap/R.txt"), "There is no file: wrap/R.txt."},
        {Row("read error", {"1"}).readFails("wrap/R.txt", 10), "The file wrap/R.txt cannot be read."},
        {Row("not a number", {"1"}).with("wrap/L.txt", e2e::withEntry(mp.L, 0, 0, NAN)),
         "The file wrap/L.txt holds a value that is not a finite number."},
        {Row("parameter", {"1"}).with("wrap/allg.txt", "12 16 4\n10 1000 1e-10 0.01 -1e-12 -1e-12 2 0\n"),
         "The inward step factor (2.000000e+00) is not valid."},
        {Row("mode 9", {"9"}), "Mode 9 is the line mode of the point test; it is not a mode of the run."},
        {Row("result file", {"1"}).folderAt(kResult), "The file wrap/AFS.txt cannot be written."},
        {Row("timing record", {"1"}).writeFails(kTiming), "The file wrap/tim.txt cannot be written."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.row.name);
        e2e::WorkFolder w;
        rayProblem(w);
        for (const auto &f : c.row.files) w.write(f.first, f.second);
        for (const auto &f : c.row.missing) std::remove(w.path(f).c_str());
        for (const auto &d : c.row.dirs) w.makeDirs(d);
        const auto r = w.runArgs("afsray", c.row.args, c.row.env);
        EXPECT_EQ(r.status, 1);
        std::string problems;
        std::istringstream out(r.output);
        for (std::string line; std::getline(out, line);)
            if (line.rfind("Problem: ", 0) == 0) problems += line + "\n";
        EXPECT_EQ(problems, "Problem: " + c.text + "\n") << r.output;
        EXPECT_EQ(w.read(kWarningLog), "% Warning: " + c.text + "\n");
    }
}

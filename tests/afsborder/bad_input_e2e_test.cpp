// afsborder end to end on bad input: polygons and lock points that are not
// finite numbers, and result files that cannot be written, in both modes.
// Each ends with status 1 and a warning, and leaves the results of an
// earlier run as they were.
#include <gtest/gtest.h>

#include <string>

#include "bad_input_rows.h"
#include "geometry_fixtures.h"

namespace {

using badrows::notFinite;
using badrows::notWritable;
using badrows::kWarningLog;

const std::string kDir = "subfcnsBKP/wrap/";

// Secant mode: a pentagon inside an octagon, no touching pairs.
void secantProblem(const e2e::WorkFolder &w)
{
    w.makeDirs("wrap");
    w.write(kDir + "allg.txt", "8 5 1 0 5 0.01 0 0 0\n");
    w.write(kDir + "LockMode.txt", "0 0\n0 0\n");
    w.write(kDir + "T0.txt", "0 0\n0 0\n0 0\n");
    w.write(kDir + "IP.txt", fx::polyText(fx::regular(5, 0.3, 0.1)));
    w.write(kDir + "FP.txt", fx::polyText(fx::regular(8, 2, 0.2)));
    w.write(kDir + "onFP.txt", "0 0\n");
}

// Lock mode with one lock point on the stored result of an earlier run.
void lockProblem(const e2e::WorkFolder &w)
{
    secantProblem(w);
    w.write(kDir + "allg.txt", "8 5 1 0 5 0.01 2 4 4\n");
    w.write(kDir + "LockMode.txt", "0 1\n0 0\n");
    w.write(kDir + "AFS.txt", "0 1\n1 0\n0.5 0.5\n0.2 0.2\n");
    w.write(kDir + "AFSout.txt", "0 1.9\n1.9 0\n0 -1.9\n-1.9 0\n");
    w.write(kDir + "AFScomp.txt", "2 2\n4 4\n");
}

}  // namespace

TEST(AfsborderBadInput, RefusedWithAWarningAndNoFreshResults)
{
    using badrows::Row;
    const std::string IP = kDir + "IP.txt", FP = kDir + "FP.txt", lock = kDir + "LockMode.txt";
    const std::string AFS = kDir + "AFS.txt", INON = kDir + "INON.txt";
    const std::string locked = kDir + "AFSLock.txt", lockComp = kDir + "AFSLockcomp.txt";
    const std::string badFP = "2 0\n0 2\n-2 0\n0 -2\n1 inf\n1 1\n-1 1\n-1 -1\n";
    const Row secantRows[] = {
        Row("IP", {})
            .with(IP, "0.3 0.1\nnan 0\n0 0.3\n-0.3 0\n0 -0.3\n")
            .warns(kWarningLog, {notFinite(IP)})
            .keeps({AFS, INON}),
        Row("FP", {}).with(FP, badFP).warns(kWarningLog, {notFinite(FP)}).keeps({AFS, INON}),
        Row("T0 is not used", {})
            .with(kDir + "T0.txt", "nan nan\nnan nan\nnan nan\n")
            .succeeds()
            .keeps({AFS, INON}),
        Row("the second lock point is not used", {})
            .with(lock, "0 0\nnan inf\n")
            .succeeds()
            .keeps({AFS, INON}),
        Row("AFS.txt", {}).folderAt(AFS).warns(kWarningLog, {notWritable(AFS)}),
        Row("INON.txt on a full device", {}).fullDeviceAt(INON).warns(kWarningLog, {notWritable(INON)}),
        Row("act.txt", {})
            .folderAt(kDir + "act.txt")
            .warns(kWarningLog, {notWritable(kDir + "act.txt")})
            .keeps({AFS, INON}),
    };
    for (const auto &row : secantRows) badrows::check("afsborder", row, secantProblem, "subfcnsBKP/wrap");

    const Row lockRows[] = {
        Row("the lock point", {})
            .with(lock, "nan 1\n0 0\n")
            .warns(kWarningLog, {notFinite(lock)})
            .keeps({locked, lockComp}),
        Row("the second lock point", {})
            .with(lock, "0 1\n0.5 inf\n")
            .warns(kWarningLog, {notFinite(lock)})
            .keeps({locked, lockComp}),
        Row("IP", {})
            .with(IP, "nan 0\n0.3 0\n0 0.3\n-0.3 0\n0 -0.3\n")
            .warns(kWarningLog, {notFinite(IP)})
            .keeps({locked, lockComp}),
        Row("FP", {}).with(FP, badFP).warns(kWarningLog, {notFinite(FP)}).keeps({locked, lockComp}),
        Row("stored results are taken as they are", {})
            .with(AFS, "nan 1\n1 0\n0.5 0.5\n0.2 0.2\n")
            .succeeds()
            .keeps({lockComp}),
        Row("AFSLockcomp.txt", {}).folderAt(lockComp).warns(kWarningLog, {notWritable(lockComp)}),
        Row("AFSLock.txt on a full device", {})
            .fullDeviceAt(locked)
            .warns(kWarningLog, {notWritable(locked)}),
    };
    for (const auto &row : lockRows) badrows::check("afsborder", row, lockProblem, "subfcnsBKP/wrap");
}

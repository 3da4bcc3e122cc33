// afsborder end to end on bad input: polygons and lock points that are not
// finite numbers, and result files that cannot be written, in both modes.
// Each ends with status 1 and a warning, and leaves the results of an
// earlier run as they were.
#include <gtest/gtest.h>

#include <string>

#include "bad_input_table.h"
#include "geometry_fixtures.h"

namespace {

const char *kWarnings = "wrap/AFScomputation.log";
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

std::string notFinite(const std::string &name)
{
    return "% Warning: The file " + kDir + name + " holds a value that is not a finite number.\n";
}

std::string notWritable(const std::string &name)
{
    return "% Warning: The file " + kDir + name + " cannot be written.\n";
}

}  // namespace

TEST(AfsborderBadInput, RefusedWithAWarningAndNoFreshResults)
{
    const std::string IP = kDir + "IP.txt", FP = kDir + "FP.txt", lock = kDir + "LockMode.txt";
    const std::string AFS = kDir + "AFS.txt", INON = kDir + "INON.txt", locked = kDir + "AFSLock.txt",
                      lockComp = kDir + "AFSLockcomp.txt";
    const badinput::Row secantRows[] = {
        {"IP",
         {},
         {{IP, "0.3 0.1\nnan 0\n0 0.3\n-0.3 0\n0 -0.3\n"}},
         {},
         {},
         1,
         kWarnings,
         {notFinite("IP.txt")},
         {AFS, INON},
         {}},
        {"FP",
         {},
         {{FP, "2 0\n0 2\n-2 0\n0 -2\n1 inf\n1 1\n-1 1\n-1 -1\n"}},
         {},
         {},
         1,
         kWarnings,
         {notFinite("FP.txt")},
         {AFS, INON},
         {}},
        {"T0 is not used",
         {},
         {{kDir + "T0.txt", "nan nan\nnan nan\nnan nan\n"}},
         {},
         {},
         0,
         kWarnings,
         {},
         {AFS, INON},
         {}},
        {"the second lock point is not used",
         {},
         {{lock, "0 0\nnan inf\n"}},
         {},
         {},
         0,
         kWarnings,
         {},
         {AFS, INON},
         {}},
        {"AFS.txt", {}, {}, {AFS}, {}, 1, kWarnings, {notWritable("AFS.txt")}, {}, {}},
        {"INON.txt on a full device", {}, {}, {}, {INON}, 1, kWarnings, {notWritable("INON.txt")}, {}, {}},
        {"act.txt", {}, {}, {kDir + "act.txt"}, {}, 1, kWarnings, {notWritable("act.txt")}, {AFS, INON}, {}},
    };
    for (const auto &row : secantRows) badinput::check("afsborder", row, secantProblem, "subfcnsBKP/wrap");

    const badinput::Row lockRows[] = {
        {"the lock point",
         {},
         {{lock, "nan 1\n0 0\n"}},
         {},
         {},
         1,
         kWarnings,
         {notFinite("LockMode.txt")},
         {locked, lockComp},
         {}},
        {"the second lock point",
         {},
         {{lock, "0 1\n0.5 inf\n"}},
         {},
         {},
         1,
         kWarnings,
         {notFinite("LockMode.txt")},
         {locked, lockComp},
         {}},
        {"IP",
         {},
         {{IP, "nan 0\n0.3 0\n0 0.3\n-0.3 0\n0 -0.3\n"}},
         {},
         {},
         1,
         kWarnings,
         {notFinite("IP.txt")},
         {locked, lockComp},
         {}},
        {"FP",
         {},
         {{FP, "2 0\n0 2\n-2 0\n0 -2\n1 nan\n1 1\n-1 1\n-1 -1\n"}},
         {},
         {},
         1,
         kWarnings,
         {notFinite("FP.txt")},
         {locked, lockComp},
         {}},
        {"stored results are taken as they are",
         {},
         {{kDir + "AFS.txt", "nan 1\n1 0\n0.5 0.5\n0.2 0.2\n"}},
         {},
         {},
         0,
         kWarnings,
         {},
         {lockComp},
         {}},
        {"AFSLockcomp.txt", {}, {}, {lockComp}, {}, 1, kWarnings, {notWritable("AFSLockcomp.txt")}, {}, {}},
        {"AFSLock.txt on a full device",
         {},
         {},
         {},
         {locked},
         1,
         kWarnings,
         {notWritable("AFSLock.txt")},
         {},
         {}},
    };
    for (const auto &row : lockRows) badinput::check("afsborder", row, lockProblem, "subfcnsBKP/wrap");
}

// afsborder end to end on bad input: polygons, lock points, parameters and
// stored results that are not finite numbers or out of range, sweeps that
// would not end, inputs that cannot be read, result files that cannot be
// written and files read back that no longer hold what the run wrote, in both
// modes. Each ends with status 1 and a warning, and leaves the results of an
// earlier run as they were unless the run had written them already.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>

#include "bad_input_rows.h"
#include "geometry_fixtures.h"

namespace {

using badrows::notFinite;
using badrows::notReadable;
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

// Secant mode with eps > 0: the run reads AFScomp.txt, AFS.txt and
// border_epsC.txt back before it removes points.
void relaxedProblem(const e2e::WorkFolder &w)
{
    secantProblem(w);
    w.write(kDir + "allg.txt", "8 5 1 0.05 5 0.01 0 0 0\n");
}

// Secant mode with an inner vertex on an outer one: several pieces, so the
// run also reads AFSout.txt and border_side.txt back to join them.
void piecesProblem(const e2e::WorkFolder &w)
{
    secantProblem(w);
    fx::Poly ip = fx::regular(8, 2, 0.2);
    ip.resize(1);
    for (const fx::Pt &v : fx::Poly{{0.1, 0.4}, {-0.3, 0.1}, {-0.2, -0.3}, {0.3, -0.3}}) ip.push_back(v);
    w.write(kDir + "IP.txt", fx::polyText(ip));
    w.write(kDir + "onFP.txt", "1 1\n");
}

// The base, with file linked to /dev/null: every write into it goes through
// and its read-back finds nothing (as when another run replaced the file).
std::function<void(const e2e::WorkFolder &)> emptiedOnReadBack(void (*base)(const e2e::WorkFolder &),
                                                               const std::string &file)
{
    return [base, file](const e2e::WorkFolder &w) {
        base(w);
        std::remove(w.path(file).c_str());
        ASSERT_EQ(symlink("/dev/null", w.path(file).c_str()), 0) << file;
    };
}

std::string notAsWritten(const std::string &file)
{
    return "% Warning: The file " + file + " no longer holds what this run wrote into it.\n";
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
    const std::string AFS = kDir + "AFS.txt", INON = kDir + "INON.txt", allg = kDir + "allg.txt";
    const std::string comp = kDir + "AFScomp.txt", side = kDir + "border_side.txt";
    const std::string tooManyLines = "% Warning: The secant construction would sweep up to ";
    const std::string bigFP = fx::polyText(fx::regular(8, 1e100, 0.2));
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
        Row("eps", {})
            .with(allg, "8 5 1 nan 5 0.01 0 0 0\n")
            .warns(kWarningLog,
                   {"% Warning: The value nan of the eps in " + allg + " is not a finite number.\n"})
            .keeps({AFS, INON}),
        Row("angle step", {})
            .with(allg, "8 5 1 0 inf 0.01 0 0 0\n")
            .warns(kWarningLog,
                   {"% Warning: The value inf of the angle step in " + allg + " is not a finite number.\n"})
            .keeps({AFS, INON}),
        Row("resolution, also where eps = 0 leaves it unused", {})
            .with(allg, "8 5 1 0 5 -inf 0 0 0\n")
            .warns(kWarningLog,
                   {"% Warning: The value -inf of the resolution in " + allg + " is not a finite number.\n"})
            .keeps({AFS, INON}),
        Row("a count beyond an int", {})
            .with(allg, "4294967304 5 1 0 5 0.01 0 0 0\n")
            .warns(kWarningLog, {"% Warning: The count 4294967304 of nFP in " + allg + " is out of range.\n"})
            .keeps({AFS, INON}),
        Row("a sweep of resolution 1e-6", {})
            .with(allg, "8 5 1 0.05 5 1e-6 0 0 0\n")
            .warns(kWarningLog, {tooManyLines})
            .keeps({AFS, INON}),
        Row("a sweep across an outer polygon of size 1e100", {})
            .with(allg, "8 5 1 0.05 5 0.01 0 0 0\n")
            .with(FP, bigFP)
            .warns(kWarningLog, {tooManyLines})
            .keeps({AFS, INON}),
        Row("an angle step of 1.7e-7 degrees", {})
            .with(allg, "8 5 1 0 1.7e-7 0.01 0 0 0\n")
            .warns(kWarningLog, {tooManyLines})
            .keeps({AFS, INON}),
        // FP.txt and IP.txt keep their few rows; the counts alone make every
        // line search the polygons for a long time
        Row("a relaxed sweep over an outer polygon of 100000 vertices", {})
            .with(allg, "100000 5 1 0.05 5 0.01 0 0 0\n")
            .warns(kWarningLog, {tooManyLines, "vertex visits), more than the 1e+09 allowed."})
            .keeps({AFS, INON}),
        Row("a sweep around an inner polygon of 20000 vertices", {})
            .with(allg, "8 20000 1 0 5 0.01 0 0 0\n")
            .warns(kWarningLog, {tooManyLines, "20000 + 8 polygon vertices"})
            .keeps({AFS, INON}),
        Row("an outer polygon of size 1e100 without relaxation is computed", {})
            .with(FP, bigFP)
            .succeeds()
            .keeps({AFS, INON}),
        Row("IP.txt with a read error", {})
            .readFails(IP)
            .warns(kWarningLog, {notReadable(IP)})
            .keeps({AFS, INON}),
        Row("a folder in place of IP.txt", {})
            .folderAt(IP)
            .warns(kWarningLog, {notReadable(IP)})
            .keeps({AFS, INON}),
        Row("the log on a full device", {})
            .with(IP, "nan 0\n0.3 0\n0 0.3\n-0.3 0\n0 -0.3\n")
            .fullDeviceAt(kWarningLog)
            .warns("", {badrows::logNotWritten(kWarningLog)})
            .keeps({AFS, INON}),
    };
    for (const auto &row : secantRows) badrows::check("afsborder", row, secantProblem, "subfcnsBKP/wrap");

    // The files read back were written by this run: a read error in them, or
    // one that no longer holds what was written, ends the run before the
    // counts index anything. The results are written by then.
    const Row relaxedRow = Row("AFScomp.txt read back with a read error", {})
                               .readFails(comp, 4)
                               .warns(kWarningLog, {notReadable(comp)})
                               .rewrites(INON);
    badrows::check("afsborder", relaxedRow, relaxedProblem, "subfcnsBKP/wrap");
    const struct {
        void (*base)(const e2e::WorkFolder &);
        std::string file;
    } emptied[] = {{relaxedProblem, comp},
                   {relaxedProblem, kDir + "border_epsC.txt"},
                   {piecesProblem, AFS},
                   {piecesProblem, kDir + "AFSout.txt"},
                   {piecesProblem, side}};
    for (const auto &e : emptied) {
        const Row row = Row(e.file + " found empty when read back", {})
                            .warns(kWarningLog, {notAsWritten(e.file)})
                            .rewrites(INON);
        badrows::check("afsborder", row, emptiedOnReadBack(e.base, e.file), "subfcnsBKP/wrap");
    }
    // without the fault the same runs go through
    badrows::check("afsborder", Row("relaxed", {}).succeeds().keeps({AFS, INON}), relaxedProblem,
                   "subfcnsBKP/wrap");
    badrows::check("afsborder", Row("pieces", {}).succeeds().keeps({AFS, INON}), piecesProblem,
                   "subfcnsBKP/wrap");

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
        Row("AFS.txt", {})
            .with(AFS, "nan 1\n1 0\n0.5 0.5\n0.2 0.2\n")
            .warns(kWarningLog, {notFinite(AFS)})
            .keeps({locked, lockComp}),
        Row("AFSout.txt", {})
            .with(kDir + "AFSout.txt", "0 1.9\n1.9 0\n0 -1.9\n-1.9 inf\n")
            .warns(kWarningLog, {notFinite(kDir + "AFSout.txt")})
            .keeps({locked, lockComp}),
        Row("a count of 2^31", {})
            .with(comp, "2147483648 2\n4 4\n")
            .warns(kWarningLog, {"% Warning: The file " + comp + " holds a number out of range.\n"})
            .keeps({locked, lockComp}),
        Row("a count of -2^31", {})
            .with(comp, "2 2\n4 -2147483648\n")
            .warns(kWarningLog, {"% Warning: Row 2 of " + comp + " does not fit"})
            .keeps({locked, lockComp}),
        Row("a piece count of 2^32 + 2", {})
            .with(kDir + "allg.txt", "8 5 1 0 5 0.01 4294967298 4 4\n")
            .warns(kWarningLog,
                   {"% Warning: The count 4294967298 of nAFScomp in " + kDir + "allg.txt is out of range.\n"})
            .keeps({locked, lockComp}),
        Row("eps", {})
            .with(kDir + "allg.txt", "8 5 1 -inf 5 0.01 2 4 4\n")
            .warns(kWarningLog, {"% Warning: The value -inf of the eps in "})
            .keeps({locked, lockComp}),
        Row("an outer polygon of size 1e300 overflows", {})
            .with(kDir + "allg.txt", "4 5 1 0 5 0.01 2 4 4\n")
            .with(FP, "-1e300 -1e300\n1e300 -1e300\n1e300 1e300\n-1e300 1e300\n")
            .with(lock, "0 1\n0 -1\n")
            .warns(kWarningLog, {badrows::resultNotFinite(locked)})
            .removes(locked)
            .rewrites(lockComp),
        Row("AFSLockcomp.txt", {}).folderAt(lockComp).warns(kWarningLog, {notWritable(lockComp)}),
        Row("AFSLock.txt on a full device", {})
            .fullDeviceAt(locked)
            .warns(kWarningLog, {notWritable(locked)}),
    };
    for (const auto &row : lockRows) badrows::check("afsborder", row, lockProblem, "subfcnsBKP/wrap");
}

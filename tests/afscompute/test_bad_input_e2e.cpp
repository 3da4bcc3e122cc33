// afscompute end to end on bad input: sizes beyond the limits, values that
// are not finite numbers, and result files or a run log that cannot be
// written. Each ends with status 1 and a warning, and leaves the results and
// the timing record of an earlier run as they were.
#include <cmath>
#include <string>

#include "afs_models.h"
#include "bad_input_rows.h"

namespace {

using badrows::logNotCreated;
using badrows::notFinite;
using badrows::notWritable;
using badrows::kTiming;
using badrows::kWarningLog;

// The small three-component problem, with its start points as the locked
// points, parameters for short runs and a start block for mode 0.
void smallProblem(const e2e::WorkFolder &w)
{
    const afsmodel::Model m = afsmodel::smallModel();
    m.writeTo(w, "3 3 3 10 300\n");
    w.write("wrap/FixPoint1.txt", e2e::matrixText({{m.T[0][1], m.T[0][2]}}));
    w.write("wrap/FixPoint2.txt", e2e::matrixText({{m.T[1][1], m.T[1][2]}}));
    w.write("wrap/T0.txt",
            e2e::matrixText({{m.T[0][1], m.T[0][2]}, {m.T[1][1], m.T[1][2]}, {m.T[2][1], m.T[2][2]}}));
}

const std::string kMode0 = "3 3 3 3\n";
// R of the small problem negated: D = L R has no positive entry, so no
// nonnegative start factorisation exists.
std::string negatedR()
{
    auto R = afsmodel::smallModel().R;
    for (auto &row : R)
        for (double &v : row) v = -v;
    return e2e::matrixText(R);
}
// A two-component problem.
const std::string kTwoComponents = "3 3 2 10 300\n";
const std::string kTwoL = "1 0\n1 1\n1 0.5\n";
const std::string kTwoR = "1 1 1\n0.2 -0.3 0.1\n";

}  // namespace

TEST(AfscomputeBadInput, RefusedWithAWarningAndNoFreshResults)
{
    using badrows::Row;
    const std::string NMF = "wrap/InitNMF.txt", AFS = "wrap/AFS.txt", out = "wrap/PunkteOut.txt";
    const std::string allg = "wrap/allg.txt", initT = "wrap/InitT.txt";
    const std::string lock1 = "wrap/AFSLock1.txt", lock2 = "wrap/AFSLock2.txt";
    const std::string cannotCreate = logNotCreated(kWarningLog);
    const std::string cannotWriteLog = badrows::logNotWritten(kWarningLog);
    using badrows::notReadable;
    using badrows::resultNotFinite;
    const std::string cor1 = "wrap/AFScor1.txt";
    // T of the small problem with a row 0 that no mode but 4, 5 and 8 uses.
    const auto T = afsmodel::smallModel().T;
    const std::string initTRow0 = "nan nan nan\n" + e2e::matrixText({T[1], T[2]});
    const Row rows[] = {
        // Sizes: every one bounded before a product is formed (no allocation).
        Row("mode 0, s = INT_MAX", {"0"})
            .with(allg, "12 20 3 2147483647\n")
            .warns(kWarningLog, {"No start factorisation", "s = 2147483647"})
            .keeps({NMF, kTiming}),
        Row("mode 0, every size INT_MAX", {"0"})
            .with(allg, "2147483647 2147483647 2147483647 2147483647\n")
            .warns(kWarningLog, {"No start factorisation", "k = 2147483647"})
            .keeps({NMF, kTiming}),
        // (k + n) s + 5 = 2000000005 entries of the parameter vector
        Row("mode 0, sizes in range whose parameter vector is too large", {"0"})
            .with(allg, "10000000 10000000 100 100\n")
            .warns(kWarningLog,
                   {"% Warning: The start factorisation for the sizes k = 10000000, n = 10000000, "
                    "c = 100, s = 100 needs a parameter vector of 2000000005 entries, more than the "
                    "limit of 268435456.\n"})
            .keeps({NMF, kTiming}),
        // N = s^2 + (k + n) c = 60000009 residuals, p = 6: 93 + 9 N + 153 entries
        Row("mode 0, sizes in range whose solver array is too large", {"0"})
            .with(allg, "10000000 10000000 3 3\n")
            .warns(kWarningLog,
                   {"% Warning: The start factorisation for the sizes k = 10000000, n = 10000000, "
                    "c = 3, s = 3 needs a solver array of 540000327 entries, more than the limit of "
                    "268435456.\n"})
            .keeps({NMF, kTiming}),
        // Values that are not finite numbers in what the computation uses.
        Row("mode 0, L", {"0"})
            .with(allg, kMode0)
            .with("wrap/L.txt", "1 0 0\n1 nan 0\n1 0 1\n")
            .warns(kWarningLog, {notFinite("wrap/L.txt")})
            .keeps({NMF, kTiming}),
        Row("mode 0, T0", {"0"})
            .with(allg, kMode0)
            .with("wrap/T0.txt", "0 0\n-inf 0\n0 0\n")
            .warns(kWarningLog, {notFinite("wrap/T0.txt")})
            .keeps({NMF, kTiming}),
        Row("mode 1, R", {"1"})
            .with("wrap/R.txt", "1 1 1\n0 nan 0\n0 0 1\n")
            .warns(kWarningLog, {notFinite("wrap/R.txt")})
            .keeps({out, kTiming}),
        Row("mode 1, a start entry of T", {"1"})
            .with(initT, e2e::withEntry(T, 1, 1, INFINITY))
            .warns(kWarningLog, {notFinite(initT)})
            .keeps({out, kTiming}),
        Row("mode 4, a start point", {"4"})
            .with(initT, e2e::withEntry(T, 0, 1, NAN))
            .warns(kWarningLog, {notFinite(initT)})
            .keeps({AFS, kTiming}),
        Row("mode 5, FixPoint1", {"5"})
            .with("wrap/FixPoint1.txt", "nan 0\n")
            .warns(kWarningLog, {notFinite("wrap/FixPoint1.txt")})
            .keeps({lock1, kTiming}),
        Row("mode 8, FixPoint2", {"8"})
            .with("wrap/FixPoint2.txt", "0 inf\n")
            .warns(kWarningLog, {notFinite("wrap/FixPoint2.txt")})
            .keeps({lock2, kTiming}),
        // Values no computation of the mode uses are not checked.
        Row("mode 1, row 0 of T", {"1"}).with(initT, initTRow0).succeeds().keeps({out, kTiming}),
        Row("mode 4, column 0 of T", {"4"})
            .with(initT, e2e::withEntry(T, 0, 0, NAN))
            .succeeds()
            .keeps({AFS, kTiming}),
        Row("mode -1, T", {"-1"})
            .with(allg, kTwoComponents)
            .with("wrap/L.txt", kTwoL)
            .with("wrap/R.txt", kTwoR)
            .with(initT, "nan nan\nnan nan\n")
            .succeeds()
            .keeps({AFS, kTiming}),
        Row("mode 5 with two components computes nothing", {"5"})
            .with(allg, kTwoComponents)
            .with("wrap/L.txt", "nan nan\nnan nan\nnan nan\n")
            .succeeds()
            .warns(kWarningLog, {"Nothing is computed"})
            .keeps({kTiming}),
        // Result files that cannot be created or written.
        Row("mode 0, InitNMF.txt", {"0"})
            .with(allg, kMode0)
            .folderAt(NMF)
            .warns(kWarningLog, {notWritable(NMF)})
            .keeps({kTiming}),
        Row("mode 0, a full device", {"0"})
            .with(allg, kMode0)
            .fullDeviceAt(NMF)
            .warns(kWarningLog, {notWritable(NMF)})
            .keeps({kTiming}),
        Row("mode -1, AFS.txt", {"-1"})
            .with(allg, kTwoComponents)
            .with("wrap/L.txt", kTwoL)
            .with("wrap/R.txt", kTwoR)
            .folderAt(AFS)
            .warns(kWarningLog, {notWritable(AFS)})
            .keeps({kTiming}),
        Row("mode 1, PunkteOut.txt", {"1"})
            .folderAt(out)
            .warns(kWarningLog, {notWritable(out)})
            .keeps({"wrap/GewinnOut.txt", kTiming}),
        Row("mode 2, GewinnInn.txt", {"2"})
            .folderAt("wrap/GewinnInn.txt")
            .warns(kWarningLog, {notWritable("wrap/GewinnInn.txt")})
            .keeps({"wrap/FunCallsInn.txt", kTiming}),
        Row("mode 3, AFS.txt on a full device", {"3"})
            .fullDeviceAt(AFS)
            .warns(kWarningLog, {notWritable(AFS)})
            .keeps({kTiming}),
        Row("mode 4, AFScor2.txt", {"4"})
            .folderAt("wrap/AFScor2.txt")
            .warns(kWarningLog, {notWritable("wrap/AFScor2.txt")})
            .keeps({AFS, kTiming}),
        Row("mode 4, tim.txt", {"4"}).folderAt(kTiming).warns(kWarningLog, {notWritable(kTiming)}),
        Row("mode 5, AFSEcor1.txt", {"5"})
            .folderAt("wrap/AFSEcor1.txt")
            .warns(kWarningLog, {notWritable("wrap/AFSEcor1.txt")})
            .keeps({lock1, kTiming}),
        Row("mode 5, AFSLock1.txt", {"5"})
            .folderAt(lock1)
            .warns(kWarningLog, {notWritable(lock1)})
            .keeps({kTiming}),
        Row("mode 8, AFSLock2.txt", {"8"})
            .folderAt(lock2)
            .warns(kWarningLog, {notWritable(lock2)})
            .keeps({kTiming}),
        // A run log that cannot be created: said on standard error.
        Row("mode 1, run log", {"1"}).folderAt(kWarningLog).warns("", {cannotCreate}).keeps({out, kTiming}),
        Row("mode 8, run log", {"8"}).folderAt(kWarningLog).warns("", {cannotCreate}).keeps({lock2, kTiming}),
        // A run log that cannot be written: said on standard error, and no
        // timing record follows.
        Row("mode 4, run log on a full device", {"4"})
            .fullDeviceAt(kWarningLog)
            .warns("", {cannotWriteLog})
            .keeps({AFS, kTiming}),
        Row("mode 0 without a nonnegative start, run log a folder", {"0"})
            .with(allg, kMode0)
            .with("wrap/R.txt", negatedR())
            .folderAt(kWarningLog)
            .warns("", {cannotWriteLog})
            .keeps({NMF, kTiming}),
        Row("mode -1 with a warning, run log on a full device", {"-1"})
            .with(allg, "3 3 2 10 300\n")
            .with("wrap/L.txt", kTwoL)
            .with("wrap/R.txt", "1 1 1\n1 1 1\n")
            .fullDeviceAt(kWarningLog)
            .warns("", {cannotWriteLog})
            .keeps({AFS, kTiming}),
        // Inputs that cannot be read: a read error is not the end of the data.
        Row("mode 4, a read error in L", {"4"})
            .readFails("wrap/L.txt", 40)
            .warns(kWarningLog, {notReadable("wrap/L.txt")})
            .keeps({AFS, kTiming}),
        Row("mode 2, a read error in InitT", {"2"})
            .readFails(initT)
            .warns(kWarningLog, {notReadable(initT)})
            .keeps({"wrap/PunkteInn.txt", kTiming}),
        Row("mode 0, a read error in T0", {"0"})
            .with(allg, kMode0)
            .readFails("wrap/T0.txt", 10)
            .warns(kWarningLog, {notReadable("wrap/T0.txt")})
            .keeps({NMF, kTiming}),
        Row("mode 1, R a folder", {"1"})
            .folderAt("wrap/R.txt")
            .warns(kWarningLog, {notReadable("wrap/R.txt")})
            .keeps({out, kTiming}),
        Row("mode 3, allg a folder", {"3"})
            .folderAt(allg)
            .warns(kWarningLog, {notReadable(allg)})
            .keeps({AFS, kTiming}),
        Row("mode 5, a read error in FixPoint1", {"5"})
            .readFails("wrap/FixPoint1.txt", 5)
            .warns(kWarningLog, {notReadable("wrap/FixPoint1.txt")})
            .keeps({lock1, kTiming}),
        // A timing record that cannot be written leaves the earlier one.
        Row("mode 4, tim.txt cannot be written", {"4"})
            .writeFails(kTiming)
            .warns(kWarningLog, {notWritable(kTiming)})
            .rewrites(AFS)
            .keeps({kTiming}),
        Row("mode 0, tim.txt cannot be written", {"0"})
            .with(allg, kMode0)
            .writeFails(kTiming)
            .warns(kWarningLog, {notWritable(kTiming)})
            .rewrites(NMF)
            .keeps({kTiming}),
        // Parameters that make the run meaningless.
        Row("mode 4, function precision inf", {"4"})
            .with(allg, "3 3 3 10 300 inf\n")
            .warns(kWarningLog, {"% Warning: The function precision (inf) is not valid.\n"})
            .keeps({AFS, kTiming}),
        Row("mode 1, function precision 0", {"1"})
            .with(allg, "3 3 3 10 300 0\n")
            .warns(kWarningLog, {"% Warning: The function precision (0.000000e+00) is not valid.\n"})
            .keeps({out, kTiming}),
        Row("mode 3, stopping criterion nan", {"3"})
            .with(allg, "3 3 3 10 300 1e-10 nan\n")
            .warns(kWarningLog, {"% Warning: The stopping criterion (nan) is not valid.\n"})
            .keeps({AFS, kTiming}),
        Row("mode 5, tolerance of C -inf", {"5"})
            .with(allg, "3 3 3 10 300 1e-10 1e-3 1e-3 -inf\n")
            .warns(kWarningLog, {"% Warning: The tolerance of negative entries in C (-inf) is not valid.\n"})
            .keeps({lock1, kTiming}),
        Row("mode -1, tolerance of A nan", {"-1"})
            .with(allg, "3 3 2 10 300 1e-10 1e-3 1e-3 -1e-12 nan\n")
            .with("wrap/L.txt", kTwoL)
            .with("wrap/R.txt", kTwoR)
            .warns(kWarningLog, {"% Warning: The tolerance of negative entries in A (nan) is not valid.\n"})
            .keeps({AFS, kTiming}),
        Row("mode -1 with three components", {"-1"})
            .warns(kWarningLog, {"% Warning: The number of components (3) is not 2.\n"})
            .keeps({AFS, kTiming}),
        // Results that would not be finite numbers: the file is not left.
        Row("mode 1, a start unknown of 1e308", {"1"})
            .with(initT, e2e::withEntry(T, 1, 1, 1e308))
            .warns(kWarningLog, {resultNotFinite(cor1)})
            .removes(cor1)
            .keeps({out, kTiming}),
        Row("mode 3, a start unknown of -1e308", {"3"})
            .with(initT, e2e::withEntry(T, 2, 2, -1e308))
            .warns(kWarningLog, {resultNotFinite(cor1)})
            .removes(cor1)
            .keeps({AFS, kTiming}),
        // Large finite values that give finite results are no fault.
        Row("mode 1, a start unknown of 1e200", {"1"})
            .with(initT, e2e::withEntry(T, 1, 1, 1e200))
            .succeeds()
            .keeps({cor1, out, kTiming}),
    };
    for (const auto &row : rows) badrows::check("afscompute", row, smallProblem);
}

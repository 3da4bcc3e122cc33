// afsslice end to end on bad input: values that are not finite numbers in
// what a mode uses, and result files or a run log that cannot be written.
// Each ends with status 1 and a warning, and leaves the results and the
// timing record of an earlier run as they were.
#include <gtest/gtest.h>

#include <string>

#include "bad_input_rows.h"
#include "slice_model.h"

using namespace slicetest;

namespace {

using badrows::logNotCreated;
using badrows::notFinite;
using badrows::notWritable;
using badrows::kWarningLog;

const char *kLog = "wrap/Slicecomputation.log";
const char *kTim = "wrap/timPLA.txt";
const char *kResult = "wrap/AFSslice.txt";
const char *kOuter = "wrap/PunkteOut.txt";

// The four-component model, a plane through the true point of component 1
// and the origin (z is its dependent coordinate), that point as the start
// of the outer bound and the origin as the start of the inner bound.
void sliceProblem(const e2e::WorkFolder &w)
{
    const Model m = makeModel();
    const double x0 = m.T[0][1], y0 = m.T[0][2], z0 = m.T[0][3];
    w.write("wrap/allgPLA.txt",
            std::to_string(m.k) + " " + std::to_string(m.n) + " 4 8 300 1e-10 1e-3 1e-3 -1e-12 -1e-12\n");
    w.write("wrap/L.txt", text(m.L));
    w.write("wrap/R.txt", text(m.R));
    w.write("wrap/InitTPLA.txt", text(m.T));
    w.write("wrap/PLA.txt", text(std::vector<double>{0.2, 0.3, -(0.2 * x0 + 0.3 * y0) / z0, 0.0}));
    w.write("wrap/T0out.txt", text(std::vector<double>{x0, y0, z0}));
    w.write("wrap/T0inn.txt", "0 0 0\n");
}

}  // namespace

TEST(SliceBadInput, RefusedWithAWarningAndNoFreshResults)
{
    using badrows::Row;
    const Model m = makeModel();
    const std::string cannotCreate = logNotCreated(kLog);
    const std::string cannotWriteLog = badrows::logNotWritten(kLog);
    using badrows::notReadable;
    const std::string cor1 = "wrap/AFScor1.txt";
    const std::string allg = "wrap/allgPLA.txt";
    const std::string sizes = std::to_string(m.k) + " " + std::to_string(m.n) + " 4 8 300 ";
    const Row rows[] = {
        // Values that are not finite numbers in what the mode uses; the run
        // log is not created.
        Row("L", {"4"})
            .with("wrap/L.txt", e2e::withEntry(m.L, 3, 2, NAN))
            .warns(kWarningLog, {notFinite("wrap/L.txt")})
            .keeps({kResult, kTim})
            .leavesNo({kLog}),
        Row("R", {"4"})
            .with("wrap/R.txt", e2e::withEntry(m.R, 1, 7, NAN))
            .warns(kWarningLog, {notFinite("wrap/R.txt")})
            .keeps({kResult, kTim})
            .leavesNo({kLog}),
        Row("the plane", {"4"})
            .with("wrap/PLA.txt", "0.2 0.3 inf 0\n")
            .warns(kWarningLog, {notFinite("wrap/PLA.txt")})
            .keeps({kResult, kTim})
            .leavesNo({kLog}),
        Row("T0out, mode 1", {"1"})
            .with("wrap/T0out.txt", "nan 0 0\n")
            .warns(kWarningLog, {notFinite("wrap/T0out.txt")})
            .keeps({kOuter, kTim})
            .leavesNo({kLog}),
        Row("T0inn, mode 4", {"4"})
            .with("wrap/T0inn.txt", "0 -inf 0\n")
            .warns(kWarningLog, {notFinite("wrap/T0inn.txt")})
            .keeps({kResult, kTim})
            .leavesNo({kLog}),
        Row("T0inn, mode 3", {"3"})
            .with("wrap/T0inn.txt", "nan 0 0\n")
            .warns(kWarningLog, {notFinite("wrap/T0inn.txt")})
            .keeps({kResult, kOuter, kTim})
            .leavesNo({kLog}),
        Row("a start unknown of InitTPLA", {"4"})
            .with("wrap/InitTPLA.txt", e2e::withEntry(m.T, 2, 3, NAN))
            .warns(kWarningLog, {notFinite("wrap/InitTPLA.txt")})
            .keeps({kResult, kTim}),
        // Values no computation of the mode uses are not checked.
        Row("T0inn, mode 1", {"1"}).with("wrap/T0inn.txt", "nan nan nan\n").succeeds().keeps({kOuter, kTim}),
        Row("T0out, mode 4", {"4"}).with("wrap/T0out.txt", "nan nan nan\n").succeeds().keeps({kResult, kTim}),
        Row("the dependent coordinate of T0out", {"1"})
            .with("wrap/T0out.txt", text(std::vector<double>{m.T[0][1], m.T[0][2], NAN}))
            .succeeds()
            .keeps({kOuter, kTim}),
        Row("row 0 of InitTPLA", {"4"})
            .with("wrap/InitTPLA.txt", e2e::withEntry(m.T, 0, 2, NAN))
            .succeeds()
            .keeps({kResult, kTim}),
        // Result files that cannot be created or written.
        Row("mode 1, PunkteOut.txt", {"1"})
            .folderAt(kOuter)
            .warns(kWarningLog, {notWritable(kOuter)})
            .keeps({kTim}),
        Row("mode 3, PunkteInn.txt on a full device", {"3"})
            .fullDeviceAt("wrap/PunkteInn.txt")
            .warns(kWarningLog, {notWritable("wrap/PunkteInn.txt")})
            .keeps({kResult, kTim}),
        Row("mode 4, AFSslice.txt", {"4"})
            .folderAt(kResult)
            .warns(kWarningLog, {notWritable(kResult)})
            .keeps({kTim}),
        Row("mode 4, timPLA.txt", {"4"}).folderAt(kTim).warns(kWarningLog, {notWritable(kTim)}),
        // A run log that cannot be created: said on standard error, also
        // when the run is refused for its parameters.
        Row("run log", {"4"}).folderAt(kLog).warns("", {cannotCreate}).keeps({kResult, kTim}),
        Row("run log of a refused run", {"4"})
            .with("wrap/allgPLA.txt", "0 32 4\n")
            .folderAt(kLog)
            .warns("", {cannotCreate})
            .keeps({kResult, kTim}),
        // A run log that cannot be written: said on standard error, and no
        // timing record follows.
        Row("mode 4, run log on a full device", {"4"})
            .fullDeviceAt(kLog)
            .warns("", {cannotWriteLog})
            .keeps({kResult, kTim}),
        Row("mode 1, run log of a refused run on a full device", {"1"})
            .with(allg, sizes + "nan\n")
            .fullDeviceAt(kLog)
            .warns("", {cannotWriteLog})
            .keeps({kOuter, kTim}),
        // Inputs that cannot be read: a read error is not the end of the data.
        Row("mode 4, a read error in L", {"4"})
            .readFails("wrap/L.txt", 100)
            .warns(kWarningLog, {notReadable("wrap/L.txt")})
            .keeps({kResult, kTim}),
        Row("mode 1, a read error in the parameter file", {"1"})
            .readFails(allg, 3)
            .warns(kWarningLog, {notReadable(allg)})
            .keeps({kOuter, kTim}),
        Row("mode 3, PLA a folder", {"3"})
            .folderAt("wrap/PLA.txt")
            .warns(kWarningLog, {notReadable("wrap/PLA.txt")})
            .keeps({kResult, kOuter, kTim}),
        Row("mode 4, a read error in InitTPLA", {"4"})
            .readFails("wrap/InitTPLA.txt", 30)
            .warns(kWarningLog, {notReadable("wrap/InitTPLA.txt")})
            .keeps({kResult, kTim}),
        // A timing record that cannot be written leaves the earlier one.
        Row("mode 4, timPLA.txt cannot be written", {"4"})
            .writeFails(kTim)
            .warns(kWarningLog, {notWritable(kTim)})
            .rewrites(kResult)
            .keeps({kTim}),
        // Parameters that make the run meaningless: refused in the run log.
        Row("mode 4, function precision inf", {"4"})
            .with(allg, sizes + "inf\n")
            .warns(kLog, {"%% Warning: The function precision (inf) is not valid.\n"})
            .keeps({kResult, kTim}),
        Row("mode 1, function precision -1e-10", {"1"})
            .with(allg, sizes + "-1e-10\n")
            .warns(kLog, {"%% Warning: The function precision (-1.000000e-10) is not valid.\n"})
            .keeps({kOuter, kTim}),
        Row("mode 3, stopping criterion nan and tolerance of A inf", {"3"})
            .with(allg, sizes + "1e-10 nan 1e-3 -1e-12 inf\n")
            .warns(kLog, {"%% Warning: The stopping criterion (nan) is not valid.\n",
                          "%% Warning: The tolerance of negative entries in A (inf) is not valid.\n"})
            .keeps({kResult, kOuter, kTim}),
        Row("mode 4, tolerance of C nan", {"4"})
            .with(allg, sizes + "1e-10 1e-3 1e-3 nan\n")
            .warns(kLog, {"%% Warning: The tolerance of negative entries in C (nan) is not valid.\n"})
            .keeps({kResult, kTim}),
        // Results that would not be finite numbers: the file is not left.
        Row("mode 1, a start unknown of 1e308", {"1"})
            .with("wrap/InitTPLA.txt", e2e::withEntry(m.T, 1, 1, 1e308))
            .warns(kWarningLog, {badrows::resultNotFinite(cor1)})
            .removes(cor1)
            .keeps({kOuter, kTim}),
        Row("mode 3, a start unknown of -1e308", {"3"})
            .with("wrap/InitTPLA.txt", e2e::withEntry(m.T, 3, 1, -1e308))
            .warns(kWarningLog, {badrows::resultNotFinite(cor1)})
            .removes(cor1)
            .keeps({kResult, kOuter, kTim}),
        // Large finite values that give finite results are no fault.
        Row("mode 1, a start unknown of 1e200", {"1"})
            .with("wrap/InitTPLA.txt", e2e::withEntry(m.T, 1, 1, 1e200))
            .succeeds()
            .keeps({cor1, kOuter, kTim}),
    };
    for (const auto &row : rows) badrows::check("afsslice", row, sliceProblem);
}

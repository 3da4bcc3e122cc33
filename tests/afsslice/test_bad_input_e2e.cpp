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
    };
    for (const auto &row : rows) badrows::check("afsslice", row, sliceProblem);
}

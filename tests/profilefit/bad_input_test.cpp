// profilefit on bad input: every row ends with status 1 and one warning line
// (or, where the bad value is one the run does not use, with status 0), and
// a failing run writes neither a result nor a timing record.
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

// s = 2, fl = 0, n = 3, R = [(1, 0, 0), (1, 1, 0)], only the likeness term,
// g = (1, 0.5, 1) in full form.
const badrows::Files kLikeness = {
    {"wrap/allg.txt", "1 3 2 6 0 3 1 0 0 0 0\n"},
    {"wrap/L.txt", "1 0\n"},
    {"wrap/R.txt", "1 0 0\n1 1 0\n"},
    {"wrap/S.txt", "1 1\n"},
    {"wrap/W.txt", "-1 -1 -1 -1 1 -1\n"},
    {"wrap/givena.txt", "1 0.5 1\n"},
    {"wrap/t0.txt", "0\n"},
};

// The six weights in wrap/W.txt belong to the lower bound, rank-one, norm, smoothness, likeness
// and overlap terms, in that order. A negative weight switches its term off, while 0 still counts
// as taking part, as the row with likeness weight 0 shows. Here just the norm term is on. Rows
// that set given = 0 use it, because the likeness term of the base files would be refused without
// a given spectrum and hide the case they are after.
const std::string kNormOnly = "-1 -1 1 -1 -1 -1\n";

// A row starts from kLikeness and replaces only the files it names, so that the key words can tie
// the warning to what was changed. A bad value in a file is refused only where the run would use
// it: nan in S.txt is refused with the rank-one term on and ignored with it off. The lower bound d
// is stricter, since d = -inf is refused even with its term switched off. A new row on a bad file
// therefore has to switch on the term that reads it, or the run will succeed.
TEST(ProfilefitBadInput, RefusedWithAWarningAndNoFreshResult)
{
    // Mode 2 without a second argument fits with finite differences. Without a given spectrum it
    // begins at the values in t0.txt, which the row on a bad start needs. The genetic search of
    // mode 1 does not use that start, so the last row passes "1" instead.
    const std::vector<std::string> mode2 = {"2"};
    // The numbers in wrap/allg.txt are, in order, k, n, s, the number of weights, the window's
    // start and its end (one past the last channel), given, fl, nA, the switch for the range form
    // of givena.txt, and d. The size rows cover products as well as single values: nA * n = 10^7 *
    // 10^7 = 10^14 overflows 32 bits although each factor fits. The solver array row has s - 1 +
    // fl = 99 unknowns, and 99 times 4 * 10^6 residuals gives its 4 * 10^8 entries. For s =
    // -2147483648, s - 1 already leaves the range of a 32-bit int.
    const Row rows[] = {
        // sizes, refused before anything is allocated
        Row("k beyond the limit", mode2)
            .with("wrap/allg.txt", "2147483647 3 2 6 0 3 1 0 0 0 0")
            .warns(kWarningLog, {"spectra", "k = 2147483647", "too large"}),
        Row("n beyond the limit", mode2)
            .with("wrap/allg.txt", "1 2147483647 2 6 0 3 1 0 0 0 0")
            .warns(kWarningLog, {"channels", "n = 2147483647", "too large"}),
        Row("s beyond the limit", mode2)
            .with("wrap/allg.txt", "1 3 2147483647 6 0 3 1 0 0 0 0")
            .warns(kWarningLog, {"components", "s = 2147483647", "too large"}),
        Row("nA beyond the limit", mode2)
            .with("wrap/allg.txt", "1 3 2 6 0 3 1 0 2147483647 0 0")
            .warns(kWarningLog, {"known spectra", "nA = 2147483647", "too large"}),
        Row("s - 1 + fl would wrap", mode2)
            .with("wrap/allg.txt", "1 3 -2147483648 6 0 3 1 0 0 0 0")
            .warns(kWarningLog, {"No unknowns", "s = -2147483648"}),
        Row("parameter vector of L and R too long", mode2)
            .with("wrap/allg.txt", "10000000 10000000 100 6 0 3 1 0 0 0 0")
            .warns(kWarningLog, {"parameter vector", "too large"}),
        Row("parameter vector of A too long", mode2)
            .with("wrap/allg.txt", "1 10000000 2 6 0 3 1 0 10000000 0 0")
            .warns(kWarningLog, {"parameter vector", "nA = 10000000"}),
        // 100 components on 10^4 channels with 300 known spectra: about
        // 4 * 10^6 residuals, a solver array of 4 * 10^8 entries
        Row("solver array too long", mode2)
            .with("wrap/allg.txt", "1 10000 100 6 0 10000 0 0 300 0 0")
            .with("wrap/W.txt", "1 1 1 1 -1 1")
            .with("wrap/R.txt", "1")
            .with("wrap/A.txt", "")
            .warns(kWarningLog, {"solver array", "too large"}),
        Row("no components with t = x", mode2)
            .with("wrap/allg.txt", "1 3 0 6 0 3 1 1 0 0 0")
            .warns(kWarningLog, {"No components", "s = 0"}),

        // values that are not numbers
        Row("R", mode2).with("wrap/R.txt", "1 0 nan\n1 1 0\n").warns(kWarningLog, {notFinite("wrap/R.txt")}),
        Row("W", mode2)
            .with("wrap/W.txt", "-1 -1 -1 -1 inf -1\n")
            .warns(kWarningLog, {notFinite("wrap/W.txt")}),
        Row("S with the rank-one term", mode2)
            .with("wrap/W.txt", "-1 1 -1 -1 1 -1\n")
            .with("wrap/S.txt", "nan 1\n")
            .warns(kWarningLog, {notFinite("wrap/S.txt")}),
        Row("given spectrum", mode2)
            .with("wrap/givena.txt", "1 inf 1\n")
            .warns(kWarningLog, {notFinite("wrap/givena.txt")}),
        Row("known spectra with the overlap term", mode2)
            .with("wrap/allg.txt", "1 3 2 6 0 3 1 0 1 0 0")
            .with("wrap/W.txt", "-1 -1 -1 -1 1 1\n")
            .with("wrap/A.txt", "0 nan 0\n")
            .warns(kWarningLog, {notFinite("wrap/A.txt")}),
        Row("start", mode2)
            .with("wrap/allg.txt", "1 3 2 6 0 3 0 0 0 0 0")
            .with("wrap/W.txt", kNormOnly)
            .with("wrap/t0.txt", "nan")
            .warns(kWarningLog, {notFinite("wrap/t0.txt")}),
        Row("lower bound", mode2)
            .with("wrap/allg.txt", "1 3 2 6 0 3 1 0 0 0 nan")
            .with("wrap/W.txt", "1 -1 -1 -1 1 -1\n")
            .warns(kWarningLog, {"lower bound", "d = nan"}),
        Row("lower bound of a term that takes no part", mode2)
            .with("wrap/allg.txt", "1 3 2 6 0 3 1 0 0 0 -inf")
            .warns(kWarningLog, {"lower bound", "d = -inf"}),
        Row("log cannot be written either", mode2)
            .with("wrap/R.txt", "nan")
            .folderAt(kWarningLog)
            .warns("", {notFinite("wrap/R.txt")}),

        // the likeness term without a spectrum to scale to
        Row("likeness term without given spectrum", mode2)
            .with("wrap/allg.txt", "1 3 2 6 0 3 0 0 0 0 0")
            .warns(kWarningLog, {"likeness term", "given = 0"}),
        Row("likeness term of weight 0 without given spectrum", mode2)
            .with("wrap/allg.txt", "1 3 2 6 0 3 0 0 0 0 0")
            .with("wrap/W.txt", "-1 -1 -1 -1 0 -1\n")
            .warns(kWarningLog, {"likeness term", "given = 0"}),
        Row("given spectrum zero", mode2)
            .with("wrap/givena.txt", "0 0 0\n")
            .warns(kWarningLog, {"given spectrum", "zero"}),
        Row("given spectrum empty", mode2)
            .with("wrap/givena.txt", "")
            .warns(kWarningLog, {"given spectrum", "zero"}),
        Row("given range zero", mode2)
            .with("wrap/allg.txt", "1 3 2 6 0 3 1 0 0 1 0")
            .with("wrap/givena.txt", "2 3\n0 0\n")
            .warns(kWarningLog, {"given spectrum", "zero"}),
        // every row of R is zero on the window 1 .. 2
        Row("spectrum zero on the window", mode2)
            .with("wrap/allg.txt", "1 3 2 6 1 3 1 0 0 0 0")
            .with("wrap/R.txt", "1 0 0\n1 0 0\n")
            .warns(kWarningLog, {"vanishes", "window 1 .. 2", "wrap/R.txt"}),

        // inputs that cannot be read: a failing disk, a folder in place of a file
        Row("read error in the parameters", mode2)
            .readFails("wrap/allg.txt", 6)
            .warns(kWarningLog, {notReadable("wrap/allg.txt")}),
        Row("read error in R", mode2)
            .readFails("wrap/R.txt", 4)
            .warns(kWarningLog, {notReadable("wrap/R.txt")}),
        Row("read error in the given range", mode2)
            .with("wrap/allg.txt", "1 3 2 6 0 3 1 0 0 1 0")
            .with("wrap/givena.txt", "1 3\n1 0.5 1\n")
            .readFails("wrap/givena.txt", 5)
            .warns(kWarningLog, {notReadable("wrap/givena.txt")}),
        Row("folder in place of W", mode2)
            .folderAt("wrap/W.txt")
            .warns(kWarningLog, {notReadable("wrap/W.txt")}),

        // files that cannot be written
        Row("result file", mode2).folderAt(kResults).warns(kWarningLog, {notWritable(kResults)}),
        Row("timing record", mode2)
            .folderAt(kTiming)
            .warns(kWarningLog, {notWritable(kTiming)})
            .rewrites(kResults),
        Row("timing record on a full disk", mode2)
            .writeFails(kTiming)
            .warns(kWarningLog, {notWritable(kTiming)})
            .rewrites(kResults),

        // the fit itself ends in values that are not numbers: t = x starts
        // at 0, where the spectrum cannot be scaled, and the solver stays
        Row("fit ends in no number", mode2)
            .with("wrap/allg.txt", "1 3 2 6 0 3 0 1 0 0 0")
            .with("wrap/W.txt", kNormOnly)
            .with("wrap/t0.txt", "0 0")
            .warns(kWarningLog, {"not a finite number", "wrap/results.txt is not written"}),

        // values the run does not use are not checked
        Row("L is not used", mode2).with("wrap/L.txt", "nan 1\n").succeeds(),
        Row("S without the rank-one term", mode2).with("wrap/S.txt", "nan inf\n").succeeds(),
        Row("known spectra without the overlap term", mode2)
            .with("wrap/allg.txt", "1 3 2 6 0 3 1 0 1 0 0")
            .with("wrap/A.txt", "0 nan 0\n")
            .succeeds(),
        Row("start replaced by the given spectrum", mode2).with("wrap/t0.txt", "nan").succeeds(),
        Row("start unused by the genetic algorithm", {"1"})
            .with("wrap/allg.txt", "1 3 2 6 0 3 0 0 0 0 0")
            .with("wrap/W.txt", kNormOnly)
            .with("wrap/t0.txt", "nan")
            .succeeds(),
    };
    // The row brings the command line and its replaced files, while the program and the base files
    // stay the same for the whole table. The base problem must itself fit without a warning, so
    // that a refusal can only come from the row's own change. The rows that end in succeeds()
    // guard this: a mistake in kLikeness would make them fail, where a refused row might still
    // pass.
    for (const auto &row : rows) badrows::check("profilefit", row, kLikeness, badrows::kEarlierFit);
}

}  // namespace

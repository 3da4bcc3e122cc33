// profilefit on bad input: every row ends with status 1 and one warning line
// (or, where the bad value is one the run does not use, with status 0), and
// a failing run writes neither a result nor a timing record.
#include <gtest/gtest.h>

#include "bad_input_table.h"

namespace {

using badinput::Earlier;
using badinput::kFolder;

// s = 2, fl = 0, n = 3, R = [(1, 0, 0), (1, 1, 0)], only the likeness term,
// g = (1, 0.5, 1) in full form.
const badinput::Files kLikeness = {
    {"wrap/allg.txt", "1 3 2 6 0 3 1 0 0 0 0\n"},
    {"wrap/L.txt", "1 0\n"},
    {"wrap/R.txt", "1 0 0\n1 1 0\n"},
    {"wrap/S.txt", "1 1\n"},
    {"wrap/W.txt", "-1 -1 -1 -1 1 -1\n"},
    {"wrap/givena.txt", "1 0.5 1\n"},
    {"wrap/t0.txt", "0\n"},
};

const std::string kNormOnly = "-1 -1 1 -1 -1 -1\n";

TEST(ProfilefitBadInput, RefusedWithAWarningAndNoFreshResult)
{
    const std::vector<std::string> mode2 = {"2"};
    const std::vector<badinput::Row> rows = {
        // sizes, refused before anything is allocated
        {"k beyond the limit",
         mode2,
         {{"wrap/allg.txt", "2147483647 3 2 6 0 3 1 0 0 0 0"}},
         1,
         {"spectra", "k = 2147483647", "too large"}},
        {"n beyond the limit",
         mode2,
         {{"wrap/allg.txt", "1 2147483647 2 6 0 3 1 0 0 0 0"}},
         1,
         {"channels", "n = 2147483647", "too large"}},
        {"s beyond the limit",
         mode2,
         {{"wrap/allg.txt", "1 3 2147483647 6 0 3 1 0 0 0 0"}},
         1,
         {"components", "s = 2147483647", "too large"}},
        {"nA beyond the limit",
         mode2,
         {{"wrap/allg.txt", "1 3 2 6 0 3 1 0 2147483647 0 0"}},
         1,
         {"known spectra", "nA = 2147483647", "too large"}},
        {"s - 1 + fl would wrap",
         mode2,
         {{"wrap/allg.txt", "1 3 -2147483648 6 0 3 1 0 0 0 0"}},
         1,
         {"No unknowns", "s = -2147483648"}},
        {"parameter vector of L and R too long",
         mode2,
         {{"wrap/allg.txt", "10000000 10000000 100 6 0 3 1 0 0 0 0"}},
         1,
         {"parameter vector", "too large"}},
        {"parameter vector of A too long",
         mode2,
         {{"wrap/allg.txt", "1 10000000 2 6 0 3 1 0 10000000 0 0"}},
         1,
         {"parameter vector", "nA = 10000000"}},
        // 100 components on 10^4 channels with 300 known spectra: about
        // 4 * 10^6 residuals, a solver array of 4 * 10^8 entries
        {"solver array too long",
         mode2,
         {{"wrap/allg.txt", "1 10000 100 6 0 10000 0 0 300 0 0"},
          {"wrap/W.txt", "1 1 1 1 -1 1"},
          {"wrap/R.txt", "1"},
          {"wrap/A.txt", ""}},
         1,
         {"solver array", "too large"}},
        {"no components with t = x",
         mode2,
         {{"wrap/allg.txt", "1 3 0 6 0 3 1 1 0 0 0"}},
         1,
         {"No components", "s = 0"}},

        // values that are not numbers
        {"R", mode2, {{"wrap/R.txt", "1 0 nan\n1 1 0\n"}}, 1, {"wrap/R.txt", "not a finite number"}},
        {"W", mode2, {{"wrap/W.txt", "-1 -1 -1 -1 inf -1\n"}}, 1, {"wrap/W.txt", "not a finite number"}},
        {"S with the rank-one term",
         mode2,
         {{"wrap/W.txt", "-1 1 -1 -1 1 -1\n"}, {"wrap/S.txt", "nan 1\n"}},
         1,
         {"wrap/S.txt", "not a finite number"}},
        {"given spectrum",
         mode2,
         {{"wrap/givena.txt", "1 inf 1\n"}},
         1,
         {"wrap/givena.txt", "not a finite number"}},
        {"known spectra with the overlap term",
         mode2,
         {{"wrap/allg.txt", "1 3 2 6 0 3 1 0 1 0 0"},
          {"wrap/W.txt", "-1 -1 -1 -1 1 1\n"},
          {"wrap/A.txt", "0 nan 0\n"}},
         1,
         {"wrap/A.txt", "not a finite number"}},
        {"start",
         mode2,
         {{"wrap/allg.txt", "1 3 2 6 0 3 0 0 0 0 0"}, {"wrap/W.txt", kNormOnly}, {"wrap/t0.txt", "nan"}},
         1,
         {"wrap/t0.txt", "not a finite number"}},
        {"lower bound",
         mode2,
         {{"wrap/allg.txt", "1 3 2 6 0 3 1 0 0 0 nan"}, {"wrap/W.txt", "1 -1 -1 -1 1 -1\n"}},
         1,
         {"lower bound", "d = nan"}},
        {"log cannot be written either",
         mode2,
         {{"wrap/R.txt", "nan"}, {badinput::kLog, kFolder}},
         1,
         {"wrap/R.txt", "not a finite number"}},

        // the likeness term without a spectrum to scale to
        {"likeness term without given spectrum",
         mode2,
         {{"wrap/allg.txt", "1 3 2 6 0 3 0 0 0 0 0"}},
         1,
         {"likeness term", "given = 0"}},
        {"likeness term of weight 0 without given spectrum",
         mode2,
         {{"wrap/allg.txt", "1 3 2 6 0 3 0 0 0 0 0"}, {"wrap/W.txt", "-1 -1 -1 -1 0 -1\n"}},
         1,
         {"likeness term", "given = 0"}},
        {"given spectrum zero", mode2, {{"wrap/givena.txt", "0 0 0\n"}}, 1, {"given spectrum", "zero"}},
        {"given spectrum empty", mode2, {{"wrap/givena.txt", ""}}, 1, {"given spectrum", "zero"}},
        {"given range zero",
         mode2,
         {{"wrap/allg.txt", "1 3 2 6 0 3 1 0 0 1 0"}, {"wrap/givena.txt", "2 3\n0 0\n"}},
         1,
         {"given spectrum", "zero"}},
        // every row of R is zero on the window 1 .. 2
        {"spectrum zero on the window",
         mode2,
         {{"wrap/allg.txt", "1 3 2 6 1 3 1 0 0 0 0"}, {"wrap/R.txt", "1 0 0\n1 0 0\n"}},
         1,
         {"vanishes", "window 1 .. 2", "wrap/R.txt"}},

        // files that cannot be written
        {"result file", mode2, {{badinput::kResults, kFolder}}, 1, {"wrap/results.txt", "cannot be written"}},
        {"timing record",
         mode2,
         {{badinput::kTiming, kFolder}},
         1,
         {"wrap/tim.txt", "cannot be written"},
         Earlier::Rewritten},

        // the fit itself ends in values that are not numbers: t = x starts
        // at 0, where the spectrum cannot be scaled, and the solver stays
        {"fit ends in no number",
         mode2,
         {{"wrap/allg.txt", "1 3 2 6 0 3 0 1 0 0 0"}, {"wrap/W.txt", kNormOnly}, {"wrap/t0.txt", "0 0"}},
         1,
         {"not a finite number", "wrap/results.txt is not written"}},

        // values the run does not use are not checked
        {"L is not used", mode2, {{"wrap/L.txt", "nan 1\n"}}, 0, {}},
        {"S without the rank-one term", mode2, {{"wrap/S.txt", "nan inf\n"}}, 0, {}},
        {"known spectra without the overlap term",
         mode2,
         {{"wrap/allg.txt", "1 3 2 6 0 3 1 0 1 0 0"}, {"wrap/A.txt", "0 nan 0\n"}},
         0,
         {}},
        {"start replaced by the given spectrum", mode2, {{"wrap/t0.txt", "nan"}}, 0, {}},
        {"start unused by the genetic algorithm",
         {"1"},
         {{"wrap/allg.txt", "1 3 2 6 0 3 0 0 0 0 0"}, {"wrap/W.txt", kNormOnly}, {"wrap/t0.txt", "nan"}},
         0,
         {}},
    };
    badinput::runTable("profilefit", kLikeness, rows);
}

}  // namespace

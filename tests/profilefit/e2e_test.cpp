// profilefit end to end: command line, input checks, wrap/results.txt and
// wrap/tim.txt.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "e2e.h"
#include "format_check.h"

namespace {

// Compared as text, these pin both the value and the 15-decimal format. The double just below 1
// prints as 9.999999999999999e-01 and a negative zero carries a sign, so neither would match.
const char *ONE = "1.000000000000000e+00";
const char *ZERO = "0.000000000000000e+00";

// s = 2, fl = 0, n = 3, R = [(1, 0, 0), (1, 1, 0)], only the likeness term,
// g = (1, 0.5, 1) in full form: the optimum is x = 1/3.
void writeLikenessProblem(const e2e::WorkFolder &w)
{
    // The seventh number says that a spectrum is given, which the likeness term needs. The eighth,
    // fl = 0, fixes the first coefficient at 1, so t = (1, x) has one unknown.
    w.write("wrap/allg.txt", "1 3 2 6 0 3 1 0 0 0 0\n");
    w.write("wrap/L.txt", "1 0\n");
    w.write("wrap/R.txt", "1 0 0\n1 1 0\n");
    w.write("wrap/S.txt", "1 1\n");
    w.write("wrap/W.txt", "-1 -1 -1 -1 1 -1\n");
    w.write("wrap/givena.txt", "1 0.5 1\n");
    // The given spectrum replaces this start, yet the file has to exist: the case "no start" below
    // expects a warning without it.
    w.write("wrap/t0.txt", "0\n");
}

// Three components on six channels, lower bound, rank-one and smoothness
// terms. fl as given.
void writeThreeComponents(const e2e::WorkFolder &w, int fl)
{
    // The seventh number is 0, no given spectrum, so the likeness weight in W.txt has to stay
    // negative.
    w.write("wrap/allg.txt", "1 6 3 6 0 6 0 " + std::to_string(fl) + " 0 0 0.0\n");
    w.write("wrap/L.txt", "1 0 0\n");
    w.write("wrap/R.txt", "1.0 2.0 3.0 2.5 1.5 0.5\n"
                          "0.5 -0.2 0.3 -0.4 0.6 0.2\n"
                          "-0.3 0.4 0.1 0.5 -0.2 0.3\n");
    w.write("wrap/S.txt", "1 1 1\n");
    w.write("wrap/W.txt", "1 1 -1 0.1 -1 -1\n");
    // The start holds one value for each unknown, s - 1 + fl of them: 3 with t = x and 2 with t =
    // (1, x).
    w.write("wrap/t0.txt", fl ? "1 0.1 0.1\n" : "0.1 0.1\n");
}

void expectNumberLines(const std::vector<std::string> &lines)
{
    for (const auto &l : lines) EXPECT_TRUE(pftest::isResultLine(l)) << "line '" << l << "'";
}

// If v is shorter than count, the unsigned start index wraps to a huge value, the loop does not
// run and the sum is 0, so a caller expecting 1 still fails.
double sumOfLast(const std::vector<double> &v, size_t count)
{
    double s = 0;
    for (size_t i = v.size() - count; i < v.size(); ++i) s += v[i];
    return s;
}

TEST(ProfilefitE2E, HandComputedOptimum)
{
    // Modes 2 and 3 each run with finite differences and with the analytic Jacobian. The first
    // list names its type so that the other braces are taken as vectors of strings too.
    for (auto args : {std::vector<std::string>{"2"}, {"2", "1"}, {"3"}, {"3", "1"}}) {
        SCOPED_TRACE(args.size() == 1 ? args[0] : args[0] + " " + args[1]);
        e2e::WorkFolder w;
        writeLikenessProblem(w);
        const auto res = w.runArgs("profilefit", args);
        EXPECT_EQ(res.status, 0);
        EXPECT_EQ(res.output, "");
        const auto lines = w.lines("wrap/results.txt");
        // Two lines for t = (1, x) and six for the shares. The check must stop the test here, as
        // the lines are indexed below.
        ASSERT_EQ(lines.size(), 8u);
        expectNumberLines(lines);
        EXPECT_EQ(lines[0], ONE);
        EXPECT_NEAR(std::stod(lines[1]), 1.0 / 3.0, 1e-7);
        for (int i = 0; i < 6; ++i) {
            if (i == 4) EXPECT_NEAR(std::stod(lines[2 + i]), 1.0, 1e-12);
            else EXPECT_EQ(lines[2 + i], ZERO) << "share " << i;
        }
        EXPECT_TRUE(pftest::isTimingRecord(w.read("wrap/tim.txt"))) << w.read("wrap/tim.txt");
        EXPECT_FALSE(w.exists("wrap/AFScomputation.log"));
    }
}

// The x that the search finds is checked for its format only, since the place where it ends is not
// fixed. The likeness share is at line index 2 + 4 = 6.
TEST(ProfilefitE2E, GeneticSearchWritesTheStandardForm)
{
    // only the likeness term is active: its share is 1 wherever the search ends
    e2e::WorkFolder w;
    writeLikenessProblem(w);
    const auto res = w.run("profilefit", {"1"});
    EXPECT_EQ(res.status, 0);
    const auto lines = w.lines("wrap/results.txt");
    ASSERT_EQ(lines.size(), 8u);
    expectNumberLines(lines);
    EXPECT_EQ(lines[0], ONE);
    for (int i : {0, 1, 2, 3, 5}) EXPECT_EQ(lines[2 + i], ZERO) << "share " << i;
    EXPECT_NEAR(std::stod(lines[6]), 1.0, 1e-12);
    EXPECT_TRUE(w.exists("wrap/tim.txt"));
}

TEST(ProfilefitE2E, JacobianSwitch)
{
    // Returns the whole result text, so that two runs can be compared character for character.
    // Each call sets up its own folder object and input.
    auto resultsOf = [](int fl, std::vector<std::string> args) {
        e2e::WorkFolder w;
        writeThreeComponents(w, fl);
        const auto res = w.runArgs("profilefit", args);
        EXPECT_EQ(res.status, 0);
        return w.read("wrap/results.txt");
    };
    // missing or unreadable second argument: finite differences, as "0"
    const std::string fd = resultsOf(0, {"2", "0"});
    // Without this, two runs that both left an empty result would count as equal.
    ASSERT_FALSE(fd.empty());
    EXPECT_EQ(resultsOf(0, {"2"}), fd);
    EXPECT_EQ(resultsOf(0, {"2", "x"}), fd);
    // t = x: the analytic Jacobian is never used
    const std::string fd1 = resultsOf(1, {"2", "0"});
    EXPECT_EQ(resultsOf(1, {"2", "1"}), fd1);
    // the analytic Jacobian ("0x10" reads as 16) reaches the same optimum
    e2e::WorkFolder w;
    writeThreeComponents(w, 0);
    // The earlier text goes through the file so that numbers() can parse it. It has to be read
    // back before the next run, which overwrites wrap/results.txt.
    w.write("wrap/results.txt", fd);
    const auto fdNumbers = w.numbers("wrap/results.txt");
    EXPECT_EQ(w.run("profilefit", {"2", "0x10"}).status, 0);
    const auto analytic = w.numbers("wrap/results.txt");
    ASSERT_EQ(analytic.size(), fdNumbers.size());
    // Only the coefficients 1, x1 and x2 are compared, not the shares. The two kinds of derivative
    // may stop at slightly different points, hence the wide tolerance.
    for (size_t i = 0; i < 3; ++i) EXPECT_NEAR(analytic[i], fdNumbers[i], 1e-5) << i;
}

TEST(ProfilefitE2E, ResultLayoutByForm)
{
    for (int fl : {0, 1}) {
        SCOPED_TRACE(fl);
        e2e::WorkFolder w;
        writeThreeComponents(w, fl);
        EXPECT_EQ(w.run("profilefit", {"2"}).status, 0);
        const auto lines = w.lines("wrap/results.txt");
        ASSERT_EQ(lines.size(), 9u);  // 1 + 2 + 6, or 3 + 6
        expectNumberLines(lines);
        if (fl == 0) {
            EXPECT_EQ(lines[0], ONE);
        }
        const auto v = w.numbers("wrap/results.txt");
        // shares of one evaluation: they add up to 1, inactive terms 0
        EXPECT_NEAR(sumOfLast(v, 6), 1.0, 1e-12);
        // Three coefficient lines come before the shares in both forms, so these are the norm and
        // likeness shares, whose weights are -1.
        EXPECT_EQ(lines[3 + 2], ZERO);
        EXPECT_EQ(lines[3 + 4], ZERO);
    }
}

TEST(ProfilefitE2E, FewComponents)
{
    struct Case {
        const char *name;
        int fl;
        size_t lines;
    };
    // Both forms write one coefficient and six shares, 7 lines. With fl = 1 the one unknown only
    // scales the spectrum; with fl = 0 there are 1 - 1 + 0 = 0 unknowns.
    for (const Case &c : {Case{"s = 1, t = x", 1, 7u}, Case{"s = 1, t = (1): nothing to fit", 0, 7u}}) {
        SCOPED_TRACE(c.name);
        e2e::WorkFolder w;
        w.write("wrap/allg.txt", "1 3 1 6 0 3 0 " + std::to_string(c.fl) + " 0 0 0\n");
        w.write("wrap/L.txt", "1\n");
        w.write("wrap/R.txt", "1 -2 0.5\n");
        w.write("wrap/S.txt", "1\n");
        w.write("wrap/W.txt", "-1 -1 1 -1 -1 -1\n");
        w.write("wrap/t0.txt", "3\n");
        for (const char *mode : {"1", "2", "3"}) {
            const auto res = w.run("profilefit", {mode});
            EXPECT_EQ(res.status, 0);
            EXPECT_EQ(res.output, "keine Optimierung notwendig\n");
            const auto lines = w.lines("wrap/results.txt");
            ASSERT_EQ(lines.size(), c.lines);
            expectNumberLines(lines);
            // a-hat = +-(0.5, -1, 0.25) whatever the scale: all of it in the norm term
            EXPECT_NEAR(std::stod(lines[3]), 1.0, 1e-12);
            EXPECT_TRUE(w.exists("wrap/tim.txt"));
        }
    }
}

TEST(ProfilefitE2E, BadModeTouchesNoFile)
{
    // 4294967298 is 2^32 + 2, which would pass for mode 2 if it were cut to 32 bits. An unknown
    // mode is reported on standard output and still ends with status 0.
    for (auto args :
         {std::vector<std::string>{}, {"0"}, {"4"}, {"x"}, {""}, {"-1"}, {"99999999999"}, {"4294967298"}}) {
        e2e::WorkFolder w;
        writeLikenessProblem(w);
        w.write("wrap/results.txt", "old\n");
        const auto res = w.runArgs("profilefit", args);
        EXPECT_EQ(res.status, 0);
        EXPECT_EQ(res.output, "Problem: There is no correct mode.\n");
        EXPECT_EQ(w.read("wrap/results.txt"), "old\n");
        EXPECT_FALSE(w.exists("wrap/tim.txt"));
        EXPECT_FALSE(w.exists("wrap/AFScomputation.log"));
    }
}

TEST(ProfilefitE2E, ModeReadsLikeIntegerConversion)
{
    // hexadecimal, leading blanks and trailing text read as with "%i"
    for (const char *arg : {"0x2", " 2", "2abc", "+2"}) {
        e2e::WorkFolder w;
        writeLikenessProblem(w);
        const auto res = w.run("profilefit", {arg});
        EXPECT_EQ(res.status, 0) << arg;
        EXPECT_EQ(w.lines("wrap/results.txt").size(), 8u) << arg;
    }
}

// The name is more than a label: the test compares it to choose extra set-up for two of the cases,
// so renaming those changes what they run.
struct BadInput {
    const char *name;
    const char *file;  // file to write (or remove with content nullptr)
    const char *content;
};

TEST(ProfilefitE2E, BadInputEndsWithAWarning)
{
    // The window is half open and counts from 0, so with n = 3 the pair 0 3 is valid, 2 2 is empty
    // and 0 4 goes too far. The given range counts from 1 and includes its end, so 0 2 and 2 4 are
    // both outside 1 .. 3.
    const std::vector<BadInput> cases = {
        {"no parameter file", "wrap/allg.txt", nullptr},
        {"negative k", "wrap/allg.txt", "-1 3 2 6 0 3 1 0 0 0 0"},
        {"negative nA", "wrap/allg.txt", "1 3 2 6 0 3 1 0 -2 0 0"},
        {"negative n", "wrap/allg.txt", "1 -3 2 6 0 3 1 0 0 0 0"},
        {"five weights", "wrap/allg.txt", "1 3 2 5 0 3 1 0 0 0 0"},
        {"empty window", "wrap/allg.txt", "1 3 2 6 2 2 1 0 0 0 0"},
        {"window past n", "wrap/allg.txt", "1 3 2 6 0 4 1 0 0 0 0"},
        {"window before 0", "wrap/allg.txt", "1 3 2 6 -1 3 1 0 0 0 0"},
        {"empty parameter file", "wrap/allg.txt", ""},
        {"fl = 2", "wrap/allg.txt", "1 3 2 6 0 3 1 2 0 0 0"},
        {"no unknowns", "wrap/allg.txt", "1 3 0 6 0 3 1 0 0 0 0"},
        {"smoothness on two channels", "wrap/allg.txt", "1 2 2 6 0 2 0 0 0 0 0"},
        {"no range file", "wrap/allg.txt", "1 3 2 6 0 3 1 0 0 1 0"},
        {"range from 0", "wrap/givena.txt", "0 2 1 1 1"},
        {"range past n", "wrap/givena.txt", "2 4 1 1 1"},
        {"reversed range", "wrap/givena.txt", "3 2"},
        {"no R", "wrap/R.txt", nullptr},
        {"no start", "wrap/t0.txt", nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        e2e::WorkFolder w;
        writeLikenessProblem(w);
        // With n = 2 the rows of R need two values each, and only the smoothness term is left on,
        // so that nothing else can be refused.
        if (std::string(c.name) == "smoothness on two channels") {
            w.write("wrap/R.txt", "1 0\n1 1\n");
            w.write("wrap/W.txt", "-1 -1 -1 1 -1 -1\n");
        }
        // The base problem uses the full form, in which the range would be read as plain values,
        // so the range switch is turned on here.
        if (std::string(c.file) == "wrap/givena.txt") w.write("wrap/allg.txt", "1 3 2 6 0 3 1 0 0 1 0");
        if (c.content) w.write(c.file, c.content);
        else std::remove(w.path(c.file).c_str());
        // This case changes allg.txt to ask for a range, so its missing file is not the one in its
        // file column. The expected path further down makes the same exception.
        if (std::string(c.name) == "no range file") std::remove(w.path("wrap/givena.txt").c_str());
        // The earlier line shows that the warning is appended to the log and does not replace it.
        w.write("wrap/AFScomputation.log", "% earlier line\n");
        const auto res = w.run("profilefit", {"2"});
        EXPECT_EQ(res.status, 1);
        const auto log = w.lines("wrap/AFScomputation.log");
        ASSERT_EQ(log.size(), 2u);
        EXPECT_EQ(log[0], "% earlier line");
        EXPECT_EQ(log[1].rfind("% Warning: ", 0), 0u) << log[1];
        EXPECT_FALSE(w.exists("wrap/results.txt"));
        EXPECT_FALSE(w.exists("wrap/tim.txt"));
        if (!c.content) {
            const std::string path = std::string(c.name) == "no range file" ? "wrap/givena.txt" : c.file;
            EXPECT_EQ(log[1], "% Warning: There is no file: " + path + ".");
        }
    }
}

TEST(ProfilefitE2E, RangeFormOfTheGivenSpectrum)
{
    // the range 1 .. 3 holds the whole spectrum: the fit of the full form
    e2e::WorkFolder w;
    writeLikenessProblem(w);
    w.write("wrap/allg.txt", "1 3 2 6 0 3 1 0 0 1 0");
    // The first line gives the first and last channel, and 3 - 1 + 1 = 3 values follow.
    w.write("wrap/givena.txt", "1 3\n1 0.5 1\n");
    EXPECT_EQ(w.run("profilefit", {"2"}).status, 0);
    const auto v = w.numbers("wrap/results.txt");
    ASSERT_EQ(v.size(), 8u);
    EXPECT_NEAR(v[1], 1.0 / 3.0, 1e-7);
}

TEST(ProfilefitE2E, NoteOnFewComponentsPrecedesTheInputChecks)
{
    // s = 0 with t = (1, x) leaves no unknowns at all: the note still comes
    // first, then the warning and status 1
    e2e::WorkFolder w;
    writeLikenessProblem(w);
    w.write("wrap/allg.txt", "1 3 0 6 0 3 1 0 0 0 0\n");
    const auto res = w.run("profilefit", {"2"});
    EXPECT_EQ(res.status, 1);
    EXPECT_EQ(res.output, "keine Optimierung notwendig\n");
    const auto log = w.lines("wrap/AFScomputation.log");
    // No earlier log is written in this test, so the warning is the only line.
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].rfind("% Warning: ", 0), 0u) << log[0];
    EXPECT_FALSE(w.exists("wrap/results.txt"));
}

}  // namespace

// profilescan end to end: the standard fits, the three scans, their files,
// their standard output and the limits each scan checks.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "e2e.h"
#include "format_check.h"

namespace {

// Three components on ten channels (p = 2 for fl = 0); lower-bound,
// rank-one and smoothness terms; window 0 .. b-1.
void writeProblem(const e2e::WorkFolder &w, int b, const std::string &weights = "1 1 -1 0.1 -1 -1",
                  const std::string &start = "0.1 0.1", int s = 3)
{
    // The sixth number is the window's exclusive end: b = 4 fits channels 0 .. 3. The fifth is its
    // start and the last is the lower bound d.
    w.write("wrap/allg.txt", "1 10 " + std::to_string(s) + " 6 0 " + std::to_string(b) + " 0 0 0 0 0.0\n");
    w.write("wrap/L.txt", "1 0 0\n");
    const std::string rows[3] = {"1.0 2.0 3.0 2.5 1.5 0.5 0.8 1.2 0.4 0.2\n",
                                 "0.5 -0.2 0.3 -0.4 0.6 0.2 -0.1 0.3 0.2 -0.3\n",
                                 "-0.3 0.4 0.1 0.5 -0.2 0.3 0.6 -0.4 0.1 0.2\n"};
    std::string R;
    // Only the first s component rows go into R, so s = 2 leaves one unknown, and the caller must
    // then pass a start with a single value.
    for (int i = 0; i < s; ++i) R += rows[i];
    w.write("wrap/R.txt", R);
    w.write("wrap/S.txt", "1 1 1\n");
    w.write("wrap/W.txt", weights + "\n");
    w.write("wrap/t0.txt", start + "\n");
}

// x of a profilefit mode-2 run (finite differences) on the same files
std::vector<std::string> profilefitX(const e2e::WorkFolder &w)
{
    // The reference fit runs in its own folder, so the scan's results and timing record in w stay
    // as they were for later checks.
    e2e::WorkFolder f;
    for (const char *name : {"allg", "L", "R", "S", "W", "t0"}) {
        const std::string path = std::string("wrap/") + name + ".txt";
        f.write(path, w.read(path));
    }
    EXPECT_EQ(f.run("profilefit", {"2", "0"}).status, 0);
    const auto lines = f.lines("wrap/results.txt");
    return {lines.at(1), lines.at(2)};
}

// Stops at the first malformed line, so a broken scan file of 30000 lines gives one failure
// message.
void expectNumberLines(const std::vector<std::string> &lines)
{
    for (const auto &l : lines) {
        if (!pftest::isResultLine(l)) {
            ADD_FAILURE() << "line '" << l << "'";
            return;
        }
    }
}

TEST(ProfilescanE2E, SlidingWindow)
{
    e2e::WorkFolder w;
    writeProblem(w, 4);
    const auto res = w.run("profilescan", {"4"});
    EXPECT_EQ(res.status, 0);
    EXPECT_EQ(res.output, "");
    const auto lines = w.lines("wrap/results.txt");
    // Ten channels less a width of 4 give 6 fits, each with two unknowns and the value reached.
    ASSERT_EQ(lines.size(), 6u * 3u);  // windows 0..3 to 5..8; 6..9 is not fitted
    expectNumberLines(lines);
    const auto x = profilefitX(w);
    // Window 0 .. 3 from the start in wrap/t0.txt is the very problem profilefit solves, so the
    // text must agree to the last digit.
    EXPECT_EQ(lines[0], x[0]);
    EXPECT_EQ(lines[1], x[1]);
    EXPECT_TRUE(pftest::isTimingRecord(w.read("wrap/tim.txt")));
}

TEST(ProfilescanE2E, SlidingWindowWithoutUnknowns)
{
    // t = (1): every fit is one evaluation; only the norm term, so the value of
    // window i..i+1 is 0.5 sum a_j^2 / max(|a_i|, |a_i+1|)^2
    e2e::WorkFolder w;
    w.write("wrap/allg.txt", "1 5 1 6 0 2 0 0 0 0 0\n");
    w.write("wrap/L.txt", "1\n");
    w.write("wrap/R.txt", "1 -2 0.5 4 -1\n");
    w.write("wrap/S.txt", "1\n");
    w.write("wrap/W.txt", "-1 -1 1 -1 -1 -1\n");
    // One component leaves p = 0, so the start file holds no value.
    w.write("wrap/t0.txt", "");
    const auto res = w.run("profilescan", {"4"});
    EXPECT_EQ(res.status, 0);
    // The notice comes once for the whole scan, although three windows are evaluated.
    EXPECT_EQ(res.output, "keine Optimierung notwendig\n");
    const auto v = w.numbers("wrap/results.txt");
    const double a[5] = {1, -2, 0.5, 4, -1};
    ASSERT_EQ(v.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        const double mu = std::max(std::fabs(a[i]), std::fabs(a[i + 1]));
        // 22.25 is the sum of squares over all five channels, while mu looks only at the window's
        // two. Window 0 has mu = 2 and the value 2.78125; window 2 has mu = 4 and the value
        // 0.6953125.
        EXPECT_NEAR(v[i], 0.5 * 22.25 / (mu * mu), 1e-14) << "window " << i;
    }
}

TEST(ProfilescanE2E, SlidingWindowAsWideAsTheSpectrum)
{
    // Ten channels less b is 0 or negative here, so no window is fitted, yet the run still
    // succeeds.
    for (int b : {10, 12}) {
        e2e::WorkFolder w;
        writeProblem(w, b);
        EXPECT_EQ(w.run("profilescan", {"4"}).status, 0) << b;
        // read() also returns an empty string for an absent file, so only this check tells an
        // empty result from none.
        EXPECT_TRUE(w.exists("wrap/results.txt"));
        EXPECT_EQ(w.read("wrap/results.txt"), "");
        EXPECT_TRUE(w.exists("wrap/tim.txt"));
    }
}

TEST(ProfilescanE2E, WeightSweep)
{
    e2e::WorkFolder w;
    writeProblem(w, 4, "5 1 -1 0.1 -1 -1");
    const auto res = w.run("profilescan", {"5"});
    EXPECT_EQ(res.status, 0);
    EXPECT_EQ(res.output, "Frequency channel: 4 \n");
    const auto lines = w.lines("wrap/results.txt");
    // One fit for each weight 1 .. 100, three lines per fit.
    ASSERT_EQ(lines.size(), 100u * 3u);
    expectNumberLines(lines);
    // the first fit runs with W0 = 1 whatever wrap/W.txt holds
    e2e::WorkFolder ref;
    writeProblem(ref, 4, "1 1 -1 0.1 -1 -1");
    const auto x = profilefitX(ref);
    EXPECT_EQ(lines[0], x[0]);
    EXPECT_EQ(lines[1], x[1]);
}

TEST(ProfilescanE2E, WeightSweepWithoutUnknowns)
{
    // t = (1), lower-bound term only with d = 0.5: a-hat = a/4 falls short of d
    // by (0.25, 1, 0.375, 0, 0.75), so fit i has the value 0.5 i^2 1.765625
    e2e::WorkFolder w;
    w.write("wrap/allg.txt", "1 5 1 6 0 5 0 0 0 0 0.5\n");
    w.write("wrap/L.txt", "1\n");
    w.write("wrap/R.txt", "1 -2 0.5 4 -1\n");
    w.write("wrap/S.txt", "1\n");
    // The 7 must not show in the results: the sweep sets this weight itself, and fit 1 would
    // otherwise give about 43.3 and not 0.8828125.
    w.write("wrap/W.txt", "7 -1 -1 -1 -1 -1\n");
    w.write("wrap/t0.txt", "");
    EXPECT_EQ(w.run("profilescan", {"5"}).status, 0);
    const auto v = w.numbers("wrap/results.txt");
    ASSERT_EQ(v.size(), 100u);
    // The weight multiplies the residual before squaring, hence i * i: fit 2 gives 3.53125 and fit
    // 100 gives 8828.125.
    for (int i = 1; i <= 100; ++i) EXPECT_NEAR(v[i - 1], 0.5 * i * i * 1.765625, 1e-11) << i;
}

TEST(ProfilescanE2E, StartGrid)
{
    e2e::WorkFolder w;
    writeProblem(w, 6, "1 1 -1 0.1 -1 -1", "-1 -0.5");
    const auto res = w.run("profilescan", {"6"});
    EXPECT_EQ(res.status, 0);
    std::string expectedOutput;
    // Progress is printed once per step of the first unknown, so 100 lines stand for 10000 fits.
    for (int i = 0; i < 100; ++i) expectedOutput += "nr: " + std::to_string(i) + "\n";
    EXPECT_EQ(res.output, expectedOutput);
    const auto lines = w.lines("wrap/results.txt");
    // 100 x 100 grid points with three lines each.
    ASSERT_EQ(lines.size(), 30000u);
    expectNumberLines(lines);
    const auto x = profilefitX(w);  // from (-1, -0.5), the first grid point
    EXPECT_EQ(lines[0], x[0]);
    EXPECT_EQ(lines[1], x[1]);
}

TEST(ProfilescanE2E, StartGridPoints)
{
    // a norm term of weight 0: every residual is 0, so each fit ends where it
    // starts and the file shows the grid itself, formed in double arithmetic
    e2e::WorkFolder w;
    // The start (5, 5) lies outside the grid, so it would stand out if the scan used it. Weight 0
    // keeps the norm term switched on, whereas -1 switches a term off.
    writeProblem(w, 6, "-1 -1 0 -1 -1 -1", "5 5");
    EXPECT_EQ(w.run("profilescan", {"6"}).status, 0);
    const auto lines = w.lines("wrap/results.txt");
    ASSERT_EQ(lines.size(), 30000u);
    auto text = [](double v) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%15.15e", v);
        return std::string(buf);
    };
    size_t at = 0, mismatches = 0;
    // The second unknown runs fastest, and the size check above keeps the index within the lines.
    for (double i = 0; i < 100; i += 1)
        for (double j = 0; j < 100; j += 1) {
            // The order of operations matters: i * 0.03 - 1 can round differently and change the
            // last printed digits. x0 runs from -1 to 1.97 and x1 from -0.5 to 0.193.
            const double x0 = (i * 3) / 100 - 1, x1 = (j * 0.7) / 100 - 0.5;
            if (lines[at] != text(x0) || lines[at + 1] != text(x1) || lines[at + 2] != text(0.0)) {
                // At most four points are reported one by one; the total is checked after the
                // loops.
                if (++mismatches < 5) ADD_FAILURE() << "grid point " << i << ", " << j;
            }
            at += 3;
        }
    EXPECT_EQ(mismatches, 0u);
    EXPECT_EQ(lines[29998], "1.929999999999999e-01");
}

TEST(ProfilescanE2E, StandardModesAsProfilefit)
{
    // the second argument is ignored: finite differences as profilefit "2 0"
    e2e::WorkFolder w, f;
    writeProblem(w, 6);
    writeProblem(f, 6);
    EXPECT_EQ(w.run("profilescan", {"2", "1"}).status, 0);
    EXPECT_EQ(f.run("profilefit", {"2", "0"}).status, 0);
    const std::string results = w.read("wrap/results.txt");
    EXPECT_EQ(results, f.read("wrap/results.txt"));
    EXPECT_EQ(w.lines("wrap/results.txt").size(), 9u);
    // These modes are checked for shape only, not against profilefit. Each run replaces the
    // results of the one before in the same folder.
    for (const char *mode : {"1", "3"}) {
        EXPECT_EQ(w.run("profilescan", {mode}).status, 0);
        const auto lines = w.lines("wrap/results.txt");
        ASSERT_EQ(lines.size(), 9u) << mode;
        expectNumberLines(lines);
        EXPECT_EQ(lines[0], "1.000000000000000e+00");
    }
}

TEST(ProfilescanE2E, ScanLimits)
{
    struct Limit {
        const char *name, *mode;
        // An empty allg keeps the parameters writeProblem wrote.
        std::string allg, weights;
        int s;
    };
    const std::vector<Limit> cases = {
        {"sliding window not from 0", "4", "1 10 3 6 1 4 0 0 0 0 0.0\n", "1 1 -1 0.1 -1 -1", 3},
        {"sweep without the lower bound", "5", "", "-1 1 -1 0.1 -1 -1", 3},
        {"grid with one unknown", "6", "", "1 1 -1 0.1 -1 -1", 2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        e2e::WorkFolder w;
        // The number of start values must follow s, so that the run is refused for the scan's own
        // limit and not for a wrong start.
        writeProblem(w, 4, c.weights, c.s == 3 ? "0.1 0.1" : "0.1", c.s);
        if (!c.allg.empty()) w.write("wrap/allg.txt", c.allg);
        const auto res = w.run("profilescan", {c.mode});
        EXPECT_EQ(res.status, 1);
        const auto log = w.lines("wrap/AFScomputation.log");
        // The folder is fresh, so a single line means the refusal was logged exactly once.
        ASSERT_EQ(log.size(), 1u);
        EXPECT_EQ(log[0].rfind("% Warning: ", 0), 0u) << log[0];
        EXPECT_FALSE(w.exists("wrap/results.txt"));
        EXPECT_FALSE(w.exists("wrap/tim.txt"));
    }
    // outside mode 4 the window must lie inside the spectrum
    e2e::WorkFolder w;
    // Window 0 .. 11 on ten channels is refused here, while mode 4 accepts the same file and
    // writes an empty result.
    writeProblem(w, 12);
    EXPECT_EQ(w.run("profilescan", {"5"}).status, 1);
    EXPECT_FALSE(w.exists("wrap/results.txt"));
}

TEST(ProfilescanE2E, BadModeTouchesNoFile)
{
    // No argument, numbers outside 1 .. 6, text, and a number too large for a 32-bit int must all
    // end the same way.
    for (auto args : {std::vector<std::string>{}, {"7"}, {"0"}, {"x"}, {"99999999999"}}) {
        e2e::WorkFolder w;
        writeProblem(w, 4);
        const auto res = w.runArgs("profilescan", args);
        // Unlike the refused scans, which exit with 1 and log a warning, a wrong mode exits with 0
        // and speaks only on standard output.
        EXPECT_EQ(res.status, 0);
        EXPECT_EQ(res.output, "Problem: There is no correct mode.\n");
        EXPECT_FALSE(w.exists("wrap/results.txt"));
        EXPECT_FALSE(w.exists("wrap/tim.txt"));
        EXPECT_FALSE(w.exists("wrap/AFScomputation.log"));
    }
}

}  // namespace

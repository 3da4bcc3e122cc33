// afsray end to end: the program on the four-component model problem, its
// files and lines, and its reactions to bad input.
#include <gtest/gtest.h>

#include "e2e.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "model_problem.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// Splits at white space and converts each piece with strtod, which also reads "inf" and "nan";
// reading doubles straight from the stream would stop at them. The ray checks below need this to
// recognise an infinite inner point. A piece that is not a number counts as 0, so the size of the
// result is the number of pieces in the line.
std::vector<double> numbersOf(const std::string &line)
{
    std::vector<double> v;
    std::istringstream ss(line);
    std::string tok;
    while (ss >> tok) v.push_back(std::strtod(tok.c_str(), nullptr));
    return v;
}

// The arguments go to snprintf unchecked, so their types must match the format exactly (hence the
// int casts at the calls). Text beyond 511 characters is cut off.
template <class... Args> std::string format(const char *fmt, Args... args)
{
    char buf[512];
    std::snprintf(buf, sizeof buf, fmt, args...);
    return buf;
}

int countPrefix(const std::vector<std::string> &lines, const std::string &prefix)
{
    int c = 0;
    for (const auto &l : lines)
        if (l.rfind(prefix, 0) == 0) ++c;
    return c;
}

// A working folder with the model problem's L, R and InitT.
struct ModelFolder {
    model::Problem mp;
    e2e::WorkFolder w;
    // The caller supplies the whole text of allg.txt, so a test varies the parameters while the
    // three matrices stay those of the model. A test that needs a file missing or different
    // changes it after construction.
    explicit ModelFolder(const std::string &allg)
    {
        w.write("wrap/allg.txt", allg);
        w.write("wrap/L.txt", e2e::matrixText(mp.L));
        w.write("wrap/R.txt", e2e::matrixText(mp.R));
        w.write("wrap/InitT.txt", e2e::matrixText(mp.T));
    }
};

// Largest allowed shortfall of a relative entry of a passing point.
const double kSlack = std::sqrt(20.0 * 1e-10) + 1e-9;

}  // namespace

TEST(AfsrayRun, ModelProblemEndToEnd)
{
    // The first 10 gives a grid of 10 by 5 angles, so 50 grid rays, and the last value asks for
    // two refinement levels. With the four start rays this makes 54 rays in each result file.
    ModelFolder f("12 16 4\n10 1000 1e-10 0.01 -1e-12 -1e-12 0.8 2\n");
    const auto r = f.w.run("afsray", {"1"});
    ASSERT_EQ(r.status, 0) << r.output;

    // Standard output: ten ray lines, then refinement 0, 50, 100.
    std::string want;
    // One line stands for each of the ten first angles, written at its start: 0 % up to 90 %, with
    // no line for 100 %.
    for (int c = 0; c < 10; ++c) want += "Ray-progress RaySearch: " + std::to_string(10 * c) + " %\n";
    want += "Refinement-progress RaySearch: 0 %\nRefinement-progress RaySearch: 50 %\n"
            "Refinement-progress RaySearch: 100 %\n";
    EXPECT_EQ(r.output, want);

    const auto afs = f.w.lines("wrap/AFS.txt");
    const auto fr = f.w.lines("wrap/friends.txt");
    // AFS.txt holds a head line, a line of coordinates, four start ray lines, 50 grid rays and the
    // four start rays again as rays. The friends file lacks the first two lines, so ray r is at
    // afs[6 + r] but at fr[4 + r]. The sizes are asserted because all indexing below relies on
    // them.
    ASSERT_EQ(afs.size(), 6u + 50u + 4u);
    ASSERT_EQ(fr.size(), 4u + 50u + 4u);

    const auto head = numbersOf(afs[0]);
    ASSERT_EQ(head.size(), 9u);
    EXPECT_EQ(head[0], 10);
    EXPECT_EQ(head[1], 5);
    EXPECT_GE(head[2], head[3]);  // calls >= successes
    EXPECT_GE(head[2], head[4]);  // calls >= bisections
    EXPECT_GT(head[3], 0);
    // The last four head values are the classes of the start rays, 1 to 4; class 3 decides below
    // which start ray lines may hold numbers.
    for (int j = 0; j < 4; ++j) {
        EXPECT_GE(head[5 + j], 1);
        EXPECT_LE(head[5 + j], 4);
    }

    // Grid coordinates of the start rays.
    const auto coords = numbersOf(afs[1]);
    ASSERT_EQ(coords.size(), 9u);
    // The four coordinate pairs fill eight places; a zero fills the line up to nine numbers.
    EXPECT_EQ(coords[8], 0.0);
    for (int j = 0; j < 4; ++j) {
        const double *v = &f.mp.T[j][1];
        const double len = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
        // The azimuth is shifted by pi and scaled to 0..10, the polar angle is scaled to 0..5. A
        // point on the positive first axis has atan2 = 0 and acos = pi / 2, which gives the
        // coordinates 5 and 2.5.
        EXPECT_NEAR(coords[2 * j], (std::atan2(v[1], v[0]) + kPi) * 10 / (2 * kPi), 1e-5);
        EXPECT_NEAR(coords[2 * j + 1], std::acos(v[2] / len) * 5 / kPi, 1e-5);
    }
    for (int j = 0; j < 4; ++j) {
        const auto v = numbersOf(afs[2 + j]);
        ASSERT_EQ(v.size(), 9u);
        // Without class 3 there are no end points to report, and both files hold zeros in place of
        // the line. The first comparison is on the text, so the trailing blank counts too.
        if (head[5 + j] != 3) {
            EXPECT_EQ(afs[2 + j], "0 0 0 0 0 0 0 0 0 ");
            EXPECT_EQ(numbersOf(fr[j]), std::vector<double>(18, 0.0));
        }
    }

    // Rays: outer point on the ray and on the A bound, inner point feasible
    // with its inner friends.
    int withInner = 0;
    // Here r is the index of a ray and hides the result of the run. Rays 0 to 49 are the grid, 50
    // to 53 the start rays.
    for (int r = 0; r < 54; ++r) {
        const auto v = numbersOf(afs[6 + r]);
        const auto fv = numbersOf(fr[4 + r]);
        ASSERT_EQ(v.size(), 9u) << r;
        ASSERT_EQ(fv.size(), 18u) << r;
        // A line is three points of three coordinates: the outer one, the inner one, and the outer
        // one once more.
        const double *outer = &v[0], *inner = &v[3], *copy = &v[6];
        const double on = std::sqrt(outer[0] * outer[0] + outer[1] * outer[1] + outer[2] * outer[2]);
        if (r < 50) {
            // The second angle runs fastest: r = 7 gives i1 = 1 and i2 = 2, so phi = -0.8 pi and
            // th = 0.4 pi. For i2 = 0 the polar angle is 0, so ten of the rays share the direction
            // (0, 0, 1).
            const int i1 = r / 5, i2 = r % 5;
            const double phi = i1 * 2 * kPi / 10 - kPi, th = i2 * kPi / 5;
            const double u[3] = {std::sin(th) * std::cos(phi), std::sin(th) * std::sin(phi), std::cos(th)};
            for (int i = 0; i < 3; ++i) EXPECT_NEAR(outer[i] / on, u[i], 1e-9) << r;
        }
        // Row 0 of A: (min/max) at the outer point within the tolerance, and
        // clearly negative a little further out.
        for (double s : {1.0, 1.0 + 1e-6}) {
            // Two evaluations enclose the bound: at s = 1 the smallest entry over the largest must
            // still be within the tolerance, and one millionth of the radius further out it must
            // be below -1e-9. An outer point that stopped short of the bound would fail the second
            // check.
            double m = 1e300, M = -1e300;
            for (int j = 0; j < f.mp.n; ++j) {
                double a = f.mp.R[0][j];
                for (int i = 0; i < 3; ++i) a += s * outer[i] * f.mp.R[i + 1][j];
                m = std::fmin(m, a);
                M = std::fmax(M, a);
            }
            if (s == 1.0) EXPECT_GT(m / M, -1e-12 - 1e-14 - 1e-15) << r;
            else EXPECT_LT(m / M, -1e-9) << r;
        }
        // A ray without a feasible inner point has infinity in all six remaining places, the
        // repeated outer point included, so there are no friends to test.
        if (std::isinf(inner[0])) {
            for (int i = 3; i < 9; ++i) EXPECT_TRUE(std::isinf(v[i])) << r;
            continue;
        }
        ++withInner;
        for (int i = 0; i < 3; ++i) EXPECT_EQ(copy[i], outer[i]);
        const double in = std::sqrt(inner[0] * inner[0] + inner[1] * inner[1] + inner[2] * inner[2]);
        // Together with the comparison of directions below, this puts the inner point on the same
        // ray, no further out than the outer one; the factor only allows for rounding.
        EXPECT_LE(in, on * (1 + 1e-12)) << r;
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(inner[i] / in, outer[i] / on, 1e-9) << r;
        // The first nine friend values complete the inner point to a full transformation. The
        // slack is about 4.5e-5, since the square root of 20 * 1e-10 is 4.47e-5.
        EXPECT_GE(f.mp.smallestRelativeEntry(inner, &fv[0]), -1e-12 - kSlack) << r;
    }
    // The start rays must all have an inner point (checked next), so a count above four means that
    // at least one grid ray has one too.
    EXPECT_GT(withInner, 4);  // the four start rays and some grid rays
    // The start rays: every inner point lies inward of the true point.
    for (int j = 0; j < 4; ++j) {
        // The start rays follow the 6 leading lines and the 50 grid rays, hence the index 56.
        const auto v = numbersOf(afs[56 + j]);
        const double *t = &f.mp.T[j][1];
        EXPECT_FALSE(std::isinf(v[3]));
        EXPECT_LE(std::sqrt(v[3] * v[3] + v[4] * v[4] + v[5] * v[5]),
                  std::sqrt(t[0] * t[0] + t[1] * t[1] + t[2] * t[2]) * (1 + 1e-12));
    }
    // A start ray of class 3 with a line test: both ends are feasible.
    for (int j = 0; j < 4; ++j) {
        if (head[5 + j] != 3) continue;
        // Values 0 to 2 and 3 to 5 are the two ends; each has its own nine friends, from fv[0] and
        // fv[9]. The last three values are zero when no line test was made.
        const auto e = numbersOf(afs[2 + j]);
        const auto fv = numbersOf(fr[j]);
        if (e[6] == 0 && e[7] == 0 && e[8] == 0) continue;  // class 3 without a line test
        EXPECT_GE(f.mp.smallestRelativeEntry(&e[0], &fv[0]), -1e-5) << j;
        EXPECT_GE(f.mp.smallestRelativeEntry(&e[3], &fv[9]), -1e-5) << j;
    }

    {
        const std::string tim = f.w.read("wrap/tim.txt");
        int one = 0;
        double sec = -1.0;
        // The running time differs between runs, so it is read and printed again: equal text
        // proves six decimals and no line break at the end.
        ASSERT_EQ(std::sscanf(tim.c_str(), "%d %lf", &one, &sec), 2);
        EXPECT_EQ(one, 1);
        EXPECT_EQ(tim, format("%d\n%f", 1, sec));
    }

    const auto log = f.w.lines("wrap/RAYcomputation.log");
    ASSERT_GT(log.size(), 30u);
    EXPECT_EQ(log[0], std::string(47, '%'));
    EXPECT_EQ(log[1], "%    Computation of the AFS, Version: 1.0     %");
    EXPECT_EQ(log[2].size(), 47u);
    EXPECT_EQ(log[2].substr(0, 5), "%    ");
    EXPECT_EQ(log[2].back(), '%');
    EXPECT_EQ(log[3], "%    Problems: contact the author by email    %");
    EXPECT_EQ(log[4], std::string(47, '%'));
    EXPECT_EQ(log[5], "%% ");
    EXPECT_EQ(log[6].rfind("%% Computation start: ", 0), 0u);
    // These lines are compared character by character, doubled percent signs and spelling
    // included. The tolerances are given as -1e-12 in allg.txt and appear here without their sign.
    const std::vector<std::string> params = {
        "%% Computation Parameters",
        "%% mode:           1",
        "%% no spectra:     12",
        "%% no channels:    16",
        "%% no components:  4",
        "%% rel negative antries allowed in C:  1.00e-12",
        "%% rel negative antries allowed in A:  1.00e-12",
        "%% boundary precision:                 1.00e-02",
        "%% stopping criteria:                  1.00e-03",
        "%% function precision:                 1.00e-09",
        "%% maximal number of funcalls:  1000",
        "%% selected number of rays:     10",
        "%%",
        "%% begin computation with",
        "%%   angle discretization m1: 10",
        "%%   angle discretization m2: 5",
        "%%   refinement levels: 2",
        "     m1      m2   is valid   minimal radius   fcn calls   eclapsed time (s)   progress (%%)",
    };
    for (size_t i = 0; i < params.size(); ++i) EXPECT_EQ(log[7 + i], params[i]);
    // Rows reprinted from their own numbers with the row formats.
    int rows = 0;
    for (size_t i = 7 + params.size(); i < 7 + params.size() + 50; ++i) {
        const auto v = numbersOf(log[i]);
        // A row has seven numbers, or six when the column of the minimal radius is left blank; the
        // count tells which format to print it with.
        ASSERT_TRUE(v.size() == 6u || v.size() == 7u) << log[i];
        EXPECT_EQ(v[0], rows / 5);
        EXPECT_EQ(v[1], rows % 5);
        const std::string again =
            v.size() == 7u
                ? format("  %5d   %5d          %d    %7.7e     %7d             %7.2f          %3.3f",
                         int(v[0]), int(v[1]), int(v[2]), v[3], int(v[4]), v[5], v[6])
                : format("  %5d   %5d          %d                      %7d             %7.2f"
                         "          %3.3f",
                         int(v[0]), int(v[1]), int(v[2]), int(v[3]), v[4], v[5]);
        EXPECT_EQ(log[i], again);
        // Progress is the last number in either form. Row 7 has the indices 1 and 2, so 100 * (1 +
        // 0.4) / 10 = 14 %.
        EXPECT_NEAR(v.back(), 100.0 * (rows / 5 + (rows % 5) / 5.0) / 10.0, 1e-3);
        ++rows;
    }
    int iiLines = 0;
    for (const auto &l : log)
        if (l.rfind("ii:", 0) == 0) {
            int q = 0, lv = 0, refined = 0;
            double sm = 0, lg = 0;
            ASSERT_EQ(std::sscanf(l.c_str(), "ii: %d/%d done, refined rays: %d, smallest: %le, largest: %le",
                                  &q, &lv, &refined, &sm, &lg),
                      5)
                << l;
            EXPECT_EQ(l, format("ii: %d/%d done, refined rays: %d, smallest: %5.3e, largest: %5.3e", q, lv,
                                refined, sm, lg));
            // Counting inside the comparison also checks the order: the first such line must say
            // 1, the second 2.
            EXPECT_EQ(q, ++iiLines);
            EXPECT_EQ(lv, 2);
        }
    EXPECT_EQ(iiLines, 2);
}

// No argument means mode 0. The file asks for a boundary precision of 0.5 and three levels, but
// the log must show 1.00e-03 and 0.
TEST(AfsrayRun, ModeZeroReadsOnlyTheSizes)
{
    // The other values of the file are not read: defaults, no refinement.
    ModelFolder f("12 16 4\n10 1000 1e-10 0.5 -0.5 -0.5 0.8 3\n");
    const auto r = f.w.run("afsray", {});
    ASSERT_EQ(r.status, 0);
    EXPECT_NE(r.output.find("Refinement-progress RaySearch: 0 %\n"), std::string::npos);
    EXPECT_EQ(r.output.find("Refinement-progress RaySearch: 100 %"), std::string::npos);
    const auto log = f.w.lines("wrap/RAYcomputation.log");
    EXPECT_EQ(countPrefix(log, "%% mode:           0"), 1);
    EXPECT_EQ(countPrefix(log, "%% rel negative antries allowed in C:  1.00e-12"), 1);
    EXPECT_EQ(countPrefix(log, "%% boundary precision:                 1.00e-03"), 1);
    EXPECT_EQ(countPrefix(log, "%% selected number of rays:     10"), 1);
    EXPECT_EQ(countPrefix(log, "%%   refinement levels: 0"), 1);
    EXPECT_EQ(countPrefix(log, "ii:"), 0);
    EXPECT_EQ(f.w.lines("wrap/AFS.txt").size(), 60u);
}

TEST(AfsrayRun, ModeFromTheCommandLine)
{
    // The base follows from the prefix: "07" is octal and "0x1f" is hexadecimal. "abc" has no
    // digits and "08" stops at the 8, which is no octal digit, so both give 0.
    const struct {
        std::string arg;
        int mode;
    } cases[] = {{"07", 7}, {"0x1f", 31}, {"-3", -3}, {"abc", 0}, {"08", 0}};
    for (const auto &c : cases) {
        // The mode shows only in the log header: a quick full run (coarse
        // boundary precision, large steps).
        ModelFolder f("12 16 4\n10 1000 1e-10 0.05 -1e-12 -1e-12 0.5 0\n");
        const auto r = f.w.run("afsray", {c.arg});
        ASSERT_EQ(r.status, 0) << c.arg;
        EXPECT_EQ(
            countPrefix(f.w.lines("wrap/RAYcomputation.log"), "%% mode:           " + std::to_string(c.mode)),
            1)
            << c.arg;
    }
}

// Unlike the refusals in the tests below, this one ends with status 0 and speaks only on standard
// output. No matrix files exist here, so the count has to be judged before they are missed.
TEST(AfsrayInput, WrongComponentCountPrintsTheProblemAndWritesNothing)
{
    e2e::WorkFolder w;
    w.write("wrap/allg.txt", "5 7 3\n");
    const auto r = w.run("afsray", {"1"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.output, "Problem: The no components, s=3, is not proper.\n");
    for (const char *file : {"wrap/RAYcomputation.log", "wrap/AFS.txt", "wrap/friends.txt", "wrap/tim.txt",
                             "wrap/AFScomputation.log"})
        EXPECT_FALSE(w.exists(file)) << file;
}

TEST(AfsrayInput, MissingFilesGiveTheWarningAndStatusOne)
{
    {
        e2e::WorkFolder w;
        // An earlier line in the log shows that the warning is appended and does not replace the
        // contents.
        w.write("wrap/AFScomputation.log", "earlier line\n");
        const auto r = w.run("afsray", {"1"});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(w.read("wrap/AFScomputation.log"),
                  "earlier line\n% Warning: There is no file: wrap/allg.txt.\n");
    }
    {
        ModelFolder f("12 16 4\n");
        std::remove(f.w.path("wrap/R.txt").c_str());
        const auto r = f.w.run("afsray", {"1"});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(f.w.read("wrap/AFScomputation.log"), "% Warning: There is no file: wrap/R.txt.\n");
        EXPECT_FALSE(f.w.exists("wrap/RAYcomputation.log"));
        EXPECT_FALSE(f.w.exists("wrap/AFS.txt"));
    }
}

TEST(AfsrayInput, UnusableParametersAndInputsAreRefused)
{
    const std::string good = "10 1000 1e-10 0.01 -1e-12 -1e-12 0.8 0";
    // An empty initT keeps the model's file. The entry 1e-200 is not zero, but its square
    // underflows to zero, so that row counts as having no direction. The array size of 6000001737
    // entries is beyond a 32-bit int and must still be printed exactly.
    const struct {
        std::string mode, allg, initT, warning;
    } cases[] = {
        {"9", "12 16 4 " + good, "", "Mode 9 is the line mode"},
        {"0x9", "12 16 4 " + good, "", "Mode 9 is the line mode"},
        {"1", "0 16 4 " + good, "", "The number of spectra (0) is not valid."},
        {"1", "12 -2 4 " + good, "", "The number of channels (-2) is not valid."},
        {"1", "12 16 4 10 1000 0 0.01 -1e-12 -1e-12 0.8 0", "", "The function precision"},
        {"1", "12 16 4 10 1000 1e-10 0 -1e-12 -1e-12 0.8 0", "", "The boundary precision"},
        {"1", "12 16 4 10 1000 1e-10 -0.1 -1e-12 -1e-12 0.8 0", "", "The boundary precision"},
        {"1", "12 16 4 10 1000 1e-10 0.01 -1e-12 nan 0.8 0", "", "The negativity tolerances"},
        {"1", "12 16 4 10 1000 1e-10 0.01 -1e-12 -1e-12 1 0", "", "The inward step factor"},
        {"1", "12 16 4 10 1000 1e-10 0.01 -1e-12 -1e-12 0 0", "", "The inward step factor"},
        {"1", "100000000 16 4 " + good, "",
         "The point tests for 100000000 spectra and 16 channels need a solver array of 6000001737 entries, "
         "more "
         "than the limit of 268435456."},
        {"1", "12 16 4 " + good, "1 0 0 0\n1 1 2 3\n1 2 1 1\n1 3 3 1\n",
         "Row 1 of wrap/InitT.txt gives no ray direction."},
        {"1", "12 16 4 " + good, "1 1 1 1\n1 1e-200 0 0\n1 2 1 1\n1 3 3 1\n",
         "Row 2 of wrap/InitT.txt gives no ray direction."},
        {"1", "12 16 4 " + good, "1 1 1 1\n1 1 2 3\n1 2 nan 1\n1 3 3 1\n",
         "The file wrap/InitT.txt holds a value that is not a finite number."},
    };
    for (const auto &c : cases) {
        ModelFolder f(c.allg);
        if (!c.initT.empty()) f.w.write("wrap/InitT.txt", c.initT);
        const auto r = f.w.run("afsray", {c.mode});
        EXPECT_EQ(r.status, 1) << c.allg;
        const std::string log = f.w.read("wrap/AFScomputation.log");
        EXPECT_EQ(log.rfind("% Warning: ", 0), 0u) << c.allg;
        EXPECT_NE(log.find(c.warning), std::string::npos) << log;
        // With the prefix check above, a single line break means that each refusal logs one
        // warning and does not go on to report others.
        EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1);
        EXPECT_NE(r.output.find("Problem: "), std::string::npos);
        // The run log must be absent as well: these refusals come before the computation opens any
        // file of its own.
        EXPECT_FALSE(f.w.exists("wrap/RAYcomputation.log"));
        EXPECT_FALSE(f.w.exists("wrap/AFS.txt"));
        EXPECT_FALSE(f.w.exists("wrap/tim.txt"));
    }
}

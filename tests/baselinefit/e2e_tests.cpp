// End-to-end runs of baselinefit in a fresh working folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "e2e.h"

namespace {

using Rows = std::vector<std::vector<double>>;

// Puts a blank after each number and one line end at the close, so {1, 3} gives "1 3 \n" and an
// empty vector gives a lone line end.
std::string ints(const std::vector<int> &v)
{
    std::string s;
    for (int i : v) s += std::to_string(i) + " ";
    return s + "\n";
}

// Writes a complete, valid set of inputs.
void writeInputs(const e2e::WorkFolder &w, const Rows &D, const std::vector<int> &bdi,
                 const std::vector<double> &x)
{
    // The sizes k, n and nb come from the vectors themselves, so the parameter file agrees with D
    // and bdi. D needs at least one row because n is read from D[0]. The length of x is not
    // compared with n, so the caller has to match them.
    w.write("wrap/allg.txt", std::to_string(D.size()) + "\n" + std::to_string(D[0].size()) + "\n" +
                                 std::to_string(bdi.size()) + "\n");
    w.write("wrap/D.txt", e2e::matrixText(D));
    w.write("wrap/bdi.txt", ints(bdi));
    // matrixText takes a list of rows, so x is passed as a matrix of one row.
    w.write("wrap/x.txt", e2e::matrixText({x}));
}

// The result file as numbers, checked to hold k lines of n values.
Rows results(const e2e::WorkFolder &w, size_t k, size_t n)
{
    const std::vector<std::string> lines = w.lines("wrap/results.txt");
    // This function returns a value, so it has to use EXPECT: the ASSERT macros leave with a plain
    // return and compile only in void functions.
    EXPECT_EQ(lines.size(), k);
    Rows out;
    for (const std::string &line : lines) {
        std::vector<double> row;
        size_t pos = 0;
        // Stepping past the blank after a value brings pos to the line's length once the last
        // value is read, so the trailing blank yields no empty value. Without the break on a
        // missing blank, npos + 1 would wrap to 0 and the loop would start over without end.
        while (pos < line.size()) {
            size_t end = line.find(' ', pos);
            EXPECT_NE(end, std::string::npos) << "every value ends with a blank";
            if (end == std::string::npos) break;
            row.push_back(std::strtod(line.substr(pos, end - pos).c_str(), nullptr));
            pos = end + 1;
        }
        EXPECT_EQ(row.size(), n);
        out.push_back(row);
    }
    return out;
}

const Rows kSmallD = {{1, 2, 3}, {-4, 0.5, 8}};
// Baseline columns count from 1, so these are the outer two of the three columns.
const std::vector<int> kSmallBdi = {1, 3};
const std::vector<double> kSmallX = {0, 1, 2};

// "%15.15e": optional sign, one digit, point, 15 digits, exponent.
bool isResultValue(const std::string &t)
{
    // After the optional sign, 21 characters remain: digit, point, 15 digits, "e", exponent sign
    // and two exponent digits. "-1.500000000000000e+00" has i = 1 and length 22. The length is
    // tested first, which keeps the later indexes inside the string. "nan", "inf" and three-digit
    // exponents are refused.
    size_t i = t[0] == '-' ? 1 : 0;
    if (t.size() != i + 21 || !std::isdigit(static_cast<unsigned char>(t[i])) || t[i + 1] != '.')
        return false;
    for (size_t q = i + 2; q < i + 17; ++q)
        if (!std::isdigit(static_cast<unsigned char>(t[q]))) return false;
    return t[i + 17] == 'e' && (t[i + 18] == '+' || t[i + 18] == '-') &&
           std::isdigit(static_cast<unsigned char>(t[i + 19])) &&
           std::isdigit(static_cast<unsigned char>(t[i + 20]));
}

// "%d\n%f\n" with the number 1: "1", a line end, digits, point, 6 digits, a line end.
bool isTimingRecord(const std::string &s)
{
    // The shortest record is "1\n0.000000\n": 2 characters, then 8, then 1, which makes 11.
    if (s.size() < 11 || s.compare(0, 2, "1\n") != 0 || s.back() != '\n') return false;
    // Cuts off the leading "1\n" and the last line end, 3 characters together, and leaves only the
    // time.
    const std::string t = s.substr(2, s.size() - 3);
    const size_t dot = t.find('.');
    if (dot == std::string::npos || dot == 0 || t.size() - dot - 1 != 6) return false;
    // With the one known point skipped, anything but a digit fails here, including a minus sign, a
    // second point or a further line end.
    for (size_t q = 0; q < t.size(); ++q)
        if (q != dot && !std::isdigit(static_cast<unsigned char>(t[q]))) return false;
    return true;
}

const char *kNoMode = "Problem: There is no correct mode.\n";

}  // namespace

TEST(BaselinefitRun, WritesResultsAndTimingInTheirFormats)
{
    e2e::WorkFolder w;
    writeInputs(w, kSmallD, kSmallBdi, kSmallX);
    const e2e::RunResult r = w.run("baselinefit", {"0"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.output, "");
    // k lines of n values, each "%15.15e" and one blank
    const std::vector<std::string> lines = w.lines("wrap/results.txt");
    ASSERT_EQ(lines.size(), 2u);
    for (const std::string &line : lines) {
        // Ending the test on a line without its closing blank also protects the loop below, where
        // find must succeed for pos = end + 1 to move forward.
        ASSERT_EQ(line.back(), ' ') << line;
        std::vector<std::string> tokens;
        for (size_t pos = 0, end; pos < line.size(); pos = end + 1) {
            end = line.find(' ', pos);
            tokens.push_back(line.substr(pos, end - pos));
        }
        ASSERT_EQ(tokens.size(), 3u) << line;
        for (const std::string &t : tokens) EXPECT_TRUE(isResultValue(t)) << "'" << t << "'";
    }
    // The loop above sees single lines only, so the closing line end is looked for in the raw
    // text.
    EXPECT_EQ(w.read("wrap/results.txt").back(), '\n');
    // mode 0: each row minus the mean of its two baseline values (2 and 2)
    const Rows got = results(w, 2, 3), expected = {{-1, 0, 1}, {-6, -1.5, 6}};
    // The second row shows the sum: its baseline values -4 and 8 have mean 2, so -4, 0.5, 8 become
    // -6, -1.5, 6. Inside this loop r is the row and hides the run result of the same name.
    for (int r = 0; r < 2; ++r)
        for (int j = 0; j < 3; ++j) EXPECT_NEAR(got[r][j], expected[r][j], 1e-14);
    EXPECT_TRUE(isTimingRecord(w.read("wrap/tim.txt"))) << w.read("wrap/tim.txt");
    EXPECT_FALSE(w.exists("wrap/AFScomputation.log"));
}

// The inputs are complete, so the mode alone causes the refusal. Unlike bad input files, a bad
// mode ends with status 0, prints its message as output and leaves the log unwritten.
TEST(BaselinefitRun, WrongOrMissingModeWritesNothing)
{
    const std::vector<std::vector<std::string>> cases = {{"7"}, {"-1"}, {}, {"abc"}, {""}};
    for (const auto &args : cases) {
        e2e::WorkFolder w;
        writeInputs(w, kSmallD, kSmallBdi, kSmallX);
        const e2e::RunResult r = w.runArgs("baselinefit", args);
        const std::string label = args.empty() ? "(none)" : "'" + args[0] + "'";
        EXPECT_EQ(r.status, 0) << label;
        EXPECT_EQ(r.output, kNoMode) << label;
        EXPECT_FALSE(w.exists("wrap/results.txt")) << label;
        EXPECT_FALSE(w.exists("wrap/tim.txt")) << label;
        EXPECT_FALSE(w.exists("wrap/AFScomputation.log")) << label;
    }
}

// The mode is read with "%i": "08" reads as 0 (octal, stopping at the 8) and
// "0x1" as 1.
TEST(BaselinefitRun, ModeIsReadAsCInteger)
{
    const Rows D = {{1, 4, 2, 8}, {3, -1, 5, 0}};
    const std::vector<int> bdi = {1, 2, 4};
    const std::vector<double> x = {0, 1, 2, 3};
    // A new folder per call means the text returned cannot stem from an earlier mode's run.
    auto runWith = [&](const std::string &mode) {
        e2e::WorkFolder w;
        writeInputs(w, D, bdi, x);
        EXPECT_EQ(w.run("baselinefit", {mode}).status, 0) << mode;
        return w.read("wrap/results.txt");
    };
    const std::string mode0 = runWith("0"), mode1 = runWith("1");
    // The two comparisons below mean something only if the modes differ on this data. A decimal
    // reading of "0x1" would stop at the x, give 0 and match mode0 instead of mode1.
    EXPECT_NE(mode0, mode1);
    EXPECT_EQ(runWith("08"), mode0);
    EXPECT_EQ(runWith("0x1"), mode1);
}

// Bad inputs: a warning line in the shared log, status 1, no result files.
TEST(BaselinefitRun, BadInputsEndWithStatusOneAndALogLine)
{
    // Entries are filled by position. A case sets either logExact or logHas and leaves the other
    // empty; the loop picks its check by whether logExact is empty.
    struct Case {
        const char *name;
        std::string mode;
        std::string allg, D, bdi, x;  // "-" leaves the file out
        std::string logExact;  // whole log, when fixed
        std::string logHas;  // else a part of it
    };
    const std::string D = e2e::matrixText(kSmallD), bdi = ints(kSmallBdi), x = e2e::matrixText({kSmallX});
    // Numbers that are absent or malformed count as 0: "2 3" gives nb = 0, and "1.5 3" gives 1,
    // stops at the point and leaves entry 2 at 0. The "must differ" cases have no distance between
    // the first and last baseline abscissa: columns 1 and 3 of "5 1 5" are both 5, and a single
    // baseline column is first and last at once.
    const std::vector<Case> cases = {
        {"missing allg", "0", "-", D, bdi, x, "% Warning: There is no file: wrap/allg.txt.\n", ""},
        {"missing D", "1", "2 3 2", "-", bdi, x, "% Warning: There is no file: wrap/D.txt.\n", ""},
        {"missing bdi", "5", "2 3 2", D, "-", x, "% Warning: There is no file: wrap/bdi.txt.\n", ""},
        {"missing x", "2", "2 3 2", D, bdi, "-", "% Warning: There is no file: wrap/x.txt.\n", ""},
        {"k zero", "0", "0 3 2", D, bdi, x, "", "k = 0"},
        {"n negative", "0", "2 -3 2", D, bdi, x, "", "n = -3"},
        {"nb missing", "0", "2 3", D, bdi, x, "", "nb = 0"},
        {"n malformed", "0", "2 x 2", D, bdi, x, "", "n = 0"},
        {"bdi short", "0", "2 3 3", D, "1 3", x, "", "Baseline column 0 (entry 3"},
        {"bdi malformed", "1", "2 3 2", D, "1.5 3", x, "", "Baseline column 0 (entry 2"},
        {"bdi beyond n", "1", "2 3 2", D, "1 4", x, "", "Baseline column 4 (entry 2"},
        {"equal ends mode 1", "1", "2 3 2", D, bdi, "5 1 5", "", "must differ"},
        {"equal ends mode 6", "6", "2 3 3", D, "1 2 3", "5 1 5", "", "must differ"},
        {"one column mode 2", "2", "2 3 1", D, "2", x, "", "must differ"},
    };
    for (const Case &c : cases) {
        // The log is appended to and the result files must be absent, so a folder shared between
        // cases would mix their outcomes.
        e2e::WorkFolder w;
        if (c.allg != "-") w.write("wrap/allg.txt", c.allg);
        if (c.D != "-") w.write("wrap/D.txt", c.D);
        if (c.bdi != "-") w.write("wrap/bdi.txt", c.bdi);
        if (c.x != "-") w.write("wrap/x.txt", c.x);
        const e2e::RunResult r = w.run("baselinefit", {c.mode});
        EXPECT_EQ(r.status, 1) << c.name;
        const std::string log = w.read("wrap/AFScomputation.log");
        if (!c.logExact.empty()) {
            EXPECT_EQ(log, c.logExact) << c.name;
        } else {
            // rfind with start 0 can match only at the beginning, so a result of 0 means that the
            // log starts with this prefix.
            EXPECT_EQ(log.rfind("% Warning: ", 0), 0u) << c.name << ": " << log;
            EXPECT_NE(log.find(c.logHas), std::string::npos) << c.name << ": " << log;
            EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << c.name;
        }
        EXPECT_FALSE(w.exists("wrap/results.txt")) << c.name;
        EXPECT_FALSE(w.exists("wrap/tim.txt")) << c.name;
    }
}

TEST(BaselinefitRun, EarlierLogLinesAreKept)
{
    e2e::WorkFolder w;
    w.write("wrap/AFScomputation.log", "% earlier run\n");
    // No input file exists here, so the run stops at the parameter file and adds one warning below
    // the line already in the log.
    EXPECT_EQ(w.run("baselinefit", {"3"}).status, 1);
    EXPECT_EQ(w.read("wrap/AFScomputation.log"),
              "% earlier run\n% Warning: There is no file: wrap/allg.txt.\n");
}

TEST(BaselinefitRun, ModeZeroAcceptsEqualEndAbscissae)
{
    e2e::WorkFolder w;
    // The end abscissae are both 5, which modes 1, 2 and 6 refuse. Mode 0 subtracts a mean and
    // gives the same values as with kSmallX.
    writeInputs(w, kSmallD, kSmallBdi, {5, 1, 5});
    ASSERT_EQ(w.run("baselinefit", {"0"}).status, 0);
    const Rows got = results(w, 2, 3), expected = {{-1, 0, 1}, {-6, -1.5, 6}};
    for (int r = 0; r < 2; ++r)
        for (int j = 0; j < 3; ++j) EXPECT_NEAR(got[r][j], expected[r][j], 1e-14);
}

TEST(BaselinefitRun, UnwritableResultFileIsReported)
{
    e2e::WorkFolder w;
    writeInputs(w, kSmallD, kSmallBdi, kSmallX);
    w.makeDirs("wrap/results.txt");  // a folder in place of the file
    EXPECT_EQ(w.run("baselinefit", {"1"}).status, 1);
    const std::string log = w.read("wrap/AFScomputation.log");
    EXPECT_EQ(log.rfind("% Warning: ", 0), 0u) << log;
    EXPECT_NE(log.find("wrap/results.txt"), std::string::npos) << log;
    // The timing record must not appear once writing the result has failed.
    EXPECT_FALSE(w.exists("wrap/tim.txt"));
}

// Quadratic baseline plus a signal that is zero at the baseline columns, with
// decreasing abscissae: the program gives back the signal.
TEST(BaselinefitRun, QuadraticBaselineIsRemoved)
{
    const int n = 7;
    const std::vector<double> x = {9.5, 8.0, 7.25, 6.0, 4.5, 3.0, 2.0};
    // The nonzero entries are in columns 3 and 5, which the baseline list {1, 2, 4, 6, 7} leaves
    // out. The five baseline points therefore lie exactly on the quadratic, and the fit cannot
    // absorb any of the signal.
    const std::vector<double> signal = {0, 0, 0.75, 0, -1.25, 0, 0};
    Rows D(2, std::vector<double>(n));
    for (int j = 0; j < n; ++j) {
        D[0][j] = 1.5 - 0.25 * x[j] + 0.125 * x[j] * x[j] + signal[j];
        D[1][j] = -2.0 + 0.5 * x[j] - 0.0625 * x[j] * x[j] + signal[j];
    }
    e2e::WorkFolder w;
    writeInputs(w, D, {1, 2, 4, 6, 7}, x);
    ASSERT_EQ(w.run("baselinefit", {"2"}).status, 0);
    const Rows got = results(w, 2, n);
    for (int r = 0; r < 2; ++r)
        for (int j = 0; j < n; ++j) EXPECT_NEAR(got[r][j], signal[j], 1e-12);
}

// Five coefficients through two baseline columns: the minimum-norm quartic
// still passes through both baseline values (and runs clean under the
// address sanitizer).
TEST(BaselinefitRun, FewerBaselineColumnsThanCoefficients)
{
    const Rows D = {{2, 5, 1, 3, -1}, {0.5, 0.25, 7, 2, 4}};
    e2e::WorkFolder w;
    writeInputs(w, D, {4, 2}, {0, 1, 2, 3, 4});
    ASSERT_EQ(w.run("baselinefit", {"4"}).status, 0);
    const Rows got = results(w, 2, 5);
    for (int r = 0; r < 2; ++r) {
        // Baseline columns 4 and 2 are indexes 3 and 1. The remaining columns are only required to
        // be finite.
        EXPECT_NEAR(got[r][1], 0.0, 1e-12);
        EXPECT_NEAR(got[r][3], 0.0, 1e-12);
        for (double v : got[r]) EXPECT_TRUE(std::isfinite(v));
    }
}

// ------------------------------------------------------------ peak modes
namespace {

// The peak models are written out here so that expected values do not come from the program's own
// code. p[2] divides the squared distance without being squared itself, so the peak falls to p[0]
// / e at a distance of sqrt(p[2]).
double gauss(const std::vector<double> &p, double z)
{
    return p[0] * std::exp(-(z - p[1]) * (z - p[1]) / p[2]);
}
// Here p[2] is squared and p[0] is not the height: the top is p[0] / p[2]^2, so {0.02, 0.5, 0.1}
// reaches 2 at z = 0.5.
double lorentz(const std::vector<double> &p, double z)
{
    return p[0] / ((z - p[1]) * (z - p[1]) + p[2] * p[2]);
}

}  // namespace

// Rows made of an exact peak plus a signal at three non-baseline columns:
// the fitted peak removes the baseline columns and leaves the signal.
TEST(BaselinefitPeak, ExactPeaksAreRemoved)
{
    const int n = 15;
    std::vector<double> x(n);
    for (int j = 0; j < n; ++j) x[j] = 100.0 + 2.0 * j;  // z = j / 14
    // Columns 5, 8 and 12 are left out; they are indexes 4, 7 and 11, where the signal is set.
    // Keeping columns 1 and 15 as the ends makes z run from 0 to 1 over the whole row, which the
    // division by 14 below relies on.
    const std::vector<int> bdi = {1, 2, 3, 4, 6, 7, 9, 10, 11, 13, 14, 15};
    std::vector<double> signal(n, 0.0);
    signal[4] = 0.3;
    signal[7] = -0.2;
    signal[11] = 0.5;
    struct Case {
        const char *mode;
        double (*model)(const std::vector<double> &, double);
        Rows peaks;
    };
    const std::vector<Case> cases = {
        {"5", gauss, {{2.0, 0.45, 0.08}, {2.2, 0.5, 0.1}, {1.8, 0.4, 0.06}}},
        {"6", lorentz, {{0.02, 0.5, 0.1}, {0.03, 0.55, 0.12}, {0.015, 0.45, 0.09}}},
    };
    for (const Case &c : cases) {
        Rows D(3, std::vector<double>(n));
        for (int r = 0; r < 3; ++r)
            for (int j = 0; j < n; ++j) D[r][j] = c.model(c.peaks[r], j / 14.0) + signal[j];
        e2e::WorkFolder w;
        writeInputs(w, D, bdi, x);
        ASSERT_EQ(w.run("baselinefit", {c.mode}).status, 0) << c.mode;
        const Rows got = results(w, 3, n);
        // The peak parameters come from an iterative fit, so the tolerance is much wider than for
        // the polynomial modes.
        for (int r = 0; r < 3; ++r)
            for (int j = 0; j < n; ++j)
                EXPECT_NEAR(got[r][j], signal[j], 1e-4)
                    << "mode " << c.mode << " row " << r << " column " << j;
    }
}

// Two baseline columns are too few for three parameters: the solver refuses
// to start, every row keeps the start peak (largest absolute baseline value
// of row 1, here negative, at its abscissa, width 1) and the same peak is
// subtracted from every row.
TEST(BaselinefitPeak, TwoBaselineColumnsSubtractTheStartPeakFromEveryRow)
{
    // In row 1 the baseline columns 1 and 4 hold 1 and -3. The start height is the absolute value
    // 3, so in column 4 the peak does not cancel the data: -3 - 3 = -6.
    const Rows D = {{1, 2, 0, -3}, {4, 4, 4, 4}, {0, 1, 2, 3}};
    const std::vector<double> x = {0, 1, 2, 3};
    const std::vector<double> start = {3.0, 1.0, 1.0};  // |-3| at z = 1
    for (const char *mode : {"5", "6"}) {
        e2e::WorkFolder w;
        writeInputs(w, D, {1, 4}, x);
        ASSERT_EQ(w.run("baselinefit", {mode}).status, 0) << mode;
        const Rows got = results(w, 3, 4);
        for (int r = 0; r < 3; ++r)
            for (int j = 0; j < 4; ++j) {
                // Columns 1 and 4 lie at x = 0 and 3, hence z = j / 3. At j = 0 the models differ,
                // 3 / e for the Gaussian and 3 / (1 + 1) = 1.5 for the other; at j = 3 both give
                // 3.
                const double z = j / 3.0;
                const double m = mode[0] == '5' ? gauss(start, z) : lorentz(start, z);
                // No iteration takes place, so the values have to agree to within rounding.
                EXPECT_NEAR(got[r][j], D[r][j] - m, 1e-14) << mode;
            }
    }
}

// afscompute end to end: command line, parameter file, log header, input
// checks, and the result files of modes 1 to 4 against the exact geometry
// of the problems.
#include "afs_models.h"

#include <regex>
#include <sstream>

using afsmodel::Geometry;
using afsmodel::Model;
using polyfix::Pt;

namespace {

// Values in order: number of spectra, channels and components, maximal edges, maximal function
// calls, function precision, stopping criterion, boundary precision, and two bounds for relative
// negative entries. The shorter lines in the tests below end early and leave the rest to defaults.
const char *kAllg = "3 3 3 40 20000 1e-10 1e-3 1e-3 -1e-12 -1e-12\n";

// One row per line in file order, so a row index is also a line index. Reading a row ends at the
// first token that is no number, and a line without leading numbers gives an empty row.
std::vector<std::vector<double>> numbersByLine(const e2e::WorkFolder &w, const std::string &f)
{
    std::vector<std::vector<double>> out;
    for (const auto &line : w.lines(f)) {
        std::istringstream in(line);
        std::vector<double> row;
        for (double v; in >> v;) row.push_back(v);
        out.push_back(row);
    }
    return out;
}

// regex_match needs the whole string to fit, so a pattern for a complete file must spell out its
// line ends and rejects trailing text.
bool matches(const std::string &s, const char *re)
{
    return std::regex_match(s, std::regex(re));
}

// One digit, 15 decimals and a two-digit exponent, as in -1.234567890123456e-03. A nan, an inf or
// a three-digit exponent does not match.
const char *kNum = "-?\\d\\.\\d{15}e[-+]\\d\\d";

// Values are separated by exactly one blank, with none at the end: rowPattern(2) is the number
// pattern, a blank and the pattern again.
std::string rowPattern(int values)
{
    std::string p;
    for (int i = 0; i < values; ++i) p += (i ? " " : "") + std::string(kNum);
    return p;
}

// Files written by a run that was refused or never started.
void expectNoResults(const e2e::WorkFolder &w)
{
    // The log is left out of the list on purpose, since a refused run may append its warning
    // there.
    for (const char *f : {"wrap/AFS.txt", "wrap/tim.txt", "wrap/PunkteOut.txt", "wrap/AFScor1.txt"})
        EXPECT_FALSE(w.exists(f)) << f;
}

}  // namespace

// ------------------------------------------------------------ command line

TEST(AfscomputeE2E, ModeArgumentIsReadAsCInteger)
{
    // "04" is octal and "0x4" hexadecimal notation for 4, so the accepted spellings must all log
    // mode 4. The empty list stands for a call without a mode argument.
    struct Case {
        std::vector<std::string> args;
        bool accepted;
    } cases[] = {
        {{"4"}, true},   {{"04"}, true},   {{"0x4"}, true}, {{"6"}, false},
        {{"-2"}, false}, {{"abc"}, false}, {{}, false},     {{"7"}, false},
    };
    // A fresh folder per case keeps the files of an accepted run from being found in a refused
    // one.
    for (const auto &c : cases) {
        e2e::WorkFolder w;
        afsmodel::smallModel().writeTo(w, "3 3 3 3 300\n");
        const auto r = w.runArgs("afscompute", c.args);
        // A refused mode also ends with status 0; the message and the missing log tell the two
        // outcomes apart.
        EXPECT_EQ(r.status, 0);
        if (c.accepted) {
            EXPECT_EQ(r.output, "");
            EXPECT_NE(w.read("wrap/AFScomputation.log").find("% mode:           4\n"), std::string::npos);
            EXPECT_TRUE(w.exists("wrap/AFS.txt"));
        } else {
            EXPECT_EQ(r.output, "Problem: There is no correct mode.\n");
            EXPECT_FALSE(w.exists("wrap/AFScomputation.log"));
            expectNoResults(w);
        }
    }
    // "08" reads as 0: the start factorisation, not the message.
    e2e::WorkFolder w;
    // The leading 0 announces octal and 8 is no octal digit, so reading ends after the 0.
    afsmodel::smallModel().writeTo(w, "3 3 3 3\n");
    EXPECT_NE(w.run("afscompute", {"08"}).output, "Problem: There is no correct mode.\n");
}

// ------------------------------------------------------------ parameter file and header

TEST(AfscomputeE2E, HeaderWithDefaultsForAShortParameterFile)
{
    e2e::WorkFolder w;
    // Only the three sizes are given, which makes the header show a default for each later value.
    // Five spectra and seven channels differ so that swapped counts would be noticed.
    w.write("wrap/allg.txt", "5 7 3\n");
    w.write("wrap/L.txt", "1 0 0\n1 0.1 0\n1 0 0.1\n1 -0.1 0\n1 0 -0.1\n");
    // The columns bound the region (1, x, y) R >= 0 to the square -5 <= x, y <= 10: the entry 0.2
    // gives 1 + 0.2 x >= 0, so x >= -5, and -0.1 gives x <= 10. The points of L lie well inside,
    // at most 0.1 from the origin.
    w.write("wrap/R.txt", "1 1 1 1 1 1 1\n0 0.1 -0.1 0 0 0.2 0\n0 0 0 0.1 -0.1 0 0.2\n");
    w.write("wrap/InitT.txt", "1 0 0\n1 0.5 0\n1 0 0.5\n");
    const auto r = w.run("afscompute", {"1"});
    EXPECT_EQ(r.status, 0);
    const auto lines = w.lines("wrap/AFScomputation.log");
    // Seven lines up to the start time plus the 14 expected below make 21; the assertion stops the
    // test before a shorter log is indexed.
    ASSERT_GE(lines.size(), 21u);
    const std::string rule(47, '%');
    EXPECT_EQ(lines[0], rule);
    EXPECT_EQ(lines[1], "%    Computation of the AFS, Version: 1.0     %");
    EXPECT_EQ(lines[2].size(), 47u);
    EXPECT_TRUE(matches(lines[2], "%    .*%"));
    EXPECT_EQ(lines[3], "%    Problems: contact the author by email    %");
    EXPECT_EQ(lines[4], rule);
    EXPECT_EQ(lines[5], "% ");
    // The form of C's ctime, with the day of the month padded by a blank, as in "Mon Jan  5".
    EXPECT_TRUE(
        matches(lines[6], "% Computation start: \\w{3} \\w{3} [ \\d]\\d \\d\\d:\\d\\d:\\d\\d \\d{4}"));
    const std::vector<std::string> expect = {
        "% Computation Parameters",
        "% mode:           1",
        "% no spectra:     5",
        "% no channels:    7",
        "% no components:  3",
        "% rel negative entries allowed in C:  1.00e-12",
        "% rel negative entries allowed in A:  1.00e-12",
        "% boundary precision:                 1.00e-03",
        "% stopping criteria:                  1.00e-03",
        "% function precision:                 1.00e-09",
        "% maximal no funcalls:  300",
        "% maximal no edges:     3",
        "%",
        "% begin computation outer bounds.",
    };
    for (size_t i = 0; i < expect.size(); ++i) EXPECT_EQ(lines[7 + i], expect[i]);
    // Timing record: 1 and the processor seconds, no line end.
    EXPECT_TRUE(matches(w.read("wrap/tim.txt"), "1\n\\d+\\.\\d{6}"));
}

// The x stands in the place of the function call limit, so that limit and the values behind it
// keep their defaults. The telling one is 5e-2: had reading gone on, the stopping criterion would
// not be 1.00e-03. The function precision alone proves little, as 1e-9 equals its default.
TEST(AfscomputeE2E, ParameterReadingStopsAtTheFirstValueThatIsNoNumber)
{
    e2e::WorkFolder w;
    afsmodel::smallModel().writeTo(w, "3 3 3 12 x 1e-9 5e-2\n");
    EXPECT_EQ(w.run("afscompute", {"1"}).status, 0);
    const std::string log = w.read("wrap/AFScomputation.log");
    EXPECT_NE(log.find("% maximal no funcalls:  300\n% maximal no edges:     12\n"), std::string::npos);
    EXPECT_NE(log.find("% function precision:                 1.00e-09\n"), std::string::npos);
    EXPECT_NE(log.find("% stopping criteria:                  1.00e-03\n"), std::string::npos);
}

// The header already shows the raised value 3, and the warning naming the old value follows it.
// Three edges give four point lines, because the first vertex is repeated at the end.
TEST(AfscomputeE2E, MaxEdgesRaiseIsLoggedBehindTheHeader)
{
    e2e::WorkFolder w;
    afsmodel::smallModel().writeTo(w, "3 3 3 2 300\n");
    EXPECT_EQ(w.run("afscompute", {"1"}).status, 0);
    const std::string log = w.read("wrap/AFScomputation.log");
    const size_t header = log.find("% maximal no edges:     3\n");
    const size_t warning = log.find("% Warning: Value for max edges is set from 2 to 3.\n");
    ASSERT_NE(header, std::string::npos);
    ASSERT_NE(warning, std::string::npos);
    EXPECT_GT(warning, header);
    EXPECT_EQ(w.lines("wrap/PunkteOut.txt").size(), 4u);
}

TEST(AfscomputeE2E, MissingInputFiles)
{
    {
        // Missing R: one warning line appended to the existing log.
        e2e::WorkFolder w;
        afsmodel::smallModel().writeTo(w, kAllg);
        std::remove(w.path("wrap/R.txt").c_str());
        // Existing content tells appending apart from rewriting. The comparison below covers the
        // complete log, so it also demands that no header is written when R is missing.
        w.write("wrap/AFScomputation.log", "earlier line 1\nearlier line 2\n");
        const auto r = w.run("afscompute", {"4"});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(w.read("wrap/AFScomputation.log"),
                  "earlier line 1\nearlier line 2\n% Warning: There is no file: wrap/R.txt.\n");
        expectNoResults(w);
    }
    {
        e2e::WorkFolder w;
        afsmodel::smallModel().writeTo(w, kAllg);
        std::remove(w.path("wrap/allg.txt").c_str());
        // The three runs share one folder, so the log must gain one warning per run. Modes 0 and
        // -1 are included because they too need the parameter file.
        for (const char *mode : {"1", "0", "-1"}) {
            const auto r = w.run("afscompute", {mode});
            EXPECT_EQ(r.status, 1) << mode;
        }
        EXPECT_EQ(w.read("wrap/AFScomputation.log"), "% Warning: There is no file: wrap/allg.txt.\n"
                                                     "% Warning: There is no file: wrap/allg.txt.\n"
                                                     "% Warning: There is no file: wrap/allg.txt.\n");
        expectNoResults(w);
    }
}

// The matrix files stay 3 x 3 while the parameter line claims other sizes, so the refusal has to
// come from the numbers alone. The large values still fit a 32-bit int and are thus refused for
// their size, not for failing to be read. Mode 5 with four components differs from the others: it
// ends with status 0 and leaves a timing record, but no result.
TEST(AfscomputeE2E, SizesThatAllowNoComputationAreRefused)
{
    struct Case {
        const char *mode, *allg, *warning;
        int status;
        bool timing;
    } cases[] = {
        {"1", "3 3 4 10 300\n", "% Warning: The number of components (4) is not valid.\n", 1, false},
        {"4", "0 3 3 10 300\n", "% Warning: The number of spectra (0) is not valid.\n", 1, false},
        {"2", "3 -2 3 10 300\n", "% Warning: The number of channels (-2) is not valid.\n", 1, false},
        {"4", "3 3 3 2000000000 300\n", "% Warning: The maximal number of edges (2000000000) is too large.\n",
         1, false},
        {"4", "900000000 3 3 10 300\n", "% Warning: The number of spectra (900000000) is too large.\n", 1,
         false},
        {"3", "3 3 3 10 300 1e-10 1e-3 -1e-3\n",
         "% Warning: The boundary precision (-1.000000e-03) is not valid.\n", 1, false},
        {"5", "3 3 4 10 300\n", "% Warning: The number of components (4) is not 3. Nothing is computed.\n", 0,
         true},
    };
    for (const auto &c : cases) {
        e2e::WorkFolder w;
        afsmodel::smallModel().writeTo(w, c.allg);
        const auto r = w.run("afscompute", {c.mode});
        EXPECT_EQ(r.status, c.status) << c.allg;
        const std::string log = w.read("wrap/AFScomputation.log");
        // Behind the header, which the run wrote first.
        const size_t at = log.find(c.warning);
        ASSERT_NE(at, std::string::npos) << log;
        // A missing header fails here as well, since find then returns npos, which no position
        // exceeds.
        EXPECT_GT(at, log.find("% maximal no edges:"));
        EXPECT_EQ(w.exists("wrap/tim.txt"), c.timing);
        EXPECT_FALSE(w.exists("wrap/AFS.txt"));
    }
}

TEST(AfscomputeE2E, TwoComponentsInModesThreeAndFourRunTheIntervals)
{
    e2e::WorkFolder w;
    w.write("wrap/allg.txt", "3 4 2 10 300\n");
    // In one dimension the points L(j,1) / L(j,0) span -0.3 to 0.2, and (1, x) R >= 0 holds for
    // -5/3 <= x <= 1.25, the limits set by the columns with 0.3 and -0.4. The start values 0.5 and
    // -0.5 lie in the two gaps between these intervals.
    w.write("wrap/L.txt", "1 0.2\n1 -0.3\n1 0.1\n");
    w.write("wrap/R.txt", "0.5 0.5 0.5 0.5\n0.3 -0.2 0.1 -0.4\n");
    w.write("wrap/InitT.txt", "1 0.5\n1 -0.5\n");
    w.write("wrap/AFScomputation.log", "kept\n");
    for (const char *mode : {"3", "4"}) {
        EXPECT_EQ(w.run("afscompute", {mode}).status, 0);
        // rfind with start position 0 tests for a prefix: the old content must still be at the
        // beginning.
        EXPECT_EQ(w.read("wrap/AFScomputation.log").rfind("kept\n", 0), 0u);  // no new header
        EXPECT_TRUE(w.exists("wrap/AFS.txt"));
        EXPECT_TRUE(w.exists("wrap/tim.txt"));
    }
}

// ------------------------------------------------------------ mode 1

TEST(AfscomputeE2E, OuterBoundFilesAndFormats)
{
    const Model m = afsmodel::smallModel();
    const Geometry g(m);
    {
        // maxedges 3: the initial triangle only.
        e2e::WorkFolder w;
        m.writeTo(w, "3 3 3 3 300\n");
        EXPECT_EQ(w.run("afscompute", {"1"}).status, 0);
        const auto pts = w.lines("wrap/PunkteOut.txt");
        ASSERT_EQ(pts.size(), 4u);
        EXPECT_EQ(pts[0], pts[3]);
        // The gains have a line for the repeated closing vertex too, hence four zeros for a
        // triangle.
        EXPECT_EQ(w.read("wrap/GewinnOut.txt"), "0.000000e+00\n0.000000e+00\n0.000000e+00\n0.000000e+00\n");
        EXPECT_EQ(w.lines("wrap/AFScor1.txt").size(), 3u);
    }
    e2e::WorkFolder w;
    // The boundary precision is 1e-4 here, and the vertices below may be off the exact border by
    // twice that, to either side.
    m.writeTo(w, "3 3 3 30 20000 1e-10 1e-3 1e-4 -1e-12 -1e-12\n");
    EXPECT_EQ(w.run("afscompute", {"1"}).status, 0);
    const auto lines = w.lines("wrap/PunkteOut.txt");
    // The edge limit is expected to end this run: 30 vertices and the repeated first one. The log
    // check at the end relies on the same stop.
    ASSERT_EQ(lines.size(), 31u);
    for (const auto &l : lines) EXPECT_TRUE(matches(l, rowPattern(2).c_str())) << l;
    EXPECT_EQ(lines.front(), lines.back());
    for (const auto &p : numbersByLine(w, "wrap/PunkteOut.txt"))
        EXPECT_LE(polyfix::boundaryDistance({p[0], p[1]}, g.firpol), 2e-4);
    const auto gains = w.lines("wrap/GewinnOut.txt");
    EXPECT_EQ(gains.size(), 31u);
    for (const auto &l : gains) EXPECT_TRUE(matches(l, "-?\\d\\.\\d{6}e[-+]\\d\\d")) << l;
    // One line per vertex without the closing one, holding the four unknowns of the factorisation
    // found there.
    const auto cor = w.lines("wrap/AFScor1.txt");
    EXPECT_EQ(cor.size(), 30u);
    for (const auto &l : cor) EXPECT_TRUE(matches(l, rowPattern(4).c_str())) << l;
    const auto fc = w.lines("wrap/FunCallsOut.txt");
    ASSERT_EQ(fc.size(), 2u);
    EXPECT_TRUE(matches(w.read("wrap/FunCallsOut.txt"), "\\d+\n\\d+\n"));
    EXPECT_FALSE(w.exists("wrap/AFS.txt"));
    const std::string log = w.read("wrap/AFScomputation.log");
    EXPECT_NE(log.find("% Warning: Maximal number of steps (30) reached.\n% Outer-bounds: done.\n"),
              std::string::npos);
}

// ------------------------------------------------------------ modes 2, 3 and 4

namespace {

// The points as the result file gives them, first vertex repeated at the end. open() drops the
// repetition for the geometry functions, which close the polygon themselves; it needs at least one
// point.
struct Polygon {
    std::vector<Pt> closed;
    std::vector<Pt> open() const { return std::vector<Pt>(closed.begin(), closed.end() - 1); }
};

// The mode-4 result: header, three closed polygons; checks the header
// against the point lines.
std::vector<Polygon> readComponents(const e2e::WorkFolder &w, int *endFlag)
{
    const auto rows = numbersByLine(w, "wrap/AFS.txt");
    EXPECT_GE(rows.size(), 5u);
    EXPECT_EQ(rows[0][0], 1);
    *endFlag = static_cast<int>(rows[0][1]);
    EXPECT_EQ(rows[1][0], 2);
    const int counts[3] = {static_cast<int>(rows[1][1]), static_cast<int>(rows[2][0]),
                           static_cast<int>(rows[2][1])};
    EXPECT_EQ(rows[4][0], 0);
    EXPECT_EQ(rows[4][1], 0);
    EXPECT_EQ(rows.size(), 5u + counts[0] + counts[1] + counts[2]);
    std::vector<Polygon> out(3);
    // The bound on `at` keeps a header that promises too many points from reading past the rows;
    // the size expectation above reports the mismatch.
    size_t at = 5;
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < counts[c] && at < rows.size(); ++i, ++at)
            out[static_cast<size_t>(c)].closed.push_back({rows[at][0], rows[at][1]});
    return out;
}

// Relative entries of C = L T^-1 (per column) and of rows 1, 2 of A = T R
// (per row) at a vertex and its unknowns, with T^-1 by cofactors.
struct Certificate {
    // The minima start at infinity so that the first entry replaces them. identity is the largest
    // deviation of T^-1 T from the unit matrix, and ratio0 is the smallest over the largest entry
    // of row 0 of A.
    double smallestC = INFINITY, smallestA = INFINITY, identity = 0, ratio0 = 0;
};

// Checks a vertex from L, R and the written numbers alone, independently of the program's own
// point test. The entries of C and A are formed anew and scaled, so that one tolerance serves
// columns and rows of any size.
Certificate certify(const Model &m, Pt v, const std::vector<double> &t)
{
    // The vertex is row 0. The unknowns are stored by columns: t[0] and t[1] are the second
    // entries of rows 1 and 2, t[2] and t[3] the third ones. Reading them by rows would build a
    // different T.
    const double T[3][3] = {{1, v.x, v.y}, {1, t[0], t[2]}, {1, t[1], t[3]}};
    const double det = T[0][0] * (T[1][1] * T[2][2] - T[1][2] * T[2][1]) -
                       T[0][1] * (T[1][0] * T[2][2] - T[1][2] * T[2][0]) +
                       T[0][2] * (T[1][0] * T[2][1] - T[1][1] * T[2][0]);
    double Ti[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            // Swapping i and j transposes the cofactors, and the cyclic indices carry the sign, so
            // no factor of -1 is needed. For i = 0, j = 1 this gives T[2][1] T[0][2] - T[2][2]
            // T[0][1], the negated minor.
            const int r0 = (j + 1) % 3, r1 = (j + 2) % 3, c0 = (i + 1) % 3, c1 = (i + 2) % 3;
            Ti[i][j] = (T[r0][c0] * T[r1][c1] - T[r0][c1] * T[r1][c0]) / det;
        }
    Certificate c;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            double acc = 0;
            for (int q = 0; q < 3; ++q) acc += Ti[i][q] * T[q][j];
            // A nearly singular T makes the cofactor inverse inaccurate, and the entries of C
            // computed from it would then mean little. This deviation shows such a case.
            c.identity = std::fmax(c.identity, std::fabs(acc - (i == j ? 1 : 0)));
        }
    for (int col = 0; col < 3; ++col) {
        std::vector<double> cc(static_cast<size_t>(m.k));
        // The floor keeps the divisor positive for a column without positive entries, so a
        // negative entry stays negative after scaling. With a largest entry of 2, an entry of
        // -1e-6 counts as -5e-7.
        double mx = 1e-10;
        for (int j = 0; j < m.k; ++j) {
            double acc = 0;
            for (int q = 0; q < 3; ++q) acc += m.L[j][q] * Ti[q][col];
            cc[static_cast<size_t>(j)] = acc;
            mx = std::fmax(mx, acc);
        }
        for (double e : cc) c.smallestC = std::fmin(c.smallestC, e / mx);
    }
    for (int row = 0; row < 3; ++row) {
        std::vector<double> a(static_cast<size_t>(m.n));
        // Row 0 belongs to the vertex itself and takes its true maximum without the floor, because
        // only the ratio of its extremes is reported. Rows 1 and 2 are scaled like the columns of
        // C.
        double mx = row == 0 ? -INFINITY : 1e-10, mn = INFINITY;
        for (int j = 0; j < m.n; ++j) {
            double acc = 0;
            for (int q = 0; q < 3; ++q) acc += T[row][q] * m.R[q][j];
            a[static_cast<size_t>(j)] = acc;
            mx = std::fmax(mx, acc);
            mn = std::fmin(mn, acc);
        }
        if (row == 0) {
            c.ratio0 = mn / mx;
        } else {
            for (double e : a) c.smallestA = std::fmin(c.smallestA, e / mx);
        }
    }
    return c;
}

// Zero inside, so the distance measures only how far a point lies outside the polygon.
double distanceToPolygon(Pt p, const std::vector<Pt> &poly)
{
    return polyfix::insidePolygon(p, poly) ? 0.0 : polyfix::boundaryDistance(p, poly);
}

// Mode 4 on a model: every vertex certified and near the border of the
// exact AFS, every polygon around (or close to) its true point, and the
// polygon areas close to the areas of the AFS pieces they describe.
void checkMode4(const Model &m, double boundprec, double stopcrit, int maxedges)
{
    e2e::WorkFolder w;
    char allg[128];
    // The file wants the stopping criterion before the boundary precision, the reverse of this
    // function's parameter order.
    std::snprintf(allg, sizeof allg, "%d %d 3 %d 100000 1e-10 %g %g -1e-12 -1e-12\n", m.k, m.n, maxedges,
                  stopcrit, boundprec);
    m.writeTo(w, allg);
    const auto r = w.run("afscompute", {"4"});
    ASSERT_EQ(r.status, 0);
    int endFlag = 0;
    const auto comps = readComponents(w, &endFlag);
    EXPECT_EQ(endFlag, 1);
    const Geometry g(m);
    // About -4.5e-5: the root of 20 times the function precision written above, plus the allowed
    // negative share of 1e-12.
    const double tol = -1e-12 - std::sqrt(20 * 1e-10);
    for (int c = 0; c < 3; ++c) {
        const auto &poly = comps[static_cast<size_t>(c)];
        // A closed triangle has four points. Fewer would mean a component without an area, which
        // the area comparison below cannot handle.
        ASSERT_GE(poly.closed.size(), 4u) << "component " << c + 1;
        EXPECT_EQ(poly.closed.front().x, poly.closed.back().x);
        EXPECT_EQ(poly.closed.front().y, poly.closed.back().y);
        const auto open = poly.open();
        // Vertices and unknowns are paired by index, so both files must have the same order, and
        // this one has no closing line.
        const auto cor = numbersByLine(w, "wrap/AFScor" + std::to_string(c + 1) + ".txt");
        ASSERT_EQ(cor.size(), open.size());
        for (size_t i = 0; i < open.size(); ++i) {
            const Certificate cert = certify(m, open[i], cor[i]);
            EXPECT_GE(cert.smallestC, tol) << "component " << c + 1 << " vertex " << i;
            EXPECT_GE(cert.smallestA, tol) << "component " << c + 1 << " vertex " << i;
            EXPECT_LE(cert.identity, std::sqrt(20 * 1e-10));
            // Row 0 depends on the vertex and R alone, not on the unknowns, so it gets a much
            // tighter limit than the other rows: 1e-12 with a small allowance for rounding.
            EXPECT_GE(cert.ratio0, -1e-12 - 1e-14);
            EXPECT_TRUE(g.nearBorder(open[i], 3 * boundprec))
                << "component " << c + 1 << " vertex " << i << " (" << open[i].x << ", " << open[i].y << ")";
        }
        // Row c of T is the true point of component c, which ties the order of the polygons in the
        // file to the order of the rows in InitT.
        const Pt truth = {m.T[static_cast<size_t>(c)][1], m.T[static_cast<size_t>(c)][2]};
        EXPECT_LE(distanceToPolygon(truth, open), boundprec + stopcrit) << "component " << c + 1;
    }

    // Areas: grid points of the AFS, each given to the polygon nearest to it.
    double x0 = INFINITY, x1 = -INFINITY, y0 = INFINITY, y1 = -INFINITY;
    // The AFS is a subset of FIRPOL, so the bounding box of FIRPOL contains every grid point that
    // can count.
    for (const auto &p : g.firpol) {
        x0 = std::fmin(x0, p.x);
        x1 = std::fmax(x1, p.x);
        y0 = std::fmin(y0, p.y);
        y1 = std::fmax(y1, p.y);
    }
    const double h = 0.008;
    double area[3] = {0, 0, 0};
    for (double x = x0 + h / 2; x < x1; x += h)
        for (double y = y0 + h / 2; y < y1; y += h) {
            if (!g.inAFS({x, y})) continue;
            // A point inside a polygon has distance 0, and a tie goes to the lower component.
            // Points of the AFS outside the polygons are counted as well, so a polygon that misses
            // part of its piece shows up as too small an area.
            int best = 0;
            double bd = INFINITY;
            for (int c = 0; c < 3; ++c) {
                const double d = distanceToPolygon({x, y}, comps[static_cast<size_t>(c)].open());
                if (d < bd) {
                    bd = d;
                    best = c;
                }
            }
            area[best] += h * h;
        }
    for (int c = 0; c < 3; ++c) {
        const double a = polyfix::signedArea(comps[static_cast<size_t>(c)].open());
        // A positive signed area also requires the vertices to run counter-clockwise.
        EXPECT_GT(a, 0);
        // The fixed part allows for grid cells cut by the border: 20 cells of 0.008 x 0.008 are
        // 0.00128. The other 3 percent scale with the piece and cover the polygon's flattening of
        // curved borders.
        EXPECT_NEAR(a, area[c], 0.03 * area[c] + 20 * h * h) << "component " << c + 1;
    }
}

}  // namespace

TEST(AfscomputeE2E, ComponentPolygonsOfTheSmallProblem)
{
    checkMode4(afsmodel::smallModel(), 1e-3, 1e-3, 80);
}

TEST(AfscomputeE2E, ComponentPolygonsOfTheReactionModel)
{
    checkMode4(afsmodel::reactionModel(0.1), 1e-3, 1e-3, 80);
}

namespace {

void checkMode3(double offset, int code)
{
    const Model m = afsmodel::reactionModel(offset);
    e2e::WorkFolder w;
    // Enough edges for the inner polygon to follow its curved border: a
    // chord of a coarse polygon can cross the outer bound well away from
    // the end of an AFS piece.
    m.writeTo(w, "30 60 3 150 100000 1e-10 1e-3 1e-3 -1e-12 -1e-12\n");
    ASSERT_EQ(w.run("afscompute", {"3"}).status, 0);
    const auto rows = numbersByLine(w, "wrap/AFS.txt");
    ASSERT_GE(rows.size(), 5u);
    EXPECT_EQ(rows[1][0], code) << offset;
    EXPECT_EQ(rows[0][1], 1);
    size_t points = 0;
    if (code == 3) {
        points = static_cast<size_t>(rows[1][1] + rows[2][0] + rows[2][1]);
    } else {
        points = static_cast<size_t>(rows[4][0] + rows[4][1]);
        // These counts include the closing vertices, since the files of the single bounds repeat
        // their first point too.
        EXPECT_EQ(static_cast<size_t>(rows[4][0]), w.lines("wrap/PunkteOut.txt").size());
        EXPECT_EQ(static_cast<size_t>(rows[4][1]), w.lines("wrap/PunkteInn.txt").size());
    }
    EXPECT_EQ(rows.size(), 5 + points);
    const auto lines = w.lines("wrap/AFS.txt");
    for (size_t i = 5; i < lines.size(); ++i)
        EXPECT_TRUE(matches(lines[i], rowPattern(2).c_str())) << lines[i];
    // Mode 3 is expected to leave no gains of the outer bound and no call counts of the inner one,
    // yet the unknowns of the inner bound's vertices remain.
    EXPECT_FALSE(w.exists("wrap/GewinnOut.txt"));
    EXPECT_FALSE(w.exists("wrap/FunCallsInn.txt"));
    EXPECT_TRUE(w.exists("wrap/AFScor2.txt"));

    // Crossings, inner and outer vertices all lie on the border of the AFS.
    const Geometry g(m);
    // The same test fits both codes, because outer border, hole and crossings are all places where
    // points inside and outside the AFS lie within 3e-3 of each other.
    for (size_t i = 5; i < rows.size(); ++i) {
        const Pt p = {rows[i][0], rows[i][1]};
        EXPECT_TRUE(g.nearBorder(p, 3e-3)) << i << ": " << p.x << " " << p.y;
    }
}

}  // namespace

// Three separate segments: six crossings, the three-piece code.
TEST(AfscomputeE2E, BoundsOfTheReactionModelGiveThreePieces)
{
    checkMode3(0.1, 3);
}

// A ring around a hole: no crossings, the outer polygon with the inner one.
TEST(AfscomputeE2E, BoundsOfTheRingModelGiveTheHole)
{
    checkMode3(0.5, 1);
}

TEST(AfscomputeE2E, InnerBoundEnclosesTheHullOfTheProfiles)
{
    const Model m = afsmodel::smallModel();
    const Geometry g(m);
    e2e::WorkFolder w;
    m.writeTo(w, "3 3 3 40 100000 1e-10 1e-3 1e-3 -1e-12 -1e-12\n");
    ASSERT_EQ(w.run("afscompute", {"2"}).status, 0);
    const auto rows = numbersByLine(w, "wrap/PunkteInn.txt");
    ASSERT_GE(rows.size(), 4u);
    std::vector<Pt> poly;
    // The loop leaves out the closing row, which would otherwise count as an additional vertex in
    // the comparisons below.
    for (size_t i = 0; i + 1 < rows.size(); ++i) poly.push_back({rows[i][0], rows[i][1]});
    EXPECT_EQ(rows.front(), rows.back());
    EXPECT_LT(polyfix::signedArea(poly), 0);  // reversed: clockwise
    // Corners of the hull may lie inside the polygon or up to 2e-3 outside it, which leaves room
    // for vertices placed only to the boundary precision.
    for (const auto &q : g.hull) EXPECT_LE(distanceToPolygon(q, poly), 2e-3);
    // no vertex of the inner bound belongs to the AFS
    for (const auto &v : poly) EXPECT_TRUE(!g.inAFS(v) || g.nearBorder(v, 3e-3));
    EXPECT_EQ(w.lines("wrap/GewinnInn.txt").size(), rows.size());
    EXPECT_TRUE(matches(w.read("wrap/FunCallsInn.txt"), "\\d+\n\\d+\n"));
    EXPECT_EQ(w.lines("wrap/AFScor2.txt").size(), poly.size());
}

TEST(AfscomputeE2E, ComponentWithoutInteriorGetsTheLineTest)
{
    // Component 1 is pure in spectrum 0 and absent from channel 0: its AFS
    // shrinks to (about) its true point, no initial triangle exists there,
    // and the line test's result takes the component's place.
    const Model m = afsmodel::reactionModel(0.1, true);
    e2e::WorkFolder w;
    // Eight edges and a coarse boundary precision of 4e-3 are enough, as only the handling of
    // component 1 is checked closely.
    m.writeTo(w, "30 60 3 8 100000 1e-10 1e-3 4e-3 -1e-12 -1e-12\n");
    ASSERT_EQ(w.run("afscompute", {"4"}).status, 0);
    int endFlag = 0;
    const auto comps = readComponents(w, &endFlag);
    const auto &first = comps[0].closed;
    // Two points are a single point closed by itself; three are the two ends of a line with the
    // first repeated.
    ASSERT_TRUE(first.size() == 2 || first.size() == 3) << first.size();
    EXPECT_EQ(first.front().x, first.back().x);
    const Pt truth = {m.T[0][1], m.T[0][2]};
    for (const auto &p : first) EXPECT_LE(std::hypot(p.x - truth.x, p.y - truth.y), 1e-2);
    // The unknowns again come without the closing point: one line for a unique point, two for a
    // line.
    EXPECT_EQ(w.lines("wrap/AFScor1.txt").size(), first.size() - 1);
    for (int c = 1; c < 3; ++c) EXPECT_GE(comps[static_cast<size_t>(c)].closed.size(), 4u);

    const std::string log = w.read("wrap/AFScomputation.log");
    // The positions prove the order: the search for a triangle is canceled, the line test follows,
    // and only then does component 2 begin. The line test thus belongs to component 1's turn.
    const size_t comp2 = log.find("% begin computation for component 2.\n");
    const size_t cancel = log.find("% Warning: No initial triangle found. Computation canceled.");
    const size_t line = log.find("%\n% begin test if a certain point is unique or a line of "
                                 "feasible solutions exists\n");
    ASSERT_NE(cancel, std::string::npos);
    ASSERT_NE(line, std::string::npos);
    EXPECT_LT(cancel, line);
    EXPECT_LT(line, comp2);
    const bool unique = log.find("% point seems to be unique\n") != std::string::npos;
    const bool isLine = log.find("% line of feasible solutions is detected\n") != std::string::npos;
    // Exactly one of the two verdicts must be logged, and the number of points written must agree
    // with it.
    EXPECT_TRUE(unique != isLine);
    EXPECT_EQ(first.size(), unique ? 2u : 3u);
}

TEST(AfscomputeE2E, ComponentLoopLimits)
{
    const Model m = afsmodel::smallModel();
    {
        // maxedges 3: every component is its initial triangle.
        e2e::WorkFolder w;
        m.writeTo(w, "3 3 3 3 100000\n");
        ASSERT_EQ(w.run("afscompute", {"4"}).status, 0);
        int endFlag = 0;
        const auto comps = readComponents(w, &endFlag);
        EXPECT_EQ(endFlag, 1);
        for (int c = 0; c < 3; ++c) {
            EXPECT_EQ(comps[static_cast<size_t>(c)].closed.size(), 4u);
            EXPECT_EQ(w.lines("wrap/AFScor" + std::to_string(c + 1) + ".txt").size(), 3u);
        }
    }
    {
        // One budget for the run: component 1 uses it up, the later ones
        // stop at their first inflation step with the same warning.
        e2e::WorkFolder w;
        // The limit of 120 function calls is far below what 50 edges per component would need, so
        // it is the calls that end the run, reported by end flag -2.
        m.writeTo(w, "3 3 3 50 120\n");
        ASSERT_EQ(w.run("afscompute", {"4"}).status, 0);
        int endFlag = 0;
        const auto comps = readComponents(w, &endFlag);
        EXPECT_EQ(endFlag, -2);
        const std::string log = w.read("wrap/AFScomputation.log");
        int warnings = 0;
        // Restarting one character behind each hit counts the occurrences; one warning per
        // component is expected.
        for (size_t at = log.find("% Warning: Maximal number of funcalls ("); at != std::string::npos;
             at = log.find("% Warning: Maximal number of funcalls (", at + 1))
            ++warnings;
        EXPECT_EQ(warnings, 3);
        const auto header = numbersByLine(w, "wrap/AFS.txt");
        EXPECT_GE(header[3][0], 120);
        // components 2 and 3 keep their initial triangles
        EXPECT_EQ(comps[1].closed.size(), 4u);
        EXPECT_EQ(comps[2].closed.size(), 4u);
    }
}

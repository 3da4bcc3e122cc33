// afsborder end to end: the real binary in a temporary working folder, its
// files checked byte for byte and against an independent feasibility test.
#include <gtest/gtest.h>

#include <cstdio>
#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>
#include <vector>

#include "e2e.h"
#include "geometry_fixtures.h"

using fx::Poly;

namespace {

// Relative to the work folder of a Session. File names are appended to it directly, so the
// trailing slash has to stay. The program's log lies outside this folder, under wrap/.
const char *kDir = "subfcnsBKP/wrap/";

// One complete set of input values. The defaults select secant mode, because row 0 of lock is (0,
// 0). A nonzero row 0 selects lock mode, with one lock point if row 1 is zero and two if it is
// not.
struct Inputs {
    Poly IP, FP;
    // Rows are (inner vertex, outer vertex), both counted from 1: with 5 inner vertices the row "6
    // 1" is refused, and so is an outer vertex 0.
    std::vector<std::pair<int, int>> pairs;  // empty: the single row (0, 0)
    // step is an angle in degrees. eps = 0 asks for the exact test; a positive eps lets points
    // miss it by about that much.
    double eps = 0, step = 5, res = 0.01;
    // These describe the stored result that lock mode reads: rows of AFScomp.txt, points of
    // AFSout.txt and points of AFS.txt. The secant-mode tests leave them at 0.
    int nAFScomp = 0, nAFSout = 0, nAFS = 0;
    Poly lock = {{0, 0}, {0, 0}};
    Inputs(Poly ip, Poly fp) : IP(std::move(ip)), FP(std::move(fp)) {}
};

Poly pentagon()
{
    return fx::regular(5, 0.3, 0.1);
}
Poly octagon()
{
    return fx::regular(8, 2, 0.2);
}
// The first vertex is copied from the octagon instead of being typed as a literal, so the two
// coincide exactly and the pair (1, 1) describes a real contact.
Poly touchingIP()
{
    Poly fp = octagon();
    return {fp[0], {0.1, 0.4}, {-0.3, 0.1}, {-0.2, -0.3}, {0.3, -0.3}};
}

// The single line of allg.txt, with the outer vertex count before the inner one: the pentagon in
// the octagon with default values gives "8 5 1 0 5 0.01 0 0 0". "%.17g" has enough digits for a
// double to be read back unchanged.
std::string allgText(const Inputs &in)
{
    char buf[256];
    std::snprintf(buf, sizeof buf, "%d %d %d %.17g %.17g %.17g %d %d %d\n", int(in.FP.size()),
                  int(in.IP.size()), in.pairs.empty() ? 1 : int(in.pairs.size()), in.eps, in.step, in.res,
                  in.nAFScomp, in.nAFSout, in.nAFS);
    return buf;
}

// Writes the six input files but none of the stored results (AFS.txt, AFSout.txt, AFScomp.txt).
// Lock-mode tests therefore either write those themselves or inherit them from an earlier run in
// the same folder.
void writeInputs(const e2e::WorkFolder &w, const Inputs &in)
{
    auto put = [&](const char *name, const std::string &s) { w.write(std::string(kDir) + name, s); };
    put("allg.txt", allgText(in));
    put("LockMode.txt", fx::polyText(in.lock));
    put("T0.txt", "0 0\n0 0\n0 0\n");
    put("IP.txt", fx::polyText(in.IP));
    put("FP.txt", fx::polyText(in.FP));
    // Without pairs the file still holds one row, in step with allgText, which then gives the row
    // count as 1.
    std::string pairs = in.pairs.empty() ? "0 0\n" : "";
    for (auto p : in.pairs) pairs += std::to_string(p.first) + " " + std::to_string(p.second) + "\n";
    put("onFP.txt", pairs);
}

// A work folder and the result of the latest run in it. Files stay in place between two runs of
// the same Session, which lockAfterSecant depends on; tests that loop over cases create a new
// Session for each case so that no output carries over.
struct Session {
    e2e::WorkFolder w{"subfcnsBKP/wrap"};
    e2e::RunResult r;
    Session() { w.makeDirs("wrap"); }
    std::string file(const char *name) const { return w.read(std::string(kDir) + name); }
    std::vector<std::string> lines(const char *name) const { return w.lines(std::string(kDir) + name); }
    Poly points(const char *name) const { return fx::rowsOf(w.numbers(std::string(kDir) + name)); }
    // Rows of AFScomp.txt as pairs: points of AFS.txt and points of AFSout.txt up to the end of
    // each piece. Both columns are running totals, so the last row holds the full counts.
    std::vector<std::pair<int, int>> counts() const
    {
        std::vector<std::pair<int, int>> c;
        auto v = w.numbers(std::string(kDir) + "AFScomp.txt");
        for (size_t i = 0; i + 1 < v.size(); i += 2) c.push_back({int(v[i]), int(v[i + 1])});
        return c;
    }
    void go(const Inputs &in)
    {
        writeInputs(w, in);
        r = w.run("afsborder");
    }
    // Runs secant mode, then lock mode on its stored result.
    void lockAfterSecant(Inputs in, const Poly &lockPoints)
    {
        go(in);
        ASSERT_EQ(r.status, 0);
        auto c = counts();
        ASSERT_FALSE(c.empty());
        // The counts passed to lock mode must describe the files the first run left behind: one
        // piece per row, and the totals from the last row.
        in.nAFScomp = int(c.size());
        in.nAFS = c.back().first;
        in.nAFSout = c.back().second;
        in.lock = lockPoints;
        go(in);
    }
};

// "%f": optional minus, digits, a point and six decimals.
bool isFixed6(const std::string &s)
{
    // Accepts "-0.500000" but not ".500000", "0.5", "nan" or "inf". Checking the text itself
    // catches a changed output format that parsing the number would hide.
    size_t i = 0;
    if (i < s.size() && s[i] == '-') ++i;
    size_t d = i;
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i;
    if (i == d || i >= s.size() || s[i] != '.') return false;
    ++i;
    size_t f = i;
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i;
    // Both conditions are needed: the first refuses trailing characters, the second a wrong number
    // of decimals, such as the seven in "1.2000000".
    return i == s.size() && i - f == 6;
}

// A line "%f %f".
bool isPointLine(const std::string &l)
{
    // The split is at the first blank. A leading, doubled or trailing blank ends up in one of the
    // two parts and makes isFixed6 fail, so only a single separating blank passes.
    size_t sp = l.find(' ');
    return sp != std::string::npos && isFixed6(l.substr(0, sp)) && isFixed6(l.substr(sp + 1));
}

// Unsigned decimal digits only; an empty string, a sign or a blank is refused.
bool isCount(const std::string &s)
{
    return !s.empty() && s.find_first_not_of("0123456789") == std::string::npos;
}

void expectPointLines(const std::vector<std::string> &lines, const char *what)
{
    for (const auto &l : lines) EXPECT_TRUE(isPointLine(l)) << what << ": '" << l << "'";
}

// Secant-mode files that hold for eps = 0 without touching pairs.
void expectExactFiles(const Session &run)
{
    auto afs = run.lines("AFS.txt"), eps = run.lines("border_epsC.txt"), side = run.lines("border_side.txt"),
         inon = run.lines("INON.txt");
    // The number of AFS points fixes the length of the other files: two hit lines, two side lines
    // and three INON lines for each point. 75 points, for example, need 150, 150 and 225 lines.
    const size_t n = afs.size();
    // These four checks have to be fatal, since the loop below indexes the other files by the
    // length of AFS.txt.
    ASSERT_GT(n, 0u);
    ASSERT_EQ(eps.size(), 2 * n);
    ASSERT_EQ(side.size(), 2 * n);
    ASSERT_EQ(inon.size(), 3 * n);
    expectPointLines(afs, "AFS.txt");
    expectPointLines(inon, "INON.txt");
    expectPointLines(run.lines("AFSout.txt"), "AFSout.txt");
    for (size_t i = 0; i < n; ++i) {
        // hits: the second line starts with a blank, unless a wrap-around join rewrote the file
        EXPECT_TRUE(isPointLine(eps[2 * i]));
        EXPECT_TRUE(isPointLine(eps[2 * i + 1]) ||
                    (eps[2 * i + 1][0] == ' ' && isPointLine(eps[2 * i + 1].substr(1))));
        // The first side line of a point ends in a blank and the second does not, for example "3 "
        // followed by "4". The blank is part of the expected format and is cut off before the
        // digits are tested.
        const std::string &s0 = side[2 * i];
        EXPECT_TRUE(!s0.empty() && s0.back() == ' ' && isCount(s0.substr(0, s0.size() - 1))) << s0;
        EXPECT_TRUE(isCount(side[2 * i + 1])) << side[2 * i + 1];
    }
    auto c = run.counts();
    ASSERT_FALSE(c.empty());
    // Running totals may stay level from one piece to the next but may not fall, and the last row
    // must match the real line counts of both files.
    for (size_t i = 1; i < c.size(); ++i) {
        EXPECT_LE(c[i - 1].first, c[i].first);
        EXPECT_LE(c[i - 1].second, c[i].second);
    }
    EXPECT_EQ(size_t(c.back().first), n);
    EXPECT_EQ(size_t(c.back().second), run.lines("AFSout.txt").size());
    EXPECT_EQ(run.file("AFST.txt"), "");
    EXPECT_EQ(run.file("Rand.txt"), "");
}

// Arcs run along the border of the outer polygon.
void expectArcsOnBorder(const Session &run, const Poly &FP)
{
    // Rounding to six decimals moves a point by at most about 0.7e-6 (0.5e-6 in each coordinate),
    // so 2e-6 accepts points on the border and little else.
    for (const auto &p : run.points("AFSout.txt"))
        EXPECT_LT(fx::distToBorder(p, FP), 2e-6) << p[0] << " " << p[1];
}

// Every point of AFS.txt is an AFS point on its inner border: feasible, and
// infeasible once moved 0.01 towards the centroid of IP (unless on FP).
void expectOnInnerBorder(const Poly &pts, const Poly &IP, const Poly &FP)
{
    // The mean of the vertices, which serves only as a direction pointing into IP.
    double cx = 0, cy = 0;
    for (const auto &v : IP) {
        cx += v[0] / IP.size();
        cy += v[1] / IP.size();
    }
    for (const auto &p : pts) {
        // The margin is negative when no suitable triangle contains IP; the small allowance covers
        // the rounded coordinates in the file.
        EXPECT_GE(fx::bestTriangleMargin(p, IP, FP), -2e-5) << p[0] << " " << p[1];
        // On FP it is the outer polygon that limits the region, so a step inwards may well stay
        // feasible and would prove nothing.
        if (fx::distToBorder(p, FP) < 1e-3) continue;
        double dx = cx - p[0], dy = cy - p[1], d = std::hypot(dx, dy);
        // This close to the centre a step of 0.01 would cover half of the distance or more. The
        // test also keeps the division by d below away from zero.
        if (d < 0.02) continue;
        fx::Pt q = {p[0] + 0.01 * dx / d, p[1] + 0.01 * dy / d};
        // Asking for a clear miss instead of just a negative margin makes the test fail for points
        // that are feasible but lie away from the inner border.
        EXPECT_LT(fx::bestTriangleMargin(q, IP, FP), -1e-3) << p[0] << " " << p[1];
    }
}

TEST(SecantMode, PentagonInOctagonExact)
{
    Session run;
    Inputs in(pentagon(), octagon());
    run.go(in);
    ASSERT_EQ(run.r.status, 0) << run.r.output;
    // act.txt names the inner count first, the reverse of the order in allg.txt.
    EXPECT_EQ(run.file("act.txt"), "5, 8\n");
    expectExactFiles(run);
    // five vertices, exterior angles of 72 degrees in steps of 5: 15 lines each
    EXPECT_EQ(run.lines("AFS.txt").size(), 75u);
    // each INON record is (hit, point, hit) of the matching point
    auto afs = run.lines("AFS.txt"), inon = run.lines("INON.txt"), eps = run.lines("border_epsC.txt");
    for (size_t i = 0; i < afs.size(); ++i) {
        EXPECT_EQ(inon[3 * i + 1], afs[i]);
        EXPECT_EQ(inon[3 * i], eps[2 * i]);
        // The second hit line carries a leading blank in border_epsC.txt but not in INON.txt, so
        // it is added back before the texts are compared.
        EXPECT_EQ(" " + inon[3 * i + 2], eps[2 * i + 1]);
    }
    expectOnInnerBorder(run.points("AFS.txt"), in.IP, in.FP);
    expectArcsOnBorder(run, in.FP);
    EXPECT_EQ(run.w.read("wrap/AFScomputation.log"), "");
}

TEST(SecantMode, AxisAlignedSquares)
{
    Session run;
    Inputs in(Poly{{-0.3, -0.3}, {0.3, -0.3}, {0.3, 0.3}, {-0.3, 0.3}},
              Poly{{-2, -2}, {2, -2}, {2, 2}, {-2, 2}});
    // 7 does not divide 360: 360 / 7 = 51.4, and the turn is made of 51 whole steps.
    in.step = 7;  // 51 steps per turn
    run.go(in);
    ASSERT_EQ(run.r.status, 0);
    expectExactFiles(run);
    // 90 * 51 / 360 = 12.75 rounds up to 13 lines per corner, 52 in all.
    EXPECT_EQ(run.lines("AFS.txt").size(), 4u * 13u);  // ceil(90 * 51 / 360) per vertex
    expectOnInnerBorder(run.points("AFS.txt"), in.IP, in.FP);
    expectArcsOnBorder(run, in.FP);
}

TEST(SecantMode, RelaxedPointsPassTheRelaxedTest)
{
    Session run;
    Inputs in(pentagon(), octagon());
    in.eps = 0.05;
    run.go(in);
    ASSERT_EQ(run.r.status, 0);
    auto pts = run.points("AFS.txt");
    ASSERT_FALSE(pts.empty());
    expectPointLines(run.lines("AFS.txt"), "AFS.txt");
    EXPECT_EQ(run.file("border_epsC.txt"), "");  // emptied by the clean-up
    auto c = run.counts();
    ASSERT_FALSE(c.empty());
    EXPECT_EQ(size_t(c.back().first), pts.size());
    // Without this check a run that ignored eps would pass, because exactly feasible points meet
    // the relaxed bound too. At least one point has to miss the exact test by more than 1e-3.
    bool someNeedRelaxation = false;
    for (const auto &p : pts) {
        double m = fx::bestTriangleMargin(p, in.IP, in.FP);
        // For eps = 0.05 the bound is -0.0551: a tenth more than eps, plus an allowance for
        // rounding.
        EXPECT_GE(m, -1.1 * in.eps - 1e-4) << p[0] << " " << p[1];
        if (m < -1e-3) someNeedRelaxation = true;
    }
    EXPECT_TRUE(someNeedRelaxation);
}

fx::Pt midpoint(const fx::Pt &a, const fx::Pt &b)
{
    return {(a[0] + b[0]) / 2, (a[1] + b[1]) / 2};
}

// Runs each kind of contact with and without relaxation. A vertex on an outer vertex needs one
// row, while a vertex on an outer edge needs two, one for each end of that edge. On the closing
// edge these ends are vertices 8 and 1.
TEST(SecantMode, TouchingPairs)
{
    const Poly fp = octagon();
    const struct {
        const char *name;
        Poly IP;
        std::vector<std::pair<int, int>> pairs;
    } cases[] = {
        {"vertex on a vertex", touchingIP(), {{1, 1}}},
        {"vertex on an edge",
         {midpoint(fp[0], fp[1]), {-0.3, 0.3}, {-0.3, -0.3}, {0.3, -0.3}},
         {{1, 1}, {1, 2}}},
        {"vertex on the closing edge",
         {midpoint(fp[7], fp[0]), {0.1, 0.4}, {-0.3, 0.1}, {-0.2, -0.3}},
         {{1, 8}, {1, 1}}},
        {"an edge on two vertices", {fp[0], fp[1], {-0.3, 0.1}, {0.1, -0.4}}, {{1, 1}, {2, 2}}},
    };
    for (const auto &c : cases)
        for (double eps : {0.0, 0.05}) {
            Session run;
            Inputs in(c.IP, fp);
            in.pairs = c.pairs;
            in.eps = eps;
            run.go(in);
            ASSERT_EQ(run.r.status, 0) << c.name;
            auto pts = run.points("AFS.txt");
            ASSERT_FALSE(pts.empty()) << c.name;
            for (const auto &p : pts)
                EXPECT_GE(fx::bestTriangleMargin(p, in.IP, in.FP), -1.1 * eps - 5e-5)
                    << c.name << ", eps " << eps << ": " << p[0] << " " << p[1];
            auto cnt = run.counts();
            // With contacts the last running total is only held to be no larger than the number of
            // points, a weaker demand than the equality checked without contacts.
            if (!cnt.empty()) {
                EXPECT_LE(size_t(cnt.back().first), pts.size()) << c.name;
            }
            expectArcsOnBorder(run, in.FP);
            // Restricted to eps = 0, since a relaxed run leaves border_epsC.txt empty and the two
            // lines per point could not be found there.
            if (eps == 0) {
                EXPECT_EQ(run.lines("border_side.txt").size(), 2 * pts.size()) << c.name;
                EXPECT_EQ(run.lines("border_epsC.txt").size(), 2 * pts.size()) << c.name;
            }
        }
    // a touching vertex is itself a boundary point
    Session run;
    Inputs in(touchingIP(), fp);
    in.pairs = {{1, 1}};
    run.go(in);
    // The contact is at fp[0], so one written point has to coincide with it up to the rounding to
    // six decimals.
    bool vertexFound = false;
    for (const auto &p : run.points("AFS.txt"))
        vertexFound |= std::hypot(p[0] - fp[0][0], p[1] - fp[0][1]) < 1e-6;
    EXPECT_TRUE(vertexFound);
}

TEST(SecantMode, NothingKept)
{
    const struct {
        const char *name;
        double eps, step;
    } cases[] = {
        {"negative eps", -0.1, 5},
        {"angle step 0", 0, 0},
    };
    for (const auto &c : cases) {
        Session run;
        Inputs in(pentagon(), octagon());
        in.eps = c.eps;
        in.step = c.step;
        run.go(in);
        ASSERT_EQ(run.r.status, 0) << c.name;
        EXPECT_EQ(run.file("AFS.txt"), "") << c.name;
        EXPECT_EQ(run.file("AFScomp.txt"), "0 0\n") << c.name;
        EXPECT_EQ(run.file("AFSout.txt"), "") << c.name;
    }
}

TEST(SecantMode, OnlyRowZeroOfLockModeDecides)
{
    Session run;
    Inputs in(pentagon(), octagon());
    // Row 1 is nonzero on purpose. If it had a say, the run would enter lock mode and write
    // AFSLock.txt.
    in.lock = {{0, 0}, {1, 1}};
    writeInputs(run.w, in);
    // counts are read with "%i": octal and hexadecimal forms
    run.w.write(std::string(kDir) + "allg.txt", "0x8 05 1 0 5 0.01 0 0 0\n");
    // Started directly and not through go(), which would write allg.txt again and replace the
    // special number forms.
    run.r = run.w.run("afsborder");
    ASSERT_EQ(run.r.status, 0);
    EXPECT_EQ(run.file("act.txt"), "5, 8\n");
    EXPECT_FALSE(run.lines("AFS.txt").empty());
    EXPECT_FALSE(run.w.exists(std::string(kDir) + "AFSLock.txt"));
}

// One row of the bad-input table. A null file leaves the good polygon and pair files as they are;
// logLine is compared as a prefix, so it can stop before the part of the message that varies.
struct BadInput {
    const char *name;
    std::string allg;  // empty: no allg.txt
    const char *file = nullptr;  // file to replace ...
    std::string content;  // ... with this content
    const char *logLine;  // start of the expected log line
};

TEST(InputChecks, WarningAndStatusOne)
{
    Inputs base(pentagon(), octagon());
    const std::string good = allgText(base);
    // The first two values are the outer and the inner vertex count, so "8 0 ..." means no inner
    // vertices. Rows that raise the third value, the number of pairs, also replace onFP.txt with
    // that many pairs, so that the run gets as far as the fault being tested.
    const BadInput cases[] = {
        {"missing allg.txt", "", nullptr, "", "% Warning: There is no file: subfcnsBKP/wrap/allg.txt.\n"},
        {"eight values", "8 5 1 0 5 0.01 0 0\n", nullptr, "", "% Warning: The parameter file"},
        {"not a number", "8 5 1 x 5 0.01 0 0 0\n", nullptr, "", "% Warning: The parameter file"},
        {"no inner vertices", "8 0 1 0 5 0.01 0 0 0\n", nullptr, "", "% Warning: The vertex counts"},
        {"huge count", "8 2000000000 1 0 5 0.01 0 0 0\n", nullptr, "", "% Warning: The count"},
        {"tiny angle step", "8 5 1 0 1e-300 0.01 0 0 0\n", nullptr, "", "% Warning: The angle step"},
        {"resolution 0", "8 5 1 0.05 5 0 0 0 0\n", nullptr, "", "% Warning: The resolution"},
        {"resolution inf", "8 5 1 0.05 5 inf 0 0 0\n", nullptr, "",
         "% Warning: The value inf of the resolution"},
        {"pair outside", "8 5 1 0 5 0.01 0 0 0\n", "onFP.txt", "6 1\n", "% Warning: Row 1 of"},
        {"pair outer 0", "8 5 2 0 5 0.01 0 0 0\n", "onFP.txt", "1 1\n2 0\n", "% Warning: Row 2 of"},
        {"three rows", "8 5 3 0 5 0.01 0 0 0\n", "onFP.txt", "1 1\n1 2\n1 3\n", "% Warning: Inner vertex 1"},
        {"nan vertex", good, "IP.txt", "nan 0\n", "% Warning: The file subfcnsBKP/wrap/IP.txt holds"},
        {"missing IP.txt", good, "IP.txt", "", "% Warning: There is no file: subfcnsBKP/wrap/IP.txt.\n"},
    };
    for (const auto &c : cases) {
        Session run;
        writeInputs(run.w, base);
        if (c.allg.empty()) std::remove(run.w.path(std::string(kDir) + "allg.txt").c_str());
        else run.w.write(std::string(kDir) + "allg.txt", c.allg);
        if (c.file) {
            // This case is recognised by its name. If the table entry is renamed, this string has
            // to follow, or the file would be overwritten with the entry's content instead of
            // being removed.
            if (std::string(c.name) == "missing IP.txt")
                std::remove(run.w.path(std::string(kDir) + c.file).c_str());
            else run.w.write(std::string(kDir) + c.file, c.content);
        }
        run.r = run.w.run("afsborder");
        EXPECT_EQ(run.r.status, 1) << c.name;
        const std::string log = run.w.read("wrap/AFScomputation.log");
        // rfind with start position 0 can match only at the beginning, so this is a starts-with
        // test.
        EXPECT_EQ(log.rfind(c.logLine, 0), 0u) << c.name << ": " << log;
        // One line break means one message: the program stops at the first fault and does not
        // report follow-up errors.
        EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << c.name;
        EXPECT_EQ(run.file("AFS.txt"), "") << c.name;
    }
}

TEST(InputChecks, MissingIntegerFileMessageOnStandardOutput)
{
    Session run;
    Inputs in(fx::regular(12, 0.3), fx::regular(5, 2));
    writeInputs(run.w, in);
    std::remove(run.w.path(std::string(kDir) + "onFP.txt").c_str());
    // The number of pairs is 0 here, and the missing pair file is an error all the same.
    run.w.write(std::string(kDir) + "allg.txt", "5 12 0 0 5 0.01 0 0 0\n");
    run.r = run.w.run("afsborder");
    EXPECT_EQ(run.r.status, 1);
    // Compared in full, so the message must also be the only thing the program prints. Unlike the
    // faults in the table above, this one is looked for in the output and not in the log.
    EXPECT_EQ(run.r.output, "Die Datei unter dem Pfad \"subfcnsBKP/wrap/onFP.txt\" wurde nicht gefunden.\n");
    // act.txt is there although the run failed, with the inner count 12 before the outer count 5.
    EXPECT_EQ(run.file("act.txt"), "12, 5\n");
}

TEST(InputChecks, LockModeStoredFiles)
{
    Inputs base(pentagon(), octagon());
    // A nonzero row 0 switches to lock mode, and the zero row 1 leaves it with a single lock
    // point.
    base.lock = {{0, 1}, {0, 0}};
    const struct {
        const char *name;
        int nAFScomp, nAFSout, nAFS;
        std::string comp;
        const char *logLine;
    } cases[] = {
        {"no pieces", 0, 2, 2, "", "% Warning: nAFScomp = 0"},
        {"counts beyond the points", 1, 2, 2, "3 2\n", "% Warning: Row 1 of"},
        {"one arc point for two pieces", 2, 1, 2, "1 1\n2 1\n", "% Warning: 2 pieces"},
    };
    for (const auto &c : cases) {
        Session run;
        Inputs in = base;
        in.nAFScomp = c.nAFScomp;
        in.nAFSout = c.nAFSout;
        in.nAFS = c.nAFS;
        writeInputs(run.w, in);
        // Both point files hold four rows, more than the counts in allg.txt announce. In the
        // second case the row "3 2" is refused because 3 exceeds nAFS = 2, although the file
        // itself has a third point.
        run.w.write(std::string(kDir) + "AFS.txt", "0 1\n1 0\n0.5 0.5\n0.2 0.2\n");
        run.w.write(std::string(kDir) + "AFSout.txt", "0 2\n2 0\n1 1\n1.5 0.5\n");
        run.w.write(std::string(kDir) + "AFScomp.txt", c.comp);
        run.r = run.w.run("afsborder");
        EXPECT_EQ(run.r.status, 1) << c.name;
        const std::string log = run.w.read("wrap/AFScomputation.log");
        EXPECT_EQ(log.rfind(c.logLine, 0), 0u) << c.name << ": " << log;
    }
}

TEST(LockMode, ValuesAreTakenAsTheyAre)
{
    // Lock mode compares no counts with each other: counts that fall back
    // leave it running on what the files hold, as long as every count fits
    // the stored points. (Counts beyond the points and stored values that
    // are no numbers are refused; see the bad-input table.)
    const struct {
        const char *name, *file, *content;
    } cases[] = {
        {"decreasing counts", "AFScomp.txt", "2 2\n1 4\n"},
    };
    for (const auto &c : cases) {
        Session run;
        Inputs in(pentagon(), octagon());
        in.lock = {{0, 1}, {0, 0}};
        in.nAFScomp = 2;
        in.nAFSout = 4;
        in.nAFS = 4;
        writeInputs(run.w, in);
        run.w.write(std::string(kDir) + "AFS.txt", "0 1\n1 0\n0.5 0.5\n0.2 0.2\n");
        run.w.write(std::string(kDir) + "AFSout.txt", "0 1.9\n1.9 0\n0 -1.9\n-1.9 0\n");
        run.w.write(std::string(kDir) + "AFScomp.txt", "2 2\n4 4\n");
        // Has to come after the three writes above, as it replaces one of the valid files with the
        // content under test.
        run.w.write(std::string(kDir) + c.file, c.content);
        run.r = run.w.run("afsborder");
        EXPECT_EQ(run.r.status, 0) << c.name;
        EXPECT_EQ(run.w.read("wrap/AFScomputation.log"), "") << c.name;
        EXPECT_FALSE(run.lines("AFSLockcomp.txt").empty()) << c.name;
    }
}

TEST(LockMode, TwoLockPointsOutlineMatchesTheRegion)
{
    // Both orders of the lock points: the outline runs along FP backwards
    // for one and forwards for the other.
    const Poly orders[] = {{{0, 1.2}, {1.0, -0.8}}, {{1.0, -0.8}, {0, 1.2}}};
    for (const auto &lockPoints : orders) {
        Session run;
        Inputs in(pentagon(), octagon());
        in.lock = lockPoints;
        // Zero pieces would be refused, so one empty piece is declared: a single row "0 0" and two
        // point files without points. Everything in the outline then comes from the two lock
        // points.
        in.nAFScomp = 1;
        writeInputs(run.w, in);
        run.w.write(std::string(kDir) + "AFS.txt", "");
        run.w.write(std::string(kDir) + "AFSout.txt", "");
        run.w.write(std::string(kDir) + "AFScomp.txt", "0 0\n");
        run.r = run.w.run("afsborder");
        ASSERT_EQ(run.r.status, 0);
        Poly outline = run.points("AFSLock.txt");
        ASSERT_GE(outline.size(), 4u);
        expectPointLines(run.lines("AFSLock.txt"), "AFSLock.txt");
        const std::string n = std::to_string(outline.size());
        // Both columns carry the total number of outline points, so an outline of 7 points gives
        // "7 7".
        EXPECT_EQ(run.file("AFSLockcomp.txt"), n + " " + n + "\n");
        EXPECT_EQ(run.file("AFSLockout.txt"), "");
        EXPECT_EQ(run.file("AFSLockborder.txt"), "");
        // Counts the feasible grid points, to show afterwards that the comparison did not run over
        // an empty region.
        int inside = 0;
        for (double x = -2; x <= 2; x += 0.05)
            for (double y = -2; y <= 2; y += 0.05) {
                fx::Pt Y = {x, y};
                // Next to either border the rounded outline and the ray test may disagree about
                // the side, so a strip of 0.02 is left out.
                if (fx::distToBorder(Y, outline) < 0.02 || fx::distToBorder(Y, in.FP) < 0.02) continue;
                // The region worked out without the program: Y lies in FP, and the triangle of
                // both lock points and Y contains IP.
                bool feasible =
                    fx::insideByRay(Y, in.FP) && fx::containMargin(in.lock[0], in.lock[1], Y, in.IP) >= 0;
                EXPECT_EQ(fx::insideByRay(Y, outline), feasible) << x << " " << y;
                inside += feasible;
            }
        EXPECT_GT(inside, 20);
    }
}

TEST(LockMode, TwoLockPointsHitsOnOneEdge)
{
    Session run;
    Inputs in(Poly{{-0.3, -0.3}, {0.3, -0.3}, {0.3, 0.3}, {-0.3, 0.3}},
              Poly{{-2, -2}, {2, -2}, {2, 2}, {-2, 2}});
    in.lock = {{-0.8, 0.4}, {0.8, 0.4}};
    in.nAFScomp = 1;
    writeInputs(run.w, in);
    run.w.write(std::string(kDir) + "AFS.txt", "");
    run.w.write(std::string(kDir) + "AFSout.txt", "");
    run.w.write(std::string(kDir) + "AFScomp.txt", "0 0\n");
    run.r = run.w.run("afsborder");
    ASSERT_EQ(run.r.status, 0);
    // tangents from L1 through (-0.3, -0.3) and from L2 through (0.3, -0.3),
    // slope -/+1.4: apex (0, -0.72), rays meeting y = -2 at x = +-(2.4 / 1.4 - 0.8)
    Poly pts = run.points("AFSLock.txt");
    ASSERT_EQ(pts.size(), 3u);
    // From y = 0.4 down to y = -2 is 2.4, which at slope 1.4 takes 1.714 along x; less the 0.8 of
    // the lock point this gives about 0.914.
    const double xh = 2.4 / 1.4 - 0.8;
    // The order is part of the test: the apex, then the hit on the right, then the one on the
    // left. Both hits lie on the bottom edge, so no corner of FP comes between them and three
    // points are enough.
    const Poly expected = {{0, -0.72}, {xh, -2}, {-xh, -2}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(pts[i][0], expected[i][0], 1e-6);
        EXPECT_NEAR(pts[i][1], expected[i][1], 1e-6);
    }
    EXPECT_EQ(run.file("AFSLockcomp.txt"), "3 3\n");
}

// Checks a run with one lock point. Row i of AFSLockout.txt and row i of AFSLock.txt belong
// together, so the files must be equally long, and each sampled point must work as a triangle
// vertex next to L1. Only every third row is tested. The allowed shortfall is the resolution plus
// rounding: 0.0101 for res = 0.01.
void expectOneLockPointRun(const Session &run, const fx::Pt &L1, const Poly &IP, const Poly &FP, double res)
{
    Poly W = run.points("AFSLockout.txt"), P = run.points("AFSLock.txt");
    ASSERT_FALSE(W.empty());
    EXPECT_EQ(W.size(), P.size());
    expectPointLines(run.lines("AFSLockout.txt"), "AFSLockout.txt");
    for (size_t i = 0; i < W.size(); i += 3) {
        EXPECT_GE(fx::bestApexMargin(L1, W[i], IP, FP), -res - 1e-4) << W[i][0] << " " << W[i][1];
        EXPECT_GE(fx::bestApexMargin(L1, P[i], IP, FP), -res - 1e-4) << P[i][0] << " " << P[i][1];
    }
    // runs of feasible positions: cumulative counts, written twice, ending at the total
    auto comp = run.lines("AFSLockcomp.txt");
    ASSERT_FALSE(comp.empty());
    int prev = 0;
    for (const auto &l : comp) {
        int a = -1, b = -2;
        ASSERT_EQ(std::sscanf(l.c_str(), "%d %d", &a, &b), 2);
        EXPECT_EQ(a, b);
        EXPECT_GE(a, prev);
        prev = a;
    }
    // The last running total must account for all written positions, so no run may be left
    // unclosed at the end of the walk.
    EXPECT_EQ(size_t(prev), W.size());
}

TEST(LockMode, OneLockPointWalksTheOuterPolygon)
{
    Session run;
    Inputs in(pentagon(), octagon());
    const fx::Pt L1 = {0, 1.0};
    run.lockAfterSecant(in, {L1, {0, 0}});
    ASSERT_EQ(run.r.status, 0);
    ASSERT_EQ(run.counts().size(), 1u);
    expectOneLockPointRun(run, L1, in.IP, in.FP, in.res);
    // one piece: the walk goes once around FP from vertex 1, edge 0 last
    double last = -1;
    for (const auto &W : run.points("AFSLockout.txt")) {
        double t = fx::borderParam(W, in.FP, 1);
        ASSERT_GE(t, 0) << W[0] << " " << W[1];
        EXPECT_GT(t, last);
        last = t;
    }
}

TEST(LockMode, OneLockPointWalksStoredArcs)
{
    Session run;
    Inputs in(touchingIP(), octagon());
    in.pairs = {{1, 1}};
    const fx::Pt L1 = {-1.0, 1.0};
    run.lockAfterSecant(in, {L1, {0, 0}});
    ASSERT_EQ(run.r.status, 0);
    // Makes sure the contact really led to several pieces. With a single piece the walk would go
    // around the whole polygon and the stored arcs would stay untested.
    ASSERT_GT(run.counts().size(), 1u);
    expectOneLockPointRun(run, L1, in.IP, in.FP, in.res);
}

TEST(LockMode, SingleStepAcrossTheGapBetweenPieces)
{
    // Three stored pieces; the walk leaves the last point of piece 1 for the
    // first point of piece 2 in a single step. That last point counts as
    // infeasible: a run ends there only when the position before it was
    // feasible, else it carries on into the next piece.
    const fx::Pt L1 = {0, 1.0};
    // Neighbouring arc points are equal or 0.005 apart, half of the resolution of 0.01. In the
    // second case the rows "2 2" and "3 3" show the run closed at the end of one piece and a new
    // one opened in the next; in the first case nothing feasible came before the gap, so there is
    // only one run.
    const struct {
        const char *name;
        Poly arcs;
        size_t positions;  // repeated arc points give no positions
        std::string comp;
    } cases[] = {
        {"first position at the end of a piece",
         {{1.2, -1}, {1.2, -1}, {1.2, -1}, {1.2, -1}, {1.205, -1}, {1.21, -1}},
         2,
         "2 2\n"},
        {"a run reaching the end of a piece",
         {{1.2, -1}, {1.2, -1}, {1.2, -1}, {1.205, -1}, {1.21, -1}, {1.215, -1}},
         3,
         "2 2\n3 3\n"},
    };
    for (const auto &c : cases) {
        Session run;
        Inputs in(pentagon(), octagon());
        in.lock = {L1, {0, 0}};
        in.nAFScomp = 3;
        in.nAFSout = 6;
        in.nAFS = 1;
        writeInputs(run.w, in);
        run.w.write(std::string(kDir) + "AFS.txt", "1 1\n");
        run.w.write(std::string(kDir) + "AFSout.txt", fx::polyText(c.arcs));
        // The second column adds up the arc points, so the three pieces own points 1 to 2, 3 to 4
        // and 5 to 6. The first column stays at 1, the single point in AFS.txt.
        run.w.write(std::string(kDir) + "AFScomp.txt", "1 2\n1 4\n1 6\n");
        run.r = run.w.run("afsborder");
        ASSERT_EQ(run.r.status, 0) << c.name;
        // every walked position is feasible, well within the tolerance
        Poly W = run.points("AFSLockout.txt");
        EXPECT_EQ(W.size(), c.positions) << c.name;
        for (const auto &p : W) EXPECT_GT(fx::bestApexMargin(L1, p, in.IP, in.FP), 1e-3) << c.name;
        EXPECT_EQ(run.file("AFSLockcomp.txt"), c.comp) << c.name;
    }
}

TEST(LockMode, OneLockPointWithoutFeasiblePosition)
{
    Session run;
    Inputs in(pentagon(), octagon());
    // The lock point cannot be (0, 0), which would select secant mode; 0.01 is enough to be
    // nonzero. No triangle with a corner inside the inner polygon can contain that polygon.
    run.lockAfterSecant(in, {{0.01, 0.0}, {0, 0}});  // inside the inner polygon
    ASSERT_EQ(run.r.status, 0);
    EXPECT_EQ(run.file("AFSLock.txt"), "");
    EXPECT_EQ(run.file("AFSLockout.txt"), "");
    // Finding nothing is a regular result: status 0 and two rows of zeros, not an empty file.
    EXPECT_EQ(run.file("AFSLockcomp.txt"), "0 0\n0 0\n");
}

TEST(LockMode, TwoLockPointsRelaxed)
{
    Session run;
    Inputs in(pentagon(), octagon());
    in.eps = 0.05;
    in.lock = {{0, 1.2}, {1.0, -0.8}};
    in.nAFScomp = 1;
    writeInputs(run.w, in);
    run.w.write(std::string(kDir) + "AFS.txt", "");
    run.w.write(std::string(kDir) + "AFSout.txt", "");
    run.w.write(std::string(kDir) + "AFScomp.txt", "0 0\n");
    run.r = run.w.run("afsborder");
    ASSERT_EQ(run.r.status, 0);
    Poly pts = run.points("AFSLock.txt");
    ASSERT_FALSE(pts.empty());
    auto comp = run.lines("AFSLockcomp.txt");
    ASSERT_FALSE(comp.empty());
    int total = -1, direct = -1;
    // Only the first column of the first row is compared, with the number of points; the second is
    // read just to confirm that the row has two numbers.
    ASSERT_EQ(std::sscanf(comp[0].c_str(), "%d %d", &total, &direct), 2);
    EXPECT_EQ(size_t(total), pts.size());
    // every written point is a third vertex of a relaxed triangle inside FP
    for (const auto &p : pts) {
        // A rounded point on the border can fall on either side in the ray test, so closeness to
        // the border counts as inside.
        EXPECT_TRUE(fx::insideByRay(p, in.FP) || fx::distToBorder(p, in.FP) < 1e-5);
        // The same relaxed bound as in secant mode, -0.0551 for eps = 0.05, here with both lock
        // points as fixed corners.
        EXPECT_GE(fx::containMargin(in.lock[0], in.lock[1], p, in.IP), -1.1 * in.eps - 1e-4);
    }
}

}  // namespace

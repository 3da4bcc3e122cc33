// afsslice end to end: the command line, bad input, the log header, and the
// three modes on the four-component model with a plane through a true point.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "slice_support.h"

using namespace slicetest;

namespace {

// The default inputs of one run; a test changes single fields before write() puts them into the
// folder. The defaults suit modes 1 and 3. The origin in T0inn is no valid start for mode 4, so
// the tests that expect a polygon from that mode set T0inn to T0out first.
struct Inputs {
    Model m = makeModel();
    std::vector<double> plane, T0out, T0inn;
    int s = 4, maxedges = 12, maxfuncalls = 2000;
    int spectra = -1;  // written in place of k when not negative
    std::string boundprec = "1e-3";

    // A plane through the true point of component 1 and the origin.
    explicit Inputs(double offset = 0.1) : m(makeModel(16, 32, offset))
    {
        // Row 0 of T belongs to component 1, and its entries 1 to 3 are the point in space. The
        // third plane coefficient is solved from 0.2 x0 + 0.3 y0 + c z0 = 0, which needs z0 other
        // than 0. The right side 0 puts the origin on the plane as well.
        const double x0 = m.T[0][1], y0 = m.T[0][2], z0 = m.T[0][3];
        plane = {0.2, 0.3, -(0.2 * x0 + 0.3 * y0) / z0, 0.0};
        T0out = {x0, y0, z0};
        T0inn = {0, 0, 0};
    }
    void write(const e2e::WorkFolder &w) const
    {
        std::ostringstream p;
        // The order is fixed: spectra, columns of R, components, maximal edges, maximal function
        // calls, function precision, stopping criterion, boundary precision, tolerance for C,
        // tolerance for A. A negative spectra falls back to m.k, while 0 is written as it stands,
        // so that a test can send an invalid 0.
        p << (spectra < 0 ? m.k : spectra) << " " << m.n << " " << s << "\n"
          << maxedges << " " << maxfuncalls << "\n1e-10 1e-3 " << boundprec << " -1e-12 -1e-12\n";
        w.write("wrap/allgPLA.txt", p.str());
        w.write("wrap/L.txt", text(m.L));
        w.write("wrap/R.txt", text(m.R));
        w.write("wrap/InitTPLA.txt", text(m.T));
        w.write("wrap/PLA.txt", text(plane));
        w.write("wrap/T0out.txt", text(T0out));
        w.write("wrap/T0inn.txt", text(T0inn));
    }
    // First row of A at a point in space.
    std::vector<double> firstRow(const double *P) const
    {
        // Row 0 of A is the row (1, P[0], P[1], P[2]) times R, so every entry is linear in the
        // point. The tests of the bounds rest on the signs of these entries.
        std::vector<double> a(m.n);
        for (int j = 0; j < m.n; ++j)
            a[j] = m.R[0][j] + P[0] * m.R[1][j] + P[1] * m.R[2][j] + P[2] * m.R[3][j];
        return a;
    }
};

using Points = std::vector<std::vector<double>>;

// Rows of three numbers from the given lines.
Points spacePoints(const std::vector<std::string> &lines, std::size_t from, std::size_t to)
{
    // The end index is cut to the number of lines, so a large value such as 1000 means up to the
    // end of the file. A row without exactly three numbers fails the check but is still stored,
    // which keeps the point count equal to the line count.
    Points out;
    for (std::size_t i = from; i < to && i < lines.size(); ++i) {
        std::istringstream s(lines[i]);
        std::vector<double> v;
        double x;
        while (s >> x) v.push_back(x);
        EXPECT_EQ(3u, v.size()) << lines[i];
        out.push_back(v);
    }
    return out;
}

void expectOnPlane(const Points &pts, const std::vector<double> &pl)
{
    // This is the residual of the plane equation, not divided by the length of the normal, so the
    // allowed distance from the plane depends on the scale of the coefficients.
    for (const auto &p : pts) EXPECT_NEAR(pl[3], pl[0] * p[0] + pl[1] * p[1] + pl[2] * p[2], 1e-12);
}

void expectClosed(const Points &pts)
{
    // A failed ASSERT leaves only this helper, and the calling test goes on. The comparison below
    // is exact because the closing line has to repeat the first point digit for digit.
    ASSERT_GE(pts.size(), 2u);
    EXPECT_EQ(pts.front(), pts.back());
}

// Area of the closed polygon in the free coordinates x and y.
double areaXY(const Points &pts)
{
    // Shoelace sum, positive for counter-clockwise order. It has no term from the last point back
    // to the first, so the list must be closed. For the unit square (0,0), (1,0), (1,1), (0,1),
    // (0,0) the terms are 0, 1, 1, 0, giving the area 1.
    double a = 0;
    for (std::size_t i = 0; i + 1 < pts.size(); ++i)
        a += pts[i][0] * pts[i + 1][1] - pts[i + 1][0] * pts[i][1];
    return a / 2;
}

bool insideXY(const Points &pts, double x, double y)
{
    // Even-odd rule with a ray towards +x; the list must be closed here too. For the square from 0
    // to 4 and the point (1, 2), the side x = 4 flips the result and the side x = 0 does not, so
    // the point is inside.
    bool in = false;
    for (std::size_t i = 0; i + 1 < pts.size(); ++i) {
        const auto &a = pts[i], &b = pts[i + 1];
        // The height test comes first because it drops horizontal edges, for which the division
        // would be by 0. Comparing with > at both ends lets a vertex exactly at height y count for
        // just one of two edges that pass through that height.
        if ((a[1] > y) != (b[1] > y) && x < a[0] + (y - a[1]) * (b[0] - a[0]) / (b[1] - a[1])) in = !in;
    }
    return in;
}

// ------------------------------------------------------------ command line, bad input

TEST(SliceProgram, RejectedModesTouchNoFile)
{
    for (const std::vector<std::string> &args :
         {std::vector<std::string>{}, {"2"}, {"0"}, {"-1"}, {"abc"}, {"5"}}) {
        e2e::WorkFolder w;
        // The folder holds a complete set of inputs, so the missing logs and timing record below
        // come from the refused mode and not from absent files.
        Inputs().write(w);
        const auto r = args.empty() ? w.run("afsslice") : w.run("afsslice", {args[0]});
        // A refused mode ends with status 0, unlike bad input, which ends with 1. A caller has to
        // look at the output to notice it.
        EXPECT_EQ(0, r.status);
        EXPECT_EQ("Problem: There is no correct mode.\n", r.output);
        EXPECT_FALSE(w.exists("wrap/Slicecomputation.log"));
        EXPECT_FALSE(w.exists("wrap/timPLA.txt"));
        EXPECT_FALSE(w.exists("wrap/AFScomputation.log"));
    }
}

TEST(SliceProgram, ModeNotationsAndMissingFiles)
{
    // 0x4 and 04 are mode 4: accepted, they then miss their parameter file.
    for (const char *arg : {"0x4", "04", "0x1"}) {
        // The folder stays empty on purpose: the complaint about the parameter file proves that
        // the mode was accepted. It goes to AFScomputation.log, whereas refused parameters are
        // reported in Slicecomputation.log.
        e2e::WorkFolder w;
        const auto r = w.run("afsslice", {arg});
        EXPECT_EQ(1, r.status) << arg;
        EXPECT_EQ("% Warning: There is no file: wrap/allgPLA.txt.\n", w.read("wrap/AFScomputation.log"));
    }
    for (const char *missing : {"wrap/T0out.txt", "wrap/L.txt", "wrap/PLA.txt", "wrap/InitTPLA.txt"}) {
        e2e::WorkFolder w;
        Inputs().write(w);
        std::remove(w.path(missing).c_str());
        const auto r = w.run("afsslice", {"1"});
        EXPECT_EQ(1, r.status) << missing;
        // The whole log is compared, so the run has to stop at the first missing file with one
        // message.
        EXPECT_EQ(std::string("% Warning: There is no file: ") + missing + ".\n",
                  w.read("wrap/AFScomputation.log"));
        EXPECT_FALSE(w.exists("wrap/PunkteOut.txt"));
    }
}

TEST(SliceProgram, ParametersAndPlanesThatAdmitNoRun)
{
    struct Case {
        int s, k;
        const char *boundprec;
        std::vector<double> plane;
        const char *message;
    };
    // A k of -1 keeps the model's number of spectra and an empty plane keeps the default plane, so
    // each case breaks a single input.
    const Case cases[] = {
        {3, -1, "1e-3", {}, "%% Warning: The number of components (3) is not valid, it must be 4."},
        {4, 0, "1e-3", {}, "%% Warning: The number of spectra (0) is not valid."},
        {4, -1, "0", {}, "%% Warning: The boundary precision (0.000000e+00) is not valid."},
        {4,
         -1,
         "1e-3",
         {0, 0, 0, 1},
         "%% Warning: The plane 0.000000e+00x + 0.000000e+00y + "
         "0.000000e+00z = 1.000000e+00 is not valid."},
    };
    for (const auto &c : cases) {
        e2e::WorkFolder w;
        Inputs in;
        in.s = c.s;
        in.spectra = c.k;
        in.boundprec = c.boundprec;
        if (!c.plane.empty()) in.plane = c.plane;
        in.write(w);
        const auto r = w.run("afsslice", {"4"});
        EXPECT_EQ(1, r.status);
        const auto log = w.lines("wrap/Slicecomputation.log");
        // The refusal is the sole line: the log header that starts an accepted run must not have
        // been written yet.
        ASSERT_EQ(1u, log.size());
        EXPECT_EQ(c.message, log[0]);
        EXPECT_FALSE(w.exists("wrap/AFSslice.txt"));
        EXPECT_FALSE(w.exists("wrap/timPLA.txt"));
    }
}

// ------------------------------------------------------------ mode 1

TEST(SliceProgram, OuterBoundLiesOnThePlaneAndOnTheBorderOfTheSlice)
{
    e2e::WorkFolder w;
    Inputs in;
    in.maxedges = 2;  // raised to 3
    in.write(w);
    auto r = w.run("afsslice", {"1"});
    ASSERT_EQ(0, r.status);
    auto log = w.lines("wrap/Slicecomputation.log");
    ASSERT_GT(log.size(), 24u);
    EXPECT_EQ(std::string(47, '%'), log[0]);
    EXPECT_EQ("%    Computation of the AFS, Version: 1.0     %", log[1]);
    EXPECT_EQ(47u, log[2].size());
    EXPECT_EQ("%% mode:           1", log[8]);
    EXPECT_EQ("%% maximal no edges:     3", log[18]);
    char planeLine[200];
    std::snprintf(planeLine, sizeof planeLine, "%%%% plane:  %ex + %ey + %ez = %e", in.plane[0], in.plane[1],
                  in.plane[2], in.plane[3]);
    EXPECT_EQ(planeLine, log[19]);
    EXPECT_EQ("%% planeconfiguration: 0 1 2", log[20]);
    EXPECT_EQ(0u, log[21].find("%% T0out: (8.7"));
    EXPECT_EQ("%% Warning: Value for max edges is set from 2 to 3.", log[22]);
    EXPECT_EQ("%%", log[23]);
    EXPECT_EQ("%% begin computation outer bounds.", log[24]);
    auto pts = spacePoints(w.lines("wrap/PunkteOut.txt"), 0, 100);
    // Three vertices plus the repeated first one. AFScor1.txt has one row per vertex and no
    // closing row, hence 3 there.
    EXPECT_EQ(4u, pts.size());
    EXPECT_EQ(3u, w.lines("wrap/AFScor1.txt").size());
    const auto tim = w.lines("wrap/timPLA.txt");
    ASSERT_EQ(2u, tim.size());
    EXPECT_EQ("1", tim[0]);

    in.maxedges = 24;
    in.write(w);
    r = w.run("afsslice", {"1"});
    ASSERT_EQ(0, r.status);
    pts = spacePoints(w.lines("wrap/PunkteOut.txt"), 0, 100);
    // 24 vertices and the closing point. The folder is the one of the first run, so this also
    // shows that the file is replaced: appending would give 29 lines.
    ASSERT_EQ(25u, pts.size());
    expectClosed(pts);
    expectOnPlane(pts, in.plane);
    // The slice of the outer bound is {a_j >= 0} in the plane (up to the
    // tiny tolerance): every vertex is inside, within a few boundary
    // precisions of its border (the distance to the nearest constraint line
    // in the free coordinates x, y, with z = -(a x + b y) / c).
    const double a = in.plane[0], b = in.plane[1], c = in.plane[2];
    for (const auto &p : pts) {
        double nearest = INFINITY;
        for (int j = 0; j < in.m.n; ++j) {
            const auto &R = in.m.R;
            // With z = -(a x + b y) / c put into a_j, the slopes in x and y are gx and gy.
            // Dividing a_j by their length gives a signed distance, negative outside: a value of
            // 10 with slopes (3, 4) is a distance of 2.
            const double gx = R[1][j] - a / c * R[3][j], gy = R[2][j] - b / c * R[3][j];
            const double aj = R[0][j] + p[0] * R[1][j] + p[1] * R[2][j] + p[2] * R[3][j];
            nearest = std::fmin(nearest, aj / std::hypot(gx, gy));
        }
        EXPECT_GT(nearest, -1e-9);
        // Three times the boundary precision of 1e-3 given in the inputs.
        EXPECT_LT(nearest, 3e-3);
    }
    // The true point of component 1 lies inside.
    EXPECT_TRUE(insideXY(pts, in.T0out[0], in.T0out[1]));
}

TEST(SliceProgram, NegligibleDependentCoefficientGivesTheSliceOfTheZeroOne)
{
    // x + y = d through the true point of component 1, as written exactly and
    // as a front end computing the coefficients in floating point may write it.
    for (const char *mode : {"1", "4"}) {
        const std::vector<std::string> files =
            mode[0] == '1' ? std::vector<std::string>{"wrap/PunkteOut.txt", "wrap/AFScor1.txt"}
                           : std::vector<std::string>{"wrap/AFSslice.txt"};
        std::vector<std::string> results[2];
        for (int tiny = 0; tiny < 2; ++tiny) {
            e2e::WorkFolder w;
            Inputs in;
            // This right side puts T0out on the new plane. The default T0inn, the origin, would
            // not lie on it, so it is replaced too.
            const double d = in.T0out[0] + in.T0out[1];
            in.plane = {1, 1, tiny ? 1e-13 : 0.0, d};
            in.T0inn = in.T0out;
            in.write(w);
            ASSERT_EQ(0, w.run("afsslice", {mode}).status) << mode;
            for (const auto &f : files) results[tiny].push_back(w.read(f));
            const auto log = w.read("wrap/Slicecomputation.log");
            // The last index names the dependent coordinate. With a z coefficient of 0 the plane
            // cannot be solved for z, so x depends on y and z here.
            EXPECT_NE(std::string::npos, log.find("%% planeconfiguration: 1 2 0\n"));
            const std::string warning =
                "%% Warning: The coefficient 1.000000e-13 of z is negligible beside the largest one and is "
                "taken as 0.\n";
            EXPECT_EQ(tiny == 1, log.find(warning) != std::string::npos) << log;
            // The run with 1e-13 needs no geometric check of its own, since its files are compared
            // with those of the exact run after the loop.
            if (tiny) continue;
            // The slice itself: a polygon of points on x + y = d.
            const auto lines = w.lines(files[0]);
            const Points pts = spacePoints(lines, mode[0] == '1' ? 0 : 1, lines.size());
            EXPECT_GT(pts.size(), 4u) << mode;
            expectOnPlane(pts, in.plane);
        }
        // The files must agree character for character, in mode 4 including the number of function
        // calls.
        EXPECT_EQ(results[0], results[1]) << mode;
    }
}

TEST(SliceProgram, UnboundedOuterBoundIsWrittenWithAWarning)
{
    // First row of A: 1 + x + cos(j) y in the plane z = 0, which only grows
    // along +x: the outer bound is a wedge without end.
    e2e::WorkFolder w;
    Inputs in;
    for (int j = 0; j < in.m.n; ++j) {
        in.m.R[0][j] = 1;
        in.m.R[1][j] = 1;
        in.m.R[2][j] = std::cos(j);
        // The z coefficient has no influence on the first row, because z is 0 on the whole plane.
        // At the start (0, 0, 0) every entry is 1, so the start is valid.
        in.m.R[3][j] = 0.5;
    }
    in.plane = {0, 0, 1, 0};
    in.T0out = {0, 0, 0};
    in.write(w);
    // An unbounded region is a warning and not a failure: the status is 0, and the polygon and the
    // timing record are still written.
    ASSERT_EQ(0, w.run("afsslice", {"1"}).status);
    const auto log = w.read("wrap/Slicecomputation.log");
    EXPECT_NE(std::string::npos,
              log.find("%% Warning: The region is not bounded in the plane: the search for the "
                       "initial triangle marched 10000 steps without reaching the border.\n"))
        << log;
    // The triangle stands as the outer bound, with a vertex where the
    // march stopped (10000 steps of 0.05 from the start).
    const Points pts = spacePoints(w.lines("wrap/PunkteOut.txt"), 0, 100);
    ASSERT_EQ(4u, pts.size());
    expectClosed(pts);
    double far = 0;
    for (const auto &p : pts) far = std::fmax(far, p[0]);
    // 10000 steps of 0.05 reach 500; the limit leaves a margin of 1.
    EXPECT_GT(far, 499.0);
    EXPECT_TRUE(w.exists("wrap/timPLA.txt"));
}

// ------------------------------------------------------------ mode 4

TEST(SliceProgram, Mode4PolygonAroundTheTruePoint)
{
    e2e::WorkFolder w;
    Inputs in;
    in.T0inn = in.T0out;  // mode 4 starts from an AFS point
    in.maxedges = 16;
    in.write(w);
    const auto r = w.run("afsslice", {"4"});
    ASSERT_EQ(0, r.status);
    const auto lines = w.lines("wrap/AFSslice.txt");
    ASSERT_GE(lines.size(), 6u);  // at least a closed triangle
    // One record line, up to 16 vertices and the closing point make 18.
    ASSERT_LE(lines.size(), 18u);  // at most maxedges vertices
    int lead = 0, flag = 0, calls = 0;
    ASSERT_EQ(3, std::sscanf(lines[0].c_str(), "%d %d %d", &lead, &flag, &calls));
    EXPECT_EQ(1, lead);
    EXPECT_EQ(1, flag);
    EXPECT_GT(calls, 16);
    // Staying below the limit shows that the run did not end on the call budget, in line with the
    // flag 1.
    EXPECT_LT(calls, in.maxfuncalls);
    const Points pts = spacePoints(lines, 1, lines.size());
    expectClosed(pts);
    expectOnPlane(pts, in.plane);
    EXPECT_GT(areaXY(pts), 0.0);  // counter-clockwise
    EXPECT_TRUE(insideXY(pts, in.T0out[0], in.T0out[1]));
    // Each vertex's first row of A passes the outer-bound test.
    for (const auto &p : pts) {
        const auto A0 = in.firstRow(p.data());
        double lo = A0[0], hi = A0[0];
        for (double v : A0) lo = std::fmin(lo, v), hi = std::fmax(hi, v);
        EXPECT_GT(hi, 0.0);
        // The test is relative to the largest entry, which must be positive for the ratio to make
        // sense. The allowed -1e-12 is the tolerance from the parameter file, and 1e-14 covers the
        // rounding of the printed points.
        EXPECT_GE(lo / hi, -1e-12 - 1e-14);
    }
    const auto log = w.lines("wrap/Slicecomputation.log");
    EXPECT_EQ("% begin computation.", log[23]);
    EXPECT_EQ(0u, log[24].find("%  edges   select"));
}

TEST(SliceProgram, Mode4EndsOnTheFunctionCallLimit)
{
    e2e::WorkFolder w;
    Inputs in;
    in.T0inn = in.T0out;
    in.maxedges = 40;
    in.maxfuncalls = 45;
    in.write(w);
    ASSERT_EQ(0, w.run("afsslice", {"4"}).status);
    const auto lines = w.lines("wrap/AFSslice.txt");
    ASSERT_GE(lines.size(), 5u);
    int lead = 0, flag = 0, calls = 0;
    ASSERT_EQ(3, std::sscanf(lines[0].c_str(), "%d %d %d", &lead, &flag, &calls));
    // The flag -2 marks a run cut off by the limit; the polygon reached so far is still written
    // and closed. The count may pass 45, so the expected warning is built from the count in the
    // file and not from the limit.
    EXPECT_EQ(-2, flag);
    EXPECT_GE(calls, 45);
    const Points pts = spacePoints(lines, 1, lines.size());
    expectClosed(pts);
    char warning[100];
    std::snprintf(warning, sizeof warning, "%% Warning: Maximal number of funcalls (%d) reached.", calls);
    EXPECT_EQ(warning, w.lines("wrap/Slicecomputation.log").back());
}

TEST(SliceProgram, Mode4InvalidStartWritesNoPoints)
{
    e2e::WorkFolder w;
    Inputs in;
    in.T0inn = {0, 0, 0};  // not an AFS point
    in.write(w);
    ASSERT_EQ(0, w.run("afsslice", {"4"}).status);
    const auto lines = w.lines("wrap/AFSslice.txt");
    ASSERT_EQ(1u, lines.size());
    // The flag is 1 here as after a normal run. The refused start shows in the missing points and
    // in the log, not in the flag or the status.
    EXPECT_EQ("1 1 1", lines[0]);
    const auto log = w.lines("wrap/Slicecomputation.log");
    EXPECT_EQ("% Warning: Startvector is not valid. Computation canceled. Info-value: -1.", log.back());
}

// ------------------------------------------------------------ mode 3

TEST(SliceProgram, Mode3SegmentsBetweenTheBounds)
{
    e2e::WorkFolder w;
    Inputs in;
    in.write(w);
    ASSERT_EQ(0, w.run("afsslice", {"3"}).status);
    const Points outer = spacePoints(w.lines("wrap/PunkteOut.txt"), 0, 1000);
    const Points inner = spacePoints(w.lines("wrap/PunkteInn.txt"), 0, 1000);
    expectClosed(outer);
    expectClosed(inner);
    expectOnPlane(outer, in.plane);
    expectOnPlane(inner, in.plane);

    const auto lines = w.lines("wrap/AFSslice.txt");
    ASSERT_GE(lines.size(), 3u);
    // The record has the lines "lead flag nseg", "calls bisections nOut" and "nInn 0 0", then one
    // line "L 0 0" per segment, then the points of the segments one after another. The zeros fill
    // the rows to three numbers.
    int lead, flag, nseg, calls, bis, nOut, nInn, z1, z2;
    ASSERT_EQ(3, std::sscanf(lines[0].c_str(), "%d %d %d", &lead, &flag, &nseg));
    ASSERT_EQ(3, std::sscanf(lines[1].c_str(), "%d %d %d", &calls, &bis, &nOut));
    ASSERT_EQ(3, std::sscanf(lines[2].c_str(), "%d %d %d", &nInn, &z1, &z2));
    EXPECT_EQ(1, lead);
    EXPECT_EQ(1, flag);
    ASSERT_GE(nseg, 1);
    // In this record the counts leave out the closing point, so they are one less than the lines
    // in the point files.
    EXPECT_EQ(static_cast<int>(outer.size()) - 1, nOut);
    EXPECT_EQ(static_cast<int>(inner.size()) - 1, nInn);
    EXPECT_EQ(static_cast<std::size_t>(nOut), w.lines("wrap/AFScor1.txt").size());
    EXPECT_EQ(static_cast<std::size_t>(nInn), w.lines("wrap/AFScor2.txt").size());
    std::size_t at = 3 + static_cast<std::size_t>(nseg), total = 0;
    std::vector<int> counts;
    for (int g = 0; g < nseg; ++g) {
        int L, a, b;
        ASSERT_EQ(3, std::sscanf(lines[3 + g].c_str(), "%d %d %d", &L, &a, &b));
        // L counts the first crossing twice, at the start and at the end. Two crossings with no
        // vertex between them therefore give the smallest value, 3.
        EXPECT_GE(L, 3);
        counts.push_back(L);
        total += static_cast<std::size_t>(L);
    }
    // No line may be left over. Two segments with L = 9 and 5 start their points at index 5 and
    // make 19 lines.
    ASSERT_EQ(at + total, lines.size());
    for (int L : counts) {
        const Points seg = spacePoints(lines, at, at + static_cast<std::size_t>(L));
        expectClosed(seg);
        expectOnPlane(seg, in.plane);
        at += static_cast<std::size_t>(L);
    }
    // The true point of component 1 lies in one of the pieces.
    at = 3 + static_cast<std::size_t>(nseg);
    int containing = 0;
    for (int L : counts) {
        const Points seg = spacePoints(lines, at, at + static_cast<std::size_t>(L));
        containing += insideXY(seg, in.T0out[0], in.T0out[1]) ? 1 : 0;
        at += static_cast<std::size_t>(L);
    }
    // Exactly one: a second hit would mean that pieces overlap at this point.
    EXPECT_EQ(1, containing);
}

TEST(SliceProgram, Mode3RunFlagOnTheFunctionCallLimit)
{
    // One budget for both runs: the outer run uses part of it, the inner run
    // ends on it.
    e2e::WorkFolder w;
    Inputs in;
    in.maxedges = 30;
    in.maxfuncalls = 120;
    in.write(w);
    ASSERT_EQ(0, w.run("afsslice", {"3"}).status);
    const auto lines = w.lines("wrap/AFSslice.txt");
    ASSERT_FALSE(lines.empty());
    int lead = 0, flag = 0;
    // Just the first two numbers are read, because a record without segments has no third one on
    // this line.
    ASSERT_EQ(2, std::sscanf(lines[0].c_str(), "%d %d", &lead, &flag));
    EXPECT_EQ(1, lead);
    EXPECT_EQ(-2, flag);
    const std::string log = w.read("wrap/Slicecomputation.log");
    const std::size_t inner = log.find("%% begin computation inner bounds.");
    ASSERT_NE(std::string::npos, inner);
    // The search starts at the inner header, so a warning from the outer run cannot satisfy it.
    EXPECT_NE(std::string::npos, log.find("%% Warning: Maximal number of funcalls (", inner));
}

TEST(SliceProgram, Mode3RingGivesTheCode1Record)
{
    // With 0.5 added to C and A the inner bound lies inside the outer one.
    e2e::WorkFolder w;
    Inputs in(0.5);
    in.write(w);
    ASSERT_EQ(0, w.run("afsslice", {"3"}).status);
    const auto lines = w.lines("wrap/AFSslice.txt");
    ASSERT_GE(lines.size(), 5u);
    EXPECT_EQ("1 1", lines[0]);
    EXPECT_EQ("1 0", lines[1]);
    EXPECT_EQ("0 0", lines[2]);
    int nOut = 0, nInn = 0;
    ASSERT_EQ(2, std::sscanf(lines[4].c_str(), "%d %d", &nOut, &nInn));
    // Unlike in the segment record, the counts here include the closing point and equal the line
    // counts of the files.
    EXPECT_EQ(w.lines("wrap/PunkteOut.txt").size(), static_cast<std::size_t>(nOut));
    EXPECT_EQ(w.lines("wrap/PunkteInn.txt").size(), static_cast<std::size_t>(nInn));
    ASSERT_EQ(5u + nOut + nInn, lines.size());
    std::istringstream row(lines[5]);
    double x, y, extra;
    EXPECT_TRUE(row >> x >> y);
    EXPECT_FALSE(row >> extra);  // free coordinates, two values
    EXPECT_EQ("%% Warning: There are no intersections between inner- and outer-bounds.",
              w.lines("wrap/Slicecomputation.log").back());
}

}  // namespace

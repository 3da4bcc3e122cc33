// The result writers on values that are not finite numbers: the run ends
// with status 1 and the warning naming the file, and no file is left at that
// path, not even the one an earlier run left there. Large finite values are
// written as they are.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>

#include "BoundModes.h"
#include "LockCommon.h"
#include "bad_input_rows.h"
#include "polygon_fixtures.h"

namespace {

const programFiles testFiles = {"wrap/allg.txt", "wrap/AFScomputation.log", "%", "wrap/AFS.txt"};

// Rows of distinct finite values (row i, column j: 1 + i + j / 10).
Matrix filled(int rows, int cols)
{
    Matrix M = isMatrix(rows, cols);
    for (int i = 0; i < rows; ++i)
        for (int j = 0; j < cols; ++j) M[i][j] = 1 + i + j / 10.0;
    return M;
}

// Storage of the cases: polygons of 4 vertices (5 rows with the closing
// one), 8 crossings with their edges, step values. Every crossing pair lies
// on one inner and one outer edge, so that each piece is its two crossings.
struct writerData {
    Matrix outer = filled(5, 2), inner = filled(5, 2), crossings = filled(8, 2), unknowns = filled(5, 4);
    Vector steps = isVector(5);
    VectorInt innerEdges = isVectorInt(8), outerEdges = isVectorInt(8);
    writerData()
    {
        for (int i = 0; i < 8; ++i) innerEdges[i] = outerEdges[i] = i / 2;
    }
    ~writerData()
    {
        clearMatrix(outer, 5);
        clearMatrix(inner, 5);
        clearMatrix(crossings, 8);
        clearMatrix(unknowns, 5);
        std::free(steps);
        std::free(innerEdges);
        std::free(outerEdges);
    }
};

}  // namespace

TEST(FiniteResults, WritersRefuseAValueThatIsNotFinite)
{
    using Write = std::function<void(writerData &)>;
    const struct {
        const char *what;
        std::string file;
        Write spoil;  // puts the value that is not finite in place
        Write write;
    } cases[] = {
        {"unknowns", "wrap/AFScor1.txt", [](writerData &d) { d.unknowns[2][3] = NAN; },
         [](writerData &d) { writeUnknownsFile("wrap/AFScor1.txt", d.unknowns, 4); }},
        {"outer points", "wrap/PunkteOut.txt", [](writerData &d) { d.outer[4][0] = INFINITY; },
         [](writerData &d) { PRINTER(d.outer, 4, d.steps, 10, 2, 1); }},
        {"inner step values", "wrap/GewinnInn.txt", [](writerData &d) { d.steps[4] = NAN; },
         [](writerData &d) { PRINTER(d.inner, 4, d.steps, 10, 2, 2); }},
        {"the ring", "wrap/AFS.txt", [](writerData &d) { d.inner[1][1] = -INFINITY; },
         [](writerData &d) {
             PRINTDREI(4, 4, d.innerEdges, d.outerEdges, d.crossings, d.outer, d.inner, 10, 2, 0, 1, 1,
                       testFiles);
         }},
        {"three pieces", "wrap/AFS.txt", [](writerData &d) { d.crossings[3][1] = NAN; },
         [](writerData &d) {
             PRINTDREI(4, 4, d.innerEdges, d.outerEdges, d.crossings, d.outer, d.inner, 10, 2, 1, 1, 1,
                       testFiles);
         }},
        {"four pieces", "wrap/AFS.txt", [](writerData &d) { d.crossings[7][0] = INFINITY; },
         [](writerData &d) {
             PRINTNSEG(4, 4, d.innerEdges, d.outerEdges, d.crossings, d.outer, d.inner, 10, 2, 1, 1, 4,
                       testFiles);
         }},
        {"lock record", "wrap/AFSLock1.txt", [](writerData &d) { d.inner[2][1] = NAN; },
         [](writerData &d) {
             const int head[6] = {1, 1, 5, 5, 10, 2};
             const Matrix polygons[2] = {d.outer, d.inner};
             const int points[2] = {5, 5};
             lock_detail::writeLockRecord("wrap/AFSLock1.txt", head, 3, polygons, points, 2);
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        e2e::InFolder in;
        writerData d;
        c.write(d);  // finite values: the file is written
        ASSERT_TRUE(in.exists(c.file));
        EXPECT_FALSE(in.exists("wrap/AFScomputation.log"));
        c.spoil(d);
        EXPECT_EXIT(c.write(d), ::testing::ExitedWithCode(1), "");
        EXPECT_FALSE(in.exists(c.file));
        EXPECT_EQ(badrows::resultNotFinite(c.file), in.read("wrap/AFScomputation.log"));
    }
}

TEST(FiniteResults, LargeFiniteValuesAreWrittenAsTheyAre)
{
    e2e::InFolder in;
    writerData d;
    d.outer[1][0] = DBL_MAX;
    d.outer[2][1] = -DBL_MAX;
    d.outer[3][0] = DBL_TRUE_MIN;
    PRINTER(d.outer, 4, d.steps, 10, 2, 1);
    const auto lines = in.lines("wrap/PunkteOut.txt");
    ASSERT_EQ(5u, lines.size());
    EXPECT_EQ("1.797693134862316e+308 2.100000000000000e+00", lines[1]);
    EXPECT_EQ("3.000000000000000e+00 -1.797693134862316e+308", lines[2]);
    EXPECT_EQ("4.940656458412465e-324 4.100000000000000e+00", lines[3]);
    EXPECT_FALSE(in.exists("wrap/AFScomputation.log"));
}

// The slice's results on values that are not finite numbers: points in
// space whose dependent coordinate is not finite, a segment record and the
// unknowns files refuse them (status 1, the warning naming the file, no
// file left); what a file does not hold is not checked.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "SliceBounds.h"
#include "bad_input_rows.h"
#include "slice_support.h"

using namespace slicetest;

using badrows::resultNotFinite;

TEST(SliceFiniteResults, TheDependentCoordinateMustBeFiniteToo)
{
    // x + y + z = 0: z = -(x + y) overflows although x and y are finite.
    const double plane[4] = {1, 1, 1, 0};
    int cfg[3];
    ASSERT_EQ(1, afsslice::planeConfiguration(plane, cfg));
    ASSERT_EQ(2, cfg[2]);
    Matrix P = isMatrix(3, 2);
    P[0][0] = P[0][1] = 8e307;
    P[1][0] = -1e300;
    P[2][0] = P[2][1] = 9e307;
    EXPECT_TRUE(afsslice::finiteSpaceRows(P, 1, cfg, plane));
    EXPECT_FALSE(afsslice::finiteSpaceRows(P, 2, cfg, plane));
    EXPECT_TRUE(afsslice::finiteSpaceRows(P, -1, cfg, plane));  // no rows
    clearMatrix(P, 3);
}

TEST(SliceFiniteResults, SegmentRecordRefusesAPointThatIsNotFinite)
{
    InFolder here;
    Matrix outer = isMatrix(5, 3), inner = isMatrix(5, 3), cross = isMatrix(2, 3);
    VectorInt oe = isVectorInt(2), ie = isVectorInt(2);
    // One segment: crossings on outer edges 2 and 0, inner edges 0 and 1: it
    // visits inner vertex 1 and outer vertices 1 and 2.
    oe[0] = 2;
    ie[1] = 1;
    here.write("wrap/AFSslice.txt", "earlier\n");
    inner[2][2] = NAN;  // not visited
    afsslice::PRINTNSEG(4, 4, ie, oe, cross, outer, inner, 1, 2, 1, 1, 1);
    EXPECT_EQ(4u + 6u, here.lines("wrap/AFSslice.txt").size());
    outer[2][1] = INFINITY;
    EXPECT_EXIT(afsslice::PRINTNSEG(4, 4, ie, oe, cross, outer, inner, 1, 2, 1, 1, 1),
                ::testing::ExitedWithCode(1), "");
    EXPECT_FALSE(here.exists("wrap/AFSslice.txt"));
    EXPECT_EQ(resultNotFinite("wrap/AFSslice.txt"), here.read("wrap/AFScomputation.log"));
    clearMatrix(outer, 5);
    clearMatrix(inner, 5);
    clearMatrix(cross, 2);
    std::free(oe);
    std::free(ie);
}

TEST(SliceFiniteResults, UnknownsFilesCheckTheUnknownsTheyHold)
{
    InFolder here;
    // Nine unknowns per vertex, of which the file holds the first four.
    Matrix U = isMatrix(4, afsslice::kUnknowns);
    U[1][6] = NAN;
    writeUnknownsFile("wrap/AFScor1.txt", U, 3);
    EXPECT_EQ(3u, here.lines("wrap/AFScor1.txt").size());
    U[3][0] = NAN;  // behind the rows written
    writeUnknownsFile("wrap/AFScor1.txt", U, 3);
    U[2][3] = -INFINITY;
    EXPECT_EXIT(writeUnknownsFile("wrap/AFScor1.txt", U, 3), ::testing::ExitedWithCode(1), "");
    EXPECT_FALSE(here.exists("wrap/AFScor1.txt"));
    EXPECT_EQ(resultNotFinite("wrap/AFScor1.txt"), here.read("wrap/AFScomputation.log"));
    clearMatrix(U, 4);
}

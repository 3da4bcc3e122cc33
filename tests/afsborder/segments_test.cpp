// Joining and cleaning of boundary pieces, and the integer reader, run in a
// temporary working folder (they rewrite files in subfcnsBKP/wrap/).
#include <gtest/gtest.h>

#include <string>

#include "e2e.h"
#include "geometry_fixtures.h"
#include "getMatrixI.h"
#include "segments.h"

using fx::Mat;
using fx::Poly;

namespace {

// Fixture that gives each test a newly built working folder. The code under test opens its files
// by paths relative to the current directory, so put() and file() use the same "subfcnsBKP/wrap/"
// prefix. The aliases further down reuse this class under one suite name per function.
class InWorkFolder : public ::testing::Test {
protected:
    e2e::InFolder w{"subfcnsBKP/wrap"};
    std::string file(const char *name) const { return w.read(std::string("subfcnsBKP/wrap/") + name); }
    void put(const char *name, const std::string &s) const
    {
        w.write(std::string("subfcnsBKP/wrap/") + name, s);
    }
};

// Owns an integer matrix of two columns built from pairs. It keeps the row count because
// clearMatrixInt needs it again on release.
struct Counts {
    MatrixInt m;
    int rows;
    explicit Counts(std::initializer_list<std::pair<int, int>> rowsIn) : rows(static_cast<int>(rowsIn.size()))
    {
        m = isMatrixInt(rows, 2);
        int i = 0;
        for (auto r : rowsIn) {
            m[i][0] = r.first;
            m[i][1] = r.second;
            ++i;
        }
    }
    ~Counts() { clearMatrixInt(m, rows); }
};

using DefineSegments = InWorkFolder;

TEST_F(DefineSegments, PiecesWhoseEndsMeetBecomeOne)
{
    put("AFS.txt", "untouched\n");
    Mat B(Poly{{1, 0}, {1, 1}, {1.0005, 1}, {0.5, 2}});
    Mat A(Poly{{3, 0}, {3, 1}, {0, 3}, {2, 2}});  // second arc not in angle order
    Mat H(Poly(8, {0, 0}));
    // Two hit rows for each of the four inner points, hence eight. Their values play no part in
    // this test.
    Counts C{{2, 2}, {4, 4}};
    // The counts are running totals, not sizes: {2, 2}, {4, 4} means piece 0 holds rows 0 and 1 of
    // B and of A, and piece 1 holds rows 2 and 3.
    Counts He{{0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}};
    int ncomp = 2;
    define_segments(B, 4, A, 4, C.m, &ncomp, H, He.m);
    EXPECT_EQ(ncomp, 1);
    EXPECT_EQ(file("AFScomp.txt"), "4 4\n");
    // Piece 0 ends at (1, 1) and piece 1 starts at (1.0005, 1), a gap of 0.0005, so they join. The
    // outer points come out by angle: (2, 2) at 45 degrees precedes (0, 3) at 90.
    EXPECT_EQ(file("AFSout.txt"),
              "3.000000 0.000000\n3.000000 1.000000\n2.000000 2.000000\n0.000000 3.000000\n");
    // The joined inner points were already in sequence, so their file must not be written.
    EXPECT_EQ(file("AFS.txt"), "untouched\n");
}

TEST_F(DefineSegments, SeparatePiecesLeaveAllFiles)
{
    for (const char *f : {"AFS.txt", "AFSout.txt", "AFScomp.txt", "border_epsC.txt"}) put(f, "x\n");
    Mat B(Poly{{1, 0}, {1, 1}, {-1, 0}, {-1, -1}});
    Mat A(Poly{{3, 0}, {3, 1}, {-3, 0}, {-3, -1}});
    Mat H(Poly(8, {0, 0}));
    Counts C{{2, 2}, {4, 4}};
    Counts He{{0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}};
    int ncomp = 2;
    define_segments(B, 4, A, 4, C.m, &ncomp, H, He.m);
    EXPECT_EQ(ncomp, 2);
    // Both gaps between the pieces, (1, 1) to (-1, 0) and (-1, -1) to (1, 0), are about 2.2.
    // Nothing joins, and the placeholder text would be lost if any file were rewritten.
    for (const char *f : {"AFS.txt", "AFSout.txt", "AFScomp.txt", "border_epsC.txt"})
        EXPECT_EQ(file(f), "x\n") << f;
}

TEST_F(DefineSegments, LastPieceJoinsTheFirstByRotation)
{
    Mat B(Poly{{0, 1}, {-1, 0}, {1, 0}, {0.0003, 1}});
    Mat A(Poly{{0, 3}, {-3, 0}, {0.1, 3}, {3, 0}});
    Poly hits;
    // Each hit row carries its own index as x, so the output shows where every row came from.
    for (int i = 0; i < 8; ++i) hits.push_back({double(i), 0});
    Mat H(hits);
    Counts C{{2, 2}, {4, 4}};
    Counts He{{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}, {6, 0}, {7, 0}};
    int ncomp = 2;
    define_segments(B, 4, A, 4, C.m, &ncomp, H, He.m);
    EXPECT_EQ(ncomp, 1);
    EXPECT_EQ(file("AFScomp.txt"), "4 4\n");
    // The end of piece 1, (0.0003, 1), meets the start of piece 0, (0, 1), while the other gap is
    // 2 wide. Piece 1 therefore has to move in front for the joined points to run on without a
    // break.
    EXPECT_EQ(file("AFS.txt"),
              "1.000000 0.000000\n0.000300 1.000000\n0.000000 1.000000\n-1.000000 0.000000\n");
    EXPECT_EQ(file("AFSout.txt"),
              "3.000000 0.000000\n0.100000 3.000000\n0.000000 3.000000\n-3.000000 0.000000\n");
    // hit rows of piece 0 (rows 0..3) moved behind those of piece 1, one point per line
    EXPECT_EQ(file("border_epsC.txt"),
              "4.000000 0.000000\n5.000000 0.000000\n6.000000 0.000000\n7.000000 0.000000\n"
              "0.000000 0.000000\n1.000000 0.000000\n2.000000 0.000000\n3.000000 0.000000\n");
    // The edge indices must take the same rotation as the hits: old row 4 is now first and old row
    // 3 last.
    EXPECT_EQ(He.m[0][0], 4);
    EXPECT_EQ(He.m[7][0], 3);
}

using Clearborder = InWorkFolder;

TEST_F(Clearborder, RemovesNeighboursInsideATriangle)
{
    put("border_epsC.txt", "old\n");
    // point 1 lies on the side of point 0's triangle between its hits
    Mat B(Poly{{0, 0}, {0, 2}, {3, 3}, {5, 5}});
    Mat H(Poly{{-1, 2}, {1, 2}, {10, 10}, {11, 10}, {3, 4}, {4, 3}, {5, 6}, {6, 5}});
    // Running totals again: points 0 to 2 form the first piece and point 3 the second. Point i
    // owns hit rows 2i and 2i + 1.
    Counts C{{3, 4}, {4, 6}};
    int nAFS = 4;
    clearborder(C.m, 2, B, &nAFS, H);
    EXPECT_EQ(nAFS, 3);
    EXPECT_EQ(file("AFS.txt"), "0.000000 0.000000\n3.000000 3.000000\n5.000000 5.000000\n");
    // Removing point 1 lowers the inner totals of its own piece and of the later one, from 3 and 4
    // to 2 and 3.
    EXPECT_EQ(file("AFScomp.txt"), "2 4\n3 6\n");  // arc counts unchanged
    EXPECT_EQ(file("border_epsC.txt"), "");
    // hit rows moved with their points
    EXPECT_EQ(H.m[2][0], 3);
    EXPECT_EQ(H.m[3][1], 3);
}

using Sortborder = InWorkFolder;

TEST_F(Sortborder, NoCentreAndCyclicOrder)
{
    put("AFS.txt", "x\n");
    Mat B(Poly{{0, 1}, {1, 0}, {-1, 0}});
    Mat H(Poly(6, {0, 0}));
    Counts C{{3, 0}};
    Mat centres(Poly{{0, 0}, {0, 0}, {0, 0}, {0, 0}});
    VectorInt flags = isVectorInt(4);
    // A nonzero flag rules a centre out. With all four set there is no centre to sort around, so
    // only the message appears and AFS.txt stays as it was.
    for (int i = 0; i < 4; ++i) flags[i] = 1;
    testing::internal::CaptureStdout();
    sortborder(C.m, 1, B, H, 3, centres, flags);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "no feasible point in INNPOL found\n");
    EXPECT_EQ(file("AFS.txt"), "x\n");

    // Clearing one flag is enough: the points are then sorted by angle around centre 2, the
    // origin, giving 0, 90 and 180 degrees.
    flags[2] = 0;
    sortborder(C.m, 1, B, H, 3, centres, flags);
    EXPECT_EQ(file("AFS.txt"), "1.000000 0.000000\n0.000000 1.000000\n-1.000000 0.000000\n");
    std::free(flags);
}

using GetMatrixI = InWorkFolder;

TEST_F(GetMatrixI, ReadsWithPercentI)
{
    put("m.txt", "010 0x10\n-3 7 99\n");
    MatrixInt M = isMatrixInt(2, 2);
    getMatrixI("subfcnsBKP/wrap/m.txt", 2, 2, M);
    EXPECT_EQ(M[0][0], 8);  // octal
    EXPECT_EQ(M[0][1], 16);  // hexadecimal
    EXPECT_EQ(M[1][0], -3);
    EXPECT_EQ(M[1][1], 7);

    // The x stops the conversion after the first number. The entries checked after it must be 0,
    // and the 6 behind it must not slip into the next place.
    put("short.txt", "5 x 6\n");
    MatrixInt S = isMatrixInt(2, 2);
    getMatrixI("subfcnsBKP/wrap/short.txt", 2, 2, S);
    EXPECT_EQ(S[0][0], 5);
    EXPECT_EQ(S[0][1], 0);
    EXPECT_EQ(S[1][1], 0);
    clearMatrixInt(M, 2);
    clearMatrixInt(S, 2);
}

// The exit happens in a child process, so the test run itself goes on. With no rows to fill, the
// null matrix is acceptable and the failure can come only from opening the file.
TEST_F(GetMatrixI, MissingFileEndsTheProgramEvenForNoRows)
{
    EXPECT_EXIT(getMatrixI("subfcnsBKP/wrap/none.txt", 0, 2, nullptr), ::testing::ExitedWithCode(1), "");
}

}  // namespace

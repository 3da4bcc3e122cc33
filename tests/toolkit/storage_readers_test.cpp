// Storage creators, text readers, printers and the missing-file warning.
#include <gtest/gtest.h>

#include "e2e.h"
#include "mathtools.h"

#include <climits>
#include <cmath>
#include <string>
#include <vector>

// Exercises the toolkit's storage creators, text readers and printers through what a caller can
// observe: returned buffers, log text, exit status and captured standard output. The reader tests
// write a small text file into a working folder, read it back by path into storage from the
// creators, and compare the entries. The missing-file tests run the reader in a child process,
// because the reader ends its process; the log that child leaves on disk is then read by the
// parent.
void callToolkitPause();  // pause_unit.cpp (kept apart from <unistd.h>)

namespace {

TEST(Storage, CreatorsAreZeroFilledAndClearersZeroInPlace)
{
    // Unequal dimensions, so that swapped row and column counts would show up.
    Matrix M = isMatrix(3, 4);
    ASSERT_NE(M, nullptr);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 4; ++j) {
            EXPECT_EQ(M[i][j], 0.0);
            // Each entry gets a distinct nonzero mark, from 1 at (0,0) to 33 at (2,3), so a
            // wrongly cleared or moved entry is noticed.
            M[i][j] = i + 10.0 * j + 1;
        }
    // Keeps the row pointer to prove that clearMat writes zeros into the existing row and does not
    // replace it.
    double *row1 = M[1];
    clearMat(2, 3, M);  // only the leading 2 x 3 block
    EXPECT_EQ(M[1], row1);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 4; ++j)
            EXPECT_EQ(M[i][j], (i < 2 && j < 3) ? 0.0 : i + 10.0 * j + 1) << i << "," << j;
    clearMatrix(M, 3);

    MatrixInt K = isMatrixInt(2, 5);
    ASSERT_NE(K, nullptr);
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 5; ++j) EXPECT_EQ(K[i][j], 0);
    clearMatrixInt(K, 2);

    for (int n : {1, 7, 1000}) {
        Vector v = isVector(n);
        VectorInt w = isVectorInt(n);
        ASSERT_NE(v, nullptr);
        ASSERT_NE(w, nullptr);
        for (int i = 0; i < n; ++i) {
            EXPECT_EQ(v[i], 0.0);
            EXPECT_EQ(w[i], 0);
            v[i] = 3.0;
        }
        // Clears all but the last entry, whose 3.0 then reveals a write one past the count. For n
        // = 1 the count is already zero.
        clearVek(n - 1, v);
        for (int i = 0; i < n - 1; ++i) EXPECT_EQ(v[i], 0.0);
        EXPECT_EQ(v[n - 1], 3.0);
        clearVek(0, v);
        EXPECT_EQ(v[n - 1], 3.0);
        free(v);
        free(w);
    }
}

// An empty shape must still give a non-null pointer, so callers can keep treating null as failure
// and release the result as usual.
TEST(Storage, EmptySizesGiveReleasableStorage)
{
    Matrix M = isMatrix(0, 5);
    ASSERT_NE(M, nullptr);
    clearMatrix(M, 0);
    Matrix Z = isMatrix(2, 0);
    ASSERT_NE(Z, nullptr);
    clearMatrix(Z, 2);
    Vector v = isVector(0);
    ASSERT_NE(v, nullptr);
    free(v);
}

// ------------------------------------------------------------------ readers

class Readers : public ::testing::Test {
protected:
    e2e::WorkFolder w;
    // Every call overwrites the same file, so a returned path stands for the content of the latest
    // call only.
    std::string file(const std::string &content)
    {
        w.write("wrap/in.txt", content);
        return w.path("wrap/in.txt");
    }
};

TEST_F(Readers, MatrixTakesValuesRowMajorIgnoringLineStructure)
{
    const std::string p = file("1 2 3\n4\t5   6\n");
    struct Case {
        int rows, cols;
        std::vector<double> expect;
    };
    // The same six numbers fill different shapes in reading order: entry (1,0) is 4 in the 2 x 3
    // case and 3 in the 3 x 2 case.
    const Case cases[] = {
        {2, 3, {1, 2, 3, 4, 5, 6}},
        {3, 2, {1, 2, 3, 4, 5, 6}},
        {1, 4, {1, 2, 3, 4}},
        {3, 3, {1, 2, 3, 4, 5, 6, -1, -1, -1}},  // short file: the rest keeps its value
    };
    for (const Case &c : cases) {
        Matrix M = isMatrix(c.rows, c.cols);
        // Replaces the creator's zeros by -1, so that an entry the reader never touched differs
        // from one it set to zero.
        for (int i = 0; i < c.rows; ++i)
            for (int j = 0; j < c.cols; ++j) M[i][j] = -1;
        getMatrix(p.c_str(), c.rows, c.cols, M);
        for (int i = 0; i < c.rows; ++i)
            for (int j = 0; j < c.cols; ++j)
                EXPECT_EQ(M[i][j], c.expect[i * c.cols + j]) << c.rows << "x" << c.cols;
        clearMatrix(M, c.rows);
    }
}

TEST_F(Readers, VectorReadsWithFormattedInputRules)
{
    struct Case {
        const char *content;
        int n;
        std::vector<double> expect;
    };
    // The vectors start zero-filled, so an expected 0 after a failed read does not tell whether
    // the reader wrote it. Exponents, a leading plus sign and hexadecimal 0x10 = 16 are accepted.
    const Case cases[] = {
        {"7.5 8.25", 4, {7.5, 8.25, 0, 0}},
        {"1 x 3", 3, {1, 0, 0}},  // a bad token stops every later read
        {"1,5 2", 3, {1, 0, 0}},  // leading number, then the rest fails
        {"-2.5e-3\n+4E2 0x10 ", 3, {-2.5e-3, 400, 16}},
        {"inf -inf", 2, {INFINITY, -INFINITY}},
        {"", 2, {0, 0}},
    };
    for (const Case &c : cases) {
        Vector v = isVector(c.n);
        // The temporary string returned by file lives until the end of this statement, which keeps
        // the c_str pointer valid during the read.
        getVector(file(c.content).c_str(), c.n, v);
        for (int i = 0; i < c.n; ++i) EXPECT_EQ(v[i], c.expect[i]) << '"' << c.content << '"' << i;
        free(v);
    }
    // Tested apart from the table because NaN compares unequal to itself, so EXPECT_EQ could not
    // succeed.
    Vector v = isVector(1);
    getVector(file("nan").c_str(), 1, v);
    EXPECT_TRUE(std::isnan(v[0]));
    free(v);
}

TEST_F(Readers, IntegerVectorReadsDecimalIntegers)
{
    struct Case {
        const char *content;
        int n;
        std::vector<int> expect;
    };
    // In "4.0 9" the integer read takes 4 and stops at the point; the point then blocks the
    // following reads, so 9 is never reached.
    const Case cases[] = {
        {"4 9 12", 3, {4, 9, 12}}, {"4.0 9", 3, {4, 0, 0}},     {"-3\n+8", 2, {-3, 8}},
        {"5", 3, {5, 0, 0}},       {"08 0x1A 5", 3, {8, 0, 0}},  // decimal only: 08 is 8; 0x1A yields 0 and stops at x
    };
    for (const Case &c : cases) {
        VectorInt v = isVectorInt(c.n);
        getVectorI(file(c.content).c_str(), c.n, v);
        for (int i = 0; i < c.n; ++i) EXPECT_EQ(v[i], c.expect[i]) << '"' << c.content << '"' << i;
        free(v);
    }
}

TEST_F(Readers, ZeroCountReadsNothing)
{
    const std::string p = file("1 2 3");
    Matrix M = isMatrix(1, 1);
    // A nonzero mark shows that neither a zero row count nor a zero column count lets a value from
    // the file through.
    M[0][0] = 9;
    getMatrix(p.c_str(), 0, 1, M);
    getMatrix(p.c_str(), 1, 0, M);
    EXPECT_EQ(M[0][0], 9);
    clearMatrix(M, 1);
}

// The missing-file warning ends the process: run the reader in a death-test
// child inside a working folder and inspect the log afterwards.
class MissingFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        // "fast" style: the child is forked at the statement, so it works in
        // the folder the parent prepared.
        GTEST_FLAG_SET(death_test_style, "fast");
    }
};

TEST_F(MissingFile, AppendsOneWarningLineAndExitsWithStatusOne)
{
    e2e::InFolder w;
    w.write("wrap/AFScomputation.log", "% header line\n% second line\n");
    Vector v = isVector(3);
    Matrix M = isMatrix(2, 2);
    VectorInt k = isVectorInt(2);
    // The child's memory changes are lost to the parent, but its line in the log file stays. The
    // empty pattern accepts any standard error output.
    EXPECT_EXIT(getMatrix("wrap/R.txt", 2, 2, M), ::testing::ExitedWithCode(1), "");
    EXPECT_EQ(w.read("wrap/AFScomputation.log"),
              "% header line\n% second line\n% Warning: There is no file: wrap/R.txt.\n");
    EXPECT_EXIT(getVector("wrap/L.txt", 3, v), ::testing::ExitedWithCode(1), "");
    // The path must appear in the log exactly as passed, with its ".." and its space kept.
    EXPECT_EXIT(getVectorI("wrap/../wrap/x y.txt", 2, k), ::testing::ExitedWithCode(1), "");
    // a zero count still needs the file
    EXPECT_EXIT(getVector("wrap/none.txt", 0, v), ::testing::ExitedWithCode(1), "");
    // The earlier lines must survive each further run, in order, which shows that the log is
    // appended to and not rewritten.
    EXPECT_EQ(w.read("wrap/AFScomputation.log"), "% header line\n% second line\n"
                                                 "% Warning: There is no file: wrap/R.txt.\n"
                                                 "% Warning: There is no file: wrap/L.txt.\n"
                                                 "% Warning: There is no file: wrap/../wrap/x y.txt.\n"
                                                 "% Warning: There is no file: wrap/none.txt.\n");
    free(v);
    free(k);
    clearMatrix(M, 2);
}

TEST_F(MissingFile, NoWrapFolderExitsWithStatusOneAndSaysSoOnStandardError)
{
    // The empty argument gives a working folder without wrap, the situation in which the log has
    // nowhere to go.
    e2e::InFolder w("");
    Vector v = isVector(1);
    // the log cannot be opened: the warning goes to standard error instead
    EXPECT_EXIT({ getVector("wrap/R.txt", 1, v); }, ::testing::ExitedWithCode(1),
                "The run log wrap/AFScomputation.log cannot be written\\.\n"
                "% Warning: There is no file: wrap/R.txt\\.");
    // The reader must not create the folder in its attempt to log.
    EXPECT_FALSE(w.exists("wrap"));
    free(v);
}

// ------------------------------------------------------------------ printers

TEST(Printers, FormatsAndEmptyShapes)
{
    Matrix M = isMatrix(2, 2);
    M[0][0] = 1.5;
    M[0][1] = -2;
    M[1][0] = 1.0 / 3;
    M[1][1] = 100;
    Vector v = isVector(2);
    v[0] = 0.125;
    v[1] = -7;

    // Each capture has to be fetched before the next one starts, since googletest allows one
    // standard output capture at a time.
    testing::internal::CaptureStdout();
    Matout(2, 2, M);
    // Entries take eight characters with four decimals, then a space; 100.0000 fills its field
    // completely. A blank line closes the matrix.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "  1.5000  -2.0000 \n  0.3333 100.0000 \n\n");
    testing::internal::CaptureStdout();
    // Asks for one row of the 2 x 2 matrix, so the second row must not appear.
    Matoutlong(1, 2, M);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "  1.500000000000  -2.000000000000 \n\n");
    testing::internal::CaptureStdout();
    Vekout(2, v);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "  0.1250\n -7.0000\n\n");
    testing::internal::CaptureStdout();
    Vekout(0, v);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "\n");
    testing::internal::CaptureStdout();
    Matout(2, 0, M);
    // Two empty rows give two line ends, and the closing blank line gives the third.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "\n\n\n");
    testing::internal::CaptureStdout();
    callToolkitPause();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    clearMatrix(M, 2);
    free(v);
}

}  // namespace

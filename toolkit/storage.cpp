// Creation and release of the toolkit's storage types.
#include "mathtools.h"

#include <cstdlib>

// Builds vectors as one zeroed block and matrices as an array of pointers to separately allocated
// rows, so a matrix goes back through clearMatrix or clearMatrixInt with its creation row count.
FILE *logfile = nullptr;

namespace {

// calloc never sees a count of 0 (whose result is implementation-defined):
// empty storage is still a valid, freeable block.
template <typename T> T *zeroArray(int n)
{
    return static_cast<T *>(std::calloc(n > 0 ? static_cast<std::size_t>(n) : 1u, sizeof(T)));
}

template <typename T> T **zeroMatrix(int rows, int cols)
{
    T **M = zeroArray<T *>(rows);
    if (!M) return nullptr;
    for (int r = 0; r < rows; ++r) {
        M[r] = zeroArray<T>(cols);
        if (!M[r]) {
            // Row r is the one that failed, so only the rows before it exist: a failure at r = 2
            // frees rows 0 and 1, then the pointer array.
            for (int q = 0; q < r; ++q) std::free(M[q]);
            std::free(M);
            return nullptr;
        }
    }
    return M;
}

template <typename T> void releaseMatrix(T **M, int rows)
{
    if (!M) return;
    // Rows go first because their addresses live in M; too small a count leaks rows, too large a
    // one reads past the pointer array.
    for (int r = 0; r < rows; ++r) std::free(M[r]);
    std::free(M);
}

}  // namespace

Vector isVector(int n)
{
    return zeroArray<double>(n);
}
VectorInt isVectorInt(int n)
{
    return zeroArray<int>(n);
}
Matrix isMatrix(int rows, int cols)
{
    return zeroMatrix<double>(rows, cols);
}
MatrixInt isMatrixInt(int rows, int cols)
{
    return zeroMatrix<int>(rows, cols);
}
void clearMatrix(Matrix M, int rows)
{
    releaseMatrix(M, rows);
}
void clearMatrixInt(MatrixInt M, int rows)
{
    releaseMatrix(M, rows);
}

void clearMat(int rows, int cols, Matrix M)
{
    for (int i = 0; i < rows; ++i)
        for (int j = 0; j < cols; ++j) M[i][j] = 0.0;
}

void clearVek(int n, Vector v)
{
    for (int i = 0; i < n; ++i) v[i] = 0.0;
}

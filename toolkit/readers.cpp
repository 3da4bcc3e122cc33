// Text readers, printers, the empty routine `pause` and the shared warning
// log. (No <unistd.h> here: its pause() would clash with the toolkit's.)
#include "mathtools.h"
#include "runlog.h"

#include <cstdio>
#include <cstdlib>

namespace {

// Opens path for reading; a missing file leaves the warning line in the
// shared log and ends the process with status 1.
FILE *openInput(const char *path)
{
    FILE *f = std::fopen(path, "r");
    if (!f) runlog::failMissingFile(path);
    return f;
}

}  // namespace

// A failed conversion consumes nothing, so after the first bad token or the
// end of the file every further request fails and the remaining elements
// keep their values. A read error is not the end of the data: it ends the
// run.
void getMatrix(const char *path, int rows, int cols, Matrix M)
{
    FILE *f = openInput(path);
    for (int i = 0; i < rows; ++i)
        for (int j = 0; j < cols; ++j)
            if (std::fscanf(f, "%le", &M[i][j]) != 1) { /* keeps its value */
            }
    runlog::requireReadable(f, path);
    std::fclose(f);
}

void getVector(const char *path, int n, Vector v)
{
    FILE *f = openInput(path);
    for (int i = 0; i < n; ++i)
        if (std::fscanf(f, "%le", &v[i]) != 1) { /* keeps its value */
        }
    runlog::requireReadable(f, path);
    std::fclose(f);
}

void getVectorI(const char *path, int n, VectorInt v)
{
    FILE *f = openInput(path);
    for (int i = 0; i < n; ++i)
        if (std::fscanf(f, "%d", &v[i]) != 1) { /* keeps its value */
        }
    runlog::requireReadable(f, path);
    std::fclose(f);
}

void Matoutlong(int rows, int cols, Matrix M)
{
    for (int i = 0; i < rows; ++i) {
        for (int j = 0; j < cols; ++j) std::printf("%16.12f ", M[i][j]);
        std::printf("\n");
    }
    std::printf("\n");
}

void Matout(int rows, int cols, Matrix M)
{
    for (int i = 0; i < rows; ++i) {
        for (int j = 0; j < cols; ++j) std::printf("%8.4f ", M[i][j]);
        std::printf("\n");
    }
    std::printf("\n");
}

void Vekout(int n, Vector v)
{
    for (int i = 0; i < n; ++i) std::printf("%8.4f\n", v[i]);
    std::printf("\n");
}

void pause() {}

#include "getMatrixI.h"

#include <cstdio>
#include <cstdlib>

#include "runlog.h"

void getMatrixI(const char *path, int rows, int cols, MatrixInt M)
{
    FILE *f = std::fopen(path, "r");
    if (!f) {
        std::printf("Die Datei unter dem Pfad \"%s\" wurde nicht gefunden.\n", path);
        std::exit(1);
    }
    for (int i = 0; i < rows; ++i)
        for (int j = 0; j < cols; ++j)
            if (std::fscanf(f, "%i", &M[i][j]) != 1) {
                // a short or malformed file leaves the entry as it was
            }
    runlog::requireReadable(f, path);
    std::fclose(f);
}

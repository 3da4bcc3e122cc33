#include "getMatrixI.h"

#include <climits>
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
        for (int j = 0; j < cols; ++j) {
            // read as a long, so that a number beyond an int is refused
            // rather than wrapped around into some other count
            long v = 0;
            if (std::fscanf(f, "%li", &v) != 1) continue;  // a short or malformed file leaves the entry
            if (v < INT_MIN || v > INT_MAX) {
                std::fclose(f);
                runlog::fail(runlog::kWarningLog, "%% Warning: The file %s holds a number out of range.\n",
                             path);
            }
            M[i][j] = static_cast<int>(v);
        }
    runlog::requireReadable(f, path);
    std::fclose(f);
}

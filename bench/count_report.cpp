// Linked into the counting builds of the programs: at exit, writes the
// number of residual evaluations the solver asked for to the file named by
// AFS_BENCH_COUNT (nothing when it is not set).
#include <cstdio>
#include <cstdlib>

#include "nl2sol.h"

namespace {

struct CountReport {
    ~CountReport()
    {
        const char *path = std::getenv("AFS_BENCH_COUNT");
        if (!path) return;
        if (FILE *f = std::fopen(path, "w")) {
            std::fprintf(f, "%lld\n", nl2::residualEvaluations());
            std::fclose(f);
        }
    }
} report;

}  // namespace

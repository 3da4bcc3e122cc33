// Solver benchmark over the reference problems: for each problem and entry
// routine, the evaluations, Jacobians, iterations and return code of one
// solve and the mean time per solve over many repetitions.
//   nl2sol_bench [repetitions]   (default 2000)
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "driver_test_util.h"

int main(int argc, char **argv)
{
    using namespace dtest;
    const int reps = argc > 1 ? std::atoi(argv[1]) : 2000;
    std::printf("%-18s %-7s %5s %5s %5s %4s %12s\n", "problem", "entry", "NF", "NG", "IT", "code",
                "us/solve");
    double sink = 0.0;
    for (size_t i = 0; i < problems().size(); ++i) {
        for (int entry = 0; entry < 2; ++entry) {
            Solve first(static_cast<int>(i));
            entry == 0 ? first.sno() : first.sol();
            const auto t0 = std::chrono::steady_clock::now();
            for (int r = 0; r < reps; ++r) {
                Solve s(static_cast<int>(i));
                entry == 0 ? s.sno() : s.sol();
                sink += s.V(nl2::F);
            }
            const auto t1 = std::chrono::steady_clock::now();
            const double us = std::chrono::duration<double, std::micro>(t1 - t0).count() / reps;
            std::printf("%-18s %-7s %5d %5d %5d %4d %12.2f\n", problems()[i].name,
                        entry == 0 ? "nl2sno_" : "nl2sol_", first.IV(nl2::NFCALL), first.IV(nl2::NGCALL),
                        first.IV(nl2::NITER), first.code(), us);
        }
    }
    return sink == 12345.678 ? 1 : 0;  // keeps the loop from being optimised away
}

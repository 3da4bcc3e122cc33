// Writes a three-component model problem into <folder>/wrap/: a consecutive
// reaction X -> Y -> Z (rate constants 1 and 0.25) observed at 30 times with
// three Gaussian bands over 60 channels, 0.1 added to every concentration and
// spectral entry. The data D = C A are reduced by the singular value
// decomposition to L = U S and R = V^T (three terms); the true spectra give
// the points of T in InitT.txt, the start values T0.txt of mode 0 and the
// lock points FixPoint1.txt and FixPoint2.txt of modes 5 and 8.
//
// allg.txt is written in the layout of afscompute's modes -1 to 8 (k n s
// maxedges maxfuncalls funcprec stopcrit boundprec negC negA); with the
// argument 0 in mode 0's layout (k n c s) instead.
//
// usage: make_example <folder> [0]
#include <cstdio>
#include <cstring>
#include <string>

#include "example_models.h"

int main(int argc, char **argv)
{
    const bool mode0 = argc == 3 && std::strcmp(argv[2], "0") == 0;
    if (argc < 2 || argc > 3 || (argc == 3 && !mode0)) {
        std::fprintf(stderr, "usage: make_example <folder> [0]\n");
        return 2;
    }
    constexpr int k = 30, n = 60, s = 3;
    const std::string folder = argv[1];
    const std::string wrap = folder + "/wrap";
    if (!models::makeWorkFolder(folder)) {
        std::fprintf(stderr, "make_example: cannot create %s\n", wrap.c_str());
        return 1;
    }
    const models::ReducedFactors f = models::reduceBySvd(models::reactionModel(k, n));
    bool written = models::writeReactionProblem(folder, k, n, models::Reduction::FullSvd) &&
                   models::writeModeInputs(folder, f);
    if (written && mode0) {
        char allg[64];
        std::snprintf(allg, sizeof allg, "%d\n%d\n%d\n%d\n", k, n, s, s);
        written = models::writeText(wrap + "/allg.txt", allg);
    }
    if (!written) {
        std::fprintf(stderr, "make_example: cannot write the files in %s\n", wrap.c_str());
        return 1;
    }
    std::printf("%s\n", wrap.c_str());
    return 0;
}

// Writes a three-component model problem into <folder>/wrap/: a consecutive
// reaction X -> Y -> Z (rate constants 1 and 0.25) observed at 30 times with
// three Gaussian bands over 60 channels, 0.1 added to every concentration and
// spectral entry. The data D = C A are reduced by the singular value
// decomposition to L = U S and R = V^T (three terms); the true spectra give
// the points of T in InitT.txt.
//
// usage: make_example <folder>
#include <cstdio>
#include <string>

#include "example_models.h"

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_example <folder>\n");
        return 2;
    }
    const std::string folder = argv[1];
    const std::string wrap = folder + "/wrap";
    if (!models::makeWorkFolder(folder)) {
        std::fprintf(stderr, "make_example: cannot create %s\n", wrap.c_str());
        return 1;
    }
    if (!models::writeReactionProblem(folder, 30, 60, models::Reduction::FullSvd)) {
        std::fprintf(stderr, "make_example: cannot write the files in %s\n", wrap.c_str());
        return 1;
    }
    std::printf("%s\n", wrap.c_str());
    return 0;
}

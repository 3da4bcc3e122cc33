// afsray: a four-component AFS sampled along rays from the origin on a
// spherical grid, with refinement passes and the classification of the
// start rays.
#include "afsray.h"

int main(int argc, char **argv)
{
    return afsray::run(argc, argv);
}

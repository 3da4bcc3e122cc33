// afsslice: the intersection of a four-component AFS with a plane.
#include "SliceDriver.h"

int main(int argc, char **argv)
{
    return afsslice::run(argc, argv);
}

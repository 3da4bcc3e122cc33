// afscompute: the Area of Feasible Solutions of a three-component
// factorisation D = L R by polygon inflation (outer bound, inner bound,
// their crossings, one polygon per component), the two-component intervals,
// a nonnegative start factorisation and the AFS under locked points.
#include "Driver.h"

int main(int argc, char **argv)
{
    return afscompute::run(argc, argv);
}

// Machine constants of the solver (fixed literals, see machdep.h).
#include "machdep.h"

int imdcon_(int *k)
{
    static const int table[3] = {6, 8, 5};
    const int i = (*k >= 1 && *k <= 3) ? *k : 1;
    return table[i - 1];
}

double rmdcon_(int *k)
{
    static const double table[6] = {nl2::TINY, nl2::SQTINY, nl2::MACHEP, nl2::SQMACH, nl2::RLIMDF, nl2::BIG};
    const int i = (*k >= 1 && *k <= 6) ? *k : 1;
    return table[i - 1];
}

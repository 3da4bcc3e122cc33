// The objective selector of the genetic algorithm.
#include "optimGA.h"

#include "ExpertMode.h"
#include "ExpertMode2.h"
#include "LineAFS.h"
#include "NMF.h"
#include "afscompute.h"
#include "optimMS.h"

double optimGASelect(residualFunction fallback, int *m, int *p, double *t, int *uiparm, double *urparm)
{
    residualFunction f = fallback;
    switch (uiparm[afs3::kType]) {
    case 0:
        f = optimNMF;
        break;
    case 5:
        f = optimNMFExpert;
        break;
    case 8:
        f = optimNMFExpert2;
        break;
    case 9:
        f = optimLine;
        break;
    default:
        break;
    }
    return sumOfSquares(f, m, p, t, uiparm, urparm);
}

double optimGA(int *m, int *p, double *t, int *uiparm, double *urparm)
{
    return optimGASelect(optimMS, m, p, t, uiparm, urparm);
}

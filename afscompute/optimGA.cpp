// The objective selector of the genetic algorithm.
#include "optimGA.h"

#include "ExpertMode.h"
#include "ExpertMode2.h"
#include "LineAFS.h"
#include "NMF.h"
#include "afscompute.h"
#include "optimMS.h"

// The type swaps only the function pointer; m, p, t and urparm pass through unchanged. The caller
// must size them for the function the type selects: a larger *m adds leftover buffer values to the
// sum, a smaller one lets the function write past the buffer.
double optimGASelect(residualFunction fallback, int *m, int *p, double *t, int *uiparm, double *urparm)
{
    residualFunction f = fallback;
    switch (uiparm[afs3::kType]) {
    case point_test::kStartFactorisation:
        f = optimNMF;
        break;
    case point_test::kLockOne:
        f = optimNMFExpert;
        break;
    case point_test::kLockTwo:
        f = optimNMFExpert2;
        break;
    case point_test::kLine:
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

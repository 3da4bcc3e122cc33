// Secant update of the augmentation matrix S.
#include <cmath>

#include "nl2sol.h"

// Updates the packed symmetric A so that the new A maps step to (nearly) y:
// A+ = size A + u w^T + w u^T, with w along wchmtd and u chosen so that
// A+ step = y whenever the weight factor wscale is 1.
void slupdt_(double *A, double *COSMIN, int *P, double *SIZE, double *STEP, double *U, double *W,
             double *WCHMTD, double *WSCALE, double *Y)
{
    const int p = *P;
    const double size = *SIZE;

    const double sdotwm = dotprd_(P, STEP, WCHMTD);
    const double denmin = *COSMIN * v2norm_(P, STEP) * v2norm_(P, WCHMTD);
    *WSCALE = 1.0;
    if (denmin != 0.0) *WSCALE = std::fmin(1.0, std::fabs(sdotwm / denmin));
    double t = 0.0;
    if (sdotwm != 0.0) t = *WSCALE / sdotwm;
    for (int i = 0; i < p; ++i) W[i] = t * WCHMTD[i];

    slvmul_(P, U, A, STEP);
    t = 0.5 * (size * dotprd_(P, STEP, U) - dotprd_(P, STEP, Y));
    for (int i = 0; i < p; ++i) U[i] = t * W[i] + Y[i] - size * U[i];

    int k = 0;
    for (int i = 0; i < p; ++i) {
        const double ui = U[i], wi = W[i];
        for (int j = 0; j <= i; ++j, ++k) A[k] = size * A[k] + ui * W[j] + wi * U[j];
    }
}

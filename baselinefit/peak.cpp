// Peak baselines (modes 5 and 6): one Gaussian or Lorentzian per row.
#include <cmath>
#include <cstdlib>

#include "baselinefit.h"

namespace baselinefit {

void optimfun(int * /*N*/, int * /*P*/, double *p, int * /*NF*/, double *res, int *uiparm, double *urparm,
              ufparmFunction /*ufparm*/)
{
    const int nb = uiparm[2];
    const int mode = uiparm[3];
    const double *z = urparm;
    const double *y = urparm + nb;
    const double p0 = p[0], p1 = p[1], p2 = p[2];
    if (mode == GAUSS_MODE) {
        for (int i = 0; i < nb; ++i) {
            const double d = z[i] - p1;
            res[i] = y[i] - p0 * std::exp(-(d * d) / p2);
        }
    } else {
        const double w = p2 * p2;
        for (int i = 0; i < nb; ++i) {
            const double d = z[i] - p1;
            res[i] = y[i] - p0 / (d * d + w);
        }
    }
}

bool peakBaseline(int mode, int k, int n, int nb, Matrix D, VectorInt bdi, Vector z, const Vector zeta,
                  Matrix Dc, solverFunction solve)
{
    int N = nb, P = PEAK_PARAMS;
    const int LIV = PEAK_LIV, LV = peakLV(nb);
    Vector p = isVector(PEAK_PARAMS);
    VectorInt IV = isVectorInt(LIV);
    Vector V = isVector(LV);
    VectorInt uiparm = isVectorInt(nb + 6);
    Vector urparm = isVector(2 * nb);
    auto release = [&]() {
        std::free(p);
        std::free(IV);
        std::free(V);
        std::free(uiparm);
        std::free(urparm);
    };
    if (!p || !IV || !V || !uiparm || !urparm) {
        release();
        return false;
    }

    uiparm[0] = k;
    uiparm[1] = n;
    uiparm[2] = nb;
    uiparm[3] = mode;
    uiparm[4] = LIV;
    uiparm[5] = LV;
    for (int i = 0; i < nb; ++i) uiparm[6 + i] = bdi[i];
    for (int i = 0; i < nb; ++i) urparm[i] = z[i];

    // Start: the largest absolute baseline value of the first row (the first
    // one on ties), at its abscissa, with width 1.
    double start[PEAK_PARAMS] = {0.0, 0.0, 1.0};
    for (int i = 0; i < nb; ++i) {
        const double a = std::fabs(D[0][bdi[i] - 1]);
        if (i == 0 || a > start[0]) {
            start[0] = a;
            start[1] = z[i];
        }
    }
    for (int q = 0; q < PEAK_PARAMS; ++q) p[q] = start[q];

    double *y = urparm + nb;
    for (int r = 0; r < k; ++r) {
        const double *d = D[r];
        double *dc = Dc[r];
        for (int i = 0; i < nb; ++i) y[i] = d[bdi[i] - 1];

        dfault(LIV, LV, IV, V, PEAK_AFCTOL);
        solve(&N, &P, p, optimfun, IV, V, uiparm, urparm, dummy);

        bool usable = std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2]);
        for (int j = 0; usable && j < n; ++j) {
            const double m = peakModel(mode, p, zeta[j]);
            // a column whose own abscissa is not finite cannot fail the fit
            usable = std::isfinite(m) || !std::isfinite(zeta[j]);
            dc[j] = d[j] - m;
        }
        if (!usable) {
            // A failed fit removes nothing from its row and is not carried on.
            for (int j = 0; j < n; ++j) dc[j] = d[j];
            for (int q = 0; q < PEAK_PARAMS; ++q) p[q] = start[q];
        }
    }

    release();
    return true;
}

}  // namespace baselinefit

// Objective of the genetic algorithm for the profile fit.
#include <cstddef>
#include <vector>

#include "profilefit.h"

namespace profilefit {

namespace {
std::vector<double> residuals;   // grows only
} // namespace

double optimGA(int *N, int *p, double *x, int *uiparm, double *urparm)
{
    const int count = *N;
    if (residuals.size() < static_cast<std::size_t>(count > 0 ? count : 0) || residuals.empty())
        residuals.resize(count > 0 ? count : 1);
    double *r = residuals.data();
    int nf = 1;
    optimfun(N, p, x, &nf, r, uiparm, urparm, dummy);
    double sum = 0.0;
    for (int i = 0; i < count; ++i) sum += r[i] * r[i];
    return sum;
}

} // namespace profilefit

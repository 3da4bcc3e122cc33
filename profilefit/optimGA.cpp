// Objective of the genetic algorithm for the profile fit.
#include <cstddef>
#include <vector>

#include "profilefit.h"

namespace profilefit {

namespace {

// Residuals of one evaluation, reserved by the set-up of a run
// (reserveObjectiveWork); the growth below only serves callers that skip it.
std::vector<double> residuals;

double *residualStorage(int count)
{
    const std::size_t size = count > 0 ? static_cast<std::size_t>(count) : 1;
    if (residuals.size() < size) residuals.resize(size);
    return residuals.data();
}

}  // namespace

void reserveObjectiveWork(int N)
{
    residualStorage(N);
}

double optimGA(int *N, int *p, double *x, int *uiparm, double *urparm)
{
    const int count = *N;
    double *r = residualStorage(count);
    int nf = 1;
    optimfun(N, p, x, &nf, r, uiparm, urparm, dummy);
    double sum = 0.0;
    for (int i = 0; i < count; ++i) sum += r[i] * r[i];
    return sum;
}

}  // namespace profilefit

#include "IsGood.h"

#include <cmath>
#include <vector>

#include "NewPoint.h"
#include "SolverStage.h"
#include "StartPoints.h"

const pointOperations afscomputeOperations = {
    IsGood, Security, StartPoints, NewPoint, 4, &afscomputeFiles,
};

namespace isgood_detail {

void firstRowExtremes(double x, double y, int k, int n, const double *urparm, double *amin, double *amax)
{
    if (n < 1) {
        *amin = *amax = 0.0;
        return;
    }
    const double *R = urparm + 3 * k;  // R column by column, 3 values per channel
    double lo = R[0] + x * R[1] + y * R[2];
    double hi = lo;
    for (int j = 1; j < n; ++j) {
        const double a = R[3 * j] + x * R[3 * j + 1] + y * R[3 * j + 2];
        lo = doubmin(lo, a);
        hi = doubmax(hi, a);
    }
    *amin = lo;
    *amax = hi;
}

double lockColumnRatio(double x, double y, double f1x, double f1y, int k, const double *urparm)
{
    if (k < 1) return NAN;
    // Coefficients of the column: orthogonal to (1, x, y) and (1, f1x, f1y).
    // Normalised to a last entry of 1 where that is possible; on the vertical
    // line through the fixed point the plain cross product, which gives the
    // same sign-free ratio wherever both are defined.
    double u, w, z;
    if (f1x != x) {
        u = (x * f1y - f1x * y) / (f1x - x);
        w = (y - f1y) / (f1x - x);
        z = 1.0;
    } else {
        u = x * f1y - y * f1x;
        w = y - f1y;
        z = f1x - x;
    }
    const double *L = urparm;  // L row by row
    double cmin = u * L[0] + w * L[1] + z * L[2];
    double cmax = cmin;
    for (int j = 1; j < k; ++j) {
        const double c = u * L[3 * j] + w * L[3 * j + 1] + z * L[3 * j + 2];
        cmin = doubmin(cmin, c);
        cmax = doubmax(cmax, c);
    }
    return std::fabs(cmin) > std::fabs(cmax) ? cmax / cmin : cmin / cmax;
}

}  // namespace isgood_detail

namespace {

// Settings arrays of the solver stages. A point test never nests, so one
// buffer serves every call; it only grows, to the largest (N, p) asked for.
std::vector<int> scratchIV;
std::vector<double> scratchV;

int solverStage(int type, double x, double y, int k, int n, Vector t, int *N, int *p, int *uiparm,
                double *urparm, int retry, double *F)
{
    const long long P = *p, NN = *N;
    const std::size_t liv = static_cast<std::size_t>(nl2::livSize(P));
    const std::size_t lv = static_cast<std::size_t>(nl2::lvSize(NN, P));
    if (scratchIV.size() < liv) scratchIV.resize(liv);
    if (scratchV.size() < lv) scratchV.resize(lv);
    return IsGoodSolverStage(type, x, y, k, n, t, N, p, uiparm, urparm, retry, F, scratchIV.data(),
                             scratchV.data());
}

}  // namespace

int IsGood(double x, double y, int k, int n, Vector t, int *N, int *p, int *uiparm, double *urparm, int retry,
           double *F)
{
    const int type = uiparm[afs3::kType];
    const int J = 3 * (k + n);
    const double negC = urparm[J + afs3::kNegC];
    const double negA = urparm[J + afs3::kNegA];

    double amin = 0.0, amax = 0.0;
    if (type <= point_test::kLockTwo) isgood_detail::firstRowExtremes(x, y, k, n, urparm, &amin, &amax);

    if (!std::isfinite(x) || !std::isfinite(y)) return point_test::kInvalid;

    // A row whose largest entry is not positive, or whose ratio is not a
    // number, fails the ratio test of every type.
    const double ratio = amin / amax;
    const bool ratioDefined = amax > 0.0 && std::isfinite(ratio);

    switch (type) {
    case point_test::kOuter:
        *F = 1e-20;
        return (ratioDefined && ratio >= negA - 1e-14) ? point_test::kPass : point_test::kFail;
    case point_test::kInner:
        if (!ratioDefined) return point_test::kInvalid;
        if (ratio >= negA - 0.05) return solverStage(type, x, y, k, n, t, N, p, uiparm, urparm, retry, F);
        if (ratio < negA - 1) return point_test::kInvalid;
        if (amin < -2) return point_test::kInvalid;
        return point_test::kFail;
    case point_test::kComponent:
    case point_test::kLockTwo:
        if (!ratioDefined || ratio < negA - 1e-14) return point_test::kInvalid;
        return solverStage(type, x, y, k, n, t, N, p, uiparm, urparm, retry, F);
    case point_test::kLockOne: {
        if (!ratioDefined || ratio < negA - 1e-14) return point_test::kInvalid;
        const double c = isgood_detail::lockColumnRatio(x, y, urparm[J + afs3::kLock1X],
                                                        urparm[J + afs3::kLock1Y], k, urparm);
        if (!std::isfinite(c) || c < negC - 1e-14) return point_test::kInvalid;
        return solverStage(type, x, y, k, n, t, N, p, uiparm, urparm, retry, F);
    }
    case point_test::kLine:
        return solverStage(type, x, y, k, n, t, N, p, uiparm, urparm, retry, F);
    default:
        return point_test::kPass;
    }
}

// Solver stages of the point test.
#include "SolverStage.h"

#include "ExpertMode.h"
#include "GA.h"
#include "LineAFS.h"
#include "NMF.h"
#include "afscompute.h"
#include "feasibility.h"
#include "optimGA.h"
#include "optimMS.h"

namespace {

// Type 8: both other rows of T are locked, so the point alone decides; one
// evaluation of optimNMF at (x, f1x, f2x, y, f1y, f2y), no solver.
int lockTwoTest(double x, double y, int k, int n, int *N, int *p, int *uiparm, double *urparm, double *F)
{
    const int J = 3 * (k + n);
    double six[6] = {x, urparm[J + afs3::kLock1X], urparm[J + afs3::kLock2X],
                     y, urparm[J + afs3::kLock1Y], urparm[J + afs3::kLock2Y]};
    *F = sumOfSquares(optimNMF, N, p, six, uiparm, urparm);
    return feasibility::reached(*F, urparm[J + afs3::kFuncprec]) ? point_test::kPass : point_test::kFail;
}

}  // namespace

int IsGoodSolverStage(int type, double x, double y, int k, int n, Vector t, int *N, int *p, int *uiparm,
                      double *urparm, int retry, double *F, int *IV, double *V)
{
    const int J = 3 * (k + n);
    const double funcprec = urparm[J + afs3::kFuncprec];
    if (type == point_test::kLockTwo) return lockTwoTest(x, y, k, n, N, p, uiparm, urparm, F);

    residualFunction f = optimMS;
    if (type == point_test::kLockOne) f = optimExpert;
    if (type == point_test::kLine) f = optimLine;
    if (type != point_test::kLine) {
        urparm[J + afs3::kPointX] = x;
        urparm[J + afs3::kPointY] = y;
    }
    mydfault(nl2::livSize(*p), nl2::lvSize(*N, *p), IV, V, funcprec);
    nl2sno_(N, p, t, f, IV, V, uiparm, urparm, dummy);
    auto v = nl2::base1(V);
    if (type == point_test::kInner && retry == 1) {
        if (v(nl2::F) > feasibility::retryBound(funcprec)) v(nl2::F) = GA(optimGA, *N, *p, t, uiparm, urparm);
        // The second run continues on the arrays as the first run left them.
        nl2sno_(N, p, t, f, IV, V, uiparm, urparm, dummy);
    }
    *F = v(nl2::F);
    if (type == point_test::kInner)
        return feasibility::missed(*F, funcprec) ? point_test::kPass : point_test::kFail;
    return feasibility::reached(*F, funcprec) ? point_test::kPass : point_test::kFail;
}

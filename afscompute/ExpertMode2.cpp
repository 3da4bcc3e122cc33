// Lock mode 2: start factorisation through both locked points, its residual
// functions, and the polygon of component 3.
#include "ExpertMode2.h"

#include <cstdlib>

#include "ExpertMode.h"
#include "LockCommon.h"
#include "optimMS.h"

void optimNMFExpert2(int *N, int *p, double *x, int *nf, double *r, int *uiparm, double *urparm,
                     ufparmFunction ufparm)
{
    (void)p;
    (void)nf;
    (void)ufparm;
    // F and G lie back to back in four values and fill the first two rows of T, so a fit can move
    // only the third.
    const double *FG = lock_detail::lockedPoints(uiparm, urparm);
    double T[9];
    lock_detail::rowsOfT(FG, FG + 2, x, T);
    lock_detail::fullResiduals(*N, T, r, uiparm, urparm);
}

double MiMiNMFExpert2(int *N, int *p, double *x, int *uiparm, double *urparm)
{
    (void)N;
    (void)p;
    const double *FG = lock_detail::lockedPoints(uiparm, urparm);
    double T[9];
    // The rows must stand as in optimNMFExpert2, so that the reported entry describes the T that
    // was fitted.
    lock_detail::rowsOfT(FG, FG + 2, x, T);
    return lock_detail::smallestEntry(T, uiparm, urparm);
}

double NMFExpert2(int k, int n, int s, Matrix L, Matrix R, double funcprec, Vector F, Vector G, Vector out,
                  double negC, double negA)
{
    lock_detail::lockStart start = lock_detail::packLockStart(k, n, s, L, R, funcprec, 2, F, G);
    Matrix T = lock_detail::readInitT(s);
    // F takes its row first and G then chooses between the two rows left, so the locked points
    // cannot claim the same row.
    const int dropped = lockedRow(T, F[0], F[1]);
    int a = -1, b = -1;
    // The lower remaining index goes to a and the other to b: dropped = 1 gives a = 0 and b = 2.
    for (int i = 0; i < 3; ++i)
        if (i != dropped) (a < 0 ? a : b) = i;
    auto e = [&](int i) {
        const double u = T[i][1] - G[0], v = T[i][2] - G[1];
        return u * u + v * v;
    };
    // Row a goes to G when it is strictly nearer; otherwise row b does.
    const int freeRow = (e(b) > e(a)) ? b : a;
    // The free row is the start value of the fit and has to be copied before T is released.
    double x[2] = {T[freeRow][1], T[freeRow][2]};
    clearMatrix(T, s);

    const double m =
        lock_detail::runLockStart(start, x, funcprec, negC, negA, optimNMFExpert2, MiMiNMFExpert2);
    out[0] = x[0];
    out[1] = x[1];
    return m;
}

void ExpertMode2(int k, int n, int s, Matrix L, Matrix R, double negA, double negC, double funcprec,
                 double stopcrit, double boundprec, int maxedges, int maxfuncalls)
{
    Vector F = isVector(2);
    Vector G = isVector(2);
    Vector out = isVector(2);
    lock_detail::readLockedPoints(F, G);
    const double m = NMFExpert2(k, n, s, L, R, funcprec, F, G, out, negC, negA);
    // The run is not open yet and x is not allocated, so the three point vectors are all there is
    // to free here.
    if (lock_detail::startFailed(2, negC, negA, m, "wrap/AFSLock2.txt")) {
        std::free(F);
        std::free(G);
        std::free(out);
        return;
    }
    appendAFSLog("%%\n%% FixPoint1: (%f, %f), FixPoint2: (%f, %f), Tnew: (%f, %f), minimal "
                 "entries: %e\n",
                 F[0], F[1], G[0], G[1], out[0], out[1], m);

    const lock_detail::lockSettings set{k,    n,        s,        L,         R,        negA,
                                        negC, funcprec, stopcrit, boundprec, maxedges, maxfuncalls};
    // Unlike mode 1, this count covers all three columns of C and all three rows of A, plus 9 for
    // the identity.
    lock_detail::lockRun run = lock_detail::openLockRun(set, 3 * k + 3 * n + 9, F, G);
    lock_detail::logComponentHeader(3);
    Vector x = isVector(2);  // type 8 has no unknowns to fit
    // The fitted third point in out is where the polygon of component 3 starts.
    const lock_detail::lockResult res = lock_detail::lockComponent(run, out, x, 1);
    const int head[4] = {res.state, res.points, run.funcalls, run.bisections};
    // The record reads the vertices straight from run.poly, without a copy as in ExpertMode, so it
    // must be written before the run is closed.
    lock_detail::writeLockRecord("wrap/AFSLock2.txt", head, 2, &run.poly.vertices, &res.points, 1);

    lock_detail::closeLockRun(run);
    std::free(x);
    std::free(F);
    std::free(G);
    std::free(out);
}

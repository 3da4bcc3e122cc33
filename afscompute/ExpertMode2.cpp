// Lock mode 2: start factorisation through both locked points, its residual
// functions, and the polygon of component 3.
#include "ExpertMode2.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "ExpertMode.h"
#include "inputchecks.h"
#include "NMF.h"
#include "optimMS.h"
#include "runlog.h"

using afs3::lower;

namespace {

inline void lockTwoT(const double *x, const int *uiparm, const double *urparm, double *T)
{
    const int J = 3 * (uiparm[afs3::kSpectra] + uiparm[afs3::kChannels]);
    const double fx = urparm[J + afs3::kLock1X], fy = urparm[J + afs3::kLock1Y];
    const double gx = urparm[J + afs3::kLock2X], gy = urparm[J + afs3::kLock2Y];
    const double t[9] = {1.0, fx, fy, 1.0, gx, gy, 1.0, x[0], x[1]};
    for (int i = 0; i < 9; ++i) T[i] = t[i];
}

void writeLock2(int state, int points, int funcalls, int bisections, Matrix pts)
{
    tempfile = runlog::openOutput("wrap/AFSLock2.txt", "w");
    std::fprintf(tempfile, "%d %d\n%d %d\n", state, points, funcalls, bisections);
    for (int i = 0; i < points; ++i) std::fprintf(tempfile, "%15.15e %15.15e\n", pts[i][0], pts[i][1]);
    runlog::closeOutput(tempfile, "wrap/AFSLock2.txt");
}

}  // namespace

void optimNMFExpert2(int *N, int *p, double *x, int *nf, double *r, int *uiparm, double *urparm,
                     ufparmFunction ufparm)
{
    (void)p;
    (void)nf;
    (void)ufparm;
    const int k = uiparm[afs3::kSpectra], n = uiparm[afs3::kChannels];
    const int J = 3 * (k + n);
    double T[9], Ti[9];
    lockTwoT(x, uiparm, urparm, T);
    pinv3(T, Ti);
    afs3::cResiduals(k, urparm, Ti, urparm[J + afs3::kNegC], r);
    const double *R = urparm + 3 * k;
    for (int i = 0; i < 3; ++i)
        afs3::aRowResiduals(n, R, T[3 * i + 1], T[3 * i + 2], urparm[J + afs3::kNegA], r + 3 * k + i, 3);
    afs3::identityResiduals(Ti, T, r + J);
    afs3::finiteOr100(*N, r);
}

double MiMiNMFExpert2(int *N, int *p, double *x, int *uiparm, double *urparm)
{
    (void)N;
    (void)p;
    const int k = uiparm[afs3::kSpectra], n = uiparm[afs3::kChannels];
    double T[9], Ti[9];
    lockTwoT(x, uiparm, urparm, T);
    pinv3(T, Ti);
    return afs3::smallestRelativeEntry(k, n, urparm, urparm + 3 * k, T, Ti);
}

double NMFExpert2(int k, int n, int s, Matrix L, Matrix R, double funcprec, Vector F, Vector G, Vector out,
                  double negC, double negA)
{
    const int p = 2;
    const int N = s * (k + n + s);
    const int J = s * (k + n);
    int uiparm[afs3::kUiparmCount] = {k, n, nl2::livSize(p), nl2::lvSize(N, p), point_test::kLockTwo, 0, s,
                                      0, 0};
    std::vector<double> urparm(static_cast<std::size_t>(J + afs3::kLockTwoScalars), 0.0);
    packFactors(k, n, s, L, R, urparm.data());
    urparm[J + afs3::kFuncprec] = funcprec;
    urparm[J + afs3::kLock1X] = F[0];
    urparm[J + afs3::kLock1Y] = F[1];
    urparm[J + afs3::kLock2X] = G[0];
    urparm[J + afs3::kLock2Y] = G[1];

    Matrix T = isMatrix(s, s);
    getMatrix("wrap/InitT.txt", s, s, T);
    for (int i = 0; i < s; ++i) inputchecks::requireFinite("wrap/InitT.txt", T[i] + 1, s - 1);
    const int dropped = lockedRow(T, F[0], F[1]);
    int a = -1, b = -1;
    for (int i = 0; i < 3; ++i)
        if (i != dropped) (a < 0 ? a : b) = i;
    auto e = [&](int i) {
        const double u = T[i][1] - G[0], v = T[i][2] - G[1];
        return u * u + v * v;
    };
    // Row a goes to G when it is strictly nearer; otherwise row b does.
    const int freeRow = (e(b) > e(a)) ? b : a;
    double x[2] = {T[freeRow][1], T[freeRow][2]};
    clearMatrix(T, s);

    const double tolC[6] = {1e-2, 1e-3, 1e-4, 1e-5, 0.0, negC};
    const double tolA[6] = {1e-2, 1e-3, 1e-4, 1e-5, 0.0, negA};
    const startScheme scheme = {6, tolC, tolA, funcprec, 6, optimNMFExpert2, MiMiNMFExpert2};
    const double m = runStartTries(scheme, N, p, x, uiparm, urparm.data(), J);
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
    getVector("wrap/FixPoint1.txt", 2, F);
    getVector("wrap/FixPoint2.txt", 2, G);
    inputchecks::requireFinite("wrap/FixPoint1.txt", F, 2);
    inputchecks::requireFinite("wrap/FixPoint2.txt", G, 2);
    const double m = NMFExpert2(k, n, s, L, R, funcprec, F, G, out, negC, negA);
    if (lower(negC, negA) > m) {
        appendAFSLog("%% Warning: Lock-Mode 2: No valid fulfilled-submatrix for initial NMF "
                     "computed, noiseC: %e, noiseA: %e, min(NMF): %e.\n",
                     negC, negA, m);
        lock_detail::writeNoStartRecord("wrap/AFSLock2.txt");
        std::free(F);
        std::free(G);
        std::free(out);
        return;
    }
    appendAFSLog("%%\n%% FixPoint1: (%f, %f), FixPoint2: (%f, %f), Tnew: (%f, %f), minimal "
                 "entries: %e\n",
                 F[0], F[1], G[0], G[1], out[0], out[1], m);

    const int J = 3 * (k + n);
    const int N = 3 * k + 3 * n + 9;
    const int p = 2;
    VectorInt uiparm = isVectorInt(afs3::kUiparmCount);
    packPointTestSettings(uiparm, k, n, nl2::livSize(p), nl2::lvSize(N, p), point_test::kLockTwo, s);
    Vector urparm = isVector(J + afs3::kLockTwoScalars);
    packFactors(k, n, 3, L, R, urparm);
    urparm[J + afs3::kNegC] = negC;
    urparm[J + afs3::kNegA] = negA;
    urparm[J + afs3::kFuncprec] = funcprec;
    urparm[J + afs3::kLock1X] = F[0];
    urparm[J + afs3::kLock1Y] = F[1];
    urparm[J + afs3::kLock2X] = G[0];
    urparm[J + afs3::kLock2Y] = G[1];

    polygonSet poly = isPolygonSet(maxedges, 4);
    lock_detail::lockRun run{k, n, N, p, uiparm, urparm, &poly, stopcrit, boundprec, maxedges, maxfuncalls};
    lock_detail::logComponentHeader(3);
    Vector x = isVector(2);  // type 8 has no unknowns to fit
    const lock_detail::lockResult res = lock_detail::lockComponent(run, out, x, 1);
    writeLock2(res.state, res.points, run.funcalls, run.bisections, poly.vertices);

    clearPolygonSet(poly);
    std::free(x);
    std::free(uiparm);
    std::free(urparm);
    std::free(F);
    std::free(G);
    std::free(out);
}

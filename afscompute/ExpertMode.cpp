// Lock mode 1: start factorisation through the locked point, its residual
// functions, and the two polygons of components 2 and 3.
#include "ExpertMode.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "Bounds.h"
#include "LockCommon.h"
#include "inputchecks.h"
#include "optimMS.h"
#include "runlog.h"

using afs3::lower;

// Squared distances are enough, since only their order counts. Both comparisons are strict, so row
// 0 or 1 is returned only when it alone is nearest; everything else, a tie for the smallest
// included, falls through to row 2. With f = (0, 0) and the points (3, 0), (1, 0), (0, 2), d is 9,
// 1, 4 and the result is 1.
int lockedRow(Matrix T, double f1, double f2)
{
    double d[3];
    for (int i = 0; i < 3; ++i) {
        const double a = T[i][1] - f1, b = T[i][2] - f2;
        d[i] = a * a + b * b;
    }
    if (d[0] < lower(d[1], d[2])) return 0;
    if (d[1] < lower(d[0], d[2])) return 1;
    return 2;
}

void optimNMFExpert(int *N, int *p, double *x, int *nf, double *r, int *uiparm, double *urparm,
                    ufparmFunction ufparm)
{
    (void)p;
    (void)nf;
    (void)ufparm;
    double T[9];
    // x holds two points back to back, so x + 2 supplies the third row of T. MiMiNMFExpert has to
    // build T in the same way, or the entry it reports would belong to another factorisation than
    // the fitted one.
    lock_detail::rowsOfT(lock_detail::lockedPoints(uiparm, urparm), x, x + 2, T);
    lock_detail::fullResiduals(*N, T, r, uiparm, urparm);
}

double MiMiNMFExpert(int *N, int *p, double *x, int *uiparm, double *urparm)
{
    (void)N;
    (void)p;
    double T[9];
    lock_detail::rowsOfT(lock_detail::lockedPoints(uiparm, urparm), x, x + 2, T);
    return lock_detail::smallestEntry(T, uiparm, urparm);
}

// Only the free row (x[0], x[1]) moves during a fit. Column 2 of C and the first row of A get no
// residuals: up to scale they depend on the tested point and the locked point alone, and IsGood
// rules on both ratios before it calls the solver.
void optimExpert(int *N, int *p, double *x, int *nf, double *r, int *uiparm, double *urparm,
                 ufparmFunction ufparm)
{
    (void)p;
    (void)nf;
    (void)ufparm;
    const int k = uiparm[afs3::kSpectra], n = uiparm[afs3::kChannels];
    // L takes the first 3k values of urparm and R the next 3n, so the scalars begin at J, which is
    // 18 for k = 2 and n = 4.
    const int J = 3 * (k + n);
    const double px = urparm[J + afs3::kPointX], py = urparm[J + afs3::kPointY];
    const double fx = urparm[J + afs3::kLock1X], fy = urparm[J + afs3::kLock1Y];
    const double T[9] = {1.0, px, py, 1.0, fx, fy, 1.0, x[0], x[1]};
    double Ti[9];
    pinv3(T, Ti);
    const double negC = urparm[J + afs3::kNegC], negA = urparm[J + afs3::kNegA];
    const double *L = urparm;
    // Columns 0 (the point) and 1 (the locked point) of C = L T^+, each
    // column as one block of k residuals.
    for (int i = 0; i < 2; ++i) {
        double *col = r + i * k;
        // The small positive start value keeps the division below defined when a column has no
        // positive entry.
        double scale = 1e-10;
        for (int j = 0; j < k; ++j) {
            const double *l = L + 3 * j;
            col[j] = l[0] * Ti[i] + l[1] * Ti[3 + i] + l[2] * Ti[6 + i];
            scale = afs3::upper(scale, col[j]);
        }
        const double rs = 1.0 / scale;
        // An entry costs nothing until its share of the column maximum falls below negC. With negC
        // = -0.05 the column (4, 2, -1) has the shares 1, 0.5, -0.25 and gives the residuals 0, 0,
        // -0.2.
        for (int j = 0; j < k; ++j) col[j] = lower(0.0, col[j] * rs - negC);
    }
    // The free row of A.
    afs3::aRowResiduals(n, urparm + 3 * k, x[0], x[1], negA, r + 2 * k, 1);
    // These last nine residuals vanish while Ti inverts T and cannot all vanish once T loses rank,
    // which steers the fit away from three collinear points.
    afs3::identityResiduals(Ti, T, r + 2 * k + n);
    afs3::finiteOr100(*N, r);
}

double NMFExpert(int k, int n, int s, Matrix L, Matrix R, double funcprec, Vector F, Vector out, double negC,
                 double negA)
{
    // Precondition: s is 3. Then p is 4, which matches the two coordinates of each of the two rows
    // kept by the loop below.
    const int p = (s - 1) * (s - 1);
    lock_detail::lockStart start = lock_detail::packLockStart(k, n, s, L, R, funcprec, p, F, nullptr);
    Matrix T = lock_detail::readInitT(s);
    const int dropped = lockedRow(T, F[0], F[1]);
    std::vector<double> x;
    // The kept rows stay in ascending order, and the first of them becomes the start for component
    // 2. For dropped = 1, x begins as T[0][1], T[0][2], T[2][1], T[2][2].
    for (int i = 0; i < 3; ++i)
        if (i != dropped) {
            x.push_back(T[i][1]);
            x.push_back(T[i][2]);
        }
    clearMatrix(T, s);

    const double m =
        lock_detail::runLockStart(start, x.data(), funcprec, negC, negA, optimNMFExpert, MiMiNMFExpert);
    for (int i = 0; i < p; ++i) out[i] = x[static_cast<std::size_t>(i)];
    return m;
}

void ExpertMode(int k, int n, int s, Matrix L, Matrix R, double negA, double negC, double funcprec,
                double stopcrit, double boundprec, int maxedges, int maxfuncalls)
{
    Vector F = isVector(2);
    Vector out = isVector(4);
    lock_detail::readLockedPoints(F, nullptr);
    const double m = NMFExpert(k, n, s, L, R, funcprec, F, out, negC, negA);
    // F and out are the only buffers this function holds so far, so this exit frees just those
    // two.
    if (lock_detail::startFailed(1, negC, negA, m, "wrap/AFSLock1.txt")) {
        std::free(F);
        std::free(out);
        return;
    }

    const lock_detail::lockSettings set{k,    n,        s,        L,         R,        negA,
                                        negC, funcprec, stopcrit, boundprec, maxedges, maxfuncalls};
    // The residual count must match the layout optimExpert writes: k for each of two columns of C,
    // n for the free row of A and 9 for the identity.
    lock_detail::lockRun run = lock_detail::openLockRun(set, 2 * k + n + 9, F, nullptr);
    polygonSet &poly = run.poly;
    Matrix result[2] = {isMatrix(maxedges + 2, 2), isMatrix(maxedges + 2, 2)};
    int points[2] = {0, 0};
    Vector P0 = isVector(2);
    Vector x = isVector(2);
    for (int pass = 1; pass <= 2; ++pass) {
        // Pass 1 starts component 2 at out[0], out[1] with the point of component 3 as the
        // unknowns; pass 2 swaps the two roles.
        const int a = (pass == 1) ? 0 : 2, b = (pass == 1) ? 2 : 0;
        P0[0] = out[a];
        P0[1] = out[a + 1];
        x[0] = out[b];
        x[1] = out[b + 1];
        lock_detail::logComponentHeader(pass + 1);
        // Edge numbers excluded in one polygon mean nothing in the next.
        poly.excludedEdges[0] = 0;
        const lock_detail::lockResult res = lock_detail::lockComponent(run, P0, x, pass);
        points[pass - 1] = res.points;
        // Both passes work in the same poly, so the vertices are copied out before the next pass
        // reuses it.
        for (int i = 0; i < res.points; ++i) {
            result[pass - 1][i][0] = poly.vertices[i][0];
            result[pass - 1][i][1] = poly.vertices[i][1];
        }
        const char *unknownsFile = pass == 1 ? "wrap/AFSEcor1.txt" : "wrap/AFSEcor2.txt";
        requireFiniteResult(inputchecks::allFinite(poly.unknowns, res.count, 2), unknownsFile);
        tempfileXges = runlog::openOutput(unknownsFile, "w");
        for (int i = 0; i < res.count; ++i)
            std::fprintf(tempfileXges, "%15.15e %15.15e %15.15e %15.15e\n", poly.unknowns[i][0],
                         poly.unknowns[i][1], F[0], F[1]);
        runlog::closeOutput(tempfileXges, unknownsFile);
    }

    const int head[6] = {1, 1, points[0], points[1], run.funcalls, run.bisections};
    lock_detail::writeLockRecord("wrap/AFSLock1.txt", head, 3, result, points, 2);

    clearMatrix(result[0], maxedges + 2);
    clearMatrix(result[1], maxedges + 2);
    lock_detail::closeLockRun(run);
    std::free(P0);
    std::free(x);
    std::free(F);
    std::free(out);
}

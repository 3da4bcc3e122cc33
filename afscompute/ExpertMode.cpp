// Lock mode 1: start factorisation through the locked point, its residual
// functions, and the two polygons of components 2 and 3.
#include "ExpertMode.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "IsGood.h"
#include "NMF.h"
#include "NewPoint.h"
#include "StartPoints.h"
#include "inputchecks.h"
#include "optimMS.h"
#include "runlog.h"

using afs3::lower;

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

namespace {

// C and A residuals of all three components and T^+ T - I row by row, for
// the T given row-major; non-finite residuals become 100.
void fullResiduals(int N, const double *T, double *r, const int *uiparm, const double *urparm)
{
    const int k = uiparm[afs3::kSpectra], n = uiparm[afs3::kChannels];
    const int J = 3 * (k + n);
    double Ti[9];
    pinv3(T, Ti);
    afs3::cResiduals(k, urparm, Ti, urparm[J + afs3::kNegC], r);
    const double *R = urparm + 3 * k;
    for (int i = 0; i < 3; ++i)
        afs3::aRowResiduals(n, R, T[3 * i + 1], T[3 * i + 2], urparm[J + afs3::kNegA], r + 3 * k + i, 3);
    afs3::identityResiduals(Ti, T, r + J);
    afs3::finiteOr100(N, r);
}

double smallestEntry(const double *T, const int *uiparm, const double *urparm)
{
    const int k = uiparm[afs3::kSpectra], n = uiparm[afs3::kChannels];
    double Ti[9];
    pinv3(T, Ti);
    return afs3::smallestRelativeEntry(k, n, urparm, urparm + 3 * k, T, Ti);
}

}  // namespace

void optimNMFExpert(int *N, int *p, double *x, int *nf, double *r, int *uiparm, double *urparm,
                    ufparmFunction ufparm)
{
    (void)p;
    (void)nf;
    (void)ufparm;
    const int J = 3 * (uiparm[afs3::kSpectra] + uiparm[afs3::kChannels]);
    const double fx = urparm[J + afs3::kLock1X], fy = urparm[J + afs3::kLock1Y];
    const double T[9] = {1.0, fx, fy, 1.0, x[0], x[1], 1.0, x[2], x[3]};
    fullResiduals(*N, T, r, uiparm, urparm);
}

double MiMiNMFExpert(int *N, int *p, double *x, int *uiparm, double *urparm)
{
    (void)N;
    (void)p;
    const int J = 3 * (uiparm[afs3::kSpectra] + uiparm[afs3::kChannels]);
    const double fx = urparm[J + afs3::kLock1X], fy = urparm[J + afs3::kLock1Y];
    const double T[9] = {1.0, fx, fy, 1.0, x[0], x[1], 1.0, x[2], x[3]};
    return smallestEntry(T, uiparm, urparm);
}

void optimExpert(int *N, int *p, double *x, int *nf, double *r, int *uiparm, double *urparm,
                 ufparmFunction ufparm)
{
    (void)p;
    (void)nf;
    (void)ufparm;
    const int k = uiparm[afs3::kSpectra], n = uiparm[afs3::kChannels];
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
        double scale = 1e-10;
        for (int j = 0; j < k; ++j) {
            const double *l = L + 3 * j;
            col[j] = l[0] * Ti[i] + l[1] * Ti[3 + i] + l[2] * Ti[6 + i];
            scale = afs3::upper(scale, col[j]);
        }
        const double rs = 1.0 / scale;
        for (int j = 0; j < k; ++j) col[j] = lower(0.0, col[j] * rs - negC);
    }
    // The free row of A.
    afs3::aRowResiduals(n, urparm + 3 * k, x[0], x[1], negA, r + 2 * k, 1);
    afs3::identityResiduals(Ti, T, r + 2 * k + n);
    afs3::finiteOr100(*N, r);
}

double NMFExpert(int k, int n, int s, Matrix L, Matrix R, double funcprec, Vector F, Vector out, double negC,
                 double negA)
{
    const int p = (s - 1) * (s - 1);
    const int N = s * (k + n + s);
    const int J = s * (k + n);
    int uiparm[afs3::kUiparmCount] = {k, n, nl2::livSize(p), nl2::lvSize(N, p), point_test::kLockOne, 0, s,
                                      0, 0};
    std::vector<double> urparm(static_cast<std::size_t>(J + afs3::kLockOneScalars), 0.0);
    packFactors(k, n, s, L, R, urparm.data());
    urparm[J + afs3::kFuncprec] = funcprec;
    urparm[J + afs3::kLock1X] = F[0];
    urparm[J + afs3::kLock1Y] = F[1];

    Matrix T = isMatrix(s, s);
    getMatrix("wrap/InitT.txt", s, s, T);
    for (int i = 0; i < s; ++i) inputchecks::requireFinite("wrap/InitT.txt", T[i] + 1, s - 1);
    const int dropped = lockedRow(T, F[0], F[1]);
    std::vector<double> x;
    for (int i = 0; i < 3; ++i)
        if (i != dropped) {
            x.push_back(T[i][1]);
            x.push_back(T[i][2]);
        }
    clearMatrix(T, s);

    const double tolC[6] = {1e-2, 1e-3, 1e-4, 1e-5, 0.0, negC};
    const double tolA[6] = {1e-2, 1e-3, 1e-4, 1e-5, 0.0, negA};
    const startScheme scheme = {6, tolC, tolA, funcprec, 6, optimNMFExpert, MiMiNMFExpert};
    const double m = runStartTries(scheme, N, p, x.data(), uiparm, urparm.data(), J);
    for (int i = 0; i < p; ++i) out[i] = x[static_cast<std::size_t>(i)];
    return m;
}

namespace lock_detail {

void logComponentHeader(int component)
{
    appendAFSLog("%%\n%% begin computation for component %d.\n", component);
    appendAFSLog("%%  edges   select             x             y       funval         high     "
                 "stopping     new area   fcls  bisec    corr points ff. \n");
}

lockResult lockComponent(lockRun &run, Vector P0, Vector x, int pass)
{
    lockResult res;
    polygonSet &poly = *run.poly;
    const pointOperations &ops = afscomputeOperations;
    int lineFlag = 0;
    int removal = 0;
    const int info =
        ops.StartPoints(run.k, run.n, poly.vertices, run.boundprec, x, &run.N, &run.p, run.uiparm, run.urparm,
                        P0, &run.funcalls, poly.unknowns, &run.bisections, &lineFlag, ops);
    res.state = 0;
    if (lineFlag == 1) {
        appendAFSLog("%% point seems to be unique\n");
        poly.vertices[1][0] = poly.vertices[0][0];
        poly.vertices[1][1] = poly.vertices[0][1];
        res.count = 1;
        res.points = 2;
        res.unique = true;
        return res;
    }
    if (info < 1) {
        appendAFSLog("%% Warning: Startvector for component %d is not valid. Computation "
                     "canceled. Info-value: %d.\n",
                     pass, info);
        return res;
    }
    int count = 3;
    for (int steps = 3; steps < run.maxedges; ++steps) {
        Laenge(poly.vertices, count, poly.lengths);
        ops.NewPoint(run.k, run.n, poly.vertices, count, poly.lengths, run.stopcrit, run.boundprec,
                     run.maxfuncalls, &res.state, x, &run.N, &run.p, run.uiparm, run.urparm, &run.funcalls,
                     poly.unknowns, poly.gains, &removal, 1, 0, &run.bisections, poly.excludedEdges, ops);
        if (res.state == inflation_step::kDone) break;
        if (res.state == inflation_step::kCallLimit) {
            appendAFSLog("%% Warning: Maximal number of funcalls (%d) reached.\n", run.funcalls);
            break;
        }
        if (removal == inflation_step::kVertexAdded) ++count;
        if (count == run.maxedges) appendAFSLog("%% Warning: Maximal number of steps (%d) reached.\n", count);
    }
    poly.vertices[count][0] = poly.vertices[0][0];
    poly.vertices[count][1] = poly.vertices[0][1];
    res.count = count;
    res.points = count + 1;
    return res;
}

void writeNoStartRecord(const char *path)
{
    tempfile = runlog::openOutput(path, "w");
    std::fprintf(tempfile, "%d %d\n", -1, 0);
    runlog::closeOutput(tempfile, path);
}

}  // namespace lock_detail

namespace {

void writePoints(FILE *f, Matrix pts, int count)
{
    for (int i = 0; i < count; ++i) std::fprintf(f, "%15.15e %15.15e\n", pts[i][0], pts[i][1]);
}

}  // namespace

void ExpertMode(int k, int n, int s, Matrix L, Matrix R, double negA, double negC, double funcprec,
                double stopcrit, double boundprec, int maxedges, int maxfuncalls)
{
    Vector F = isVector(2);
    Vector out = isVector(4);
    getVector("wrap/FixPoint1.txt", 2, F);
    inputchecks::requireFinite("wrap/FixPoint1.txt", F, 2);
    const double m = NMFExpert(k, n, s, L, R, funcprec, F, out, negC, negA);
    if (lower(negC, negA) > m) {
        appendAFSLog("%% Warning: Lock-Mode 1: No valid fulfilled-submatrix for initial NMF "
                     "computed, noiseC: %e, noiseA: %e, min(NMF): %e.\n",
                     negC, negA, m);
        lock_detail::writeNoStartRecord("wrap/AFSLock1.txt");
        std::free(F);
        std::free(out);
        return;
    }

    const int J = 3 * (k + n);
    const int N = 2 * k + n + 9;
    const int p = 2;
    VectorInt uiparm = isVectorInt(afs3::kUiparmCount);
    packPointTestSettings(uiparm, k, n, nl2::livSize(p), nl2::lvSize(N, p), point_test::kLockOne, s);
    Vector urparm = isVector(J + afs3::kLockOneScalars);
    packFactors(k, n, 3, L, R, urparm);
    urparm[J + afs3::kNegC] = negC;
    urparm[J + afs3::kNegA] = negA;
    urparm[J + afs3::kFuncprec] = funcprec;
    urparm[J + afs3::kLock1X] = F[0];
    urparm[J + afs3::kLock1Y] = F[1];

    polygonSet poly = isPolygonSet(maxedges, 4);
    lock_detail::lockRun run{k, n, N, p, uiparm, urparm, &poly, stopcrit, boundprec, maxedges, maxfuncalls};
    Matrix result[2] = {isMatrix(maxedges + 2, 2), isMatrix(maxedges + 2, 2)};
    int points[2] = {0, 0};
    Vector P0 = isVector(2);
    Vector x = isVector(2);
    for (int pass = 1; pass <= 2; ++pass) {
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
        for (int i = 0; i < res.points; ++i) {
            result[pass - 1][i][0] = poly.vertices[i][0];
            result[pass - 1][i][1] = poly.vertices[i][1];
        }
        const char *unknownsFile = pass == 1 ? "wrap/AFSEcor1.txt" : "wrap/AFSEcor2.txt";
        tempfileXges = runlog::openOutput(unknownsFile, "w");
        for (int i = 0; i < res.count; ++i)
            std::fprintf(tempfileXges, "%15.15e %15.15e %15.15e %15.15e\n", poly.unknowns[i][0],
                         poly.unknowns[i][1], F[0], F[1]);
        runlog::closeOutput(tempfileXges, unknownsFile);
    }

    tempfile = runlog::openOutput("wrap/AFSLock1.txt", "w");
    std::fprintf(tempfile, "%d %d\n%d %d\n%d %d\n", 1, 1, points[0], points[1], run.funcalls, run.bisections);
    writePoints(tempfile, result[0], points[0]);
    writePoints(tempfile, result[1], points[1]);
    runlog::closeOutput(tempfile, "wrap/AFSLock1.txt");

    clearMatrix(result[0], maxedges + 2);
    clearMatrix(result[1], maxedges + 2);
    clearPolygonSet(poly);
    std::free(P0);
    std::free(x);
    std::free(uiparm);
    std::free(urparm);
    std::free(F);
    std::free(out);
}

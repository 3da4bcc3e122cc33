// The start factorisation, point-test vectors, polygon runs and result files
// of the two lock modes.
#include "LockCommon.h"

#include <cstdio>
#include <cstdlib>

#include "Bounds.h"
#include "NMF.h"
#include "NewPoint.h"
#include "StartPoints.h"
#include "inputchecks.h"
#include "optimMS.h"
#include "runlog.h"

namespace lock_detail {

namespace {

// Writes F (and G) into the scalars behind J.
void packLockedPoints(double *scalars, const double *F, const double *G)
{
    // `scalars` is urparm + J, so the afs3 offsets count from the end of the factors, the same
    // base lockedPoints() uses to read the points back.
    scalars[afs3::kLock1X] = F[0];
    scalars[afs3::kLock1Y] = F[1];
    // The vector was sized by lockScalars() from the same G, so the second pair of slots is
    // written only when G is given.
    if (G == nullptr) return;
    scalars[afs3::kLock2X] = G[0];
    scalars[afs3::kLock2Y] = G[1];
}

// Point-test type and number of scalars behind J of one or two locked points.
int lockType(const double *G)
{
    return G == nullptr ? point_test::kLockOne : point_test::kLockTwo;
}
int lockScalars(const double *G)
{
    return G == nullptr ? afs3::kLockOneScalars : afs3::kLockTwoScalars;
}

}  // namespace

const double *lockedPoints(const int *uiparm, const double *urparm)
{
    // J is formed with three components, so a vector from packLockStart() fits only when it was
    // packed with s = 3. With k = 20 and n = 100 the factors take 360 doubles.
    const int J = 3 * (uiparm[afs3::kSpectra] + uiparm[afs3::kChannels]);
    return urparm + J + afs3::kLock1X;
}

void fullResiduals(int N, const double *T, double *r, const int *uiparm, const double *urparm)
{
    afs3::wholeTResiduals(uiparm[afs3::kSpectra], uiparm[afs3::kChannels], T, urparm, r);
    afs3::finiteOr100(N, r);
}

double smallestEntry(const double *T, const int *uiparm, const double *urparm)
{
    const int k = uiparm[afs3::kSpectra], n = uiparm[afs3::kChannels];
    double Ti[9];
    // C = L T^+ needs the pseudo-inverse, A = T R only T itself. R starts right behind the 3k
    // entries of L, at urparm[60] for k = 20.
    pinv3(T, Ti);
    return afs3::smallestRelativeEntry(k, n, urparm, urparm + 3 * k, T, Ti);
}

lockStart packLockStart(int k, int n, int s, Matrix L, Matrix R, double funcprec, int p, const double *F,
                        const double *G)
{
    const int N = s * (k + n + s);
    const int J = s * (k + n);
    lockStart start{N, p, J, {k, n, nl2::livSize(p), nl2::lvSize(N, p), lockType(G), 0, s, 0, 0}, {}};
    // The slots of negC and negA stay zero here; runStartTries() writes the tolerances of each try
    // into them before it calls the solver.
    start.urparm.assign(static_cast<std::size_t>(J + lockScalars(G)), 0.0);
    packFactors(k, n, s, L, R, start.urparm.data());
    start.urparm[J + afs3::kFuncprec] = funcprec;
    packLockedPoints(start.urparm.data() + J, F, G);
    return start;
}

Matrix readInitT(int s)
{
    Matrix T = isMatrix(s, s);
    getMatrix("wrap/InitT.txt", s, s, T);
    // The check starts at T[i][1], so for s = 3 it covers two entries per row, and column 0 is
    // taken as read.
    for (int i = 0; i < s; ++i) inputchecks::requireFinite("wrap/InitT.txt", T[i] + 1, s - 1);
    return T;
}

double runLockStart(lockStart &start, double *x, double funcprec, double negC, double negA,
                    residualFunction residual,
                    double (*smallest)(int *N, int *p, double *x, int *uiparm, double *urparm))
{
    const double tolC[6] = {1e-2, 1e-3, 1e-4, 1e-5, 0.0, negC};
    const double tolA[6] = {1e-2, 1e-3, 1e-4, 1e-5, 0.0, negA};
    // The tries run from the strictest tolerance to the loosest and stop at the first success. At
    // worst that is 6 tries of 1 + 6 solver runs each, 42 in all.
    const startScheme scheme = {6, tolC, tolA, funcprec, 6, residual, smallest};
    return runStartTries(scheme, start.N, start.p, x, start.uiparm, start.urparm.data(), start.J);
}

void readLockedPoints(Vector F, Vector G)
{
    getVector("wrap/FixPoint1.txt", 2, F);
    if (G != nullptr) getVector("wrap/FixPoint2.txt", 2, G);
    inputchecks::requireFinite("wrap/FixPoint1.txt", F, 2);
    if (G != nullptr) inputchecks::requireFinite("wrap/FixPoint2.txt", G, 2);
}

bool startFailed(int mode, double negC, double negA, double m, const char *path)
{
    // The looser of the two bounds decides, and equality passes: with negC = -0.01 and negA =
    // -0.02, m = -0.015 goes on while m = -0.03 fails.
    if (!(afs3::lower(negC, negA) > m)) return false;
    appendAFSLog("%% Warning: Lock-Mode %d: No valid fulfilled-submatrix for initial NMF "
                 "computed, noiseC: %e, noiseA: %e, min(NMF): %e.\n",
                 mode, negC, negA, m);
    // One head line and no polygons: with count 0 the polygon and point arrays are not read, so
    // both may be null.
    const int noStart[2] = {-1, 0};
    writeLockRecord(path, noStart, 1, nullptr, nullptr, 0);
    return true;
}

lockRun openLockRun(const lockSettings &set, int N, const double *F, const double *G)
{
    const int k = set.k, n = set.n;
    const int J = 3 * (k + n);
    const int p = 2;
    VectorInt uiparm = isVectorInt(afs3::kUiparmCount);
    packPointTestSettings(uiparm, k, n, nl2::livSize(p), nl2::lvSize(N, p), lockType(G), set.s);
    Vector urparm = isVector(J + lockScalars(G));
    packFactors(k, n, 3, set.L, set.R, urparm);
    urparm[J + afs3::kNegC] = set.negC;
    urparm[J + afs3::kNegA] = set.negA;
    urparm[J + afs3::kFuncprec] = set.funcprec;
    packLockedPoints(urparm + J, F, G);
    const polygonSet poly = isPolygonSet(set.maxedges, 4);
    // The values follow the field order of lockRun, and both counters keep their default 0. Copies
    // of the struct share the same pointers, so only one of them may be closed.
    return {k, n, N, p, uiparm, urparm, poly, set.stopcrit, set.boundprec, set.maxedges, set.maxfuncalls};
}

// Call this once per run, as the pointers are not reset. L and R are not stored in the run and
// stay with the caller.
void closeLockRun(lockRun &run)
{
    clearPolygonSet(run.poly);
    std::free(run.uiparm);
    std::free(run.urparm);
}

void logComponentHeader(int component)
{
    appendAFSLog("%%\n%% begin computation for component %d.\n", component);
    appendAFSLog("%%  edges   select             x             y       funval         high     "
                 "stopping     new area   fcls  bisec    corr points ff. \n");
}

lockResult lockComponent(lockRun &run, Vector P0, Vector x, int pass)
{
    lockResult res;
    polygonSet &poly = run.poly;
    const pointOperations &ops = afscomputeOperations;
    int lineFlag = 0;
    // N, p and both counters go in by address, so the counts of this component add to those of
    // earlier ones. The vertices land in run.poly, which the next component uses again; read or
    // copy them before that.
    const int info =
        ops.StartPoints(run.k, run.n, poly.vertices, run.boundprec, x, &run.N, &run.p, run.uiparm, run.urparm,
                        P0, &run.funcalls, poly.unknowns, &run.bisections, &lineFlag, ops);
    res.state = 0;
    // This is tested before info, so a unique point counts as a result whatever info says.
    if (lineFlag == 1) {
        appendAFSLog("%% point seems to be unique\n");
        // Closing a single vertex repeats it in row 1, hence one vertex but two points.
        bounds_detail::closePolygon(poly.vertices, 1);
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
    // The inflation grows the triangle that the start step left in poly.vertices, and reports
    // through res.state why it stopped.
    const int count = inflatePolygon(run.k, run.n, poly.vertices, poly.lengths, run.stopcrit, run.boundprec,
                                     run.maxedges, run.maxfuncalls, x, &run.N, &run.p, run.uiparm, run.urparm,
                                     &run.funcalls, poly.unknowns, poly.gains, poly.stepValues,
                                     &run.bisections, poly.excludedEdges, afscomputeFiles, ops, &res.state);
    bounds_detail::closePolygon(poly.vertices, count);
    res.count = count;
    res.points = count + 1;
    return res;
}

void writeLockRecord(const char *path, const int *head, int lines, const Matrix *polygons, const int *points,
                     int count)
{
    // Every polygon is checked before the file is opened, so the check comes ahead of any change
    // to the result file.
    bool finite = true;
    for (int j = 0; j < count; ++j) finite = finite && inputchecks::allFinite(polygons[j], points[j], 2);
    requireFiniteResult(finite, path);
    tempfile = runlog::openOutput(path, "w");
    // `head` must hold 2 * lines numbers; two lines read head[0] to head[3].
    for (int i = 0; i < lines; ++i) std::fprintf(tempfile, "%d %d\n", head[2 * i], head[2 * i + 1]);
    for (int j = 0; j < count; ++j)
        for (int i = 0; i < points[j]; ++i)
            std::fprintf(tempfile, "%15.15e %15.15e\n", polygons[j][i][0], polygons[j][i][1]);
    runlog::closeOutput(tempfile, path);
}

}  // namespace lock_detail

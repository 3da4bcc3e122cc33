// What the two lock modes (modes 5 and 8) share: the start factorisation
// through the locked points, the point test's parameter vectors, the polygon
// of a component and the result files. G is the second locked point; the
// functions taking it read a null G as mode 5 (one locked point).
#pragma once

#include <vector>

#include "afscompute.h"
#include "mathtools.h"
#include "nl2sol.h"

namespace lock_detail {

// ------------------------------------------------- start factorisation

// Writes the rows (1, a0, a1), (1, b0, b1), (1, c0, c1) into T (row-major).
inline void rowsOfT(const double *a, const double *b, const double *c, double *T)
{
    const double *rows[3] = {a, b, c};
    for (int i = 0; i < 3; ++i) {
        T[3 * i] = 1.0;
        T[3 * i + 1] = rows[i][0];
        T[3 * i + 2] = rows[i][1];
    }
}

// The locked points in the real parameter vector: F at 0 and 1, G at 2 and
// 3 of what is returned (urparm + J + afs3::kLock1X, J = 3(k + n)).
const double *lockedPoints(const int *uiparm, const double *urparm);

// C and A residuals of all three components and T^+ T - I row by row, for
// the T given row-major; non-finite residuals become 100.
void fullResiduals(int N, const double *T, double *r, const int *uiparm, const double *urparm);

// Smallest relative entry of C and A for the T given row-major.
double smallestEntry(const double *T, const int *uiparm, const double *urparm);

// Parameter vectors of a start factorisation with p unknowns: settings
// (k, n, LIV, LV, type, 0, s, 0, 0), then the factors, funcprec and the
// locked points behind J = s (k + n); N = s (k + n + s).
struct lockStart {
    int N, p, J;
    int uiparm[afs3::kUiparmCount];
    std::vector<double> urparm;
};
lockStart packLockStart(int k, int n, int s, Matrix L, Matrix R, double funcprec, int p, const double *F,
                        const double *G);

// Reads wrap/InitT.txt (s x s) and refuses non-finite entries behind its
// column of ones. The caller frees the matrix.
Matrix readInitT(int s);

// Runs the six tries of a start factorisation (tolerances 1e-2 down to 0,
// then negC and negA) from x; leaves the chosen unknowns in x and returns
// their smallest relative entry.
double runLockStart(lockStart &start, double *x, double funcprec, double negC, double negA,
                    residualFunction residual,
                    double (*smallest)(int *N, int *p, double *x, int *uiparm, double *urparm));

// ------------------------------------------------------------ drivers

// Reads wrap/FixPoint1.txt into F (and wrap/FixPoint2.txt into G), then
// refuses non-finite coordinates.
void readLockedPoints(Vector F, Vector G);

// When the start factorisation's smallest entry m is below min(negC, negA):
// logs the warning of lock mode `mode`, writes the record without a start
// ("-1 0") as the result file `path` and returns true.
bool startFailed(int mode, double negC, double negA, double m, const char *path);

// The settings a lock mode is run with.
struct lockSettings {
    int k, n, s;
    Matrix L, R;
    double negA, negC, funcprec;
    double stopcrit, boundprec;
    int maxedges, maxfuncalls;
};

// One lock mode's point test and polygons: its parameter vectors, the
// polygon storage and both counters, which run on from component to
// component.
struct lockRun {
    int k, n;
    int N, p;
    int *uiparm;
    double *urparm;
    polygonSet poly;
    double stopcrit, boundprec;
    int maxedges, maxfuncalls;
    int funcalls = 0;
    int bisections = 0;
};

// Allocates a run of the point test with N residuals and two unknowns:
// settings of type 5 (type 8 with G), the factors, negC, negA, funcprec and
// the locked points behind J = 3(k + n).
lockRun openLockRun(const lockSettings &set, int N, const double *F, const double *G);
void closeLockRun(lockRun &run);

// Outcome of a component.
struct lockResult {
    int count = 0;  // vertices (1 for a unique point, 0 after a start failure)
    int points = 0;  // points of the closed result (count + 1; 0 after a failure)
    int state = 0;  // inflation state: 1 criterion, -2 function calls, 0 otherwise
    bool unique = false;
};

// Appends the component header and the column header of the inflation rows
// to the run log.
void logComponentHeader(int component);

// Runs a component: the initial triangle around P0 from the unknowns x, then
// the inflation; `pass` is the number the start warning names. Closes the
// polygon (row count = vertex 0) when there is one.
lockResult lockComponent(lockRun &run, Vector P0, Vector x, int pass);

// Writes a result file: `lines` lines of two numbers from head, then the
// points[i] rows (x y) of each of the `count` polygons.
void writeLockRecord(const char *path, const int *head, int lines, const Matrix *polygons, const int *points,
                     int count);

}  // namespace lock_detail

// afsray: the Area of Feasible Solutions of a four-component factorisation
// D = L R, sampled along rays from the origin on a spherical grid.
//
// A point of the AFS is the first row (1, x1, x2, x3) of the 4 x 4
// transformation T; its nine further entries (rows 1 to 3, column by column)
// are the point's unknowns, its "friends". Along every ray the search finds
// the outer point (where the first row of A stops being nonnegative up to the
// tolerance) and the inner point (the AFS point nearest the origin).
//
// Everything of this program lives in namespace afsray, so that its routines
// never clash with the same-named routines of the other programs.
#pragma once

#include <cstdio>
#include <ctime>

#include "mathtools.h"
#include "nl2sol.h"

namespace afsray {

// ------------------------------------------------------------------ constants

constexpr int kComponents = 4;  // s: the only size this program handles
constexpr int kUnknowns = 9;  // p of the point test
constexpr int kLineUnknowns = 12;  // p of the line test (friends and point)
constexpr int kLineMode = 9;  // point-test mode of the line test
constexpr int kStartRays = 4;

// ------------------------------------------------------------------ parameter layouts

// The integer parameter vector of the point test: (k, n, LIV, LV, mode, 0,
// s, s, 0). The line test works on a copy with its own mode and the
// direction flag behind (1 once the direction of the line is known).
constexpr int kSpectra = 0;  // k
constexpr int kChannels = 1;  // n
constexpr int kLIV = 2;  // settings lengths of the point test's solver run
constexpr int kLV = 3;
constexpr int kMode = 4;  // point-test mode (kLineMode in the line test)
constexpr int kRowsOfT = 6;  // s
constexpr int kColumnsOfT = 7;  // s
constexpr int kUiparmCount = 9;
constexpr int kDirectionFlag = kUiparmCount;  // line test only
constexpr int kLineUiparmCount = kDirectionFlag + 1;

// The real parameter vector: L (row by row) and R (column by column),
// J = 4 (k + n) values, then the scalars behind J. The point (x1, x2, x3) is
// the first row (1, x1, x2, x3) of T.
constexpr int kEpsC = 0;  // relative negative entries allowed in C (<= 0)
constexpr int kEpsA = 1;  // relative negative entries allowed in A (<= 0)
constexpr int kPointX1 = 2;
constexpr int kPointX2 = 3;
constexpr int kFuncprec = 4;  // absolute function tolerance of the solver
constexpr int kPointX3 = 5;
constexpr int kScalarCount = 6;

// The line test's own urparm: the scalars up to kFuncprec copied (its point is
// among its unknowns), then its own scalars.
constexpr int kLineP0 = kScalarCount;  // the tested point P0, J + 6 .. J + 8
constexpr int kLineDistance = 9;  // target distance from P0
constexpr int kLineDirection = 10;  // direction of the line, J + 10 .. J + 12
constexpr int kLineScalarCount = 13;

// Files of the program (relative to the working folder).
constexpr const char *kParameterFile = "wrap/allg.txt";
constexpr const char *kLFile = "wrap/L.txt";
constexpr const char *kRFile = "wrap/R.txt";
constexpr const char *kInitTFile = "wrap/InitT.txt";
constexpr const char *kRunLog = "wrap/RAYcomputation.log";
// Line prefix of the run log's header and message lines, as printed.
constexpr const char *kLogPrefix = "%%";
constexpr const char *kResultFile = "wrap/AFS.txt";
constexpr const char *kFriendFile = "wrap/friends.txt";
constexpr const char *kTimeFile = "wrap/tim.txt";
// The shared warning log of the toolkit; the program's input checks report
// there as well (the run log does not exist yet when they run).
constexpr const char *kWarningLog = "wrap/AFScomputation.log";

// Label of the computing routine in the progress lines.
constexpr const char *kProgressLabel = "RaySearch";

// Bound of the A-bound search for rays that never leave the A-feasible set
// (R whose rows 1 to 3 vanish along a direction): the doubling stops there.
constexpr double kMaxOuterRadius = 1e8;
// Bound of the walks of the line test: at most this many steps of 0.05 in
// each direction (a segment of length 100).
constexpr int kMaxLineSteps = 2000;
// The largest number of refinement passes a run takes. A pass changes a ray
// only by lowering its radius, its rules repeat every 12 passes and a point
// test gives the same answer from the same start, so once 12 passes in a row
// have refined nothing, no later pass changes a number. How soon that comes
// depends on the data and cannot be known before the passes; the bound is
// far above the passes a computation asks for (each pass tests the whole
// grid again) and keeps the progress percentage 100 (pass number) / levels
// within an int.
constexpr int kMaxLevels = 10000;

// Program-wide handles of the writers and the parameter reader.
inline FILE *tempfile = nullptr;  // wrap/allg.txt, wrap/AFS.txt
inline FILE *tempfileT = nullptr;  // wrap/tim.txt
inline FILE *friendfile = nullptr;  // wrap/friends.txt

// ------------------------------------------------------------------ point test

// Point test: the three coordinates first, then the sizes, the unknowns t
// (solver start in, solution out), the residual and unknown counts, the
// parameter vectors, the retry flag (not consulted) and F (the solver's
// final half sum of squares). Result 1 pass, 0 fail, -1 invalid point.
typedef int (*pointTest4)(double x1, double x2, double x3, int k, int n, Vector t, int *N, int *p,
                          int *uiparm, double *urparm, int retry, double *F);

int IsGood4(double x1, double x2, double x3, int k, int n, Vector t, int *N, int *p, int *uiparm,
            double *urparm, int retry, double *F);

// Residual blocks shared by the point test and the line test, for a 4 x 4
// transformation T and its pseudo-inverse S (rows first).
// C = L S column by column, each entry relative to its column's largest
// entry (at least 1e-10): r[4 j + i] = min(0, C(j, i) / max - epsC); a value
// that is not a number stays one.
void cResidualBlock(const double *L, int k, const double (*S)[kComponents], double epsC, double *r);
// Rows firstRow .. 3 of A = T R (R column by column) in the same relative
// form; channel j's values stand at r + (4 - firstRow) j.
void aResidualBlock(const double *R, int n, const double (*T)[kComponents], int firstRow, double epsA,
                    double *r);
// Every entry of r[0 ... N-1] that is not finite becomes 100.
void finiteOr100(int N, double *r);
// S T - I, row by row.
void identityResidualBlock(const double (*S)[kComponents], const double (*T)[kComponents], double *r);

// Residual function of the point test: 4k + 3n + 16 residuals over the nine
// free entries of T (C block, A rows 1 to 3, identity block).
void optimMS4(int *N, int *p, double *t, int *nf, double *r, int *uiparm, double *urparm,
              ufparmFunction ufparm);

// Solver settings of this program (no covariance step, 750 evaluations,
// 500 iterations, no printed output, absolute tolerance afctol).
void mydfault(int LIV, int LV, int *IV, double *V, double afctol);

// The empty function handed to the solver as ufparm.
void dummy();

// ------------------------------------------------------------------ line test

// Residual function of the line test: 4k + 4n + 18 residuals over twelve
// unknowns (the nine friends and the point); uses the line test's own
// uiparm (10 ints) and urparm ((k + n)s + 13 doubles).
void optimLine(int *N, int *p, double *t, int *nf, double *r, int *uiparm, double *urparm,
               ufparmFunction ufparm);

// Objective of the genetic algorithm: the full sum of squares of optimLine.
double optimGA(int *N, int *p, double *x, int *uiparm, double *urparm);

// Line test of start ray j: 1 when its point (row j of points) seems unique,
// 0 when a line of feasible solutions was found; then row j of E1, E2 holds
// its two ends and row j of F1, F2 their unknowns.
int LineAFS(int k, int n, int s, Matrix points, double boundprec, Matrix unknowns, Matrix E1, Matrix E2,
            Matrix F1, Matrix F2, int *uiparm, double *urparm, int *calls, int *bisections, int j);

// The same with the point test as a parameter (LineAFS runs it on IsGood4).
int lineTest(pointTest4 isGood, int k, int n, int s, Matrix points, double boundprec, Matrix unknowns,
             Matrix E1, Matrix E2, Matrix F1, Matrix F2, int *uiparm, double *urparm, int *calls,
             int *bisections, int j);

typedef int (*lineTest4)(int k, int n, int s, Matrix points, double boundprec, Matrix unknowns, Matrix E1,
                         Matrix E2, Matrix F1, Matrix F2, int *uiparm, double *urparm, int *calls,
                         int *bisections, int j);

// ------------------------------------------------------------------ parameters

// Reads wrap/allg.txt: k, n, s; with mode != 0 also rays, maxfcn, fprec,
// boundprec, epsC, epsA, factor and levels. A value that cannot be read keeps
// its value. A missing file appends the missing-file warning to the shared
// log and ends the process with status 1.
void einlesen(int *k, int *n, int *s, int *rays, int *maxfcn, double *fprec, double *boundprec, double *epsC,
              double *epsA, double *factor, int *levels, int mode);

// The mode of the command line ("%i" semantics); 0 when missing or not an
// integer.
int readMode(int argc, char **argv);

// Grid size from the requested number of rays: m2 = max(5, min(500,
// floor(sqrt(rays / 2)))), m1 = 2 m2.
void gridSize(int rays, int *m1, int *m2);

// Sizes of the point test and of the line test (the line test's in any
// integer type, for the size check before the allocation).
inline int residualCount(int k, int n)
{
    return 4 * k + 3 * n + 16;
}
template <typename I> I lineResidualCount(I k, I n)
{
    return 4 * (k + n + 4) + 2;
}

// ------------------------------------------------------------------ search

// Counters of a run.
struct runCounters {
    int calls = 0;  // counted point tests
    int successes = 0;  // counted point tests that returned 1
    int bisections = 0;  // counted tests inside an inward bisection
};

// Per-ray tables: m1 m2 grid rays (r = i1 m2 + i2), then the 4 start rays
// (r = m1 m2 + j).
struct rayTables {
    int count = 0;
    Matrix outer = nullptr;  // count x 3
    Matrix inner = nullptr;  // count x 3; inf when none
    Matrix outerCopy = nullptr;  // count x 3; inf when no inner point
    Vector radius = nullptr;  // |inner|; inf when none
    VectorInt valid = nullptr;  // last result at the outer point
    Matrix outerFriends = nullptr;  // count x 9
    Matrix innerFriends = nullptr;  // count x 9
};
void allocateRayTables(rayTables &tab, int count);
void releaseRayTables(rayTables &tab);

// Start rays: angles, classes and the line-test results.
struct startRayData {
    double theta[kStartRays] = {0, 0, 0, 0};
    double phi[kStartRays] = {0, 0, 0, 0};
    int cls[kStartRays] = {0, 0, 0, 0};
    bool lineTested[kStartRays] = {false, false, false, false};
    Matrix points = nullptr;  // 4 x 3: tested point of the line test
    Matrix unknowns = nullptr;  // 4 x 9: its unknowns
    Matrix E1 = nullptr, E2 = nullptr;  // 4 x 3: ends of a line
    Matrix F1 = nullptr, F2 = nullptr;  // 4 x 9: unknowns at the ends
};
void allocateStartRayData(startRayData &sr);
void releaseStartRayData(startRayData &sr);

// Everything the search reads: sizes, parameter vectors, matrices, settings,
// the point test and the line test.
struct rayProblem {
    int k = 0, n = 0;
    int N = 0, p = kUnknowns;
    int *uiparm = nullptr;
    double *urparm = nullptr;
    Matrix R = nullptr;  // 4 x n
    Matrix InitT = nullptr;  // 4 x 4
    double factor = 0.975, boundprec = 0.001, epsA = -1e-12;
    int m1 = 10, m2 = 5, levels = 0;
    pointTest4 isGood = IsGood4;
    lineTest4 line = LineAFS;
    std::clock_t start = 0;  // processor clock at the start of the run
    bool writeLog = true;  // log rows and lines to wrap/RAYcomputation.log
    bool writeProgress = true;  // progress lines on standard output
};

// A-bound test: the first row of A at q, R(0, j) + q . R(1..3, j), has a
// positive largest entry and (smallest)/(largest) > epsA - 1e-14.
bool passesABound(const rayProblem &P, const double q[3]);

// A-bound search along the unit direction u from radius rho0; the outer
// point goes to outer.
void aBoundSearch(const rayProblem &P, const double u[3], double rho0, double outer[3]);

// Direction of grid ray (i1, i2).
void gridDirection(int i1, int i2, int m1, int m2, double u[3]);

// Inward walk from the passing point pt (unknowns t) followed by the inward
// bisection; pt becomes the inner point and saved its unknowns. Every test
// is counted.
void walkAndBisect(const rayProblem &P, double pt[3], Vector t, Vector saved, runCounters &cnt);

// The passes of the search: start rays, grid rays, refinement passes and the
// classification of the start rays.
void searchStartRays(const rayProblem &P, rayTables &tab, startRayData &sr, runCounters &cnt);
void searchGridRays(const rayProblem &P, rayTables &tab, runCounters &cnt);
void refineRays(const rayProblem &P, rayTables &tab, runCounters &cnt);
void classifyStartRays(const rayProblem &P, rayTables &tab, startRayData &sr, runCounters &cnt);

// Refinement rule of pass q for grid ray (i1, i2): whether the ray is tried,
// with the trial radius rho and the start unknowns t. Reads the tables only.
bool refinementTrial(const rayProblem &P, const rayTables &tab, int q, int i1, int i2, double *rho, Vector t);

// Class (1 to 4) of start ray j from the tables; runs the line test when the
// start ray looks isolated.
int classifyStartRay(const rayProblem &P, rayTables &tab, startRayData &sr, int j, runCounters &cnt);

// ------------------------------------------------------------------ outputs

// Appends formatted text to wrap/RAYcomputation.log (opened "a", closed).
// The run log is created by writeLogHeader; one that cannot be created ends
// the run with a message on standard error and status 1.
void appendRunLog(const char *format, ...) __attribute__((format(printf, 1, 2)));
// The same behind the log prefix: one header or message line.
void appendLogLine(const char *format, ...) __attribute__((format(printf, 1, 2)));

// Input the run cannot work with: appends "% Warning: <text>" to the shared
// warning log and ends the run with status 1. Like every failure of the run
// it is also said on standard output as "Problem: <text>".
[[noreturn]] void refuse(const char *format, ...) __attribute__((format(printf, 1, 2)));

void writeLogHeader(int mode, int k, int n, int s, int maxfcn, int rays, double fprec, double boundprec,
                    double epsC, double epsA);

// wrap/AFS.txt and wrap/friends.txt; a file that cannot be written ends the
// run with a warning naming it in the shared warning log and status 1, and so
// does a value to be written that is not a finite number (other than the
// "inf" fields of a ray without an inner point), before either file is
// opened.
void writeResults(const rayProblem &P, const rayTables &tab, const startRayData &sr, const runCounters &cnt);

// ------------------------------------------------------------------ driver

// The whole program; returns the exit status.
int run(int argc, char **argv);

}  // namespace afsray

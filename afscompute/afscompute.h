// Shared declarations of the three-component AFS computation: the file
// literals of a program, the bundle of point operations that the polygon
// modules run on, the run-wide counters, the polygon storage and the
// program-wide file handles.
//
// The polygon modules (bound runs, writers, vertex measures, line test,
// objective selector) are shared with the slice program, which runs them with
// its own programFiles and its own point operations; so they never name a
// file or a point test directly but take both as parameters.
#pragma once

#include <cstdio>
#include <string>

#include "mathtools.h"
#include "sizelimits.h"
#include "nl2sol.h"

// ------------------------------------------------------------------ parameters

namespace afs3 {

// The integer parameter vector of the point tests and of every residual
// function: (k, n, LIV, LV, type, 0, c, s, 0). The rows c of T are read by
// the start factorisation of mode 0 only; the point tests write s there.
// The slice program appends its plane configuration behind these entries.
constexpr int kSpectra = 0;  // k
constexpr int kChannels = 1;  // n
constexpr int kLIV = 2;  // settings lengths of the point test's solver run
constexpr int kLV = 3;
constexpr int kType = 4;  // point-test type; chooses the objective of the genetic algorithm
constexpr int kRowsOfT = 6;  // c
constexpr int kColumnsOfT = 7;  // s
constexpr int kUiparmCount = 9;

// The real parameter vector: L and R (packFactors), J = s (k + n) values,
// then the scalars behind J. The start factorisations read their
// tolerances of C and A from kNegC and kNegA.
constexpr int kNegC = 0;  // relative negative entries allowed in C (<= 0)
constexpr int kNegA = 1;  // relative negative entries allowed in A (<= 0)
constexpr int kPointX = 2;  // the tested point: first row (1, x, y) of T
constexpr int kPointY = 3;
constexpr int kFuncprec = 4;  // absolute function tolerance of the solver
constexpr int kLock1X = 5;  // the locked point (types 5 and 8)
constexpr int kLock1Y = 6;
constexpr int kLock2X = 7;  // the second locked point (type 8)
constexpr int kLock2Y = 8;

// Scalars behind J of each residual kind: the point test of types 1, 2 and
// 4 and the start factorisation of mode 0; one locked point (type 5 and its
// start factorisation); two locked points (type 8 and its start
// factorisation). The line test (type 9) copies the scalars up to kFuncprec
// and puts its own behind them (LineAFS.h).
constexpr int kPointScalars = kFuncprec + 1;
constexpr int kLockOneScalars = kLock1Y + 1;
constexpr int kLockTwoScalars = kLock2Y + 1;

}  // namespace afs3

// Writes the nine entries of a point test's integer parameter vector:
// (k, n, LIV, LV, type, 0, s, s, 0).
void packPointTestSettings(int *uiparm, int k, int n, int LIV, int LV, int type, int s);

// Writes the factors into the front of a real parameter vector: L (k x s) row
// by row, then R (s x n) column by column (one block of s values per channel).
void packFactors(int k, int n, int s, Matrix L, Matrix R, double *urparm);

// ------------------------------------------------------------------ files

// The literals that differ between the programs sharing the polygon modules.
struct programFiles {
    const char *parameterFile;  // "wrap/allg.txt"
    const char *runLog;  // "wrap/AFScomputation.log"
    const char *logPrefix;  // line prefix as printed: "%"
    const char *resultFile;  // "wrap/AFS.txt"
};

// programFiles of afscompute.
extern const programFiles afscomputeFiles;

// Writes the run log's header up to the parameter lines (banner, start time,
// mode, sizes, tolerances, precisions and limits) into f, each line after
// the banner behind the program's log prefix.
void writeRunHeader(FILE *f, const programFiles &files, int mode, int k, int n, int s, int maxedges,
                    int maxfuncalls, double funcprec, double stopcrit, double boundprec, double negC,
                    double negA);

// Opens files.runLog for appending through `logfile`, writes the log prefix,
// then the formatted text, and closes the log again. A log that cannot be
// opened, written or closed ends the run (runlog::vappend).
void appendRunLog(const programFiles &files, const char *format, ...) __attribute__((format(printf, 2, 3)));

// Appends text as it stands (no prefix, no formatting) to files.runLog.
void appendRunLogText(const programFiles &files, const std::string &text);

// Opens files.runLog for appending through `logfile` (never null: a log that
// cannot be opened ends the run), for an entry written in pieces;
// closeRunLog closes it again and ends the run when the entry could not be
// written.
FILE *openRunLog(const programFiles &files);
void closeRunLog();

// Writes files.logPrefix.
void writeLogPrefix(FILE *f, const programFiles &files);

// A real number of a log row: " %4.4e   " when it is zero or positive,
// "%4.4e   " when it is negative (the minus sign takes the blank's place).
void writeLogNumber(FILE *f, double v);

// Program-wide handles of the writers and readers (one user at a time):
// parameter and point/result files, the timing record, the unknowns files.
inline FILE *tempfile = nullptr;
inline FILE *tempfileT = nullptr;
inline FILE *tempfileXges = nullptr;

// Column header of the inflation rows, written before each polygon run
// (the text as it appears in the log).
constexpr const char *kInflationColumnHeader =
    "%  edges   select             x             y       funval         high     stopping"
    "     new area     fcls  bisec    corr points ff. \n";

// The empty function handed as ufparm to every solver and residual call.
void dummy();

// ------------------------------------------------------------------ counters

// The two counters of a program run: set to 0 once by the driver, increased
// by every run, component and mode of the run. The function-call limit of the
// parameter file is one budget for all of them.
struct runCounters {
    int funcalls = 0;  // point tests made
    int bisections = 0;  // bisection probes made
};

// ------------------------------------------------------------------ point-test codes

namespace point_test {

// Type of point test, uiparm[afs3::kType]: set by the run that calls it.
enum testType : int {
    kStartFactorisation = 0,  // no point test: the start factorisation's objective (mode 0)
    kOuter = 1,  // inside the outer bound: the ratio test alone
    kInner = 2,  // inside the inner bound: the solver finds no nonnegative factorisation
    kComponent = 4,  // in the AFS of one component
    kLockOne = 5,  // in the AFS under one locked point
    kLockTwo = 8,  // in the AFS under two locked points: one evaluation, no solver
    kLine = 9,  // the line-of-solutions test
};

// Result of a point test and of the vertex test.
enum testResult : int {
    kInvalid = -1,  // not finite, or ruled out by a ratio test of the type
    kFail = 0,
    kPass = 1,
};

}  // namespace point_test

// Result of the initial-triangle search.
namespace start_triangle {
enum searchResult : int {
    kStartInvalid = -1,  // the start point fails its test
    kNone = 0,  // no triangle: the line flag is raised
    kFound = 1,
};
}  // namespace start_triangle

// State and removal flag of an inflation step.
namespace inflation_step {
enum stepState : int {
    kStepMade = 0,
    kDone = 1,  // the stopping measure is below the stopping criterion
    kCallLimit = -2,  // the function-call count reached the limit
};
enum removalFlag : int {
    kVertexAdded = 0,
    kCountKept = 1,  // a vertex was eliminated again, or the edge was excluded
};
}  // namespace inflation_step

// ------------------------------------------------------------------ point operations

struct pointOperations;

// Point test: (x, y) first, then sizes, unknowns t (solver start and
// result), residual and unknown counts, parameter vectors, the retry flag
// and the value F on which a pass was judged. Result: a point_test::testResult.
typedef int (*isGoodFunction)(double x, double y, int k, int n, Vector t, int *N, int *p, int *uiparm,
                              double *urparm, int retry, double *F);

// Vertex test of a candidate point lying between stored vertices i and j:
// leaves the accepted unknowns in x and the accepted value in *value.
typedef int (*securityFunction)(Vector point, int k, int n, Matrix store, int i, int j, Vector x,
                                int *funcalls, int *N, int *u, int *uiparm, double *urparm, double *value,
                                const pointOperations &ops);

// Initial triangle around startPoint: a start_triangle::searchResult.
typedef int (*startPointsFunction)(int k, int n, Matrix vertices, double boundprec, Vector x, int *N, int *u,
                                   int *uiparm, double *urparm, Vector startPoint, int *funcalls,
                                   Matrix unknowns, int *bisections, int *lineFlag,
                                   const pointOperations &ops);

// One inflation step; returns the stopping measure.
typedef double (*newPointFunction)(int k, int n, Matrix vertices, int count, Vector lengths, double stopcrit,
                                   double boundprec, int maxfuncalls, int *state, Vector x, int *N, int *u,
                                   int *uiparm, double *urparm, int *funcalls, Matrix unknowns, Vector gains,
                                   int *removalFlag, int h, int flag, int *bisections,
                                   VectorInt excludedEdges, const pointOperations &ops);

// Ratio of the smallest to the largest entry of the first row of A at a
// vertex (x, y): the inner-bound run's measure for its first vertex and for
// the test whether the polygon leaves the outer bound.
typedef double (*vertexRatioFunction)(const double *vertex, int k, int n, const int *uiparm,
                                      const double *urparm);

// The ratio of afscompute (three components, R column by column in urparm
// behind L).
double afscomputeFirstRowRatio(const double *vertex, int k, int n, const int *uiparm, const double *urparm);

// How a program lays out its line test (LineAFS.h) and afscompute's layout.
struct lineTestLayout;
extern const lineTestLayout afscomputeLineLayout;

// The point operations a program binds for the polygon modules.
struct pointOperations {
    isGoodFunction IsGood;
    securityFunction Security;
    startPointsFunction StartPoints;
    newPointFunction NewPoint;
    int unknownsPerVertex;  // columns of the unknowns store (4 here)
    const programFiles *files;  // log of the inflation rows and warnings
    // Program switches of StartPoints and NewPoint (the defaults are those
    // of afscompute): the growth of the outward march of an inflation step
    // after its first probe, s += marchIncrement * d; and whether the log
    // rows of the initial triangle and the steps end with the unknowns.
    double marchIncrement = 0.25;
    int logUnknowns = 1;
    // The program's model behind the polygon runs: the vertex ratio of the
    // inner-bound run, the number of components (urparm holds components
    // (k + n) factor entries, then negC, negA, ...), and the line test's
    // layout.
    vertexRatioFunction firstRowRatio = afscomputeFirstRowRatio;
    int components = 3;
    const lineTestLayout *lineLayout = &afscomputeLineLayout;
    // Subject of the warning that an outward march of the initial triangle
    // found no border: the region the point test describes is not bounded.
    const char *unboundedRegion = "The AFS is not bounded";
};

// The point operations of afscompute: IsGood, Security, StartPoints,
// NewPoint, 4 unknowns per vertex, afscomputeFiles.
extern const pointOperations afscomputeOperations;

// ------------------------------------------------------------------ polygon storage

// The storage of a polygon run for a vertex limit M (maxedges, at least 3):
// vertices (M + 1) x 2, unknowns (M + 1) x cols, lengths M, gains M + 1,
// step values M + 1, excludedEdges M + 2 (entry 0 = count, then the excluded
// edge numbers ascending). Zero-filled when allocated.
struct polygonSet {
    int M = 0;
    int cols = 0;
    Matrix vertices = nullptr;
    Matrix unknowns = nullptr;
    Vector lengths = nullptr;
    Vector gains = nullptr;
    Vector stepValues = nullptr;
    VectorInt excludedEdges = nullptr;
};

polygonSet isPolygonSet(int M, int cols);
void clearPolygonSet(polygonSet &set);

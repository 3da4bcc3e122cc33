// afsborder: the AFS border of a three-component problem from an inner and an
// outer polygon (secant mode), or that border restricted by one or two lock
// points (lock mode). Inputs and results live in subfcnsBKP/wrap/; the mode
// comes from LockMode.txt.
#include <climits>
#include <cmath>
#include <cstdio>
#include <string>

#include "borderio.h"
#include "getMatrixI.h"
#include "inputchecks.h"
#include "lock.h"
#include "mathtools.h"
#include "runlog.h"
#include "secant.h"
#include "sizelimits.h"

using afsb::failWithWarning;
using afsb::wrapPath;

namespace {

// Largest count of rows accepted for any input file.
constexpr int kMaxRows = size_limits::kMaxSize;

// The fields stand in the order in which readParams takes them from allg.txt.
struct Params {
    int nFP = 0, nIP = 0, nonFP = 0;
    double eps = 0, angleStep = 0, res = 0;
    int nAFScomp = 0, nAFSout = 0, nAFS = 0;
};

void writeMarker(const char *fmt, int a, int b, bool counts)
{
    const std::string path = wrapPath("act.txt");
    FILE *f = runlog::openOutput(path.c_str(), "w");
    if (counts) std::fprintf(f, fmt, a, b);
    else std::fputs(fmt, f);
    runlog::closeOutput(f, path.c_str());
}

// One count of the parameter file, read with "%li" so that a number beyond
// the range of an int is refused instead of wrapping around.
int readCount(FILE *f, const char *name, const std::string &path, int &got)
{
    long v = 0;
    if (std::fscanf(f, "%li", &v) != 1) return 0;
    if (v < INT_MIN || v > INT_MAX)
        failWithWarning("%% Warning: The count %li of %s in %s is out of range.\n", v, name, path.c_str());
    ++got;
    return static_cast<int>(v);
}

Params readParams()
{
    const std::string path = wrapPath("allg.txt");
    FILE *f = std::fopen(path.c_str(), "r");
    if (!f) runlog::failMissingFile(path.c_str());
    Params p;
    int got = 0;
    p.nFP = readCount(f, "nFP", path, got);
    p.nIP = readCount(f, "nIP", path, got);
    p.nonFP = readCount(f, "nonFP", path, got);
    got += std::fscanf(f, "%le", &p.eps) == 1;
    got += std::fscanf(f, "%le", &p.angleStep) == 1;
    got += std::fscanf(f, "%le", &p.res) == 1;
    p.nAFScomp = readCount(f, "nAFScomp", path, got);
    p.nAFSout = readCount(f, "nAFSout", path, got);
    p.nAFS = readCount(f, "nAFS", path, got);
    runlog::requireReadable(f, path.c_str());
    std::fclose(f);
    if (got != 9)
        failWithWarning("%% Warning: The parameter file %s holds fewer than nine values.\n", path.c_str());
    return p;
}

// eps, the angle step and the resolution enter the construction in both
// modes; a value that is no finite number makes every result meaningless.
void requireFiniteParameter(const char *what, double v)
{
    if (!std::isfinite(v))
        failWithWarning("%% Warning: The value %g of the %s in %s is not a finite number.\n", v, what,
                        wrapPath("allg.txt").c_str());
}

void checkRows(int rows, const char *what)
{
    if (rows > kMaxRows) failWithWarning("%% Warning: The count %i of %s is too large.\n", rows, what);
}

Matrix allocMatrix(int rows, int cols, const char *what)
{
    // A null result counts as lack of memory only when rows were asked for, so an empty matrix may
    // be null.
    Matrix M = isMatrix(rows > 0 ? rows : 0, cols);
    if (!M && rows > 0) failWithWarning("%% Warning: No memory for %i rows of %s.\n", rows, what);
    return M;
}

MatrixInt allocMatrixInt(int rows, int cols, const char *what)
{
    MatrixInt M = isMatrixInt(rows > 0 ? rows : 0, cols);
    if (!M && rows > 0) failWithWarning("%% Warning: No memory for %i rows of %s.\n", rows, what);
    return M;
}

void checkResolution(double res)
{
    // The negated test refuses NaN too, which a plain res <= 0 would let through.
    if (!(res > 0 && std::isfinite(res)))
        failWithWarning("%% Warning: The resolution %g must be positive and finite.\n", res);
}

// Touching pairs must name existing vertices, at most two rows per inner vertex.
void checkPairs(MatrixInt pairs, int nonFP, int nIP, int nFP)
{
    // The single row (0, 0) stands for no pairs and would fail the range test below.
    if (!touchingPairsPresent(pairs, nonFP)) return;
    const std::string path = wrapPath("onFP.txt");
    for (int r = 0; r < nonFP; ++r) {
        // The vertex numbers count from 1 and are later used as indices after subtracting 1.
        if (pairs[r][0] < 1 || pairs[r][0] > nIP || pairs[r][1] < 1 || pairs[r][1] > nFP)
            failWithWarning("%% Warning: Row %i of %s names a vertex outside the polygons.\n", r + 1,
                            path.c_str());
        int same = 0;
        // The row counts itself, so same is at least 1. The limit of 2 matches the two outer
        // vertices that secant stores for an inner vertex.
        for (int q = 0; q < nonFP; ++q) same += pairs[q][0] == pairs[r][0];
        if (same > 2)
            failWithWarning("%% Warning: Inner vertex %i has more than two rows in %s.\n", pairs[r][0],
                            path.c_str());
    }
}

}  // namespace

// The input storage lives until the process ends; main releases none of it.
// Held at namespace scope (with external linkage) so that it stays reachable.
namespace afsb::inputs {
Matrix L, T0, IP, FP, boundary, arcs;
MatrixInt pairs, counts;
}  // namespace afsb::inputs

int main()
{
    using namespace afsb::inputs;
    writeMarker("1\n", 0, 0, false);
    const Params p = readParams();
    writeMarker("%i, %i\n", p.nIP, p.nFP, true);

    if (p.nIP < 1 || p.nFP < 1)
        failWithWarning("%% Warning: The vertex counts nIP = %i and nFP = %i must be at least 1.\n", p.nIP,
                        p.nFP);
    checkRows(p.nIP, "nIP");
    checkRows(p.nFP, "nFP");
    checkRows(p.nonFP, "nonFP");
    requireFiniteParameter("eps", p.eps);
    requireFiniteParameter("angle step", p.angleStep);
    requireFiniteParameter("resolution", p.res);

    const std::string lockPath = wrapPath("LockMode.txt"), t0Path = wrapPath("T0.txt"),
                      ipPath = wrapPath("IP.txt"), fpPath = wrapPath("FP.txt"),
                      onfpPath = wrapPath("onFP.txt");
    L = allocMatrix(2, 2, "LockMode.txt");
    getMatrix(lockPath.c_str(), 2, 2, L);
    T0 = allocMatrix(3, 2, "T0.txt");
    getMatrix(t0Path.c_str(), 3, 2, T0);
    IP = allocMatrix(p.nIP, 2, "IP.txt");
    getMatrix(ipPath.c_str(), p.nIP, 2, IP);
    FP = allocMatrix(p.nFP, 2, "FP.txt");
    getMatrix(fpPath.c_str(), p.nFP, 2, FP);
    pairs = allocMatrixInt(p.nonFP, 2, "onFP.txt");
    getMatrixI(onfpPath.c_str(), p.nonFP, 2, pairs);

    checkPairs(pairs, p.nonFP, p.nIP, p.nFP);
    // Both modes work on the two polygons.
    inputchecks::requireFinite(ipPath.c_str(), IP, p.nIP, 2);
    inputchecks::requireFinite(fpPath.c_str(), FP, p.nFP, 2);

    const bool secantMode = L[0][0] == 0 && L[0][1] == 0;
    if (secantMode) {
        int N = 0;
        if (p.angleStep != 0) {
            const double turns = 360.0 / p.angleStep;
            if (!(turns > -2147483649.0 && turns < 2147483648.0))
                failWithWarning("%% Warning: The angle step %g gives no valid step count.\n", p.angleStep);
            N = static_cast<int>(turns);
        }
        if (p.eps > 0) checkResolution(p.res);
        secant(IP, p.nIP, FP, p.nFP, pairs, p.nonFP, p.eps, p.res, N);
        return 0;
    }

    // Lock mode works on the stored result of an earlier secant run; the
    // second lock point is used when its row is not (0, 0).
    const bool twoPoints = !(L[1][0] == 0 && L[1][1] == 0);
    inputchecks::requireFinite(lockPath.c_str(), L, twoPoints ? 2 : 1, 2);
    if (!twoPoints || p.eps > 0) checkResolution(p.res);
    if (p.nAFScomp < 1) failWithWarning("%% Warning: nAFScomp = %i must be at least 1.\n", p.nAFScomp);
    checkRows(p.nAFScomp, "nAFScomp");
    checkRows(p.nAFSout, "nAFSout");
    checkRows(p.nAFS, "nAFS");
    const std::string afsPath = wrapPath("AFS.txt"), outPath = wrapPath("AFSout.txt"),
                      compPath = wrapPath("AFScomp.txt");
    boundary = allocMatrix(p.nAFS, 2, "AFS.txt");
    getMatrix(afsPath.c_str(), p.nAFS, 2, boundary);
    arcs = allocMatrix(p.nAFSout, 2, "AFSout.txt");
    getMatrix(outPath.c_str(), p.nAFSout, 2, arcs);
    counts = allocMatrixInt(p.nAFScomp, 2, "AFScomp.txt");
    getMatrixI(compPath.c_str(), p.nAFScomp, 2, counts);
    inputchecks::requireFinite(afsPath.c_str(), boundary, p.nAFS, 2);
    inputchecks::requireFinite(outPath.c_str(), arcs, p.nAFSout, 2);

    // The walk indexes the stored points by these counts.
    for (int q = 0; q < p.nAFScomp; ++q) {
        if (counts[q][0] < 0 || counts[q][1] < 0 || counts[q][0] > p.nAFS || counts[q][1] > p.nAFSout)
            failWithWarning("%% Warning: Row %i of %s does not fit the %i points of AFS.txt and the %i "
                            "points of AFSout.txt.\n",
                            q + 1, compPath.c_str(), p.nAFS, p.nAFSout);
    }
    if (!twoPoints) {
        if (p.nAFScomp > 1 && p.nAFSout < 2)
            failWithWarning("%% Warning: %i pieces need at least two points in AFSout.txt.\n", p.nAFScomp);
        if (p.nAFScomp == 1 && p.nFP < 2)
            failWithWarning("%% Warning: A walk around the outer polygon needs at least two vertices.\n");
    }
    lock(IP, p.nIP, FP, p.nFP, pairs, p.nonFP, p.eps, p.res, p.nAFScomp, counts, arcs, boundary, L);
    return 0;
}

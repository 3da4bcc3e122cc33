// File literals, point operations and plane helpers of the slice program.
#include "afsslice.h"

#include <cmath>
#include <cstdio>

#include "NewPoint.h"
#include "SliceBounds.h"
#include "SliceIsGood.h"
#include "StartPoints.h"

namespace afsslice {

const programFiles sliceFiles = {
    "wrap/allgPLA.txt",
    "wrap/Slicecomputation.log",
    "%%",
    "wrap/AFSslice.txt",
};

const programFiles sliceMode4Files = {
    "wrap/allgPLA.txt",
    "wrap/Slicecomputation.log",
    "%",
    "wrap/AFSslice.txt",
};

// The shared vertex test, initial triangle and inflation step with this
// program's point test and nine unknowns per vertex. The vertex test needs no
// variant of its own: XStart sets the first four start unknowns and leaves
// the other five as the previous test left them, and the repeats copy all u
// stored unknowns. The outward march of an inflation step grows by 0.1 d
// after its first probe, and the log rows end after the bisection count.
const pointOperations sliceOperations = {
    IsGood,
    ::Security,
    ::StartPoints,
    ::NewPoint,
    kUnknowns,
    &sliceFiles,
    /* marchIncrement */ 0.1,
    /* logUnknowns */ 0,
    firstRowRatio,
    kComponents,
    &sliceLineLayout,
    /* unboundedRegion */ "The region is not bounded in the plane",
};

namespace {

// The coordinate whose coefficient magnitude is strictly largest (x before
// y); z otherwise.
int largestCoefficient(double a, double b, double c)
{
    if (a > b && a > c) return 0;
    if (b > a && b > c) return 1;
    return 2;
}

}  // namespace

int planeConfiguration(const double *plane, int cfg[3])
{
    const double a = std::fabs(plane[0]), b = std::fabs(plane[1]), c = std::fabs(plane[2]);
    if (!std::isfinite(plane[0]) || !std::isfinite(plane[1]) || !std::isfinite(plane[2]) ||
        !std::isfinite(plane[3]) || (a == 0 && b == 0 && c == 0))
        return 0;
    int dep = largestCoefficient(a, b, c);
    if (plane[dep] == 0) dep = (a >= b) ? 0 : 1;  // only |a| = |b| > 0 = |c| gets here
    switch (dep) {
    case 0:
        cfg[0] = 1;
        cfg[1] = 2;
        break;
    case 1:
        cfg[0] = 0;
        cfg[1] = 2;
        break;
    default:
        cfg[0] = 0;
        cfg[1] = 1;
        break;
    }
    cfg[2] = dep;
    return 1;
}

int negligibleDependent(const double *plane)
{
    const double a = std::fabs(plane[0]), b = std::fabs(plane[1]), c = std::fabs(plane[2]);
    if (!std::isfinite(a) || !std::isfinite(b) || !std::isfinite(c) || !std::isfinite(plane[3])) return -1;
    const int dep = largestCoefficient(a, b, c);
    const double largest = std::fmax(a, std::fmax(b, c));
    const double m = std::fabs(plane[dep]);
    return (m > 0 && m <= kNegligibleCoefficient * largest) ? dep : -1;
}

void reduceToFree(const int *cfg, Vector point)
{
    const double p0 = point[cfg[0]], p1 = point[cfg[1]];
    point[0] = p0;
    point[1] = p1;
}

void writeSpaceRows(FILE *f, Matrix polygon, int count, const int *cfg, const double *plane)
{
    for (int i = 0; i <= count; ++i) {
        double P[3];
        spacePoint(cfg, plane, polygon[i][0], polygon[i][1], P);
        std::fprintf(f, "%15.15e %15.15e %15.15e\n", P[0], P[1], P[2]);
    }
}

bool finiteSpaceRows(Matrix polygon, int count, const int *cfg, const double *plane)
{
    for (int i = 0; i <= count; ++i) {
        double P[3];
        spacePoint(cfg, plane, polygon[i][0], polygon[i][1], P);
        if (!std::isfinite(P[0]) || !std::isfinite(P[1]) || !std::isfinite(P[2])) return false;
    }
    return true;
}

void pause()
{
    std::printf("\nHave a break, press enter to continue ...");
    int c;
    do {
        c = std::getchar();
    } while (c == 0);
}

}  // namespace afsslice

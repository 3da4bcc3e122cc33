// Four-component slice computation: the intersection of a four-component AFS
// with the plane a x + b y + c z = d, computed as polygons in two of the
// three coordinates (the free coordinates); the third (the dependent one) is
// solved from the plane wherever a point is tested or written.
//
// The polygon machinery of afscompute runs here with this program's file
// literals and its own point operations: its own point test with the shared
// vertex test, initial triangle and inflation step. Routines that carry the
// names of afscompute's live in namespace afsslice.
#pragma once

#include "afscompute.h"
#include "mathtools.h"

namespace afsslice {

// Sizes of the four-component problem.
constexpr int kComponents = 4;
constexpr int kUnknowns = 9;  // entries of T below its first row and right of its first column

// Offset of the scalar block of urparm: J = 4 (k + n).
inline int scalarOffset(int k, int n)
{
    return kComponents * (k + n);
}

// Entries of the scalar block behind J.
enum urparmSlot {
    kNegC = 0,
    kNegA = 1,
    kPointX = 2,
    kPointY = 3,
    kFuncprec = 4,
    kPlaneA = 5,  // a, b, c, d at J + 5 .. J + 8
    kPointZ = 9,
    kScalarCount = 10
};

// uiparm entries of the plane configuration.
constexpr int kFirstFree = 9;
constexpr int kSecondFree = 10;
constexpr int kDependent = 11;
constexpr int kUiparmCount = 12;
// The shared polygon modules read the point-test type and the sizes from the
// entries in front (afs3 layout); the plane configuration follows them.
static_assert(kFirstFree == afs3::kUiparmCount, "the plane configuration follows the shared uiparm entries");

// File literals of this program and its point operations.
extern const programFiles sliceFiles;
// The same run log with a one-percent prefix (the driver's lines of mode 4).
extern const programFiles sliceMode4Files;
// IsGood of this program with afscompute's Security, StartPoints and
// NewPoint, nine unknowns per vertex, march increment 0.1, log rows without
// the unknowns, and the first-row ratio, four components and line layout of
// the plane.
extern const pointOperations sliceOperations;

// Plane configuration: free coordinates cfg[0], cfg[1] and the dependent one
// cfg[2] (0 = x, 1 = y, 2 = z). The coordinate whose coefficient is strictly
// largest in magnitude is dependent (x before y); otherwise z is. When the
// coefficient of the coordinate so chosen is 0 (x + y = 1: |a| = |b|, c = 0),
// the first coordinate with the largest coefficient is taken instead, so that
// the dependent coordinate can always be solved. Returns 0 when the plane has
// no nonzero coefficient or a coefficient that is not finite, else 1.
int planeConfiguration(const double *plane, int cfg[3]);

// A dependent coefficient at most this fraction of the largest coefficient
// magnitude counts as 0. Solving for the dependent coordinate divides by its
// coefficient, so a coefficient c = eps max|coefficient| magnifies the
// rounding of the other terms (about 1e-16 of them) by 1/eps: at 1e-8 half
// the digits of the dependent coordinate are lost, and every step of the
// polygon in the free coordinates moves the point by 1/eps in space. Taking
// such a coefficient as 0 moves the plane by at most eps |z| / max, far below
// any boundary precision, while coefficients computed in floating point for a
// plane without that term (x + y = d written as 1 1 1e-13 d) stay many orders
// of magnitude below the threshold and a plane tilted on purpose stays above.
constexpr double kNegligibleCoefficient = 1e-8;

// The coordinate that the rule of planeConfiguration makes dependent when its
// coefficient is nonzero but at most kNegligibleCoefficient times the largest
// coefficient magnitude; -1 when there is none (or the plane is not finite).
// Such a coefficient is to be set to 0 before the configuration is chosen.
int negligibleDependent(const double *plane);

// The point in space of (p1, p2) in free coordinates: coordinate cfg[0] = p1,
// cfg[1] = p2, and the dependent one from the plane, e.g.
// z = (d - a x - b y) / c.
inline void spacePoint(const int *cfg, const double *plane, double p1, double p2, double out[3])
{
    out[cfg[0]] = p1;
    out[cfg[1]] = p2;
    const int dep = cfg[2];
    double acc = plane[3];
    for (int i = 0; i < 3; ++i)
        if (i != dep) acc -= plane[i] * out[i];
    out[dep] = acc / plane[dep];
}

// Reduces a start point given in space (x, y, z) to its two free coordinates
// in entries 0 and 1.
void reduceToFree(const int *cfg, Vector point);

// Writes rows 0 .. count of a polygon in free coordinates as points in space,
// "%15.15e %15.15e %15.15e\n" each, to f.
void writeSpaceRows(FILE *f, Matrix polygon, int count, const int *cfg, const double *plane);

// True when every point in space that writeSpaceRows writes for rows
// 0 .. count has finite coordinates.
bool finiteSpaceRows(Matrix polygon, int count, const int *cfg, const double *plane);

// Prints the pause prompt and waits for a character that is not NUL (or the
// end of the input). No path of the program calls it.
void pause();

}  // namespace afsslice

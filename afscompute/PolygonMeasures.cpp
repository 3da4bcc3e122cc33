// Polygon measures shared by the programs of the polygon computation: edge
// lengths, vertex angles, the largest gain outside the excluded edges, the
// start unknowns of a new vertex, and the excluded-edge list.
#include <cmath>

#include "NewPoint.h"

namespace {

// Degrees per radian, 180 / pi.
constexpr double kDegrees = 57.29577951308232;

}  // namespace

void Laenge(Matrix polygon, int count, Vector lengths)
{
    for (int i = 0; i < count; ++i) {
        const int j = (i == count - 1) ? 0 : i + 1;
        lengths[i] = newpoint_detail::distance(polygon[j], polygon[i]);
    }
}

// acos alone yields only 0 to 180 degrees, so the sign of the cross product decides which side the
// angle lies on. At corner (0,0) of the counter-clockwise unit square, f = (1,0) and b = (0,1)
// give cross = -1 and the angle stays 90.
void GetWinkel(Matrix polygon, int count, Vector angles)
{
    for (int i = 0; i < count; ++i) {
        const int next = (i == count - 1) ? 0 : i + 1;
        const int prev = (i == 0) ? count - 1 : i - 1;
        const double fx = polygon[next][0] - polygon[i][0];
        const double fy = polygon[next][1] - polygon[i][1];
        const double bx = polygon[prev][0] - polygon[i][0];
        const double by = polygon[prev][1] - polygon[i][1];
        const double fl = std::sqrt(fx * fx + fy * fy);
        const double bl = std::sqrt(bx * bx + by * by);
        const double bux = bx / bl, buy = by / bl;
        double c = (fx / fl) * bux + (fy / fl) * buy;
        // Rounding can carry the cosine just past 1 in size, where acos would return NaN.
        c = doubmax(c, -0.99999999999999);
        c = doubmin(c, 0.99999999999999);
        const double theta = std::acos(c) * kDegrees;
        const double cross = bux * fy - buy * fx;
        angles[i] = (cross >= 0) ? 360.0 - theta : theta;
    }
}

double MaxVecMissedId(Vector values, int n, VectorInt excluded, int *id)
{
    *id = 0;
    double best = 0.0;
    // Lets the first admitted value win even if it is negative, which a plain comparison with 0
    // would not.
    bool found = false;
    int e = 1;
    const int ne = excluded[0];
    for (int i = 0; i < n; ++i) {
        // One cursor walks the list alongside i, which works only while the list ascends. With
        // excluded = {2, 1, 3} and values 2, 9, 5, 8, 5 the result is 5 with id 2.
        if (e <= ne && excluded[e] <= i) {
            ++e;
            continue;
        }
        if (!found || values[i] > best) {
            best = values[i];
            *id = i;
            found = true;
        }
    }
    return found ? best : 0.0;
}

void XStart(Vector x, Matrix store, int i, int j)
{
    const double *a = store[i];
    const double *b = store[j];
    double D = 0.0;
    for (int m = 0; m < 4; ++m) D += (a[m] - b[m]) * (a[m] - b[m]);
    // Squared distance with the rows swapped: (1,2,3,4) and (2,1,4,3) give X = 0 and D = 4, so the
    // crossed mean keeps 1,2,3,4 where the direct one would blur it. A tie also goes crossed.
    const double X = (a[0] - b[1]) * (a[0] - b[1]) + (a[1] - b[0]) * (a[1] - b[0]) +
                     (a[2] - b[3]) * (a[2] - b[3]) + (a[3] - b[2]) * (a[3] - b[2]);
    if (X > D) {
        for (int m = 0; m < 4; ++m) x[m] = (a[m] + b[m]) / 2;
    } else {
        x[0] = (a[0] + b[1]) / 2;
        x[1] = (a[1] + b[0]) / 2;
        x[2] = (a[2] + b[3]) / 2;
        x[3] = (a[3] + b[2]) / 2;
    }
}

namespace newpoint_detail {

int excludeEdge(VectorInt excludedEdges, int edge)
{
    const int ne = excludedEdges[0];
    int pos = 1;
    while (pos <= ne && excludedEdges[pos] < edge) ++pos;
    if (pos <= ne && excludedEdges[pos] == edge) return 0;
    // Shifts from the back so no entry is overwritten before it is copied; the array needs room
    // for one more. Entering 3 turns {2, 1, 4} into {3, 1, 3, 4}.
    for (int m = ne; m >= pos; --m) excludedEdges[m + 1] = excludedEdges[m];
    excludedEdges[pos] = edge;
    excludedEdges[0] = ne + 1;
    return 1;
}

}  // namespace newpoint_detail

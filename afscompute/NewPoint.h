// Polygon inflation: the polygon measures, the vertex tests and one
// inflation step.
//
// The polygon is a Matrix of rows (x, y), vertex count beside it; edge i
// joins vertex i to vertex i + 1, the last edge (count - 1) joins the last
// vertex back to vertex 0. Polygons run counter-clockwise; the outward
// normal of an edge is its direction turned clockwise.
#pragma once

#include <cmath>

#include "afscompute.h"

// lengths[i] = |P(i+1) - P(i)|, lengths[count-1] = |P(0) - P(count-1)|.
void Laenge(Matrix polygon, int count, Vector lengths);

// Angle in degrees at every vertex (count >= 3): the interior angle for a
// counter-clockwise polygon, 360 minus it for a clockwise one.
void GetWinkel(Matrix polygon, int count, Vector angles);

// Largest of values[0..n-1] over the indices not in excluded (count first,
// then ascending indices), with its index in *id; ties go to the lowest
// index; 0 with id 0 when n <= 0 or every index is excluded.
double MaxVecMissedId(Vector values, int n, VectorInt excluded, int *id);

// Start unknowns x[0..3] for a point between stored vertices i and j: the
// mean of the two rows, pairing the second and third rows of T directly
// when that is strictly closer, crossed otherwise.
void XStart(Vector x, Matrix store, int i, int j);

// Vertex test of the point between stored vertices i and j: one point test,
// repeated from both neighbours' unknowns when it reports that no feasible
// factorisation was found; the better retry is accepted. Leaves the accepted
// unknowns in x (u entries) and the accepted value in *value.
int Security(Vector point, int k, int n, Matrix store, int i, int j, Vector x, int *funcalls, int *N, int *u,
             int *uiparm, double *urparm, double *value, const pointOperations &ops);

// One inflation step on the polygon of count vertices (lengths measured by
// Laenge just before). state (an inflation_step::stepState): done (measure
// below stopcrit), call limit (the function-call count reached maxfuncalls;
// polygon unchanged) or step made; removalFlag (inflation_step::removalFlag)
// 1 when the vertex count did not grow. h and flag weight
// the trial point on the chosen edge (1 and 0 on a first call). Returns the
// stopping measure.
double NewPoint(int k, int n, Matrix vertices, int count, Vector lengths, double stopcrit, double boundprec,
                int maxfuncalls, int *state, Vector x, int *N, int *u, int *uiparm, double *urparm,
                int *funcalls, Matrix unknowns, Vector gains, int *removalFlag, int h, int flag,
                int *bisections, VectorInt excludedEdges, const pointOperations &ops);

namespace newpoint_detail {

// to[0..u-1] = from[0..u-1].
inline void copyUnknowns(double *to, const double *from, int u)
{
    for (int m = 0; m < u; ++m) to[m] = from[m];
}

// Euclidean distance of the points a and b of the plane.
inline double distance(const double *a, const double *b)
{
    return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]));
}

// Enters edge into the ascending list (no repeats). Returns 1 when it was
// entered, 0 when it was already there.
int excludeEdge(VectorInt excludedEdges, int edge);

// The arguments that the polygon routines hand through to the point test
// and the vertex test.
struct pointTestArgs {
    int k, n;
    Vector x;  // working unknowns: solver start, overwritten by every test
    int *N, *u;
    int *uiparm;
    double *urparm;
    int *funcalls;
    Matrix unknowns;  // the vertices' unknowns
    int *bisections;
    const pointOperations &ops;
    int type;  // uiparm[4]
    int U;  // *u

    // The vertex test of P between stored vertices i and j.
    int vertexTest(double *P, int i, int j, double *value) const
    {
        return ops.Security(P, k, n, unknowns, i, j, x, funcalls, N, u, uiparm, urparm, value, ops);
    }
    // One point test of P from the working unknowns; one function call.
    int pointTest(const double *P, int retry, double *value) const
    {
        const int r = ops.IsGood(P[0], P[1], k, n, x, N, u, uiparm, urparm, retry, value);
        *funcalls += 1;
        return r;
    }
};

// Bisection to the border between a passing point `pass` and a failing
// point `fail`: halves the bracket until it is no longer than precision.
// test(M) probes the midpoint M and returns 1 when it passes (M becomes the
// passing end), 0 when it fails (M becomes the failing end), or a negative
// value to stop at once. Returns false when the test stopped it.
template <class MidpointTest>
bool bisectToBorder(double pass[2], double fail[2], double precision, MidpointTest test)
{
    double dist = distance(fail, pass);
    while (dist > precision) {
        const double M[2] = {(fail[0] + pass[0]) / 2, (fail[1] + pass[1]) / 2};
        const int r = test(M);
        if (r < 0) return false;
        double *end = (r == 1) ? pass : fail;
        end[0] = M[0];
        end[1] = M[1];
        dist /= 2;
    }
    return true;
}

}  // namespace newpoint_detail

// Plane geometry of afsborder.
//
// A point is a Vector of length 2, a pair of points a 2 x 2 Matrix (one point
// per row), a polygon a Matrix with one row (x, y) per vertex in order, its
// vertex count beside it; edge i joins vertex i to vertex (i + 1) mod n.
#pragma once

#include "mathtools.h"

namespace afsb {
constexpr double kPi = 3.141592653589793;
constexpr double kTwoPi = 6.283185307179586;
constexpr double kHalfPi = 1.5707963267948966;
constexpr double kThreeHalfPi = 4.71238898038469;
}  // namespace afsb

// 0 outside, 1 inside, 2 on the boundary (either orientation of P).
int inpolygon(Vector p, Matrix P, int n);

// 1 when the triangle (s, R0, R1) holds every point of Q (barycentric weights
// of R0 and R1 down to -tol for eps = 0, -1.01 eps otherwise), points beyond
// the side R0R1 being absorbed by stretching the apex when the moved vertex
// lies in the container polygon C; else 0.
int inAFS(Matrix C, int nC, Matrix Q, int nQ, Matrix R, Vector s, double eps, double tol);

// Polar angle of (x, y) in [0, 2 pi); (0, 0) gives 3 pi / 2.
void angle(double *out, double x, double y);

// The two touching points T of the lines from p to the convex polygon P and
// the number of candidates found (-1 when p is a vertex or lies on an edge).
void tangent(Matrix P, int n, Vector p, Matrix T, int *count);

// Third vertex X of the triangle on the chord S whose sides from S0 and S1
// run through the touching points farther from the chord (rows 0 of T0 and
// T1 after reordering); (0, 0) for parallel sides.
void intersecp(Matrix S, Matrix T0, Matrix T1, Vector X);

// Where the line from B through A leaves P beyond the half-way point: the hit
// farthest from B, with its edge; (0, 0) and -1 when there is none.
void border(Vector A, Vector B, Matrix P, int n, Vector H, int *e);

// Keeps the ends E1 (edge e1) and E2 (edge e2) of an arc of P up to date with
// the hits H1 (edge h1) and H2 (edge h2).
void borderline(Matrix P, Vector E1, Vector E2, int *e1, int *e2, Vector H1, Vector H2, int h1, int h2);

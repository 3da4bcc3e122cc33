// Numerics toolkit: dense matrices and vectors, text readers and printers,
// scalar and vector helpers, random variates and permutations, and the
// linear-algebra wrappers over LAPACK.
//
// Storage types carry no sizes; every routine takes the sizes beside them
// (rows first). Creators return zero-filled storage or null when the memory
// cannot be obtained. Vectors are released with free().
//
// The LAPACK wrappers (last section) live in their own object files: a
// program that never calls them links the `toolkit` archive without LAPACK;
// programs that call them link `toolkit_la`.
//
// This header deliberately does not include <unistd.h>: the toolkit's
// `pause` would clash with the POSIX pause() declared there (see below).
#pragma once

#include <cstdio>

typedef double **Matrix;
typedef int **MatrixInt;
typedef double *Vector;
typedef int *VectorInt;

// Program-wide log handle. Toolkit warnings are appended to
// "wrap/AFScomputation.log" through it; program modules use it for their own
// log entries as well. Defined once, in the toolkit.
extern FILE *logfile;

// Random generator behind randn, RandPermI, RandPermD and the genetic
// algorithm. Defaults to the C library's rand; tests may point it at a
// scripted generator (and must restore it). Values are taken to lie in
// 0 .. RAND_MAX.
typedef int (*randomGenerator)(void);
extern randomGenerator toolkitRand;

// ---------------------------------------------------------------- storage
Vector isVector(int n);
VectorInt isVectorInt(int n);
Matrix isMatrix(int rows, int cols);
MatrixInt isMatrixInt(int rows, int cols);
void clearMatrix(Matrix M, int rows);
void clearMatrixInt(MatrixInt M, int rows);
void clearMat(int rows, int cols, Matrix M);  // sets all elements to 0.0
void clearVek(int n, Vector v);  // sets v[0..n-1] to 0.0

// ---------------------------------------------------------------- readers
// Read rows*cols (or n) values in row-major order with "%le" / "%d".
// Values that cannot be read keep their previous content. A file that
// cannot be opened appends "% Warning: There is no file: <path>." to
// wrap/AFScomputation.log and ends the process with status 1.
void getMatrix(const char *path, int rows, int cols, Matrix M);
void getVector(const char *path, int n, Vector v);
void getVectorI(const char *path, int n, VectorInt v);

// ---------------------------------------------------------------- printers
void Matoutlong(int rows, int cols, Matrix M);  // "%16.12f " per element
void Matout(int rows, int cols, Matrix M);  // "%8.4f " per element
void Vekout(int n, Vector v);  // "%8.4f\n" per element
// Does nothing. POSIX declares an incompatible pause() in <unistd.h>. A
// translation unit that needs both headers must include <unistd.h> (or a
// header pulling it in, such as gtest.h) first; the toolkit's pause is then
// not declared here and POSIX pause() keeps its name in that unit.
#ifndef _UNISTD_H
void pause();
#endif

// ---------------------------------------------------------------- scalars
double doubabs(double x);
double doubmin(double a, double b);
double doubmax(double a, double b);
int imin(int a, int b);
int imax(int a, int b);
int mod(int a, int b);  // remainder in 0 .. b-1 for b > 0
int sign(double x);  // 1 above 1e-20, 0 at exactly 1e-20, -1 otherwise

// ---------------------------------------------------------------- extremes
// First occurrence wins. n <= 0 gives 0.0 (with *id = 0 where an id is set).
double MinVec(Vector v, int n);
double MaxVec(Vector v, int n);
double MinVecId(Vector v, int n, int *id);
double MaxVecId(Vector v, int n, int *id);
// As MinVecId/MaxVecId, but n <= 0 returns 0.0 and leaves *id untouched.
double min(Vector v, int n, int *id);
double max(Vector v, int n, int *id);
double absmin(Vector v, int n, int *id);
double absmax(Vector v, int n, int *id);

// ---------------------------------------------------------------- sorting
// Stable ascending bubble sort; bubblesort applies every exchange to id too.
void bubblesort(Vector v, VectorInt id, int n);
void bubblesorti(VectorInt v, int n);

// ---------------------------------------------------------------- norms, products
double norm(Vector v, int n, double p);  // p-norm; p = +inf: max |v[i]|
long double longnorm(Vector v, int n, double p);  // same in long double
double Skalarprod(int n, Vector a, Vector b);
void VekMat(int m, int n, Vector x, Matrix M, Vector y);  // y = x^T M   (M m x n)
void MatVek(int m, int n, Matrix M, Vector x, Vector y);  // y = M x     (M m x n)
void MatMat(int m, int k, int n, Matrix A, Matrix B, Matrix C);  // C = A B
void transpose(int m, int n, Matrix A, Matrix B);  // B = A^T     (A m x n)

// ---------------------------------------------------------------- geometry
int rank3(int n, int cols, Matrix V);  // 1 when the rows span space, else 0
double MaxWinId(Matrix P, int n, int *id);  // edge with the largest end angles

// ---------------------------------------------------------------- random
double randn();  // standard normal variate, one draw
void RandPermI(VectorInt v, int n);  // random order in place, n draws
void RandPermD(Vector v, int n);

// ---------------------------------------------------------------- LAPACK wrappers
// Inputs are never changed. Zero sizes return at once (empty sums: zeros,
// r = b). A failed decomposition appends "% Warning: Computation of the SVD
// failed." to wrap/AFScomputation.log; a matrix with a non-finite entry
// counts as failed (no LAPACK call; results are NaN). The least squares give
// NaN results for non-finite input.
// A = U diag(s) V^T. flag = 1: full U (m x m) and V (n x n); otherwise only s,
// with U and V overwritten by zeros.
void SVD(int m, int n, Matrix U, Vector s, Matrix V, Matrix A, int flag);
// X (n x m) = Moore-Penrose pseudo-inverse of A (m x n).
void pinv(Matrix A, int m, int n, Matrix X);
int rank(int m, int n, Matrix A);
int rankEps(int m, int n, Matrix A, double eps);
// x solves A x = b (A n x n); for an exactly singular A, x receives b.
void LinearSolve(int n, Matrix A, Vector x, Vector b);
// x (n) minimises ||A x - b|| for A (m x n), b (m); r = b - A x. m >= n.
void LeastSauqres(Matrix A, Vector x, Vector b, int m, int n, Vector r);
// X (ncols x nrhs) minimises ||A X - B|| for A (m x ncols), B (m x nrhs).
void LeastSauqresN(Matrix A, Matrix X, Matrix B, int m, int ncols, int nrhs);

// Scalar and vector helpers: extremes, sorting, norms, products and two
// geometric tests.
#include "mathtools.h"

#include <cmath>

// ---------------------------------------------------------------- scalars

double doubabs(double x)
{
    return std::fabs(x);
}
double doubmin(double a, double b)
{
    return a >= b ? b : a;
}
double doubmax(double a, double b)
{
    return b >= a ? b : a;
}
int imin(int a, int b)
{
    return b <= a ? b : a;
}
int imax(int a, int b)
{
    return b >= a ? b : a;
}

int mod(int a, int b)
{
    // The zero case has to come before the % operator, which is undefined for a zero divisor.
    if (b == 0) return 0;  // no remainder exists; avoid the division trap
    int r = a % b;
    // The % operator takes the sign of the dividend, so a negative remainder is shifted up: for a
    // = -1 and b = 5, r is -1 and the result is 4.
    return r < 0 ? r + b : r;
}

int sign(double x)
{
    if (x > 1e-20) return 1;
    if (x == 1e-20) return 0;
    return -1;
}

// ---------------------------------------------------------------- extremes

double MinVec(Vector v, int n)
{
    // An empty vector yields 0.0, which a caller cannot tell from a real minimum of 0.
    if (n <= 0) return 0.0;
    // A NaN in v[0] stays the result because every comparison with it is false; a NaN further on
    // is skipped for the same reason.
    double best = v[0];
    for (int i = 1; i < n; ++i)
        if (v[i] < best) best = v[i];
    return best;
}

double MaxVec(Vector v, int n)
{
    if (n <= 0) return 0.0;
    double best = v[0];
    for (int i = 1; i < n; ++i)
        if (v[i] > best) best = v[i];
    return best;
}

// The strict comparison keeps the first index among equal minima. For an empty vector the index is
// set to 0, although no such entry exists.
double MinVecId(Vector v, int n, int *id)
{
    *id = 0;
    if (n <= 0) return 0.0;
    double best = v[0];
    for (int i = 1; i < n; ++i)
        if (v[i] < best) {
            best = v[i];
            *id = i;
        }
    return best;
}

double MaxVecId(Vector v, int n, int *id)
{
    *id = 0;
    if (n <= 0) return 0.0;
    double best = v[0];
    for (int i = 1; i < n; ++i)
        if (v[i] > best) {
            best = v[i];
            *id = i;
        }
    return best;
}

double min(Vector v, int n, int *id)
{
    // Returns before MinVecId can reset the index, so here *id keeps the caller's value for an
    // empty vector.
    if (n <= 0) return 0.0;
    return MinVecId(v, n, id);
}

double max(Vector v, int n, int *id)
{
    // As in min, *id is left untouched for an empty vector, whereas MaxVecId would set it to 0.
    if (n <= 0) return 0.0;
    return MaxVecId(v, n, id);
}

double absmin(Vector v, int n, int *id)
{
    if (n <= 0) return 0.0;
    *id = 0;
    // Compares and returns magnitudes, so the sign is lost: {-3, 2} gives 2 with index 1. Callers
    // that need the signed entry read v[*id].
    double best = std::fabs(v[0]);
    for (int i = 1; i < n; ++i)
        if (std::fabs(v[i]) < best) {
            best = std::fabs(v[i]);
            *id = i;
        }
    return best;
}

double absmax(Vector v, int n, int *id)
{
    // An empty vector leaves *id unwritten, so the caller must not use it as an index without
    // having set it.
    if (n <= 0) return 0.0;
    *id = 0;
    double best = std::fabs(v[0]);
    for (int i = 1; i < n; ++i)
        if (std::fabs(v[i]) > best) {
            best = std::fabs(v[i]);
            *id = i;
        }
    return best;
}

// ---------------------------------------------------------------- sorting

void bubblesort(Vector v, VectorInt id, int n)
{
    // After pass j the largest j + 1 values are in their final places at the end, so the inner
    // loop can stop earlier each time.
    for (int j = 0; j < n; ++j)
        for (int k = 0; k < n - 1 - j; ++k)
            if (v[k] > v[k + 1]) {
                double t = v[k];
                v[k] = v[k + 1];
                v[k + 1] = t;
                // The id entry moves with its value, so the pairing survives: v = {5, 2} with id =
                // {0, 1} becomes {2, 5} with {1, 0}. Equal values are not swapped and keep their
                // order.
                int q = id[k];
                id[k] = id[k + 1];
                id[k + 1] = q;
            }
}

void bubblesorti(VectorInt v, int n)
{
    for (int j = 0; j < n; ++j)
        for (int k = 0; k < n - 1 - j; ++k)
            if (v[k] > v[k + 1]) {
                int t = v[k];
                v[k] = v[k + 1];
                v[k + 1] = t;
            }
}

// ---------------------------------------------------------------- norms, products

double norm(Vector v, int n, double p)
{
    if (p < 1e-15) return 0.0;
    if (n <= 0) return 0.0;
    // The power sum has no use for an infinite p; the limit of the p-norms, the largest magnitude,
    // is computed directly.
    if (std::isinf(p)) {
        double m = std::fabs(v[0]);
        for (int i = 1; i < n; ++i)
            if (std::fabs(v[i]) > m) m = std::fabs(v[i]);
        return m;
    }
    double sum = 0.0;
    for (int i = 0; i < n; ++i) sum += std::pow(std::fabs(v[i]), p);
    // For v = {3, -4} and p = 2 the sum is 25 and the result 5.
    return std::pow(sum, 1.0 / p);
}

long double longnorm(Vector v, int n, double p)
{
    if (p < 1e-15) return 0.0L;
    if (n <= 0) return 0.0L;
    if (std::isinf(p)) {
        long double m = std::fabs(v[0]);
        for (int i = 1; i < n; ++i)
            if (std::fabs(v[i]) > m) m = std::fabs(v[i]);
        return m;
    }
    const long double lp = p;
    long double sum = 0.0L;
    // The cast comes before the power, so that the powers and the sum are carried in long double
    // and not merely widened afterwards.
    for (int i = 0; i < n; ++i) sum += std::pow(std::fabs(static_cast<long double>(v[i])), lp);
    return std::pow(sum, 1.0L / lp);
}

double Skalarprod(int n, Vector a, Vector b)
{
    double s = 0.0;
    for (int i = 0; i < n; ++i) s += a[i] * b[i];
    return s;
}

// Each sum starts with its first product; an empty inner size gives 0.0.
void VekMat(int m, int n, Vector x, Matrix M, Vector y)
{
    // Computes the row vector x times M, one column at a time. y must not overlap x, which is read
    // again for every column.
    for (int j = 0; j < n; ++j) {
        if (m <= 0) {
            y[j] = 0.0;
            continue;
        }
        // Starting from the product and not from 0.0 also preserves a negative zero, which adding
        // to 0.0 would turn positive.
        double s = x[0] * M[0][j];
        for (int i = 1; i < m; ++i) s += x[i] * M[i][j];
        y[j] = s;
    }
}

void MatVek(int m, int n, Matrix M, Vector x, Vector y)
{
    for (int i = 0; i < m; ++i) {
        if (n <= 0) {
            y[i] = 0.0;
            continue;
        }
        const double *row = M[i];
        double s = row[0] * x[0];
        for (int j = 1; j < n; ++j) s += row[j] * x[j];
        y[i] = s;
    }
}

void MatMat(int m, int k, int n, Matrix A, Matrix B, Matrix C)
{
    // C needs storage of its own: entries of A and B are still read after the first entries of C
    // are written.
    for (int i = 0; i < m; ++i)
        for (int j = 0; j < n; ++j) {
            if (k <= 0) {
                C[i][j] = 0.0;
                continue;
            }
            double s = A[i][0] * B[0][j];
            for (int l = 1; l < k; ++l) s += A[i][l] * B[l][j];
            C[i][j] = s;
        }
}

void transpose(int m, int n, Matrix A, Matrix B)
{
    // B must be separate from A even for a square matrix; in place, A[1][0] would be overwritten
    // before it is read.
    for (int i = 0; i < m; ++i)
        for (int j = 0; j < n; ++j) B[j][i] = A[i][j];
}

// ---------------------------------------------------------------- geometry

int rank3(int n, int cols, Matrix V)
{
    if (cols != 3) return 0;
    int i = 0;
    double d = 0.0;
    // Looks for the first adjacent pair of rows whose 2 x 2 determinant in the first two columns
    // is clearly nonzero, since d is the divisor below.
    for (; i <= n - 2; ++i) {
        d = V[i][0] * V[i + 1][1] - V[i + 1][0] * V[i][1];
        if (std::fabs(d) > 1e-14) break;
    }
    if (i > n - 2) return 0;
    // Cramer's rule on rows i and i + 1 gives the third column as alpha times the first plus beta
    // times the second. Rows (1,0,2) and (0,1,3) give alpha 2 and beta 3.
    const double alpha = (V[i][2] * V[i + 1][1] - V[i + 1][2] * V[i][1]) / d;
    const double beta = (V[i][0] * V[i + 1][2] - V[i + 1][0] * V[i][2]) / d;
    for (int j = 0; j < n; ++j) {
        if (j == i || j == i + 1) continue;
        // A row that breaks this relation is independent of the pair. With alpha 2 and beta 3,
        // (1,1,5) fits and (1,1,6) returns 1.
        if (std::fabs(alpha * V[j][0] + beta * V[j][1] - V[j][2]) > 1e-14) return 1;
    }
    return 0;
}

namespace {

// Turning angle at the vertex between edges j and j+1 of the closed polygon
// P with n vertices (indices taken modulo n).
double turningAngle(Matrix P, int n, int j)
{
    const int a = j % n, b = (j + 1) % n, c = (j + 2) % n;
    const double e0x = P[b][0] - P[a][0], e0y = P[b][1] - P[a][1];
    const double e1x = P[c][0] - P[b][0], e1y = P[c][1] - P[b][1];
    const double n0 = e0x * e0x + e0y * e0y;
    const double n1 = e1x * e1x + e1y * e1y;
    // The small shift keeps a cosine that rounding pushed just above 1 within the domain of acos.
    // Collinear edges therefore give about 1.4e-7 and not 0.
    return std::acos((e0x * e1x + e0y * e1y) / std::sqrt(n1 * n0) - 1e-14);
}

}  // namespace

double MaxWinId(Matrix P, int n, int *id)
{
    if (n <= 0) {
        *id = 0;
        return 0.0;
    }
    // c_k = smaller of the turning angles at both ends of edge k
    double prev = turningAngle(P, n, 0);  // a_0
    double best = 0.0;
    *id = 1;
    // Edge k runs from vertex k to vertex k + 1, with a_(k-1) and a_k as the angles at its ends.
    // Running to n covers the edge that starts at vertex 0, hence k % n.
    for (int k = 1; k <= n; ++k) {
        const double cur = turningAngle(P, n, k);  // a_k
        const double c = doubmin(prev, cur);
        if (k == 1) best = c;
        else if (c > best) {
            best = c;
            *id = k % n;
        }
        // Reuses this angle as the start angle of the next edge, so each step computes one new
        // angle.
        prev = cur;
    }
    return best;
}

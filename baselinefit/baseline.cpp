// Normalised abscissa and the polynomial baselines (modes 0 to 4).
#include <cmath>

#include "baselinefit.h"

namespace baselinefit {

int badColumn(int n, const VectorInt bdi, int nb)
{
    for (int i = 0; i < nb; ++i)
        if (bdi[i] < 1 || bdi[i] > n) return i;
    return -1;
}

double normalise(const Vector x, int n, const VectorInt bdi, int nb, Vector z, Vector zeta)
{
    const double x0 = x[bdi[0] - 1];
    const double delta = x[bdi[nb - 1] - 1] - x0;
    if (delta == 0.0 || !std::isfinite(delta)) {
        for (int i = 0; i < nb; ++i) z[i] = 0.0;
        for (int j = 0; j < n; ++j) zeta[j] = 0.0;
        return delta;
    }
    for (int i = 0; i < nb; ++i) z[i] = (x[bdi[i] - 1] - x0) / delta;
    for (int j = 0; j < n; ++j) zeta[j] = (x[j] - x0) / delta;
    return delta;
}

bool polyBaseline(int mode, int k, int n, int nb, Matrix D, const VectorInt bdi, Vector z, const Vector zeta,
                  Matrix Dc)
{
    const int u = mode + 1;  // number of coefficients
    Matrix A = isMatrix(nb, u);
    Matrix B = isMatrix(nb, k);
    Matrix C = isMatrix(u, k);
    // Powers of the normalised abscissa of each column.
    Matrix Z = isMatrix(n, u);
    if (!A || !B || !C || !Z) {
        clearMatrix(Z, n);
        clearMatrix(A, nb);
        clearMatrix(B, nb);
        clearMatrix(C, u);
        return false;
    }

    // Vandermonde rows in z, and the baseline columns of every row of D
    for (int i = 0; i < nb; ++i) {
        A[i][0] = 1.0;
        for (int q = 1; q < u; ++q) A[i][q] = A[i][q - 1] * z[i];
        const int col = bdi[i] - 1;
        for (int r = 0; r < k; ++r) B[i][r] = D[r][col];
    }

    LeastSauqresN(A, C, B, nb, u, k);

    // The powers are built as in A, so that a baseline column is evaluated
    // exactly as it was fitted.
    for (int j = 0; j < n; ++j) {
        Z[j][0] = 1.0;
        for (int q = 1; q < u; ++q) Z[j][q] = Z[j][q - 1] * zeta[j];
    }
    for (int r = 0; r < k; ++r) {
        const double *d = D[r];
        double *dc = Dc[r];
        for (int j = 0; j < n; ++j) {
            const double *zj = Z[j];
            double base = C[0][r];
            for (int q = 1; q < u; ++q) base += C[q][r] * zj[q];
            dc[j] = d[j] - base;
        }
    }

    clearMatrix(Z, n);
    clearMatrix(A, nb);
    clearMatrix(B, nb);
    clearMatrix(C, u);
    return true;
}

}  // namespace baselinefit

// Dense linear algebra over LAPACK: singular value decomposition,
// pseudo-inverse, rank, square solve and least squares. Each routine copies
// its row-pointer input into column-major scratch storage, calls one LAPACK
// driver and copies the results back; the inputs are never changed.
//
// Kept in an object file of its own, so that programs that do not use these
// routines link the toolkit without LAPACK.
#include "mathtools.h"
#include "inputchecks.h"
#include "runlog.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <cstdlib>
#include <vector>

extern "C" {
// gfortran passes the lengths of character arguments after the last argument.
void dgesvd_(const char *jobu, const char *jobvt, const int *m, const int *n, double *a, const int *lda,
             double *s, double *u, const int *ldu, double *vt, const int *ldvt, double *work,
             const int *lwork, int *info, std::size_t jobu_len, std::size_t jobvt_len);
void dgesv_(const int *n, const int *nrhs, double *a, const int *lda, int *ipiv, double *b, const int *ldb,
            int *info);
void dgelss_(const int *m, const int *n, const int *nrhs, double *a, const int *lda, double *b,
             const int *ldb, double *s, const double *rcond, int *rank, double *work, const int *lwork,
             int *info);
}

namespace {

constexpr const char *kSvdFailed = "% Warning: Computation of the SVD failed.\n";

// Zero-filled scratch array of count elements (element (i, j) of an m-row
// column-major matrix at i + j*m).
template <typename T> std::vector<T> scratch(long count)
{
    return std::vector<T>(static_cast<std::size_t>(std::max(count, 1L)), T(0));
}

// Column-major copy of the rows x cols matrix A with leading dimension ld.
std::vector<double> columnMajor(Matrix A, int rows, int cols, int ld)
{
    std::vector<double> a = scratch<double>(static_cast<long>(ld) * cols);
    for (int j = 0; j < cols; ++j)
        for (int i = 0; i < rows; ++i) a[i + static_cast<std::size_t>(j) * ld] = A[i][j];
    return a;
}

// LAPACK's drivers are not defined for non-finite input (dgesvd may even
// stop the process in its argument check); such input is caught first.
using inputchecks::allFinite;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

}  // namespace

void SVD(int m, int n, Matrix U, Vector s, Matrix V, Matrix A, int flag)
{
    const int mn = std::min(m, n);
    if (m <= 0 || n <= 0) {
        // Empty matrix: no singular values; U and V stay zero.
        for (int i = 0; i < m; ++i)
            for (int j = 0; j < m; ++j) U[i][j] = 0.0;
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j) V[i][j] = 0.0;
        return;
    }
    if (!allFinite(A, m, n)) {
        // No decomposition exists: report it and return not-a-number values.
        runlog::appendText(runlog::kWarningLog, kSvdFailed);
        const double fill = (flag == 1) ? kNaN : 0.0;
        for (int i = 0; i < mn; ++i) s[i] = kNaN;
        for (int i = 0; i < m; ++i)
            for (int j = 0; j < m; ++j) U[i][j] = fill;
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j) V[i][j] = fill;
        return;
    }
    const char job = (flag == 1) ? 'A' : 'N';
    const int lwork = std::max(std::max(m, n) + 3 * mn, 5 * mn) + 1;
    std::vector<double> work = scratch<double>(lwork);
    std::vector<double> a = columnMajor(A, m, n, m);
    std::vector<double> u = scratch<double>(static_cast<long>(m) * m);
    std::vector<double> vt = scratch<double>(static_cast<long>(n) * n);
    int info = 0;
    dgesvd_(&job, &job, &m, &n, a.data(), &m, s, u.data(), &m, vt.data(), &n, work.data(), &lwork, &info, 1,
            1);
    if (info != 0) runlog::appendText(runlog::kWarningLog, kSvdFailed);
    for (int i = 0; i < m; ++i)
        for (int j = 0; j < m; ++j) U[i][j] = u[i + static_cast<std::size_t>(j) * m];
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) V[i][j] = vt[j + static_cast<std::size_t>(i) * n];
}

void pinv(Matrix A, int m, int n, Matrix X)
{
    if (m <= 0 || n <= 0) return;  // X (n x m) has no entries
    if (!allFinite(A, m, n)) {
        runlog::appendText(runlog::kWarningLog, kSvdFailed);
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < m; ++j) X[i][j] = kNaN;
        return;
    }
    if (m > n) {
        Matrix At = isMatrix(n, m);
        Matrix B = isMatrix(m, n);
        transpose(m, n, A, At);
        pinv(At, n, m, B);
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < m; ++j) X[i][j] = B[j][i];
        clearMatrix(At, n);
        clearMatrix(B, m);
        return;
    }
    // One zero-filled workspace for U, V^T, s, A and LAPACK's work; on the
    // stack for the small T of the residual functions, which come here
    // thousands of times.
    const int lwork = std::max(3 * m + n, 5 * m) + 1;
    const long need =
        static_cast<long>(m) * m + static_cast<long>(n) * n + m + static_cast<long>(m) * n + lwork;
    constexpr long kStackWork = 96;
    double stackWork[kStackWork];
    std::vector<double> heapWork;
    double *ws = stackWork;
    if (need > kStackWork) {
        heapWork.assign(static_cast<std::size_t>(need), 0.0);
        ws = heapWork.data();
    } else {
        std::fill(stackWork, stackWork + need, 0.0);
    }
    double *u = ws, *vt = u + static_cast<long>(m) * m, *s = vt + static_cast<long>(n) * n, *a = s + m;
    double *work = a + static_cast<long>(m) * n;
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < m; ++i) a[i + static_cast<std::size_t>(j) * m] = A[i][j];
    int info = 0;
    const char job = 'S';
    dgesvd_(&job, &job, &m, &n, a, &m, s, u, &m, vt, &n, work, &lwork, &info, 1, 1);
    if (info != 0) runlog::appendText(runlog::kWarningLog, kSvdFailed);

    // Invert the singular values: absolute cut for the largest, relative
    // cut (1e-16 of the largest) for the others.
    const double s0 = s[0];
    if (s0 > 1e-300) {
        s[0] = 1.0 / s0;
        for (int i = 1; i < m; ++i) s[i] = (s[i] / s0 > 1e-16) ? 1.0 / s[i] : 0.0;
    } else {
        for (int i = 0; i < m; ++i) s[i] = 0.0;
    }
    // X = V diag(s) U^T
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < m; ++j) {
            double sum = 0.0;
            for (int k = 0; k < m; ++k)
                sum +=
                    u[j + static_cast<std::size_t>(k) * m] * vt[k + static_cast<std::size_t>(i) * n] * s[k];
            X[i][j] = sum;
        }
}

namespace {

int countRank(int m, int n, Matrix A, double eps)
{
    Matrix U = isMatrix(m, m);
    Matrix V = isMatrix(n, n);
    Vector s = isVector(m);
    SVD(m, n, U, s, V, A, 0);
    int r = m;
    while (r > 0 && !(s[r - 1] / s[0] > eps)) --r;
    clearMatrix(U, m);
    clearMatrix(V, n);
    std::free(s);
    return r;
}

}  // namespace

int rank(int m, int n, Matrix A)
{
    return countRank(m, n, A, 1e-14);
}
int rankEps(int m, int n, Matrix A, double eps)
{
    return countRank(m, n, A, eps);
}

void LinearSolve(int n, Matrix A, Vector x, Vector b)
{
    if (n <= 0) return;
    std::vector<double> a = columnMajor(A, n, n, n);
    std::vector<double> rhs(b, b + n);
    std::vector<int> ipiv = scratch<int>(n);
    const int nrhs = 1;
    int info = 0;
    // INFO is not examined: for an exactly singular A the right-hand side
    // stays in place and x receives b.
    dgesv_(&n, &nrhs, a.data(), &n, ipiv.data(), rhs.data(), &n, &info);
    for (int i = 0; i < n; ++i) x[i] = rhs[i];
}

void LeastSauqres(Matrix A, Vector x, Vector b, int m, int n, Vector r)
{
    if (m <= 0 || n <= 0) {
        // Empty sums: x = 0 and r = b.
        for (int j = 0; j < n; ++j) x[j] = 0.0;
        for (int i = 0; i < m; ++i) r[i] = b[i];
        return;
    }
    bool finite = allFinite(A, m, n);
    for (int i = 0; i < m && finite; ++i) finite = std::isfinite(b[i]);
    if (!finite) {
        for (int j = 0; j < n; ++j) x[j] = kNaN;
        for (int i = 0; i < m; ++i) r[i] = kNaN;
        return;
    }
    const int mn = std::min(m, n);
    const int ldb = std::max(m, n);  // dgelss returns n solution values in place
    const int lwork = 10 * (3 * mn + std::max(std::max(2 * mn, ldb), 1));
    std::vector<double> work = scratch<double>(lwork);
    std::vector<double> a = columnMajor(A, m, n, m);
    std::vector<double> rhs = scratch<double>(ldb);
    for (int i = 0; i < m; ++i) rhs[i] = b[i];
    std::vector<double> s = scratch<double>(mn);
    const int nrhs = 1;
    const double rcond = 1e-15;
    int rnk = 0, info = 0;
    dgelss_(&m, &n, &nrhs, a.data(), &m, rhs.data(), &ldb, s.data(), &rcond, &rnk, work.data(), &lwork,
            &info);
    for (int j = 0; j < n; ++j) x[j] = rhs[j];
    for (int i = 0; i < m; ++i) {
        double sum = 0.0;
        for (int j = 0; j < n; ++j) sum += A[i][j] * x[j];
        r[i] = b[i] - sum;
    }
}

void LeastSauqresN(Matrix A, Matrix X, Matrix B, int m, int ncols, int nrhs)
{
    if (m <= 0 || ncols <= 0 || nrhs <= 0) {
        // Empty sums: the solution is zero.
        for (int i = 0; i < ncols; ++i)
            for (int r = 0; r < nrhs; ++r) X[i][r] = 0.0;
        return;
    }
    if (!allFinite(A, m, ncols) || !allFinite(B, m, nrhs)) {
        for (int i = 0; i < ncols; ++i)
            for (int r = 0; r < nrhs; ++r) X[i][r] = kNaN;
        return;
    }
    const int mn = std::min(m, ncols);
    const int ldb = std::max(m, ncols);
    const int lwork = 10 * (3 * mn + std::max(std::max(2 * mn, ldb), nrhs));
    std::vector<double> a = columnMajor(A, m, ncols, m);
    std::vector<double> rhs = columnMajor(B, m, nrhs, ldb);
    std::vector<double> work = scratch<double>(lwork);
    std::vector<double> s = scratch<double>(mn);
    const double rcond = 1e-15;
    int rnk = 0, info = 0;
    dgelss_(&m, &ncols, &nrhs, a.data(), &m, rhs.data(), &ldb, s.data(), &rcond, &rnk, work.data(), &lwork,
            &info);
    for (int i = 0; i < ncols; ++i)
        for (int r = 0; r < nrhs; ++r) X[i][r] = rhs[i + static_cast<std::size_t>(r) * ldb];
}

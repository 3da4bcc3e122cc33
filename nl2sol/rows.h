// Inside the solver: the rows of R and J that may hold a non-zero entry,
// and the routines that work on those rows only.
//
// Residual vectors of the programs are mostly exact zeros, and so are the
// rows of their Jacobians.  Every vector of length N the solver keeps (R,
// the saved residuals, Q^T R, the columns of J and of its QR factors) is
// formed from R and J by operations that leave an all-zero row zero, so a
// zero row adds nothing to any sum, norm or product.  The entry routines
// keep the rows in which one of those vectors may hold a non-zero entry (NaN
// counts) in a RowIndex, ascending: every residual vector and Jacobian column
// they receive adds its rows, and when the Jacobian of a new point arrives
// outside the covariance phase the index starts anew from that point's
// residuals and Jacobian (the iteration drops the older rows once it has
// copied R into its saved vectors).  The routines below visit the indexed
// rows in ascending order: every sum keeps its terms and their order and
// thus its last bit.  A row outside the index may keep a zero of the other
// sign than a full pass would leave there; nothing reads the sign of such a
// zero.  When a reflection's coefficient turns out not finite (it would
// spread NaN into the zero rows), the index takes in every row for the rest
// of the run.
#pragma once

#include <cmath>
#include <vector>

#include "nl2sol.h"

namespace nl2 {

class RowIndex {
public:
    // The empty set over n rows; with all, every row for good.
    explicit RowIndex(int n, bool all = false);

    // Adds the rows i with a[i] != 0 (a NaN counts as non-zero), a of length
    // n; true when every such entry is finite.
    bool addNonzero(const double *a);
    // Adds rows 0 ... m-1.
    void addLeading(int m);
    // Takes every row from now on.
    void addAll();

    // The rows added from here on are also collected apart: those of the
    // residuals and the Jacobian at a new point.  The non-zero rows of r,
    // which lie inside the index, are the first.
    void startFresh(const double *r);
    // Once nothing else of length N is kept, the index drops to the rows
    // collected since startFresh().
    void shrinkToFresh();

    int size() const { return static_cast<int>(rows_.size()); }
    const int *begin() const { return rows_.data(); }
    const int *end() const { return rows_.data() + rows_.size(); }
    // First position in the index whose row is >= row.
    const int *from(int row) const
    {
        // Rows 0 ... P-1 lead the index once J is factored.
        if (row < size() && rows_[row] == row) return begin() + row;
        return fromSearch(row);
    }

private:
    const int *fromSearch(int row) const;
    void beginAdding();
    void insertRow(int i)
    {
        if (collecting_ && !inFresh_[i]) {
            inFresh_[i] = 1;
            fresh_.push_back(i);
        }
        if (in_[i]) return;
        in_[i] = 1;
        rows_.push_back(i);
    }
    void settle();

    int n_;
    bool all_ = false;
    bool collecting_ = false;
    size_t rowsMid_ = 0, freshMid_ = 0;  // sizes before the rows being added
    std::vector<unsigned char> in_, inFresh_;
    std::vector<int> rows_, fresh_;  // ascending
    std::vector<int> scratch_;
};

// One term of the dot product: a zero factor with a finite partner adds
// nothing; a product that would underflow is skipped; an infinite or NaN
// factor always goes through, so that the result turns NaN as it must.
inline void addProduct(double &result, double x, double y)
{
    const double sq = SQTINY;
    const double ax = std::fabs(x), ay = std::fabs(y);
    // Neither factor small (so neither zero): the product cannot underflow.
    if (ax >= sq && ay >= sq) {
        result += x * y;
        return;
    }
    if ((x == 0.0 && std::isfinite(y)) || (y == 0.0 && std::isfinite(x))) return;
    if (!(ax > 1.0 || ay > 1.0)) {
        // Both factors at most 1 (written so that a NaN factor is never skipped).
        if (ax < sq && ay < sq) return;
        if (std::fabs((x / sq) * y) < sq) return;
    }
    result += x * y;
}

// The scaled Euclidean norm, one entry at a time; zeros add nothing.
struct NormSum {
    double scale = 0.0;
    double sum = 1.0;
    bool started = false;

    void add(double x)
    {
        if (x == 0.0) return;
        const double ax = std::fabs(x);
        if (!started) {
            started = true;
            scale = ax;
            return;
        }
        if (ax <= scale) {
            const double r = ax / scale;
            if (r > SQTINY) sum += r * r;
        } else {
            double r = scale / ax;
            if (r <= SQTINY) r = 0.0;  // the old scale no longer counts
            sum = 1.0 + sum * r * r;
            scale = ax;
        }
    }
    double value() const { return started ? scale * std::sqrt(sum) : 0.0; }
};

// Sums over the indexed rows >= first of the full-length vectors x, y.
double dotRows(const RowIndex &ix, int first, const double *x, const double *y);
double normRows(const RowIndex &ix, int first, const double *x);
// y(i) = x(i) on the indexed rows.
void copyRows(const RowIndex &ix, double *y, const double *x);

// The routines of nl2sol.h on the indexed rows (rows 0 ... P-1 join the
// index when J is factored).
void qrfactRows(RowIndex &ix, int *NN, int *N, int *P, double *J, double *RD, int *IPIVOT, int *IERR,
                int *NOPIVK, double *SUM);
void qapplyRows(RowIndex &ix, int *NN, int *P, double *J, double *R, int *IERR);
void dupdatRows(const RowIndex &ix, double *D, int *IV, double *J, int *NN, int *P, double *V);
void covclcRows(RowIndex &ix, int *COVIRC, double *D, int *IV, double *J, int *N, int *NN, int *P, double *R,
                double *V, double *X);
void nl2itrRows(RowIndex &ix, double *D, int *IV, double *J, int *N, int *NN, int *P, double *R, double *V,
                double *X);

}  // namespace nl2

// The index of the rows that may hold a non-zero entry, and the sums over it.
#include "rows.h"

#include <algorithm>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace nl2 {

RowIndex::RowIndex(int n, bool all)
    : n_(n > 0 ? n : 0), in_(static_cast<size_t>(n_), 0), inFresh_(static_cast<size_t>(n_), 0)
{
    // One allocation each for the life of a solver run.
    rows_.reserve(static_cast<size_t>(n_));
    fresh_.reserve(static_cast<size_t>(n_));
    scratch_.reserve(static_cast<size_t>(n_));
    if (all) addAll();
}

namespace {

// v[0 ... mid) and v[mid ... end) ascending: merges them from the back, with
// the second run copied into scratch.
void mergeTail(std::vector<int> &v, size_t mid, std::vector<int> &scratch)
{
    if (mid == 0 || mid == v.size() || v[mid - 1] < v[mid]) return;
    scratch.assign(v.begin() + static_cast<long>(mid), v.end());
    size_t a = mid, b = scratch.size(), out = v.size();
    while (b > 0) {
        if (a > 0 && v[a - 1] > scratch[b - 1]) v[--out] = v[--a];
        else v[--out] = scratch[--b];
    }
}

}  // namespace

void RowIndex::beginAdding()
{
    rowsMid_ = rows_.size();
    freshMid_ = fresh_.size();
}

void RowIndex::settle()
{
    // Every pass adds its rows in ascending order.
    mergeTail(rows_, rowsMid_, scratch_);
    mergeTail(fresh_, freshMid_, scratch_);
}

namespace {

constexpr int kBlock = 8;

// Bit m set when a[m], m = 0 ... 7, is not +-0 (a NaN counts).
inline unsigned nonzeroMask(const double *a)
{
#if defined(__SSE2__)
    const __m128d z = _mm_setzero_pd();
    const unsigned m0 = static_cast<unsigned>(_mm_movemask_pd(_mm_cmpneq_pd(_mm_loadu_pd(a), z)));
    const unsigned m1 = static_cast<unsigned>(_mm_movemask_pd(_mm_cmpneq_pd(_mm_loadu_pd(a + 2), z)));
    const unsigned m2 = static_cast<unsigned>(_mm_movemask_pd(_mm_cmpneq_pd(_mm_loadu_pd(a + 4), z)));
    const unsigned m3 = static_cast<unsigned>(_mm_movemask_pd(_mm_cmpneq_pd(_mm_loadu_pd(a + 6), z)));
    return m0 | m1 << 2 | m2 << 4 | m3 << 6;
#else
    unsigned mask = 0;
    for (int m = 0; m < kBlock; ++m)
        if (a[m] != 0.0) mask |= 1u << m;
    return mask;
#endif
}

}  // namespace

bool RowIndex::addNonzero(const double *a)
{
    bool finite = true;
    auto take = [&](int m) {
        if (!std::isfinite(a[m])) finite = false;
        if (!all_) insertRow(m);
    };
    beginAdding();
    int i = 0;
    for (; i + kBlock <= n_; i += kBlock)
        for (unsigned mask = nonzeroMask(a + i); mask != 0; mask &= mask - 1) take(i + __builtin_ctz(mask));
    for (; i < n_; ++i)
        if (a[i] != 0.0) take(i);
    settle();
    return finite;
}

void RowIndex::addLeading(int m)
{
    if (all_) return;
    if (m > n_) m = n_;
    beginAdding();
    for (int i = 0; i < m; ++i) insertRow(i);
    settle();
}

void RowIndex::addAll()
{
    if (all_) return;
    all_ = true;
    collecting_ = false;
    // From here on nothing reads the membership flags.
    rows_.resize(static_cast<size_t>(n_));
    for (int i = 0; i < n_; ++i) rows_[i] = i;
}

void RowIndex::startFresh(const double *r)
{
    if (all_) return;
    for (const int i : fresh_) inFresh_[i] = 0;
    fresh_.clear();
    collecting_ = true;
    for (const int i : rows_)  // ascending
        if (r[i] != 0.0) {
            inFresh_[i] = 1;
            fresh_.push_back(i);
        }
}

void RowIndex::shrinkToFresh()
{
    if (all_ || !collecting_) return;
    collecting_ = false;
    for (const int r : rows_) in_[r] = 0;
    rows_.assign(fresh_.begin(), fresh_.end());
    for (const int r : rows_) in_[r] = 1;
}

const int *RowIndex::fromSearch(int row) const
{
    return std::lower_bound(begin(), end(), row);
}

double dotRows(const RowIndex &ix, int first, const double *x, const double *y)
{
    double result = 0.0;
    for (const int *r = ix.from(first), *e = ix.end(); r != e; ++r) addProduct(result, x[*r], y[*r]);
    return result;
}

double normRows(const RowIndex &ix, int first, const double *x)
{
    NormSum s;
    for (const int *r = ix.from(first), *e = ix.end(); r != e; ++r) s.add(x[*r]);
    return s.value();
}

void copyRows(const RowIndex &ix, double *y, const double *x)
{
    for (const int r : ix) y[r] = x[r];
}

}  // namespace nl2

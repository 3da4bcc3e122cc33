// Small helpers for the solver kernel tests: a repeatable generator and
// conversions between packed triangles and dense matrices.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

namespace ktest {

// Repeatable uniform numbers in [-1, 1) (independent of rand()).
class Lcg {
public:
    // Unsigned arithmetic wraps modulo 2^64, so any seed is valid, and the odd multiplier gives
    // distinct seeds distinct starting states.
    explicit Lcg(std::uint64_t seed) : s_(seed * 2862933555777941757ULL + 3037000493ULL) {}
    double next()
    {
        s_ = s_ * 6364136223846793005ULL + 1442695040888963407ULL;
        // The top 53 bits fit a double exactly; dividing by 2^53 gives [0, 1), which is then
        // stretched to [-1, 1). A shifted value of 2^52 gives 0.5 and so returns 0.
        return static_cast<double>(s_ >> 11) / 9007199254740992.0 * 2.0 - 1.0;
    }
    // Advances the same state as next(), so adding or reordering draws changes the values that
    // follow.
    std::vector<double> vec(int n)
    {
        std::vector<double> v(n);
        for (double &x : v) x = next();
        return v;
    }

private:
    std::uint64_t s_;
};

using Dense = std::vector<std::vector<double>>;

inline Dense zeros(int r, int c)
{
    return Dense(r, std::vector<double>(c, 0.0));
}

inline int pk(int i, int k)
{
    // Rows before i hold i(i-1)/2 entries, so (3, 2) maps to 3 + 2 - 1 = 4. With i < k the result
    // is the slot of a different entry: (1, 3) gives 2, which belongs to (2, 2).
    return i * (i - 1) / 2 + k - 1;
}  // 0-based slot of (i, k), 1-based i >= k

// Packed lower triangle -> dense lower triangular matrix.
inline Dense lowerOf(const std::vector<double> &L, int n)
{
    Dense a = zeros(n, n);
    for (int i = 1; i <= n; ++i)
        for (int k = 1; k <= i; ++k) a[i - 1][k - 1] = L[pk(i, k)];
    return a;
}
// Packed symmetric -> dense symmetric matrix.
inline Dense symOf(const std::vector<double> &S, int n)
{
    Dense a = zeros(n, n);
    for (int i = 1; i <= n; ++i)
        for (int k = 1; k <= i; ++k) a[i - 1][k - 1] = a[k - 1][i - 1] = S[pk(i, k)];
    return a;
}
// Dense -> packed lower triangle.
inline std::vector<double> packLower(const Dense &a)
{
    // Entries above the diagonal are ignored, so a symmetric matrix packs without loss and symOf
    // restores it.
    const int n = static_cast<int>(a.size());
    std::vector<double> L(n * (n + 1) / 2);
    for (int i = 1; i <= n; ++i)
        for (int k = 1; k <= i; ++k) L[pk(i, k)] = a[i - 1][k - 1];
    return L;
}

inline Dense mul(const Dense &a, const Dense &b)
{
    // The shape is read from b[0], so b needs at least one row, and the columns of a must match
    // the rows of b.
    Dense c = zeros(static_cast<int>(a.size()), static_cast<int>(b[0].size()));
    for (size_t i = 0; i < a.size(); ++i)
        for (size_t k = 0; k < b.size(); ++k)
            for (size_t j = 0; j < b[0].size(); ++j) c[i][j] += a[i][k] * b[k][j];
    return c;
}
inline Dense transpose(const Dense &a)
{
    Dense t = zeros(static_cast<int>(a[0].size()), static_cast<int>(a.size()));
    for (size_t i = 0; i < a.size(); ++i)
        for (size_t j = 0; j < a[0].size(); ++j) t[j][i] = a[i][j];
    return t;
}
inline std::vector<double> mulv(const Dense &a, const std::vector<double> &x)
{
    std::vector<double> y(a.size(), 0.0);
    for (size_t i = 0; i < a.size(); ++i)
        for (size_t k = 0; k < x.size(); ++k) y[i] += a[i][k] * x[k];
    return y;
}
inline double maxAbsDiff(const Dense &a, const Dense &b)
{
    double m = 0.0;
    // The shape comes from a alone; b must be at least as large.
    for (size_t i = 0; i < a.size(); ++i)
        for (size_t j = 0; j < a[0].size(); ++j) m = std::fmax(m, std::fabs(a[i][j] - b[i][j]));
    return m;
}
inline double maxAbsDiff(const std::vector<double> &a, const std::vector<double> &b)
{
    double m = 0.0;
    for (size_t i = 0; i < a.size(); ++i) m = std::fmax(m, std::fabs(a[i] - b[i]));
    return m;
}

// A well-conditioned random lower triangle (diagonal bounded away from 0).
inline std::vector<double> randomLower(Lcg &g, int n)
{
    Dense a = zeros(n, n);
    for (int i = 0; i < n; ++i) {
        for (int k = 0; k < i; ++k) a[i][k] = g.next();
        // One draw picks the sign and another the magnitude, between 0.5 and 2.5, so a row i uses
        // i + 2 draws.
        a[i][i] = (g.next() >= 0 ? 1.0 : -1.0) * (1.5 + g.next());
    }
    return packLower(a);
}

}  // namespace ktest

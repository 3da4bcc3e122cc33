// Small operations on points (double[2] or Vector) used by the modules of
// afsborder.
#pragma once

#include <cmath>

namespace afsb {

inline void setPoint(double *dst, const double *src)
{
    dst[0] = src[0];
    dst[1] = src[1];
}

// (0, 0) marks a missing point throughout the module.
inline bool isZero(const double *p)
{
    return p[0] == 0 && p[1] == 0;
}

inline double dist2(const double *a, const double *b)
{
    return (a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]);
}

inline double dist(const double *a, const double *b)
{
    return std::sqrt(dist2(a, b));
}

}  // namespace afsb

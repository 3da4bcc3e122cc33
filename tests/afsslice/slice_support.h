// Helpers of the slice tests: parameter vectors in this program's layout and
// a scoped change into a fresh working folder for modules that write into
// wrap/.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e.h"
#include "slice_model.h"

#include "afsslice.h"

namespace slicetest {

// uiparm and urparm of the slice layout for L (k x 4), R (4 x n) and a plane.
struct Params {
    int k = 0, n = 0, N = 0, u = afsslice::kUnknowns;
    std::vector<int> ui;
    std::vector<double> ur;
    int J() const { return 4 * (k + n); }
    double *scalars() { return ur.data() + J(); }
};

inline Params makeParams(const Mat &L, const Mat &R, const std::vector<double> &plane, int type,
                         double negC = -1e-12, double negA = -1e-12, double funcprec = 1e-10)
{
    Params p;
    p.k = static_cast<int>(L.size());
    p.n = static_cast<int>(R[0].size());
    p.N = 4 * p.k + 3 * p.n + 16;
    p.ui.assign(afsslice::kUiparmCount, 0);
    p.ui[0] = p.k;
    p.ui[1] = p.n;
    p.ui[2] = nl2::livSize(p.u);
    p.ui[3] = nl2::lvSize(p.N, p.u);
    p.ui[4] = type;
    p.ui[6] = p.ui[7] = 4;
    EXPECT_EQ(1, afsslice::planeConfiguration(plane.data(), p.ui.data() + afsslice::kFirstFree));
    p.ur.assign(static_cast<std::size_t>(p.J() + afsslice::kScalarCount), 0.0);
    for (int j = 0; j < p.k; ++j)
        for (int i = 0; i < 4; ++i) p.ur[4 * j + i] = L[j][i];
    for (int j = 0; j < p.n; ++j)
        for (int i = 0; i < 4; ++i) p.ur[4 * p.k + 4 * j + i] = R[i][j];
    double *s = p.scalars();
    s[afsslice::kNegC] = negC;
    s[afsslice::kNegA] = negA;
    s[afsslice::kFuncprec] = funcprec;
    for (int i = 0; i < 4; ++i) s[afsslice::kPlaneA + i] = plane[i];
    return p;
}

// A fresh working folder (with wrap/) for the lifetime of the object.
using e2e::InFolder;

// The transformation of a point (x, y, z) and nine unknowns (rows 1..3 of T
// column by column).
inline Mat transformation(const double *P, const double *t)
{
    return Mat{{1, P[0], P[1], P[2]}, {1, t[0], t[3], t[6]}, {1, t[1], t[4], t[7]}, {1, t[2], t[5], t[8]}};
}

}  // namespace slicetest

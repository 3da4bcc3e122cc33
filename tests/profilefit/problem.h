// A small in-memory profile-fit problem: the parameter vectors of the
// residual function built straight from sizes, R, S, W, g and A, with the
// block offsets written out here rather than taken from the code under test.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "profilefit.h"

namespace pftest {

struct Problem {
    int k = 0, n = 0, s = 0, a = 0, b = 0, fl = 0, nA = 0, gi = 0, gfirst = 1, glast = 0;
    double d = 0.0;
    std::vector<std::vector<double>> R;  // s rows of n
    std::vector<double> S, W, g;  // g: n values (range form: from g[0])
    std::vector<std::vector<double>> A;  // nA rows of n

    std::vector<int> ui;
    std::vector<double> ur;

    int p() const { return s - 1 + fl; }

    int N()
    {
        std::vector<double> w = W;
        return profilefit::Laenge(k, n, s, a, b, nA, w.data());
    }

    // term sums | L (k*s, zeros) | R by columns | S | W | d | g | A
    void pack()
    {
        if (glast == 0 && gi == 0) glast = n;
        ui = {k, n, s, 6, a, b, 1, fl, nA, 0, 0, gi, gfirst, glast};
        ur.assign(6, 0.0);
        ur.resize(ur.size() + k * s, 0.0);
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < s; ++i) ur.push_back(R[i][j]);
        for (int i = 0; i < s; ++i) ur.push_back(S.empty() ? 1.0 : S[i]);
        for (int i = 0; i < 6; ++i) ur.push_back(W[i]);
        ur.push_back(d);
        for (int j = 0; j < n; ++j) ur.push_back(j < static_cast<int>(g.size()) ? g[j] : 0.0);
        for (int q = 0; q < nA; ++q)
            for (int j = 0; j < n; ++j) ur.push_back(A[q][j]);
    }

    std::vector<double> residuals(std::vector<double> x)
    {
        pack();
        int NN = N(), pp = p(), nf = 1;
        std::vector<double> r(NN + 1, 12345.0);  // one guard entry behind the block
        profilefit::optimfun(&NN, &pp, x.data(), &nf, r.data(), ui.data(), ur.data(), profilefit::dummy);
        EXPECT_EQ(r[NN], 12345.0) << "residual written past N";
        r.resize(NN);
        return r;
    }

    double termSum(int i) const { return ur[i]; }

    // Jacobian as jac[k][i] (unknown k, residual i)
    std::vector<std::vector<double>> jacobian(std::vector<double> x)
    {
        pack();
        int NN = N(), pp = p(), nf = 1;
        std::vector<double> J(static_cast<size_t>(NN) * pp, 777.0);
        profilefit::optimJ(&NN, &pp, x.data(), &nf, J.data(), ui.data(), ur.data(), profilefit::dummy);
        std::vector<std::vector<double>> out(pp, std::vector<double>(NN));
        for (int q = 0; q < pp; ++q)
            for (int i = 0; i < NN; ++i) out[q][i] = J[static_cast<size_t>(q) * NN + i];
        return out;
    }
};

// s = 2, n = 3, R rows (1, 2, 4) and (2, 0, -2), window 0 .. 2: at x = 0.5
// the spectrum is a = (2, 2, 3), mu = 3 and a-hat = (2/3, 2/3, 1).
inline Problem smallProblem(std::vector<double> W)
{
    Problem P;
    P.k = 0;
    P.n = 3;
    P.s = 2;
    P.a = 0;
    P.b = 3;
    P.R = {{1, 2, 4}, {2, 0, -2}};
    P.S = {1, 1};
    P.W = W;
    return P;
}

}  // namespace pftest

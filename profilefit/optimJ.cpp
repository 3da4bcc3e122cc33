// Analytic Jacobian of the penalty residuals for t = (1, x).
//
// Unknown k is t_(k+1), so d a_j / d x_k = R(k+1, j). The scale mu (largest
// |a_j| in the window) has no derivative where several channels share the
// maximum; there the channel whose value changes fastest with x_k decides,
// the first in channel order among equally fast ones.
#include <cmath>
#include <cstddef>
#include <cstring>
#include <vector>

#include "profilefit.h"

namespace profilefit {

namespace {

// Working storage of optimJ, reserved by the set-up of a run
// (reserveJacobianWork); the growth below only serves callers that skip it.
std::vector<double> work;

// a, a-hat (n each), D (n x P), v, X, t (s each), G (s x s), Y (s x P) and
// the derivative of mu (P), for P = s - 1 unknowns.
std::size_t workSize(int n, int s)
{
    const std::size_t nn = static_cast<std::size_t>(n), ss = static_cast<std::size_t>(s),
                      pp = static_cast<std::size_t>(s > 1 ? s - 1 : 0);
    return 2 * nn + nn * pp + 3 * ss + ss * ss + ss * pp + pp;
}

double *workspace(std::size_t size)
{
    if (work.size() < size) work.resize(size);
    return work.data();
}

// channels within a relative 1e-14 of the maximum count as at the maximum
constexpr double AT_MAXIMUM = 0.99999999999999;

}  // namespace

void reserveJacobianWork(int n, int s)
{
    workspace(workSize(n, s));
}

void optimJ(int *N, int *p, double *x, int * /*nf*/, double *J, int *uiparm, double *urparm,
            ufparmFunction /*ufparm*/)
{
    const ResidualInputs in = residualInputs(uiparm, urparm);
    const int n = in.n, s = in.s, wa = in.wa, wb = in.wb, nA = in.nA;
    const double *Rc = in.Rc, *S = in.S, *W = in.W, *g = in.g, *A = in.A;  // R(i, j) = Rc[j*s + i]
    const double d = in.d;
    const int ld = *N;
    const int P = s - 1;  // t = (1, x)

    const std::size_t nn = static_cast<std::size_t>(n), ss = static_cast<std::size_t>(s),
                      pp = static_cast<std::size_t>(P > 0 ? P : 0);
    double *a = workspace(workSize(n, s));
    double *ah = a + nn;
    double *D = ah + nn;  // D(j, k) = D[k*n + j], derivative of a-hat_j
    double *v = D + nn * pp;
    double *X = v + ss;
    double *G = X + ss;  // G(j, i) = G[j*s + i]
    double *Y = G + ss * ss;  // Y(j, k) = Y[j*P + k]
    double *mup = Y + ss * pp;  // derivative of mu
    double *t = v;  // t is needed only before v is formed

    const double mu = scaledSpectrum(in, 0, x, t, a, ah);

    // derivative of mu
    const double atMax = AT_MAXIMUM * mu;
    for (int q = 0; q < P; ++q) {
        double dm = 0.0;
        for (int j = wa; j < wb; ++j) {
            const double Rq = Rc[static_cast<std::size_t>(j) * s + q + 1];
            if (std::fabs(a[j]) > atMax && std::fabs(Rq) > std::fabs(dm)) dm = sign(a[j]) * Rq;
        }
        mup[q] = dm;
    }

    const double mu2 = mu * mu;
    for (int q = 0; q < P; ++q) {
        double *Dq = D + static_cast<std::size_t>(q) * n;
        for (int j = 0; j < n; ++j)
            Dq[j] = (Rc[static_cast<std::size_t>(j) * s + q + 1] * mu - a[j] * mup[q]) / mu2;
    }

    const std::size_t total = static_cast<std::size_t>(ld) * static_cast<std::size_t>(*p);
    if (total > 0) std::memset(J, 0, total * sizeof(double));
    int u = 0;

    // term 0: lower bound
    if (termActive(W[0])) {
        for (int q = 0; q < P; ++q) {
            double *Jq = J + static_cast<std::size_t>(q) * ld + u;
            const double *Dq = D + static_cast<std::size_t>(q) * n;
            for (int j = 0; j < n; ++j)
                if (ah[j] < d) Jq[j] = W[0] * Dq[j];
        }
        u += n;
    }

    // term 1: rank one inside the window; independent of mu
    if (termActive(W[1])) {
        double Tr = 0.0;
        for (int l = wa; l < wb; ++l) Tr += a[l] * a[l];
        for (int j = 0; j < s; ++j) {
            double sum = 0.0;
            for (int l = wa; l < wb; ++l) sum += Rc[static_cast<std::size_t>(l) * s + j] * a[l];
            v[j] = sum;
        }
        for (int j = 0; j < s; ++j)
            for (int i = j; i < s; ++i) {
                double sum = 0.0;
                for (int l = wa; l < wb; ++l) {
                    const double *Rl = Rc + static_cast<std::size_t>(l) * s;
                    sum += Rl[j] * Rl[i];
                }
                G[j * s + i] = sum;
                G[i * s + j] = sum;
            }
        for (int j = 0; j < s; ++j) X[j] = v[j] / Tr;
        const double Tr2 = Tr * Tr;
        for (int j = 0; j < s; ++j)
            for (int q = 0; q < P; ++q) Y[j * P + q] = (G[j * s + q + 1] * Tr - 2.0 * v[j] * v[q + 1]) / Tr2;

        const int width = wb - wa;
        for (int q = 0; q < P; ++q) {
            double *Jq = J + static_cast<std::size_t>(q) * ld + u;
            for (int j = 0; j < s; ++j) {
                const double f = W[1] * S[j];
                const double Yjq = Y[j * P + q];
                for (int l = wa; l < wb; ++l)
                    Jq[j * width + (l - wa)] =
                        f * (Rc[static_cast<std::size_t>(l) * s + q + 1] * X[j] + Yjq * a[l]);
            }
        }
        u += s * width;
    }

    // term 2: norm
    if (termActive(W[2])) {
        for (int q = 0; q < P; ++q) {
            double *Jq = J + static_cast<std::size_t>(q) * ld + u;
            const double *Dq = D + static_cast<std::size_t>(q) * n;
            for (int j = 0; j < n; ++j) Jq[j] = W[2] * Dq[j];
        }
        u += n;
    }

    // term 3: smoothness
    if (termActive(W[3])) {
        for (int q = 0; q < P; ++q) {
            double *Jq = J + static_cast<std::size_t>(q) * ld + u;
            const double *Dq = D + static_cast<std::size_t>(q) * n;
            for (int j = 0; j < n - 2; ++j) Jq[j] = W[3] * ((Dq[j + 2] + Dq[j]) - 2.0 * Dq[j + 1]);
        }
        u += n - 2;
    }

    // term 4: likeness
    if (termActive(W[4])) {
        const int m = in.likenessCount, off = in.likenessFirst;
        double gg = 0.0;
        for (int j = 0; j < m; ++j) gg += g[j] * g[j];
        for (int q = 0; q < P; ++q) {
            double *Jq = J + static_cast<std::size_t>(q) * ld + u;
            const double *Dq = D + static_cast<std::size_t>(q) * n + off;
            double gd = 0.0;
            for (int j = 0; j < m; ++j) gd += g[j] * Dq[j];
            const double h = gd / gg;
            for (int j = 0; j < m; ++j) Jq[j] = W[4] * (Dq[j] - g[j] * h);
        }
        u += n;
    }

    // term 5: overlap with the known spectra
    if (termActive(W[5])) {
        for (int q = 0; q < P; ++q) {
            double *Jq = J + static_cast<std::size_t>(q) * ld + u;
            const double *Dq = D + static_cast<std::size_t>(q) * n;
            for (int c = 0; c < nA; ++c) {
                const double *Ac = A + static_cast<std::size_t>(c) * n;
                for (int j = 0; j < n; ++j) Jq[c * n + j] = W[5] * Ac[j] * Dq[j];
            }
        }
        u += n * nA;
    }
}

}  // namespace profilefit

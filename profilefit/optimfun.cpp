// Penalty residuals of the profile fit and their count.
#include <cmath>
#include <cstddef>
#include <vector>

#include "profilefit.h"

namespace profilefit {

namespace {

// Working storage of optimfun: t, t-hat, c (s each), M (s x s) and a (n).
// The set-up of a run reserves it (reserveResidualWork), so that the
// residual function itself allocates nothing; the growth below only serves
// callers that skip the set-up.
std::vector<double> work;

std::size_t workSize(int n, int s)
{
    return static_cast<std::size_t>(n) + static_cast<std::size_t>(s) * (3 + s);
}

double *workspace(std::size_t size)
{
    if (work.size() < size) work.resize(size);
    return work.data();
}

}  // namespace

void reserveResidualWork(int n, int s)
{
    workspace(workSize(n, s));
}

ResidualInputs residualInputs(const int *uiparm, const double *urparm)
{
    const int n = uiparm[UI_N], s = uiparm[UI_S], nA = uiparm[UI_NA], gi = uiparm[UI_GI];
    const UrparmLayout o = urparmLayout(uiparm[UI_K], n, s, uiparm[UI_NW], nA);
    ResidualInputs in;
    in.n = n;
    in.s = s;
    in.wa = uiparm[UI_A];
    in.wb = uiparm[UI_B];
    in.fl = uiparm[UI_FL];
    in.nA = nA;
    in.nW = uiparm[UI_NW];
    in.Rc = urparm + o.R;
    in.S = urparm + o.S;
    in.W = urparm + o.W;
    in.g = urparm + o.g;
    in.A = urparm + o.A;
    in.d = urparm[o.d];
    in.likenessFirst = gi == 0 ? 0 : uiparm[UI_GFIRST] - 1;
    in.likenessCount = gi == 0 ? n : uiparm[UI_GLAST] - uiparm[UI_GFIRST] + 1;
    return in;
}

namespace {

// Length of the residual block of term `term` (0 .. 5) for n channels, s
// components, a window of `width` channels and nA known spectra.
inline long long termLength(int term, long long n, long long s, long long width, long long nA)
{
    switch (term) {
    case 1:
        return s * width;
    case 3:
        return n - 2;
    case 5:
        return n * nA;
    default:
        return n;
    }
}

}  // namespace

long long Laenge(int /*k*/, int n, int s, int a, int b, int nA, Vector W)
{
    long long N = 0;
    for (int term = 0; term < NUM_TERMS; ++term)
        if (termActive(W[term])) N += termLength(term, n, s, b - static_cast<long long>(a), nA);
    return N;
}

void optimfun(int * /*N*/, int * /*p*/, double *x, int * /*nf*/, double *r, int *uiparm, double *urparm,
              ufparmFunction /*ufparm*/)
{
    const ResidualInputs in = residualInputs(uiparm, urparm);
    const int n = in.n, s = in.s, wa = in.wa, wb = in.wb, nA = in.nA;
    const double *Rc = in.Rc, *S = in.S, *W = in.W, *g = in.g, *A = in.A;  // R(i, j) = Rc[j*s + i]
    const double d = in.d;
    double *termSum = urparm;

    double *t = workspace(workSize(n, s));
    double *th = t + s;
    double *c = th + s;
    double *M = c + s;
    // a, scaled in place into a-hat (a is not needed after that)
    double *ah = M + static_cast<std::size_t>(s) * s;

    const double mu = scaledSpectrum(in, in.fl, x, t, ah, ah);
    for (int i = 0; i < s; ++i) th[i] = t[i] / mu;

    double T = 0.0;
    for (int l = wa; l < wb; ++l) T += ah[l] * ah[l];
    for (int i = 0; i < s; ++i) {
        double sum = 0.0;
        for (int l = wa; l < wb; ++l) sum += Rc[static_cast<std::size_t>(l) * s + i] * ah[l];
        c[i] = sum / T;
    }

    for (int i = 0; i < in.nW; ++i) termSum[i] = 0.0;
    int u = 0;

    // term 0: lower bound d on every channel
    if (termActive(W[0])) {
        double sum = 0.0;
        for (int j = 0; j < n; ++j) {
            const double dev = ah[j] - d;
            const double res = W[0] * (dev >= 0.0 ? 0.0 : dev);
            r[u + j] = res;
            sum += res * res;
        }
        termSum[0] = sum;
        u += n;
    }

    // term 1: rank one inside the window, through M(j, i) = S_j (c_j t^_i - delta_ji)
    if (termActive(W[1])) {
        for (int j = 0; j < s; ++j)
            for (int i = 0; i < s; ++i) M[j * s + i] = S[j] * (c[j] * th[i] - (i == j ? 1.0 : 0.0));
        const int width = wb - wa;
        double sum = 0.0;
        for (int j = 0; j < s; ++j) {
            const double *Mj = M + static_cast<std::size_t>(j) * s;
            for (int l = wa; l < wb; ++l) {
                const double *Rl = Rc + static_cast<std::size_t>(l) * s;
                double acc = 0.0;
                for (int i = 0; i < s; ++i) acc += Mj[i] * Rl[i];
                const double res = W[1] * acc;
                r[u + j * width + (l - wa)] = res;
                sum += res * res;
            }
        }
        termSum[1] = sum;
        u += s * width;
    }

    // term 2: norm
    if (termActive(W[2])) {
        double sum = 0.0;
        for (int j = 0; j < n; ++j) {
            const double res = W[2] * ah[j];
            r[u + j] = res;
            sum += res * res;
        }
        termSum[2] = sum;
        u += n;
    }

    // term 3: smoothness (second differences)
    if (termActive(W[3])) {
        double sum = 0.0;
        for (int j = 0; j < n - 2; ++j) {
            const double res = W[3] * ((ah[j + 2] + ah[j]) - 2.0 * ah[j + 1]);
            r[u + j] = res;
            sum += res * res;
        }
        termSum[3] = sum;
        u += n - 2;
    }

    // term 4: likeness to the given spectrum, after the best scaling rho
    if (termActive(W[4])) {
        const int m = in.likenessCount, off = in.likenessFirst;
        double num = 0.0, den = 0.0;
        for (int j = 0; j < m; ++j) {
            num += g[j] * ah[off + j];
            den += g[j] * g[j];
        }
        const double rho = num / den;
        double sum = 0.0;
        for (int j = 0; j < m; ++j) {
            const double res = W[4] * (ah[off + j] - rho * g[j]);
            r[u + j] = res;
            sum += res * res;
        }
        for (int j = m; j < n; ++j) r[u + j] = 0.0;
        termSum[4] = sum;
        u += n;
    }

    // term 5: no overlap with the known spectra
    if (termActive(W[5])) {
        double sum = 0.0;
        for (int q = 0; q < nA; ++q) {
            const double *Aq = A + static_cast<std::size_t>(q) * n;
            for (int j = 0; j < n; ++j) {
                const double res = W[5] * ah[j] * Aq[j];
                r[u + q * n + j] = res;
                sum += res * res;
            }
        }
        termSum[5] = sum;
        u += n * nA;
    }
}

}  // namespace profilefit

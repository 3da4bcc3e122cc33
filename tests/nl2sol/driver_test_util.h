// Helpers for the solver driver tests: a small harness around the entry
// routines, the reference least-squares problems of the More-Garbow-Hillstrom
// collection with analytic Jacobians, and a way to run a solve in a child
// process (the smallest-singular-value estimate keeps process-wide state, so
// runs that must agree bit for bit are made from the same fresh state).
#pragma once

#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "nl2sol.h"

namespace dtest {

using ResFn = void (*)(const double *x, double *r);
using JacFn = void (*)(const double *x, double *J);  // column by column, N rows

// The table's start vector must hold exactly p values, because Solve copies it into the x handed
// to the solver. The derivative of residual i by unknown j goes to J[j * n + i], so jac writes n *
// p doubles.
struct Problem {
    const char *name;
    int n;  // residuals
    int p;  // unknowns
    std::vector<double> x0;
    // Solve::halfSumAt returns half of this scale: FreudensteinRoth's 48.9842 corresponds to a
    // half sum of 24.4921.
    double fstar;  // published minimum of the full sum of squares
    // Test for "none" with a negative check, not with zero: FreudensteinRoth has a real second
    // minimum of 0.0.
    double falt;  // another published local minimum, or -1
    ResFn res;
    JacFn jac;
};

// ----- reference problems ---------------------------------------------------

inline void rosenR(const double *x, double *r)
{
    r[0] = 10.0 * (x[1] - x[0] * x[0]);
    r[1] = 1.0 - x[0];
}
inline void rosenJ(const double *x, double *J)
{
    J[0] = -20.0 * x[0];
    J[1] = -1.0;
    J[2] = 10.0;
    J[3] = 0.0;
}

inline void frothR(const double *x, double *r)
{
    // Both cubics are in nested form and vanish at (5, 4): -13 + 5 + (1 * 4 - 2) * 4 = 0 and -29 +
    // 5 + (5 * 4 - 14) * 4 = 0.
    r[0] = -13.0 + x[0] + ((5.0 - x[1]) * x[1] - 2.0) * x[1];
    r[1] = -29.0 + x[0] + ((x[1] + 1.0) * x[1] - 14.0) * x[1];
}
inline void frothJ(const double *x, double *J)
{
    J[0] = 1.0;
    J[1] = 1.0;
    J[2] = x[1] * (10.0 - 3.0 * x[1]) - 2.0;
    J[3] = x[1] * (3.0 * x[1] + 2.0) - 14.0;
}

inline void powellR(const double *x, double *r)
{
    r[0] = x[0] + 10.0 * x[1];
    r[1] = std::sqrt(5.0) * (x[2] - x[3]);
    r[2] = (x[1] - 2.0 * x[2]) * (x[1] - 2.0 * x[2]);
    r[3] = std::sqrt(10.0) * (x[0] - x[3]) * (x[0] - x[3]);
}
inline void powellJ(const double *x, double *J)
{
    // Only 8 of the 16 entries are set below, so the rest must be cleared first. Subscripts read
    // row + 4 * column: J[1 + 8] is residual 1 by unknown 2.
    for (int i = 0; i < 16; ++i) J[i] = 0.0;
    const double s5 = std::sqrt(5.0), s10 = std::sqrt(10.0);
    J[0] = 1.0;
    J[4] = 10.0;
    J[1 + 8] = s5;
    J[1 + 12] = -s5;
    // Rows 2 and 3 vanish at the solution x = 0, which leaves a Jacobian of rank 2 there.
    J[2 + 4] = 2.0 * (x[1] - 2.0 * x[2]);
    J[2 + 8] = -4.0 * (x[1] - 2.0 * x[2]);
    J[3 + 0] = 2.0 * s10 * (x[0] - x[3]);
    J[3 + 12] = -2.0 * s10 * (x[0] - x[3]);
}

inline double helixTheta(const double *x)
{
    // The angle is measured in turns (tpi is 2 pi). atan covers only the right half-plane, so the
    // left one adds half a turn: the start point (-1, 0, 0) gives 0.5 and r[0] = -50. The case
    // x[0] = 0 is separate to avoid the division.
    const double tpi = 8.0 * std::atan(1.0);
    if (x[0] > 0.0) return std::atan(x[1] / x[0]) / tpi;
    if (x[0] < 0.0) return std::atan(x[1] / x[0]) / tpi + 0.5;
    return x[1] >= 0.0 ? 0.25 : -0.25;
}
inline void helixR(const double *x, double *r)
{
    r[0] = 10.0 * (x[2] - 10.0 * helixTheta(x));
    r[1] = 10.0 * (std::sqrt(x[0] * x[0] + x[1] * x[1]) - 1.0);
    r[2] = x[2];
}
inline void helixJ(const double *x, double *J)
{
    const double tpi = 8.0 * std::atan(1.0);
    const double s2 = x[0] * x[0] + x[1] * x[1], s = std::sqrt(s2);
    // The half-turn offset is constant, so one formula serves both half-planes. It needs x[0] and
    // x[1] not both zero, since s2 and s are divisors.
    J[0] = 100.0 * x[1] / (tpi * s2);
    J[3] = -100.0 * x[0] / (tpi * s2);
    J[6] = 10.0;
    J[1] = 10.0 * x[0] / s;
    J[4] = 10.0 * x[1] / s;
    J[7] = 0.0;
    J[2] = 0.0;
    J[5] = 0.0;
    J[8] = 1.0;
}

inline const double kBardY[15] = {0.14, 0.18, 0.22, 0.25, 0.29, 0.32, 0.35, 0.39,
                                  0.37, 0.58, 0.73, 0.96, 1.34, 2.10, 4.39};
inline void bardR(const double *x, double *r)
{
    for (int i = 1; i <= 15; ++i) {
        // w rises to the middle and falls again: i = 1 gives u, v, w = 1, 15, 1; i = 8 gives 8, 8,
        // 8; i = 15 gives 15, 1, 1.
        const double u = i, v = 16 - i, w = std::fmin(u, v);
        r[i - 1] = kBardY[i - 1] - (x[0] + u / (v * x[1] + w * x[2]));
    }
}
inline void bardJ(const double *x, double *J)
{
    for (int i = 1; i <= 15; ++i) {
        const double u = i, v = 16 - i, w = std::fmin(u, v);
        const double den = v * x[1] + w * x[2];
        J[i - 1] = -1.0;
        // Positive sign: the fraction is subtracted in the residual, and differentiating its
        // denominator brings a second minus.
        J[15 + i - 1] = u * v / (den * den);
        J[30 + i - 1] = u * w / (den * den);
    }
}

inline void box3R(const double *x, double *r)
{
    for (int i = 1; i <= 10; ++i) {
        const double t = 0.1 * i;
        // x = (1, 10, 1) makes the two differences cancel for every t, which is the zero minimum
        // in the table.
        r[i - 1] = std::exp(-t * x[0]) - std::exp(-t * x[1]) - x[2] * (std::exp(-t) - std::exp(-10.0 * t));
    }
}
inline void box3J(const double *x, double *J)
{
    for (int i = 1; i <= 10; ++i) {
        const double t = 0.1 * i;
        J[i - 1] = -t * std::exp(-t * x[0]);
        J[10 + i - 1] = t * std::exp(-t * x[1]);
        J[20 + i - 1] = -(std::exp(-t) - std::exp(-10.0 * t));
    }
}

inline void jsR(const double *x, double *r)
{
    for (int i = 1; i <= 10; ++i) r[i - 1] = 2.0 + 2.0 * i - (std::exp(i * x[0]) + std::exp(i * x[1]));
}
inline void jsJ(const double *x, double *J)
{
    for (int i = 1; i <= 10; ++i) {
        // The two columns are equal whenever x[0] == x[1], so the Jacobian loses rank on that
        // line; the start point (0.3, 0.4) lies off it.
        J[i - 1] = -i * std::exp(i * x[0]);
        J[10 + i - 1] = -i * std::exp(i * x[1]);
    }
}

inline void bdR(const double *x, double *r)
{
    for (int i = 1; i <= 20; ++i) {
        const double t = i / 5.0;
        const double a = x[0] + t * x[1] - std::exp(t), b = x[2] + x[3] * std::sin(t) - std::cos(t);
        // Each residual is itself a sum of two squares, so the objective is of fourth degree in x,
        // and the chain rule puts the factors 2a and 2b into the Jacobian.
        r[i - 1] = a * a + b * b;
    }
}
inline void bdJ(const double *x, double *J)
{
    for (int i = 1; i <= 20; ++i) {
        const double t = i / 5.0;
        const double a = x[0] + t * x[1] - std::exp(t), b = x[2] + x[3] * std::sin(t) - std::cos(t);
        J[i - 1] = 2.0 * a;
        J[20 + i - 1] = 2.0 * a * t;
        J[40 + i - 1] = 2.0 * b;
        J[60 + i - 1] = 2.0 * b * std::sin(t);
    }
}

// These values are fitted exactly by x = (3, 0.5): 3 * 0.5 = 1.5, 3 * 0.75 = 2.25, 3 * 0.875 =
// 2.625.
inline const double kBealeY[3] = {1.5, 2.25, 2.625};
inline void bealeR(const double *x, double *r)
{
    for (int i = 1; i <= 3; ++i) r[i - 1] = kBealeY[i - 1] - x[0] * (1.0 - std::pow(x[1], i));
}
inline void bealeJ(const double *x, double *J)
{
    for (int i = 1; i <= 3; ++i) {
        // At the start point (1, 1) this whole column is zero, so the first Jacobian has rank 1;
        // the other column is 1, 2, 3.
        J[i - 1] = -(1.0 - std::pow(x[1], i));
        J[3 + i - 1] = x[0] * i * std::pow(x[1], i - 1);
    }
}

inline void woodR(const double *x, double *r)
{
    // The roots carry the weights of the squared terms: s90 squares to 90, and dividing by s10 in
    // r[5] gives a weight of 0.1.
    const double s90 = std::sqrt(90.0), s10 = std::sqrt(10.0);
    r[0] = 10.0 * (x[1] - x[0] * x[0]);
    r[1] = 1.0 - x[0];
    r[2] = s90 * (x[3] - x[2] * x[2]);
    r[3] = 1.0 - x[2];
    r[4] = s10 * (x[1] + x[3] - 2.0);
    r[5] = (x[1] - x[3]) / s10;
}
inline void woodJ(const double *x, double *J)
{
    const double s90 = std::sqrt(90.0), s10 = std::sqrt(10.0);
    // 6 rows by 4 columns, of which 10 entries are filled below; J[2 + 12] is row 2, column 2.
    for (int i = 0; i < 24; ++i) J[i] = 0.0;
    J[0] = -20.0 * x[0];
    J[6] = 10.0;
    J[1] = -1.0;
    J[2 + 12] = -2.0 * s90 * x[2];
    J[2 + 18] = s90;
    J[3 + 12] = -1.0;
    J[4 + 6] = s10;
    J[4 + 18] = s10;
    J[5 + 6] = 1.0 / s10;
    J[5 + 18] = -1.0 / s10;
}

inline const double kKoY[11] = {0.1957, 0.1947, 0.1735, 0.1600, 0.0844, 0.0627,
                                0.0456, 0.0342, 0.0323, 0.0235, 0.0246};
inline const double kKoU[11] = {4.0, 2.0, 1.0, 0.5, 0.25, 0.167, 0.125, 0.1, 0.0833, 0.0714, 0.0625};
inline void koR(const double *x, double *r)
{
    for (int i = 0; i < 11; ++i) {
        const double u = kKoU[i];
        // For u = 1 at the start point the model gives 0.25 * 1.39 / 1.805 = 0.1925, so the
        // residual is about -0.0190.
        r[i] = kKoY[i] - x[0] * (u * u + u * x[1]) / (u * u + u * x[2] + x[3]);
    }
}
inline void koJ(const double *x, double *J)
{
    for (int i = 0; i < 11; ++i) {
        const double u = kKoU[i];
        const double num = u * u + u * x[1], den = u * u + u * x[2] + x[3];
        J[i] = -num / den;
        J[11 + i] = -x[0] * u / den;
        J[22 + i] = x[0] * num * u / (den * den);
        J[33 + i] = x[0] * num / (den * den);
    }
}

inline const double kMeyerY[16] = {34780, 28610, 23650, 19630, 16370, 13720, 11540, 9744,
                                   8261,  7030,  6005,  5147,  4427,  3820,  3307,  2872};
inline void meyerR(const double *x, double *r)
{
    for (int i = 1; i <= 16; ++i) {
        // t runs from 50 to 125. At the start point, i = 1 gives 0.02 * exp(4000 / 300), about
        // 12349, against 34780 measured.
        const double t = 45.0 + 5.0 * i;
        r[i - 1] = x[0] * std::exp(x[1] / (t + x[2])) - kMeyerY[i - 1];
    }
}
inline void meyerJ(const double *x, double *J)
{
    for (int i = 1; i <= 16; ++i) {
        const double t = 45.0 + 5.0 * i, d = t + x[2];
        const double e = std::exp(x[1] / d);
        // The columns are scaled very differently: at the start point the first row is about
        // 617000, 41 and -549.
        J[i - 1] = e;
        J[16 + i - 1] = x[0] * e / d;
        J[32 + i - 1] = -x[0] * e * x[1] / (d * d);
    }
}

inline const std::vector<Problem> &problems()
{
    // Built once on first use and never changed, so references into it stay valid. A row's
    // position is the index kept in ui[2].
    static const std::vector<Problem> table = {
        {"Rosenbrock", 2, 2, {-1.2, 1.0}, 0.0, -1, rosenR, rosenJ},
        {"FreudensteinRoth", 2, 2, {0.5, -2.0}, 48.9842, 0.0, frothR, frothJ},
        {"PowellSingular", 4, 4, {3.0, -1.0, 0.0, 1.0}, 0.0, -1, powellR, powellJ},
        {"HelicalValley", 3, 3, {-1.0, 0.0, 0.0}, 0.0, -1, helixR, helixJ},
        {"Bard", 15, 3, {1.0, 1.0, 1.0}, 8.21487e-3, -1, bardR, bardJ},
        {"Box3D", 10, 3, {0.0, 10.0, 20.0}, 0.0, -1, box3R, box3J},
        {"JennrichSampson", 10, 2, {0.3, 0.4}, 124.362, -1, jsR, jsJ},
        {"BrownDennis", 20, 4, {25.0, 5.0, -5.0, -1.0}, 85822.2, -1, bdR, bdJ},
        {"Beale", 3, 2, {1.0, 1.0}, 0.0, -1, bealeR, bealeJ},
        {"Wood", 6, 4, {-3.0, -1.0, -3.0, -1.0}, 0.0, -1, woodR, woodJ},
        {"KowalikOsborne", 11, 4, {0.25, 0.39, 0.415, 0.39}, 3.07505e-4, -1, koR, koJ},
        {"Meyer", 16, 3, {0.02, 4000.0, 250.0}, 87.9458, -1, meyerR, meyerJ},
    };
    return table;
}

// ----- harness -------------------------------------------------------------

// uiparm layout of the adapters: [0] residual calls, [1] Jacobian calls,
// [2] problem index, [3] reject residual evaluations with NF >= this (0: never),
// [4] Jacobian failure at call number (0: never).
inline const Problem *adapterProblem(const int *ui)
{
    return &problems()[ui[2]];
}

inline void calcr(int *, int *, double *x, int *nf, double *r, int *ui, double *, ufparmFunction)
{
    ui[0] += 1;
    adapterProblem(ui)->res(x, r);
    // NL2SOL reads *nf = 0 as "cannot evaluate here". The limit is compared with the solver's own
    // number, not with ui[0]: with ui[3] = 5, numbers 1 to 4 pass and later ones are rejected,
    // though still counted in ui[0].
    if (ui[3] > 0 && *nf >= ui[3]) *nf = 0;
}
inline void calcj(int *, int *, double *x, int *nf, double *J, int *ui, double *, ufparmFunction)
{
    ui[1] += 1;
    adapterProblem(ui)->jac(x, J);
    // Uses the adapter's own count, so ui[4] = 1 fails the first Jacobian and each one after it.
    if (ui[4] > 0 && ui[1] >= ui[4]) *nf = 0;
}
inline void dummy() {}

inline int problemIndex(const std::string &name)
{
    const auto &t = problems();
    for (size_t i = 0; i < t.size(); ++i)
        if (name == t[i].name) return static_cast<int>(i);
    // A misspelt name ends the test instead of silently solving some other problem.
    throw std::runtime_error("no problem " + name);
}

// Settings and state of one solve.
struct Solve {
    int n = 0, p = 0;
    std::vector<int> iv;
    std::vector<double> v;
    std::vector<double> x;
    int ui[5] = {0, 0, 0, 0, 0};

    explicit Solve(int index)
    {
        const Problem &pr = problems()[index];
        n = pr.n;
        p = pr.p;
        iv.assign(nl2::livSize(p), 0);
        v.assign(nl2::lvSize(n, p), 0.0);
        x = pr.x0;
        ui[2] = index;
        // Must follow the two assign calls, which would wipe the defaults, and precede the PRUNIT
        // line, whose 0 turns off the solver's printing. Tests change further settings through IV
        // and V before calling sno or sol.
        dfault_(iv.data(), v.data());
        nl2::base1(iv.data())(nl2::PRUNIT) = 0;
    }
    explicit Solve(const std::string &name) : Solve(problemIndex(name)) {}

    int &IV(int k) { return nl2::base1(iv.data())(k); }
    double &V(int k) { return nl2::base1(v.data())(k); }
    // Meaningful as a return code only after sno or sol; before that, iv[0] holds the start state
    // set by dfault_.
    int code() const { return iv[0]; }

    // No Jacobian routine is passed, so ui[1] stays 0 and ui[4] has no effect here. x is
    // overwritten with the solver's result.
    void sno() { nl2sno_(&n, &p, x.data(), calcr, iv.data(), v.data(), ui, nullptr, dummy); }
    void sol() { nl2sol_(&n, &p, x.data(), calcr, calcj, iv.data(), v.data(), ui, nullptr, dummy); }
    // Half the sum of squares of the problem's residuals at x.
    double halfSumAt(const std::vector<double> &xs) const
    {
        std::vector<double> r(n);
        // Calls the residual function directly, not through calcr, so the counters and the
        // rejection setting play no part.
        problems()[ui[2]].res(xs.data(), r.data());
        int nn = n;
        const double c = v2norm_(&nn, r.data());
        return 0.5 * c * c;
    }
};

// Runs fn in a child process and returns the doubles it produced.
inline std::vector<double> inChild(const std::function<std::vector<double>()> &fn)
{
    int fds[2];
    if (pipe(fds) != 0) throw std::runtime_error("pipe");
    const pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("fork");
    if (pid == 0) {
        close(fds[0]);
        const std::vector<double> out = fn();
        const long count = static_cast<long>(out.size());
        // The message is the element count followed by the raw doubles; both ends are the same
        // program, so the layouts agree.
        ssize_t ok = write(fds[1], &count, sizeof count);
        if (ok == static_cast<ssize_t>(sizeof count) && count > 0)
            ok = write(fds[1], out.data(), sizeof(double) * out.size());
        close(fds[1]);
        // _exit skips the exit handlers and stdio buffers inherited from the parent, which would
        // otherwise run or be flushed twice. A short write still exits with 0; the parent detects
        // it by the missing bytes.
        _exit(ok >= 0 ? 0 : 1);
    }
    // While the parent holds a write end, a child that dies early would never produce end of file
    // and the read would block forever.
    close(fds[1]);
    long count = 0;
    std::vector<double> out;
    if (read(fds[0], &count, sizeof count) == static_cast<ssize_t>(sizeof count) && count > 0) {
        out.resize(count);
        size_t got = 0;
        char *dst = reinterpret_cast<char *>(out.data());
        const size_t want = sizeof(double) * out.size();
        // A pipe may deliver a large vector in pieces, so reading goes on until all bytes are
        // there, or stops at end of file or an error.
        while (got < want) {
            const ssize_t k = read(fds[0], dst + got, want - got);
            if (k <= 0) break;
            got += static_cast<size_t>(k);
        }
        if (got != want) out.clear();
    }
    close(fds[0]);
    int status = 0;
    // Wait only after reading: a child whose output exceeds the pipe's capacity blocks in write
    // until it is drained, so waiting first would deadlock.
    waitpid(pid, &status, 0);
    // A crash or nonzero exit discards even complete data, so an empty result means failure unless
    // fn itself returned nothing.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) out.clear();
    return out;
}

// The observable outcome of a solve, as doubles: code, counts, F, X.
inline std::vector<double> outcome(Solve &s)
{
    // X starts at index 6, giving 6 + p entries. The int values convert to double exactly, so two
    // outcomes can be compared with plain equality.
    std::vector<double> o = {double(s.code()),         double(s.IV(nl2::NFCALL)), double(s.IV(nl2::NGCALL)),
                             double(s.IV(nl2::NITER)), double(s.ui[0]),           s.V(nl2::F)};
    o.insert(o.end(), s.x.begin(), s.x.end());
    return o;
}

}  // namespace dtest

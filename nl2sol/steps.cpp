// Trust-region steps of the two models.
//
// lmstep_: Levenberg-Marquardt step of the Gauss-Newton model from the
// pivoted QR factors of J (More-Hebden iteration on the Marquardt parameter,
// the factor updated by fast Givens rotations).
// gqtstp_: Goldfeld-Quandt-Trotter step of the packed scaled Hessian
// D^-1 (J^T J + S) D^-1 by the same iteration on Cholesky factors, with
// Gerschgorin bounds and a treatment of the (nearly) singular hard case.
//
// Both report in V(1 ... 9) what the step assessment needs and keep their
// bounds in W, so that a changed radius restarts cheaply.
#include <cmath>
#include <limits>

#include "nl2sol.h"

namespace {

using namespace nl2;

// Iterations beyond the usual limit after which a step routine takes what
// it has, whatever the sign of phi (or a zero step when the Cholesky
// factorisations keep failing).
constexpr int kSafety = 200;
// Iterations for phi allowed per call of lmstep_ and of gqtstp_.
constexpr int kLmIterations = 12;
constexpr int kGqtIterations = 50;
// Forms of a Givens rotation tried before the growth factor is accepted.
constexpr int kGivensForms = 2;

// 0-based offset of entry (i, j), i <= j, of an upper triangle stored column
// by column (the same numbers as the packed lower triangle of its transpose).
inline int upperAt(int i, int j)
{
    return j * (j - 1) / 2 + i - 1;
}

// One fast Givens rotation: eliminates y(k) of the temporary row against
// row k of the factor.  The actual rows are sqrt(scale) times the stored
// ones.  Entries k ... p of both rows take part, and their right-hand sides.
void givens(double *Rw, int k, int p, double &d1, double *qx, double *y, double &d2, double &qy)
{
    const double xk = Rw[upperAt(k, k)];
    const double yk = y[k - 1];
    if (yk == 0.0) return;
    constexpr double kGrowth = 2.5;
    // Form 1 divides by xk, form 2 by yk; the one that divides by the larger
    // entry is tried first, the other is used when the growth factor is large.
    bool form1 = std::fabs(xk) >= std::fabs(yk);
    double a = 0.0, b = 0.0, t = 0.0;
    for (int attempt = 0; attempt < kGivensForms; ++attempt) {
        if (form1) {
            b = yk / xk;
            a = (d2 / d1) * b;
        } else {
            b = xk / yk;
            a = (d1 / d2) * b;
        }
        t = a * b + 1.0;
        if (t <= kGrowth) break;
        if (attempt == 0) form1 = !form1;
    }
    if (form1) {
        // x' = x + a y, y' = y - b x
        for (int j = k; j <= p; ++j) {
            double &xj = Rw[upperAt(k, j)];
            const double yj = y[j - 1];
            const double xo = xj;
            xj = xo + a * yj;
            y[j - 1] = yj - b * xo;
        }
        const double qo = *qx;
        *qx = qo + a * qy;
        qy = qy - b * qo;
        d1 /= t;
        d2 /= t;
    } else {
        // x' = y + a x, y' = -x + b y; the scale factors swap.
        for (int j = k; j <= p; ++j) {
            double &xj = Rw[upperAt(k, j)];
            const double yj = y[j - 1];
            const double xo = xj;
            xj = yj + a * xo;
            y[j - 1] = b * yj - xo;
        }
        const double qo = *qx;
        *qx = qy + a * qo;
        qy = b * qy - qo;
        const double s1 = d1;
        d1 = d2 / t;
        d2 = s1 / t;
    }
    y[k - 1] = 0.0;

    // Keep the scale factors away from underflow.
    constexpr double kLow = 1.0 / 256.0;
    if (d1 < kLow) {
        d1 *= 65536.0;
        for (int j = k; j <= p; ++j) Rw[upperAt(k, j)] /= 256.0;
        *qx /= 256.0;
    }
    if (d2 < kLow) {
        d2 *= 65536.0;
        for (int j = k; j <= p; ++j) y[j - 1] /= 256.0;
        qy /= 256.0;
    }
}

}  // namespace

// W is used as one array of at least P(P+7)/2 + 4 entries (the W block and
// the Cholesky work area behind it): scale factors (P), lk, phipin, uk, the
// saved DST, the working factor (P(P+1)/2), the working Q^T R (P; after a
// solve it holds the step in pivoted order), and P entries of scratch.
void lmstep_(double *D, double *G, int *IERR, int *IPIVOT, int *KA, int *P, double *QTR, double *R,
             double *STEP, double *V, double *W)
{
    Arr1<double> v{V};
    const int p = *P;
    const int pp = packedSize(p);
    double *sc = W;
    double &lkS = W[p];
    double &phipinS = W[p + 1];
    double &ukS = W[p + 2];
    double &dstS = W[p + 3];
    double *Rw = W + p + 4;
    double *qw = Rw + pp;
    double *tr = qw + p;

    const double rad = v(RADIUS);
    const double phimax = v(PHMXFC) * rad;
    const double phimin = v(PHMNFC) * rad;
    const double psifac = v(EPSLON) / ((8.0 * (v(PHMNFC) + 1.0) + 3.0) * rad * rad);
    const double nan = std::numeric_limits<double>::quiet_NaN();

    double alpha = 0.0, dst = 0.0, phi = 0.0, oldphi = nan, lk = 0.0, uk = 0.0, phipin = 0.0;
    double t = 0.0;
    bool special = false, restarted = false;
    int kalim = *KA + kLmIterations;
    int i = 0, k = 0;

    if (*KA < 0) {
        *KA = 0;
        kalim = kLmIterations;
        k = (*IERR != 0) ? std::abs(*IERR) - 1 : p;
        v(NREDUC) = 0.5 * dotprd_(&k, QTR, QTR);
    } else if (*KA > 0) {
        goto restart;
    }

gauss_newton:
    v(DST0) = -1.0;
    lk = 0.0;
    if (*IERR == 0) {
        // Solve R w = Q^T r (w in pivoted order, in qw).
        for (i = 0; i < p; ++i) qw[i] = QTR[i];
        litvmu_(P, qw, R, qw);
        for (i = 0; i < p; ++i) tr[i] = D[IPIVOT[i] - 1] * qw[i];
        dst = v2norm_(P, tr);
        v(DST0) = dst;
        phi = dst - rad;
        oldphi = phi;
        if (dst > 0.0) {
            // phipin = -1 / phi'(0), from R^T u = D^2 w / DST.
            for (i = 0; i < p; ++i) tr[i] = D[IPIVOT[i] - 1] * tr[i] / dst;
            livmul_(P, tr, R, tr);
            t = v2norm_(P, tr);
            phipin = 1.0 / (dst * t * t);
            lk = phi * phipin;
        }
        if (phi <= phimax) {
            // The Gauss-Newton step is short enough.  Its factor is the working
            // factor of a later restart at alpha = 0.
            for (i = 0; i < p; ++i) STEP[IPIVOT[i] - 1] = -qw[i];
            for (i = 0; i < pp; ++i) Rw[i] = R[i];
            for (i = 0; i < p; ++i) sc[i] = 1.0;
            alpha = 0.0;
            goto finish;
        }
        if (*KA > 0) goto iterate;
    }

    // Upper bound of alpha from the scaled gradient.
    for (i = 0; i < p; ++i) tr[i] = G[i] / D[i];
    v(DGNORM) = v2norm_(P, tr);
    uk = v(DGNORM) / rad;
    if (uk <= 0.0) goto zero_step;
    alpha = std::fabs(v(STPPAR)) * v(RAD0) / rad;

iterate:
    *KA += 1;
    for (i = 0; i < pp; ++i) Rw[i] = R[i];
    for (i = 0; i < p; ++i) {
        qw[i] = QTR[i];
        sc[i] = 1.0;
    }
    if (alpha <= 0.0 || alpha < lk || alpha >= uk) alpha = uk * std::fmax(0.001, std::sqrt(lk / uk));
    if (!std::isfinite(alpha)) goto zero_step;

    {
        // Append the rows sqrt(alpha) D(pivot i) e_i and eliminate them.
        const double sqa = std::sqrt(alpha);
        for (i = 1; i <= p; ++i) {
            for (k = i; k <= p; ++k) tr[k - 1] = 0.0;
            tr[i - 1] = sqa * D[IPIVOT[i - 1] - 1];
            double d2 = 1.0, qy = 0.0;
            for (k = i; k <= p; ++k) givens(Rw, k, p, sc[k - 1], qw + (k - 1), tr, d2, qy);
        }
    }

    // Step in pivoted order: solve (updated factor) s = (updated Q^T r).
    litvmu_(P, qw, Rw, qw);
    for (i = 0; i < p; ++i) {
        STEP[IPIVOT[i] - 1] = -qw[i];
        tr[i] = D[IPIVOT[i] - 1] * qw[i];
    }
    dst = v2norm_(P, tr);
    if (!std::isfinite(dst)) goto zero_step;
    phi = dst - rad;
    if ((phi >= phimin && phi <= phimax) || phi == oldphi) goto finish;
    oldphi = phi;
    // Safety net against a cycling iteration; never reached in practice.
    if (*KA >= kalim + kSafety) goto finish;

    if (phi <= 0.0) {
        if (*KA >= kalim) goto finish;
        const double twopsi = alpha * dst * dst - dotprd_(P, STEP, G);
        if (alpha < twopsi * psifac) {
            // Special case: J (nearly) singular.
            special = true;
            goto finish;
        }
        if (phi < 0.0) uk = restarted ? std::fmin(uk, alpha) : alpha;
    }

newton:
    // phi'(alpha) from (updated factor)^T u = D^2 s / DST.
    for (i = 0; i < p; ++i) {
        const double di = D[IPIVOT[i] - 1];
        tr[i] = di * di * qw[i] / dst;
    }
    livmul_(P, tr, Rw, tr);
    for (i = 0; i < p; ++i) tr[i] /= std::sqrt(sc[i]);
    t = 1.0 / v2norm_(P, tr);
    {
        const double next = alpha + t * phi * t / rad;
        if (!std::isfinite(next)) {
            // Nothing sensible to iterate on: keep the current step, if there is one.
            if (*KA > 0 && std::isfinite(dst)) goto finish;
            goto zero_step;
        }
        alpha = next;
    }
    lk = std::fmax(lk, alpha);
    goto iterate;

restart:
    restarted = true;
    lk = lkS;
    uk = ukS;
    phipin = phipinS;
    if (v(DST0) > 0.0 && v(DST0) - rad <= phimax) goto gauss_newton;
    alpha = std::fabs(v(STPPAR));
    dst = dstS;
    phi = dst - rad;
    oldphi = phi;
    t = v(DGNORM) / rad;
    if (t <= 0.0 || dst <= 0.0) goto zero_step;
    if (rad <= v(RAD0)) {
        uk = t;
        if (alpha <= 0.0) lk = 0.0;
        if (v(DST0) > 0.0) lk = std::fmax(lk, (v(DST0) - rad) * phipin);
    } else {
        if (alpha <= 0.0 || uk > t) uk = t;
        lk = 0.0;
        if (v(DST0) > 0.0) lk = std::fmax(0.0, (v(DST0) - rad) * phipin);
    }
    if (phi < 0.0) uk = std::fmin(uk, alpha);
    goto newton;

zero_step:
    for (i = 0; i < p; ++i) STEP[i] = 0.0;
    v(STPPAR) = 0.0;
    v(DSTNRM) = 0.0;
    v(GTSTEP) = 0.0;
    v(PREDUC) = 0.0;
    lk = 0.0;
    uk = 0.0;
    dst = 0.0;
    goto save;

finish:
    v(STPPAR) = special ? -alpha : alpha;
    v(GTSTEP) = dotprd_(P, STEP, G);
    v(PREDUC) = 0.5 * (alpha * dst * dst - v(GTSTEP));

save:
    v(DSTNRM) = dst;
    dstS = dst;
    lkS = lk;
    ukS = uk;
    phipinS = phipin;
    v(RAD0) = rad;
}

// W holds 4P + 7 entries: P of scratch, the largest |entry| of DIHDI, emax,
// emin, lk, phipin, uk, the saved DST, the unshifted diagonal (P), the
// negated scaled step x (P) and the vector of the hard case (P).
void gqtstp_(double *D, double *DIG, double *DIHDI, int *KA, double *L, int *P, double *STEP, double *V,
             double *W)
{
    Arr1<double> v{V};
    const int p = *P;
    double *wk = W;
    double &dggdmx = W[p];
    double &emaxS = W[p + 1];
    double &eminS = W[p + 2];
    double &lkS = W[p + 3];
    double &phipinS = W[p + 4];
    double &ukS = W[p + 5];
    double &dstS = W[p + 6];
    double *diag = W + p + 7;
    double *x = diag + p;
    double *z = x + p;

    constexpr double kappa = 2.0;
    constexpr double dgxfac = 50.0 * MACHEP;
    const double rad = v(RADIUS);
    const double phimax = v(PHMXFC) * rad;
    const double phimin = v(PHMNFC) * rad;
    const double psifac =
        2.0 * v(EPSLON) / (3.0 * (4.0 * (v(PHMNFC) + 1.0) * (kappa + 1.0) + kappa + 2.0) * rad * rad);
    const double nan = std::numeric_limits<double>::quiet_NaN();

    // Bounds not recomputed in this call keep their saved values.
    double alpha = 0.0, dst = 0.0, phi = 0.0, oldphi = nan, lk = 0.0, uk = 0.0;
    double phipin = phipinS, emin = eminS, emax = emaxS, t = 0.0, extra = 0.0, twopsi = 0.0;
    bool pd = false, hard = false;
    int kalim = 0, q = 0, i = 0, k = 0;
    int one1 = 1;

    // Diagonal entry i (1-based) of DIHDI / L.
    auto dgi = [](int i1) { return i1 * (i1 + 1) / 2 - 1; };
    // Solve L^T w = e_q over the first q rows with unit diagonal at row q, for
    // the failed Cholesky factorisation at row q; returns |w|^2.
    auto failVector = [&](int qq) {
        const double tq = L[dgi(qq)];
        L[dgi(qq)] = 1.0;
        for (int m = 0; m < qq; ++m) wk[m] = 0.0;
        wk[qq - 1] = 1.0;
        litvmu_(&qq, wk, L, wk);
        L[dgi(qq)] = tq;
        const double nw = v2norm_(&qq, wk);
        return nw * nw;
    };

    v(DGNORM) = v2norm_(P, DIG);

    if (*KA < 0) {
        *KA = 0;
        kalim = kGqtIterations;
        dggdmx = 0.0;
        for (i = 1; i <= p; ++i) diag[i - 1] = DIHDI[dgi(i)];
        for (i = 0; i < packedSize(p); ++i) dggdmx = std::fmax(dggdmx, std::fabs(DIHDI[i]));
        goto full_step;
    }
    kalim = *KA + kGqtIterations;
    if ((v(DST0) > 0.0 && v(DST0) - rad <= phimax) || *KA == 0) goto full_step;
    {
        // Restart after at least one iteration: bounds for the new radius.
        alpha = std::fabs(v(STPPAR));
        lk = lkS;
        uk = ukS;
        t = v(DGNORM) / rad;
        if (t <= 0.0) goto zero_step;
        if (rad <= v(RAD0)) {
            uk = t - emin;
            if (alpha <= 0.0) lk = 0.0;
            lk = std::fmax(lk, t - emax);
        } else {
            const double ukOld = uk;
            uk = t - emin;
            if (alpha > 0.0) uk = std::fmin(uk, ukOld);
            lk = std::fmax(std::fmax(0.0, -v(DST0)), t - emax);
        }
        if (v(DST0) > 0.0) lk = std::fmax(lk, (v(DST0) - rad) * phipin);
        dst = dstS;
        phi = dst - rad;
        oldphi = phi;
        goto newton;
    }

full_step:
    for (i = 1; i <= p; ++i) DIHDI[dgi(i)] = diag[i - 1];
    lk = 0.0;
    lsqrt_(&one1, P, L, DIHDI, &q);
    if (q == 0) {
        pd = true;
        livmul_(P, x, L, DIG);
        t = v2norm_(P, x);
        v(NREDUC) = 0.5 * t * t;
        litvmu_(P, x, L, x);
        dst = v2norm_(P, x);
        v(DST0) = dst;
        phi = dst - rad;
        oldphi = phi;
        if (phi <= phimax) {
            alpha = 0.0;
            goto accept;
        }
    } else {
        // Not positive definite: a Rayleigh quotient bounds the lowest eigenvalue.
        const double tq = L[dgi(q)];
        lk = -tq / failVector(q);
        v(DST0) = -lk;
        v(NREDUC) = 0.0;
    }

    if (v(DGNORM) == 0.0) goto zero_step;

    {
        // Gerschgorin bounds of the extreme eigenvalues.
        for (i = 0; i < p; ++i) wk[i] = 0.0;
        int ij = 0;
        for (i = 1; i <= p; ++i) {
            for (k = 1; k < i; ++k, ++ij) {
                const double a = std::fabs(DIHDI[ij]);
                wk[i - 1] += a;
                wk[k - 1] += a;
            }
            ++ij;  // diagonal
        }
        auto absH = [&](int a, int b) {
            return std::fabs(a >= b ? DIHDI[packedIndex(a, b) - 1] : DIHDI[packedIndex(b, a) - 1]);
        };
        int kmin = 1, kmax = 1;
        for (i = 2; i <= p; ++i) {
            if (diag[i - 1] - wk[i - 1] < diag[kmin - 1] - wk[kmin - 1]) kmin = i;
            if (diag[i - 1] + wk[i - 1] > diag[kmax - 1] + wk[kmax - 1]) kmax = i;
        }
        double m = 0.0;
        const double dk = diag[kmin - 1], wkk = wk[kmin - 1];
        for (i = 1; i <= p; ++i) {
            if (i == kmin) continue;
            const double hki = absH(kmin, i);
            const double a = 0.5 * (dk - diag[i - 1] + wk[i - 1] - hki);
            const double c = a + std::sqrt(a * a + wkk * hki);
            if (c > m) m = c;
        }
        emin = dk - m;
        m = 0.0;
        const double dx = diag[kmax - 1], wkx = wk[kmax - 1];
        for (i = 1; i <= p; ++i) {
            if (i == kmax) continue;
            const double hki = absH(kmax, i);
            const double a = 0.5 * (diag[i - 1] + wk[i - 1] - hki - dx);
            const double c = a + std::sqrt(a * a + wkx * hki);
            if (c > m) m = c;
        }
        emax = dx + m;
    }
    uk = v(DGNORM) / rad - emin;
    lk = std::fmax(lk, v(DGNORM) / rad - emax);
    if (pd) {
        livmul_(P, wk, L, x);
        t = v2norm_(P, wk);
        phipin = dst / (t * t);
        lk = std::fmax(lk, phi * phipin);
    }
    alpha = std::fabs(v(STPPAR)) * v(RAD0) / rad;

iterate:
    *KA += 1;
    if (-v(DST0) >= alpha || alpha < lk || alpha >= uk) alpha = uk * std::fmax(0.001, std::sqrt(lk / uk));
    if (!std::isfinite(alpha)) goto zero_step;
    for (i = 1; i <= p; ++i) DIHDI[dgi(i)] = diag[i - 1] + alpha;
    lsqrt_(&one1, P, L, DIHDI, &q);
    if (q != 0) {
        const double tq = L[dgi(q)];
        lk = alpha - tq / failVector(q);
        v(DST0) = -lk;
        if (!std::isfinite(lk) || *KA >= kalim + kSafety) goto zero_step;
        goto iterate;
    }

    livmul_(P, x, L, DIG);
    litvmu_(P, x, L, x);
    dst = v2norm_(P, x);
    if (!std::isfinite(dst)) goto zero_step;
    phi = dst - rad;
    if ((phi >= phimin && phi <= phimax) || phi == oldphi) goto accept;
    oldphi = phi;

    if (phi <= 0.0 && v(DST0) <= 0.0) {
        // Near the singular case.
        const double delta = alpha + v(DST0);
        twopsi = alpha * dst * dst + dotprd_(P, DIG, x);
        if (delta < psifac * twopsi) {
            if (delta <= dgxfac * dggdmx) goto accept;
            // Hard case: a vector z of the lowest eigenvalue of DIHDI + alpha I
            // by inverse iteration, started from the estimate of lsvmin_.
            double *y = STEP;  // scratch until the step is formed
            lsvmin_(P, L, z, y);
            bool found = false;
            for (int pass = 0; pass < 32; ++pass) {
                litvmu_(P, z, L, y);  // z = (L L^T)^-1 (previous unit vector)
                const double nz = v2norm_(P, z);
                if (!(nz > 0.0) || !std::isfinite(nz)) break;
                for (i = 0; i < p; ++i) z[i] /= nz;
                if (1.0 / nz <= 2.0 * delta) {
                    found = true;
                    break;
                }
                livmul_(P, y, L, z);
            }
            if (!found) goto accept;
            // Move along z to the boundary, with the root of the sign of x.z.
            const double xz = dotprd_(P, x, z);
            const double c = rad * rad - dst * dst;
            double tau = 0.0;
            if (c > 0.0) tau = c / (xz + std::copysign(std::sqrt(xz * xz + c), xz));
            // z^T (DIHDI + alpha I) z = |L^T z|^2
            for (i = 1; i <= p; ++i) {
                double s = 0.0;
                for (k = i; k <= p; ++k) s += L[packedIndex(k, i) - 1] * z[k - 1];
                wk[i - 1] = s;
            }
            const double lz = v2norm_(P, wk);
            const double incr = 0.5 * (alpha * c - tau * tau * lz * lz);
            if (incr >= (v(EPSLON) / 6.0) * twopsi) {
                for (i = 0; i < p; ++i) x[i] += tau * z[i];
                dst = rad;
                hard = true;
                extra = incr;
            }
            goto accept;
        }
    }

newton:
    if (*KA >= kalim) goto accept;
    livmul_(P, wk, L, x);
    t = v2norm_(P, wk);
    if (phi < 0.0) uk = std::fmin(uk, alpha);
    {
        const double next = alpha + (phi / t) * (dst / t) * (dst / rad);
        if (!std::isfinite(next)) goto accept;
        alpha = next;
    }
    lk = std::fmax(lk, alpha);
    goto iterate;

zero_step:
    for (i = 0; i < p; ++i) {
        STEP[i] = 0.0;
        x[i] = 0.0;
    }
    v(DSTNRM) = 0.0;
    v(GTSTEP) = 0.0;
    v(STPPAR) = 0.0;
    v(PREDUC) = 0.0;
    dstS = 0.0;
    lkS = lk;
    ukS = uk;
    v(RAD0) = rad;
    for (i = 1; i <= p; ++i) DIHDI[dgi(i)] = diag[i - 1];
    return;

accept : {
    const double gx = dotprd_(P, DIG, x);
    for (i = 0; i < p; ++i) STEP[i] = -x[i] / D[i];
    v(GTSTEP) = -gx;
    if (hard) {
        v(PREDUC) = 0.5 * twopsi + extra;
    } else {
        v(PREDUC) = 0.5 * (alpha * dst * dst + gx);
    }
}
    v(DSTNRM) = dst;
    v(STPPAR) = hard ? -alpha : alpha;
    dstS = dst;
    lkS = lk;
    ukS = uk;
    phipinS = phipin;
    eminS = emin;
    emaxS = emax;
    v(RAD0) = rad;
    for (i = 1; i <= p; ++i) DIHDI[dgi(i)] = diag[i - 1];
}

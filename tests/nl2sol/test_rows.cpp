// The solver's work on the rows of R and J that hold a non-zero entry must
// give bit for bit what the same work on every row gives: the row kernels
// against the full-length kernels, and whole runs of both entry routines
// against the same runs driven through the full-row iteration.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "kernel_test_util.h"
#include "nl2sol.h"
#include "rows.h"

namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

bool sameBits(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Equal as numbers, NaN matching NaN (the sign of a zero may differ in rows
// outside the index).
bool sameValue(double a, double b)
{
    return (std::isnan(a) && std::isnan(b)) || a == b;
}

// A sparse vector: each entry zero (of either sign) with probability 1 -
// density, otherwise a value over many orders of magnitude, down to sizes
// whose products underflow.
std::vector<double> sparse(ktest::Lcg &g, int n, double density)
{
    std::vector<double> v(n);
    for (double &x : v) {
        const double u = 0.5 * (g.next() + 1.0);
        if (u >= density) {
            x = g.next() < 0.0 ? -0.0 : 0.0;
        } else {
            const double e = std::floor(8.0 * g.next()) * (g.next() < -0.8 ? 5.0 : 1.0);
            x = g.next() * std::pow(10.0, e);
        }
    }
    return v;
}

nl2::RowIndex indexOf(const std::vector<const std::vector<double> *> &vs, int n)
{
    nl2::RowIndex ix(n);
    for (const auto *v : vs) ix.addNonzero(v->data());
    return ix;
}

TEST(RowIndex, CollectsNonzeroRowsInOrder)
{
    const int n = 21;
    std::vector<double> a(n, 0.0), b(n, 0.0);
    a[17] = 1.0;
    a[3] = -0.0;  // a zero of either sign is no entry
    a[9] = kNaN;  // a NaN is one
    b[2] = 2.0;
    b[20] = -kInf;
    b[17] = 5.0;
    nl2::RowIndex ix(n);
    EXPECT_FALSE(ix.addNonzero(b.data()));  // -inf is not finite
    EXPECT_FALSE(ix.addNonzero(a.data()));  // nor is NaN
    const std::vector<int> want = {2, 9, 17, 20};
    EXPECT_EQ(std::vector<int>(ix.begin(), ix.end()), want);

    ix.addLeading(4);
    const std::vector<int> withLeading = {0, 1, 2, 3, 9, 17, 20};
    EXPECT_EQ(std::vector<int>(ix.begin(), ix.end()), withLeading);
    EXPECT_EQ(*ix.from(3), 3);
    EXPECT_EQ(*ix.from(4), 9);
    EXPECT_EQ(ix.from(21), ix.end());

    // A fresh point: only its rows remain once the old vectors are gone.
    std::vector<double> r(n, 0.0), j(n, 0.0);
    r[17] = 1.0;
    j[5] = 3.0;
    ix.startFresh(r.data());
    EXPECT_TRUE(ix.addNonzero(j.data()));
    const std::vector<int> both = {0, 1, 2, 3, 5, 9, 17, 20};
    EXPECT_EQ(std::vector<int>(ix.begin(), ix.end()), both);
    ix.shrinkToFresh();
    const std::vector<int> fresh = {5, 17};
    EXPECT_EQ(std::vector<int>(ix.begin(), ix.end()), fresh);

    // Every row, for good.
    ix.addAll();
    ix.startFresh(r.data());
    ix.shrinkToFresh();
    EXPECT_EQ(ix.size(), n);
}

TEST(RowKernels, DotAndNormAgreeBitwiseWithFullLength)
{
    ktest::Lcg g(7);
    for (int trial = 0; trial < 300; ++trial) {
        int n = 1 + trial % 37;
        std::vector<double> x = sparse(g, n, 0.3), y = sparse(g, n, 0.3);
        if (trial % 10 == 3) x[trial % n] = kNaN;
        if (trial % 10 == 7) y[(trial / 3) % n] = (trial % 20 < 10) ? kInf : -kInf;
        const nl2::RowIndex ix = indexOf({&x, &y}, n);
        for (int first = 0; first < n; first += 5) {
            int len = n - first;
            const double dense = dotprd_(&len, x.data() + first, y.data() + first);
            const double rows = nl2::dotRows(ix, first, x.data(), y.data());
            EXPECT_TRUE(sameBits(dense, rows) || (std::isnan(dense) && std::isnan(rows)))
                << "trial " << trial << " first " << first << ": " << dense << " vs " << rows;
            const double dn = v2norm_(&len, x.data() + first);
            const double rn = nl2::normRows(ix, first, x.data());
            EXPECT_TRUE(sameBits(dn, rn) || (std::isnan(dn) && std::isnan(rn))) << "trial " << trial;
        }
    }
}

// J (n x p, column by column) sparse in rows chosen so that rows 1 ... p
// are mostly zero and fill through the reflections; r likewise.
struct SparseLs {
    int n, p;
    std::vector<double> J, r;
    SparseLs(ktest::Lcg &g, int n_, int p_, double density) : n(n_), p(p_), J(n_ * p_), r(n_)
    {
        std::vector<char> live(n);
        for (int i = 0; i < n; ++i) live[i] = 0.5 * (g.next() + 1.0) < density && i >= p / 2;
        for (int k = 0; k < p; ++k)
            for (int i = 0; i < n; ++i) {
                const double v = g.next();
                J[k * n + i] = live[i] && v > -0.6 ? v : (v < 0.0 ? -0.0 : 0.0);
            }
        for (int i = 0; i < n; ++i) r[i] = live[i] ? g.next() : -0.0;
    }
};

// Bitwise on the rows marked in `in`, equal as numbers elsewhere.
void expectSameRows(const std::vector<double> &a, const std::vector<double> &b, const std::vector<char> &in,
                    int n, int p, const char *what, int trial)
{
    for (int k = 0; k < p; ++k)
        for (int i = 0; i < n; ++i) {
            const double u = a[k * n + i], v = b[k * n + i];
            if (in[i]) {
                EXPECT_TRUE(sameBits(u, v) || (std::isnan(u) && std::isnan(v)))
                    << what << " trial " << trial << " (" << i << ", " << k << "): " << u << " vs " << v;
            } else {
                EXPECT_TRUE(sameValue(u, v)) << what << " trial " << trial << " (" << i << ", " << k << ")";
            }
        }
}

TEST(RowKernels, QrFactorAndQtRAgreeBitwiseWithFullLength)
{
    ktest::Lcg g(11);
    for (int trial = 0; trial < 120; ++trial) {
        const int p = 1 + trial % 6, n = p + 3 + (trial * 7) % 40;
        SparseLs ls(g, n, p, trial % 3 == 0 ? 0.05 : 0.3);
        if (trial % 17 == 5) ls.J[(trial % p) * n + n - 1] = kNaN;  // a reflection turns NaN
        if (trial % 23 == 9) ls.J[n + 1 < n * p ? n + 1 : 0] = 1e300;  // its coefficient may overflow

        std::vector<double> Jd = ls.J, Js = ls.J, rd = ls.r, rs = ls.r;
        std::vector<double> RDd(p), RDs(p), sumd(p), sums(p);
        std::vector<int> pivd(p), pivs(p);
        int nn = n, N = n, P = p, ierrd = 0, ierrs = 0, nopiv = 0;
        qrfact_(&nn, &N, &P, Jd.data(), RDd.data(), pivd.data(), &ierrd, &nopiv, sumd.data());
        qapply_(&nn, &N, &P, Jd.data(), rd.data(), &ierrd);

        nl2::RowIndex ix = indexOf({&ls.r}, n);
        for (int k = 0; k < p; ++k) ix.addNonzero(ls.J.data() + k * n);
        // The rows of the index, and rows 1 ... p that the reflections fill.
        std::vector<char> in(n, 0);
        for (const int i : ix) in[i] = 1;
        for (int i = 0; i < p; ++i) in[i] = 1;
        nl2::qrfactRows(ix, &nn, &N, &P, Js.data(), RDs.data(), pivs.data(), &ierrs, &nopiv, sums.data());
        nl2::qapplyRows(ix, &nn, &P, Js.data(), rs.data(), &ierrs);

        EXPECT_EQ(ierrd, ierrs) << "trial " << trial;
        EXPECT_EQ(pivd, pivs) << "trial " << trial;
        for (int k = 0; k < p; ++k)
            EXPECT_TRUE(sameBits(RDd[k], RDs[k]) || (std::isnan(RDd[k]) && std::isnan(RDs[k])))
                << "trial " << trial << " RD " << k;
        // Rows 1 ... p filled wherever the index did not already hold them.
        for (int i = 0; i < p && i < n; ++i) EXPECT_EQ(*ix.from(i), i);
        expectSameRows(Jd, Js, in, n, p, "J", trial);
        expectSameRows(rd, rs, in, n, 1, "Q^T r", trial);
    }
}

// ---------------------------------------------------------------------------
// Whole runs.  Residuals of the form min(0, a_i . x - b_i) (most of them zero
// near the solution), a few smooth ones that fix the minimum, a constant one,
// a zero one whose Jacobian row is not zero, and rows that are always zero; the Jacobian is exact (its zero rows signed either way).
// ---------------------------------------------------------------------------

constexpr int kP = 3;
constexpr int kHinges = 40, kSmooth = 6, kDead = 25;
constexpr int kN = kHinges + kSmooth + kDead;

struct Hinges {
    double a[kHinges][kP], b[kHinges];
    Hinges()
    {
        ktest::Lcg g(3);
        for (int i = 0; i < kHinges; ++i) {
            for (int k = 0; k < kP; ++k) a[i][k] = g.next();
            b[i] = 0.3 * g.next() - 0.2;
        }
    }
};

const Hinges &hinges()
{
    static const Hinges h;
    return h;
}

// Evaluation count of the current run, and the evaluation (if any) whose
// residuals get a NaN in a row that never holds an entry otherwise.
int calls = 0, poisonedCall = 0;

void hingeResiduals(int *, int *, double *x, int *, double *r, int *, double *, ufparmFunction)
{
    const Hinges &h = hinges();
    ++calls;
    for (int i = 0; i < kHinges; ++i) {
        const double v = h.a[i][0] * x[0] + h.a[i][1] * x[1] + h.a[i][2] * x[2] - h.b[i];
        r[i] = v < 0.0 ? v : (i % 2 ? -0.0 : 0.0);
    }
    r[kHinges + 0] = 0.1 * (x[0] - 1.0);
    r[kHinges + 1] = 0.1 * (x[1] + 0.5);
    r[kHinges + 2] = 0.1 * (x[2] - 0.25);
    r[kHinges + 3] = 0.05 * x[0] * x[1];
    r[kHinges + 4] = 0.3;  // an entry of R whose row of J is zero
    r[kHinges + 5] = 0.0;  // a zero entry of R whose row of J is not
    for (int i = kHinges + kSmooth; i < kN; ++i) r[i] = (i % 3) ? 0.0 : -0.0;
    if (calls == poisonedCall) r[kN - 2] = kNaN;
}

void hingeJacobian(int *, int *, double *x, int *, double *J, int *, double *, ufparmFunction)
{
    const Hinges &h = hinges();
    auto at = [J](int i, int k) -> double & { return J[k * kN + i]; };
    for (int i = 0; i < kHinges; ++i) {
        const double v = h.a[i][0] * x[0] + h.a[i][1] * x[1] + h.a[i][2] * x[2] - h.b[i];
        for (int k = 0; k < kP; ++k) at(i, k) = v < 0.0 ? h.a[i][k] : -0.0;
    }
    for (int i = kHinges; i < kN; ++i)
        for (int k = 0; k < kP; ++k) at(i, k) = 0.0;
    at(kHinges + 0, 0) = 0.1;
    at(kHinges + 1, 1) = 0.1;
    at(kHinges + 2, 2) = 0.1;
    at(kHinges + 3, 0) = 0.05 * x[1];
    at(kHinges + 3, 1) = 0.05 * x[0];
    at(kHinges + 5, 2) = 0.01;
}

void noUfparm() {}

struct SolverRun {
    std::vector<int> iv;
    std::vector<double> v;
    std::vector<double> x;
    SolverRun(int covreq, int poison) : iv(nl2::livSize(kP)), v(nl2::lvSize(kN, kP)), x{3.0, -2.0, 1.5}
    {
        calls = 0;
        poisonedCall = poison;
        dfault_(iv.data(), v.data());
        nl2::base1(iv.data())(nl2::PRUNIT) = 0;
        nl2::base1(iv.data())(nl2::COVREQ) = covreq;
    }
};

// The entry routine with the caller's Jacobian (rows of the index).
void solveByEntry(SolverRun &run)
{
    int n = kN, p = kP;
    nl2sol_(&n, &p, run.x.data(), hingeResiduals, hingeJacobian, run.iv.data(), run.v.data(), nullptr,
            nullptr, noUfparm);
}

// The forward-difference entry routine (rows of the index).
void solveByDifferences(SolverRun &run)
{
    int n = kN, p = kP;
    nl2sno_(&n, &p, run.x.data(), hingeResiduals, run.iv.data(), run.v.data(), nullptr, nullptr, noUfparm);
}

bool allFinite(const double *a, int n)
{
    for (int i = 0; i < n; ++i)
        if (!std::isfinite(a[i])) return false;
    return true;
}

// Forward differences on every row: step DLTFDJ max(|x_k|, 1 / d_k), halved
// and reversed while the residuals are not finite, NO_JACOBIAN below
// 1000 MACHEP.
bool differencesOnAllRows(SolverRun &run, const double *d, const double *r, double *j)
{
    using namespace nl2;
    int n = kN, p = kP;
    auto iv = base1(run.iv.data());
    const double dltfdj = base1(run.v.data())(DLTFDJ);
    for (int k = 0; k < p; ++k) {
        double *jk = j + k * n;
        const double xk = run.x[k];
        double h = std::isnan(xk) ? dltfdj / d[k] : dltfdj * std::fmax(std::fabs(xk), 1.0 / d[k]);
        for (;;) {
            run.x[k] = xk + h;
            int nf = iv(NFGCAL);
            hingeResiduals(&n, &p, run.x.data(), &nf, jk, nullptr, nullptr, noUfparm);
            if (nf > 0 && allFinite(jk, n)) break;
            h = -0.5 * h;
            if (std::fabs(h) < 1000.0 * MACHEP) {
                iv(STATUS) = NO_JACOBIAN;
                return false;
            }
        }
        run.x[k] = xk;
        for (int i = 0; i < n; ++i) jk[i] = (jk[i] - r[i]) / h;
    }
    return true;
}

// The protocol of either entry routine (the caller's Jacobian, or forward
// differences) through the iteration with every row.
void solveByFullRows(SolverRun &run, bool differences)
{
    using namespace nl2;
    int n = kN, p = kP;
    auto iv = base1(run.iv.data());
    auto v = base1(run.v.data());
    iv(DPTR) = dStart(n, p);
    iv(RPTR) = iv(DPTR) + p;
    iv(JPTR) = iv(RPTR) + n;
    double *V = run.v.data();
    double *d = V + iv(DPTR) - 1, *r = V + iv(RPTR) - 1, *j = V + iv(JPTR) - 1;
    if (differences) {
        // Covariance from residuals only; the scale set before the first
        // differences.
        iv(COVREQ) = -std::abs(iv(COVREQ));
        if (iv(COVPRT) != 0 && iv(COVREQ) == 0) iv(COVREQ) = -1;
        if (iv(DTYPE) > 0)
            for (int i = 0; i < p; ++i) d[i] = 1.0;
        if (v(DINIT) > 0.0)
            for (int i = 0; i < p; ++i) d[i] = v(DINIT);
    }
    iv(NFCALL) = 1;
    iv(NFGCAL) = 1;
    int nf = 1;
    hingeResiduals(&n, &p, run.x.data(), &nf, r, nullptr, nullptr, noUfparm);
    bool wantJ = allFinite(r, n);
    for (;;) {
        if (wantJ) {
            if (!differences) hingeJacobian(&n, &p, run.x.data(), &iv(NFGCAL), j, nullptr, nullptr, noUfparm);
            else if (!differencesOnAllRows(run, d, r, j)) return;
        }
        nl2itr_(d, run.iv.data(), j, &n, &n, &p, r, V, run.x.data());
        if (iv(STATUS) >= X_CONV) return;
        wantJ = iv(STATUS) == NEED_J;
        if (!wantJ) {
            nf = iv(NFCALL);
            hingeResiduals(&n, &p, run.x.data(), &nf, r, nullptr, nullptr, noUfparm);
            if (nf <= 0) iv(TOOBIG) = 1;
        }
    }
}

TEST(RowRuns, EntryRoutineMatchesFullRowIterationBitwise)
{
    // Covariance from differences of Jacobians (1), from residuals (-1), from
    // the QR factor (3), none (0) (the forward-difference entry turns them
    // all to residuals); with no evaluation turned NaN, the second (nl2sol_'s
    // first trial point, nl2sno_'s first difference column) or the fifth
    // (nl2sno_'s first trial point).
    struct Entry {
        const char *name;
        void (*solve)(SolverRun &);
        bool differences;
    };
    const Entry entries[] = {{"nl2sol_", solveByEntry, false}, {"nl2sno_", solveByDifferences, true}};
    for (const Entry &e : entries)
        for (const int poison : {0, 2, 5})
            for (const int covreq : {1, -1, 3, 0}) {
                SCOPED_TRACE(std::string(e.name) + " poison " + std::to_string(poison));
                SolverRun a(covreq, poison);
                e.solve(a);
                SolverRun b(covreq, poison);
                solveByFullRows(b, e.differences);
                auto ia = nl2::base1(a.iv.data()), ib = nl2::base1(b.iv.data());
                auto va = nl2::base1(a.v.data()), vb = nl2::base1(b.v.data());
                EXPECT_EQ(ia(nl2::STATUS), ib(nl2::STATUS)) << "covreq " << covreq;
                EXPECT_LT(ia(nl2::STATUS), nl2::BAD_START) << "covreq " << covreq;
                for (const int k :
                     {nl2::NFCALL, nl2::NGCALL, nl2::NITER, nl2::NFCOV, nl2::NGCOV, nl2::COVMAT})
                    EXPECT_EQ(ia(k), ib(k)) << "covreq " << covreq << " IV(" << k << ")";
                for (int k = 0; k < kP; ++k)
                    EXPECT_TRUE(sameBits(a.x[k], b.x[k])) << "covreq " << covreq << " x" << k;
                for (const int k : {nl2::F, nl2::DGNORM, nl2::RELDX, nl2::RADIUS})
                    EXPECT_TRUE(sameBits(va(k), vb(k))) << "covreq " << covreq << " V(" << k << ")";
                if (ia(nl2::COVMAT) > 0) {
                    for (int k = 0; k < nl2::packedSize(kP); ++k)
                        EXPECT_TRUE(sameBits(va(ia(nl2::COVMAT) + k), vb(ib(nl2::COVMAT) + k)))
                            << "covreq " << covreq << " covariance " << k;
                }
                // The answer itself: the hinges at the solution are inactive or
                // balanced against the smooth terms, so the gradient vanishes.
                EXPECT_LT(va(nl2::DGNORM), 1e-6) << "covreq " << covreq;
            }
}

}  // namespace

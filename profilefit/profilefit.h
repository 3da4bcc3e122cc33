// Profile fit: one spectrum a = t^T R, scaled to largest absolute value 1
// inside a channel window, fitted as the minimiser of six weighted penalty
// terms. Shared by the programs profilefit and profilescan.
//
// Everything lives in namespace profilefit so that the routines named like
// those of other programs (einlesen, dfault, dummy, optimfun) never meet
// them at link time.
#pragma once

#include <cmath>

#include <cstdio>
#include <ctime>

#include "mathtools.h"
#include "nl2sol.h"

namespace profilefit {

// The files of the profile programs.
constexpr const char *PARAMETER_PATH = "wrap/allg.txt";
constexpr const char *GIVEN_PATH = "wrap/givena.txt";
constexpr const char *L_PATH = "wrap/L.txt";
constexpr const char *R_PATH = "wrap/R.txt";
constexpr const char *S_PATH = "wrap/S.txt";
constexpr const char *W_PATH = "wrap/W.txt";
constexpr const char *A_PATH = "wrap/A.txt";
constexpr const char *START_PATH = "wrap/t0.txt";
constexpr const char *RESULTS_PATH = "wrap/results.txt";
constexpr const char *TIMING_PATH = "wrap/tim.txt";

// ------------------------------------------------------------ parameter vectors
// Positions in uiparm (14 ints).
constexpr int UI_K = 0, UI_N = 1, UI_S = 2, UI_NW = 3, UI_A = 4, UI_B = 5, UI_GIVEN = 6, UI_FL = 7, UI_NA = 8,
              UI_LIV = 9, UI_LV = 10, UI_GI = 11, UI_GFIRST = 12, UI_GLAST = 13;
constexpr int UIPARM_LENGTH = 14;

// Number of penalty terms (and of weights and term sums).
constexpr int NUM_TERMS = 6;

// Block offsets of urparm: term sums, L (row by row), R (column by column),
// S, W, d, g, A (row by row).
// The offsets in the integer type I: int for the storage, long long for the
// size check before it.
template <typename I> struct BasicUrparmLayout {
    I L, R, S, W, d, g, A, length;
};
using UrparmLayout = BasicUrparmLayout<int>;
template <typename I> BasicUrparmLayout<I> urparmLayout(I k, I n, I s, I nW, I nA)
{
    BasicUrparmLayout<I> o;
    o.L = nW;
    o.R = nW + k * s;
    o.S = nW + (k + n) * s;
    o.W = nW + (k + n + 1) * s;
    o.d = 2 * nW + (k + n + 1) * s;
    o.g = o.d + 1;
    o.A = o.g + n;
    o.length = o.A + nA * n;
    return o;
}

// A term takes part when its weight is greater than -0.5.
inline bool termActive(double weight)
{
    return weight > -0.5;
}

// The inputs that the residual function and its Jacobian read from uiparm
// and urparm, unpacked once per evaluation.
struct ResidualInputs {
    int n, s, wa, wb, fl, nA, nW;
    const double *Rc;  // R by channels: R(i, j) = Rc[j*s + i]
    const double *S, *W, *g, *A;
    double d;
    // channels the likeness term compares with the given spectrum: g[j]
    // belongs to channel likenessFirst + j, for j < likenessCount
    int likenessFirst, likenessCount;
};
ResidualInputs residualInputs(const int *uiparm, const double *urparm);

// The spectrum a = t^T R at every channel and its scale: the largest |a_j|
// inside the window wa <= j < wb, the later of equal values winning.
inline double spectrumAndScale(const double *t, const double *Rc, int n, int s, int wa, int wb, double *a)
{
    for (int j = 0; j < n; ++j) {
        const double *Rj = Rc + static_cast<long>(j) * s;
        double sum = 0.0;
        for (int i = 0; i < s; ++i) sum += t[i] * Rj[i];
        a[j] = sum;
    }
    double mu = std::fabs(a[wa]);
    for (int j = wa + 1; j < wb; ++j) {
        const double m = std::fabs(a[j]);
        if (m >= mu) mu = m;
    }
    return mu;
}

// The opening of every evaluation: t from x (t = (1, x) when fl = 0, t = x
// otherwise), the spectrum a and its scale mu, and a-hat = a / mu into ah
// (which may be a itself). Returns mu.
inline double scaledSpectrum(const ResidualInputs &in, int fl, const double *x, double *t, double *a,
                             double *ah)
{
    if (fl == 0) {
        t[0] = 1.0;
        for (int i = 1; i < in.s; ++i) t[i] = x[i - 1];
    } else {
        for (int i = 0; i < in.s; ++i) t[i] = x[i];
    }
    const double mu = spectrumAndScale(t, in.Rc, in.n, in.s, in.wa, in.wb, a);
    for (int j = 0; j < in.n; ++j) ah[j] = a[j] / mu;
    return mu;
}

// ------------------------------------------------------------ residuals
// Penalty residuals at x (residualFunction form); also stores the sum of
// squares of every term in urparm[0 .. nW-1]. N, p, nf and ufparm are not used.
void optimfun(int *N, int *p, double *x, int *nf, double *r, int *uiparm, double *urparm,
              ufparmFunction ufparm);

// Number of residuals optimfun writes for the weights W (k is not used),
// counted in 64 bits.
long long Laenge(int k, int n, int s, int a, int b, int nA, Vector W);

// Analytic Jacobian of optimfun for t = (1, x), column by column into J
// (leading dimension *N). Leaves the term sums alone.
void optimJ(int *N, int *p, double *x, int *nf, double *J, int *uiparm, double *urparm,
            ufparmFunction ufparm);

// Objective of the genetic algorithm: the full sum of squares of optimfun at x.
double optimGA(int *N, int *p, double *x, int *uiparm, double *urparm);

// Working storage of optimfun, optimJ and optimGA for n channels, s
// components and N residuals, reserved once before the first evaluation so
// that no evaluation allocates.
void reserveResidualWork(int n, int s);
void reserveJacobianWork(int n, int s);
void reserveObjectiveWork(int N);

// The empty function handed to the solver and the residual function.
void dummy();

// Solver settings of the profile programs (IV, V numbered from 1 as in the
// solver, i.e. IV(i) is IV[i-1]).
void dfault(int LIV, int LV, int *IV, double *V, double afctol);

// ------------------------------------------------------------ input
// Program-wide handle of the parameter reader and the results writer.
extern FILE *tempfile;

// Reads wrap/allg.txt: ten ints, then d. Values missing from the file keep
// what the caller had. A missing file ends the run with the missing-file
// warning.
void einlesen(int *k, int *n, int *s, int *nW, int *a, int *b, int *given, int *fl, int *nA, int *gi,
              double *d);

// Reads wrap/givena.txt into g (n values). gi = 0: full form. Otherwise the
// range form "gfirst glast v..." whose values land in g[0], g[1], ...; a
// range outside 1 .. n (or glast < gfirst) ends the run with a warning.
void einlesengiven(Vector g, int *gfirst, int *glast, int n, int gi);

// Command-line integer with "%i" rules (decimal, 0x hex, 0 octal, leading
// blanks and sign). Returns 1 and *value when it reads, 0 when nothing can be
// read, -1 when the number does not fit an int.
int readCommandInt(const char *text, int *value);

// ------------------------------------------------------------ a run
struct ProfileRun {
    // parameters of wrap/allg.txt
    int k = 0, n = 0, s = 0, nW = NUM_TERMS, a = 0, b = 0, given = 0, fl = 0, nA = 0, gi = 0;
    double d = 0.0;
    int gfirst = 1, glast = 0;
    // derived counts
    int p = 0, N = 0, LIV = 0, LV = 0;
    // storage
    Vector W = nullptr, g = nullptr, S = nullptr;
    Matrix L = nullptr, R = nullptr, A = nullptr;
    Vector x = nullptr, r = nullptr;
    VectorInt IV = nullptr;
    Vector V = nullptr;
    int *uiparm = nullptr;
    double *urparm = nullptr;
    UrparmLayout layout{};
    // false once the projection of the given spectrum has replaced the start
    // values of wrap/t0.txt
    bool startFromFile = true;
};

// How far the set-up checks the channel window: the whole window inside
// 0 .. n, or (the sliding-window scan) only 0 <= a < b.
enum class WindowCheck { Inside, OpenEnd };

// Reads wrap/allg.txt and checks the parameters (sizes within the shared
// limits before anything is allocated), prints the note for s < 2, reads L,
// R, S, W, the given spectrum and A and checks the values that enter the
// fit: finite numbers, a given spectrum that is not zero for an active
// likeness term and, with WindowCheck::Inside, a spectrum that can be
// nonzero on the window. Every failure logs a warning and ends the run with
// status 1.
void readRunInputs(ProfileRun &run, WindowCheck window);
// Ends the run with a warning when every row of R is zero on one of the
// count windows of `width` channels starting at first, first + 1, ...: the
// spectrum could not be scaled there.
void refuseVanishingWindows(const ProfileRun &run, int first, int count, int width);
// Computes p, N, LIV, LV (a solver array beyond the shared limit ends the
// run with a warning), allocates x, r, IV, V, uiparm and urparm and fills
// the parameter vectors from the run's storage.
void sizeRun(ProfileRun &run);
// Reads the p start values of wrap/t0.txt into x.
void readStart(ProfileRun &run);
// With given = 1 replaces the start by the projection of the given spectrum
// on the rows of R (for t = (1, x) only when that projection is finite).
void projectStart(ProfileRun &run);
// Ends the run with a warning when a start value x[first ..] read from
// wrap/t0.txt (and not replaced by the projection) is not a finite number.
// A fit that does not use the start values does not call it.
void checkStart(const ProfileRun &run, int first);
// The whole set-up: readRunInputs, sizeRun, readStart, projectStart.
void setupRun(ProfileRun &run, WindowCheck window);
void releaseRun(ProfileRun &run);

// Entry i (numbered from 1, as the solver numbers them) of IV or V.
inline int &ivEntry(int *IV, int i)
{
    return IV[i - 1];
}
inline double &vEntry(double *V, int i)
{
    return V[i - 1];
}

// Half the sum of squares, V(10) of the solver's real array.
inline double &halfSumOfSquares(ProfileRun &run)
{
    return vEntry(run.V, nl2::F);
}

// One solve from x with fresh settings (finite differences or optimJ).
void solve(ProfileRun &run, bool analyticJacobian);
// Evaluates optimfun once at x: fills r and the term sums and sets V(10) to
// half the sum of squares, so that what is written belongs to x.
void evaluateAtX(ProfileRun &run);
// Mode 1 (genetic algorithm), 2 (solver) or 3 (solver, genetic algorithm,
// solver, the better solve kept), ending with evaluateAtX. With p = 0
// nothing is optimised.
void fitStandard(ProfileRun &run, int mode, bool analyticJacobian);

// True when V(10) and x[0 .. count-1] are finite numbers.
bool fitIsFinite(ProfileRun &run, int count);
// The warning of a fit that ends in values that are not numbers; status 1.
[[noreturn]] void failNotFinite(ProfileRun &run);
// wrap/results.txt: the 1 of t = (1, x) when fl = 0, x, then the share of
// every term. A value that is not a finite number is not written: the run
// ends with failNotFinite instead. A file that cannot be written ends the
// run with a warning.
void writeResults(ProfileRun &run);
// wrap/tim.txt: 1 and the processor seconds since start.
void writeTiming(std::clock_t start);

}  // namespace profilefit

// Adaptive nonlinear least-squares solver: calling interface.
// (The solver's maintainer extends this header; the callback types below are
// fixed and used by every program.)
#pragma once

// The empty function handed unchanged to the residual function.
typedef void (*ufparmFunction)();

// Residual function: fills all N residuals r at x. nf is the evaluation
// counter (may be set <= 0 to reject x). All arguments by reference.
typedef void (*residualFunction)(int *N, int *p, double *x, int *nf, double *r, int *uiparm, double *urparm,
                                 ufparmFunction ufparm);

// Jacobian function: fills the N x p Jacobian J column by column (leading
// dimension N); sets nf to 0 when the Jacobian cannot be computed.
typedef void (*jacobianFunction)(int *N, int *p, double *x, int *nf, double *J, int *uiparm, double *urparm,
                                 ufparmFunction ufparm);

void nl2sno_(int *N, int *P, double *X, residualFunction calcr, int *IV, double *V, int *uiparm,
             double *urparm, ufparmFunction ufparm);
void nl2sol_(int *N, int *P, double *X, residualFunction calcr, jacobianFunction calcj, int *IV, double *V,
             int *uiparm, double *urparm, ufparmFunction ufparm);
void dfault_(int *IV, double *V);

namespace nl2 {
// Residual evaluations the entry routines have asked for in this process
// (difference Jacobians included), for measurements.
long long residualEvaluations();
}  // namespace nl2

#include "machdep.h"

// ---------------------------------------------------------------------------
// Settings arrays.  IV (integers, LIV = P + 60 entries) and V (reals, LV =
// 93 + N(P+3) + P(3P+33)/2 entries) are numbered from 1: IV(k) is IV[k-1].
// The constants below are those 1-based subscripts; use them through the
// accessors further down (nl2::Arr1), never with hand-written "- 1".
//
// Packed symmetric / lower-triangular P x P matrices are stored row by row of
// the lower triangle: entry (i, k), k <= i, at 1-based position i(i-1)/2 + k.
// J is N x P, column by column, leading dimension NN: (i, k) at (k-1)NN + i.
// ---------------------------------------------------------------------------

namespace nl2 {

// Lengths LIV and LV of the settings arrays for n residuals and p unknowns,
// in the integer type of the arguments: int for an allocation, long long for
// a size check made before the lengths are known to fit into an int.
template <class Int> constexpr Int livSize(Int p)
{
    return p + 60;
}
template <class Int> constexpr Int lvSize(Int n, Int p)
{
    return 93 + n * (p + 3) + p * (3 * p + 33) / 2;
}

// ----- IV subscripts -------------------------------------------------------
constexpr int STATUS = 1;  // on entry 0 / 12 / continue; 1, 2 requests; return code
constexpr int TOOBIG = 2;  // trial point rejected (NF <= 0 or |R| > RLIMIT)
constexpr int IRC = 3;  // code of the step assessment
constexpr int MLSTGD = 4;  // model of the last good step
constexpr int MODEL = 5;  // current model: 1 Gauss-Newton, 2 augmented
constexpr int NFCALL = 6;  // residual evaluations so far
constexpr int NFGCAL = 7;  // IV(6) at the point whose Jacobian is current
constexpr int RADINC = 8;  // net radius increases (+) / decreases (-)
constexpr int RESTOR = 9;  // restore residuals from RSAVE; covariance request code
constexpr int STAGE = 10;  // stage of the iteration (negative: oversize recompute)
constexpr int STGLIM = 11;  // stage limit (2)
constexpr int SWITCH = 12;  // returned to last good model; covariance: saved IV(7)
constexpr int XIRC = 13;  // saved assessment code
constexpr int COVPRT = 14;  // covariance print request            (default 0)
constexpr int COVREQ = 15;  // covariance request                  (default 1)
constexpr int DTYPE = 16;  // scale update type                   (default 1)
constexpr int MXFCAL = 17;  // limit on residual evaluations       (default 750)
constexpr int MXITER = 18;  // limit on iterations                 (default 500)
constexpr int OUTLEV = 19;  // summary interval                    (default 0)
constexpr int PARPRT = 20;  // print changed parameters            (default 0)
constexpr int PRUNIT = 21;  // output unit, 0 = none               (default imdcon_(1))
constexpr int SOLPRT = 22;  // print final x, D, G                 (default 0)
constexpr int STATPR = 23;  // print closing statistics            (default 0)
constexpr int X0PRT = 24;  // print initial x, D                  (default 0)
constexpr int INITS = 25;  // start of S: 0 zero, 1/2 supplied    (default 0)
constexpr int COVMAT = 26;  // covariance result (0, -1, -2, or first subscript)
constexpr int DPTR = 27;  // first subscript of D in V
constexpr int GPTR = 28;  // first subscript of G
constexpr int DTYPE0 = 29;  // saved DTYPE (parameter report)
constexpr int NGCALL = 30;  // Jacobian evaluations
constexpr int NITER = 31;  // iterations
constexpr int QRIERR = 32;  // rank indicator of the QR factorisation
constexpr int JPTR = 33;  // first subscript of J in V
constexpr int CNVCOD = 34;  // pending convergence code
constexpr int KAGQT = 35;  // state of gqtstp_ (-1 = factor H anew)
constexpr int KALM = 36;  // state of lmstep_ / of the QR factors of J
constexpr int YPTR = 37;  // first subscript of the secant-update vector y
constexpr int MODE = 38;  // -1 before first Jacobian, 0 iterating, k covariance
constexpr int HDRFLG = 39;  // header flag of the printed summary
constexpr int NFCOV = 40;  // residual evaluations spent on the covariance
constexpr int NGCOV = 41;  // Jacobian evaluations spent on the covariance
constexpr int DIGPTR = 43;  // first subscript of D^-1 G
constexpr int HPTR = 44;  // first subscript of H (negative: H stale)
constexpr int OLDN = 45;  // N, NN and P of the first call of a run
constexpr int OLDNN = 46;
constexpr int OLDP = 47;
constexpr int LINCNT = 48;  // line counter of the printed summary
constexpr int QTRPTR = 49;  // first subscript of Q^T R
constexpr int RPTR = 50;  // first subscript of R
constexpr int RDPTR = 51;  // first subscript of the diagonal of the QR factor
constexpr int RSVPTR = 52;  // first subscript of the saved residuals
constexpr int SPTR = 53;  // first subscript of S
constexpr int COVPOS = 54;  // position inside the function-value Hessian
constexpr int STEPPTR = 55;  // first subscript of the step
constexpr int LSTGDPTR = 56;  // first subscript of the last good step
constexpr int STPMOD = 57;  // model of the step (+2 per model switch)
constexpr int LMATPTR = 58;  // first subscript of the Cholesky work area
constexpr int WPTR = 59;  // first subscript of W
constexpr int X0PTR = 60;  // first subscript of X0
constexpr int PIVOT1 = 61;  // IV(61 ... 60+P): column order of the pivoting QR

// ----- Values of IV(1) --------------------------------------------------------
// On entry FRESH_START (or 0: defaults first); between calls the requests;
// at the end the return code.  Codes from BAD_START on end a run without a
// solution.
constexpr int NEED_R = 1;  // request: residuals at X into R
constexpr int NEED_J = 2;  // request: Jacobian at X into J
constexpr int X_CONV = 3;  // x-convergence
constexpr int REL_CONV = 4;  // relative function convergence
constexpr int X_REL_CONV = 5;  // both of them
constexpr int ABS_CONV = 6;  // absolute function convergence
constexpr int SINGULAR_CONV = 7;  // singular convergence
constexpr int FALSE_CONV = 8;  // false convergence
constexpr int EVAL_LIMIT = 9;  // limit on residual evaluations
constexpr int ITER_LIMIT = 10;  // limit on iterations
constexpr int STOP_REQUEST = 11;  // external stop request
constexpr int FRESH_START = 12;  // on entry: start a run
constexpr int BAD_START = 13;  // the start point was rejected
constexpr int BAD_ASSESS = 14;  // the step assessment got a bad IV(3)
constexpr int NO_JACOBIAN = 15;  // the Jacobian could not be computed
constexpr int BAD_SETTINGS = 16;  // 16 and above: the settings check failed

// ----- Values of IV(3), the step assessment ----------------------------------
constexpr int IRC_RETRY = 1;  // no decrease: a shorter step, same model
constexpr int IRC_POOR = 2;  // poor decrease: another step within the iteration
constexpr int IRC_GOOD = 3;  // accept; the gradient tests set the radius factor
constexpr int IRC_ACCEPT = 4;  // accept
constexpr int IRC_RECOMPUTE = 5;  // recompute the step with the new radius
constexpr int IRC_LMAX0 = 6;  // compute the LMAX0 step for the singular test
// IRC_CONV + c, c = X_CONV ... FALSE_CONV: convergence code c is pending.
constexpr int IRC_CONV = 4;
constexpr int IRC_FALSE_CONV = IRC_CONV + FALSE_CONV;  // 12
constexpr int IRC_BAD = 13;  // IV(3) was out of range on entry
constexpr int IRC_ACCEPTED = 14;  // (IV(13) only) the converged step was accepted

// ----- V subscripts: computed values ----------------------------------------
constexpr int DGNORM = 1;  // |D^-1 G|
constexpr int DSTNRM = 2;  // |D step| of the current step
constexpr int DST0 = 3;  // |D step| of the full step (or negative, see lmstep_/gqtstp_)
constexpr int GTSTEP = 4;  // G^T step
constexpr int STPPAR = 5;  // Levenberg-Marquardt parameter (negative: special case)
constexpr int NREDUC = 6;  // predicted reduction of the full step
constexpr int PREDUC = 7;  // predicted reduction of the current step
constexpr int RADIUS = 8;  // trust radius
constexpr int RAD0 = 9;  // radius of the last step computation
constexpr int F = 10;  // half the sum of squares at X
constexpr int FDIF = 11;  // actual reduction F0 - F
constexpr int FLSTGD = 12;  // F at the last good step
constexpr int F0 = 13;  // F at X0
constexpr int GTSLST = 14;  // G^T step of the last good step
constexpr int PLSTGD = 15;  // predicted reduction of the last good step
constexpr int RADFAC = 16;  // radius factor for the next iteration
constexpr int RELDX = 17;  // relative change in x of the last step
constexpr int DSTSAV = 18;  // |D step| of the last good step

// ----- V subscripts: tuning parameters (19 ... 45) -------------------------
constexpr int EPSLON = 19;
constexpr int PHMNFC = 20;
constexpr int PHMXFC = 21;
constexpr int DECFAC = 22;
constexpr int INCFAC = 23;
constexpr int RDFCMN = 24;
constexpr int RDFCMX = 25;
constexpr int TUNER1 = 26;
constexpr int TUNER2 = 27;
constexpr int TUNER3 = 28;
constexpr int TUNER4 = 29;
constexpr int TUNER5 = 30;
constexpr int AFCTOL = 31;
constexpr int RFCTOL = 32;
constexpr int XCTOL = 33;
constexpr int XFTOL = 34;
constexpr int LMAX0 = 35;
constexpr int DLTFDJ = 36;
constexpr int D0INIT = 37;
constexpr int DINIT = 38;
constexpr int JTINIT = 39;
constexpr int DLTFDC = 40;
constexpr int DFAC = 41;
constexpr int RLIMIT = 42;
constexpr int COSMIN = 43;
constexpr int DELTA0 = 44;
constexpr int FUZZ = 45;
constexpr int PARAM1 = EPSLON;  // first and last tuning parameter
constexpr int PARAMN = FUZZ;

// ----- V subscripts: further computed values --------------------------------
constexpr int FCOVSV = 46;  // F saved at the start of the covariance phase
constexpr int SIZE = 47;  // sizing factor of the last secant update
constexpr int WSCALE = 48;  // scale factor returned by the secant update
constexpr int XMSAVE = 49;  // saved component of x (covariance phase)
constexpr int DELTA = 50;  // difference step (covariance phase)
constexpr int PARSAV = 51;  // V(51 ... 77): copy of V(19 ... 45)
constexpr int VSAVE = 78;  // V(78 ... 86): copy of V(1 ... 9) while a switched model is tried

// ----- fixed blocks of V that depend on P ------------------------------------
constexpr int JTOL1 = 87;  // JTOL(i) = V(86 + i)
inline int d0Start(int p)
{
    return 87 + p;
}  // D0(i) = V(86 + P + i)
inline int sStart(int p)
{
    return 87 + 2 * p;
}  // S, packed, = IV(53)
inline int dStart(int n, int p)
{
    return 94 + 2 * n + p * (3 * p + 31) / 2;
}  // = IV(27)

// 1-based position of entry (i, k), k <= i, of a packed lower triangle.
constexpr int packedIndex(int i, int k)
{
    return i * (i - 1) / 2 + k;
}
// Number of stored entries of a packed P x P triangle.
constexpr int packedSize(int p)
{
    return p * (p + 1) / 2;
}

// 1-based view of an array: a(k) is element k, a.at(k) its address.
template <class T> struct Arr1 {
    T *p;
    T &operator()(int k) const { return p[k - 1]; }
    T *at(int k) const { return p + (k - 1); }
};
template <class T> inline Arr1<T> base1(T *a)
{
    return Arr1<T>{a};
}

}  // namespace nl2

// ---------------------------------------------------------------------------
// Settings, parameter check, stop request.
// ---------------------------------------------------------------------------

// parchk_(IV, N, NN, P, V): checks (and at a start completes) the settings;
// an error leaves its code (16 and above) in IV(1).  With an output unit in
// IV(21) it prints the error message (or, with IV(20) set, the parameter
// report) itself.
void parchk_(int *IV, int *N, int *NN, int *P, double *V);
// The external stop request; always false.
bool stopx_();

// ---------------------------------------------------------------------------
// Iteration, summary, assessment, steps, covariance.
// ---------------------------------------------------------------------------

// One step of the reverse communication (NN: leading dimension of J).
void nl2itr_(double *D, int *IV, double *J, int *N, int *NN, int *P, double *R, double *V, double *X);
// Printed summary; does nothing while IV(21) = 0.
void itsmry_(double *D, int *IV, int *P, double *V, double *X);
// Step assessment and convergence tests.
void assess_(double *D, int *IV, int *P, double *STEP, double *STLSTG, double *V, double *X, double *X0);
// Levenberg-Marquardt step from the pivoted QR factors (R packed, P x P).
void lmstep_(double *D, double *G, int *IERR, int *IPIVOT, int *KA, int *P, double *QTR, double *R,
             double *STEP, double *V, double *W);
// Trust-region step of the packed scaled Hessian DIHDI = D^-1 H D^-1.
void gqtstp_(double *D, double *DIG, double *DIHDI, int *KA, double *L, int *P, double *STEP, double *V,
             double *W);
// One step of the covariance phase; COVIRC receives 1 ... 4.
void covclc_(int *COVIRC, double *D, int *IV, double *J, int *N, int *NN, int *P, double *R, double *V,
             double *X);

// ---------------------------------------------------------------------------
// Factorisations and scale update.
// ---------------------------------------------------------------------------

// Householder QR with column pivoting of the N x P matrix J (leading dim NN)
// in place; columns 1 ... NOPIVK stay in place; SUM is P entries of work.
void qrfact_(int *NN, int *N, int *P, double *J, double *RD, int *IPIVOT, int *IERR, int *NOPIVK,
             double *SUM);
// r = Q^T r with the first P reflections (|IERR| - 1 of them when IERR != 0).
void qapply_(int *NN, int *N, int *P, double *J, double *R, int *IERR);
// Products with the QR factor R (diagonal RD, strict upper part in J):
// FUNC 1: Y = R (X in pivoted order); 2: Y = R^T R (X pivoted), unpivoted;
// 3: Y = R^T X, unpivoted.  Z is P entries of work.
void rptmul_(int *FUNC, int *IPIVOT, double *J, int *NN, int *P, double *RD, double *X, double *Y, double *Z);
// Update of the scale vector D from the columns of J.
void dupdat_(double *D, int *IV, double *J, int *N, int *NN, int *P, double *V);
// Estimate of the smallest singular value of the packed lower triangle L;
// X receives the unit vector used, Y = L^-1 X.  Keeps a process-wide generator.
double lsvmin_(int *P, double *L, double *X, double *Y);

// ---------------------------------------------------------------------------
// Secant update and kernels.
// ---------------------------------------------------------------------------

// Secant update of the packed symmetric A in place; U, W are P-vectors of work.
void slupdt_(double *A, double *COSMIN, int *P, double *SIZE, double *STEP, double *U, double *W,
             double *WCHMTD, double *WSCALE, double *Y);
// Dot product, skipping products that would underflow.
double dotprd_(int *P, double *X, double *Y);
// Euclidean norm, scaled.
double v2norm_(int *P, double *X);
// Relative distance max|D(X - X0)| / max D(|X| + |X0|).
double reldst_(int *P, double *D, double *X, double *X0);
// Y = S X for the packed symmetric S (Y must not alias X).
void slvmul_(int *P, double *Y, double *S, double *X);
// Solve L X = Y (X may alias Y).
void livmul_(int *N, double *X, double *L, double *Y);
// Solve L^T X = Y (X may alias Y).
void litvmu_(int *N, double *X, double *L, double *Y);
// Cholesky factor L of the packed A from row N1 on; IRC = 0 or the failing row.
void lsqrt_(int *N1, int *N, double *L, double *A, int *IRC);
// LIN = L^-1 for the packed lower triangle L (LIN may alias L).
void linvrt_(int *N, double *LIN, double *L);
// A = L^T L, packed (A may alias L).
void ltsqar_(int *N, double *A, double *L);
// W = A X + Y.
void vaxpy_(int *P, double *W, double *A, double *X, double *Y);
// Y = X.
void vcopy_(int *P, double *Y, double *X);
// Every Y(i) = S.
void vscopy_(int *P, double *Y, double *S);

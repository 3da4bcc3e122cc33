// baselinefit: removes a baseline from every row of the data matrix D.
//
// The baseline is fitted through nb chosen baseline columns only and then
// evaluated and subtracted at every column. Modes 0 to 4 fit a polynomial of
// that degree in the normalised abscissa to all rows at once (one least
// squares solve with k right-hand sides); mode 5 fits a Gaussian and mode 6 a
// Lorentzian peak row by row with the least-squares solver.
//
// Storage follows the toolkit: Matrix as row pointers, sizes beside it.
// Baseline column numbers in bdi are 1-based (column 1 is D's first column).
#pragma once

#include <cmath>
#include <cstdio>

#include "mathtools.h"
#include "nl2sol.h"
#include "runlog.h"

namespace baselinefit {

// Program-wide handle of the parameter reader and the result writer.
extern FILE *tempfile;

constexpr const char *ALLG_FILE = "wrap/allg.txt";
constexpr const char *D_FILE = "wrap/D.txt";
constexpr const char *BDI_FILE = "wrap/bdi.txt";
constexpr const char *X_FILE = "wrap/x.txt";
constexpr const char *RESULT_FILE = "wrap/results.txt";
constexpr const char *TIME_FILE = "wrap/tim.txt";
constexpr const char *LOG_FILE = runlog::kWarningLog;

constexpr int MAX_MODE = 6;
constexpr int GAUSS_MODE = 5;
constexpr int LORENTZ_MODE = 6;

// Peak fits: three unknowns (amplitude, centre, width), the solver's array
// lengths for them, and the fit settings of every row.
constexpr int PEAK_PARAMS = 3;
constexpr int PEAK_LIV = nl2::livSize(PEAK_PARAMS);  // 63
inline int peakLV(int nb)
{
    return nl2::lvSize(nb, PEAK_PARAMS);
}  // 6 nb + 156
constexpr double PEAK_AFCTOL = 1e-10;

// Reads k, n and nb with "%d" from wrap/allg.txt through `tempfile`; values
// missing from the file keep the caller's content. A file that cannot be
// opened ends the run with the missing-file warning.
void einlesen(int *k, int *n, int *nb);

// The solver settings of the peak fits: IV(1..LIV) and V(1..LV) cleared, then
// settings supplied (IV(1) = 12), at most 500 residual evaluations and 200
// iterations, no printed output, no covariance, absolute function tolerance
// afctol. IV and V are the solver's arrays, IV(1) stored at IV[0].
void dfault(int LIV, int LV, int *IV, double *V, double afctol);

// The empty function handed to the solver as ufparm.
void dummy();

// Residuals of the peak model at the baseline columns:
//   res_i = y_i - p0 exp(-(z_i - p1)^2 / p2)        (uiparm[3] == 5)
//   res_i = y_i - p0 / ((z_i - p1)^2 + p2^2)        (otherwise)
// uiparm: k, n, nb, mode, LIV, LV, bdi (1-based layout; nb is uiparm[2] in C);
// urparm: z_1..z_nb, then the row's baseline values y_1..y_nb.
// Never changes NF and never rejects a point.
void optimfun(int *N, int *P, double *p, int *NF, double *res, int *uiparm, double *urparm,
              ufparmFunction ufparm);

// The peak model at one normalised abscissa: Gaussian in mode 5,
// Lorentzian otherwise.
inline double peakModel(int mode, const double *p, double zeta)
{
    const double d = zeta - p[1];
    if (mode == GAUSS_MODE) return p[0] * std::exp(-(d * d) / p[2]);
    return p[0] / (d * d + p[2] * p[2]);
}

// Signature of the solver entry with forward-difference Jacobian (nl2sno_);
// the peak branch takes it as a parameter.
typedef void (*solverFunction)(int *N, int *P, double *X, residualFunction calcr, int *IV, double *V,
                               int *uiparm, double *urparm, ufparmFunction ufparm);

// Index (0-based) of the first bdi entry outside 1..n, or -1 when all are in.
int badColumn(int n, const VectorInt bdi, int nb);

// Normalised abscissae: x0 = x[bdi[1]], delta = x[bdi[nb]] - x0,
// z_i = (x[bdi[i]] - x0)/delta (nb entries) and zeta_j = (x_j - x0)/delta
// (n entries). Returns delta. When delta is zero or not finite, z and zeta
// are set to zero (only the constant baseline of mode 0 may use them then).
// bdi entries must lie in 1..n.
double normalise(const Vector x, int n, const VectorInt bdi, int nb, Vector z, Vector zeta);

// Modes 0..4: polynomial of degree `mode` fitted by least squares to the
// baseline columns of all k rows; Dc = D minus the polynomial at every column.
// Returns false, with Dc untouched, when its storage cannot be obtained.
bool polyBaseline(int mode, int k, int n, int nb, Matrix D, const VectorInt bdi, Vector z, const Vector zeta,
                  Matrix Dc);

// Modes 5 and 6: one peak fitted per row, in order, each fit starting from
// the previous row's parameters; the first row starts at the largest absolute
// baseline value of row 1, at its abscissa, with width 1. A row whose fit
// ends with non-finite parameters (or with a peak that is not finite at a
// column of finite abscissa) keeps its input values, and the next row starts afresh from the
// start values. Returns false, with Dc untouched, when its storage cannot be
// obtained.
bool peakBaseline(int mode, int k, int n, int nb, Matrix D, VectorInt bdi, Vector z, const Vector zeta,
                  Matrix Dc, solverFunction solve);

// Writes Dc to wrap/results.txt through `tempfile`: one line per row, every
// value as "%15.15e ". A file that cannot be written ends the run with a
// warning, and so does a corrected value that is not a finite number (before
// the file is opened; an earlier result file is removed).
void writeResults(int k, int n, Matrix Dc);

}  // namespace baselinefit

// Printed summary of a solver run: iteration lines, the closing message of
// the return code and the requested final values.  Does nothing while
// IV(21) = 0, which is how every program runs the solver; any other unit
// prints to standard output.
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "nl2sol.h"

namespace {

using namespace nl2;

// Yields null for a code without a text, such as 11 or anything above 15, so the caller must test
// the result before printing it.
const char *closingMessage(int code)
{
    switch (code) {
    case 3:
        return "***** X-CONVERGENCE *****";
    case 4:
        return "***** RELATIVE FUNCTION CONVERGENCE *****";
    case 5:
        return "***** X- AND RELATIVE FUNCTION CONVERGENCE *****";
    case 6:
        return "***** ABSOLUTE FUNCTION CONVERGENCE *****";
    case 7:
        return "***** SINGULAR CONVERGENCE *****";
    case 8:
        return "***** FALSE CONVERGENCE *****";
    case 9:
        return "***** FUNCTION EVALUATION LIMIT *****";
    case 10:
        return "***** ITERATION LIMIT *****";
    case 13:
        return "***** INITIAL SUM OF SQUARES OVERFLOWS *****";
    case 14:
        return "***** BAD PARAMETERS TO ASSESS *****";
    case 15:
        return "***** J COULD NOT BE COMPUTED *****";
    default:
        return nullptr;
    }
}

// The model code is 1-based. A code outside 1 to 6 gives an empty string, which the %-5s field
// still pads, so the later columns stay aligned.
const char *modelName(int m)
{
    static const char *const names[] = {"G", "S", "G-S", "S-G", "G-S-G", "S-G-S"};
    return (m >= 1 && m <= 6) ? names[m - 1] : "";
}

void printVector(const char *title, const double *a, int p)
{
    std::printf("\n %s\n", title);
    for (int i = 0; i < p; ++i) std::printf(" %5d %16.6e\n", i + 1, a[i]);
}

}  // namespace

void itsmry_(double *D, int *IV, int *P, double *V, double *X)
{
    Arr1<int> iv{IV};
    Arr1<double> v{V};
    if (iv(PRUNIT) == 0) return;
    const int p = *P;
    const int code = iv(STATUS);
    const double f0 = v(F0);
    // The argument is a subscript into V, not a value. With F0 = 8 and FDIF = 2 the printed ratio
    // is 0.25; when F0 is zero the ratio is 0 instead of a division by zero.
    auto rel = [&](int k) { return f0 > 0.0 ? v(k) / f0 : 0.0; };

    // Iteration line.
    const int every = std::abs(iv(OUTLEV));
    // Code 12 counts as running for the early return below, yet gets no iteration line, because
    // the next test admits only codes up to 2.
    const bool running = code <= 2 || code == 12;
    // The zero test must come first, since it guards the remainder. With IV(OUTLEV) = -5, short
    // lines appear at iterations 0, 5, 10 and so on. The covariance phase keeps its component
    // number in IV(MODE), so its displaced evaluations print no line.
    if (every != 0 && code <= 2 && iv(NITER) % every == 0 && iv(MODE) == 0) {
        if (iv(HDRFLG) == 0) {
            if (iv(OUTLEV) < 0) std::printf("\n   IT   NF      F        RELDF   PRELDF   RELDX\n");
            else
                std::printf("\n   IT   NF      F        RELDF   PRELDF   RELDX  MODEL  STPPAR"
                            "   SIZE   D*STEP  NPRELDF\n");
            iv(HDRFLG) = 1;
        }
        // The sign of IV(OUTLEV) picks the short or long layout, and must agree with the heading
        // chosen above.
        if (iv(OUTLEV) < 0)
            std::printf(" %5d%5d%11.3e%9.2e%9.2e%8.1e\n", iv(NITER), iv(NFCALL) - iv(NFCOV), v(F), rel(FDIF),
                        rel(PREDUC), v(RELDX));
        else
            std::printf(" %5d%5d%11.3e%9.2e%9.2e%8.1e %-5s%9.2e%8.1e%9.2e%9.2e\n", iv(NITER),
                        iv(NFCALL) - iv(NFCOV), v(F), rel(FDIF), rel(PREDUC), v(RELDX), modelName(iv(STPMOD)),
                        v(STPPAR), v(SIZE), v(DSTNRM), rel(NREDUC));
    }
    if (running) {
        // Initial values, printed once at the start.
        if (iv(MODE) == 0 && iv(NITER) == 0 && iv(X0PRT) != 0) {
            printVector("INITIAL X", X, p);
            printVector("INITIAL D", D, p);
        }
        return;
    }

    const char *msg = closingMessage(code);
    if (msg) std::printf("\n %s\n", msg);
    // Code 11 has no message but passes this test, so the requested final values are still
    // printed.
    if (code > 15) return;

    if (iv(STATPR) != 0) {
        std::printf("\n FUNCTION %17.6e   RELDX %17.3e\n", v(F), v(RELDX));
        std::printf(" FUNC. EVALS %8d         GRAD. EVALS %8d\n", iv(NFCALL) - iv(NFCOV),
                    iv(NGCALL) - iv(NGCOV));
        std::printf(" PRELDF %16.3e      NPRELDF %16.3e\n", rel(PREDUC), rel(NREDUC));
        if (iv(NFCOV) > 0) std::printf(" %d EXTRA FUNC. EVALS FOR COVARIANCE.\n", iv(NFCOV));
        if (iv(NGCOV) > 0) std::printf(" %d EXTRA GRAD. EVALS FOR COVARIANCE.\n", iv(NGCOV));
    }
    // IV(GPTR) is a 1-based subscript into V; while it is not positive, X and D are left out along
    // with G.
    if (iv(SOLPRT) != 0 && iv(GPTR) > 0) {
        printVector("FINAL X", X, p);
        printVector("FINAL D", D, p);
        printVector("FINAL G", V + iv(GPTR) - 1, p);
    }
    if (iv(COVPRT) != 0) {
        // One field serves as both status and location: covclcRows sets -1 before factoring, -2
        // after a rejected displacement, and on success the subscript in V where the matrix
        // starts.
        const int cov = iv(COVMAT);
        if (cov == 0) {
            std::printf("\n ++++++ COVARIANCE MATRIX NOT COMPUTED ++++++\n");
        } else if (cov == -1) {
            std::printf("\n ++++++ INDEFINITE COVARIANCE MATRIX ++++++\n");
        } else if (cov == -2) {
            std::printf("\n ++++++ OVERSIZE STEPS IN COMPUTING COVARIANCE +++++\n");
        } else if (cov > 0) {
            std::printf("\n COVARIANCE MATRIX, LOWER TRIANGLE BY ROWS\n");
            for (int i = 1; i <= p; ++i) {
                std::printf(" %3d", i);
                // Both subscripts are 1-based, hence the -1: entry (3, 2) has packed position 5
                // and is read from v(cov + 4).
                for (int k = 1; k <= i; ++k) std::printf(" %12.4e", v(cov + packedIndex(i, k) - 1));
                std::printf("\n");
            }
        }
    }
}

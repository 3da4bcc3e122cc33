// Two-component AFS: the four ends of the two intervals by doubling and
// bisection on two one-dimensional negativity measures.
#include "CompAFS4Two.h"

#include <cstdio>

#include "Bounds.h"
#include "afscompute.h"
#include "inputchecks.h"
#include "optimMS.h"
#include "runlog.h"

using afs3::lower;
using afs3::upper;

double OptimA(double alpha, int n, Matrix R, double tauA)
{
    // Without columns nothing can be negative, so the measure is 0 and every alpha counts as
    // feasible.
    if (n <= 0) return 0.0;
    // The floor keeps the scale positive when no entry is. For entries 2 and -0.1 with tauA =
    // 0.01, m is 2, the allowance 0.02, and the result 0.5 * 0.08^2 = 0.0032.
    double m = 1e-10;
    for (int j = 0; j < n; ++j) m = upper(m, R[0][j] + alpha * R[1][j]);
    double sum = 0.0;
    for (int j = 0; j < n; ++j) {
        const double v = lower(0.0, R[0][j] + alpha * R[1][j] + m * tauA);
        sum += v * v;
    }
    return 0.5 * sum;
}

double OptimC(double alpha, int k, Matrix L, double tauC)
{
    if (k <= 0) return 0.0;
    // The branches are negatives of each other, and alpha = 0 belongs to the first. For a row (3,
    // 1), alpha = 2 gives 5 and alpha = -2 gives 7.
    auto value = [&](int j) { return alpha >= 0 ? alpha * L[j][0] - L[j][1] : L[j][1] - alpha * L[j][0]; };
    double m = 1e-10;
    for (int j = 0; j < k; ++j) m = upper(m, value(j));
    double sum = 0.0;
    for (int j = 0; j < k; ++j) {
        const double v = lower(0.0, value(j) + m * tauC);
        sum += v * v;
    }
    return 0.5 * sum;
}

namespace {

constexpr const char *kResultFile = "wrap/AFS.txt";

// A failed computation leaves a record of just this code; a successful one starts with 1 and goes
// on with the values.
void writeCode(int code)
{
    tempfile = runlog::openOutput(kResultFile, "w");
    std::fprintf(tempfile, "%d\n", code);
    runlog::closeOutput(tempfile, kResultFile);
}

// Bisection of [feasible, infeasible] to the boundary precision; `feasible`
// decides a midpoint. False when the function-call budget ran out, also
// when it ran out exactly at the end of the bisection.
template <typename Test>
bool bisect(double &feasibleEnd, double infeasibleEnd, double boundprec, int maxfuncalls, int *funcalls,
            Test feasible)
{
    // The feasible end may lie on either side of the other, so the width is taken without its
    // sign.
    double width = infeasibleEnd > feasibleEnd ? infeasibleEnd - feasibleEnd : feasibleEnd - infeasibleEnd;
    while (width > boundprec) {
        if (*funcalls >= maxfuncalls) return false;
        const double mid = 0.5 * (feasibleEnd + infeasibleEnd);
        *funcalls += 1;
        if (feasible(mid)) feasibleEnd = mid;
        else infeasibleEnd = mid;
        // Halving the stored width fixes the number of tests in advance: a width of 1 with
        // boundprec = 1e-3 takes 10.
        width /= 2;
    }
    return *funcalls < maxfuncalls;
}

}  // namespace

int CompAFS4Two(int k, int n, Matrix L, Matrix R, double negA, double negC, double funcprec, double boundprec,
                int maxfuncalls, int *funcalls, int *bisections)
{
    const double tauA = -negA, tauC = -negC;
    auto A = [&](double a) { return OptimA(a, n, R, tauA); };
    auto C = [&](double a) { return OptimC(a, k, L, tauC); };

    // The outer brackets may use 0 as their feasible end and the inner ones 0 as their infeasible
    // end, so both states at 0 must hold before the searches. Neither these tests nor the searches
    // add to funcalls; the bisection does.
    if (A(0.0) > funcprec) {
        writeCode(-6);
        return -2;
    }
    if (C(0.0) < funcprec) {
        writeCode(-5);
        return -1;
    }

    // Brackets by doubling; `first` is the first value tried, the search
    // ends at |alpha| = 16384. Each bracket is (feasible end, infeasible end).
    struct bracket {
        double feasible, infeasible;
    };
    auto search = [&](double first, double sign, bool spectrum, bracket &b) {
        // A search for the spectrum ends at the first infeasible value, one for the profile at the
        // first feasible value.
        for (double m = first; m <= 16384.0; m *= 2) {
            const double a = sign * m;
            const bool ends = spectrum ? A(a) >= funcprec : C(a) <= funcprec;
            if (ends) {
                // The value before the last one closes the bracket, or 0 if the first try ended
                // the search. A spectrum feasible at 4 but not at 8 gives (4, 8); a profile that
                // fails at 2 and holds at 4 gives (4, 2).
                const double half = (m == first) ? 0.0 : a / 2;
                b = spectrum ? bracket{half, a} : bracket{a, half};
                return true;
            }
        }
        return false;
    };

    bracket outerMin{}, outerMax{}, innerMin{}, innerMax{};
    // The searches run in a fixed order, and the first to fail decides the code, from -4 here to
    // -1 for the last.
    if (!search(1.0, -1.0, true, outerMin)) {
        appendAFSLog("%% Warning 1: No outer minimal point found.\n");
        writeCode(-4);
        return 0;
    }
    if (!search(1.0, 1.0, true, outerMax)) {
        appendAFSLog("%% Warning 2: No outer maximal point found.\n");
        writeCode(-3);
        return 0;
    }
    if (!search(0.5, -1.0, false, innerMin)) {
        appendAFSLog("%% Warning 3: No inner minimal point found.\n");
        writeCode(-2);
        return 0;
    }
    if (!search(0.5, 1.0, false, innerMax)) {
        appendAFSLog("%% Warning 4: No inner maximal point found.\n");
        writeCode(-1);
        return 0;
    }

    // The four bisections share one budget, and the chain stops at the first that exhausts it.
    const bool ok = bisect(outerMin.feasible, outerMin.infeasible, boundprec, maxfuncalls, funcalls,
                           [&](double a) { return A(a) <= funcprec; }) &&
                    bisect(outerMax.feasible, outerMax.infeasible, boundprec, maxfuncalls, funcalls,
                           [&](double a) { return A(a) < funcprec; }) &&
                    bisect(innerMin.feasible, innerMin.infeasible, boundprec, maxfuncalls, funcalls,
                           [&](double a) { return C(a) < funcprec; }) &&
                    bisect(innerMax.feasible, innerMax.infeasible, boundprec, maxfuncalls, funcalls,
                           [&](double a) { return C(a) <= funcprec; });
    if (!ok) {
        appendAFSLog("%% Warning: Maximal number of funcalls (%d) reached.\n", *funcalls);
        writeCode(0);
        return 0;
    }

    // The feasible ends are reported, in the order of the axis: outerMin and innerMin bound the
    // negative interval, innerMax and outerMax the positive one.
    const double ends[4] = {outerMin.feasible, innerMin.feasible, innerMax.feasible, outerMax.feasible};
    requireFiniteResult(inputchecks::allFinite(ends, 4), kResultFile);
    tempfile = runlog::openOutput(kResultFile, "w");
    std::fprintf(tempfile, "%d\n%15.15e\n%15.15e\n%15.15e\n%15.15e\n%d\n%d\n", 1, outerMin.feasible,
                 innerMin.feasible, innerMax.feasible, outerMax.feasible, *funcalls, *bisections);
    runlog::closeOutput(tempfile, kResultFile);
    return 1;
}

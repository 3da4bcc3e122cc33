// The ray search: start rays, the spherical grid, the refinement passes and
// the classification of the start rays.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <limits>

#include "afsray.h"

namespace afsray {

namespace {

// Stored as the radius of a ray without an inner point. Searching, refining, classifying and
// writing all test for it, so no other value may stand for that state.
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kPi = 3.14159265358979323846;

inline double norm3(const double *a)
{
    return std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
}

inline double dist3(const double *a, const double *b)
{
    const double d[3] = {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
    return norm3(d);
}

inline void copy3(double *to, const double *from)
{
    to[0] = from[0];
    to[1] = from[1];
    to[2] = from[2];
}

inline void copy9(double *to, const double *from)
{
    for (int i = 0; i < kUnknowns; ++i) to[i] = from[i];
}

inline void setInf3(double *a)
{
    a[0] = a[1] = a[2] = kInf;
}

// One counted point test.
int countedTest(const rayProblem &P, const double x[3], Vector t, runCounters &cnt, bool bisection)
{
    // The test takes these two by address, so it gets local copies and the const problem stays
    // untouched.
    int N = P.N, p = P.p;
    double F = 0.0;
    // A result of 1 means the point passed. t is both input and output: it holds the starting
    // unknowns and, after a pass, the ones that the callers keep for the next point.
    const int res = P.isGood(x[0], x[1], x[2], P.k, P.n, t, &N, &p, P.uiparm, P.urparm, 1, &F);
    ++cnt.calls;
    if (res == 1) ++cnt.successes;
    if (bisection) ++cnt.bisections;
    return res;
}

// The same test without touching the counters. refineRays uses it for its trial points, so these
// do not appear in cnt.calls.
int uncountedTest(const rayProblem &P, const double x[3], Vector t)
{
    int N = P.N, p = P.p;
    double F = 0.0;
    return P.isGood(x[0], x[1], x[2], P.k, P.n, t, &N, &p, P.uiparm, P.urparm, 1, &F);
}

// Inward walk from the passing point pt: pt becomes the last passing point,
// X the first failing one, saved the unknowns the failing test started from.
// Returns false when no test failed: the walk came within boundprec of the
// origin, which then is the inner point up to that precision.
bool inwardWalk(const rayProblem &P, double pt[3], double X[3], Vector t, Vector saved, runCounters &cnt)
{
    for (;;) {
        // Must be saved before the test, which may overwrite t. At this moment t belongs to pt, so
        // after a failure saved still holds the unknowns of the last passing point.
        copy9(saved, t);
        for (int i = 0; i < 3; ++i) X[i] = P.factor * pt[i];
        // Checked before the test, so a point this close to the origin is never tried and pt stays
        // where it was. With factor 0.975 and boundprec 0.001, a pt at 0.00102 gives X at
        // 0.0009945 and the walk ends.
        if (norm3(X) < P.boundprec) return false;
        if (countedTest(P, X, t, cnt, false) != 1) return true;
        copy3(pt, X);
    }
}

// Keeps pt passing and X failing throughout, with saved holding the unknowns of pt. If the two are
// already within boundprec, nothing is tested and pt stands.
void inwardBisection(const rayProblem &P, double pt[3], double X[3], Vector t, Vector saved, runCounters &cnt)
{
    double d = dist3(pt, X);
    if (!(d > P.boundprec)) return;
    do {
        const double M[3] = {0.5 * (pt[0] + X[0]), 0.5 * (pt[1] + X[1]), 0.5 * (pt[2] + X[2])};
        // A failed test may have changed t, so each midpoint starts again from the unknowns of the
        // last pass.
        copy9(t, saved);
        if (countedTest(P, M, t, cnt, true) == 1) {
            copy3(pt, M);
            copy9(saved, t);
        } else {
            copy3(X, M);
        }
        // Replacing either end by the midpoint halves the gap, so the distance need not be
        // measured again. From 0.025 with boundprec 0.001 it takes five tests, ending at about
        // 0.00078.
        d = d / 2.0;
    } while (d > P.boundprec);
}

// Records the result of a walk and bisection as the ray's inner point.
void setInner(rayTables &tab, int r, const double pt[3], const double *saved)
{
    // inner, radius, outerCopy and innerFriends must change together, since readers look only at
    // the radius to decide whether the others are valid. The unknowns come from saved, because t
    // may be left over from a failed test.
    copy3(tab.inner[r], pt);
    tab.radius[r] = norm3(pt);
    copy3(tab.outerCopy[r], tab.outer[r]);
    copy9(tab.innerFriends[r], saved);
}

// innerFriends is left as it is, so its row means nothing while the radius is infinite. refineRays
// can still give such a ray an inner point later.
void setNoInner(rayTables &tab, int r)
{
    tab.radius[r] = kInf;
    setInf3(tab.inner[r]);
    setInf3(tab.outerCopy[r]);
}

// i2 runs fastest, so r - 1 is the neighbour in theta and r - m2 the one in phi. With m2=5, the
// pair (2, 3) is row 13.
inline int gridIndex(const rayProblem &P, int i1, int i2)
{
    return i1 * P.m2 + i2;
}

}  // namespace

// ------------------------------------------------------------------ tables

void allocateRayTables(rayTables &tab, int count)
{
    // releaseRayTables needs the row count, so it is kept with the tables.
    tab.count = count;
    tab.outer = isMatrix(count, 3);
    tab.inner = isMatrix(count, 3);
    tab.outerCopy = isMatrix(count, 3);
    tab.radius = isVector(count);
    tab.valid = isVectorInt(count);
    tab.outerFriends = isMatrix(count, kUnknowns);
    tab.innerFriends = isMatrix(count, kUnknowns);
    // Every ray begins as one without an inner point, so a row that the search has not reached yet
    // already reads correctly.
    for (int r = 0; r < count; ++r) {
        tab.radius[r] = kInf;
        setInf3(tab.inner[r]);
        setInf3(tab.outerCopy[r]);
    }
}

void releaseRayTables(rayTables &tab)
{
    clearMatrix(tab.outer, tab.count);
    clearMatrix(tab.inner, tab.count);
    clearMatrix(tab.outerCopy, tab.count);
    std::free(tab.radius);
    std::free(tab.valid);
    clearMatrix(tab.outerFriends, tab.count);
    clearMatrix(tab.innerFriends, tab.count);
    // The reset comes last because the calls above need tab.count; it also leaves no pointer to
    // freed memory behind.
    tab = rayTables();
}

void allocateStartRayData(startRayData &sr)
{
    sr.points = isMatrix(kStartRays, 3);
    sr.unknowns = isMatrix(kStartRays, kUnknowns);
    sr.E1 = isMatrix(kStartRays, 3);
    sr.E2 = isMatrix(kStartRays, 3);
    sr.F1 = isMatrix(kStartRays, kUnknowns);
    sr.F2 = isMatrix(kStartRays, kUnknowns);
}

void releaseStartRayData(startRayData &sr)
{
    clearMatrix(sr.points, kStartRays);
    clearMatrix(sr.unknowns, kStartRays);
    clearMatrix(sr.E1, kStartRays);
    clearMatrix(sr.E2, kStartRays);
    clearMatrix(sr.F1, kStartRays);
    clearMatrix(sr.F2, kStartRays);
    sr = startRayData();
}

// ------------------------------------------------------------------ geometry

void gridSize(int rays, int *m1, int *m2)
{
    // A non-positive request gives the smallest grid.
    const double root = rays > 0 ? std::floor(std::sqrt(0.5 * rays)) : 0.0;
    // m is kept between 5 and 500, so the grid has 10 by 5 to 1000 by 500 rays. A request for 1000
    // rays gives floor(sqrt(500)) = 22, a grid of 44 by 22, which is 968 rays.
    int m = root > 500.0 ? 500 : static_cast<int>(root);
    if (m < 5) m = 5;
    *m2 = m;
    *m1 = 2 * m;
}

// phi runs from -pi up to, but not including, pi, and theta from 0 to below pi. For i2=0 every i1
// gives the same direction (0, 0, 1). With m1=10 and m2=5, the pair (5, 2) gives about (0.951, 0,
// 0.309).
void gridDirection(int i1, int i2, int m1, int m2, double u[3])
{
    const double phi = i1 * 2.0 * kPi / m1 - kPi;
    const double theta = i2 * kPi / m2;
    u[0] = std::sin(theta) * std::cos(phi);
    u[1] = std::sin(theta) * std::sin(phi);
    u[2] = std::cos(theta);
}

// Combines the rows of R with the weights 1, q[0], q[1], q[2] and compares the smallest entry with
// the largest. With epsA=-1e-12, a minimum of -1e-13 against a maximum of 1 passes and one of
// -0.01 fails.
bool passesABound(const rayProblem &P, const double q[3])
{
    const Matrix R = P.R;
    double m = 0.0, M = 0.0;
    for (int j = 0; j < P.n; ++j) {
        const double a = R[0][j] + q[0] * R[1][j] + q[1] * R[2][j] + q[2] * R[3][j];
        // The first column sets both extremes; the zeros above are never compared with the data.
        if (j == 0 || a < m) m = a;
        if (j == 0 || a > M) M = a;
    }
    // The sign test comes first, so the division only happens with a positive maximum.
    return M > 0.0 && m / M > P.epsA - 1e-14;
}

// Doubles the radius from rho0 until the bound fails, then bisects between the last passing point
// and the failing one. outer ends on the passing side, or stays at the origin if no tried point
// passed. u must have length 1 for rho0 to be a radius.
void aBoundSearch(const rayProblem &P, const double u[3], double rho0, double outer[3])
{
    outer[0] = outer[1] = outer[2] = 0.0;
    double q[3] = {rho0 * u[0], rho0 * u[1], rho0 * u[2]};
    while (passesABound(P, q)) {
        copy3(outer, q);
        // Ends the doubling for a direction in which the bound never fails; outer is then the
        // first tried point at or beyond kMaxOuterRadius.
        if (norm3(q) >= kMaxOuterRadius) return;  // the ray does not leave the set
        for (int i = 0; i < 3; ++i) q[i] *= 2.0;
    }
    double w[3];
    copy3(w, q);
    // From here outer is the passing end and w the failing one. If radius 2 passed and 4 failed,
    // the gap of 2 needs 45 halvings to fall to 1e-13.
    double d = dist3(w, outer);
    if (!(d > 1e-13)) return;
    do {
        const double mid[3] = {0.5 * (outer[0] + w[0]), 0.5 * (outer[1] + w[1]), 0.5 * (outer[2] + w[2])};
        if (passesABound(P, mid)) copy3(outer, mid);
        else copy3(w, mid);
        d = d / 2.0;
    } while (d > 1e-13);
}

// pt must already count as passing, with its unknowns in t. Afterwards pt is the inner point and
// saved holds its unknowns; t is only working space and may come from a failed test.
void walkAndBisect(const rayProblem &P, double pt[3], Vector t, Vector saved, runCounters &cnt)
{
    double X[3];
    // Bisection needs a failing end. When the walk reached the origin instead, X was never tested
    // and pt is already the result.
    if (inwardWalk(P, pt, X, t, saved, cnt)) inwardBisection(P, pt, X, t, saved, cnt);
}

// ------------------------------------------------------------------ start rays

void searchStartRays(const rayProblem &P, rayTables &tab, startRayData &sr, runCounters &cnt)
{
    const int base = P.m1 * P.m2;
    Vector t = isVector(kUnknowns);
    Vector saved = isVector(kUnknowns);
    for (int j = 0; j < kStartRays; ++j) {
        const int r = base + j;
        // Column 0 of InitT is skipped; the direction lies in columns 1 to 3. checkInputs has made
        // sure that its length is positive and finite.
        const double v[3] = {P.InitT[j][1], P.InitT[j][2], P.InitT[j][3]};
        const double len = norm3(v);
        const double u[3] = {v[0] / len, v[1] / len, v[2] / len};
        sr.theta[j] = std::acos(v[2] / len);
        sr.phi[j] = std::atan2(v[1] / len, v[0] / len);
        aBoundSearch(P, u, 1.0, tab.outer[r]);

        // Unknowns from the other three rows, column by column.
        int rows[3], c = 0;
        // For j=1 this collects rows 0, 2 and 3. The first three entries of t are then column 1 of
        // those rows, the next three column 2.
        for (int i = 0; i < kStartRays; ++i)
            if (i != j) rows[c++] = i;
        for (int col = 1; col <= 3; ++col)
            for (int m = 0; m < 3; ++m) t[3 * (col - 1) + m] = P.InitT[rows[m]][col];
        copy9(tab.outerFriends[r], t);
        tab.valid[r] = 1;

        double pt[3];
        // The walk starts at the point given by the row itself, not at the outer point found
        // above. No test is made there first: the row and the unknowns from the other three are
        // taken as a passing start.
        copy3(pt, v);
        walkAndBisect(P, pt, t, saved, cnt);
        setInner(tab, r, pt, saved);
    }
    std::free(t);
    std::free(saved);
}

// ------------------------------------------------------------------ grid rays

void searchGridRays(const rayProblem &P, rayTables &tab, runCounters &cnt)
{
    const int m1 = P.m1, m2 = P.m2, base = m1 * m2;
    Vector t = isVector(kUnknowns);
    Vector saved = isVector(kUnknowns);
    int progress = 0;
    for (int i1 = 0; i1 < m1; ++i1) {
        // With i2 in the inner loop, the rows r - 1, r - m2 and r - m2 - 1 are finished before ray
        // r needs their unknowns.
        for (int i2 = 0; i2 < m2; ++i2) {
            const int r = gridIndex(P, i1, i2);
            double u[3];
            gridDirection(i1, i2, m1, m2, u);
            aBoundSearch(P, u, 0.5, tab.outer[r]);
            const double *Pt = tab.outer[r];
            const int callsBefore = cnt.calls;

            int res = 0;
            bool tested = false;
            // The unknowns are copied into t first, because the test may change them and the row
            // of the neighbour must stay as it is.
            auto tryWith = [&](const double *friends) {
                copy9(t, friends);
                res = countedTest(P, Pt, t, cnt, false);
                tested = true;
            };
            // Neighbours supply the starting unknowns and are tried until one test passes. The
            // valid check keeps out rays whose own outer point failed, as they have no usable
            // unknowns.
            if (i2 > 0 && tab.valid[r - 1] == 1) {
                tryWith(tab.innerFriends[r - 1]);
                if (res != 1 && i1 > 0 && tab.valid[r - m2] == 1) tryWith(tab.innerFriends[r - m2]);
                if (res != 1 && i1 > 0 && tab.valid[r - m2 - 1] == 1) tryWith(tab.outerFriends[r - m2 - 1]);
            } else if (i1 > 0 && tab.valid[r - m2] == 1) {
                tryWith(tab.innerFriends[r - m2]);
                if (res != 1) tryWith(tab.outerFriends[r - m2]);
            }
            // Last resort, also used when no neighbour was valid, as for the very first ray: the
            // unknowns of the start ray picked by the distances from Pt to the InitT points.
            // searchStartRays must have filled these rows.
            if (!tested || res != 1) {
                double d[kStartRays];
                for (int j = 0; j < kStartRays; ++j) {
                    const double v[3] = {P.InitT[j][1], P.InitT[j][2], P.InitT[j][3]};
                    d[j] = dist3(Pt, v);
                }
                int jStar = 0;
                MinVecId(d, kStartRays, &jStar);
                tryWith(tab.innerFriends[base + jStar]);
            }
            tab.valid[r] = res;
            // Holds what the last attempt left, even after a failure; later rays read it only
            // where valid is 1.
            copy9(tab.outerFriends[r], t);

            // A negative value marks a ray without an inner point and selects the log line with
            // the empty column. A true distance can be 0, hence the comparison with -1e-15 below.
            double distance = -1.0;
            if (res == 1) {
                double pt[3];
                copy3(pt, Pt);
                walkAndBisect(P, pt, t, saved, cnt);
                setInner(tab, r, pt, saved);
                distance = dist3(tab.outer[r], tab.inner[r]);
            } else {
                setNoInner(tab, r);
            }

            const double seconds = static_cast<double>(std::clock() - P.start) / CLOCKS_PER_SEC;
            // The share of rays finished before this one, so it starts at 0 and stays below 1.
            const double f = (i1 + static_cast<double>(i2) / m2) / m1;
            if (P.writeLog) {
                if (distance > -1e-15)
                    appendRunLog("  %5d   %5d          %d    %7.7e     %7d             %7.2f"
                                 "          %3.3f\n",
                                 i1, i2, tab.valid[r], distance, cnt.calls - callsBefore, seconds, 100.0 * f);
                else
                    appendRunLog("  %5d   %5d          %d                      %7d"
                                 "             %7.2f          %3.3f\n",
                                 i1, i2, tab.valid[r], cnt.calls - callsBefore, seconds, 100.0 * f);
            }
            // Prints one message per tenth. As f never reaches 1, the last one reads 90 %.
            if (f >= progress * 0.1) {
                if (P.writeProgress) std::printf("Ray-progress %s: %d %%\n", kProgressLabel, 10 * progress);
                ++progress;
            }
        }
    }
    std::fflush(stdout);
    std::free(t);
    std::free(saved);
}

// ------------------------------------------------------------------ refinement

bool refinementTrial(const rayProblem &P, const rayTables &tab, int q, int i1, int i2, double *rho, Vector t)
{
    const int m1 = P.m1, m2 = P.m2;
    // The indices wrap round in both directions, so each ray has four neighbours: for i1=0 the
    // left one lies in the last row of the grid.
    const int r = gridIndex(P, i1, i2);
    // left, right, below, above
    const int nb[4] = {gridIndex(P, mod(i1 - 1, m1), i2), gridIndex(P, mod(i1 + 1, m1), i2),
                       gridIndex(P, i1, mod(i2 - 1, m2)), gridIndex(P, i1, mod(i2 + 1, m2))};
    bool fin[4];
    for (int i = 0; i < 4; ++i) fin[i] = std::isfinite(tab.radius[nb[i]]);

    // A ray without an inner point is tried again at its outer point with the unknowns of a
    // neighbour that has one. The preferred neighbour changes with the pass: left for q=0, right
    // for q=1. If that one has none, the first in order that has one is taken.
    if (!std::isfinite(tab.radius[r])) {
        int b = mod(q, 4);
        if (!fin[b]) {
            b = -1;
            for (int i = 0; i < 4 && b < 0; ++i)
                if (fin[i]) b = i;
        }
        // No neighbour can supply unknowns, so the ray is skipped in this pass.
        if (b < 0) return false;
        *rho = norm3(tab.outer[r]);
        copy9(t, tab.innerFriends[nb[b]]);
        return true;
    }

    const double own = tab.radius[r];
    // Averages the radii and the inner unknowns over the same neighbours, so that rho and t fit
    // together. Callers must have checked that these radii are finite.
    auto mean = [&](std::initializer_list<int> which) {
        double rs = 0.0;
        for (int i : which) rs += tab.radius[nb[i]];
        *rho = rs / static_cast<double>(which.size());
        for (int m = 0; m < kUnknowns; ++m) {
            double ts = 0.0;
            for (int i : which) ts += tab.innerFriends[nb[i]][m];
            t[m] = ts / static_cast<double>(which.size());
        }
    };
    // Passes alternate between the left and right pair, the lower and upper pair, and all four; a
    // pair that does not qualify also falls through to all four. With an own radius of 1,
    // neighbours at 0.9 and 1.1 average 1.0 and are tried, while 1.0 and 1.2 average 1.1 and are
    // not.
    if (mod(q, 3) == 0 && fin[0] && fin[1] && (tab.radius[nb[0]] + tab.radius[nb[1]]) / 2.0 < 1.05 * own) {
        mean({0, 1});
        return true;
    }
    if (mod(q, 3) == 1 && fin[2] && fin[3] && (tab.radius[nb[2]] + tab.radius[nb[3]]) / 2.0 < 1.05 * own) {
        mean({2, 3});
        return true;
    }
    if (fin[0] && fin[1] && fin[2] && fin[3] &&
        (tab.radius[nb[0]] + tab.radius[nb[1]] + tab.radius[nb[2]] + tab.radius[nb[3]]) / 4.0 < 1.05 * own) {
        mean({0, 1, 2, 3});
        return true;
    }
    return false;
}

void refineRays(const rayProblem &P, rayTables &tab, runCounters &cnt)
{
    if (P.writeProgress) {
        std::printf("Refinement-progress %s: %d %%\n", kProgressLabel, 0);
        std::fflush(stdout);
    }
    Vector t = isVector(kUnknowns);
    Vector saved = isVector(kUnknowns);
    for (int q = 0; q < P.levels; ++q) {
        double smallest = 10.0, largest = 0.0;
        int refined = 0;
        for (int i1 = 0; i1 < P.m1; ++i1) {
            for (int i2 = 0; i2 < P.m2; ++i2) {
                const int r = gridIndex(P, i1, i2);
                double rho = 0.0;
                // Results go straight into the table, so rays later in the same pass already see
                // the improved neighbours.
                if (!refinementTrial(P, tab, q, i1, i2, &rho, t)) continue;
                double u[3];
                gridDirection(i1, i2, P.m1, P.m2, u);
                double pt[3] = {rho * u[0], rho * u[1], rho * u[2]};
                // The walk needs a passing start. If the trial point fails, the ray keeps what it
                // had.
                if (uncountedTest(P, pt, t) != 1) continue;
                walkAndBisect(P, pt, t, saved, cnt);
                const double rhoNew = norm3(pt);
                // A radius can only shrink here. For a ray without an inner point the old radius
                // is infinite, so any finite result is taken.
                if (rhoNew < tab.radius[r]) {
                    double delta = 0.0;
                    for (int m = 0; m < kUnknowns; ++m) {
                        // Has to be compared before setInner overwrites the old unknowns.
                        const double e = tab.innerFriends[r][m] - saved[m];
                        delta += e * e;
                    }
                    delta = std::sqrt(delta);
                    setInner(tab, r, pt, saved);
                    if (delta > largest) largest = delta;
                    if (delta < smallest) smallest = delta;
                    ++refined;
                }
            }
        }
        if (P.writeLog)
            appendRunLog("ii: %d/%d done, refined rays: %d, smallest: %5.3e, largest: %5.3e\n", q + 1,
                         P.levels, refined, smallest, largest);
        if (P.writeProgress) {
            // Integer arithmetic: three levels report 33, 66 and 100.
            std::printf("Refinement-progress %s: %d %%\n", kProgressLabel, 100 * (q + 1) / P.levels);
            std::fflush(stdout);
        }
    }
    std::free(t);
    std::free(saved);
}

// ------------------------------------------------------------------ classification

int classifyStartRay(const rayProblem &P, rayTables &tab, startRayData &sr, int j, runCounters &cnt)
{
    const int m1 = P.m1, m2 = P.m2;
    const int r = m1 * m2 + j;
    // Class 1 is a ray whose outer and inner points lie clearly apart. With boundprec 0.001 the
    // distance must be at least 0.001001; the small margin allows for rounding.
    if (!(1.001 * P.boundprec > dist3(tab.outer[r], tab.inner[r]))) return 1;

    // Position of the ray in grid units; floor and ceil give the cell around it. With m1=10,
    // phi=0.1 gives about 5.159, so the columns are 5 and 6, and phi=pi gives 10, which wraps to
    // 0. On a whole number the two coincide and corners repeat.
    const double X = (sr.phi[j] + kPi) * m1 / (2.0 * kPi);
    const double Y = sr.theta[j] * m2 / kPi;
    const int f1 = mod(static_cast<int>(std::floor(X)), m1);
    const int c1 = mod(static_cast<int>(std::ceil(X)), m1);
    const int f2 = mod(static_cast<int>(std::floor(Y)), m2);
    const int c2 = mod(static_cast<int>(std::ceil(Y)), m2);
    const int A[4] = {gridIndex(P, f1, f2), gridIndex(P, f1, c2), gridIndex(P, c1, f2), gridIndex(P, c1, c2)};
    int infinite = 0, h = -1;
    // h ends as the last corner with an inner point, so it names a single corner only when exactly
    // three have none.
    for (int a = 0; a < 4; ++a) {
        if (std::isfinite(tab.radius[A[a]])) h = a;
        else ++infinite;
    }

    // No corner has an inner point, so the line test decides, starting from the ray's inner point
    // and its unknowns. It gets the whole arrays and the index j, and adds to the same counters as
    // the point tests.
    if (infinite == 4) {
        copy3(sr.points[j], tab.inner[r]);
        copy9(sr.unknowns[j], tab.innerFriends[r]);
        sr.lineTested[j] = true;
        const int res = P.line(P.k, P.n, kComponents, sr.points, P.boundprec, sr.unknowns, sr.E1, sr.E2,
                               sr.F1, sr.F2, P.uiparm, P.urparm, &cnt.calls, &cnt.bisections, j);
        return res == 1 ? 4 : 3;
    }
    // One corner has an inner point. The two grid neighbours of that corner facing away from the
    // cell are examined: for corner 0, one step down in i1 and one in i2. If neither has an inner
    // point the class is 3, otherwise 2.
    if (infinite == 3) {
        int b1 = 0, b2 = 0;
        switch (h) {
        case 0:
            b1 = gridIndex(P, mod(f1 - 1, m1), f2);
            b2 = gridIndex(P, f1, mod(f2 - 1, m2));
            break;
        case 1:
            b1 = gridIndex(P, mod(f1 - 1, m1), c2);
            b2 = gridIndex(P, f1, mod(c2 + 1, m2));
            break;
        case 2:
            b1 = gridIndex(P, mod(c1 + 1, m1), f2);
            b2 = gridIndex(P, c1, mod(f2 - 1, m2));
            break;
        default:
            b1 = gridIndex(P, mod(c1 + 1, m1), c2);
            b2 = gridIndex(P, c1, mod(c2 + 1, m2));
            break;
        }
        return (!std::isfinite(tab.radius[b1]) && !std::isfinite(tab.radius[b2])) ? 3 : 2;
    }
    // Two or three corners without... fewer than three corners lack an inner point.
    return 2;
}

// Must follow refineRays, since a refined ray can gain an inner point and so change the count of
// corners.
void classifyStartRays(const rayProblem &P, rayTables &tab, startRayData &sr, runCounters &cnt)
{
    for (int j = 0; j < kStartRays; ++j) sr.cls[j] = classifyStartRay(P, tab, sr, j, cnt);
}

}  // namespace afsray

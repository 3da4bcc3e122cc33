// Line-of-solutions test and its residual function.
#include "LineAFS.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "optimGA.h"
#include "optimMS.h"
#include "runlog.h"

namespace {

// Every line-test entry goes to this log, in each program that runs the test.
constexpr const char *kLineLog = "wrap/AFScomputation.log";

// Probe directions, in the order tried (not normalised).
constexpr double kProbe[3][2] = {
    {1.0, 0.0},
    {-0.3333333333333333, -0.6666666666666666},
    {-0.3333333333333333, 0.6666666666666666},
};

// Step of the walk in distance from the start point, restarts of a failing
// test, and the cap of a walk: a line of solutions that has not ended after
// this many steps (a distance of 100) ends there as at a failing end.
constexpr double kWalkStep = 0.05;
constexpr int kRestarts = 5;
constexpr int kMaxWalkSteps = 2000;

void buildAfscompute(int k, int n, int u, const int *uiparm, const double *urparm, lineParameters &out)
{
    const int J = 3 * (k + n);
    out.ui.assign(uiparm, uiparm + afs3::kUiparmCount);
    out.ui[afs3::kType] = point_test::kLine;
    out.ur.assign(static_cast<std::size_t>(J + afs3::kPointScalars + line_slot::kCount), 0.0);
    for (int i = 0; i <= J + afs3::kFuncprec; ++i) out.ur[i] = urparm[i];
    out.N = J + 11;
    out.p = u + 2;
    out.base = J + afs3::kPointScalars;
}

void logNumber(FILE *f, double v)
{
    if (v >= 0) std::fprintf(f, " %4.4e   ", v);
    else std::fprintf(f, "%4.4e   ", v);
}

// State of one line test.
struct lineRun {
    int k, n, u;
    double boundprec;
    lineParameters lp;
    std::vector<double> x;  // u transformation unknowns, then the point
    double startX, startY;  // the start point handed to the point test
    double sx, sy;  // vertex 0 on entry: centre of the distance residual
    int *funcalls;
    int *bisections;
    const pointOperations *ops;
    gaObjective objective;

    double &ur(int i) { return lp.ur[static_cast<std::size_t>(lp.base + i)]; }
    double px() const { return x[static_cast<std::size_t>(u)]; }
    double py() const { return x[static_cast<std::size_t>(u + 1)]; }

    // x = (kept unknowns, point (px, py)).
    void place(const std::vector<double> &kept, double px, double py)
    {
        std::copy(kept.begin(), kept.begin() + u, x.begin());
        x[static_cast<std::size_t>(u)] = px;
        x[static_cast<std::size_t>(u + 1)] = py;
    }

    double lastValue = 0.0;  // value of the last test made

    int test(double *value)
    {
        const int r =
            ops->IsGood(startX, startY, k, n, x.data(), &lp.N, &lp.p, lp.ui.data(), lp.ur.data(), 0, value);
        lastValue = *value;
        return r;
    }

    // One point test; while it fails, up to five genetic-algorithm restarts
    // (each costing two function calls). With `mustMove` a pass counts only
    // when the point has left the start point.
    bool testWithRestarts(double *value, bool mustMove)
    {
        auto passed = [&](int r) {
            if (r != 1) return false;
            if (!mustMove) return true;
            return std::hypot(px() - sx, py() - sy) >= boundprec / 2;
        };
        int r = test(value);
        *funcalls += 1;
        for (int i = 0; i < kRestarts && !passed(r); ++i) {
            *value = GA(objective, lp.N, lp.p, x.data(), lp.ui.data(), lp.ur.data());
            r = test(value);
            *funcalls += 2;
        }
        return passed(r);
    }

    // Walk from the last passing point (gx, gy) along the direction held in
    // the parameters until a test fails, then bisect the last step on the
    // distance. Leaves the end in (gx, gy), its unknowns in kept and its value
    // in keptValue (keptValue: on entry the value of the last test made).
    void walk(double &gx, double &gy, std::vector<double> &kept, double &keptValue)
    {
        double H = 0.0;
        double fx = gx, fy = gy;
        bool failed = false;
        for (int steps = 0; steps < kMaxWalkSteps; ++steps) {
            kept.assign(x.begin(), x.begin() + u);
            H += kWalkStep;
            ur(line_slot::kDistance) = H;
            double value = 0.0;
            const bool ok = testWithRestarts(&value, false);
            fx = px();
            fy = py();
            if (!ok) {
                failed = true;
                break;
            }
            gx = fx;
            gy = fy;
            keptValue = value;
        }
        if (!failed) {
            // Capped: the last passing point is the end.
            kept.assign(x.begin(), x.begin() + u);
            return;
        }
        double lo = std::fmax(0.0, H - kWalkStep);
        double dist = std::hypot(fx - gx, fy - gy);
        while (dist > boundprec) {
            place(kept, fx, fy);
            dist /= 2;
            const double m = lo + dist;
            ur(line_slot::kDistance) = m;
            double value = 0.0;
            const int r = test(&value);
            *funcalls += 1;
            *bisections += 1;
            if (r == point_test::kPass) {
                gx = px();
                gy = py();
                kept.assign(x.begin(), x.begin() + u);
                keptValue = value;
                lo = m;
            }
        }
    }
};

void logEnd(int row, double gx, double gy, double value, double dist, int funcalls, int bisections,
            const double *unknowns, int u)
{
    runlog::open(kLineLog);
    std::fprintf(logfile, "  %6d            ", row);
    logNumber(logfile, gx);
    logNumber(logfile, gy);
    std::fprintf(logfile, "%4.4e   %4.4e                             %6d   %4d   ", value, dist, funcalls,
                 bisections);
    for (int i = 0; i < u; ++i) logNumber(logfile, unknowns[i]);
    std::fprintf(logfile, "\n");
    runlog::close();
}

}  // namespace

const lineTestLayout afscomputeLineLayout = {buildAfscompute, optimGA};

int LineAFS(int k, int n, Matrix vertices, double boundprec, Vector t, int u, int *uiparm, double *urparm,
            Vector startPoint, int *funcalls, Matrix unknowns, int *count, int *bisections, int *unique,
            const pointOperations &ops)
{
    const lineTestLayout &layout = *ops.lineLayout;
    appendAFSLog("%%\n%% begin test if a certain point is unique or a line of feasible "
                 "solutions exists\n");
    const int bisectionsAtEntry = *bisections;

    lineRun run{};
    run.k = k;
    run.n = n;
    run.u = u;
    run.boundprec = boundprec;
    layout.build(k, n, u, uiparm, urparm, run.lp);
    run.startX = startPoint[0];
    run.startY = startPoint[1];
    run.sx = vertices[0][0];
    run.sy = vertices[0][1];
    run.funcalls = funcalls;
    run.bisections = bisections;
    run.ops = &ops;
    run.objective = layout.objective;
    run.ur(line_slot::kDistance) = boundprec;
    run.ur(line_slot::kCentreX) = run.sx;
    run.ur(line_slot::kCentreY) = run.sy;

    auto startUnknowns = [&] {
        run.x.assign(static_cast<std::size_t>(run.lp.p), 0.0);
        for (int i = 0; i < u; ++i) run.x[static_cast<std::size_t>(i)] = t[i];
        run.x[static_cast<std::size_t>(u)] = run.sx;
        run.x[static_cast<std::size_t>(u + 1)] = run.sy;
    };
    startUnknowns();

    // Probes at the distance of the boundary precision in three half-planes.
    bool found = false;
    double probeValue = 0.0;
    double ex = 0.0, ey = 0.0;
    for (const auto &d : kProbe) {
        run.ur(line_slot::kSideX) = d[0];
        run.ur(line_slot::kSideY) = d[1];
        if (run.testWithRestarts(&probeValue, true)) {
            ex = run.px() - run.sx;
            ey = run.py() - run.sy;
            const double len = std::hypot(ex, ey);
            ex /= len;  // len >= boundprec / 2 > 0
            ey /= len;
            found = true;
            break;
        }
    }
    if (!found) {
        *unique = 1;
        appendAFSLog("%% point seems to be unique\n");
        *count = 1;
        return 1;
    }
    *unique = 0;
    appendAFSLog("%% line of feasible solutions is detected\n");

    // First end, along e.
    run.ur(line_slot::kSideX) = ex;
    run.ur(line_slot::kSideY) = ey;
    double gx = run.px(), gy = run.py();
    std::vector<double> kept;
    double keptValue = probeValue;
    run.walk(gx, gy, kept, keptValue);
    vertices[1][0] = gx;
    vertices[1][1] = gy;
    for (int i = 0; i < u; ++i) unknowns[1][i] = kept[static_cast<std::size_t>(i)];
    logEnd(1, gx, gy, keptValue, std::hypot(gx - vertices[0][0], gy - vertices[0][1]), *funcalls,
           *bisections - bisectionsAtEntry, unknowns[1], u);

    // Second end, against e, from the start point and its unknowns.
    startUnknowns();
    run.ur(line_slot::kSideX) = -ex;
    run.ur(line_slot::kSideY) = -ey;
    gx = run.sx;
    gy = run.sy;
    keptValue = run.lastValue;
    run.walk(gx, gy, kept, keptValue);
    vertices[2][0] = gx;
    vertices[2][1] = gy;
    for (int i = 0; i < u; ++i) unknowns[2][i] = kept[static_cast<std::size_t>(i)];
    logEnd(2, gx, gy, keptValue, std::hypot(gx - vertices[0][0], gy - vertices[0][1]), *funcalls,
           *bisections - bisectionsAtEntry, unknowns[2], u);

    vertices[0][0] = vertices[1][0];
    vertices[0][1] = vertices[1][1];
    vertices[1][0] = vertices[2][0];
    vertices[1][1] = vertices[2][1];
    *count = 2;
    return 1;
}

void optimLine(int *N, int *p, double *x, int *nf, double *r, int *uiparm, double *urparm,
               ufparmFunction ufparm)
{
    (void)p;
    (void)nf;
    (void)ufparm;
    const int k = uiparm[afs3::kSpectra], n = uiparm[afs3::kChannels];
    const int J = 3 * (k + n);
    const double T[9] = {1.0, x[4], x[5], 1.0, x[0], x[2], 1.0, x[1], x[3]};
    afs3::wholeTResiduals(k, n, T, urparm, r);
    const double *line = urparm + J + afs3::kPointScalars;
    const double dx = x[4] - line[line_slot::kCentreX], dy = x[5] - line[line_slot::kCentreY];
    r[J + 9] = line[line_slot::kDistance] - std::sqrt(dx * dx + dy * dy);
    r[J + 10] = afs3::lower(0.0, dx * line[line_slot::kSideX] + dy * line[line_slot::kSideY]);
    afs3::finiteOr100(*N, r);
}

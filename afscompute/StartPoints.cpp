#include "StartPoints.h"

#include <cmath>
#include <vector>

namespace {

constexpr double kTwoPi = 6.283185307179586;

inline double dist(const double *a, const double *b)
{
    return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]));
}

inline double d1(const double *a, const double *b)
{
    return std::fabs(a[0] - b[0]) + std::fabs(a[1] - b[1]);
}

inline void copyUnknowns(double *to, const double *from, int u)
{
    for (int m = 0; m < u; ++m) to[m] = from[m];
}

}  // namespace

int StartPoints(int k, int n, Matrix vertices, double boundprec, Vector x, int *N, int *u, int *uiparm,
                double *urparm, Vector startPoint, int *funcalls, Matrix unknowns, int *bisections,
                int *lineFlag, const pointOperations &ops)
{
    const int type = uiparm[afs3::kType];
    const int U = *u;
    const programFiles &files = *ops.files;

    // The start point itself.
    double startValue = NAN;
    int last = ops.IsGood(startPoint[0], startPoint[1], k, n, x, N, u, uiparm, urparm, 0, &startValue);
    *funcalls += 1;
    if (last < 1) {
        appendRunLog(files, " Initial point not valid, isg: %d, val: %15.15e\n", last, startValue);
        return -1;
    }

    std::vector<double> startX(x, x + U), bestX(x, x + U);
    double S[2] = {startPoint[0], startPoint[1]};
    *lineFlag = 0;
    int t = 0, i = 0, j = 0, w = 0;

    double D[55][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
    for (int m = 0; m <= 50; ++m) {
        D[4 + m][0] = std::cos(kTwoPi * m / 51);
        D[4 + m][1] = std::sin(kTwoPi * m / 51);
    }

    // Point test of the searches: the vertex test between vertices 0 and 1
    // for the third inner-bound vertex, a single point test otherwise.
    auto test = [&](const double *P, int retry, double *val, bool vertexTest) {
        double Pm[2] = {P[0], P[1]};
        if (vertexTest && t == 2 && type == 2) {
            last = ops.Security(Pm, k, n, unknowns, 0, 1, x, funcalls, N, u, uiparm, urparm, val, ops);
        } else {
            last = ops.IsGood(Pm[0], Pm[1], k, n, x, N, u, uiparm, urparm, retry, val);
            *funcalls += 1;
        }
        return last;
    };

    while (t < 3) {
        copyUnknowns(x, startX.data(), U);
        bestX = startX;
        double bestValue = startValue;
        const int bisectionsAtEntry = *bisections;

        // Vertices 0 and 1 fell together: search vertex 1 again.
        bool thirdVertex = (t == 2);
        if (thirdVertex && d1(vertices[0], vertices[1]) < 1e-7) {
            if (i != 0) appendRunLog(files, " Warning (1): %d attempts are ignored at the start.\n", i);
            ++i;
            t = 1;
            thirdVertex = false;
        }

        double pass[2], fail[2], P[2], dir[2], s, v = 0.0;
        bool march = false;
        if (thirdVertex) {
            double M[2] = {(vertices[0][0] + vertices[1][0]) / 2, (vertices[0][1] + vertices[1][1]) / 2};
            s = dist(vertices[0], M);
            S[0] = M[0];
            S[1] = M[1];
            int r = test(M, 1, &v, true);
            if (r == 0) {
                copyUnknowns(x, unknowns[0], U);
                r = test(M, 1, &v, false);
                if (r == 0) {
                    copyUnknowns(x, unknowns[1], U);
                    r = test(M, 1, &v, false);
                }
            }
            // The search's value starts as that of its base point M.
            if (r >= 0) bestValue = v;
            const int e = 2 + i + j;
            if (r == 1) {
                const double l = dist(vertices[0], vertices[1]);
                D[e][0] = (vertices[1][1] - vertices[0][1]) / l;
                D[e][1] = (vertices[0][0] - vertices[1][0]) / l;
                if (w == 1) {
                    D[e][0] = -D[e][0];
                    D[e][1] = -D[e][1];
                }
                dir[0] = D[e][0];
                dir[1] = D[e][1];
                P[0] = M[0];
                P[1] = M[1];
                march = true;
            } else if (r == 0) {
                copyUnknowns(x, startX.data(), U);
                dir[0] = D[e][0];
                dir[1] = D[e][1];
                P[0] = S[0] + s * dir[0];
                P[1] = S[1] + s * dir[1];
                if (test(P, 1, &v, false) == 1) {
                    march = true;
                } else {
                    pass[0] = S[0];
                    pass[1] = S[1];
                    fail[0] = P[0];
                    fail[1] = P[1];
                }
            } else {
                pass[0] = vertices[1][0];
                pass[1] = vertices[1][1];
                fail[0] = M[0];
                fail[1] = M[1];
            }
        } else {
            s = 0.05;
            dir[0] = D[t + i + j][0];
            dir[1] = D[t + i + j][1];
            P[0] = S[0] + s * dir[0];
            P[1] = S[1] + s * dir[1];
            if (test(P, 1, &v, false) == 1) {
                march = true;
            } else {
                pass[0] = S[0];
                pass[1] = S[1];
                fail[0] = P[0];
                fail[1] = P[1];
            }
        }

        // Outward march from the current passing point P.
        if (march) {
            int probes = 0;
            for (;;) {
                copyUnknowns(bestX.data(), x, U);
                bestValue = v;
                s += 0.05;
                pass[0] = P[0];
                pass[1] = P[1];
                P[0] = S[0] + s * dir[0];
                P[1] = S[1] + s * dir[1];
                if (test(P, 1, &v, true) != 1) break;
                if (++probes >= startpoints_detail::kMaxMarchProbes) break;
            }
            fail[0] = P[0];
            fail[1] = P[1];
        }

        // Bisection to the border.
        double dd = dist(fail, pass);
        while (dd > boundprec) {
            copyUnknowns(x, bestX.data(), U);
            const double M[2] = {(fail[0] + pass[0]) / 2, (fail[1] + pass[1]) / 2};
            const int r = test(M, 0, &v, true);
            *bisections += 1;
            if (r == 1) {
                pass[0] = M[0];
                pass[1] = M[1];
                copyUnknowns(bestX.data(), x, U);
                bestValue = v;
            } else {
                fail[0] = M[0];
                fail[1] = M[1];
            }
            dd /= 2;
        }

        vertices[t][0] = pass[0];
        vertices[t][1] = pass[1];
        copyUnknowns(unknowns[t], bestX.data(), U);

        // Checks of the vertex just found.
        if (t == 1) {
            S[0] = (vertices[0][0] + vertices[1][0]) / 2;
            S[1] = (vertices[0][1] + vertices[1][1]) / 2;
        } else if (t == 2) {
            const double *P0 = vertices[0], *P1 = vertices[1], *P2 = vertices[2];
            bool fired = false;
            if (d1(P0, P2) < 1e-7 || d1(P1, P2) < 1e-7) {
                if (j != 0)
                    appendRunLog(files,
                                 " Warning (2): Hard to find an initial triangle, still %d "
                                 "test-points left.\n",
                                 51 - j);
                ++j;
                t = 1;
                fired = true;
            }
            if (std::fabs((P0[0] + P1[0]) - 2 * P2[0]) < 1e-7 &&
                std::fabs((P0[1] + P1[1]) - 2 * P2[1]) < 1e-7) {
                if (j != 0)
                    appendRunLog(files,
                                 " Warning (3): Hard to find an initial triangle, still %d "
                                 "test-points left.\n",
                                 51 - j);
                ++j;
                w = 1;
                t = 1;
                fired = true;
            }
            if (!fired) {
                // A third vertex on the line through the first two spans no
                // triangle either.
                const double ex = P1[0] - P0[0], ey = P1[1] - P0[1];
                const double cross = ex * (P2[1] - P0[1]) - ey * (P2[0] - P0[0]);
                if (std::fabs(cross) < 1e-14 * (ex * ex + ey * ey)) {
                    if (j != 0)
                        appendRunLog(files,
                                     " Warning (2): Hard to find an initial triangle, still %d "
                                     "test-points left.\n",
                                     51 - j);
                    ++j;
                    t = 1;
                }
            }
        }

        if (t <= 1 && t + i + j >= 53) {
            appendRunLog(files,
                         " Warning: No initial triangle found. Computation canceled. "
                         "Condition-value: %d.\n",
                         last);
            *lineFlag = 1;
            vertices[0][0] = startPoint[0];
            vertices[0][1] = startPoint[1];
            return 0;
        }

        // Log row of vertex t.
        if (openRunLog(files)) {
            std::fprintf(logfile, "  %6d            ", t);
            writeLogNumber(logfile, vertices[t][0]);
            writeLogNumber(logfile, vertices[t][1]);
            std::fprintf(logfile, "%4.4e   %4.4e                             %6d   %4d   ", bestValue,
                         dist(vertices[t], S), *funcalls, *bisections - bisectionsAtEntry);
            if (type != 8 && ops.logUnknowns)
                for (int m = 0; m < U; ++m) writeLogNumber(logfile, unknowns[t][m]);
            std::fprintf(logfile, "\n");
            closeRunLog();
        }
        ++t;
    }

    // Counter-clockwise order.
    const double C[2] = {(vertices[0][0] + vertices[1][0] + vertices[2][0]) * 0.3333333333333333,
                         (vertices[0][1] + vertices[1][1] + vertices[2][1]) * 0.3333333333333333};
    double phi[3];
    for (int m = 0; m < 3; ++m) {
        phi[m] = std::acos((vertices[m][0] - C[0]) / dist(vertices[m], C));
        if (vertices[m][1] - C[1] < 0) phi[m] = kTwoPi - phi[m];
    }
    double d1v = phi[1] - phi[0], d2v = phi[2] - phi[0];
    if (d1v < 0) d1v += kTwoPi;
    if (d2v < 0) d2v += kTwoPi;
    if (d2v < d1v) {
        double *tmp = vertices[1];
        vertices[1] = vertices[2];
        vertices[2] = tmp;
        double tu[64];
        std::vector<double> big;
        double *save = tu;
        if (U > 64) {
            big.resize(static_cast<std::size_t>(U));
            save = big.data();
        }
        copyUnknowns(save, unknowns[1], U);
        copyUnknowns(unknowns[1], unknowns[2], U);
        copyUnknowns(unknowns[2], save, U);
    }
    return 1;
}

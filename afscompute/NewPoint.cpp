#include "NewPoint.h"

#include <cmath>
#include <vector>

namespace {

// Scratch of u unknowns: on the stack for the usual small counts.
class UnknownsBuffer {
public:
    explicit UnknownsBuffer(int u)
    {
        if (u > kLocal) {
            heap_.resize(static_cast<std::size_t>(u));
            data_ = heap_.data();
        }
    }
    double *data() { return data_; }

private:
    static constexpr int kLocal = 16;
    double local_[kLocal] = {};
    std::vector<double> heap_;
    double *data_ = local_;
};

inline void copyUnknowns(double *to, const double *from, int u)
{
    for (int m = 0; m < u; ++m) to[m] = from[m];
}

inline double dist2(double ax, double ay, double bx, double by)
{
    return std::sqrt((ax - bx) * (ax - bx) + (ay - by) * (ay - by));
}

// Moves rows from..last of a row-pointer matrix one row down (to from+1 ..
// last+1); the row behind the last one takes place from.
inline void rotateRowsDown(Matrix M, int from, int last)
{
    double *spare = M[last + 1];
    for (int r = last; r >= from; --r) M[r + 1] = M[r];
    M[from] = spare;
}

// Moves rows from+1..last one row up (to from..last-1); row from goes behind.
inline void rotateRowsUp(Matrix M, int from, int last)
{
    double *gone = M[from];
    for (int r = from; r < last; ++r) M[r] = M[r + 1];
    M[last] = gone;
}

}  // namespace

int Security(Vector point, int k, int n, Matrix store, int i, int j, Vector x, int *funcalls, int *N, int *u,
             int *uiparm, double *urparm, double *value, const pointOperations &ops)
{
    const int type = uiparm[afs3::kType];
    const int U = *u;
    if (type <= 4) XStart(x, store, i, j);

    double F0 = NAN;
    const int r0 = ops.IsGood(point[0], point[1], k, n, x, N, u, uiparm, urparm, 0, &F0);
    *funcalls += 1;
    *value = F0;

    const bool repeat = ((type == 4 || type == 5) && r0 == 0) || (type == 2 && r0 == 1);
    if (!repeat) return r0;

    UnknownsBuffer A(U), B(U);
    copyUnknowns(A.data(), store[i], U);
    copyUnknowns(B.data(), store[j], U);
    double FA = NAN, FB = NAN;
    const int rA = ops.IsGood(point[0], point[1], k, n, A.data(), N, u, uiparm, urparm, 0, &FA);
    const int rB = ops.IsGood(point[0], point[1], k, n, B.data(), N, u, uiparm, urparm, 0, &FB);
    *funcalls += 2;

    if (!(F0 > FA || F0 > FB)) return r0;

    bool takeB;
    if (type == 2) takeB = FA > FB;
    else takeB = (rA <= 0 && rB == 1) || (rA == 0 && FB < FA);

    copyUnknowns(x, takeB ? B.data() : A.data(), U);
    *value = takeB ? FB : FA;
    return takeB ? rB : rA;
}

namespace {

// Shifts the excluded edge numbers above `edge` by `delta`.
void renumberExcluded(VectorInt excludedEdges, int edge, int delta)
{
    for (int m = 1; m <= excludedEdges[0]; ++m)
        if (excludedEdges[m] > edge) excludedEdges[m] += delta;
}

// Deletes `edge` from the list (if there) and closes the gap of the
// numbering behind it.
void dropExcluded(VectorInt excludedEdges, int edge)
{
    int ne = excludedEdges[0];
    for (int m = 1; m <= ne; ++m) {
        if (excludedEdges[m] == edge) {
            for (int r = m; r < ne; ++r) excludedEdges[r] = excludedEdges[r + 1];
            --ne;
            break;
        }
    }
    excludedEdges[0] = ne;
    renumberExcluded(excludedEdges, edge, -1);
}

}  // namespace

double NewPoint(int k, int n, Matrix vertices, int count, Vector lengths, double stopcrit, double boundprec,
                int maxfuncalls, int *state, Vector x, int *N, int *u, int *uiparm, double *urparm,
                int *funcalls, Matrix unknowns, Vector gains, int *removalFlag, int h, int flag,
                int *bisections, VectorInt excludedEdges, const pointOperations &ops)
{
    const int type = uiparm[afs3::kType];
    const int U = *u;
    const programFiles &files = *ops.files;
    UnknownsBuffer best(U);
    double *Gx = best.data();

    // A step that ends with its new vertex at a bad angle removes it again
    // and starts over with the next trial weight (h + 1).
    for (;; flag = (mod(h, 2) != 0) ? 1 : 0, ++h) {
        // Choice of the edge and the stopping test.
        double measure;
        int a;
        if (count <= 5) {
            int id;
            measure = MaxVecId(lengths, count, &id);
            a = 2 * count - 6;
        } else {
            measure = MaxVecMissedId(gains, count, excludedEdges, &a);
        }
        if (measure < stopcrit) {
            *state = 1;
            return measure;
        }
        *state = 0;
        const int bisectionsAtEntry = *bisections;
        const int b = (a == count - 1) ? 0 : a + 1;

        // An edge without length cannot be split: while the edge order is
        // fixed the run ends, later the edge is left out from now on.
        if (!(lengths[a] >= 1e-15)) {
            if (count <= 5) {
                *state = 1;
                return measure;
            }
            newpoint_detail::excludeEdge(excludedEdges, a);
            *removalFlag = 1;
            return measure;
        }

        const double pax = vertices[a][0], pay = vertices[a][1];
        const double pbx = vertices[b][0], pby = vertices[b][1];

        // Trial point and its outward normal.
        double T[2], d;
        if (flag == 0) {
            T[0] = (h * pax + pbx) / (h + 1);
            T[1] = (h * pay + pby) / (h + 1);
            d = dist2(pax, pay, T[0], T[1]);
        } else {
            T[0] = (h * pbx + pax) / (h + 1);
            T[1] = (h * pby + pay) / (h + 1);
            d = dist2(pbx, pby, T[0], T[1]);
        }
        const double el = dist2(pbx, pby, pax, pay);
        const double qx = (pby - pay) / el, qy = (pax - pbx) / el;

        double v = 0.0;
        int r = ops.Security(T, k, n, unknowns, a, b, x, funcalls, N, u, uiparm, urparm, &v, ops);
        if (*funcalls >= maxfuncalls) {
            *state = -2;
            return measure;
        }

        // Probe of the marches and bisections: the vertex test for the
        // inner bound, a single point test otherwise.
        auto probe = [&](double *P, double *val) {
            if (type == 2)
                return ops.Security(P, k, n, unknowns, a, b, x, funcalls, N, u, uiparm, urparm, val, ops);
            const int res = ops.IsGood(P[0], P[1], k, n, x, N, u, uiparm, urparm, 0, val);
            *funcalls += 1;
            return res;
        };

        double G[2], Gv;
        if (r == 1) {
            // Outward march along the normal, then bisection to the border.
            G[0] = T[0];
            G[1] = T[1];
            copyUnknowns(Gx, x, U);
            Gv = v;
            double s = (count <= 5) ? 0.70711 * d : 0.25 * gains[a];
            double P[2], pv = 0.0;
            for (;;) {
                P[0] = T[0] + s * qx;
                P[1] = T[1] + s * qy;
                const int rp = probe(P, &pv);
                if (*funcalls >= maxfuncalls) {
                    *state = -2;
                    return measure;
                }
                if (rp != 1) break;
                G[0] = P[0];
                G[1] = P[1];
                copyUnknowns(Gx, x, U);
                Gv = pv;
                s += ops.marchIncrement * d;
            }
            double F[2] = {P[0], P[1]};
            double dist = dist2(F[0], F[1], G[0], G[1]);
            while (dist > boundprec) {
                copyUnknowns(x, Gx, U);
                double M[2] = {(F[0] + G[0]) / 2, (F[1] + G[1]) / 2}, mv = 0.0;
                const int rm = probe(M, &mv);
                if (*funcalls >= maxfuncalls) {
                    *state = -2;
                    return measure;
                }
                *bisections += 1;
                if (rm == 1) {
                    G[0] = M[0];
                    G[1] = M[1];
                    copyUnknowns(Gx, x, U);
                    Gv = mv;
                } else {
                    F[0] = M[0];
                    F[1] = M[1];
                }
                dist /= 2;
            }
        } else {
            // Inward march: the border runs inside the edge.
            double O[2] = {T[0], T[1]};
            double s = (count <= 5) ? 0.1 * d : 0.125 * gains[a];
            double P[2] = {T[0] - s * qx, T[1] - s * qy};
            r = ops.Security(P, k, n, unknowns, a, b, x, funcalls, N, u, uiparm, urparm, &v, ops);
            if (*funcalls >= maxfuncalls) {
                *state = -2;
                return measure;
            }
            if (r <= 0) {
                s = (count <= 5) ? 0.1 * d : 0.1 * gains[a];
                bool restart = false;
                do {
                    s += 0.125 * d;
                    O[0] = P[0];
                    O[1] = P[1];
                    P[0] = T[0] - s * qx;
                    P[1] = T[1] - s * qy;
                    r = ops.Security(P, k, n, unknowns, a, b, x, funcalls, N, u, uiparm, urparm, &v, ops);
                    if (r == -1) {
                        appendRunLog(files,
                                     " Warning (4): Too large stepsize for concave inflation. "
                                     "Stepsize: %e, stepno.: %d, evaluation: %d\n",
                                     s, 1, -1);
                        if (h <= 10) {
                            restart = true;
                            break;
                        }
                        newpoint_detail::excludeEdge(excludedEdges, a);
                        *removalFlag = 1;
                        return measure;
                    }
                    // Every valid probe of this march costs one call more.
                    *funcalls += 1;
                    if (*funcalls >= maxfuncalls) {
                        *state = -2;
                        return measure;
                    }
                } while (r == 0);
                if (restart) continue;
            }
            G[0] = P[0];
            G[1] = P[1];
            copyUnknowns(Gx, x, U);
            Gv = v;
            double dist = dist2(G[0], G[1], O[0], O[1]);
            while (dist > boundprec) {
                copyUnknowns(x, Gx, U);
                double M[2] = {(G[0] + O[0]) / 2, (G[1] + O[1]) / 2}, mv = 0.0;
                const int rm = probe(M, &mv);
                if (*funcalls >= maxfuncalls) {
                    *state = -2;
                    return measure;
                }
                *bisections += 1;
                if (rm < 1) {
                    O[0] = M[0];
                    O[1] = M[1];
                } else {
                    G[0] = M[0];
                    G[1] = M[1];
                    copyUnknowns(Gx, x, U);
                    Gv = mv;
                }
                dist /= 2;
            }
        }

        // Insertion of G behind vertex a.
        const double gain = dist2(G[0], G[1], T[0], T[1]);
        const int row = a + 1;
        if (a < count - 1) {
            rotateRowsDown(vertices, row, count - 1);
            rotateRowsDown(unknowns, row, count - 1);
            for (int m = count - 1; m >= row; --m) gains[m + 1] = gains[m];
        }
        vertices[row][0] = G[0];
        vertices[row][1] = G[1];
        copyUnknowns(unknowns[row], Gx, U);
        gains[a] = gains[row] = gain;
        renumberExcluded(excludedEdges, a, +1);

        // Log row of the step.
        if (openRunLog(files)) {
            std::fprintf(logfile, "  %6d   %6d   ", count, a);
            writeLogNumber(logfile, G[0]);
            writeLogNumber(logfile, G[1]);
            std::fprintf(logfile, "%4.4e   %4.4e   %4.4e   %4.4e   %6d   %4d   ", Gv, gain, measure, gains[a],
                         *funcalls, *bisections - bisectionsAtEntry);
            if (type != 8 && ops.logUnknowns)
                for (int m = 0; m < U; ++m) writeLogNumber(logfile, x[m]);
            std::fprintf(logfile, "\n");
            closeRunLog();
        }

        // Angle check on the count + 1 vertices.
        std::vector<double> angles(static_cast<std::size_t>(count + 1));
        GetWinkel(vertices, count + 1, angles.data());
        int bad = -1;
        double badAngle = 0.0;
        if (type == 2 && count >= 6) {
            int id;
            const double lo = MinVecId(angles.data(), count + 1, &id);
            if (lo < doubmin(30, 2 * count)) {
                bad = id;
                badAngle = lo;
            }
        } else if (type == 4 || type == 5) {
            int id;
            const double hi = MaxVecId(angles.data(), count + 1, &id);
            if (hi > 270) {
                bad = id;
                badAngle = hi;
            }
        }
        if (bad < 0) {
            *removalFlag = 0;
            return measure;
        }

        appendRunLog(files,
                     " Warning (5): Bad old point eliminated. No: %d, angle: %f deg, new point: "
                     "(%f, %f), current polygon-length: %d\n",
                     bad, badAngle, vertices[bad][0], vertices[bad][1], count);
        *removalFlag = 1;
        if (bad == row) {
            // The new vertex itself: take it out again, which gives back
            // the polygon of before the step, and try the next weight.
            if (row < count) {
                rotateRowsUp(vertices, row, count);
                rotateRowsUp(unknowns, row, count);
                for (int m = row; m < count; ++m) gains[m] = gains[m + 1];
            }
            renumberExcluded(excludedEdges, row, -1);
            continue;
        }
        rotateRowsUp(vertices, bad, count);
        rotateRowsUp(unknowns, bad, count);
        for (int m = bad; m < count; ++m) gains[m] = gains[m + 1];
        dropExcluded(excludedEdges, bad);
        return measure;
    }
}

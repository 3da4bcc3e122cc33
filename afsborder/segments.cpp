/*
 * Tidies the boundary and arc points of a set of pieces in place and rewrites the matching text
 * files. Piece p owns the rows from the counts in row p - 1 of C (0 for the first piece) up to,
 * but not including, those in row p, so joining or dropping points must keep C in line with the
 * point arrays. Boundary point i is tied to hits 2i and 2i + 1 by index alone, which is why those
 * rows move together. Arc points are ordered by angle about the origin, boundary points about a
 * chosen centre.
 */
#include "segments.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "borderio.h"
#include "points.h"
#include "tangent.h"

using afsb::appendRecord;
using afsb::emptyFile;

using afsb::dist2;

namespace {

// Is p strictly inside the coordinate box of the segment a-b?
bool strictlyInBox(const double *p, const double *a, const double *b)
{
    // Strict comparisons leave the box of a horizontal or vertical segment empty, so such a
    // segment never reports an overlap.
    double x0 = std::min(a[0], b[0]), x1 = std::max(a[0], b[0]);
    double y0 = std::min(a[1], b[1]), y1 = std::max(a[1], b[1]);
    return x0 < p[0] && p[0] < x1 && y0 < p[1] && p[1] < y1;
}

// Does the first or last arc point of piece [qs, qe) lie strictly inside the
// box of a segment of piece [ps, pe)?
bool endsInArc(Matrix A, int ps, int pe, int qs, int qe)
{
    // An empty piece q has no rows qs and qe - 1 to read. A piece p with fewer than two points has
    // no segment, and the loop does not run.
    if (qe <= qs) return false;
    for (int i = ps; i + 1 < pe; ++i)
        if (strictlyInBox(A[qs], A[i], A[i + 1]) || strictlyInBox(A[qe - 1], A[i], A[i + 1])) return true;
    return false;
}

// Orders the arc rows [s, e) by polar angle about the origin (stable).
void sortByAngle(Matrix A, int s, int e)
{
    int n = e - s;
    if (n < 2) return;
    Vector a = isVector(n);
    for (int i = 0; i < n; ++i) angle(&a[i], A[s + i][0], A[s + i][1]);
    double lo = a[0], hi = a[0];
    for (int i = 1; i < n; ++i) {
        if (a[i] < lo) lo = a[i];
        if (a[i] > hi) hi = a[i];
    }
    // A spread above pi is taken to mean that the arc crosses the positive x axis, so the small
    // angles are lifted by a full turn. With angles 0.1 and 6.2 the first becomes about 6.38 and
    // sorts behind the second.
    if (hi - lo > afsb::kPi)
        for (int i = 0; i < n; ++i)
            if (a[i] < afsb::kPi) a[i] += afsb::kTwoPi;
    bool swapped = true;
    for (int pass = 0; pass < n && swapped; ++pass) {
        swapped = false;
        for (int i = 0; i + 1 < n - pass; ++i) {
            if (a[i] > a[i + 1]) {
                std::swap(a[i], a[i + 1]);
                std::swap(A[s + i], A[s + i + 1]);
                swapped = true;
            }
        }
    }
    std::free(a);
}

}  // namespace

void define_segments(Matrix B, int nAFS, Matrix A, int nAFSout, MatrixInt C, int *ncomp, Matrix hits,
                     MatrixInt hitEdges)
{
    bool joined = false, wrapJoined = false;
    int p = 0;
    // After a join p stays where it is, so the grown piece is compared with its new neighbour. The
    // loop ends because each pass either advances p or lowers *ncomp; the wrap-around join leaves
    // p equal to *ncomp and is therefore the last.
    while (p < *ncomp && *ncomp >= 2) {
        const int n = *ncomp;
        const bool last = (p == n - 1);
        const int q = last ? 0 : p + 1;
        const int pc0 = p > 0 ? C[p - 1][0] : 0, pc1 = C[p][0];
        const int pd0 = p > 0 ? C[p - 1][1] : 0, pd1 = C[p][1];
        const int qc0 = q > 0 ? C[q - 1][0] : 0, qc1 = C[q][0];
        const int qd0 = q > 0 ? C[q - 1][1] : 0, qd1 = C[q][1];

        bool meet = endsInArc(A, pd0, pd1, qd0, qd1) || endsInArc(A, qd0, qd1, pd0, pd1);
        if (!meet) {
            // A piece without boundary points has no ends to compare.
            if (pc1 > pc0 && qc1 > qc0 && dist2(B[pc1 - 1], B[qc0]) < 1e-6) meet = true;
            if (pd1 > pd0 && qd1 > qd0 && dist2(A[pd1 - 1], A[qd0]) < 1e-6) meet = true;
        }
        if (!meet) {
            ++p;
            continue;
        }
        joined = true;
        if (!last) {
            // The two pieces are adjacent in A and B, so dropping row p of C merges them. With
            // rows (3,5), (7,9), (10,12) and p = 0, the rows (7,9), (10,12) remain and piece 0
            // spans boundary rows 0 to 6.
            sortByAngle(A, pd0, qd1);
            for (int r = p; r + 1 < n; ++r) {
                C[r][0] = C[r + 1][0];
                C[r][1] = C[r + 1][1];
            }
            *ncomp = n - 1;
        } else {
            // Piece 0 moves behind the last piece.
            wrapJoined = true;
            const int c0 = C[0][0], d0 = C[0][1];
            // Rotating the whole arrays puts piece 0 directly behind the last piece only if nAFS
            // and nAFSout equal the totals in the last row of C. The hit arrays hold two rows per
            // point and turn by 2 c0.
            std::rotate(A, A + d0, A + nAFSout);
            std::rotate(B, B + c0, B + nAFS);
            std::rotate(hits, hits + 2 * c0, hits + 2 * nAFS);
            std::rotate(hitEdges, hitEdges + 2 * c0, hitEdges + 2 * nAFS);
            const int totC = C[n - 1][0], totD = C[n - 1][1];
            // The middle pieces slide down by the size of piece 0, while the merged last piece
            // keeps the old totals: (3,5), (7,9), (10,12) becomes (4,4), (10,12).
            for (int m = 1; m <= n - 2; ++m) {
                C[m - 1][0] = C[m][0] - c0;
                C[m - 1][1] = C[m][1] - d0;
            }
            C[n - 2][0] = totC;
            C[n - 2][1] = totD;
            *ncomp = n - 1;
            const int nn = *ncomp;
            sortByAngle(A, nn >= 2 ? C[nn - 2][1] : 0, C[nn - 1][1]);
        }
    }

    if (!joined) return;
    emptyFile("AFSout.txt");
    for (int i = 0; i < nAFSout; ++i) appendRecord("AFSout.txt", "%f %f\n", A[i][0], A[i][1]);
    emptyFile("AFScomp.txt");
    for (int i = 0; i < *ncomp; ++i) appendRecord("AFScomp.txt", "%i %i\n", C[i][0], C[i][1]);
    // Only the wrap-around join changes the order of the boundary points and hits, so their files
    // are left alone after other joins.
    if (wrapJoined) {
        emptyFile("AFS.txt");
        for (int i = 0; i < nAFS; ++i) appendRecord("AFS.txt", "%f %f\n", B[i][0], B[i][1]);
        emptyFile("border_epsC.txt");
        for (int i = 0; i < 2 * nAFS; ++i) appendRecord("border_epsC.txt", "%f %f\n", hits[i][0], hits[i][1]);
    }
}

void clearborder(MatrixInt C, int ncomp, Matrix B, int *nAFS, Matrix hits)
{
    emptyFile("AFS.txt");
    emptyFile("AFScomp.txt");
    emptyFile("border_epsC.txt");

    Matrix T = isMatrix(3, 2);
    // Deletes boundary point i by copying later rows up, its two hit rows included, and lowers the
    // boundary counts from its piece onward. *nAFS drops last because both loops still need the
    // old count; the arc counts stay.
    auto removePoint = [&](int i, int piece) {
        for (int r = i; r + 1 < *nAFS; ++r) {
            B[r][0] = B[r + 1][0];
            B[r][1] = B[r + 1][1];
        }
        for (int r = 2 * i; r + 2 < 2 * *nAFS; ++r) {
            hits[r][0] = hits[r + 2][0];
            hits[r][1] = hits[r + 2][1];
        }
        for (int p = piece; p < ncomp; ++p) C[p][0] -= 1;
        *nAFS -= 1;
    };
    for (int p = 0; p < ncomp; ++p) {
        const int c = p > 0 ? C[p - 1][0] : 0;
        for (int d = c; d < C[p][0]; ++d) {
            // The triangle is copied because removing a point shifts the rows of hits and B it
            // came from.
            T[0][0] = hits[2 * d][0];
            T[0][1] = hits[2 * d][1];
            T[1][0] = hits[2 * d + 1][0];
            T[1][1] = hits[2 * d + 1][1];
            T[2][0] = B[d][0];
            T[2][1] = B[d][1];
            // Removing the predecessor moves the current point down one row, hence --d; removing a
            // successor does not, and the next one slides into d + 1. Each direction stops at the
            // first neighbour outside the triangle or at the piece's end.
            while (d - 1 >= c && inpolygon(B[d - 1], T, 3) > 0) {
                removePoint(d - 1, p);
                --d;
            }
            while (d + 1 < C[p][0] && inpolygon(B[d + 1], T, 3) > 0) removePoint(d + 1, p);
        }
    }
    clearMatrix(T, 3);

    for (int p = 0; p < ncomp; ++p) appendRecord("AFScomp.txt", "%d %d\n", C[p][0], C[p][1]);
    for (int i = 0; i < *nAFS; ++i) appendRecord("AFS.txt", "%f %f\n", B[i][0], B[i][1]);
}

void sortborder(MatrixInt C, int ncomp, Matrix B, Matrix hits, int nAFS, Matrix centres, VectorInt flags)
{
    int centre = -1;
    for (int i = 0; i < 4; ++i)
        if (flags[i] == 0) {
            centre = i;
            break;
        }
    // Without a usable centre the function returns before AFS.txt is emptied, so arrays and file
    // stay as they were.
    if (centre < 0) {
        std::printf("no feasible point in INNPOL found\n");
        return;
    }
    const double cx = centres[centre][0], cy = centres[centre][1];
    for (int p = 0; p < ncomp; ++p) {
        const int s = p > 0 ? C[p - 1][0] : 0, e = C[p][0];
        const int n = e - s;
        if (n < 2) continue;
        Vector a = isVector(n);
        for (int i = 0; i < n; ++i) angle(&a[i], B[s + i][0] - cx, B[s + i][1] - cy);
        // Cyclic order is not transitive; the pass limit keeps the sort finite.
        const long long maxPasses = static_cast<long long>(n) * n + 1;
        bool swapped = true;
        for (long long pass = 0; swapped && pass < maxPasses; ++pass) {
            swapped = false;
            for (int i = 0; i + 1 < n; ++i) {
                // Neighbours are exchanged when the second lies behind the first by less than half
                // a turn. The pair 6.2, 0.1 stays, since 0.1 follows across the zero direction,
                // while 0.1, 6.2 is swapped.
                bool exch = (a[i + 1] < a[i] && a[i] - a[i + 1] < afsb::kPi) ||
                            (a[i] < a[i + 1] && a[i + 1] - a[i] > afsb::kPi);
                if (!exch) continue;
                std::swap(a[i], a[i + 1]);
                std::swap(B[s + i], B[s + i + 1]);
                std::swap(hits[2 * (s + i)], hits[2 * (s + i + 1)]);
                std::swap(hits[2 * (s + i) + 1], hits[2 * (s + i + 1) + 1]);
                swapped = true;
            }
        }
        std::free(a);
    }
    emptyFile("AFS.txt");
    for (int i = 0; i < nAFS; ++i) appendRecord("AFS.txt", "%f %f\n", B[i][0], B[i][1]);
}

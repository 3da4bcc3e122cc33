/*
 * Grows boundary polygons from a start triangle, intersects an outer with an inner polygon, and
 * writes the rings or the pieces between them as text. OUTER_RUN and INNER_RUN both go through
 * polygonRun, which gets its triangle from ops.StartPoints, passes it to inflatePolygon and closes
 * the result by repeating row 0 in row count. computeCrossings depends on that closing row, and
 * pairCrossings must then reorder its result before pieceCount, walkPiece and the three-piece
 * output use it. Results are tested for finite values before their file is opened, and the open
 * files are held in the shared handles tempfile and tempfileXges.
 */
#include "Bounds.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>
#include <vector>

#include "LineAFS.h"
#include "NewPoint.h"
#include "inputchecks.h"
#include "runlog.h"

FILE *openOutputFile(const char *path)
{
    return runlog::openOutput(path, "w");
}

void closeOutputFile(FILE *&f, const char *path)
{
    runlog::closeOutput(f, path);
}

void writeTimingRecord(const char *path, std::clock_t start)
{
    runlog::writeTiming(path, static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC,
                        runlog::timingFormat::noFinalNewline);
}

void requireFiniteResult(bool finite, const char *path)
{
    if (!finite) runlog::failNotFiniteResult(path);
}

void writeUnknownsFile(const char *path, Matrix unknowns, int count)
{
    // A count of 0 or -1, the info value of a failed start, reaches this point too; the loop then
    // writes no row and the file ends up empty.
    requireFiniteResult(inputchecks::allFinite(unknowns, count, 4), path);
    tempfileXges = openOutputFile(path);
    for (int i = 0; i < count; ++i)
        std::fprintf(tempfileXges, "%15.15e %15.15e %15.15e %15.15e\n", unknowns[i][0], unknowns[i][1],
                     unknowns[i][2], unknowns[i][3]);
    closeOutputFile(tempfileXges, path);
}

int inflatePolygon(int k, int n, Matrix vertices, Vector lengths, double stopcrit, double boundprec,
                   int maxedges, int maxfuncalls, Vector t, int *N, int *p, int *uiparm, double *urparm,
                   int *funcalls, Matrix unknowns, Vector gains, Vector stepValues, int *bisections,
                   VectorInt excludedEdges, const programFiles &files, const pointOperations &ops, int *state)
{
    // The start triangle fills rows 0..2, so both the vertex count and the step number begin at 3.
    int count = 3, removal = 0;
    *state = inflation_step::kStepMade;
    // step rises even when no vertex was added, which bounds the loop. With maxedges = 5 there are
    // at most two steps (3 and 4), and count reaches 5 only if both added a vertex; with maxedges
    // = 3 no step is made.
    for (int step = 3; step < maxedges;) {
        Laenge(vertices, count, lengths);
        // The value is stored under the count before the step, so a step that adds no vertex has
        // its entry overwritten by the next one.
        stepValues[count] = ops.NewPoint(k, n, vertices, count, lengths, stopcrit, boundprec, maxfuncalls,
                                         state, t, N, p, uiparm, urparm, funcalls, unknowns, gains, &removal,
                                         1, 0, bisections, excludedEdges, ops);
        // Both early exits leave before count is raised, so the last step adds no vertex to the
        // returned count.
        if (*state == inflation_step::kDone) break;
        if (*state == inflation_step::kCallLimit) {
            appendRunLog(files, " Warning: Maximal number of funcalls (%d) reached.\n", *funcalls);
            break;
        }
        if (removal == inflation_step::kVertexAdded) ++count;
        ++step;
        if (count == maxedges)
            appendRunLog(files, " Warning: Maximal number of steps (%d) reached.\n", count);
    }
    return count;
}

namespace bounds_detail {

// vertices needs count + 1 rows, one more than the polygon has vertices.
void closePolygon(Matrix vertices, int count)
{
    // A count of -1 would index the row before the first.
    if (count < 1) return;
    vertices[count][0] = vertices[0][0];
    vertices[count][1] = vertices[0][1];
}

}  // namespace bounds_detail

using bounds_detail::closePolygon;

int polygonRun(int type, int lineTest, const char *startName, int k, int n, Matrix vertices, Vector lengths,
               double stopcrit, double boundprec, int maxedges, int maxfuncalls, Vector t, Vector startPoint,
               int *N, int *p, int *uiparm, double *urparm, int *funcalls, Matrix unknowns, Vector gains,
               Vector stepValues, int *bisections, VectorInt excludedEdges, const programFiles &files,
               const pointOperations &ops, int *limitReached)
{
    // The point test reads its settings from uiparm, so the type must be set before StartPoints.
    // It stays set after the return.
    uiparm[afs3::kType] = type;
    excludedEdges[0] = 0;
    *limitReached = 0;
    int lineFlag = 0;
    const int info = ops.StartPoints(k, n, vertices, boundprec, t, N, p, uiparm, urparm, startPoint, funcalls,
                                     unknowns, bisections, &lineFlag, ops);
    int count = 3;
    // The line test goes before the info value: with lineTest set, a lineFlag of 1 leads to
    // LineAFS whatever info says. Without lineTest, info alone decides.
    if (lineTest && lineFlag == 1) {
        int unique = 0;
        LineAFS(k, n, vertices, boundprec, t, *p, uiparm, urparm, startPoint, funcalls, unknowns, &count,
                bisections, &unique, ops);
    } else if (info < start_triangle::kFound) {
        appendRunLog(files, " Warning: %s is not valid. Computation canceled. Info-value: %d.\n", startName,
                     info);
        // Returned without closing, since the value is an info code and not a row number.
        return info;
    } else {
        int state = inflation_step::kStepMade;
        count = inflatePolygon(k, n, vertices, lengths, stopcrit, boundprec, maxedges, maxfuncalls, t, N, p,
                               uiparm, urparm, funcalls, unknowns, gains, stepValues, bisections,
                               excludedEdges, files, ops, &state);
        if (state == inflation_step::kCallLimit) *limitReached = 1;
    }
    closePolygon(vertices, count);
    return count;
}

int OUTER_RUN(int k, int n, Matrix vertices, Vector lengths, double stopcrit, double boundprec, int maxedges,
              int maxfuncalls, Vector t, Vector startPoint, int *N, int *p, int *uiparm, double *urparm,
              int *funcalls, Matrix unknowns, Vector gains, Vector stepValues, int *bisections,
              VectorInt excludedEdges, const programFiles &files, const pointOperations &ops)
{
    int limitReached = 0;
    const int count =
        polygonRun(point_test::kOuter, 0, "Startvector", k, n, vertices, lengths, stopcrit, boundprec,
                   maxedges, maxfuncalls, t, startPoint, N, p, uiparm, urparm, funcalls, unknowns, gains,
                   stepValues, bisections, excludedEdges, files, ops, &limitReached);
    // Also written after a failed start, so that no unknowns of an earlier run stay behind in the
    // file.
    writeUnknownsFile("wrap/AFScor1.txt", unknowns, count);
    return count;
}

int INNER_RUN(int k, int n, Matrix vertices, Vector lengths, double stopcrit, double boundprec, int maxedges,
              int maxfuncalls, Vector t, Vector startPoint, int *N, int *p, int *uiparm, double *urparm,
              int *funcalls, Matrix unknowns, Vector gains, Vector stepValues, int *bisections,
              int *noIntersection, VectorInt excludedEdges, const programFiles &files,
              const pointOperations &ops)
{
    // The scalars follow the factor entries in urparm: with 3 components, k = 10 and n = 20 they
    // begin at index 90. The offset must agree with the packing done by the caller.
    const double negA = urparm[ops.components * (k + n) + afs3::kNegA];
    *noIntersection = 0;
    int limitReached = 0;
    const int count =
        polygonRun(point_test::kInner, 0, "Startvector", k, n, vertices, lengths, stopcrit, boundprec,
                   maxedges, maxfuncalls, t, startPoint, N, p, uiparm, urparm, funcalls, unknowns, gains,
                   stepValues, bisections, excludedEdges, files, ops, &limitReached);
    // Without a vertex there is no smallest ratio to look for and nothing to rotate.
    if (count < 1) {
        writeUnknownsFile("wrap/AFScor2.txt", unknowns, count);
        return count;
    }

    std::vector<double> ratio(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        ratio[static_cast<std::size_t>(i)] = ops.firstRowRatio(vertices[i], k, n, uiparm, urparm);
    int iMin = 0;
    // If the smallest ratio passes, all do, so one comparison settles the flag. The margin absorbs
    // rounding: with negA = -1e-12 the limit is -1.01e-12, and a ratio of -1.005e-12 still passes.
    const double rMin = MinVecId(ratio.data(), count, &iMin);
    *noIntersection = (rMin >= negA - 1e-14) ? 1 : 0;

    // Rotate rows 0..count-1 to start at vertex iMin; row count (the closing
    // row) keeps its place.
    std::rotate(vertices, vertices + iMin, vertices + count);
    // The rotation brought another vertex into row 0, so the closing row has to be copied again.
    closePolygon(vertices, count);

    // The unknowns keep the order in which the run built the vertices.
    writeUnknownsFile("wrap/AFScor2.txt", unknowns, count);

    // Reverse: row m takes row count - m.
    for (int m = 0, e = count; m < e; ++m, --e) std::swap(vertices[m], vertices[e]);
    // Rows 0 and count held the same vertex, so the reversed polygon keeps its start and is still
    // closed: v0 v1 v2 v3 v0 has become v0 v3 v2 v1 v0.
    return count;
}

crossingSet computeCrossings(Matrix outerCopy, int nOut, Matrix innerCopy, int nInn)
{
    crossingSet c;
    // This loop order leaves innerEdge ascending, which the pairing and the walk along the inner
    // polygon build on. Crossings of one inner edge come in the order of the outer edges, not of
    // their distance.
    for (int e = 0; e < nInn; ++e) {
        const double *Q = innerCopy[e], *Q2 = innerCopy[e + 1];
        const double dxi = Q2[0] - Q[0], dyi = Q2[1] - Q[1];
        for (int o = 0; o < nOut; ++o) {
            const double *W = outerCopy[o], *R = outerCopy[o + 1];
            const double dxo = W[0] - R[0], dyo = W[1] - R[1];
            // Cramer's rule for R + tau (W - R) = Q2 - sigma (Q2 - Q). For W = (0, 0), R = (2, 0),
            // Q = (0.5, -1) and Q2 = (0.5, 1), det is -4, tau 0.75 and sigma 0.5, which gives the
            // point (0.5, 0).
            const double det = dxo * dyi - dxi * dyo;
            // Written as a negation so that a NaN is skipped as well; the same holds for the two
            // range tests below.
            if (!(doubabs(det) > 1e-10)) continue;
            const double ax = Q2[0] - R[0], ay = Q2[1] - R[1];
            const double tau = (dyi * ax - dxi * ay) / det;
            // The open range leaves out the ends of the edge, where a crossing could be found on
            // both edges that share the vertex.
            if (!(1e-15 < tau && tau < 0.999999999999999)) continue;
            const double sigma = (dxo * ay - ax * dyo) / det;
            if (!(1e-15 < sigma && sigma < 0.999999999999999)) continue;
            c.x.push_back(tau * W[0] + (1 - tau) * R[0]);
            c.y.push_back(tau * W[1] + (1 - tau) * R[1]);
            c.tau.push_back(tau);
            c.outerEdge.push_back(o);
            c.innerEdge.push_back(e);
        }
    }
    return c;
}

void pairCrossings(crossingSet &c, Matrix innerCopy, int nOut)
{
    // With an odd number of crossings the last one stays unpaired: 7 crossings give 3 pairs.
    const int pairs = c.size() / 2;
    for (int q = 0; q < pairs; ++q) {
        const std::size_t a = static_cast<std::size_t>(2 * q), b = a + 1;
        if (c.innerEdge[a] == c.innerEdge[b]) {
            const double *V = innerCopy[c.innerEdge[a]];
            auto d2 = [&](std::size_t i) {
                const double dx = c.x[i] - V[0], dy = c.y[i] - V[1];
                return dx * dx + dy * dy;
            };
            // Squared distances order the points as distances would, without a root. At equal
            // distance the order stays.
            if (d2(a) > d2(b)) {
                // The arrays are parallel, so an exchange has to move all entries of a crossing
                // together.
                std::swap(c.x[a], c.x[b]);
                std::swap(c.y[a], c.y[b]);
                std::swap(c.tau[a], c.tau[b]);
                std::swap(c.outerEdge[a], c.outerEdge[b]);
                std::swap(c.innerEdge[a], c.innerEdge[b]);
            }
        }
        // With nOut = 10 and outer edges 1 and 8, the first becomes 11 and the walk visits 9, 10
        // and 11, that is vertices 9, 0 and 1. From here on outerEdge can be nOut or more and is
        // no row number until nOut is taken off.
        if (c.outerEdge[a] < c.outerEdge[b]) c.outerEdge[a] += nOut;
    }
}

int pieceCount(int p, VectorInt innerEdges, VectorInt outerEdges)
{
    // Must equal the number of points walkPiece visits, the 3 being the crossings (the first one
    // twice). Inner edges 2 and 5 with outer edges 11 and 8 give 3 + 3 + 3 = 9.
    return innerEdges[2 * p + 1] - innerEdges[2 * p] + outerEdges[2 * p] - outerEdges[2 * p + 1] + 3;
}

namespace bounds_detail {

void writeHeader(FILE *f, int a1, int a2, int b1, int b2, int c1, int c2, int d1, int d2, int e1, int e2)
{
    std::fprintf(f, "%d %d\n%d %d\n%d %d\n%d %d\n%d %d\n", a1, a2, b1, b2, c1, c2, d1, d2, e1, e2);
}

void writeRows(FILE *f, Matrix M, int rows)
{
    for (int i = 0; i < rows; ++i) std::fprintf(f, "%15.15e %15.15e\n", M[i][0], M[i][1]);
}

void writePiece(FILE *f, int p, int nOut, VectorInt innerEdges, VectorInt outerEdges, Matrix crossings,
                Matrix outerCopy, Matrix innerCopy)
{
    walkPiece(p, nOut, innerEdges, outerEdges, crossings, outerCopy, innerCopy,
              [f](const double *P) { std::fprintf(f, "%15.15e %15.15e\n", P[0], P[1]); });
}

bool finitePieces(int pieces, int cols, int nOut, VectorInt innerEdges, VectorInt outerEdges,
                  Matrix crossings, Matrix outerCopy, Matrix innerCopy)
{
    // The test follows the same walk as the output, so a vertex that no piece uses cannot stop the
    // run.
    bool finite = true;
    for (int p = 0; p < pieces; ++p)
        walkPiece(p, nOut, innerEdges, outerEdges, crossings, outerCopy, innerCopy,
                  [&](const double *P) { finite = finite && inputchecks::allFinite(P, cols); });
    return finite;
}

}  // namespace bounds_detail

using bounds_detail::writeHeader;
using bounds_detail::writeRows;

void PRINTDREI(int nOut, int nInn, VectorInt innerEdges, VectorInt outerEdges, Matrix crossings,
               Matrix outerCopy, Matrix innerCopy, int funcalls, int bisections, int kase, int firstHeader,
               int endFlag, const programFiles &files)
{
    // Another case returns before the file is opened and leaves an existing result file as it is.
    if (kase != 0 && kase != -1 && kase != 1) return;
    requireFiniteResult(kase == 1 ? bounds_detail::finitePieces(3, 2, nOut, innerEdges, outerEdges, crossings,
                                                                outerCopy, innerCopy)
                                  : inputchecks::allFinite(outerCopy, nOut + 1, 2) &&
                                        inputchecks::allFinite(innerCopy, nInn + 1, 2),
                        files.resultFile);
    tempfile = openOutputFile(files.resultFile);
    if (kase == 1) {
        // The header precedes the points, so the counts are worked out from the edge numbers
        // first.
        int counts[3];
        for (int p = 0; p < 3; ++p) counts[p] = pieceCount(p, innerEdges, outerEdges);
        writeHeader(tempfile, firstHeader, endFlag, 3, counts[0], counts[1], counts[2], funcalls, bisections,
                    nOut, nInn);
        for (int p = 0; p < 3; ++p)
            bounds_detail::writePiece(tempfile, p, nOut, innerEdges, outerEdges, crossings, outerCopy,
                                      innerCopy);
    } else {
        // Zeros take the place of the three piece counts. The last line counts the closing rows
        // too, so it gives the number of rows that follow for both polygons.
        writeHeader(tempfile, firstHeader, endFlag, kase == 0 ? 1 : -3, 0, 0, 0, funcalls, bisections,
                    nOut + 1, nInn + 1);
        writeRows(tempfile, outerCopy, nOut + 1);
        writeRows(tempfile, innerCopy, nInn + 1);
    }
    closeOutputFile(tempfile, files.resultFile);
}

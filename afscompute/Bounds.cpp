#include "Bounds.h"

#include <cmath>
#include <cstdlib>

#include "NewPoint.h"

FILE *openOutputFile(const char *path)
{
    FILE *f = std::fopen(path, "w");
    if (!f) {
        std::printf("Problem: The file %s cannot be written.\n", path);
        std::exit(1);
    }
    return f;
}

void writeTimingRecord(const char *path, std::clock_t start)
{
    tempfileT = openOutputFile(path);
    std::fprintf(tempfileT, "%d\n%f", 1, static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC);
    std::fclose(tempfileT);
    tempfileT = nullptr;
}

void writeUnknownsFile(const char *path, Matrix unknowns, int count)
{
    tempfileXges = openOutputFile(path);
    for (int i = 0; i < count; ++i)
        std::fprintf(tempfileXges, "%15.15e %15.15e %15.15e %15.15e\n", unknowns[i][0], unknowns[i][1],
                     unknowns[i][2], unknowns[i][3]);
    std::fclose(tempfileXges);
    tempfileXges = nullptr;
}

int inflatePolygon(int k, int n, Matrix vertices, Vector lengths, double stopcrit, double boundprec,
                   int maxedges, int maxfuncalls, Vector t, int *N, int *p, int *uiparm, double *urparm,
                   int *funcalls, Matrix unknowns, Vector gains, Vector stepValues, int *bisections,
                   VectorInt excludedEdges, const programFiles &files, const pointOperations &ops,
                   int *limitReached)
{
    int count = 3, state = 0, removal = 0;
    *limitReached = 0;
    for (int step = 3; step < maxedges;) {
        Laenge(vertices, count, lengths);
        stepValues[count] = ops.NewPoint(k, n, vertices, count, lengths, stopcrit, boundprec, maxfuncalls,
                                         &state, t, N, p, uiparm, urparm, funcalls, unknowns, gains, &removal,
                                         1, 0, bisections, excludedEdges, ops);
        if (state == 1) break;
        if (state == -2) {
            appendRunLog(files, " Warning: Maximal number of funcalls (%d) reached.\n", *funcalls);
            *limitReached = 1;
            break;
        }
        if (removal == 0) ++count;
        ++step;
        if (count == maxedges)
            appendRunLog(files, " Warning: Maximal number of steps (%d) reached.\n", count);
    }
    return count;
}

namespace bounds_detail {

void closePolygon(Matrix vertices, int count)
{
    if (count < 1) return;
    vertices[count][0] = vertices[0][0];
    vertices[count][1] = vertices[0][1];
}

// Initial triangle and inflation of one bound run; count = the start's info
// value when no triangle was found.
int boundRun(int type, int k, int n, Matrix vertices, Vector lengths, double stopcrit, double boundprec,
             int maxedges, int maxfuncalls, Vector t, Vector startPoint, int *N, int *p, int *uiparm,
             double *urparm, int *funcalls, Matrix unknowns, Vector gains, Vector stepValues, int *bisections,
             VectorInt excludedEdges, const programFiles &files, const pointOperations &ops)
{
    uiparm[afs3::kType] = type;
    excludedEdges[0] = 0;
    int lineFlag = 0;
    const int info = ops.StartPoints(k, n, vertices, boundprec, t, N, p, uiparm, urparm, startPoint, funcalls,
                                     unknowns, bisections, &lineFlag, ops);
    if (info < 1) {
        appendRunLog(files,
                     " Warning: Startvector is not valid. Computation canceled. "
                     "Info-value: %d.\n",
                     info);
        return info;
    }
    int limitReached = 0;
    const int count = inflatePolygon(k, n, vertices, lengths, stopcrit, boundprec, maxedges, maxfuncalls, t,
                                     N, p, uiparm, urparm, funcalls, unknowns, gains, stepValues, bisections,
                                     excludedEdges, files, ops, &limitReached);
    closePolygon(vertices, count);
    return count;
}

}  // namespace bounds_detail

int OUTER_RUN(int k, int n, Matrix vertices, Vector lengths, double stopcrit, double boundprec, int maxedges,
              int maxfuncalls, Vector t, Vector startPoint, int *N, int *p, int *uiparm, double *urparm,
              int *funcalls, Matrix unknowns, Vector gains, Vector stepValues, int *bisections,
              VectorInt excludedEdges, const programFiles &files, const pointOperations &ops)
{
    const int count = bounds_detail::boundRun(
        1, k, n, vertices, lengths, stopcrit, boundprec, maxedges, maxfuncalls, t, startPoint, N, p, uiparm,
        urparm, funcalls, unknowns, gains, stepValues, bisections, excludedEdges, files, ops);
    writeUnknownsFile("wrap/AFScor1.txt", unknowns, count);
    return count;
}

crossingSet computeCrossings(Matrix outerCopy, int nOut, Matrix innerCopy, int nInn)
{
    crossingSet c;
    for (int e = 0; e < nInn; ++e) {
        const double *Q = innerCopy[e], *Q2 = innerCopy[e + 1];
        const double dxi = Q2[0] - Q[0], dyi = Q2[1] - Q[1];
        for (int o = 0; o < nOut; ++o) {
            const double *W = outerCopy[o], *R = outerCopy[o + 1];
            const double dxo = W[0] - R[0], dyo = W[1] - R[1];
            const double det = dxo * dyi - dxi * dyo;
            if (!(doubabs(det) > 1e-10)) continue;
            const double ax = Q2[0] - R[0], ay = Q2[1] - R[1];
            const double tau = (dyi * ax - dxi * ay) / det;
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

int pieceCount(int p, VectorInt innerEdges, VectorInt outerEdges)
{
    return innerEdges[2 * p + 1] - innerEdges[2 * p] + outerEdges[2 * p] - outerEdges[2 * p + 1] + 3;
}

void buildPiece(int p, int nOut, VectorInt innerEdges, VectorInt outerEdges, Matrix crossings,
                Matrix outerCopy, Matrix innerCopy, Matrix piece)
{
    const int c0 = 2 * p, c1 = 2 * p + 1;
    int row = 0;
    auto put = [&](const double *P) {
        piece[row][0] = P[0];
        piece[row][1] = P[1];
        ++row;
    };
    put(crossings[c0]);
    for (int v = innerEdges[c0] + 1; v <= innerEdges[c1]; ++v) put(innerCopy[v]);
    put(crossings[c1]);
    for (int m = outerEdges[c1] + 1; m <= outerEdges[c0]; ++m) put(outerCopy[m >= nOut ? m - nOut : m]);
    put(crossings[c0]);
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

}  // namespace bounds_detail

using bounds_detail::writeHeader;
using bounds_detail::writeRows;

void PRINTDREI(int nOut, int nInn, VectorInt innerEdges, VectorInt outerEdges, Matrix crossings,
               Matrix outerCopy, Matrix innerCopy, int funcalls, int bisections, int kase, int firstHeader,
               int endFlag, const programFiles &files)
{
    if (kase != 0 && kase != -1 && kase != 1) return;
    tempfile = openOutputFile(files.resultFile);
    if (kase == 1) {
        int counts[3];
        Matrix pieces[3];
        for (int p = 0; p < 3; ++p) {
            counts[p] = pieceCount(p, innerEdges, outerEdges);
            pieces[p] = isMatrix(counts[p], 2);
            buildPiece(p, nOut, innerEdges, outerEdges, crossings, outerCopy, innerCopy, pieces[p]);
        }
        writeHeader(tempfile, firstHeader, endFlag, 3, counts[0], counts[1], counts[2], funcalls, bisections,
                    nOut, nInn);
        for (int p = 0; p < 3; ++p) {
            writeRows(tempfile, pieces[p], counts[p]);
            clearMatrix(pieces[p], counts[p]);
        }
    } else {
        writeHeader(tempfile, firstHeader, endFlag, kase == 0 ? 1 : -3, 0, 0, 0, funcalls, bisections,
                    nOut + 1, nInn + 1);
        writeRows(tempfile, outerCopy, nOut + 1);
        writeRows(tempfile, innerCopy, nInn + 1);
    }
    std::fclose(tempfile);
    tempfile = nullptr;
}

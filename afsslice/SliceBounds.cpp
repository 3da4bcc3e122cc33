#include "SliceBounds.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "Bounds.h"
#include "SliceIsGood.h"

namespace afsslice {

int INNER_RUN(int k, int n, Matrix vertices, Vector lengths, double stopcrit, double boundprec, int maxedges,
              int maxfuncalls, Vector t, Vector startPoint, int *N, int *u, int *uiparm, double *urparm,
              int *funcalls, Matrix unknowns, Vector gains, Vector stepValues, int *bisections,
              int *noIntersection, VectorInt excludedEdges, const pointOperations &ops)
{
    const int J = scalarOffset(k, n);
    const double negA = urparm[J + kNegA];
    *noIntersection = 0;

    // The shared bound run empties the excluded edges first: edge numbers
    // of the outer polygon name nothing in this one.
    const int count = bounds_detail::boundRun(
        2, k, n, vertices, lengths, stopcrit, boundprec, maxedges, maxfuncalls, t, startPoint, N, u, uiparm,
        urparm, funcalls, unknowns, gains, stepValues, bisections, excludedEdges, *ops.files, ops);
    if (count < 1) {
        writeUnknownsFile("wrap/AFScor2.txt", unknowns, count);
        return count;
    }

    // Ratio of the smallest to the largest entry of the first row of A at
    // every vertex.
    const int *cfg = uiparm + kFirstFree;
    const double *plane = urparm + J + kPlaneA;
    const double *R = urparm + 4 * k;
    std::vector<double> ratio(static_cast<std::size_t>(count));
    for (int v = 0; v < count; ++v) {
        double P[3], lo, hi;
        spacePoint(cfg, plane, vertices[v][0], vertices[v][1], P);
        detail::firstRowExtremes(P, n, R, &lo, &hi);
        ratio[static_cast<std::size_t>(v)] = lo / hi;
    }
    int iMin = 0;
    const double m = MinVecId(ratio.data(), count, &iMin);
    *noIntersection = (m >= negA - 1e-14) ? 1 : 0;

    // Rotate to start at vertex iMin.
    std::vector<double> copy(static_cast<std::size_t>(2 * count));
    for (int v = 0; v < count; ++v) {
        copy[static_cast<std::size_t>(2 * v)] = vertices[v][0];
        copy[static_cast<std::size_t>(2 * v + 1)] = vertices[v][1];
    }
    for (int v = 0; v < count; ++v) {
        const int from = mod(v + iMin, count);
        vertices[v][0] = copy[static_cast<std::size_t>(2 * from)];
        vertices[v][1] = copy[static_cast<std::size_t>(2 * from + 1)];
    }
    vertices[count][0] = vertices[0][0];
    vertices[count][1] = vertices[0][1];

    // The unknowns keep the order in which the run built the vertices.
    writeUnknownsFile("wrap/AFScor2.txt", unknowns, count);

    // Reverse: row w takes row count - w.
    for (int w = 0, e = count; w < e; ++w, --e) std::swap(vertices[w], vertices[e]);
    return count;
}

namespace {

void writeSpacePoint(FILE *f, const double *P)
{
    std::fprintf(f, "%15.15e %15.15e %15.15e\n", P[0], P[1], P[2]);
}

}  // namespace

void PRINTNSEG(int nOut, int nInn, VectorInt innerEdges, VectorInt outerEdges, Matrix crossings,
               Matrix outerPolygon, Matrix innerPolygon, int funcalls, int bisections, int lead, int runFlag,
               int nseg)
{
    tempfile = openOutputFile(sliceFiles.resultFile);
    std::fprintf(tempfile, "%d %d %d\n%d %d %d\n%d %d %d\n", lead, runFlag, nseg, funcalls, bisections, nOut,
                 nInn, 0, 0);
    for (int g = 0; g < nseg; ++g) {
        const int L =
            outerEdges[2 * g] - outerEdges[2 * g + 1] + innerEdges[2 * g + 1] - innerEdges[2 * g] + 3;
        std::fprintf(tempfile, "%d %d %d\n", L, 0, 0);
    }
    for (int g = 0; g < nseg; ++g) {
        const int c0 = 2 * g, c1 = 2 * g + 1;
        writeSpacePoint(tempfile, crossings[c0]);
        for (int v = innerEdges[c0] + 1; v <= innerEdges[c1]; ++v) writeSpacePoint(tempfile, innerPolygon[v]);
        writeSpacePoint(tempfile, crossings[c1]);
        for (int h = outerEdges[c1] + 1; h <= outerEdges[c0]; ++h)
            writeSpacePoint(tempfile, outerPolygon[h >= nOut ? h - nOut : h]);
        writeSpacePoint(tempfile, crossings[c0]);
    }
    std::fclose(tempfile);
    tempfile = nullptr;
}

sliceCrossings computeCrossings(Matrix outerFree, int nOut, Matrix innerFree, int nInn, Matrix outerSpace)
{
    sliceCrossings c;
    for (int l = 0; l < nInn; ++l) {
        const double *C = innerFree[l], *D = innerFree[l + 1];
        for (int q = 0; q < nOut; ++q) {
            const double *A = outerFree[q], *B = outerFree[q + 1];
            const double det = (A[0] - B[0]) * (D[1] - C[1]) - (D[0] - C[0]) * (A[1] - B[1]);
            if (!(std::fabs(det) > 1e-10)) continue;
            const double lambda = ((D[1] - C[1]) * (D[0] - B[0]) - (D[0] - C[0]) * (D[1] - B[1])) / det;
            if (!(1e-15 < lambda && lambda < 0.999999999999999)) continue;
            const double mu = ((A[0] - B[0]) * (D[1] - B[1]) - (D[0] - B[0]) * (A[1] - B[1])) / det;
            if (!(1e-15 < mu && mu < 0.999999999999999)) continue;
            const double *As = outerSpace[q], *Bs = outerSpace[q + 1];
            for (int i = 0; i < 2; ++i) c.free.push_back(lambda * A[i] + (1 - lambda) * B[i]);
            for (int i = 0; i < 3; ++i) c.space.push_back(lambda * As[i] + (1 - lambda) * Bs[i]);
            c.outerEdge.push_back(q);
            c.innerEdge.push_back(l);
        }
    }
    return c;
}

void pairCrossings(sliceCrossings &c, Matrix innerFree, int nOut)
{
    const int pairs = c.size() / 2;
    for (int g = 0; g < pairs; ++g) {
        const std::size_t a = static_cast<std::size_t>(2 * g), b = a + 1;
        if (c.innerEdge[a] == c.innerEdge[b]) {
            const double *V = innerFree[c.innerEdge[a]];
            auto d2 = [&](std::size_t i) {
                const double dx = c.free[2 * i] - V[0], dy = c.free[2 * i + 1] - V[1];
                return dx * dx + dy * dy;
            };
            if (d2(a) > d2(b)) {
                for (std::size_t i = 0; i < 2; ++i) std::swap(c.free[2 * a + i], c.free[2 * b + i]);
                for (std::size_t i = 0; i < 3; ++i) std::swap(c.space[3 * a + i], c.space[3 * b + i]);
                std::swap(c.outerEdge[a], c.outerEdge[b]);
                std::swap(c.innerEdge[a], c.innerEdge[b]);
            }
        }
        if (c.outerEdge[a] < c.outerEdge[b]) c.outerEdge[a] += nOut;
    }
}

int SLICE_RESULT(Matrix outerFree, Matrix outerSpace, int nOut, Matrix innerFree, Matrix innerSpace, int nInn,
                 int funcalls, int bisections, int runFlag)
{
    sliceCrossings c = computeCrossings(outerFree, nOut, innerFree, nInn, outerSpace);
    const int j = c.size();

    if (j < 6 && openRunLog(sliceFiles)) {
        std::fprintf(logfile, "%%%% Warning: The number of intersection points (%d) is less than 6:\n%%%%",
                     j);
        for (int i = 0; i < j; ++i)
            std::fprintf(logfile, "   (%f, %f, %f)", c.space[static_cast<std::size_t>(3 * i)],
                         c.space[static_cast<std::size_t>(3 * i + 1)],
                         c.space[static_cast<std::size_t>(3 * i + 2)]);
        std::fprintf(logfile, "\n");
        closeRunLog();
    }

    pairCrossings(c, innerFree, nOut);

    // Crossing store of the writers (at least one row).
    const int rows = imax(j, 1);
    Matrix points = isMatrix(rows, 3);
    VectorInt outerEdges = isVectorInt(rows);
    VectorInt innerEdges = isVectorInt(rows);
    for (int i = 0; i < j; ++i) {
        for (int m = 0; m < 3; ++m) points[i][m] = c.space[static_cast<std::size_t>(3 * i + m)];
        outerEdges[i] = c.outerEdge[static_cast<std::size_t>(i)];
        innerEdges[i] = c.innerEdge[static_cast<std::size_t>(i)];
    }

    if (j % 2 == 0)
        PRINTNSEG(nOut, nInn, innerEdges, outerEdges, points, outerSpace, innerSpace, funcalls, bisections, 1,
                  runFlag, j / 2);
    else
        PRINTDREI(nOut, nInn, innerEdges, outerEdges, points, outerFree, innerFree, funcalls, bisections, -1,
                  1, runFlag, sliceFiles);

    clearMatrix(points, rows);
    std::free(outerEdges);
    std::free(innerEdges);
    return j;
}

}  // namespace afsslice

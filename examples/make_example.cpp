// Writes a three-component model problem into <folder>/wrap/: a consecutive
// reaction X -> Y -> Z (rate constants 1 and 0.25) observed at 30 times with
// three Gaussian bands over 60 channels, 0.1 added to every concentration and
// spectral entry. The data D = C A are reduced by the singular value
// decomposition to L = U S and R = V^T (three terms); the true spectra give
// the points of T in InitT.txt.
//
// usage: make_example <folder>
#include <sys/stat.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "mathtools.h"

namespace {

constexpr int kTimes = 30;
constexpr int kChannels = 60;
constexpr int kComponents = 3;

bool writeMatrix(const std::string &path, int rows, int cols, Matrix M)
{
    FILE *f = std::fopen(path.c_str(), "w");
    if (!f) return false;
    for (int i = 0; i < rows; ++i) {
        for (int j = 0; j < cols; ++j) std::fprintf(f, "%s%.17e", j ? " " : "", M[i][j]);
        std::fprintf(f, "\n");
    }
    return std::fclose(f) == 0;
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_example <folder>\n");
        return 2;
    }
    const std::string folder = argv[1];
    const std::string wrap = folder + "/wrap";
    if ((mkdir(folder.c_str(), 0755) != 0 && errno != EEXIST) ||
        (mkdir(wrap.c_str(), 0755) != 0 && errno != EEXIST)) {
        std::fprintf(stderr, "make_example: cannot create %s\n", wrap.c_str());
        return 1;
    }

    const int k = kTimes, n = kChannels, s = kComponents;
    const double k1 = 1.0, k2 = 0.25;
    Matrix C = isMatrix(k, s), A = isMatrix(s, n), D = isMatrix(k, n);
    for (int j = 0; j < k; ++j) {
        const double t = 10.0 * j / 29.0;
        const double x = std::exp(-k1 * t);
        const double y = k1 / (k2 - k1) * (std::exp(-k1 * t) - std::exp(-k2 * t));
        C[j][0] = x + 0.1;
        C[j][1] = y + 0.1;
        C[j][2] = (1.0 - x - y) + 0.1;
    }
    const double mu[kComponents] = {15.0, 30.0, 45.0};
    for (int i = 0; i < s; ++i)
        for (int c = 0; c < n; ++c) A[i][c] = std::exp(-(c - mu[i]) * (c - mu[i]) / 72.0) + 0.1;
    MatMat(k, s, n, C, A, D);

    Matrix U = isMatrix(k, k), V = isMatrix(n, n);
    Vector sv = isVector(k < n ? k : n);
    SVD(k, n, U, sv, V, D, 1);

    // L = U S and R = V^T on three terms, signs fixed: row 0 of R with a
    // positive sum, rows 1 and 2 with their largest-magnitude entry positive.
    Matrix L = isMatrix(k, s), R = isMatrix(s, n);
    for (int i = 0; i < s; ++i) {
        double sum = 0.0, big = 0.0;
        for (int c = 0; c < n; ++c) {
            sum += V[c][i];
            if (std::fabs(V[c][i]) > std::fabs(big)) big = V[c][i];
        }
        const double flip = (i == 0 ? sum : big) < 0.0 ? -1.0 : 1.0;
        for (int c = 0; c < n; ++c) R[i][c] = flip * V[c][i];
        for (int j = 0; j < k; ++j) L[j][i] = flip * U[j][i] * sv[i];
    }

    // True points: A = T R with R orthonormal rows gives T = A R^T; each row
    // scaled so that its first entry is 1.
    Matrix T = isMatrix(s, s);
    for (int i = 0; i < s; ++i) {
        for (int m = 0; m < s; ++m) {
            double acc = 0.0;
            for (int c = 0; c < n; ++c) acc += A[i][c] * R[m][c];
            T[i][m] = acc;
        }
        const double first = T[i][0];
        for (int m = 0; m < s; ++m) T[i][m] /= first;
    }

    bool ok = true;
    {
        FILE *f = std::fopen((wrap + "/allg.txt").c_str(), "w");
        ok = f != nullptr;
        if (f) {
            // k n s maxedges maxfuncalls funcprec stopcrit boundprec negC negA
            std::fprintf(f, "%d\n%d\n%d\n%d\n%d\n%s\n%s\n%s\n%s\n%s\n", k, n, s, 200, 20000, "1e-10", "1e-3",
                         "1e-3", "-1e-12", "-1e-12");
            ok = std::fclose(f) == 0;
        }
    }
    ok = ok && writeMatrix(wrap + "/L.txt", k, s, L);
    ok = ok && writeMatrix(wrap + "/R.txt", s, n, R);
    ok = ok && writeMatrix(wrap + "/InitT.txt", s, s, T);

    clearMatrix(C, k);
    clearMatrix(A, s);
    clearMatrix(D, k);
    clearMatrix(U, k);
    clearMatrix(V, n);
    free(sv);
    clearMatrix(L, k);
    clearMatrix(R, s);
    clearMatrix(T, s);
    if (!ok) {
        std::fprintf(stderr, "make_example: cannot write the files in %s\n", wrap.c_str());
        return 1;
    }
    std::printf("%s\n", wrap.c_str());
    return 0;
}

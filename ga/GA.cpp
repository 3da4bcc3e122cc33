// Genetic-algorithm optimiser: population of 20, rank-based stochastic
// universal sampling, two elite rows, fourteen crossover children and four
// mutants per generation.
#include "GA.h"

#include <cmath>
#include <cstdlib>
#include <limits>

namespace {

constexpr int kPopulation = 20;
constexpr int kPicks = 32;
constexpr int kMaxGenerations = 500;
constexpr int kElite = 2;
constexpr int kChildren = 14;
constexpr int kMutants = 4;
static_assert(kElite + kChildren + kMutants == kPopulation, "population layout");
static_assert(2 * kChildren + kMutants == kPicks, "every pick is used once");

// Objective value of one candidate. A value that is not a number ranks as
// +inf, so that the strict comparisons of the search never prefer it to a
// finite value.
double evaluate(gaObjective objective, int N, int p, double *x, int *uiparm, double *urparm)
{
    int n = N, q = p;  // the objective receives its sizes by reference
    const double f = objective(&n, &q, x, uiparm, urparm);
    return std::isnan(f) ? std::numeric_limits<double>::infinity() : f;
}

}  // namespace

void step(int g, Matrix population, Vector fitness, gaObjective objective, int N, int p, int *uiparm,
          double *urparm)
{
    // 1. Ranking (stable: equal values keep their row order).
    Vector sorted = isVector(kPopulation);
    VectorInt order = isVectorInt(kPopulation);
    for (int i = 0; i < kPopulation; ++i) {
        sorted[i] = fitness[i];
        order[i] = i;
    }
    bubblesort(sorted, order, kPopulation);
    Matrix ranked = isMatrix(kPopulation, p);
    for (int r = 0; r < kPopulation; ++r)
        for (int m = 0; m < p; ++m) ranked[r][m] = population[order[r]][m];

    // 2. Rank weights 1/sqrt(r+1), scaled to add up to 32; cumulative shares.
    Vector weight = isVector(kPopulation);
    Vector cumulative = isVector(kPopulation);
    double total = 0.0;
    for (int r = 0; r < kPopulation; ++r) {
        weight[r] = 1.0 / std::sqrt(r + 1.0);
        total += weight[r];
    }
    double running = 0.0;
    for (int r = 0; r < kPopulation; ++r) {
        weight[r] = weight[r] * kPicks / total;
        running += weight[r];
        cumulative[r] = running / kPicks;
    }

    // 3. Stochastic universal sampling: 32 equally spaced pointers from one
    //    draw (formed in double; 32*RAND_MAX overflows int).
    VectorInt pick = isVectorInt(kPicks);
    double pointer = toolkitRand() / (32.0 * RAND_MAX);
    int j = 0;
    for (int k = 0; k < kPicks; ++k) {
        if (k > 0) pointer += 1.0 / kPicks;
        while (j < kPopulation && !(pointer < cumulative[j])) ++j;
        pick[k] = (j < kPopulation) ? j : 0;  // past the last share: best rank
    }

    // 4. Shuffle the picks.
    RandPermI(pick, kPicks);

    // 5. Next generation.
    for (int m = 0; m < p; ++m) {
        population[0][m] = ranked[0][m];
        population[1][m] = ranked[1][m];
    }
    for (int l = 0; l < kChildren; ++l) {
        const double *A = ranked[pick[2 * l]];
        const double *B = ranked[pick[2 * l + 1]];
        double *child = population[kElite + l];
        for (int m = 0; m < p; ++m) {
            const double t = toolkitRand() / static_cast<double>(RAND_MAX);
            if (t > 0.5) child[m] = (2.0 - t) * t * A[m] + (1.0 - t) * (1.0 - t) * B[m];
            else child[m] = t * t * A[m] + (1.0 - t * t) * B[m];
        }
    }
    const double scale = 2.0 * (1.0 - 0.002 * g);
    for (int q = 0; q < kMutants; ++q) {
        const double *parent = ranked[pick[2 * kChildren + q]];
        double *mutant = population[kElite + kChildren + q];
        for (int m = 0; m < p; ++m) mutant[m] = parent[m] + scale * randn();
    }

    // 6. Evaluate every row, the elite rows included.
    for (int i = 0; i < kPopulation; ++i)
        fitness[i] = evaluate(objective, N, p, population[i], uiparm, urparm);

    clearMatrix(ranked, kPopulation);
    std::free(sorted);
    std::free(order);
    std::free(weight);
    std::free(cumulative);
    std::free(pick);
}

int stopping(int g, int G, Vector history, double best)
{
    if (best < 1e-6) return 1;
    if (g <= 50) return 0;
    // Weighted relative changes over the 51 bests before generation g; the
    // most recent change has weight 1, the oldest 0.5^49.
    const double *h = history + (g - 51);
    double S = 0.0;
    for (int j = 1; j <= 50; ++j)
        S += std::fabs((h[j] - h[j - 1]) / (h[j - 1] + 1.0)) * std::ldexp(1.0, j - 50);
    if (g >= kMaxGenerations) return -1;
    if (g - G >= 51) return 1;
    return (0.02 * S <= 1e-6) ? 1 : 0;
}

double GA(gaObjective objective, int N, int p, Vector x, int *uiparm, double *urparm)
{
    Matrix population = isMatrix(kPopulation, p);
    Vector fitness = isVector(kPopulation);
    Vector history = isVector(kMaxGenerations + 1);

    for (int i = 0; i < kPopulation; ++i) {
        for (int m = 0; m < p; ++m) population[i][m] = randn();
        fitness[i] = evaluate(objective, N, p, population[i], uiparm, urparm);
    }
    history[0] = MinVec(fitness, kPopulation);
    int g = 0;
    int G = 1;
    for (;;) {
        ++g;
        step(g, population, fitness, objective, N, p, uiparm, urparm);
        const double best = MinVec(fitness, kPopulation);
        history[g] = best;
        if (g >= 2 && best < history[g - 1]) G = g;
        if (stopping(g, G, history, best) != 0) break;
    }

    int bestRow = 0;
    for (int i = 1; i < kPopulation; ++i)
        if (fitness[i] < fitness[bestRow]) bestRow = i;
    for (int m = 0; m < p; ++m) x[m] = population[bestRow][m];
    const double result = fitness[bestRow];

    clearMatrix(population, kPopulation);
    std::free(fitness);
    std::free(history);
    return result;
}

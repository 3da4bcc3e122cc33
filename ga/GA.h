// Genetic-algorithm optimiser: a population search (20 candidates) that
// minimises a sum of squares over p unknowns, with elitism, stochastic
// universal sampling, crossover and mutation.
//
// The objective is a parameter, so that every program binds its own: the
// program-side function `optimGA` evaluates the program's residual function
// at x (evaluation counter 1, ufparm = the program's dummy) and returns the
// FULL sum of squares of its N residuals (not half of it).
//
// Random draws come from the toolkit's generator (toolkitRand, randn,
// RandPermI), so a run is deterministic given the generator's sequence.
// This library does not depend on the solver library.
#pragma once

#include "mathtools.h"

// objective(&N, &p, x, uiparm, urparm) -> sum of squares (>= 0) at x[0..p-1]
typedef double (*gaObjective)(int *N, int *p, double *x, int *uiparm, double *urparm);

// Minimises objective over p >= 1 unknowns; N is the residual count handed to
// the objective. Writes the best vector found to x[0..p-1] (x is not read)
// and returns its objective value. A NaN objective value ranks as +inf; when
// every final value is NaN the result is +inf.
double GA(gaObjective objective, int N, int p, Vector x, int *uiparm, double *urparm);

// One generation g (1 .. 500): replaces population (20 x p) and fitness (20)
// by the next generation and its objective values.
void step(int g, Matrix population, Vector fitness, gaObjective objective, int N, int p, int *uiparm,
          double *urparm);

// Stopping rule after generation g: 0 go on, 1 target reached or search
// stalled, -1 generation limit reached. G is the generation of the last
// strict improvement, history[0..g] the best value per generation, best the
// best value of generation g.
int stopping(int g, int G, Vector history, double best);

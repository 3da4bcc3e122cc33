// Vertex test and inflation step of the slice program: the routines of
// afscompute's polygon inflation for nine transformation unknowns per vertex,
// with this program's point test and log.
#pragma once

#include "afsslice.h"

namespace afsslice {

// Vertex test of the point between stored vertices i and j: XStart sets the
// first four start unknowns from the two vertices (the other five keep what
// the previous test left in x); one point test, repeated from both
// neighbours' full stored unknowns when it reports that no feasible
// factorisation was found (type 2: result 1; type 4: result 0); the better
// retry is accepted. Leaves the accepted unknowns in x and the accepted value
// in *value; the function-call count grows by 1 or 3.
int Security(Vector point, int k, int n, Matrix store, int i, int j, Vector x,
             int *funcalls, int *N, int *u, int *uiparm, double *urparm, double *value,
             const pointOperations &ops);

// One inflation step (see afscompute's NewPoint): the outward march probes
// at 0.70711 d (or 0.25 gain), then in steps of 0.1 d; the log row ends after
// the bisection count. A new vertex with a bad angle is taken out again and
// the step starts over with the next trial weight. state: 1 done, -2 the
// function-call limit (polygon as at entry), 0 a step was made; removalFlag
// 1 when the vertex count did not grow. Returns the stopping measure.
double NewPoint(int k, int n, Matrix vertices, int count, Vector lengths, double stopcrit,
                double boundprec, int maxfuncalls, int *state, Vector x, int *N, int *u,
                int *uiparm, double *urparm, int *funcalls, Matrix unknowns, Vector gains,
                int *removalFlag, int h, int flag, int *bisections, VectorInt excludedEdges,
                const pointOperations &ops);

} // namespace afsslice

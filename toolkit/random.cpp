// Normal variates by Newton inversion of the distribution function, and the
// random permutations.
#include "mathtools.h"

#include <cmath>
#include <cstdlib>

randomGenerator toolkitRand = std::rand;

double randn()
{
    // The uniform value is formed in single precision (RAND_MAX = 2^31 - 1
    // rounds to 2^31 there); the Newton steps run in double.
    const float u = static_cast<float>(toolkitRand()) / static_cast<float>(RAND_MAX);
    const double twoU = 2.0 * static_cast<double>(u);
    double x = 0.0;
    double step;
    do {
        step =
            (std::erf(0.7071067811865475 * x) + 1.0 - twoU) / (0.7978845608028655 * std::exp(-0.5 * x * x));
        x -= step;
    } while (std::fabs(step) >= 1e-5);
    return x;
}

namespace {

// Takes for i = n-1 .. 0 the entry at k = round(r*i/RAND_MAX) out of the
// first i+1 positions and moves entry i into the gap. The product is formed
// in double: in int it overflows.
template <typename T> void randPerm(T *v, int n)
{
    if (n <= 0) return;
    T *b = static_cast<T *>(std::calloc(static_cast<std::size_t>(n), sizeof(T)));
    for (int i = n - 1; i >= 0; --i) {
        const double r = static_cast<double>(toolkitRand());
        long k = std::lround(r * i / RAND_MAX);
        if (k < 0 || k > i) k = k < 0 ? 0 : i;  // only for generators outside 0..RAND_MAX
        b[i] = v[k];
        v[k] = v[i];
    }
    for (int i = 0; i < n; ++i) v[i] = b[i];
    std::free(b);
}

}  // namespace

void RandPermI(VectorInt v, int n)
{
    randPerm(v, n);
}
void RandPermD(Vector v, int n)
{
    randPerm(v, n);
}

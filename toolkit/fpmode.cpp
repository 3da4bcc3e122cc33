// Flush-to-zero and denormals-are-zero in the SSE control register, set
// before main runs. Linked as an object into every program.
#if defined(__SSE__) || defined(__x86_64__)
#include <xmmintrin.h>
#endif

namespace {

__attribute__((constructor)) void setFloatingPointMode()
{
#if defined(__SSE__) || defined(__x86_64__)
    // bit 15: flush to zero, bit 6: denormals are zero
    _mm_setcsr(_mm_getcsr() | 0x8040u);
#endif
}

}  // namespace

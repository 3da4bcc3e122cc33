// Replacement operators new and delete that count every allocation, so that
// a test can check that a stretch of code allocates nothing.
#include <cstdlib>
#include <new>

#include "alloc_counter.h"

namespace {
long allocations = 0;
}  // namespace

long pftest::allocationCount()
{
    return allocations;
}

void *operator new(std::size_t size)
{
    ++allocations;
    if (void *p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void *operator new[](std::size_t size)
{
    return operator new(size);
}
void operator delete(void *p) noexcept
{
    std::free(p);
}
void operator delete[](void *p) noexcept
{
    std::free(p);
}
void operator delete(void *p, std::size_t) noexcept
{
    std::free(p);
}
void operator delete[](void *p, std::size_t) noexcept
{
    std::free(p);
}

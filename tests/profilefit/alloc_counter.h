// Number of allocations made through operator new so far in this test
// program (the replacement operators live in alloc_counter.cpp).
#pragma once

namespace pftest {
long allocationCount();
}  // namespace pftest

// Every test program counts its heap allocations, so a test can show that a step makes none.
#pragma once

namespace cm::test {

// Allocations so far through global new, and anything a test routes here (a library's own allocator).
[[nodiscard]] long AllocationCount();
void CountAllocation();

}  // namespace cm::test

// Every test and benchmark program counts its heap allocations, so a step can be shown to make none.
#pragma once

namespace cm::alloc {

// Allocations so far through global new, and anything a test routes here (a library's own allocator).
[[nodiscard]] long AllocationCount();
void CountAllocation();

}  // namespace cm::alloc

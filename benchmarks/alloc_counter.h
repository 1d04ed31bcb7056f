// Counts every heap allocation of the benchmark program, so step benchmarks can report allocations per step.
#pragma once

namespace cm::bench {

// Allocations so far: global new and anything routed here (Bullet's and Detour's allocators).
[[nodiscard]] long AllocationCount();
void CountAllocation();

}  // namespace cm::bench

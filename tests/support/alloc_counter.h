// Every test and benchmark program counts its heap allocations, so a step can be shown to make none.
#pragma once

namespace cm::alloc {

// Allocations so far through global new, and anything a test routes here (a library's own allocator).
[[nodiscard]] long AllocationCount();
void CountAllocation();

// Bullet's and Detour's own allocators routed through the count (on) or back to their defaults (off).
// Bullet's is counted where its block recycler asks the heap, not where Bullet asks the recycler.
void CountBulletAllocations(bool on);
void CountDetourAllocations(bool on);
void CountLibraryAllocations(bool on);

// Both libraries counted while it lives.
struct LibraryAllocationsCounted {
  LibraryAllocationsCounted() { CountLibraryAllocations(true); }
  ~LibraryAllocationsCounted() { CountLibraryAllocations(false); }
  LibraryAllocationsCounted(const LibraryAllocationsCounted&) = delete;
  LibraryAllocationsCounted& operator=(const LibraryAllocationsCounted&) = delete;
};

}  // namespace cm::alloc

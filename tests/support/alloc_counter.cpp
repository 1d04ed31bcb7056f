// Global new and delete replaced by counting versions on top of malloc and free.
#include "support/alloc_counter.h"

#include <DetourAlloc.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "platform/physics/bullet_memory.h"

namespace cm::alloc {
namespace {
std::atomic<long> allocations{0};

void* CountedAlloc(std::size_t size) noexcept {
  allocations.fetch_add(1, std::memory_order_relaxed);
  return std::malloc(size ? size : 1);
}

void* CountedBulletAlloc(std::size_t size) { return CountedAlloc(size); }
void* CountedDetourAlloc(std::size_t size, dtAllocHint) { return CountedAlloc(size); }
void LibraryFree(void* p) { std::free(p); }
}  // namespace

long AllocationCount() { return allocations.load(std::memory_order_relaxed); }
void CountAllocation() { allocations.fetch_add(1, std::memory_order_relaxed); }

// Counted below the recycler: a block it hands back again is no heap allocation, one it asks for is.
void CountBulletAllocations(bool on) {
  bullet_memory::Install();
  if (on)
    bullet_memory::SetUpstream(CountedBulletAlloc, LibraryFree);
  else
    bullet_memory::SetUpstream(nullptr, nullptr);
}

void CountDetourAllocations(bool on) {
  if (on)
    dtAllocSetCustom(CountedDetourAlloc, LibraryFree);
  else
    dtAllocSetCustom(nullptr, nullptr);
}

void CountLibraryAllocations(bool on) {
  CountBulletAllocations(on);
  CountDetourAllocations(on);
}

}  // namespace cm::alloc

// Replacing new and delete pairs malloc with free on purpose; inlined, GCC takes them for a mismatch.
// The whole family is replaced, so no allocation slips past the count and every block meets its own free.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
  if (void* p = cm::alloc::CountedAlloc(size)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
  if (void* p = cm::alloc::CountedAlloc(size)) return p;
  throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return cm::alloc::CountedAlloc(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return cm::alloc::CountedAlloc(size);
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
#pragma GCC diagnostic pop

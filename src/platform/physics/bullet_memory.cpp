// Free lists of Bullet's blocks by size class, under one lock.
#include "platform/physics/bullet_memory.h"

#include <LinearMath/btAlignedAllocator.h>
#include <malloc.h>

#include <algorithm>
#include <cstdlib>
#include <mutex>

namespace cm::bullet_memory {
namespace {

constexpr std::size_t classCount = largestClass / classStep;

// A kept block holds the link to the next one in its own first bytes, so the lists cost no memory.
struct FreeBlock {
  FreeBlock* next;
};
static_assert(classStep >= sizeof(FreeBlock));

void* HeapAllocate(std::size_t size) { return std::malloc(size); }
void HeapRelease(void* block) { std::free(block); }

// Zero-initialised at load time, before any constructor runs, so Bullet may allocate from anywhere.
struct Lists {
  std::mutex lock;
  UpstreamAllocate allocate = HeapAllocate;
  UpstreamRelease release = HeapRelease;
  FreeBlock* head[classCount] = {};
  std::size_t kept[classCount] = {};
};
constinit Lists lists;

constexpr std::size_t ClassBytes(std::size_t c) { return (c + 1) * classStep; }
constexpr std::size_t MostKeptIn(std::size_t c) {
  return std::max(minKeptPerClass, bytesKeptPerClass / ClassBytes(c));
}
// The smallest class whose blocks hold a request of this size.
constexpr std::size_t ClassFor(std::size_t size) {
  return (std::max(size, classStep) + classStep - 1) / classStep - 1;
}

}  // namespace

void SetUpstream(UpstreamAllocate allocate, UpstreamRelease release) noexcept {
  const std::lock_guard guard(lists.lock);
  lists.allocate = allocate ? allocate : HeapAllocate;
  lists.release = release ? release : HeapRelease;
}

void Install() noexcept { btAlignedAllocSetCustom(Allocate, Release); }

void* Allocate(std::size_t size) noexcept {
  const std::lock_guard guard(lists.lock);
  if (size > largestClass) return lists.allocate(size);
  const std::size_t c = ClassFor(size);
  if (FreeBlock* block = lists.head[c]) {
    lists.head[c] = block->next;
    --lists.kept[c];
    return block;
  }
  return lists.allocate(ClassBytes(c));
}

void Release(void* block) noexcept {
  if (!block) return;
  // The class comes from the block itself, not from who made it: the largest class it can hold. A
  // block far larger than that class would be wasted there, so it goes back.
  const std::size_t usable = malloc_usable_size(block);
  const std::lock_guard guard(lists.lock);
  if (usable < classStep || usable >= largestClass + classStep) return lists.release(block);
  const std::size_t c = usable / classStep - 1;
  if (lists.kept[c] >= MostKeptIn(c)) return lists.release(block);
  auto* kept = static_cast<FreeBlock*>(block);
  kept->next = lists.head[c];
  lists.head[c] = kept;
  ++lists.kept[c];
}

std::size_t KeptBlocks(std::size_t size) noexcept {
  if (size > largestClass) return 0;
  const std::lock_guard guard(lists.lock);
  return lists.kept[ClassFor(size)];
}

std::size_t MostKept(std::size_t size) noexcept {
  return size > largestClass ? 0 : MostKeptIn(ClassFor(size));
}

void ReleaseKept() noexcept {
  const std::lock_guard guard(lists.lock);
  for (std::size_t c = 0; c < classCount; ++c) {
    while (FreeBlock* block = lists.head[c]) {
      lists.head[c] = block->next;
      lists.release(block);
    }
    lists.kept[c] = 0;
  }
}

}  // namespace cm::bullet_memory

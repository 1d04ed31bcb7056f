// Free lists of Bullet's blocks by size class, under one lock.
#include "platform/physics/bullet_memory.h"

#include <LinearMath/btAlignedAllocator.h>
#include <malloc.h>
#include <sanitizer/asan_interface.h>

#include <algorithm>
#include <cstdlib>
#include <mutex>

namespace cm::bullet_memory {
namespace {

constexpr std::size_t smallClasses = smallLimit / classStep;
constexpr std::size_t classCount = smallClasses + (largestClass - smallLimit) / wideStep;
static_assert(smallLimit % classStep == 0 && (largestClass - smallLimit) % wideStep == 0);

// A kept block holds the link to the next one in its own first bytes, so the lists cost no memory.
struct FreeBlock {
  FreeBlock* next;
};
static_assert(classStep >= sizeof(FreeBlock));

#if defined(__SANITIZE_ADDRESS__)
#define CM_POISON_KEPT_BLOCKS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define CM_POISON_KEPT_BLOCKS 1
#endif
#endif

// Under the address sanitizer a kept block is poisoned past its link, so Bullet touching a block it freed
// is still reported; the link stays readable, or the leak check would take every block behind the first
// for lost.
void Poison([[maybe_unused]] void* block) {
#ifdef CM_POISON_KEPT_BLOCKS
  ASAN_POISON_MEMORY_REGION(static_cast<char*>(block) + sizeof(FreeBlock),
                            malloc_usable_size(block) - sizeof(FreeBlock));
#endif
}
FreeBlock* Unpoison(FreeBlock* block) {
#ifdef CM_POISON_KEPT_BLOCKS
  ASAN_UNPOISON_MEMORY_REGION(block, malloc_usable_size(block));
#endif
  return block;
}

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

constexpr std::size_t ClassBytes(std::size_t c) {
  return c < smallClasses ? (c + 1) * classStep : smallLimit + (c + 1 - smallClasses) * wideStep;
}
constexpr std::size_t MostKeptIn(std::size_t c) {
  return std::max(minKeptPerClass, bytesKeptPerClass / ClassBytes(c));
}
// The smallest class whose blocks hold a request of this size (at most largestClass).
constexpr std::size_t ClassFor(std::size_t size) {
  if (size <= smallLimit) return (std::max(size, classStep) + classStep - 1) / classStep - 1;
  return smallClasses + (size - smallLimit + wideStep - 1) / wideStep - 1;
}
// The largest class a block of this usable size can hold, or classCount for none worth keeping it in: a
// block far larger than its class would be wasted there.
constexpr std::size_t ClassHeldBy(std::size_t usable) {
  if (usable < classStep || usable >= largestClass + wideStep) return classCount;
  if (usable < smallLimit + wideStep) return std::min(usable / classStep, smallClasses) - 1;
  return smallClasses + (usable - smallLimit) / wideStep - 1;
}
static_assert(ClassFor(1) == 0 && ClassFor(classStep + 1) == 1 && ClassFor(smallLimit + 1) == smallClasses);
static_assert(ClassFor(largestClass) == classCount - 1 && ClassBytes(classCount - 1) == largestClass);
static_assert(ClassHeldBy(smallLimit + wideStep - 1) == smallClasses - 1);
static_assert(ClassHeldBy(smallLimit + wideStep) == smallClasses);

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
    lists.head[c] = Unpoison(block)->next;
    --lists.kept[c];
    return block;
  }
  return lists.allocate(ClassBytes(c));
}

void Release(void* block) noexcept {
  if (!block) return;
  // The class comes from the block itself, not from who made it.
  const std::size_t c = ClassHeldBy(malloc_usable_size(block));
  const std::lock_guard guard(lists.lock);
  if (c == classCount || lists.kept[c] >= MostKeptIn(c)) return lists.release(block);
  auto* kept = static_cast<FreeBlock*>(block);
  kept->next = lists.head[c];
  Poison(kept);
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
      lists.head[c] = Unpoison(block)->next;
      lists.release(block);
    }
    lists.kept[c] = 0;
  }
}

}  // namespace cm::bullet_memory

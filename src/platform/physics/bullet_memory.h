// Bullet's blocks recycled by size, so a body, shape or broadphase entry that leaves the world and
// joins it again (a pooled shot, a parked car) takes a block back instead of asking the heap.
#pragma once

#include <cstddef>

namespace cm::bullet_memory {

// Every block is a malloc block, whoever made it: any malloc'd block may be freed into the recycler, and
// free() stays valid for a block it handed out, so swapping Bullet's allocator and back is harmless.
// Size classes: every classStep bytes up to smallLimit, then every wideStep bytes up to largestClass,
// since Bullet also asks for arrays of a few kilobytes that come and go with the objects holding them.
inline constexpr std::size_t classStep = 32;  // bytes; also the smallest class
inline constexpr std::size_t smallLimit = 4096;
inline constexpr std::size_t wideStep = 512;
inline constexpr std::size_t largestClass = 32768;  // bytes; larger requests go straight to the heap
// A class keeps at most this many bytes of free blocks, and never fewer than minKeptPerClass blocks.
inline constexpr std::size_t bytesKeptPerClass = 64 * 1024;
inline constexpr std::size_t minKeptPerClass = 4;

// Where new blocks come from and surplus ones go (malloc and free unless set). Both must deal in malloc
// blocks. A test counting heap allocations sets it, so a count of zero means the heap was not asked.
using UpstreamAllocate = void* (*)(std::size_t size);
using UpstreamRelease = void (*)(void* block);
void SetUpstream(UpstreamAllocate allocate, UpstreamRelease release) noexcept;

// Makes the recycler Bullet's allocator. The physics library does this before main; calling it again
// puts the recycler back after something else replaced it.
void Install() noexcept;

// The two functions Bullet is given. Safe from any thread.
[[nodiscard]] void* Allocate(std::size_t size) noexcept;
void Release(void* block) noexcept;

// The free blocks kept for requests of this size, and how many that class keeps at most (0 for a
// size too large to be kept).
[[nodiscard]] std::size_t KeptBlocks(std::size_t size) noexcept;
[[nodiscard]] std::size_t MostKept(std::size_t size) noexcept;
// Hands every kept block back upstream.
void ReleaseKept() noexcept;

}  // namespace cm::bullet_memory

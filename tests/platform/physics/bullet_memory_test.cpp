// The recycler behind Bullet's allocator: blocks by size class, bounded lists, blocks from elsewhere.
#include <gtest/gtest.h>

#include <LinearMath/btAlignedAllocator.h>
#include <malloc.h>

#include <cstdlib>
#include <vector>

#include "platform/physics/bullet_memory.h"
#include "platform/physics/physics_world.h"
#include "support/sanitized.h"

namespace cm {
namespace {

using namespace bullet_memory;

long heapAllocations = 0;
long heapReleases = 0;
void* TallyAllocate(std::size_t size) {
  ++heapAllocations;
  return std::malloc(size);
}
void TallyRelease(void* block) {
  ++heapReleases;
  std::free(block);
}

// Each test starts with empty lists and counts what reaches the heap.
class BulletMemoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ReleaseKept();
    SetUpstream(TallyAllocate, TallyRelease);
    heapAllocations = 0;
    heapReleases = 0;
  }
  void TearDown() override {
    SetUpstream(nullptr, nullptr);
    Install();
  }
};

TEST_F(BulletMemoryTest, ABlockFreedComesBackForTheNextRequestOfItsClassOnly) {
  struct Case {
    std::size_t size;
    std::size_t sameClass;  // another size the block serves
    std::size_t nextClass;  // the smallest size it must not be handed to
  };
  const Case cases[] = {{1, classStep, classStep + 1},
                        {classStep + 1, 2 * classStep, 2 * classStep + 1},
                        {100, 97, 129},
                        {smallLimit, smallLimit - classStep + 1, smallLimit + 1},
                        {5000, smallLimit + wideStep + 1, smallLimit + 2 * wideStep + 1},
                        {largestClass, largestClass - wideStep + 1, largestClass + 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    void* block = Allocate(c.size);
    ASSERT_NE(block, nullptr);
    EXPECT_GE(malloc_usable_size(block), c.sameClass) << "holds any request of its class";
    EXPECT_EQ(heapAllocations, 1);
    Release(block);
    EXPECT_EQ(KeptBlocks(c.size), 1u);
    void* other = Allocate(c.nextClass);
    EXPECT_NE(other, block) << "a larger request does not take a smaller block";
    void* again = Allocate(c.sameClass);
    EXPECT_EQ(again, block);
    Release(again);
    Release(other);
    ReleaseKept();
    heapAllocations = 0;
  }
}

// A block kept for reuse is still freed memory to the address sanitizer.
TEST_F(BulletMemoryTest, TouchingAKeptBlockIsReportedUnderTheAddressSanitizer) {
  if (!sanitized) GTEST_SKIP() << "only the address sanitizer sees kept blocks";
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        auto* block = static_cast<volatile char*>(Allocate(64));
        block[0] = 1;
        Release(const_cast<char*>(block));
        block[40] = 2;
      },
      "use-after-poison");
  void* block = Allocate(64);
  static_cast<char*>(block)[63] = 3;  // handed out again, the whole block is usable
  Release(block);
}

TEST_F(BulletMemoryTest, AfterWarmUpAllocatingAndFreeingAsksTheHeapForNothing) {
  std::vector<void*> blocks;
  for (int round = 0; round < 3; ++round) {
    const long before = heapAllocations;
    // One block a class, as many classes as the steps allow.
    for (std::size_t size = 1; size <= largestClass; size += size < smallLimit ? classStep : wideStep)
      blocks.push_back(Allocate(size));
    for (void* block : blocks) Release(block);
    blocks.clear();
    if (round > 0) {
      EXPECT_EQ(heapAllocations - before, 0) << "round " << round;
    }
  }
  EXPECT_EQ(heapReleases, 0);
}

// Past the largest class a block goes back to the heap: one a little larger than the largest class may
// still serve it, since it holds that class's requests.
TEST_F(BulletMemoryTest, LargeBlocksGoStraightToTheHeapAndBack) {
  for (std::size_t size : {largestClass + wideStep, 64 * largestClass}) {
    SCOPED_TRACE(size);
    heapAllocations = heapReleases = 0;
    for (int i = 0; i < 3; ++i) {
      void* block = Allocate(size);
      ASSERT_NE(block, nullptr);
      EXPECT_GE(malloc_usable_size(block), size);
      Release(block);
    }
    EXPECT_EQ(heapAllocations, 3);
    EXPECT_EQ(heapReleases, 3);
    EXPECT_EQ(MostKept(size), 0u);
    Release(std::malloc(size));  // nor is a plain malloc block of that size kept
    EXPECT_EQ(heapReleases, 4);
  }
  void* nearlyLargest = Allocate(largestClass + 1);
  Release(nearlyLargest);
  EXPECT_EQ(Allocate(largestClass), nearlyLargest);
  Release(nearlyLargest);
}

TEST_F(BulletMemoryTest, APlainMallocBlockFreedIntoItServesTheClassItCanHold) {
  for (std::size_t size : {std::size_t{40}, std::size_t{200}, std::size_t{1000}, std::size_t{6000}}) {
    SCOPED_TRACE(size);
    void* block = std::malloc(size);
    const std::size_t usable = malloc_usable_size(block);
    // The largest class it can hold.
    const std::size_t held = usable < smallLimit ? usable / classStep * classStep
                                                 : smallLimit + (usable - smallLimit) / wideStep * wideStep;
    Release(block);
    EXPECT_EQ(heapReleases, 0);
    void* larger = Allocate(held + 1);
    EXPECT_NE(larger, block) << "too small for the class above";
    void* again = Allocate(held);
    EXPECT_EQ(again, block);
    Release(larger);
    Release(again);
    ReleaseKept();
    heapReleases = 0;
  }
  Release(std::malloc(1));  // too small for any class
  EXPECT_EQ(heapReleases, 1);
}

TEST_F(BulletMemoryTest, EachClassKeepsABoundedNumberOfBlocks) {
  for (std::size_t size : {std::size_t{classStep}, std::size_t{512}, smallLimit + 1, largestClass}) {
    SCOPED_TRACE(size);
    const std::size_t most = MostKept(size);
    ASSERT_GE(most, minKeptPerClass);
    EXPECT_LE(most * size, std::max(bytesKeptPerClass, minKeptPerClass * size));
    std::vector<void*> blocks;
    for (std::size_t i = 0; i < most + 3; ++i) blocks.push_back(Allocate(size));
    heapReleases = 0;
    for (void* block : blocks) Release(block);
    EXPECT_EQ(KeptBlocks(size), most);
    EXPECT_EQ(heapReleases, 3);
    ReleaseKept();
    EXPECT_EQ(KeptBlocks(size), 0u);
  }
}

// A tool may give Bullet another allocator and later the recycler back; blocks made by one and freed by
// the other must stay valid either way (a sanitizer build catches a wrong free here).
TEST_F(BulletMemoryTest, BlocksSurviveBulletsAllocatorSwappedAwayAndBack) {
  PhysicsWorld world;
  auto add = [&](int n, std::vector<ColliderId>& into) {
    for (int i = 0; i < n; ++i) {
      ColliderDesc d;
      d.shape = Shape::Sphere(0.5f);
      d.position = {static_cast<float>(into.size()) * 2.0f, 0.0f, 0.0f};
      into.push_back(world.addBody(d, BodyDesc{}));
    }
  };
  std::vector<ColliderId> recycled, plain;
  add(20, recycled);
  world.step(0.02f);
  btAlignedAllocSetCustom([](std::size_t size) { return std::malloc(size); },
                          [](void* block) { std::free(block); });
  for (ColliderId id : recycled) world.removeCollider(id);  // the recycler's blocks reach free()
  add(20, plain);
  world.step(0.02f);
  auto kept = [] {
    std::size_t n = 0;
    for (std::size_t size = classStep; size <= largestClass; size += size < smallLimit ? classStep : wideStep)
      n += KeptBlocks(size);
    return n;
  };
  Install();
  const std::size_t keptBefore = kept();
  for (ColliderId id : plain) world.removeCollider(id);  // malloc's blocks reach the recycler
  EXPECT_GE(kept(), keptBefore + plain.size()) << "malloc's blocks are kept for Bullet's next requests";
  world.step(0.02f);
  // And the recycler serves Bullet again.
  void* first = btAlignedAlloc(48, 16);
  btAlignedFree(first);
  EXPECT_EQ(btAlignedAlloc(48, 16), first);
  btAlignedFree(first);
}

}  // namespace
}  // namespace cm

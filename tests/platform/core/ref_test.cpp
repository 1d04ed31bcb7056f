// Handles read empty once their target is gone, also when its slot is reused.
#include <gtest/gtest.h>

#include <memory>

#include "platform/core/ref.h"

namespace cm {
namespace {

// A Ref must stop finding its object once that object is destroyed, even when a new object takes
// over the same slot. Thing gets its slot from Identified, and the tests end its life by resetting
// the unique_ptr that owns it.
struct Thing : Identified {
  int value = 7;
};

TEST(Ref, ReadsTargetWhileAliveAndEmptyAfterwards) {
  auto thing = std::make_unique<Thing>();
  Ref<Thing> ref(thing.get());
  ASSERT_TRUE(ref);
  EXPECT_EQ(ref->value, 7);
  thing.reset();
  EXPECT_FALSE(ref);
  EXPECT_EQ(ref.get(), nullptr);
}

TEST(Ref, StaleHandleDoesNotSeeNewObjectInReusedSlot) {
  auto first = std::make_unique<Thing>();
  Ref<Thing> stale(first.get());
  // Read before the reset, since the object is gone afterwards.
  auto index = first->slotIndex();
  first.reset();
  auto second = std::make_unique<Thing>();
  // Without slot reuse the check on the stale handle would prove nothing, so the test stops here
  // if the indexes differ.
  ASSERT_EQ(second->slotIndex(), index);
  EXPECT_FALSE(stale);
  EXPECT_EQ(Ref<Thing>(second.get()).get(), second.get());
}

TEST(Ref, NullRefIsEmpty) {
  Ref<Thing> none;
  EXPECT_FALSE(none);
  EXPECT_TRUE(none.isNull());
}

}  // namespace
}  // namespace cm

// The slot map behind collider, vehicle and agent ids: stale ids, slot reuse and ids that never existed.
#include "platform/core/id.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <unordered_set>

namespace cm {
namespace {

// The tests insert, erase and look up values in a SlotMap, whose ids pair a slot index with a
// generation. Erasing frees the slot for reuse, and the next value put there gets another
// generation, so ids handed out earlier stop matching. Lookups and erases through such an id, or
// one that never existed, must report failure and leave the live values alone. The tag type is
// only declared, since it serves to tell one kind of id from another.
struct ThingTag;
using ThingId = Id<ThingTag>;
using Things = SlotMap<ThingTag, std::string>;

TEST(SlotMap, AnIdReadsNotFoundOnceItsValueIsErasedAndTheSlotKeepsItsOtherValues) {
  Things things;
  const ThingId a = things.insert("a");
  const ThingId b = things.insert("b");
  ASSERT_TRUE(things.erase(a));

  EXPECT_EQ(things.find(a), nullptr);
  EXPECT_FALSE(things.contains(a));
  EXPECT_FALSE(things.erase(a)) << "a second erase of the same id must do nothing";
  ASSERT_NE(things.find(b), nullptr);
  EXPECT_EQ(*things.find(b), "b");
  EXPECT_EQ(things.size(), 1u);
  // The slot still exists after the erase but is empty, so asking by slot number gives no live
  // value and no key.
  EXPECT_FALSE(things.isLive(a.slot()));
  EXPECT_FALSE(things.keyAt(a.slot()));
}

TEST(SlotMap, ReusingAFreedSlotMovesTheGenerationOnSoTheOldIdStaysStale) {
  Things things;
  const ThingId first = things.insert("first");
  // Takes a second slot. The count of two further down then shows that the third insert reused a
  // slot and did not add one.
  things.insert("other");
  things.erase(first);
  const ThingId second = things.insert("second");

  EXPECT_EQ(second.index, first.index) << "the most recently freed slot is taken first";
  EXPECT_NE(second.generation, first.generation);
  EXPECT_NE(second, first);
  EXPECT_EQ(things.find(first), nullptr);
  ASSERT_NE(things.find(second), nullptr);
  EXPECT_EQ(*things.find(second), "second");
  EXPECT_EQ(things.keyAt(second.slot()), second);
  EXPECT_EQ(things.slotCount(), 2u);

  // Several rounds of reuse never bring an old generation back.
  std::unordered_set<ThingId> seen{first, second};
  ThingId last = second;
  for (int round = 0; round < 5; ++round) {
    things.erase(last);
    last = things.insert("again");
    // Insertion into the set fails for an id already in it, so each round must yield a new one.
    // The set grows from two ids to seven.
    EXPECT_TRUE(seen.insert(last).second) << "round " << round;
  }
}

TEST(SlotMap, IdsThatNeverNamedALiveSlotReadNotFound) {
  Things things;
  const ThingId live = things.insert("live");
  // Each id is wrong in one respect, such as an index with no slot behind it or a live index with
  // the wrong generation.
  const struct {
    const char* what;
    ThingId id;
  } cases[] = {
      {"none", ThingId{}},
      {"index past the end", ThingId{live.index + 1, live.generation}},
      {"far out of range", ThingId{0xffffffffu, 1}},
      {"right slot, generation not handed out yet", ThingId{live.index, live.generation + 1}},
      {"right slot, generation zero", ThingId{live.index, 0}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(things.find(c.id), nullptr) << c.what;
    EXPECT_FALSE(things.erase(c.id)) << c.what;
  }
  EXPECT_EQ(things.size(), 1u) << "no failed erase may touch the live value";
  // With one slot in the map, slot 5 is out of range and must read as empty.
  EXPECT_FALSE(things.isLive(5));
  EXPECT_FALSE(things.keyAt(5));
}

TEST(SlotMap, ErasingReleasesWhatTheValueOwnsAtOnce) {
  SlotMap<ThingTag, std::shared_ptr<int>> owners;
  auto shared = std::make_shared<int>(7);
  const ThingId id = owners.insert(shared);
  // One owner is the local pointer and the other is the copy in the map. The erase has to drop
  // that copy right away, not when the slot is next used.
  ASSERT_EQ(shared.use_count(), 2);
  owners.erase(id);
  EXPECT_EQ(shared.use_count(), 1);
}

TEST(Id, NoneIsFalseAndIdsOrderAndHashByIndexThenGeneration) {
  EXPECT_FALSE(ThingId{});
  // A zero generation alone does not make an id false.
  EXPECT_TRUE((ThingId{1, 0}));
  // The index decides first: generation 9 is larger than 1, yet index 1 sorts before index 2.
  EXPECT_LT((ThingId{1, 9}), (ThingId{2, 1}));
  EXPECT_LT((ThingId{2, 1}), (ThingId{2, 2}));
  const std::hash<ThingId> hash;
  // Swapped fields would collide if the hash merely added or XORed the two numbers.
  EXPECT_NE(hash(ThingId{1, 2}), hash(ThingId{2, 1}));
  EXPECT_EQ(hash(ThingId{3, 4}), hash(ThingId{3, 4}));
}

}  // namespace
}  // namespace cm

// The checkpoint chain: the player's car drives through it in order, through the physics layer.
#include <gtest/gtest.h>

#include <string>

#include "missions/CheckPoints.h"
#include "missions/CheckPointsCleared.h"
#include "platform/core/engine.h"
#include "support/harness.h"

namespace cm {
namespace {

// Three checkpoints and "EndPoint" along +z; the car and a walker start behind the first.
constexpr const char* chainScene = R"({"objects": [
  {"name": "Chain", "components": [{"type": "CheckPoints",
      "checkPoints": ["Chain/First", "Chain/Second", "Chain/Third", "Chain/EndPoint"],
      "checkPointsMap": ["Map1", "Map2", "Map3", "Map4"]}],
   "children": [
    {"name": "First", "position": [0, 0, 10], "components": [{"type": "BoxCollider", "isTrigger": true, "size": [4, 4, 4]},
      {"type": "CheckPointsCleared", "oneTime": true}]},
    {"name": "Second", "position": [0, 0, 20], "components": [{"type": "BoxCollider", "isTrigger": true, "size": [4, 4, 4]},
      {"type": "CheckPointsCleared"}]},
    {"name": "Third", "position": [0, 0, 30], "components": [{"type": "BoxCollider", "isTrigger": true, "size": [4, 4, 4]},
      {"type": "CheckPointsCleared"}]},
    {"name": "EndPoint", "position": [0, 0, 40], "components": [{"type": "BoxCollider", "isTrigger": true, "size": [4, 4, 4]},
      {"type": "CheckPointsCleared", "levelClearedCheckPoint": "LevelEnd"}]}]},
  {"name": "Map1"}, {"name": "Map2"}, {"name": "Map3"}, {"name": "Map4"},
  {"name": "LevelEnd", "active": false},
  {"name": "Car", "tag": "Vehicle", "position": [0, 0, -20], "components": [
    {"type": "Rigidbody", "isKinematic": true, "useGravity": false}, {"type": "BoxCollider", "size": [1.8, 1, 4]}]},
  {"name": "Walker", "tag": "Human", "position": [10, 0, -20], "components": [
    {"type": "Rigidbody", "isKinematic": true, "useGravity": false}, {"type": "BoxCollider", "size": [1, 2, 1]}]}
]})";

// Each test gets a fixture of its own, so the scene is loaded afresh and no test sees checkpoints
// that another one has moved along.
class CheckPointsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    world.loadText(chainScene);
    // The scene file leaves all four checkpoints and markers active. These frames let the chain
    // start up and hide all but the first of each, which is the state the tests take as given.
    world.frames(2);
  }
  SceneObject& object(const char* path) { return *world.object(path); }
  CheckPoints& chain() { return *world.component<CheckPoints>("Chain"); }
  // In through the checkpoint's volume and back out to the start.
  void driveThrough(const char* mover, const char* checkpoint) {
    // The move is a jump, not a drive: the mover is placed at the checkpoint's centre and the
    // frames after it let a physics step notice the overlap. Going back to the start ends the
    // overlap, so a later call for the same checkpoint counts as a new entry.
    SceneObject& m = object(mover);
    const glm::vec3 start = m.position();
    m.setPosition(object(checkpoint).position());
    world.frames(3);
    m.setPosition(start);
    world.frames(3);
  }
  // Which of the four checkpoints and markers are shown, as "1000" for the first only.
  std::string shown() {
    // Reads each object's own active flag. The part before the slash is the checkpoints and the
    // part after it the map markers, so "0100/0100" means that the second of both is shown and the
    // rest are hidden.
    std::string out;
    for (const char* path : {"Chain/First", "Chain/Second", "Chain/Third", "Chain/EndPoint"})
      out += object(path).activeSelf() ? '1' : '0';
    out += '/';
    for (const char* path : {"Map1", "Map2", "Map3", "Map4"}) out += object(path).activeSelf() ? '1' : '0';
    return out;
  }

  TestWorld world{{.game = true}};
};

// Walks the whole chain through the physics layer. Three entries move the index 0, 1, 2, 3 and
// shift the visible checkpoint and marker together; the fourth entry is at the end point, which
// shows the level end instead of advancing.
TEST_F(CheckPointsTest, EachCarEntryAdvancesOneCheckpointAndTheEndPointShowsTheLevelEnd) {
  EXPECT_EQ(shown(), "1000/1000");
  driveThrough("Car", "Chain/First");
  EXPECT_EQ(chain().activeIndex(), 1);
  EXPECT_EQ(shown(), "0100/0100");
  // The scene loads the second checkpoint without "oneTime", so finding it true here shows that
  // advancing the chain arms the next checkpoint.
  EXPECT_TRUE(world.component<CheckPointsCleared>("Chain/Second")->oneTime);
  driveThrough("Car", "Chain/Second");
  EXPECT_EQ(shown(), "0010/0010");
  driveThrough("Car", "Chain/Third");
  EXPECT_EQ(shown(), "0001/0001");
  EXPECT_FALSE(object("LevelEnd").activeSelf());
  driveThrough("Car", "Chain/EndPoint");
  EXPECT_TRUE(object("LevelEnd").activeSelf());
  EXPECT_FALSE(object("Chain/EndPoint").activeSelf());
  // The end point hides itself but leaves the index at 3. In a chain that has an end point, the
  // index therefore never passes the last entry in this run.
  EXPECT_EQ(chain().activeIndex(), 3);
}

// The walker goes in through the physics layer, which also covers the logging of its tag. The
// other tags are passed straight to Enter, so those objects need no collider or body.
TEST_F(CheckPointsTest, OtherTagsAreLoggedAndIgnored) {
  driveThrough("Walker", "Chain/First");
  EXPECT_TRUE(world.log().contains("Human"));
  auto& first = *world.component<CheckPointsCleared>("Chain/First");
  for (const char* tag : {"Player", "OpponentCar", "Untagged"}) {
    SceneObject& other = world->createObject("Other");
    other.setTag(tag);
    first.Enter(other);
  }
  EXPECT_EQ(chain().activeIndex(), 0);
  // A rejected tag must leave the checkpoint armed and visible, not use it up.
  EXPECT_EQ(shown(), "1000/1000");
}

TEST_F(CheckPointsTest, AnUnarmedCheckpointIgnoresTheCar) {
  auto& first = *world.component<CheckPointsCleared>("Chain/First");
  // The first checkpoint is loaded armed. Disarming it by hand isolates the flag: the same car in
  // the same volume does nothing until the flag is set again below.
  first.oneTime = false;
  driveThrough("Car", "Chain/First");
  EXPECT_EQ(chain().activeIndex(), 0);
  EXPECT_EQ(shown(), "1000/1000");
  // A checkpoint not yet reached is not armed either, even if the car gets to it some other way.
  world.component<CheckPointsCleared>("Chain/Third")->Enter(object("Car"));
  EXPECT_EQ(chain().activeIndex(), 0);
  // Arming it again makes the next entry count, so the entry that was ignored has not left the
  // checkpoint spent.
  first.oneTime = true;
  driveThrough("Car", "Chain/First");
  EXPECT_EQ(chain().activeIndex(), 1);
}

TEST_F(CheckPointsTest, ACheckpointFiresOncePerArming) {
  // A car whose colliders enter together must not skip a checkpoint.
  auto& first = *world.component<CheckPointsCleared>("Chain/First");
  first.Enter(object("Car"));
  // The first call has already cleared "oneTime", so this one finds the checkpoint unarmed. If it
  // counted as well, the index would be 2 and the second checkpoint would be skipped.
  first.Enter(object("Car"));
  EXPECT_EQ(chain().activeIndex(), 1);
  EXPECT_FALSE(first.oneTime);
}

// Has no colliders at all: the checkpoints are entered by calling Enter directly. The single
// marker leaves index 1 without a partner in the marker list, so the step from A to B also tests
// that the shorter list is not read past its end.
TEST(CheckPointsChain, WithoutAnEndPointRunsOutWithEverythingHiddenAndNoOverrun) {
  // Two checkpoints, one marker short, and no "EndPoint".
  TestWorld world{{.game = true}};
  world.loadText(R"({"objects": [
    {"name": "Chain", "components": [{"type": "CheckPoints", "checkPoints": ["Chain/A", "Chain/B"], "checkPointsMap": ["MapA"]}],
     "children": [{"name": "A", "components": [{"type": "CheckPointsCleared", "oneTime": true}]},
                  {"name": "B", "components": [{"type": "CheckPointsCleared"}]}]},
    {"name": "MapA"},
    {"name": "Car", "tag": "Vehicle"}]})");
  world.frames(1);
  EXPECT_TRUE(world.log().contains("2 checkpoints but 1 map markers"));
  auto& chain = *world.component<CheckPoints>("Chain");
  world.component<CheckPointsCleared>("Chain/A")->Enter(*world.object("Car"));
  EXPECT_EQ(chain.activeIndex(), 1);
  EXPECT_FALSE(world.object("MapA")->activeSelf());
  world.component<CheckPointsCleared>("Chain/B")->Enter(*world.object("Car"));
  // After A and B the index is 2, one past the last checkpoint. The extra calls must leave it
  // there instead of counting on to 5 and indexing beyond the lists.
  for (int extra = 0; extra < 3; ++extra) chain.UpdateCheckPoint();
  EXPECT_EQ(chain.activeIndex(), 2);
  EXPECT_FALSE(world.object("Chain/A")->activeSelf());
  EXPECT_FALSE(world.object("Chain/B")->activeSelf());
  EXPECT_TRUE(world.log().contains("chain ran out without an \"EndPoint\""));
}

}  // namespace
}  // namespace cm

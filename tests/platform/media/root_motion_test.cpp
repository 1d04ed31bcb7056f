// Root motion: the animator's current state sets the pace along the horizontal facing.
#include <gtest/gtest.h>

#include "platform/core/engine.h"
#include "platform/media/animator.h"
#include "platform/media/root_motion.h"
#include "support/harness.h"

namespace cm {
namespace {

// Facing +x and pitched down 30 degrees: only the horizontal part of the facing may count.
constexpr const char* walkerScene = R"({"objects": [
  {"name": "Walker", "position": [0, 1, 0], "rotation": [30, 90, 0], "components": [
    {"type": "Animator", "controller": {
      "parameters": [{"name": "Walk", "type": "bool"}, {"name": "Run", "type": "bool"}],
      "layers": [{"states": [{"name": "Idle"}, {"name": "Walking"}, {"name": "Running"}, {"name": "Dance"}],
        "transitions": [
          {"to": "Running", "conditions": [{"parameter": "Run", "mode": "If"}]},
          {"to": "Walking", "conditions": [{"parameter": "Walk", "mode": "If"}, {"parameter": "Run", "mode": "IfNot"}]},
          {"to": "Idle", "conditions": [{"parameter": "Walk", "mode": "IfNot"}, {"parameter": "Run", "mode": "IfNot"}]}]}]}},
    {"type": "RootMotion", "paces": [{"state": "Walking", "speed": 1.5}, {"state": "Running", "speed": 4},
      {"state": "Dance", "speed": -3}]}]}
]})";

// The walker starts in Idle, the first state of its layer, which has no entry in the paces, so it
// must stay exactly where it is. The three cases then run on from one another without a reset,
// which also checks each change of state.
TEST(RootMotionTest, EachStateCarriesTheObjectAtItsOwnPaceAlongTheLevelFacing) {
  TestWorld world;
  world.loadText(walkerScene);
  world.frames(2);
  SceneObject& walker = *world.object("Walker");
  Animator& animator = *walker.getComponent<Animator>();
  RootMotion& motion = *walker.getComponent<RootMotion>();
  const glm::vec3 start = walker.position();
  world.frames(60);
  EXPECT_EQ(walker.position(), start) << "an idle state stands still";

  struct Case {
    bool walk, run;
    float pace;
  };
  // With both switches on, Running wins because the Walking transition requires Run to be off. In
  // the last case Walk is off but Run still holds the walker in Running, since Idle needs both
  // off.
  for (const Case c : {Case{true, false, 1.5f}, Case{true, true, 4.0f}, Case{false, true, 4.0f}}) {
    animator.setBool("Walk", c.walk);
    animator.setBool("Run", c.run);
    world.frames(1);  // the animator takes the new state at the end of this frame
    ASSERT_FLOAT_EQ(motion.currentSpeed(), c.pace);
    // Measured after the frame that changed state, so the whole second runs at one pace.
    const glm::vec3 before = walker.position();
    world.frames(60);  // one game second
    const glm::vec3 moved = walker.position() - before;
    // If the pitch leaked in, a pace of 1.5 would give about 1.5 * cos(30) = 1.30 along x and a
    // drop of 0.75 in y.
    EXPECT_NEAR(moved.x, c.pace, 1e-3f) << c.walk << c.run;
    EXPECT_NEAR(moved.y, 0.0f, 1e-5f);
    EXPECT_NEAR(moved.z, 0.0f, 1e-3f);
  }
}

// Bare has a pace for Idle but no animator to be in that state, so the pace must not apply.
TEST(RootMotionTest, NoAnimatorOrAStoppedAnimatorHoldsTheObject) {
  TestWorld world;
  world.loadText(R"({"objects": [{"name": "Bare", "components": [{"type": "RootMotion",
    "paces": [{"state": "Idle", "speed": 2}]}]}]})");
  world.loadText(walkerScene);
  world.frames(2);
  world.frames(30);
  EXPECT_EQ(world.object("Bare")->position(), glm::vec3(0.0f));

  SceneObject& walker = *world.object("Walker");
  Animator& animator = *walker.getComponent<Animator>();
  animator.setBool("Walk", true);
  // One frame to enter Walking and one to move, so the animator is stopped in mid-walk.
  world.frames(2);
  animator.setEnabled(false);
  const glm::vec3 held = walker.position();
  world.frames(30);
  EXPECT_EQ(walker.position(), held);
  // The Walk switch is still on here; stopping the animator alone brings the speed to zero.
  EXPECT_FLOAT_EQ(walker.getComponent<RootMotion>()->currentSpeed(), 0.0f);
}

}  // namespace
}  // namespace cm

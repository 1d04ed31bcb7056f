// The stride stand-in: a foot lifts over the first half of each stride of ground its root covers and
// is down for the second half and whenever the root stands still.
#include <gtest/gtest.h>

#include "platform/core/engine.h"
#include "platform/kits/character/stride_foot.h"
#include "support/harness.h"

namespace cm {
namespace {

TEST(StrideFootTest, LiftFollowsTheDistanceTheRootCovers) {
  TestWorld world;
  world.loadText(R"({"objects": [{"name": "Walker", "children": [
    {"name": "Left", "position": [-0.15, 0.05, 0], "components": [{"type": "StrideFoot", "strideLength": 2, "lift": 0.2}]},
    {"name": "Right", "position": [0.15, 0.05, 0], "components": [{"type": "StrideFoot", "strideLength": 2, "lift": 0.2, "phase": 0.5}]}]}]})");
  world.frames(1);
  SceneObject& walker = *world.object("Walker");
  auto height = [&](const char* foot) { return world.object(foot)->localPosition().y; };
  struct Case {
    float x;  // where the root has walked to, in one move from the last case's place
    float left, right;
  };
  const Case cases[] = {
      {0.5f, 0.25f, 0.05f},  // a quarter stride: the first foot at the top, the other down
      {1.0f, 0.05f, 0.05f},  // half: the first lands, the second is about to lift
      {1.5f, 0.05f, 0.25f},  // three quarters: the second at the top
      {2.5f, 0.25f, 0.05f},  // a stride and a quarter: round again
      {2.5f, 0.05f, 0.05f},  // standing still: both down
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    walker.setPosition({c.x, 3.0f, 0.0f});  // height changes (stairs, a jump) do not count as stride
    world.frames(1);
    EXPECT_NEAR(height("Walker/Left"), c.left, 1e-4f);
    EXPECT_NEAR(height("Walker/Right"), c.right, 1e-4f);
    EXPECT_FLOAT_EQ(world.object("Walker/Left")->localPosition().x, -0.15f);
  }
}

}  // namespace
}  // namespace cm

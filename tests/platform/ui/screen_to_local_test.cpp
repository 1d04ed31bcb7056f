// Screen pixels back into a rectangle's own units: the inverse of its placement, through turned and scaled
// parents, and a refusal for a rectangle scaled to nothing.
#include <gtest/gtest.h>

#include "platform/core/engine.h"
#include "platform/core/rotation_math.h"
#include "platform/ui/ui.h"
#include "support/harness.h"

namespace cm {
namespace {

// Sends points of a rectangle to the screen with screenPoint and back with
// ScreenPointToLocalPoint, and expects the same point in the rectangle's own units. Frame is
// turned and scaled unevenly and Inner is turned again inside it, so the way back has to undo the
// whole chain of parents.
TEST(ScreenPointToLocalPointTest, InvertsThePlacementThroughTurnedAndScaledParents) {
  TestWorld world;
  world.loadText(
      R"({"objects": [{"name": "Canvas", "components": [{"type": "Canvas"}, {"type": "RectTransform"}],
    "children": [{"name": "Frame", "rotation": [0, 0, 30], "scale": [2, 0.5, 1],
      "components": [{"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [0, 0], "anchoredPosition": [300, 200],
        "sizeDelta": [200, 100]}],
      "children": [{"name": "Inner", "rotation": [0, 0, -75],
        "components": [{"type": "RectTransform", "pivot": [0, 1], "anchoredPosition": [20, -10], "sizeDelta": [40, 30]}]}]}]}]})");
  world.frames(1);
  for (const char* path : {"Canvas/Frame", "Canvas/Frame/Inner"}) {
    SCOPED_TRACE(path);
    const RectTransform& rect = *world.component<RectTransform>(path);
    // The third point differs in x and y, which shows up swapped or flipped axes. For Inner, 40 x
    // 30 with its pivot at the upper left, it is (0 + 40 * 0.25, -30 + 30 * 0.75) = (10, -7.5).
    for (const glm::vec2 corner : {glm::vec2(0.0f), glm::vec2(1.0f), glm::vec2(0.25f, 0.75f)}) {
      const glm::vec2 screen = rect.screenPoint(corner);
      glm::vec2 local(-1.0f);
      ASSERT_TRUE(ScreenPointToLocalPoint(rect, screen, local));
      const UiRect own = rect.rect();
      const glm::vec2 expected = own.min + own.size * corner;
      EXPECT_NEAR(local.x, expected.x, 1e-3f);
      EXPECT_NEAR(local.y, expected.y, 1e-3f);
    }
  }
  // The pivot is the local origin.
  const RectTransform& inner = *world.component<RectTransform>("Canvas/Frame/Inner");
  glm::vec2 local(-1.0f);
  ASSERT_TRUE(ScreenPointToLocalPoint(inner, inner.screenPoint(inner.pivot), local));
  EXPECT_NEAR(glm::length(local), 0.0f, 1e-3f);
}

TEST(ScreenPointToLocalPointTest, ARectangleScaledToNothingHasNoLocalPoint) {
  TestWorld world;
  world.loadText(
      R"({"objects": [{"name": "Canvas", "components": [{"type": "Canvas"}, {"type": "RectTransform"}],
    "children": [{"name": "Flat", "scale": [0, 1, 1], "components": [{"type": "RectTransform"}]}]}]})");
  world.frames(1);
  // A marker value: a scale of 0 in x cannot be inverted, and the refusal must leave the caller's
  // point as it was.
  glm::vec2 local(7.0f);
  EXPECT_FALSE(
      ScreenPointToLocalPoint(*world.component<RectTransform>("Canvas/Flat"), {10.0f, 10.0f}, local));
  EXPECT_EQ(local, glm::vec2(7.0f));
}

}  // namespace
}  // namespace cm

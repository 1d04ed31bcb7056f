// UI tweens: legs in sequence on game or real time, replacement, removed targets, colour and position.
#include <gtest/gtest.h>

#include "platform/core/engine.h"
#include "platform/ui/ui.h"
#include "platform/ui/ui_tweens.h"
#include "support/harness.h"

namespace cm {
namespace {

// One canvas with one white panel serves as the target for scale, alpha, colour and position
// tweens. The fixture loads it, steps the engine in frames of 0.01 s, and the tests read the
// panel's values part way through a leg and after its end.
constexpr const char* scene =
    R"({"objects": [{"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
  {"name": "Panel", "components": [{"type": "RectTransform"}, {"type": "Image", "color": [1, 1, 1, 1]}]}]}]})";

SceneObject& LoadPanel(TestWorld& world) {
  world.loadText(scene);
  return *world.object("Canvas/Panel");
}

class UiTweensTest : public ::testing::Test {
 protected:
  // Rounds to whole frames: a quotient such as 0.15 / 0.01 may come out just under 15, and cutting
  // it off would lose a frame.
  void seconds(float s) { world.frames(static_cast<int>(std::lround(s / 0.01f)), 0.01f); }

  // The order of the members matters: the references below are taken from this world, and panel's
  // initialiser loads the scene that image is then looked up in.
  TestWorld world{{.frameTime = 0.01f}};
  UiTweens& tweens = UiTweens::Of(world.engine());
  SceneObject& panel = LoadPanel(world);
  Image& image = *panel.getComponent<Image>();
};

TEST_F(UiTweensTest, LegsRunInSequenceAndDoneComesOnceAtTheEnd) {
  int done = 0;
  panel.setLocalScale(glm::vec3(0.0f));
  tweens.scale(panel, {{1.0f, 0.2f}, {0.5f, 0.1f}}, TweenClock::Game, [&] { ++done; });
  seconds(0.1f);
  EXPECT_NEAR(panel.localScale().x, 0.5f, 1e-3f);
  EXPECT_NEAR(panel.localScale().z, 0.5f, 1e-3f);
  seconds(0.15f);
  // After 0.25 s the first leg, 0 to 1 in 0.2 s, is over and the second, 1 to 0.5 in 0.1 s, is
  // half done: 0.75.
  EXPECT_NEAR(panel.localScale().x, 0.75f, 1e-3f);
  EXPECT_EQ(done, 0);
  seconds(0.1f);
  EXPECT_FLOAT_EQ(panel.localScale().x, 0.5f);
  EXPECT_EQ(done, 1);
  EXPECT_EQ(tweens.running(), 0u);
  seconds(0.1f);
  EXPECT_EQ(done, 1);
}

TEST_F(UiTweensTest, GameTimeStopsWithThePauseAndRealTimeDoesNot) {
  world->time().timeScale = 0.0f;
  tweens.alpha(image, {{0.0f, 0.1f}}, TweenClock::Game);
  RectTransform& rect = *panel.getComponent<RectTransform>();
  tweens.position(rect, {{{100.0f, -40.0f}, 0.1f}}, TweenClock::Real);
  seconds(0.05f);
  EXPECT_FLOAT_EQ(image.color.a, 1.0f);
  EXPECT_NEAR(rect.anchoredPosition.x, 50.0f, 0.1f);
  EXPECT_NEAR(rect.anchoredPosition.y, -20.0f, 0.1f);
  seconds(0.1f);
  EXPECT_EQ(rect.anchoredPosition, glm::vec2(100.0f, -40.0f));
  EXPECT_FLOAT_EQ(image.color.a, 1.0f);
  world->time().timeScale = 1.0f;
  seconds(0.1f);
  EXPECT_FLOAT_EQ(image.color.a, 0.0f);
}

TEST_F(UiTweensTest, ANewTweenOfTheSameKindReplacesTheOldOneAndOtherKindsRunOn) {
  bool firstDone = false;
  tweens.alpha(image, {{0.0f, 0.1f}}, TweenClock::Game, [&] { firstDone = true; });
  tweens.color(image, {{{0.0f, 1.0f, 0.0f, 1.0f}, 0.2f}});
  seconds(0.05f);
  // Takes over halfway through the fade to 0, whose callback is dropped with it. The colour tween
  // is of another kind and runs on to its end at 0.2 s.
  tweens.alpha(image, {{1.0f, 0.1f}});
  seconds(0.3f);
  EXPECT_FALSE(firstDone);
  EXPECT_EQ(image.color, glm::vec4(0.0f, 1.0f, 0.0f, 1.0f));
}

TEST_F(UiTweensTest, ARemovedTargetEndsItsTweenWithoutDone) {
  bool done = false;
  tweens.scale(panel, {{2.0f, 0.1f}}, TweenClock::Game, [&] { done = true; });
  world->destroy(panel);
  seconds(0.2f);
  EXPECT_FALSE(done);
  EXPECT_EQ(tweens.running(), 0u);
}

}  // namespace
}  // namespace cm

// The virtual input: keys, on-screen controls and scenario values under one name each.
#include <gtest/gtest.h>

#include "platform/core/engine.h"
#include "platform/input/on_screen_controls.h"
#include "platform/input/virtual_input.h"
#include "support/harness.h"

namespace cm {
namespace {

// A stick on the left half (centre 240, 360) and a crouch button on the right (centre 1040, 360).
constexpr const char* kControls = R"({ "objects": [
  { "name": "Canvas", "components": [ { "type": "Canvas" } ], "children": [
    { "name": "Stick", "components": [
        { "type": "RectTransform", "anchoredPosition": [-400, 0], "sizeDelta": [200, 200] },
        { "type": "Image" }, { "type": "OnScreenStick", "range": 100 } ] },
    { "name": "CrouchButton", "components": [
        { "type": "RectTransform", "anchoredPosition": [400, 0], "sizeDelta": [200, 200] },
        { "type": "Image" }, { "type": "OnScreenButton", "buttonName": "Crouch" } ] } ] } ] })";

// What gameplay saw of the crouch button during each frame's update.
class CrouchProbe : public Component {
 public:
  static void Describe(TypeBuilder<CrouchProbe>&) {}
  CrouchProbe() { wantTicks(TickUpdate); }
  void update() override {
    const VirtualInput& in = VirtualInput::Of(engine());
    seen.push_back(std::string(in.buttonDown("Crouch") ? "down" : "") + (in.button("Crouch") ? "held" : "-"));
  }
  std::vector<std::string> seen;
};

struct VirtualInputTest : ::testing::Test {
  void SetUp() override {
    ComponentRegistry::Global().add<CrouchProbe>("CrouchProbe");
    world.loadText(kControls, "controls.json");
    world.frames(1);
  }
  void touch(int id, glm::vec2 at, TouchPhase phase) {
    engine.input().setTouches({{id, at, phase}});
    world.frames(1);
  }
  VirtualInput& in() { return VirtualInput::Of(engine); }
  TestWorld world{{.frameTime = 0.02f}};
  Engine& engine = world.engine();
};

TEST_F(VirtualInputTest, AxisTakesTheStrongestSourceWhateverItsSign) {
  struct Case {
    const char* name;
    const char* key;    // held key, or null
    float scenario;     // Input::setAxis
    glm::vec2 stickTo;  // finger position after going down at the stick's centre
    float expected;
  };
  const glm::vec2 centre{240, 360};
  const Case cases[] = {
      {"nothing", nullptr, 0.0f, centre, 0.0f},
      {"key alone", "D", 0.0f, centre, 1.0f},
      {"opposite keys cancel", "A", 0.0f, centre, -1.0f},
      {"scenario alone", nullptr, 0.4f, centre, 0.4f},
      {"stronger scenario beats the key", "A", 1.5f, centre, 1.5f},
      {"key beats weaker scenario", "A", 0.5f, centre, -1.0f},
      {"stick half way", nullptr, 0.0f, centre + glm::vec2(50, 0), 0.5f},
      {"stick beats weaker scenario", nullptr, -0.2f, centre + glm::vec2(30, 0), 0.3f},
  };
  for (const Case& c : cases) {
    Engine& e = engine;
    e.input().setAxis("Horizontal", c.scenario);
    if (c.key) e.input().holdKey(c.key, true);
    touch(1, centre, TouchPhase::Began);
    touch(1, c.stickTo, TouchPhase::Moved);
    EXPECT_NEAR(in().axis("Horizontal"), c.expected, 1e-5f) << c.name;
    touch(1, c.stickTo, TouchPhase::Ended);
    if (c.key) e.input().holdKey(c.key, false);
  }
  // Both arrow and letter keys of one side count once.
  engine.input().holdKey("D", true);
  engine.input().holdKey("RightArrow", true);
  EXPECT_FLOAT_EQ(in().axis("Horizontal"), 1.0f);
}

TEST_F(VirtualInputTest, StickStaysInsideTheUnitCircleAndRestsWhenTheFingerLifts) {
  touch(3, {240, 360}, TouchPhase::Began);
  touch(3, {240 + 300, 360 + 400}, TouchPhase::Moved);  // far outside the control: it keeps the finger
  EXPECT_NEAR(in().axis("Horizontal"), 0.6f, 1e-5f);
  EXPECT_NEAR(in().axis("Vertical"), 0.8f, 1e-5f);
  touch(3, {240 + 300, 360 + 400}, TouchPhase::Ended);
  EXPECT_EQ(in().axis("Horizontal"), 0.0f);
  EXPECT_EQ(in().axis("Vertical"), 0.0f);
  // A finger the front end dropped without an end lets go too.
  touch(4, {240, 360}, TouchPhase::Began);
  touch(4, {290, 360}, TouchPhase::Moved);
  engine.input().setTouches({});
  engine.frame(0.02f);
  EXPECT_EQ(in().axis("Horizontal"), 0.0f);
}

TEST_F(VirtualInputTest, ButtonsGoDownForOneFrameFromEverySource) {
  // Scenario press: down and held for exactly one frame.
  engine.input().pressButton("Crouch");
  EXPECT_TRUE(in().buttonDown("Crouch"));
  EXPECT_TRUE(in().button("Crouch"));
  engine.frame(0.02f);
  EXPECT_FALSE(in().button("Crouch"));

  // A held key: down in its first frame only, held until released.
  engine.input().holdKey("C", true);
  EXPECT_TRUE(in().buttonDown("Crouch"));
  engine.frame(0.02f);
  EXPECT_FALSE(in().buttonDown("Crouch"));
  EXPECT_TRUE(in().button("Crouch"));
  engine.input().holdKey("C", false);
  EXPECT_FALSE(in().button("Crouch"));
  engine.frame(0.02f);

  // The on-screen button, as an update sees it: down in the frame of the touch, then held.
  auto& probe = engine.createObject("Probe").addComponent<CrouchProbe>();
  engine.frame(0.02f);
  touch(9, {1040, 360}, TouchPhase::Began);
  touch(9, {1040, 360}, TouchPhase::Stationary);
  touch(9, {1040, 360}, TouchPhase::Ended);
  // A tap that goes down and up within one frame still reaches gameplay.
  engine.input().setPointer({1040, 360});
  engine.input().pointerPress();
  engine.input().pointerRelease();
  engine.frame(0.02f);
  engine.frame(0.02f);
  EXPECT_EQ(probe.seen, (std::vector<std::string>{"-", "downheld", "held", "-", "downheld", "-"}));
  // Hidden under the finger: it lets go rather than stay held for good.
  touch(9, {1040, 360}, TouchPhase::Began);
  engine.findByPath("Canvas/CrouchButton", false)->setActive(false);
  engine.frame(0.02f);
  EXPECT_FALSE(in().button("Crouch"));
  EXPECT_FALSE(in().button("Jump"));
}

TEST_F(VirtualInputTest, RebindingReplacesTheKeysOfAName) {
  in().bindButton("Jump", {"J"});
  engine.input().holdKey("Space", true);
  EXPECT_FALSE(in().button("Jump"));
  engine.input().holdKey("J", true);
  EXPECT_TRUE(in().button("Jump"));
}

}  // namespace
}  // namespace cm

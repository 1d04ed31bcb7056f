// The driving HUD: gear text and colours, needle angles, shift bar, control panels by vehicle camera,
// the big-map case; and the designer's distance readout.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/core/engine.h"
#include "platform/kits/vehicles/drive_state.h"
#include "platform/kits/vehicles/traffic_manager.h"
#include "platform/kits/vehicles/vehicle_camera.h"
#include "support/harness.h"
#include "vehicles/GameUI.h"
#include "vehicles/TrafficControler.h"

namespace cm {
namespace {

// Checks the driving HUD by writing a vehicle's DriveState, running a frame and reading back
// texts, colours, rotations and panel visibility. The VehicleCamera's enabled flag decides between
// the driving and the on-foot layout; it starts disabled, so the HUD begins on foot. Both control
// groups start at alpha 0.5, so a later 0 or 1 must have been written by the HUD. The last test
// leaves this scene aside and measures distances with a TrafficControler in a world of its own.
constexpr const char* hudScene = R"({"objects": [
  {"name": "Traffic", "components": [{"type": "TrafficManager", "vehicleCamera": "vehicleCam"}]},
  {"id": "vehicleCam", "name": "VehicleCamera",
   "components": [{"type": "Camera"}, {"type": "VehicleCamera", "enabled": false, "target": "car"}]},
  {"id": "car", "name": "Car", "components": [{"type": "DriveState"}]},
  {"id": "bigView", "name": "BigMapCamera", "components": [{"type": "Camera", "orthographic": true}]},
  {"name": "HUD", "components": [{"type": "GameUI",
     "panels": {"tachometer": "tacho", "miniMap": "mini", "bigMap": "big", "vehicleControl": "driveControls",
                "playerControl": "footControls"},
     "mapUI": {"playerIcon": "icon", "bigMapView": "bigView"},
     "vehicleUI": {"tachometerNeedle": "needle", "barShiftGUI": "bar", "speedText": "speed", "gearText": "gear"}}],
   "children": [
     {"id": "tacho", "name": "Tachometer", "active": false, "children": [
       {"id": "needle", "name": "Needle", "components": [{"type": "Image"}]},
       {"id": "bar", "name": "ShiftBar", "components": [{"type": "Image"}]}]},
     {"id": "speed", "name": "Speed", "components": [{"type": "Text"}]},
     {"id": "gear", "name": "Gear", "components": [{"type": "Text"}]},
     {"id": "mini", "name": "MiniMap"},
     {"id": "big", "name": "BigMap", "active": false},
     {"id": "driveControls", "name": "DriveControls", "components": [{"type": "CanvasGroup", "alpha": 0.5}]},
     {"id": "footControls", "name": "FootControls", "components": [{"type": "CanvasGroup", "alpha": 0.5}]}]}
 ],
 "templates": [{"id": "icon", "name": "PlayerIcon"}]})";

// Keeps pointers into the running engine, so a test here must not restart the world. The frame at
// the end of SetUp lets the HUD start and apply its on-foot layout before a test looks at it.
class GameUITest : public ::testing::Test {
 protected:
  void SetUp() override {
    world.loadText(hudScene, "hud.json");
    state = engine.find("Car")->getComponent<DriveState>();
    camera = engine.find("VehicleCamera")->getComponent<VehicleCamera>();
    frames(1);
  }
  void frames(int n) { world.frames(n); }
  // Switches to the driving layout and writes every gearbox and engine value the tests use, so
  // nothing is left over from the previous case; then one frame brings the HUD up to date.
  void drive(bool automatic, bool neutral, int gear, float speed, float rpm = 0.0f, float shift = 0.0f) {
    camera->setEnabled(true);
    state->automaticGear = automatic;
    state->neutralGear = neutral;
    state->currentGear = gear;
    state->speed = speed;
    state->motorRPM = rpm;
    state->shiftPower = shift;
    frames(1);
  }
  const Text& text(const char* path) { return *engine.find(path)->getComponent<Text>(); }
  const CanvasGroup& group(const char* path) { return *engine.find(path)->getComponent<CanvasGroup>(); }
  // The needle's world rotation about z, in degrees.
  float needleDegrees() {
    // Turns the x axis by the needle's rotation and reads its direction, which gives an angle from
    // -180 to 180. The lookup includes inactive objects because the tachometer is hidden on foot.
    const glm::vec3 x = engine.findByPath("HUD/Tachometer/Needle", true)->rotation() * glm::vec3(1, 0, 0);
    return glm::degrees(std::atan2(x.y, x.x));
  }

  TestWorld world{{.game = true}};
  // Has to stay below world: members are initialised in the order of declaration, and this
  // reference is taken from it.
  Engine& engine = world.engine();
  DriveState* state = nullptr;
  VehicleCamera* camera = nullptr;
};

// The automatic box shows N up to a speed of 1, and above that R for gear 0 or else the number.
// The manual box ignores speed: its neutral flag comes first, then gear 0 as R, then the number.
TEST_F(GameUITest, GearTextAndColourFollowTheGearbox) {
  const glm::vec4 green{0, 1, 0, 1}, red{1, 0, 0, 1}, white{1, 1, 1, 1};
  struct Case {
    bool automatic, neutral;
    int gear;
    float speed;
    const char* text;
    glm::vec4 colour;
  };
  const Case cases[] = {
      {true, false, 2, 1.0f, "N", white},   // standing: exactly 1 is not moving
      {true, false, 0, 1.5f, "R", red},     // rolling in reverse
      {true, false, 3, 40.0f, "3", green},  //
      {true, true, 2, 40.0f, "2", green},   // the neutral flag means nothing to the automatic box
      {false, true, 4, 60.0f, "N", white},  // manual neutral, whatever the gear
      {false, false, 0, 0.0f, "R", red},    //
      {false, false, 1, 0.0f, "1", green},  // manual shows the gear even standing
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.automatic ? "automatic " : "manual ") + std::to_string(c.gear) + " at " +
                 std::to_string(c.speed));
    drive(c.automatic, c.neutral, c.gear, c.speed);
    EXPECT_EQ(text("HUD/Gear").text, c.text);
    EXPECT_EQ(text("HUD/Gear").color, c.colour);
  }
}

// The speed loses its fraction instead of being rounded, so 42.9 reads 42 and 0.99 reads 0. A
// shift power of 35 scales the bar to 35 / 100 of its width.
TEST_F(GameUITest, SpeedIsTruncatedAndTheNeedleAndShiftBarFollowTheEngine) {
  drive(true, false, 2, 42.9f, 0.0f, 35.0f);
  EXPECT_EQ(text("HUD/Speed").text, "42");
  EXPECT_NEAR(needleDegrees(), 175.0f, 1e-3f);
  EXPECT_EQ(engine.findByPath("HUD/Tachometer/ShiftBar", true)->localScale(), glm::vec3(0.35f, 1.0f, 1.0f));
  // A straight line through the other two points falls one degree per 20 rpm, from 175 at rest to
  // 0 at 3500. Carried on to 10000 rpm it would reach -325, which would read as 35 here, so -90
  // shows the needle held at its end stop.
  drive(true, false, 2, 0.99f, 10000.0f);
  EXPECT_EQ(text("HUD/Speed").text, "0");
  EXPECT_NEAR(needleDegrees(), -90.0f, 1e-3f);
  drive(true, false, 2, 10.0f, 3500.0f);
  EXPECT_NEAR(needleDegrees(), 0.0f, 1e-3f);
}

// Follows the layout through on foot, driving and on foot again. A hidden group must also stop
// taking input, since alpha alone would leave invisible buttons that still react.
TEST_F(GameUITest, ControlsFollowTheVehicleCameraAndTheTachometerHidesOnFoot) {
  EXPECT_FLOAT_EQ(group("HUD/FootControls").alpha, 1.0f);
  EXPECT_FLOAT_EQ(group("HUD/DriveControls").alpha, 0.0f);
  EXPECT_FALSE(group("HUD/DriveControls").interactable);
  EXPECT_FALSE(group("HUD/DriveControls").blocksRaycasts);
  EXPECT_FALSE(engine.findByPath("HUD/Tachometer", true)->activeSelf());

  drive(true, false, 1, 20.0f);
  EXPECT_TRUE(engine.findByPath("HUD/Tachometer", true)->activeSelf());
  EXPECT_FLOAT_EQ(group("HUD/DriveControls").alpha, 1.0f);
  EXPECT_TRUE(group("HUD/DriveControls").interactable);
  EXPECT_TRUE(group("HUD/DriveControls").blocksRaycasts);
  EXPECT_FLOAT_EQ(group("HUD/FootControls").alpha, 0.0f);
  EXPECT_FALSE(group("HUD/FootControls").interactable);
  EXPECT_FALSE(group("HUD/FootControls").blocksRaycasts);

  // Only the camera changes here; the drive state keeps its speed and gear, so the return to the
  // on-foot layout comes from the camera alone.
  camera->setEnabled(false);
  frames(1);
  EXPECT_FALSE(engine.findByPath("HUD/Tachometer", true)->activeSelf());
  EXPECT_FLOAT_EQ(group("HUD/FootControls").alpha, 1.0f);
  EXPECT_TRUE(group("HUD/FootControls").interactable);
}

// The HUD is first put into the driving layout, because the checks at the end need something
// visible that an update would change.
TEST_F(GameUITest, OpenBigMapClampsItsNegativeSizeAndLeavesTheHudAsItWas) {
  drive(true, false, 3, 50.0f);
  engine.findByPath("HUD/BigMap", true)->setActive(true);
  // With the map closed, these two changes would hide the tachometer and show another speed. While
  // it is open the HUD must stay at 50 with its driving controls.
  camera->setEnabled(false);
  state->speed = 10.0f;
  Camera* view = engine.find("BigMapCamera")->getComponent<Camera>();
  // The size is kept between -1200 and -200: 5 and -100 both become -200, -700 passes unchanged,
  // and -5000 becomes -1200.
  for (float size : {5.0f, -100.0f, -700.0f, -5000.0f}) {
    view->orthographicSize = size;
    frames(1);
    EXPECT_FLOAT_EQ(view->orthographicSize, std::clamp(size, -1200.0f, -200.0f));
  }
  EXPECT_TRUE(engine.findByPath("HUD/Tachometer", true)->activeSelf());
  EXPECT_FLOAT_EQ(group("HUD/DriveControls").alpha, 1.0f);
  EXPECT_FLOAT_EQ(group("HUD/FootControls").alpha, 0.0f);
  EXPECT_EQ(text("HUD/Speed").text, "50");
}

// The icon is listed under templates, so it isn't part of the scene until the HUD creates it. It
// is reached through a static member, not through the HUD object.
TEST_F(GameUITest, PlayerIconIsCreatedAtTheOriginWhenTheSceneStarts) {
  SceneObject* icon = GameUI::instPlayerIcon.get();
  ASSERT_TRUE(icon);
  EXPECT_EQ(icon->name(), "PlayerIcon");
  EXPECT_EQ(icon->position(), glm::vec3(0.0f));
}

// The list has two slots for three vehicles, and its starting values 0 and -1 differ from both
// expected distances, so a slot left unwritten would show. The first reading is 5 for A, from the
// sides 3 and 4.
TEST(TrafficControlerTest, ReadsDistancesIntoTheDesignerSizedList) {
  TestWorld world{{.game = true}};
  Engine& engine = world.engine();
  world.loadText(R"({"objects": [
    {"name": "Readout", "position": [0, 0, 0],
     "components": [{"type": "TrafficControler", "Vehicles": ["a", "b", "c"], "dist": [0, -1]}]},
    {"id": "a", "name": "A", "position": [3, 4, 0]},
    {"id": "b", "name": "B", "position": [0, 0, 10]},
    {"id": "c", "name": "C", "position": [1, 1, 1]}]})",
                 "readout.json");
  engine.frame(0.02f);
  auto* readout = engine.find("Readout")->getComponent<TrafficControler>();
  ASSERT_EQ(readout->dist.size(), 2u);  // a short list is never grown, and the third car is skipped
  EXPECT_FLOAT_EQ(readout->dist[0], 5.0f);
  EXPECT_FLOAT_EQ(readout->dist[1], 10.0f);
  engine.destroy(*engine.find("A"));
  // This frame lets the removal of A take effect before the readout moves.
  engine.frame(0.02f);
  // From z = 4 the distance to B falls from 10 to 6. A would now be about 6.4 away, so the 5 still
  // in its slot proves that it wasn't measured again.
  engine.find("Readout")->setPosition({0, 0, 4});
  engine.frame(0.02f);
  EXPECT_FLOAT_EQ(readout->dist[0], 5.0f);  // a vehicle that is gone keeps its last reading
  EXPECT_FLOAT_EQ(readout->dist[1], 6.0f);
}

}  // namespace
}  // namespace cm

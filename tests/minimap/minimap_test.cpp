// The minimaps: projection, the turning and shifting map, and target icons pinned to the window.
#include <gtest/gtest.h>

#include <string>

#include <fmt/format.h>

#include "minimap/MiniMapGTA.h"
#include "minimap/MiniMapProjection.h"
#include "minimap/SimpleMiniMap.h"
#include "platform/core/engine.h"
#include "platform/core/rotation_math.h"
#include "platform/ui/ui.h"
#include "support/harness.h"

namespace cm {
namespace {

// A 200 by 200 window flush with the screen's lower left corner (its centre at 100, 100), a 400 by 400
// map over 1000 by 1000 world units (0.4 pixels a unit), a probe and a target icon.
constexpr const char* mapScene = R"({"objects": [
  {"name": "Player", "components": []},
  {"name": "Camera", "tag": "MainCamera", "components": [{"type": "Camera"}]},
  {"name": "Target", "components": []},
  {"name": "Canvas", "layer": "UI", "components": [{"type": "Canvas"}, {"type": "RectTransform"}], "children": [
    {"id": "view", "name": "View", "components": [{"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [0, 0],
       "pivot": [0.5, 0.5], "anchoredPosition": [{viewX}, {viewY}], "sizeDelta": [200, 200]}, {"type": "Mask"}],
     "children": [
      {"name": "Map", "components": [{"type": "RectTransform", "sizeDelta": [400, 400]}, {"type": "Image"},
        {"type": "MiniMapGTA", "playerIcon": "icon", "dummyIcon": "probe", "player": "Player", "mainCamera": "Camera",
         "viewArea": "view", "maskRect": "maskRect", "terrainScale": [1000, 1000], "cirularView": {circular},
         "invertX_Axis": {invertX}, "invertY_Axis": {invertY},
         "targets": [{"transform": "Target", "icon": "targetIcon"}]}],
       "children": [
        {"id": "icon", "name": "PlayerIcon", "components": [{"type": "RectTransform", "sizeDelta": [10, 10]}, {"type": "Image"}]},
        {"id": "probe", "name": "Probe", "components": [{"type": "RectTransform", "sizeDelta": [10, 10]}, {"type": "Image"}]}]},
      {"id": "targetIcon", "name": "TargetIcon", "active": false,
       "components": [{"type": "RectTransform", "sizeDelta": [10, 10]}, {"type": "Image"}]}]},
    {"id": "maskRect", "name": "MaskRect", "components": [{"type": "RectTransform"}, {"type": "Mask", "enabled": false}]}]}]})";

// The values that vary between tests. The defaults give a rectangular, uninverted window whose
// lower left corner is at the screen's origin.
struct Layout {
  bool circular = false;
  bool invertX = false;
  bool invertY = false;
  // The window's pivot is its centre and its anchor the lower left corner, so 100 is half of the
  // 200 pixel side.
  glm::vec2 viewAt{100.0f, 100.0f};
};

// Fills the placeholders by plain text replacement, since the braces of the JSON itself would be
// taken for fields if the whole scene went through fmt::format.
std::string MapScene(const Layout& layout) {
  std::string s = mapScene;
  // Replaces the first match only, so a key may stand in the scene just once. It must be there: a
  // failed find returns npos, and replace then throws std::out_of_range.
  auto put = [&](const std::string& key, const std::string& value) {
    s.replace(s.find(key), key.size(), value);
  };
  put("{viewX}", fmt::format("{}", layout.viewAt.x));
  put("{viewY}", fmt::format("{}", layout.viewAt.y));
  put("{circular}", layout.circular ? "true" : "false");
  put("{invertX}", layout.invertX ? "true" : "false");
  put("{invertY}", layout.invertY ? "true" : "false");
  return s;
}

class MiniMapTest : public ::testing::Test {
 protected:
  // The restart drops the previous scene, so a test may boot once per case. References and
  // pointers into the old scene must not be used after it.
  void boot(const Layout& layout = {}) {
    world.restart();
    world.loadText(MapScene(layout));
  }
  SceneObject& object(const char* path) { return *world.object(path); }
  RectTransform& rect(const char* path) { return *world.component<RectTransform>(path); }
  void place(const char* name, glm::vec3 position, float yaw = 0.0f) {
    object(name).setPosition(position);
    object(name).setRotation(FromEuler({0.0f, yaw, 0.0f}));
  }
  glm::vec2 targetIcon() { return rect("Canvas/View/TargetIcon").anchoredPosition; }
  // Unlike anchoredPosition, this takes in the shift and turn of the parent map, so it tells where
  // the icon is really seen.
  glm::vec2 iconOnScreen() { return rect("Canvas/View/Map/PlayerIcon").screenPoint(); }
  // The angle is read in degrees from 0 to 360, so a turn of -30 appears as 330.
  float mapTurn() { return EulerAngles(object("Canvas/View/Map").localRotation()).z; }

  TestWorld world{{.game = true}};
};

void ExpectNear(glm::vec2 actual, glm::vec2 expected, float tolerance = 1e-2f) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
}

// World x and z are divided by the terrain scale and multiplied by the map size: -125 / 500 * 400
// = -100 and 62.5 / 250 * 300 = 75. The heights 17 and -3 are there to show that y plays no part.
TEST(MiniMapProjection, OriginAndFarCornerLandOnTheMapsReferencePointAndItsSize) {
  const glm::vec2 scale(500.0f, 250.0f), size(400.0f, 300.0f);
  ExpectNear(minimap::Project({0.0f, 17.0f, 0.0f}, scale, size), {0.0f, 0.0f});
  ExpectNear(minimap::Project({500.0f, -3.0f, 250.0f}, scale, size), size);
  ExpectNear(minimap::Project({-125.0f, 0.0f, 62.5f}, scale, size), {-100.0f, 75.0f});
}

TEST_F(MiniMapTest, SceneStartMovesTheMaskToTheMaskRect) {
  boot();
  world.frames(1);
  // The scene loads with these two the other way round, the window's mask on and the other off.
  EXPECT_FALSE(world.component<Mask>("Canvas/View")->enabled());
  EXPECT_TRUE(world.component<Mask>("Canvas/MaskRect")->enabled());
}

TEST_F(MiniMapTest, TargetIconShowsWhileItsTargetIsActive) {
  boot();
  world.frames(1);
  EXPECT_TRUE(object("Canvas/View/TargetIcon").activeSelf());
  object("Target").setActive(false);  // a level end the mission has not shown yet
  world.frames(1);
  EXPECT_FALSE(object("Canvas/View/TargetIcon").activeSelf());
  // The target moves while it is hidden, so the icon must be placed afresh when it returns. At 0.4
  // pixels a unit, 100 and 50 become 40 and 20.
  place("Target", {100.0f, 0.0f, 50.0f});
  object("Target").setActive(true);
  world.frames(1);
  EXPECT_TRUE(object("Canvas/View/TargetIcon").activeSelf());
  ExpectNear(targetIcon(), {40.0f, 20.0f});
}

TEST_F(MiniMapTest, PlayerIconStaysAtTheWindowCentreWhereverThePlayerWalks) {
  boot();
  for (const glm::vec3 at :
       {glm::vec3(0.0f), glm::vec3(250.0f, 3.0f, 0.0f), glm::vec3(-400.0f, 0.0f, 120.0f)}) {
    SCOPED_TRACE(testing::Message() << at.x << ", " << at.z);
    place("Player", at, 30.0f);
    world.frames(1);
    // The icon moves over the map while the map shifts by the opposite amount. At x = 250 the icon
    // is 100 pixels right of the map's centre and the map goes 100 pixels left, which leaves the
    // icon in the middle of the window.
    ExpectNear(rect("Canvas/View/Map/PlayerIcon").anchoredPosition, {at.x * 0.4f, at.z * 0.4f});
    ExpectNear(iconOnScreen(), {100.0f, 100.0f});
    // Yaw grows clockwise seen from above while a turn about the screen's z grows anticlockwise,
    // so a heading of 30 gives 360 - 30 = 330.
    EXPECT_NEAR(EulerAngles(object("Canvas/View/Map/PlayerIcon").localRotation()).z, 330.0f, 1e-2f);
  }
}

TEST_F(MiniMapTest, MapTurnsWithTheMainCameraAndKeepsItsTurnWhileTheCameraIsOff) {
  boot();
  place("Camera", glm::vec3(0.0f), 90.0f);
  world.frames(1);
  EXPECT_NEAR(mapTurn(), 90.0f, 1e-2f);
  object("Camera").setActive(false);
  // The switched-off camera is turned to 10 so that a map still reading it would be caught; the
  // map must stay at 90.
  place("Camera", glm::vec3(0.0f), 10.0f);
  world.frames(1);
  EXPECT_NEAR(mapTurn(), 90.0f, 1e-2f);
}

TEST_F(MiniMapTest, TargetInsideTheWindowKeepsItsProjectedPlace) {
  for (const bool circular : {false, true}) {
    SCOPED_TRACE(circular ? "circular" : "rectangular");
    boot({.circular = circular});
    // The icon ends about 44.7 pixels from the centre, inside the circle of radius 100 as well as
    // the square, so neither shape may move it.
    place("Target", {100.0f, 0.0f, 50.0f}, 45.0f);
    world.frames(1);
    ExpectNear(targetIcon(), {40.0f, 20.0f});
    // The marker shows the target's heading on the (here unturned) map.
    EXPECT_NEAR(EulerAngles(object("Canvas/View/TargetIcon").rotation()).z, 315.0f, 1e-2f);
  }
}

// A round window shortens the offset to its radius and keeps the direction; a square one limits x
// and y separately. The window is 200 pixels wide, so both limits are 100 pixels from its centre.
TEST_F(MiniMapTest, FarTargetsArePinnedToTheWindowsBorder) {
  struct Case {
    const char* what;
    bool circular;
    float cameraYaw;
    glm::vec3 target;
    glm::vec2 icon;
  };
  // The pinning works on the offset after the map's turn. In the second case -5000 units west
  // become (-2000, 0) pixels, the 90 degree turn makes that (0, -2000), and the circle cuts it to
  // (0, -100). In the third, (1200, 1200) is scaled to length 100, or 70.71 on each axis. In the
  // last, only x is cut: (-2000, 20) becomes (-100, 20).
  const Case cases[] = {
      {"behind a camera looking north, round window: the circle's lower edge",
       true,
       0.0f,
       {0, 0, -5000},
       {0, -100}},
      {"behind a camera looking east, round window: still the lower edge",
       true,
       90.0f,
       {-5000, 0, 0},
       {0, -100}},
      {"ahead and to the right, round window: on the circle", true, 0.0f, {3000, 0, 3000}, {70.71f, 70.71f}},
      {"far upper right, square window: its corner", false, 0.0f, {5000, 0, 4000}, {100, 100}},
      {"far to the left, square window: its left edge", false, 0.0f, {-5000, 0, 50}, {-100, 20}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    boot({.circular = c.circular});
    place("Camera", glm::vec3(0.0f), c.cameraYaw);
    place("Target", c.target);
    world.frames(1);
    ExpectNear(targetIcon(), c.icon, 0.05f);
  }
}

TEST_F(MiniMapTest, TargetIconFollowsThePlayersShiftOfTheMap) {
  boot();
  // The player at x = 100 shifts the map 40 pixels left. The target projects to 60, so its icon
  // must show at 60 - 40 = 20.
  place("Player", {100.0f, 0.0f, 0.0f});
  place("Target", {150.0f, 0.0f, 0.0f});
  world.frames(1);
  // 50 units east of the player: 20 pixels right of the window's centre.
  ExpectNear(targetIcon(), {20.0f, 0.0f});
}

TEST_F(MiniMapTest, InvertFlagsFlipOnlyTheHalfWindowTermOfTheMapPlacement) {
  struct Case {
    bool invertX, invertY;
    // The half-window term is 100 pixels, so changing its sign moves the map by twice that, 200,
    // on the flagged axis.
    glm::vec2 mapShift;  // against the uninverted placement
  };
  boot();
  place("Player", {250.0f, 0.0f, 100.0f});
  world.frames(1);
  // Kept as a copy, because each boot below replaces the scene this rect belongs to.
  const glm::vec2 plain = rect("Canvas/View/Map").anchoredPosition;
  for (const Case& c :
       {Case{true, false, {200, 0}}, Case{false, true, {0, 200}}, Case{true, true, {200, 200}}}) {
    SCOPED_TRACE(testing::Message() << c.invertX << c.invertY);
    boot({.invertX = c.invertX, .invertY = c.invertY});
    place("Player", {250.0f, 0.0f, 100.0f});
    world.frames(1);
    ExpectNear(rect("Canvas/View/Map").anchoredPosition - plain, c.mapShift);
    // The flags leave the icon's place on the map alone: 250 * 0.4 = 100 and 100 * 0.4 = 40 in
    // each case.
    ExpectNear(rect("Canvas/View/Map/PlayerIcon").anchoredPosition, {100.0f, 40.0f});
  }
}

TEST_F(MiniMapTest, InvertedWindowAtTheUpperRightCornerStillCentresThePlayer) {
  // Anchored at the lower left, a window whose anchored position is minus half its size lies off screen;
  // what counts is that the placement formula holds the player where the window's centre is.
  boot({.invertX = true, .invertY = true, .viewAt = {-100.0f, -100.0f}});
  place("Player", {250.0f, 0.0f, 100.0f});
  world.frames(1);
  ExpectNear(iconOnScreen(), {-100.0f, -100.0f});
}

TEST_F(MiniMapTest, DestroyedTargetIsSkippedAndItsIconStaysPut) {
  boot();
  place("Target", {100.0f, 0.0f, 50.0f});
  world.frames(1);
  world->destroy(object("Target"));
  world.frames(1);
  // For a live target this walk would shift the icon 120 pixels left, to -80. That it stays at 40
  // shows the entry is skipped, while the player icon's centred position shows the rest of the
  // step still runs.
  place("Player", {300.0f, 0.0f, 0.0f});
  world.frames(3);
  ExpectNear(targetIcon(), {40.0f, 20.0f});
  ExpectNear(iconOnScreen(), {100.0f, 100.0f});
}

TEST_F(MiniMapTest, MissingPiecesMakeTheStepsDoNothing) {
  boot();
  MiniMapGTA& map = *world.component<MiniMapGTA>("Canvas/View/Map");
  // Without a player the map is not moved, and without the probe no target is placed, so the
  // target's icon stays at zero instead of going to (40, 20).
  map.player = nullptr;
  map.dummyIcon = nullptr;
  place("Target", {100.0f, 0.0f, 50.0f});
  world.frames(2);
  ExpectNear(rect("Canvas/View/Map").anchoredPosition, {0.0f, 0.0f});
  ExpectNear(targetIcon(), {0.0f, 0.0f});
}

TEST_F(MiniMapTest, FixedMapMovesOnlyTheIcons) {
  // This scene needs no boot, since every test gets a fixture, and so a world, of its own.
  world.loadText(R"({"objects": [
    {"name": "Player", "position": [200, 0, -100], "rotation": [0, 90, 0]},
    {"name": "Target", "position": [-500, 0, 500]},
    {"name": "Canvas", "components": [{"type": "Canvas"}, {"type": "RectTransform"}], "children": [
      {"name": "Map", "components": [{"type": "RectTransform", "sizeDelta": [400, 200]}, {"type": "Image"},
        {"type": "SimpleMiniMap", "playerIcon": "icon", "player": "Player", "terrainScale": [1000, 500],
         "targets": [{"transform": "Target", "icon": "targetIcon"}, {"transform": null, "icon": "spareIcon"}]}],
       "children": [
        {"id": "icon", "name": "PlayerIcon", "components": [{"type": "RectTransform"}, {"type": "Image"}]},
        {"id": "targetIcon", "name": "TargetIcon", "components": [{"type": "RectTransform"}, {"type": "Image"}]},
        {"id": "spareIcon", "name": "SpareIcon", "components": [{"type": "RectTransform", "anchoredPosition": [7, 7]}, {"type": "Image"}]}]}]}]})");
  world.frames(1);
  // Each axis has its own scale: 200 / 1000 * 400 = 80 and -100 / 500 * 200 = -40.
  ExpectNear(rect("Canvas/Map/PlayerIcon").anchoredPosition, {80.0f, -40.0f});
  EXPECT_NEAR(EulerAngles(object("Canvas/Map/PlayerIcon").localRotation()).z, 270.0f, 1e-2f);
  // A height of 200 is beyond the map's upper edge at 100.
  ExpectNear(rect("Canvas/Map/TargetIcon").anchoredPosition, {-200.0f, 200.0f});  // not clamped
  // An entry with a null transform is passed over, so its icon keeps the position written in the
  // scene.
  ExpectNear(rect("Canvas/Map/SpareIcon").anchoredPosition, {7.0f, 7.0f});
  ExpectNear(rect("Canvas/Map").anchoredPosition, {0.0f, 0.0f});
  EXPECT_NEAR(EulerAngles(object("Canvas/Map").localRotation()).z, 0.0f, 1e-3f);
}

}  // namespace
}  // namespace cm

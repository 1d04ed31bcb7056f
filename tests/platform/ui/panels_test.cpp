// What panels and popups need of the UI: to be seen by their animator's state, to free the pointer while
// shown, and rows of children placed inside their group.
#include <gtest/gtest.h>

#include "platform/core/engine.h"
#include "platform/media/animator.h"
#include "platform/ui/free_pointer.h"
#include "platform/ui/layout_group.h"
#include "platform/ui/ui.h"
#include "support/harness.h"

namespace cm {
namespace {

// A popup with a Shown/Hidden animator driven by the bool "Show", a canvas group and an OK button.
constexpr const char* popupScene = R"({"objects": [{"name": "Canvas", "components": [{"type": "Canvas"}],
  "children": [{"name": "Popup", "components": [
    {"type": "RectTransform", "sizeDelta": [200, 100]}, {"type": "Image"}, {"type": "CanvasGroup"},
    {"type": "Animator", "updateMode": "UnscaledTime", "controller": {
      "parameters": [{"name": "Show", "type": "bool", "default": true}],
      "layers": [{"name": "Base", "defaultState": "Shown", "states": [{"name": "Hidden"}, {"name": "Shown"}],
        "transitions": [
          {"from": "Shown", "to": "Hidden", "conditions": [{"parameter": "Show", "mode": "IfNot"}]},
          {"from": "Hidden", "to": "Shown", "conditions": [{"parameter": "Show", "mode": "If"}]}]}]}},
    {"type": "StateVisibility", "shownStates": ["Shown"], "fadeSeconds": 0.2},
    {"type": "FreePointer"}]}]}]})";

TEST(UiPanels, APopupFollowsItsAnimatorStateAndFreesThePointerWhileItShows) {
  TestWorld world;
  world->screenSize = {400, 300};
  world.loadText(popupScene);
  world.frames(1);
  auto* group = world.component<CanvasGroup>("Canvas/Popup");
  ASSERT_NE(group, nullptr);
  EXPECT_FLOAT_EQ(group->alpha, 1.0f) << "shown from the first frame, without a fade-in";
  EXPECT_TRUE(group->blocksRaycasts);
  EXPECT_TRUE(PointerWantedFree(world.engine()));
  EXPECT_NE(RaycastUi(world.engine(), {200, 150}), nullptr);

  // Clearing Show meets the IfNot condition from Shown to Hidden, and the fade follows because
  // Hidden is not among the shownStates of StateVisibility.
  world.component<Animator>("Canvas/Popup")->setBool("Show", false);
  // The animator runs on UnscaledTime, so the near-zero scale must not hold back the state change,
  // and the fade has to ignore it as well.
  world->time().timeScale = 1e-5f;  // the pause does not stop it
  // Two frames have to land inside the 0.2 s fade: an alpha strictly between 0 and 1 is what tells
  // a fade from a jump. A much longer frame would skip past it.
  world.frames(2);
  EXPECT_GT(group->alpha, 0.0f) << "fading out";
  EXPECT_LT(group->alpha, 1.0f);
  EXPECT_FALSE(group->blocksRaycasts) << "a closing popup lets touches through at once";
  EXPECT_EQ(RaycastUi(world.engine(), {200, 150}), nullptr);
  world.frames(12);
  EXPECT_FLOAT_EQ(group->alpha, 0.0f);
  EXPECT_FALSE(PointerWantedFree(world.engine())) << "hidden, it no longer wants the pointer";

  world.component<Animator>("Canvas/Popup")->setBool("Show", true);
  world.frames(2);
  EXPECT_TRUE(PointerWantedFree(world.engine())) << "as soon as it starts to show";
  // No frame runs between this line and the check, so PointerWantedFree has to answer from the
  // hierarchy as it is now, not from a result kept since the last update.
  world.object("Canvas")->setActive(false);
  EXPECT_FALSE(PointerWantedFree(world.engine())) << "nor under an inactive canvas";
}

// Two 100 by 40 tiles with a spacing of 100 make a row of 100 + 100 + 100 = 300. A group 400 wide
// leaves 50 on either side; one 150 wide shrinks everything by 150 / 300 = 0.5, giving tiles and a
// gap of 50. The column needs 40 + 100 + 40 = 180 of the group's height of 200, so it keeps its
// full size.
TEST(UiPanels, ALayoutGroupLinesUpItsChildrenAndScalesARowTooLongToFit) {
  struct Case {
    const char* what;
    const char* direction;
    float groupWidth;
    float expectedScale;
  } cases[] = {
      {"a row with room is centred at full size", "Horizontal", 400, 1.0f},
      {"a row too long scales down to the room", "Horizontal", 150, 0.5f},
      {"a column runs from the top down", "Vertical", 100, 1.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestWorld world;
    world->screenSize = {800, 600};
    const std::string child =
        R"({"name": "Tile", "components": [{"type": "RectTransform", "sizeDelta": [100, 40]},
        {"type": "Image"}]})";
    // std::to_string writes the width as 400.000000, which JSON accepts as a number.
    world.loadText(R"({"objects": [{"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
        {"name": "Row", "components": [{"type": "RectTransform", "sizeDelta": [)" +
                   std::to_string(c.groupWidth) +
                   R"(, 200]}, {"type": "LayoutGroup", "spacing": 100, "direction": ")" + c.direction +
                   R"("}], "children": [)" + child + "," + child + "]}]}]}");
    world.frames(1);
    const auto& tiles = world.object("Canvas/Row")->children();
    ASSERT_EQ(tiles.size(), 2u);
    const UiRect row = world.component<RectTransform>("Canvas/Row")->screenRect();
    const UiRect first = tiles[0]->getComponent<RectTransform>()->screenRect();
    const UiRect second = tiles[1]->getComponent<RectTransform>()->screenRect();
    EXPECT_NEAR(first.width(), 100.0f * c.expectedScale, 0.01f);
    if (std::string(c.direction) == "Horizontal") {
      EXPECT_NEAR(second.min.x - first.max().x, 100.0f * c.expectedScale, 0.01f) << "spacing scales too";
      EXPECT_NEAR(first.min.x - row.min.x, row.max().x - second.max().x, 0.01f) << "centred";
      EXPECT_NEAR(first.center().y, row.center().y, 0.01f);
    } else {
      // Screen y grows upward, so the gap is the first tile's lower edge minus the second's upper
      // edge; a reversed order would make it negative.
      EXPECT_NEAR(first.min.y - second.max().y, 100.0f, 0.01f) << "the first child on top";
      EXPECT_NEAR(first.center().x, row.center().x, 0.01f);
    }
    // The 0.01 slack absorbs float rounding where the tiles fill the group's width exactly, as in
    // the 150 wide row and the 100 wide column.
    EXPECT_GE(first.min.x, row.min.x - 0.01f);
    EXPECT_LE(second.max().x, row.max().x + 0.01f);
  }
}

}  // namespace
}  // namespace cm

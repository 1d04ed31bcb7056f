// The back key on the shipped menu: a panel opened over the main menu closes and the main menu is there.
#include <gtest/gtest.h>

#include "flow/Menu.h"
#include "platform/core/engine.h"
#include "support/harness.h"

namespace cm {
namespace {

constexpr int menuScene = 2;

class MenuBackKeyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    world.startShippedScene(menuScene);
    // A second of frames lets the main menu finish opening, so the first tap has a panel that
    // takes it.
    world.frames(60);
  }
  bool open(const char* panel) { return world.component<Menu>(panel)->isOpen(); }
  void back() {
    world->input().pressKey("Escape");
    // Half a second of frames, so the next tap does not land while a panel is still closing.
    world.frames(30);
  }

  TestWorld world{{.game = true}};
};

TEST_F(MenuBackKeyTest, SettingsAndTheExitQuestionCloseBackToTheMainMenu) {
  struct Case {
    const char* button;
    const char* panel;
  };
  // Both cases run in one session. The second starts from the main menu the first came back to, so
  // a bad return fails its opening check.
  for (const Case& c : {Case{"Canvas/MainMenu/SettingsButton", "Canvas/Settings"},
                        Case{"Canvas/MainMenu/ExitButton", "Canvas/ExitPanel"}}) {
    SCOPED_TRACE(c.panel);
    ASSERT_TRUE(open("Canvas/MainMenu"));
    world.tap(c.button);
    world.frames(30);
    ASSERT_TRUE(open(c.panel));
    back();
    EXPECT_FALSE(open(c.panel));
    EXPECT_TRUE(open("Canvas/MainMenu"));
  }
}

TEST_F(MenuBackKeyTest, TheExitQuestionTakesTheTouchesWhileItIsOverTheMainMenu) {
  world.tap("Canvas/MainMenu/ExitButton");
  world.frames(30);
  world.tap("Canvas/ExitPanel/NoButton");
  world.frames(30);
  EXPECT_FALSE(open("Canvas/ExitPanel"));
  EXPECT_TRUE(open("Canvas/MainMenu"));
  // The No button closes the question without asking the device to quit.
  EXPECT_FALSE(world->device().quitRequested);
}

TEST_F(MenuBackKeyTest, ThePanelsBelowTheClearQuestionSurviveItsCancel) {
  world.tap("Canvas/MainMenu/SettingsButton");
  world.frames(30);
  world.tap("Canvas/Settings/ClearButton");
  world.frames(30);
  world.tap("Canvas/ClearPanel/CancelButton");
  world.frames(30);
  // Cancel closes just the question on top. Settings has to be open still, or the back key would
  // have nothing to close.
  ASSERT_TRUE(open("Canvas/Settings"));
  back();
  EXPECT_TRUE(open("Canvas/MainMenu"));
}

}  // namespace
}  // namespace cm

// The consent scene goes straight on; its accept path and the policy details panel.
#include <gtest/gtest.h>

#include "flow/ProfileStore.h"
#include "platform/core/engine.h"
#include "platform/ui/ui.h"
#include "publisher/ClientIdeMessage.h"
#include "publisher/NuvikPPDetails.h"
#include "publisher/NuvikPrivacyPolicy.h"
#include "support/harness.h"

namespace cm {
namespace {

// Each test loads this one scene into a test world, calls the consent components directly and then
// reads back the profile, the calls recorded by the host and the pending scene switch. The policy
// text takes two steps: NuvikPPDetails asks the host for it, and the test plays the host by
// handing the answer to ClientIdeMessage, which runs the waiting callback. The text is 1000 high
// inside a 400 by 200 scroll area, so the scroll position has a real range to be checked against.
constexpr const char* consentScene = R"({"objects": [
  {"name": "ClientIdeMessage", "components": [{"type": "ClientIdeMessage"}]},
  {"id": "canvas", "name": "Canvas", "components": [{"type": "Canvas"}, {"type": "CanvasScaler"},
     {"type": "NuvikPrivacyPolicy", "view": "view"}],
   "children": [
     {"id": "view", "name": "View"},
     {"name": "Details", "components": [{"type": "NuvikPPDetails", "contetText": "text", "View": "panel", "scrollView": "scroll"}],
      "children": [{"id": "panel", "name": "Panel", "active": false, "children": [
        {"id": "scroll", "name": "Scroll", "components": [{"type": "RectTransform", "sizeDelta": [400, 200]},
           {"type": "ScrollRect", "content": "text", "horizontal": false}],
         "children": [{"id": "text", "name": "Text", "components": [
           {"type": "RectTransform", "anchorMin": [0, 1], "anchorMax": [1, 1], "pivot": [0.5, 1], "sizeDelta": [0, 1000]},
           {"type": "Text", "text": "old"}]}]}]}]}]}]})";

class ConsentTest : public ::testing::Test {
 protected:
  // Switches are reported as build list indices, so with this order 1 means Splash.
  void SetUp() override { world.setBuildList({{"Consent", ""}, {"Splash", ""}}); }
  void start(glm::ivec2 screen = {1280, 720}) {
    // The screen size goes in before the scene loads, so components see it from their first call.
    engine.screenSize = screen;
    world.loadText(consentScene, "consent.json");
    policy = engine.findObjectOfType<NuvikPrivacyPolicy>();
    details = engine.findObjectOfType<NuvikPPDetails>();
    receiver = ClientIdeMessage::Instance.get();
  }
  std::optional<int> pendingSwitch() { return world.pendingSwitch(); }

  // Declared before engine because the reference below is bound from it during construction. The
  // component pointers are borrowed from this world and stay null until start() has run.
  TestWorld world{{.game = true}};
  Engine& engine = world.engine();
  NuvikPrivacyPolicy* policy = nullptr;
  NuvikPPDetails* details = nullptr;
  ClientIdeMessage* receiver = nullptr;
};

TEST_F(ConsentTest, StartHidesTheViewFitsTheCanvasAndLeavesForTheSplash) {
  // 1280x720 is landscape, so the canvas matches height (1) against 1024x576. 720x1280 matches
  // width (0) against 576x1024. Each orientation gets its own world so neither inherits the
  // other's scaler values or pending switch.
  for (glm::ivec2 screen : {glm::ivec2(1280, 720), glm::ivec2(720, 1280)}) {
    TestWorld fresh{{.game = true}};
    fresh->screenSize = screen;
    fresh.setBuildList({{"Consent", ""}, {"Splash", ""}});
    fresh.loadText(consentScene, "consent.json");
    SceneObject* canvas = fresh->find("Canvas");
    canvas->getComponent<NuvikPrivacyPolicy>()->start();
    EXPECT_FALSE(fresh->findByPath("Canvas/View", true)->activeSelf());
    auto* scaler = canvas->getComponent<CanvasScaler>();
    const bool landscape = screen.x > screen.y;
    EXPECT_FLOAT_EQ(scaler->matchWidthOrHeight, landscape ? 1.0f : 0.0f);
    EXPECT_EQ(scaler->referenceResolution, landscape ? glm::vec2(1024, 576) : glm::vec2(576, 1024));
    EXPECT_EQ(fresh.pendingSwitch(), std::optional<int>(1));
  }
  // Leaving for the next scene by itself must not record consent; only accepting writes this key.
  EXPECT_EQ(ProfileStore::ReadString("Agree to the privacy policy"), "");
}

TEST_F(ConsentTest, AcceptStoresTheAnswerAndDeclineAsksTheHost) {
  start();
  policy->onEnter();
  EXPECT_EQ(ProfileStore::ReadString("Agree to the privacy policy"), "Agreed");
  EXPECT_EQ(pendingSwitch(), std::optional<int>(1));
  policy->onExit();
  policy->showPP();
  const auto& calls = engine.host().calls();
  // Counted from the end, so earlier host calls don't matter, but onExit() and showPP() must add
  // exactly one call each, in this order.
  EXPECT_EQ(calls[calls.size() - 2], (HostCall{"ADShowQuit", ""}));
  EXPECT_EQ(calls.back(), (HostCall{"YinSiZhengCe", ""}));
}

TEST_F(ConsentTest, PolicyTextOpensThePanelAndMinusOneKeepsTheOldText) {
  start();
  ASSERT_NE(receiver, nullptr);
  Text* label = engine.findByPath("Canvas/Details/Panel/Scroll/Text", true)->getComponent<Text>();
  auto* scroll = engine.findByPath("Canvas/Details/Panel/Scroll", true)->getComponent<ScrollRect>();
  details->show();
  EXPECT_EQ(engine.host().calls().back(), (HostCall{"YinSiZhengCeVal", ""}));
  // show() only sends the request. The panel stays closed until the text arrives.
  EXPECT_FALSE(engine.findByPath("Canvas/Details/Panel", true)->activeSelf());
  receiver->callYSVal("-1");
  EXPECT_EQ(label->text, "old");
  EXPECT_TRUE(engine.findByPath("Canvas/Details/Panel", true)->activeSelf());
  // 1 is the top of the scroll range, so a newly opened policy is read from its first line.
  EXPECT_FLOAT_EQ(scroll->verticalNormalizedPosition(), 1.0f);

  details->hide();
  details->show();
  details->show();  // replaces the waiting callback: one answer opens the panel once
  receiver->callYSVal("Policy text");
  EXPECT_EQ(label->text, "Policy text");
  EXPECT_TRUE(engine.findByPath("Canvas/Details/Panel", true)->activeSelf());
  details->hide();
  // The previous answer used up the callback and the panel was then hidden, so an answer nobody
  // waits for must not reopen it.
  receiver->callYSVal("late");
  EXPECT_FALSE(engine.findByPath("Canvas/Details/Panel", true)->activeSelf());
}

TEST_F(ConsentTest, AnswerAfterThePanelIsGoneDoesNothing) {
  start();
  policy->setEnabled(false);  // stay in this scene
  details->show();
  engine.destroy(details->object());
  // A frame runs so the destruction is complete before the answer comes. From here details
  // dangles, which is why the last check searches by type. The receiver sits on its own root
  // object and survives.
  engine.frame(0.02f);
  receiver->callYSVal("text");  // the callback's panel no longer exists
  EXPECT_EQ(engine.findObjectOfType<NuvikPPDetails>(), nullptr);
}

}  // namespace
}  // namespace cm

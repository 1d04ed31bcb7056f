// The two phone calls, the half-way point that places the second one and the points it opens.
#include <gtest/gtest.h>

#include "missions/CallingPhone.h"
#include "missions/HalfLevelClear.h"
#include "missions/MissionPoints.h"
#include "missions/PhoneSetAnimator.h"
#include "platform/core/engine.h"
#include "platform/media/animator.h"
#include "platform/media/audio.h"
#include "platform/media/mesh_renderer.h"
#include "platform/physics/collider.h"
#include "platform/ui/ui.h"
#include "support/harness.h"

namespace cm {
namespace {

// Steps the phone-call components through one shared JSON scene, mostly by calling their public
// methods directly and then letting frames pass. Answering a call shows the handset, raises the
// player's Call flag and plays the voice clip; the end of the clip undoes this and closes the
// ringing panel, which is removed two seconds later. The second call is started by the half-way
// point after a delay of three seconds, or directly by a test, and answering it swaps the enemy
// points. Checks come in pairs just before and just after a deadline, so both an early and a late
// change fail.
constexpr const char* phoneScene = R"({"objects": [
  {"name": "Caller", "components": [{"type": "AudioSource", "playOnAwake": false},
    {"type": "CallingPhone", "phoneCalls": [{"name": "call1", "length": 4}, {"name": "call2", "length": 5}],
     "AudioClipTiming": 4, "AudioClipTiming2": 5, "mobilePhone": "MobilePhone", "player": "Player",
     "phoneCall2": "Phone2", "previousEnemyPoint": "EnemyPoint1", "nextEnemyPoint": "EnemyPoint2"}]},
  {"name": "Player", "tag": "Player", "components": [{"type": "Animator", "controller": {
    "parameters": [{"name": "Call", "type": "bool"}], "layers": [{"states": [{"name": "Idle"}]}]}}]},
  {"name": "MobilePhone", "active": false},
  {"name": "PhonePanel", "tag": "Phone", "components": [
    {"type": "Animator", "controller": {"parameters": [{"name": "StartCall", "type": "bool", "default": true}],
      "layers": [{"states": [{"name": "Ringing"}]}]}},
    {"type": "AudioSource", "enabled": false, "loop": true, "clip": {"name": "ring", "length": 1}},
    {"type": "PhoneSetAnimator", "callAgainOption": "Caller"}]},
  {"name": "Phone2", "active": false, "components": [
    {"type": "Animator", "controller": {"parameters": [{"name": "StartCall", "type": "bool"}],
      "layers": [{"states": [{"name": "Idle"}]}]}},
    {"type": "AudioSource", "enabled": false, "loop": true, "clip": {"name": "ring2", "length": 1}}]},
  {"name": "EnemyPoint1"},
  {"name": "EnemyPoint2", "active": false},
  {"name": "HalfWay", "components": [{"type": "CapsuleCollider", "isTrigger": true},
    {"type": "MeshRenderer", "mesh": "marker"},
    {"type": "HalfLevelClear", "nextObject": "NextPart", "phoneCall": "Caller",
     "updateMissionText": "Hud/Objective", "pauseMissionText": "Pause/Objective", "enterText": "Meet the dealer"}]},
  {"name": "NextPart", "active": false},
  {"name": "CheckPoint"},
  {"name": "Points", "components": [{"type": "MissionPoints", "checkPoint": "CheckPoint", "halfLevelClear": "HalfWay"}]},
  {"name": "Hud", "children": [{"name": "Objective", "components": [{"type": "Text", "text": "Drive"}]}]},
  {"name": "Pause", "children": [{"name": "Objective", "components": [{"type": "Text", "text": "Drive"}]}]},
  {"name": "Car", "tag": "Vehicle"}
]})";

// gtest builds a new fixture for each test, so a panel removed or a point opened in one test does
// not carry over to the next.
class PhoneCallTest : public ::testing::Test {
 protected:
  void SetUp() override {
    world.loadText(phoneScene, "phone.json");
    // The frame lets the components start before a test calls them. CheckPoint, for example, is
    // active in the scene text but expected hidden once this frame has run.
    world.frames(1);
  }
  SceneObject* object(const char* path) { return world.object(path); }
  // A missing object counts as not shown. Tests that must tell a hidden panel from a removed one
  // compare object() with nullptr instead.
  bool shown(const char* path) { return object(path) && object(path)->activeSelf(); }
  bool animatorBool(const char* path, const char* name) {
    return world.component<Animator>(path)->getBool(name);
  }
  // The object must still exist here, because the component is used without a null check.
  bool ringing(const char* path) { return world.component<AudioSource>(path)->isPlaying(); }
  int plays(const char* clip) { return world->system<AudioSystem>()->countPlays(clip); }
  // Converts at sixty frames a second. Adding a half rounds to the nearest frame, so 3.9 gives 234
  // frames even if the float product lands just below that.
  void seconds(float s) { world.frames(static_cast<int>(s * 60.0f + 0.5f)); }
  CallingPhone& caller() { return *world.component<CallingPhone>("Caller"); }
  PhoneSetAnimator& panel() { return *world.component<PhoneSetAnimator>("PhonePanel"); }
  HalfLevelClear& halfWay() { return *world.component<HalfLevelClear>("HalfWay"); }

  TestWorld world{{.game = true}};
};

// The first call is four seconds long. At 235 frames after answering (about 3.9 s) it still runs
// and at 247 (about 4.1 s) it is over. The panel is still there at 355 frames (about 5.9 s) and
// gone at 373 (about 6.2 s), which brackets a removal two seconds after the end.
TEST_F(PhoneCallTest, AnsweredFirstCallEndsByItselfAndRemovesThePanelTwoSecondsLater) {
  panel().RingingCall();
  world.frames(1);
  EXPECT_TRUE(ringing("PhonePanel"));
  caller().PhoneCalls1();
  panel().StopRinging();
  world.frames(1);
  EXPECT_FALSE(ringing("PhonePanel"));
  EXPECT_TRUE(shown("MobilePhone"));
  EXPECT_TRUE(animatorBool("Player", "Call"));
  EXPECT_EQ(plays("call1"), 1);

  seconds(3.9f);
  EXPECT_TRUE(animatorBool("Player", "Call"));
  seconds(0.2f);
  EXPECT_FALSE(shown("MobilePhone"));
  EXPECT_FALSE(animatorBool("Player", "Call"));
  ASSERT_NE(object("PhonePanel"), nullptr);
  // StartCall defaults to true on this panel, so false cannot be a leftover initial value.
  EXPECT_FALSE(animatorBool("PhonePanel", "StartCall"));
  seconds(1.8f);
  EXPECT_NE(object("PhonePanel"), nullptr);
  seconds(0.3f);
  EXPECT_EQ(object("PhonePanel"), nullptr);
}

TEST_F(PhoneCallTest, DeclinedFirstCallIsNotRepeatedAndTheHalfWayCallStillComes) {
  panel().RingingCall();
  world.frames(1);
  panel().DeclineCall();
  world.frames(1);
  EXPECT_FALSE(ringing("PhonePanel"));
  EXPECT_FALSE(animatorBool("PhonePanel", "StartCall"));
  // Long enough for a repeated call to show itself; the first call's own length is only four
  // seconds.
  seconds(15.0f);
  EXPECT_FALSE(ringing("PhonePanel"));
  EXPECT_FALSE(animatorBool("PhonePanel", "StartCall"));
  EXPECT_FALSE(shown("MobilePhone"));
  EXPECT_EQ(plays("call1"), 0);
  // The ring clip lasts one second and loops. The count stays at one because it counts starts of
  // the sound, not passes of the loop.
  EXPECT_EQ(plays("ring"), 1);

  // The mission goes on without the first call.
  halfWay().Enter(*object("Car"));
  seconds(3.1f);
  EXPECT_TRUE(shown("Phone2"));
  EXPECT_TRUE(ringing("Phone2"));
}

TEST_F(PhoneCallTest, HalfWayPointRingsTheSecondCallOnceForTheCarOnly) {
  halfWay().Enter(*object("Player"));
  // Longer than the three-second delay, so a countdown wrongly started by the player would already
  // have opened Phone2.
  seconds(4.0f);
  EXPECT_TRUE(world.component<MeshRenderer>("HalfWay")->isVisible());
  EXPECT_FALSE(shown("Phone2"));

  halfWay().Enter(*object("Car"));
  world.frames(1);
  EXPECT_FALSE(world.component<MeshRenderer>("HalfWay")->isVisible());
  EXPECT_FALSE(world.component<CapsuleCollider>("HalfWay")->enabled());
  // With the frame above this makes about 2.8 s since the car arrived, and the next step takes it
  // to about 3.1 s.
  seconds(2.8f);
  EXPECT_FALSE(shown("Phone2"));
  EXPECT_FALSE(shown("NextPart"));
  seconds(0.3f);
  EXPECT_TRUE(shown("Phone2"));
  EXPECT_TRUE(shown("NextPart"));
  EXPECT_TRUE(ringing("Phone2"));
  EXPECT_TRUE(animatorBool("Phone2", "StartCall"));
  // The log mentions Caller once per triggered call, which makes it a counter for arrivals that
  // took effect.
  EXPECT_EQ(world.log().count("Caller"), 1);

  // A second arrival does nothing.
  halfWay().Enter(*object("Car"));
  seconds(4.0f);
  EXPECT_EQ(world.log().count("Caller"), 1);
  EXPECT_EQ(plays("ring2"), 1);
}

TEST_F(PhoneCallTest, SecondCallRingsUntilAnsweredThenMovesTheRouteOn) {
  // Starts the ringing without the half-way point, so no delay comes before it.
  caller().CallingPhone2();
  // Ignored, it keeps ringing and the route waits.
  seconds(20.0f);
  EXPECT_TRUE(ringing("Phone2"));
  EXPECT_TRUE(shown("EnemyPoint1"));
  EXPECT_FALSE(shown("EnemyPoint2"));
  // PhoneCalling is logged when the second call ends, so it must be absent while nobody has
  // answered.
  EXPECT_FALSE(world.log().contains("PhoneCalling"));

  caller().PhoneCall2();
  world.frames(1);
  EXPECT_FALSE(ringing("Phone2"));
  EXPECT_TRUE(shown("MobilePhone"));
  // The old enemy point goes as soon as the call is answered, but the new one waits for the five
  // seconds of talk to end. In between neither is shown.
  EXPECT_FALSE(shown("EnemyPoint1"));
  EXPECT_EQ(plays("call2"), 1);
  seconds(4.9f);
  EXPECT_FALSE(shown("EnemyPoint2"));
  seconds(0.2f);
  EXPECT_EQ(world.log().count("PhoneCalling"), 1);
  EXPECT_FALSE(shown("MobilePhone"));
  EXPECT_FALSE(animatorBool("Player", "Call"));
  ASSERT_NE(object("Phone2"), nullptr);
  EXPECT_FALSE(animatorBool("Phone2", "StartCall"));
  EXPECT_TRUE(shown("EnemyPoint2"));
  // Takes the time past the two-second wait between the end of the call and the removal of its
  // panel.
  seconds(2.1f);
  EXPECT_EQ(object("Phone2"), nullptr);
}

TEST_F(PhoneCallTest, MissingPiecesMakeTheirStepsDoNothing) {
  // Added at run time, so none of the fields the scene text would fill are set: no clips, handset,
  // player or second panel.
  CallingPhone& bare = object("Car")->addComponent<CallingPhone>();
  world.frames(1);
  bare.PhoneCalls1();
  bare.PhoneCall2();
  bare.CallingPhone2();
  seconds(1.0f);
  EXPECT_TRUE(world.log().contains("no voice clip for call 1"));
  EXPECT_TRUE(world.log().contains("no voice clip for call 2"));
  EXPECT_EQ(world.log().count("PhoneCalling"), 1);  // it ended after its zero seconds
  // Its end closed the panel of the first call, as any caller's end does.
  EXPECT_FALSE(animatorBool("PhonePanel", "StartCall"));
}

// One arming is there from the start. ActiveHalfLevelClear uses it up, and ActivatePoints has to
// be called before the points can be shown again.
TEST_F(PhoneCallTest, MissionPointsShowTheCheckpointAndHalfWayOncePerArming) {
  MissionPoints& points = *world.component<MissionPoints>("Points");
  EXPECT_FALSE(shown("CheckPoint"));
  // Hidden by hand because the scene has it active; otherwise showing it would prove nothing.
  object("HalfWay")->setActive(false);
  points.ActiveHalfLevelClear();
  EXPECT_TRUE(shown("CheckPoint"));
  EXPECT_TRUE(shown("HalfWay"));
  object("CheckPoint")->setActive(false);
  points.ActiveHalfLevelClear();
  EXPECT_FALSE(shown("CheckPoint"));
  points.ActivatePoints();
  points.ActiveHalfLevelClear();
  EXPECT_TRUE(shown("CheckPoint"));
}

// EnemyMap is called without a car entering, so its effects are immediate. The two labels share
// the name Objective and are told apart by their parent's path.
TEST_F(PhoneCallTest, EnemyMapOpensTheNextPartAndWritesBothObjectives) {
  halfWay().EnemyMap();
  EXPECT_TRUE(shown("NextPart"));
  EXPECT_EQ(world.component<Text>("Hud/Objective")->text, "Meet the dealer");
  EXPECT_EQ(world.component<Text>("Pause/Objective")->text, "Meet the dealer");
}

}  // namespace
}  // namespace cm

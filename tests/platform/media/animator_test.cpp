// Animator state machines: parameters, exit times, transition durations, update modes and events.
#include <gtest/gtest.h>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/media/animator.h"
#include "platform/scene/scene_loader.h"
#include "support/harness.h"

namespace cm {
namespace {

// Loads small JSON scenes holding an Animator and checks its state machine frame by frame. Tests
// set parameters, advance frames of 0.02 s and ask which state a layer is in; one slows game time
// to compare update modes, and another feeds in broken controllers and reads the error. Animation
// events arrive through a probe component on the same object, which appends to the vector this
// pointer names. The pointer is null outside the event test, and the probe then drops what it
// receives.
std::vector<int>* marks = nullptr;

class MarkProbe : public Component {
 public:
  // Events name their target by string, so "Mark" has to match the operation written in the
  // controller's JSON.
  static void Describe(TypeBuilder<MarkProbe>& t) { t.operation("Mark", &MarkProbe::mark); }
  void mark(int n) {
    if (marks) marks->push_back(n);
  }
};

// Closed -isOpen-> Opening -exit time-> Open -!isOpen, 0.1 s-> Closed; a trigger interrupts from anywhere.
constexpr const char* panelController = R"({
  "parameters":[{"name":"isOpen","type":"bool","default":false},{"name":"hit","type":"trigger"},
                {"name":"speed","type":"float","default":0.25},{"name":"level","type":"int"}],
  "layers":[
    {"name":"Base","defaultState":"Closed",
     "states":[{"name":"Closed","length":0.5},{"name":"Opening","length":0.5,"loop":false},
               {"name":"Open","length":1},{"name":"Hurt","length":0.2,"loop":false}],
     "transitions":[{"from":"Closed","to":"Opening","conditions":[{"parameter":"isOpen","mode":"If"}]},
                    {"from":"Opening","to":"Open","exitTime":1},
                    {"from":"Open","to":"Closed","conditions":[{"parameter":"isOpen","mode":"IfNot"}],"duration":0.1},
                    {"from":"Any","to":"Hurt","conditions":[{"parameter":"hit","mode":"If"}]},
                    {"from":"Hurt","to":"Closed","exitTime":1}]},
    {"name":"Aim","weight":0,
     "states":[{"name":"Idle"},{"name":"Aiming"}],
     "transitions":[{"from":"Idle","to":"Aiming","conditions":[{"parameter":"speed","mode":"Greater","threshold":0.5},
                                                              {"parameter":"level","mode":"Equals","threshold":2}]}]}]})";

struct AnimatorTest : ::testing::Test {
  // The scenes refer to the probe by type name, so it must be registered before anything is
  // loaded.
  void SetUp() override { ComponentRegistry::Global().add<MarkProbe>("MarkProbe"); }
  // The controller is pasted in as raw JSON, not as a quoted string, so it must be a complete JSON
  // object. The name also serves as the lookup key and must be unique among the loaded objects.
  // The engine owns the returned animator.
  Animator& load(const std::string& name, const std::string& controller, const char* updateMode = "Normal") {
    world.loadText(R"({"objects":[{"name":")" + name + R"(","components":[{"type":"MarkProbe"},
        {"type":"Animator","updateMode":")" +
                       updateMode + R"(","controller":)" + controller + "}]}]}",
                   name + ".json");
    return *engine.find(name)->getComponent<Animator>();
  }
  TestWorld world{{.frameTime = 0.02f}};
  Engine& engine = world.engine();
};

TEST_F(AnimatorTest, ParametersAndExitTimeDriveTheStates) {
  Animator& a = load("Panel", panelController);
  world.frames(1);
  EXPECT_EQ(a.currentStateName(0), "Closed");
  EXPECT_FLOAT_EQ(a.getFloat("speed"), 0.25f);
  a.setBool("isOpen", true);
  world.frames(1);
  EXPECT_TRUE(a.isInState(0, "Opening"));
  // 20 frames of 0.02 s are 0.4 s, and 0.4 / 0.5 gives the normalized time of 0.8 expected below.
  world.frames(20);  // 0.4 s of a 0.5 s state
  EXPECT_TRUE(a.isInState(0, "Opening"));
  EXPECT_NEAR(a.normalizedTime(0), 0.8f, 1e-3f);
  // Six more frames make 0.52 s, just past the exit time at the end of the 0.5 s state.
  world.frames(6);
  EXPECT_TRUE(a.isInState(0, "Open"));

  // A transition with a duration keeps its source current until it ends.
  a.setBool("isOpen", false);
  // The first of the three frames starts the transition, and the other two advance it by 0.04 s.
  world.frames(3);  // 0.04 s into the 0.1 s transition
  EXPECT_TRUE(a.isInTransition(0));
  EXPECT_TRUE(a.isInState(0, "Open"));
  world.frames(4);
  EXPECT_FALSE(a.isInTransition(0));
  EXPECT_TRUE(a.isInState(0, "Closed"));

  // A trigger fires one transition and is used up by it.
  a.setTrigger("hit");
  world.frames(1);
  EXPECT_TRUE(a.isInState(0, "Hurt"));
  EXPECT_FALSE(a.getBool("hit"));
  // 0.24 s outlasts the 0.2 s Hurt state, whose exit time leads back to Closed.
  world.frames(12);
  EXPECT_TRUE(a.isInState(0, "Closed"));

  // Number conditions must all hold; the second layer runs whatever its weight.
  a.setFloat("speed", 0.6f);
  // Speed 0.6 already passes its threshold of 0.5, so level 1 against the required 2 is what holds
  // the layer in Idle.
  a.setInteger("level", 1);
  world.frames(1);
  EXPECT_TRUE(a.isInState(1, "Idle"));
  a.setInteger("level", 2);
  world.frames(1);
  EXPECT_TRUE(a.isInState(1, "Aiming"));
  EXPECT_FLOAT_EQ(a.layerWeight(1), 0.0f);
  a.setLayerWeight(1, 0.7f);
  EXPECT_FLOAT_EQ(a.layerWeight(1), 0.7f);

  // The capture has to exist before the two bad calls. They log a message and change nothing, so
  // isOpen keeps the false set earlier.
  LogCapture log;
  a.setBool("nope", true);
  a.setFloat("isOpen", 1.0f);
  EXPECT_TRUE(log.contains("no parameter 'nope'"));
  EXPECT_TRUE(log.contains("'isOpen' is not a number"));
  EXPECT_FALSE(a.getBool("isOpen"));
  // play switches state at once, without a frame or a transition.
  a.play("Open");
  EXPECT_TRUE(a.isInState(0, "Open"));
}

TEST_F(AnimatorTest, UnscaledAnimatorRunsThroughThePauseAndANormalOneDoesNot) {
  Animator& normal = load("Normal", panelController);
  Animator& unscaled = load("Unscaled", panelController, "UnscaledTime");
  world.frames(1);
  // At this scale the 40 frames below are 0.8 s of real time but only 0.000008 s of game time.
  engine.time().timeScale = 1e-5f;
  normal.setBool("isOpen", true);
  unscaled.setBool("isOpen", true);
  world.frames(40);
  EXPECT_TRUE(unscaled.isInState(0, "Open"));
  // Leaving Closed needs a condition and no elapsed time, so even the slowed animator gets as far
  // as Opening and then stands at its start.
  EXPECT_TRUE(normal.isInState(0, "Opening"));
  EXPECT_LT(normal.normalizedTime(0), 1e-3f);
}

TEST_F(AnimatorTest, EventsReachOperationsOnEveryPassOfTheirTime) {
  std::vector<int> seen;
  // The vector is local to the test, so the pointer is cleared again at the end to keep it from
  // dangling.
  marks = &seen;
  load("Blinker", R"({"layers":[{"states":[{"name":"Blink","length":0.5,
      "events":[{"time":0,"operation":"Mark","argument":0},{"time":0.25,"operation":"Mark","argument":7}]}]}]})");
  world.frames(55);  // 1.1 s: passes 0, 0.25, 0.5, 0.75, 1.0
  // The state sets no loop field and still repeats. The event at 0 fires at 0, 0.5 and 1.0 s, the
  // one at 0.25 at 0.25 and 0.75; its next turn, 1.25 s, lies beyond the run.
  EXPECT_EQ(seen, (std::vector<int>{0, 7, 0, 7, 0}));
  marks = nullptr;
}

TEST_F(AnimatorTest, BrokenControllersFailTheLoadWithTheReason) {
  struct Case {
    const char* controller;
    const char* expected;
  };
  const Case cases[] = {
      {R"({"layers":[{"states":[{"name":"A"}],"transitions":[{"from":"A","to":"B"}]}]})",
       "transition to unknown state 'B'"},
      {R"({"layers":[{"states":[{"name":"A"}],"transitions":[{"from":"A","to":"A",
          "conditions":[{"parameter":"go","mode":"If"}]}]}]})",
       "unknown parameter 'go'"},
      {R"({"parameters":[{"name":"n","type":"float"}],"layers":[{"states":[{"name":"A"}],
          "transitions":[{"from":"A","to":"A","conditions":[{"parameter":"n","mode":"If"}]}]}]})",
       "mode does not fit parameter 'n'"},
      {R"({"parameters":[{"name":"b","type":"bool","default":3}]})", "default does not fit"},
      {R"({"layers":[{"defaultState":"X","states":[{"name":"A"}]}]})", "no default state 'X'"},
      {R"({"layers":[{"states":[{"name":"A","mode":1}]}]})", ".mode: unknown field"},
  };
  for (const auto& c : cases) {
    try {
      load("Broken", c.controller);
      // Reached only if the load did not throw. The failure is not fatal, so the remaining cases
      // still run.
      ADD_FAILURE() << "accepted: " << c.controller;
    } catch (const SceneFileError& e) {
      // The message must name both the place, Animator.controller, and the specific reason.
      EXPECT_NE(std::string(e.what()).find("Animator.controller"), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find(c.expected), std::string::npos) << e.what();
    }
  }
  // A load that fails must leave no half-built objects behind.
  EXPECT_TRUE(engine.allObjects().empty());
}

}  // namespace
}  // namespace cm

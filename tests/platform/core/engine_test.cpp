// The frame loop, lifecycle hooks, deferred removal, lookups and scheduling.
#include <gtest/gtest.h>

#include "platform/core/component_registry.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"

namespace cm {
namespace {

// Drives a bare engine frame by frame and checks the order of hooks, removal, lookups, messages,
// scheduled calls, fixed steps and transforms. Probe components write what happens to them through
// this shared pointer into the running test's event list, so a test can compare whole sequences.
// The fixture points it at the list before each test and clears it afterwards. Tests pass the
// frame length themselves, so all timing follows from the number of frames and the time scale.
std::vector<std::string>* journal = nullptr;

class Probe : public Component {
 public:
  Probe() { wantTicks(TickUpdate | TickLateUpdate | TickFixedUpdate); }
  static void Describe(TypeBuilder<Probe>& t) {
    t.field("label", &Probe::label).operation("Ping", &Probe::ping).operation("Add", &Probe::add);
  }
  std::string label = "p";
  int total = 0;
  // Fixed steps are counted and kept out of the journal, so the exact event lists don't depend on
  // how many steps a frame contains.
  int fixedSteps = 0;
  void ping() { note("ping"); }
  void add(int n) { total += n; }
  void awake() override { note("awake"); }
  void onEnable() override { note("enable"); }
  void onDisable() override { note("disable"); }
  void start() override { note("start"); }
  void update() override { note("update"); }
  void lateUpdate() override { note("late"); }
  void fixedUpdate() override { ++fixedSteps; }
  void onDestroy() override { note("destroy"); }

 private:
  // The label is read at the time of the call. Awake and enable run inside addComponent, so they
  // appear under the default "p" even if a test renames the probe right after.
  void note(const std::string& what) {
    if (journal) journal->push_back(label + ":" + what);
  }
};

struct EngineTest : ::testing::Test {
  void SetUp() override {
    // The registry is global, so this adds the same type again for every test and add has to
    // accept the repeat.
    ComponentRegistry::Global().add<Probe>("Probe");
    journal = &events;
  }
  // The engine is a member and is destroyed after TearDown. With the pointer cleared, a hook that
  // runs during that destruction writes nothing.
  void TearDown() override { journal = nullptr; }
  std::vector<std::string> events;
  Engine engine;
};

TEST_F(EngineTest, HooksRunInOrderAndStartPrecedesFirstUpdate) {
  auto& o = engine.createObject("A");
  o.addComponent<Probe>();
  // Awake and enable have already run when addComponent returns, while start waits for the next
  // frame.
  EXPECT_EQ(events, (std::vector<std::string>{"p:awake", "p:enable"}));
  engine.frame(0.02f);
  EXPECT_EQ(events, (std::vector<std::string>{"p:awake", "p:enable", "p:start", "p:update", "p:late"}));
  events.clear();
  o.setActive(false);
  engine.frame(0.02f);
  EXPECT_EQ(events, (std::vector<std::string>{"p:disable"}));
}

TEST_F(EngineTest, InactiveParentKeepsChildComponentsAsleepUntilActivated) {
  auto& parent = engine.createObject("Parent");
  parent.setActive(false);
  auto& child = engine.createObject("Child", &parent);
  auto& probe = child.addComponent<Probe>();
  engine.frame(0.02f);
  EXPECT_TRUE(events.empty());
  EXPECT_EQ(engine.find("Child"), nullptr);
  // The plain lookup skips inactive objects. Passing true includes them, which shows that the
  // child exists and is merely hidden by its parent.
  EXPECT_EQ(engine.findByPath("Parent/Child", true), &child);
  parent.setActive(true);
  engine.frame(0.02f);
  EXPECT_TRUE(probe.started());
  EXPECT_EQ(engine.find("Parent/Child"), &child);
}

TEST_F(EngineTest, RemovalIsDeferredAndHandlesReadEmptyAfterwards) {
  auto& o = engine.createObject("Doomed");
  auto& child = engine.createObject("Kid", &o);
  Ref<SceneObject> handle(&o);
  Ref<SceneObject> kid(&child);
  // Only the parent is destroyed here, and the child has to go with it.
  engine.destroy(o);
  EXPECT_TRUE(handle);  // still there until the frame ends
  engine.frame(0.02f);
  EXPECT_FALSE(handle);
  EXPECT_FALSE(kid);

  auto& later = engine.createObject("Later");
  Ref<SceneObject> laterHandle(&later);
  engine.destroy(later, 2.0f);
  // 99 frames of 0.02 make 1.98 seconds, just short of the delay. The two frames after the check
  // bring it to 2.02, which leaves room for rounding in the summed time.
  for (int i = 0; i < 99; ++i) engine.frame(0.02f);
  EXPECT_TRUE(laterHandle);
  engine.frame(0.02f);
  engine.frame(0.02f);
  EXPECT_FALSE(laterHandle);
}

TEST_F(EngineTest, ScheduledCallsCountGameTimeAndCancelByName) {
  auto& probe = engine.createObject("A").addComponent<Probe>();
  probe.label = "s";
  engine.frame(0.02f);
  events.clear();
  // Two calls under one name are pending together. At half speed a frame adds 0.01 game seconds,
  // so the first fires between the two loops, and cancelling by name must drop the second before
  // its 1.5 seconds are up.
  probe.invoke("Ping", 1.0f);
  probe.invoke("Ping", 1.5f);
  engine.time().timeScale = 0.5f;
  for (int i = 0; i < 60; ++i) engine.frame(0.02f);  // 0.6 game seconds
  EXPECT_EQ(std::count(events.begin(), events.end(), "s:ping"), 0);
  EXPECT_TRUE(probe.isInvoking("Ping"));
  for (int i = 0; i < 50; ++i) engine.frame(0.02f);  // 1.1 game seconds
  EXPECT_EQ(std::count(events.begin(), events.end(), "s:ping"), 1);
  probe.cancelInvoke("Ping");
  EXPECT_FALSE(probe.isInvoking("Ping"));
  for (int i = 0; i < 100; ++i) engine.frame(0.02f);
  EXPECT_EQ(std::count(events.begin(), events.end(), "s:ping"), 1);
}

TEST_F(EngineTest, FixedStepsFollowGameTimeAndPauseNearlyStopsThem) {
  auto& probe = engine.createObject("A").addComponent<Probe>();
  // A frame of zero length brings the probe into the loop without advancing game time.
  engine.frame(0.0f);
  for (int i = 0; i < 50; ++i) engine.frame(1.0f / 50.0f);
  EXPECT_NEAR(probe.fixedSteps, 50, 1);
  // At this scale 100 frames add only 0.00002 game seconds, far less than one fixed step.
  engine.time().timeScale = 1e-5f;
  const int before = probe.fixedSteps;
  for (int i = 0; i < 100; ++i) engine.frame(1.0f / 50.0f);
  EXPECT_EQ(probe.fixedSteps, before);
  // A long stall counts as at most maximumDeltaTime.
  engine.time().timeScale = 1.0f;
  const int resumed = probe.fixedSteps;
  // Uncapped, 5 seconds would bring about 250 steps at the rate of 50 per game second seen above.
  engine.frame(5.0f);
  EXPECT_LE(probe.fixedSteps - resumed, 17);
}

TEST_F(EngineTest, MessagesReachBoundOperationsAndLogMissingReceivers) {
  auto& root = engine.createObject("Root");
  auto& child = engine.createObject("Child", &root);
  auto& a = root.addComponent<Probe>();
  auto& b = child.addComponent<Probe>();
  LogCapture log;
  // The message starts at the child itself and climbs, so both probes add 5. The broadcast from
  // the root then adds 2 to both, which brings each to 7.
  EXPECT_TRUE(child.sendMessageUpwards("Add", 5));
  EXPECT_EQ(a.total, 5);
  EXPECT_EQ(b.total, 5);
  EXPECT_TRUE(root.broadcastMessage("Add", 2));
  EXPECT_EQ(b.total, 7);
  // The quiet send has to come before the loud one, because the captured log keeps growing and
  // would contain the name from then on.
  EXPECT_FALSE(root.sendMessage("Nope", {}, false));
  EXPECT_FALSE(log.contains("Nope"));
  EXPECT_FALSE(root.sendMessage("Nope"));
  EXPECT_TRUE(log.contains("Nope"));
  // An argument that does not fit is logged, not applied.
  root.sendMessage("Add", std::string("x"));
  EXPECT_EQ(a.total, 7);
  EXPECT_TRUE(log.contains("takes int"));
}

TEST_F(EngineTest, LookupsFindNothingQuietly) {
  auto& o = engine.createObject("Thing");
  o.setTag("Player");
  EXPECT_EQ(engine.findWithTag("Player"), &o);
  EXPECT_EQ(engine.findWithTag("Vehicle"), nullptr);
  EXPECT_TRUE(engine.findAllWithTag("Vehicle").empty());
  EXPECT_EQ(engine.findObjectOfType<Probe>(), nullptr);
  EXPECT_EQ(o.findChild("A/B"), nullptr);
  EXPECT_EQ(o.getComponentInParent<Probe>(), nullptr);
}

TEST_F(EngineTest, TagCountsSkipWhatIsHiddenOrGone) {
  auto& squad = engine.createObject("Squad");
  for (const char* name : {"A", "B", "C"}) engine.createObject(name, &squad).setTag("Target");
  engine.createObject("Loner").setTag("Target");
  engine.createObject("Walker").setTag("Human");
  EXPECT_EQ(engine.countWithTag("Target"), 4);
  // Four targets become three when A is hidden. Hiding the squad then takes out B and C through
  // their parent, although their own flags are unchanged, and leaves only Loner.
  squad.findChild("A")->setActive(false);
  EXPECT_EQ(engine.countWithTag("Target"), 3);
  squad.setActive(false);
  EXPECT_EQ(engine.countWithTag("Target"), 1);
  EXPECT_EQ(engine.countWithTag("Target"), static_cast<int>(engine.findAllWithTag("Target").size()));
  EXPECT_EQ(engine.countWithTag("Vehicle"), 0);
}

TEST_F(EngineTest, WorldTransformsComposeThroughParents) {
  auto& parent = engine.createObject("P");
  parent.setLocalPosition({10, 0, 0});
  parent.setLocalRotation(glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 1, 0)));
  auto& child = engine.createObject("C", &parent);
  child.setLocalPosition({0, 0, 1});
  // The quarter turn about Y carries the child's local +Z onto +X, so 10 + 1 gives 11 on X and 0
  // on Z.
  EXPECT_NEAR(child.position().x, 11.0f, 1e-5f);
  EXPECT_NEAR(child.position().z, 0.0f, 1e-5f);
  const auto version = child.transformVersion();
  parent.setLocalPosition({0, 0, 0});
  // Moving the parent must change the child's version too, or anything that compares versions
  // would keep an outdated world position.
  EXPECT_NE(child.transformVersion(), version);
  child.setPosition({3, 4, 5});
  EXPECT_NEAR(glm::distance(child.position(), glm::vec3(3, 4, 5)), 0.0f, 1e-5f);
  // Detaching keeps the world position, so the local one has to be recomputed.
  child.setParent(nullptr);
  EXPECT_NEAR(glm::distance(child.position(), glm::vec3(3, 4, 5)), 0.0f, 1e-5f);
}

class Faulty : public Component {
 public:
  Faulty() { wantTicks(TickUpdate); }
  static void Describe(TypeBuilder<Faulty>&) {}
  int updates = 0;
  void update() override {
    // Counted before the throw, so the total shows how often the engine called in, faults
    // included.
    ++updates;
    throw std::runtime_error("broken");
  }
};

TEST_F(EngineTest, AFaultyComponentIsLoggedAndTheFrameGoesOn) {
  ComponentRegistry::Global().add<Faulty>("Faulty");
  LogCapture log;
  auto& faulty = engine.createObject("Bad").addComponent<Faulty>();
  auto& probe = engine.createObject("Good").addComponent<Probe>();
  probe.schedule("Boom", 0.0f, [] { throw std::runtime_error("late"); });
  engine.frame(0.02f);
  engine.frame(0.02f);
  // Two updates in two frames show that a fault doesn't switch the component off.
  EXPECT_EQ(faulty.updates, 2);
  EXPECT_EQ(std::count(events.begin(), events.end(), "p:update"), 2);
  EXPECT_TRUE(log.contains("Error in Faulty of Bad during update: broken"));
  EXPECT_TRUE(log.contains("Error in Probe of Good during scheduled call Boom: late"));
}

}  // namespace
}  // namespace cm

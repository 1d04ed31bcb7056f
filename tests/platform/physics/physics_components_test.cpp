// Colliders, rigid bodies, cameras and agents as components: callbacks, pose sync, scene files.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/media/camera.h"
#include "platform/navigation/nav_mesh_agent.h"
#include "platform/navigation/navigation_system.h"
#include "platform/physics/bullet_memory.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_system.h"
#include "platform/physics/rigidbody.h"
#include "support/alloc_counter.h"
#include "support/harness.h"

namespace cm {
namespace {

// Writes every callback it hears as "frame kind other", so runs can be compared line by line.
class ContactLog : public Component {
 public:
  static void Describe(TypeBuilder<ContactLog>&) {}
  // Shared by all instances, since a scene file creates them without a chance to pass one a
  // target. It is borrowed: the vector must stay alive until the pointer is cleared, and null
  // silences the log.
  static inline std::vector<std::string>* sink = nullptr;

  void onTriggerEnter(Collider& other) override { note("trigger-enter", other.object().name()); }
  void onTriggerStay(Collider& other) override { note("trigger-stay", other.object().name()); }
  void onTriggerExit(Collider& other) override { note("trigger-exit", other.object().name()); }
  // Adds " body" when the other side has a Rigidbody and sorts the impact at 10 units a second;
  // exactly 10 counts as slow.
  void onCollisionEnter(const Collision& c) override {
    note("collision-enter",
         c.object->name() + (c.rigidbody ? " body" : "") + (c.relativeSpeed() > 10.0f ? " fast" : " slow"));
  }
  void onCollisionExit(const Collision& c) override { note("collision-exit", c.object->name()); }

 private:
  // The frame number leads the line, so comparing two logs checks timing and order as well as what
  // was heard.
  void note(const char* kind, const std::string& other) {
    if (sink) {
      sink->push_back(std::to_string(engine().time().frameCount) + " " + object().name() + " " + kind + " " +
                      other);
    }
  }
};

// Counts lines, not occurrences, by plain substring. Word order picks the listener: "Zone
// trigger-enter Visitor" is what Zone heard about Visitor, not the reverse.
int Count(const std::vector<std::string>& lines, const std::string& fragment) {
  int n = 0;
  for (const auto& line : lines) n += line.find(fragment) != std::string::npos ? 1 : 0;
  return n;
}

struct PhysicsComponentsTest : ::testing::Test {
  void SetUp() override {
    // A scene file finds the component by this name, so it must be registered before a level that
    // uses it is loaded.
    ComponentRegistry::Global().add<ContactLog>("ContactLog");
    ContactLog::sink = &log;
  }
  void TearDown() override { ContactLog::sink = nullptr; }
  void frames(int count) { world.frames(count); }
  // Has no Rigidbody, so it stays put and takes part as a static collider.
  SceneObject& box(const char* name, glm::vec3 at, glm::vec3 size, bool trigger = false) {
    SceneObject& o = engine.createObject(name);
    o.setPosition(at);
    auto& c = o.addComponent<BoxCollider>();
    c.size = size;
    c.setTrigger(trigger);
    return o;
  }
  // The sphere keeps its default radius, 0.5 by the resting height the tests expect. The
  // ContactLog makes the ball a listener as well as a visitor.
  SceneObject& ball(const char* name, glm::vec3 at, bool gravity = true) {
    SceneObject& o = engine.createObject(name);
    o.setPosition(at);
    auto& body = o.addComponent<Rigidbody>();
    body.setUseGravity(gravity);
    o.addComponent<SphereCollider>();
    o.addComponent<ContactLog>();
    return o;
  }
  // Declared before the world, so it is destroyed after it and outlives the components that write
  // to it.
  std::vector<std::string> log;
  // The tests count callbacks by frame, taking one physics step of 0.02 s for each.
  TestWorld world{{.frameTime = 0.02f}};
  Engine& engine = world.engine();
};

TEST_F(PhysicsComponentsTest, TriggerCallbacksReachBothSidesAndSwitchingOffEndsThemAtOnce) {
  SceneObject& zone = box("Zone", {0, 0, 0}, glm::vec3(4.0f), true);
  zone.addComponent<ContactLog>();
  SceneObject& visitor = ball("Visitor", {0, 0, 0}, false);
  frames(3);
  EXPECT_EQ(Count(log, "Zone trigger-enter Visitor"), 1);
  EXPECT_EQ(Count(log, "Visitor trigger-enter Zone"), 1);
  // Of the three frames the first reports the entry and the other two a stay.
  EXPECT_EQ(Count(log, "Zone trigger-stay Visitor"), 2);

  log.clear();
  zone.setActive(false);  // the visitor hears at once; the zone, switched off, does not
  // Comparing the whole log also proves that the zone logged nothing; the 3 shows that no further
  // frame was needed.
  EXPECT_EQ(log, std::vector<std::string>{"3 Visitor trigger-exit Zone"});
  frames(3);
  EXPECT_EQ(log.size(), 1u);

  zone.setActive(true);
  frames(1);
  // One line from each side: being still inside counts as a fresh entry once the zone is back.
  EXPECT_EQ(Count(log, "trigger-enter"), 2);
  log.clear();
  engine.destroy(visitor);  // removed at the end of the frame, inside the zone
  frames(1);
  EXPECT_EQ(Count(log, "Zone trigger-exit Visitor"), 1);
  frames(2);
  EXPECT_EQ(Count(log, "Zone trigger-stay"), 1);  // only the frame it was removed in
  // The leading space ties the name to the listener, so Zone's lines about Visitor do not match.
  EXPECT_EQ(Count(log, " Visitor trigger"), 0) << "an object on its way out hears nothing more";
}

TEST_F(PhysicsComponentsTest, CollisionNamesTheOtherBodyAndItsImpactSpeed) {
  for (float speed : {15.0f, 5.0f}) {
    SCOPED_TRACE(speed);
    log.clear();
    SceneObject& pedestrian = box("Pedestrian", {0, 0, 0}, {1, 2, 1});
    pedestrian.addComponent<ContactLog>();
    SceneObject& car = ball("Car", {-4, 0, 0}, false);
    // The gap is 4 - 0.5 - 0.5 = 3 units: 10 frames at speed 15 and 30 at speed 5, so both cars
    // arrive within the 50 frames.
    car.getComponent<Rigidbody>()->setVelocity({speed, 0, 0});
    frames(50);
    // Just the car has a Rigidbody, so " body" is expected in the pedestrian's line and not in the
    // car's.
    EXPECT_EQ(Count(log, "Pedestrian collision-enter Car body"), 1);
    EXPECT_EQ(Count(log, speed > 10.0f ? "Car body fast" : "Car body slow"), 1);
    EXPECT_EQ(Count(log, "Car collision-enter Pedestrian"), 1);
    engine.destroy(car);
    engine.destroy(pedestrian);
    // The removal waits for the end of a frame; without this one the next speed would start with
    // the old pair still in the world.
    frames(1);
  }
}

TEST_F(PhysicsComponentsTest, BodyAndObjectPoseAreOneAndFreezingHoldsIt) {
  box("Ground", {0, -0.5f, 0}, {40, 1, 40});
  SceneObject& crate = ball("Crate", {0, 5, 0});
  Rigidbody& body = *crate.getComponent<Rigidbody>();
  frames(10);
  const float fallen = crate.position().y;
  EXPECT_LT(fallen, 5.0f);
  // Set while the crate is falling, so the freeze has to stop existing motion too, not merely keep
  // gravity off.
  body.setConstraints(FreezeAll);
  frames(20);
  EXPECT_FLOAT_EQ(crate.position().y, fallen);

  crate.setPosition({3, 2, 0});  // moving the object moves the body
  body.setConstraints(ConstraintNone);
  // From y = 2 down to the sphere's radius of 0.5 is a fall of 1.5, about 0.55 s or 28 frames; the
  // rest of the 100 let it settle.
  frames(100);
  EXPECT_NEAR(crate.position().x, 3.0f, 1e-3f);
  EXPECT_NEAR(crate.position().y, 0.5f, 0.05f);  // resting on the ground
  EXPECT_LT(body.speed(), 0.1f);
}

// Shots switch their bodies on every time they are fired; checking the colliders under a body must not
// cost an allocation, and must still leave the first collider carrying the body and the child following.
TEST_F(PhysicsComponentsTest, SwitchingABodyOnAgainAllocatesNothingAndKeepsItsColliders) {
  SceneObject& cart = ball("Cart", {0, 5, 0});
  SceneObject& wheel = engine.createObject("Wheel");
  // With false the wheel's pose is taken as relative to the cart, which puts it at the cart's own
  // position; the height check at the end relies on that.
  wheel.setParent(&cart, false);
  wheel.addComponent<SphereCollider>();
  Rigidbody& body = *cart.getComponent<Rigidbody>();
  frames(2);
  auto toggle = [&] {
    body.setEnabled(false);
    body.setEnabled(true);
  };
  // Warm-up: buffers may still grow in these rounds, before the counting starts.
  for (int i = 0; i < 10; ++i) toggle();
  {
    const alloc::LibraryAllocationsCounted counting;
    const long before = alloc::AllocationCount();
    for (int i = 0; i < 100; ++i) toggle();
    EXPECT_EQ(alloc::AllocationCount() - before, 0);
  }
  // The wheel's sphere lies under the same body, so a wrong choice on switching on could have
  // picked the child's collider instead.
  EXPECT_EQ(body.bodyCollider(), cart.getComponent<SphereCollider>());
  const float height = cart.position().y;
  frames(10);
  EXPECT_LT(cart.position().y, height) << "the body still falls";
  EXPECT_NEAR(wheel.position().y, cart.position().y, 1e-4f) << "the child follows it";
}

namespace {
// Relaxed order is enough, as no other data is handed over through the counter.
std::atomic<long> bulletAllocations{0};
void* TallyBulletAlloc(std::size_t size) {
  bulletAllocations.fetch_add(1, std::memory_order_relaxed);
  return std::malloc(size);
}
// Partner of TallyBulletAlloc: its blocks come from malloc, so they must end in free. The two are
// installed together.
void BulletFree(void* p) { std::free(p); }
}  // namespace

// A pooled shot's object is switched off and on with every shot: its colliders leave the world and come
// back. Parked, it hears nothing and is heard by nothing; back, it triggers as before; and past the
// first few shots, the round trip asks the heap for nothing, ours or Bullet's (its broadphase entries
// come back from the block recycler).
TEST_F(PhysicsComponentsTest, ColliderSwitchedOffAndOnIsSilentWhileOffTriggersAgainAndAllocatesNothing) {
  bullet_memory::SetUpstream(TallyBulletAlloc, BulletFree);
  bullet_memory::ReleaseKept();  // so the first rounds must ask the heap, and the tally is seen to count
  const long start = bulletAllocations.load();
  SceneObject& zone = box("Zone", {0, 0, 0}, glm::vec3(4.0f), true);
  zone.addComponent<ContactLog>();
  SceneObject& shot = ball("Shot", {0, 0, 0}, false);
  shot.getComponent<SphereCollider>()->setTrigger(true);
  // A second collider on the shot itself: it follows the body. (A pooled copy has no children.)
  shot.addComponent<BoxCollider>().size = glm::vec3(0.2f);
  // Two frames on give an entry and a stay for each of the two colliders, switching off gives
  // their exits, and two more frames would show any late callback. That makes 2 + 2 + 2 lines from
  // Zone.
  auto round = [&] {
    shot.setActive(true);
    frames(2);
    shot.setActive(false);
    frames(2);
  };
  // These rounds check the callbacks and also warm up the lists, so that the 100 measured ones
  // below can be held to zero.
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    log.clear();
    round();
    EXPECT_EQ(Count(log, "Zone trigger-enter Shot"), 2) << "one for each collider";
    EXPECT_EQ(Count(log, "Zone trigger-stay Shot"), 2);
    EXPECT_EQ(Count(log, "Zone trigger-exit Shot"), 2);
    ASSERT_FALSE(log.empty());
    EXPECT_NE(log.back().find("trigger-exit"), std::string::npos) << "nothing after it went: " << log.back();
    EXPECT_EQ(Count(log, "Shot trigger-exit"), 0) << "switched off, the shot itself hears nothing";
  }
  ContactLog::sink = nullptr;  // writing lines allocates
  ASSERT_GT(bulletAllocations.load(), start) << "Bullet's blocks are counted";
  const long ours = alloc::AllocationCount();
  const long bullet = bulletAllocations.load();
  constexpr int rounds = 100;
  for (int i = 0; i < rounds; ++i) round();
  const long ourAllocations = alloc::AllocationCount() - ours;
  const long bulletMade = bulletAllocations.load() - bullet;
  // Done before the checks, once both differences are taken, so that later tests do not run
  // through this tally.
  bullet_memory::SetUpstream(nullptr, nullptr);
  EXPECT_EQ(ourAllocations, 0);
  EXPECT_EQ(bulletMade, 0) << "Bullet's heap allocations in " << rounds << " rounds";
}

TEST_F(PhysicsComponentsTest, RaycastNamesColliderAndObjectAndSkipsTheIgnoreLayer) {
  PhysicsSystem& physics = PhysicsSystem::Of(engine);
  box("Far", {0, 0, 10}, glm::vec3(1.0f));
  // No frame has run since the box was added. Its near face is at 10 - 0.5 = 9.5, the distance
  // checked below.
  EXPECT_TRUE(physics.raycast({0, 0, 0}, {0, 0, 1})) << "queries see a collider added this frame";
  SceneObject& near = box("Near", {0, 0, 5}, glm::vec3(1.0f));
  // Near stands in front of Far and would be hit first, at 4.5, if the default mask did not leave
  // its layer out.
  near.setLayer(Layers::IgnoreRaycast);
  frames(1);  // the layer change reaches the world at the next step
  auto hit = physics.raycast({0, 0, 0}, {0, 0, 1});
  ASSERT_TRUE(hit);
  ASSERT_NE(hit->object, nullptr);
  EXPECT_EQ(hit->object->name(), "Far");
  EXPECT_EQ(hit->collider, engine.find("Far")->getComponent<BoxCollider>());
  EXPECT_NEAR(hit->distance, 9.5f, 1e-3f);
  // Asking for all layers brings Near back, which shows that it was filtered out and not absent.
  EXPECT_EQ(physics.raycastAll({0, 0, 0}, {0, 0, 1}, 2000.0f, allLayers).size(), 2u);
  engine.find("Far")->getComponent<BoxCollider>()->setEnabled(false);
  // Unlike the layer change, switching a collider off counts for queries without a frame in
  // between.
  EXPECT_FALSE(physics.raycast({0, 0, 0}, {0, 0, 1}));
}

TEST_F(PhysicsComponentsTest, MainCameraAndVisibilityToAnyCamera) {
  SceneObject& main = engine.createObject("Main");
  main.setTag("MainCamera");
  Camera& camera = main.addComponent<Camera>();
  SceneObject& other = engine.createObject("Other");
  // Turned half round, this camera looks along -z while the main one looks along +z, so a box at z
  // from -12 to -10 is in view of this one alone.
  other.setRotation(glm::angleAxis(glm::radians(180.0f), glm::vec3(0, 1, 0)));
  Camera& rear = other.addComponent<Camera>();
  EXPECT_EQ(Camera::Main(engine), &camera);

  const Bounds behind{{-1, -1, -12}, {1, 1, -10}};
  EXPECT_TRUE(Camera::VisibleToAnyCamera(engine, behind));
  rear.setEnabled(false);
  EXPECT_FALSE(Camera::VisibleToAnyCamera(engine, behind));
  EXPECT_TRUE(Camera::VisibleToAnyCamera(engine, {{-1, -1, 10}, {1, 1, 12}}));
  const glm::vec3 screen = camera.WorldToScreenPoint({0, 0, 10});
  // A point straight ahead of the camera lands in the middle of the screen.
  EXPECT_NEAR(screen.x, engine.screenSize.x / 2.0f, 1e-3f);
  main.setActive(false);
  // The other camera carries no MainCamera tag and does not step in.
  EXPECT_EQ(Camera::Main(engine), nullptr);
}

TEST_F(PhysicsComponentsTest, AgentWalksItsObjectToTheDestinationAndStops) {
  SceneObject& ground = box("Ground", {0, -0.5f, 0}, {30, 1, 30});
  ground.addComponent<WalkableSurface>();
  // Stands across the straight line from x = -10 to x = 10, so the agent has to go round it.
  box("Block", {0, 1, 0}, {4, 2, 4}).setParent(&ground);
  SceneObject& walker = engine.createObject("Walker");
  walker.setPosition({-10, 0, 0});
  NavMeshAgent& agent = walker.addComponent<NavMeshAgent>();
  agent.stoppingDistance = 1.0f;
  frames(1);
  ASSERT_TRUE(agent.isOnNavMesh());
  ASSERT_TRUE(agent.SetDestination({10, 0, 0}));
  // The request is just queued here; the path length can be read after the next frame.
  EXPECT_TRUE(agent.pathPending());
  frames(1);
  // The straight line is exactly 20 long, so anything above it proves the detour.
  EXPECT_GT(agent.remainingDistance(), 20.0f);  // around the block
  frames(500);
  // The stopping distance of 1 plus 0.1 of slack.
  EXPECT_LE(glm::distance(walker.position(), agent.destination()), 1.1f);
  EXPECT_EQ(agent.desiredVelocity(), glm::vec3(0.0f));
  EXPECT_GT(walker.forward().x, 0.5f);  // turned toward where it walked

  // From here the agent's position and the object's part ways: nextPosition() goes on to the new
  // destination while the object stays where it stopped, about a unit from (10, 0, 0).
  agent.setUpdatePosition(false);
  agent.SetDestination({-10, 0, 5});
  frames(100);
  EXPECT_LE(glm::distance(walker.position(), glm::vec3(10, 0, 0)), 1.5f) << "object stays, agent walks";
  EXPECT_GT(glm::distance(agent.nextPosition(), walker.position()), 3.0f);
}

// The same little level, once from a scene file and once built in code, must behave alike.
constexpr const char* kLevel = R"({"objects":[
  {"name":"Ground","position":[0,-0.5,0],"components":[
     {"type":"BoxCollider","size":[40,1,40]},{"type":"WalkableSurface"}]},
  {"name":"Zone","position":[5,1,0],"components":[
     {"type":"BoxCollider","isTrigger":true,"size":[4,2,4]},{"type":"ContactLog"}]},
  {"name":"Ball","position":[5,4,0],"components":[
     {"type":"Rigidbody","mass":2},{"type":"SphereCollider","radius":0.5},{"type":"ContactLog"}]},
  {"name":"Pillar","layer":"Ignore Raycast","position":[0,1,8],"components":[
     {"type":"CapsuleCollider","radius":0.5,"height":2}]},
  {"name":"Walker","position":[-15,0,-15],"components":[
     {"type":"NavMeshAgent","speed":8,"stoppingDistance":0.5}]}
]})";

// Must match kLevel object for object and in the same order, as the two runs are compared exactly.
// The sphere's radius and the capsule's radius and height are left out here, so the test also
// holds the component defaults to the 0.5, 0.5 and 2 written in the file.
void BuildLevelInCode(Engine& engine) {
  SceneObject& ground = engine.createObject("Ground");
  ground.setPosition({0, -0.5f, 0});
  ground.addComponent<BoxCollider>().size = {40, 1, 40};
  ground.addComponent<WalkableSurface>();
  SceneObject& zone = engine.createObject("Zone");
  zone.setPosition({5, 1, 0});
  auto& zoneBox = zone.addComponent<BoxCollider>();
  zoneBox.size = {4, 2, 4};
  zoneBox.setTrigger(true);
  zone.addComponent<ContactLog>();
  SceneObject& ball = engine.createObject("Ball");
  ball.setPosition({5, 4, 0});
  ball.addComponent<Rigidbody>().setMass(2.0f);
  ball.addComponent<SphereCollider>();
  ball.addComponent<ContactLog>();
  SceneObject& pillar = engine.createObject("Pillar");
  pillar.setLayer(Layers::IgnoreRaycast);
  pillar.setPosition({0, 1, 8});
  pillar.addComponent<CapsuleCollider>();
  SceneObject& walker = engine.createObject("Walker");
  walker.setPosition({-15, 0, -15});
  auto& agent = walker.addComponent<NavMeshAgent>();
  agent.speed = 8.0f;
  agent.stoppingDistance = 0.5f;
}

// What a run leaves behind once its world is gone: plain values, with no pointers into the engine.
struct LevelRun {
  std::vector<std::string> log;
  glm::vec3 ball{0.0f};
  glm::vec3 walker{0.0f};
  bool pillarHit = false;
};

LevelRun RunLevel(bool fromFile) {
  LevelRun run;
  // This test has no fixture, so the type is registered here, before the file that names it is
  // loaded.
  ComponentRegistry::Global().add<ContactLog>("ContactLog");
  TestWorld world{{.frameTime = 0.02f}};
  Engine& engine = world.engine();
  ContactLog::sink = &run.log;
  if (fromFile) {
    world.loadText(kLevel, "level.json");
  } else {
    BuildLevelInCode(engine);
  }
  // The agent is given its destination after a first frame, in both runs at the same point, so
  // that the logs and positions can agree.
  world.frames(1);
  engine.find("Walker")->getComponent<NavMeshAgent>()->SetDestination({15, 0, 15});
  // The walker's diagonal is about 42.4 units, some 5.3 s or 265 frames at speed 8; the ball lands
  // much sooner.
  world.frames(400);
  // Cleared before the world is torn down, so nothing is written to the log after the run.
  ContactLog::sink = nullptr;
  run.ball = engine.find("Ball")->position();
  run.walker = engine.find("Walker")->position();
  // Two casts along +z toward the pillar: all layers must hit it and the default mask must miss.
  // Either one alone could pass for the wrong reason, such as a missing pillar or a mask that is
  // ignored.
  run.pillarHit = PhysicsSystem::Of(engine).raycast({0, 1, 0}, {0, 0, 1}, 2000.0f, allLayers).has_value() &&
                  !PhysicsSystem::Of(engine).raycast({0, 1, 0}, {0, 0, 1}).has_value();
  return run;
}

TEST(PhysicsScene, FileAndCodeBuildTheSameLevel) {
  const LevelRun file = RunLevel(true);
  const LevelRun code = RunLevel(false);
  // No tolerance here or for the positions: the same level stepped the same way has to give
  // identical lines and floats.
  EXPECT_EQ(file.log, code.log);
  EXPECT_EQ(file.ball, code.ball);
  EXPECT_EQ(file.walker, code.walker);
  EXPECT_TRUE(file.pillarHit && code.pillarHit);

  // And what they do is the level's point: the ball falls through the zone onto the ground, the walker
  // arrives.
  EXPECT_EQ(Count(file.log, "Zone trigger-enter Ball"), 1);
  // The zone reaches down to the ground, so the ball resting at y = 0.5 is still inside and keeps
  // reporting stays.
  EXPECT_GT(Count(file.log, "Zone trigger-stay Ball"), 5);
  // Falling 3.5 units, from y = 4 to 0.5, gives about 8.3 units a second, below the threshold of
  // 10.
  EXPECT_EQ(Count(file.log, "Ball collision-enter Ground slow"), 1);
  EXPECT_NEAR(file.ball.y, 0.5f, 0.05f);
  // The stopping distance of 0.5 plus 0.2 of slack.
  EXPECT_LE(glm::distance(file.walker, glm::vec3(15, 0, 15)), 0.7f);
}

}  // namespace
}  // namespace cm

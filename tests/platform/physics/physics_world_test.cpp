// Trigger and collision events, bodies, constraints and ray casts of the physics world.
#include <gtest/gtest.h>

#include "support/alloc_counter.h"

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include <glm/geometric.hpp>

#include "platform/physics/bullet_memory.h"
#include "platform/physics/physics_world.h"

namespace cm {
namespace {

constexpr float kStep = 0.02f;

struct Seen {
  int step;
  ContactKind kind;
  ContactPhase phase;
  std::uint64_t a;
  std::uint64_t b;
  float speed;
};

class PhysicsWorldTest : public ::testing::Test {
 protected:
  PhysicsWorld world;
  std::vector<Seen> seen;
  int steps = 0;

  void drain() {
    for (const ContactEvent& e : world.drainEvents()) {
      seen.push_back({steps, e.kind, e.phase, e.userDataA, e.userDataB, e.relativeSpeed()});
    }
  }
  void run(int count) {
    for (int i = 0; i < count; ++i) {
      ++steps;
      world.step(kStep);
      drain();
    }
  }
  [[nodiscard]] std::vector<Seen> only(ContactKind kind, ContactPhase phase) const {
    std::vector<Seen> out;
    for (const Seen& s : seen) {
      if (s.kind == kind && s.phase == phase) out.push_back(s);
    }
    return out;
  }
  ColliderId trigger(glm::vec3 at, std::uint64_t user, float half = 1.0f) {
    ColliderDesc d;
    d.shape = Shape::Box(glm::vec3(half));
    d.isTrigger = true;
    d.position = at;
    d.userData = user;
    return world.addCollider(d);
  }
  ColliderId floatingBall(glm::vec3 at, glm::vec3 velocity, std::uint64_t user, bool kinematic = false) {
    ColliderDesc d;
    d.shape = Shape::Sphere(0.25f);
    d.position = at;
    d.userData = user;
    BodyDesc b;
    b.useGravity = false;
    b.isKinematic = kinematic;
    b.velocity = velocity;
    return world.addBody(d, b);
  }
};

bool SamePair(const Seen& s, std::uint64_t x, std::uint64_t y) {
  return (s.a == x && s.b == y) || (s.a == y && s.b == x);
}

// A dynamic body flies through, a kinematic one is carried through by its owner: both must see the
// trigger once on the way in, at every step inside and once on the way out.
class TriggerPassage : public PhysicsWorldTest, public ::testing::WithParamInterface<bool> {};

TEST_P(TriggerPassage, EntersOnceStaysEveryStepInsideAndLeavesOnce) {
  const bool kinematic = GetParam();
  trigger(glm::vec3(0.0f), 1);
  const glm::vec3 velocity(5.0f, 0.0f, 0.0f);
  const ColliderId ball =
      floatingBall(glm::vec3(-3.0f, 0.0f, 0.0f), kinematic ? glm::vec3(0.0f) : velocity, 2, kinematic);
  for (int i = 0; i < 120; ++i) {
    if (kinematic) world.setPose(ball, world.position(ball) + velocity * kStep, glm::quat(1, 0, 0, 0));
    run(1);
  }
  const auto enters = only(ContactKind::Trigger, ContactPhase::Enter);
  const auto stays = only(ContactKind::Trigger, ContactPhase::Stay);
  const auto exits = only(ContactKind::Trigger, ContactPhase::Exit);
  ASSERT_EQ(enters.size(), 1u);
  ASSERT_EQ(exits.size(), 1u);
  EXPECT_TRUE(SamePair(enters[0], 1, 2));
  EXPECT_TRUE(SamePair(exits[0], 1, 2));
  // The ball's 2.5 units of overlap at 0.1 units per step.
  EXPECT_NEAR(exits[0].step - enters[0].step, 25, 2);
  ASSERT_EQ(static_cast<int>(stays.size()), exits[0].step - enters[0].step - 1);
  for (std::size_t i = 0; i < stays.size(); ++i)
    EXPECT_EQ(stays[i].step, enters[0].step + 1 + static_cast<int>(i));
  EXPECT_TRUE(only(ContactKind::Collision, ContactPhase::Enter).empty());
}

INSTANTIATE_TEST_SUITE_P(DynamicAndKinematic, TriggerPassage, ::testing::Bool());

// A pose set for the next step leaves the broadphase to that step; once it has run, rays and pairs
// find the collider only where it went, whatever kind it is.
TEST_F(PhysicsWorldTest, APoseSetForTheStepIsWhereTheStepAndTheRaysFindTheCollider) {
  struct Case {
    const char* kind;
    PhysicsWorld::Bounds bounds;
  };
  const Case cases[] = {{"static", PhysicsWorld::Bounds::Now},    {"static", PhysicsWorld::Bounds::AtStep},
                        {"kinematic", PhysicsWorld::Bounds::Now}, {"kinematic", PhysicsWorld::Bounds::AtStep},
                        {"dynamic", PhysicsWorld::Bounds::Now},   {"dynamic", PhysicsWorld::Bounds::AtStep}};
  const glm::vec3 down(0.0f, -1.0f, 0.0f);
  std::uint64_t user = 100;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.kind) + (c.bounds == PhysicsWorld::Bounds::Now ? " now" : " at the step"));
    const glm::vec3 from(40.0f, 0.0f, 0.0f);
    const glm::vec3 to(60.0f, 0.0f, 0.0f);
    ColliderId moved;
    if (std::string(c.kind) == "static") {
      ColliderDesc d;
      d.shape = Shape::Box(glm::vec3(1.0f));
      d.position = from;
      d.userData = ++user;
      moved = world.addCollider(d);
    } else {
      moved = floatingBall(from, glm::vec3(0.0f), ++user, std::string(c.kind) == "kinematic");
    }
    const ColliderId zone = trigger(to, ++user);
    run(2);
    seen.clear();
    world.setPose(moved, to, glm::quat(1.0f, 0.0f, 0.0f, 0.0f), c.bounds);
    if (c.bounds == PhysicsWorld::Bounds::Now) {
      const auto early = world.rayCast(to + glm::vec3(0.0f, 5.0f, 0.0f), down, 10.0f, defaultRaycastMask,
                                       TriggerQuery::Ignore);
      ASSERT_TRUE(early.has_value());
      EXPECT_EQ(early->collider, moved);
    }
    run(1);
    const auto there = world.rayCast(to + glm::vec3(0.0f, 5.0f, 0.0f), down, 10.0f, defaultRaycastMask,
                                     TriggerQuery::Ignore);
    ASSERT_TRUE(there.has_value());
    EXPECT_EQ(there->collider, moved);
    EXPECT_FALSE(world.rayCast(from + glm::vec3(0.0f, 5.0f, 0.0f), down, 10.0f).has_value());
    // A static collider never pairs with a static trigger; the bodies enter it where they now are.
    const bool pairs = std::string(c.kind) != "static";
    EXPECT_EQ(only(ContactKind::Trigger, ContactPhase::Enter).size(), pairs ? 1u : 0u);
    world.removeCollider(moved);
    world.removeCollider(zone);
    drain();
  }
}

// Whatever takes the pair apart, the other side hears one exit at once, then nothing more.
struct Separation {
  const char* name;
  bool actOnTrigger;
  bool remove;
};

class TriggerSeparation : public PhysicsWorldTest, public ::testing::WithParamInterface<Separation> {};

TEST_P(TriggerSeparation, ReportsOneExitBeforeTheNextStepAndThenSilence) {
  const Separation how = GetParam();
  const ColliderId zone = trigger(glm::vec3(0.0f), 10);
  const ColliderId ball = floatingBall(glm::vec3(0.0f), glm::vec3(0.0f), 20);
  run(3);
  ASSERT_EQ(only(ContactKind::Trigger, ContactPhase::Enter).size(), 1u);
  seen.clear();

  const ColliderId target = how.actOnTrigger ? zone : ball;
  if (how.remove) {
    world.removeCollider(target);
    EXPECT_FALSE(world.isValid(target));
  } else {
    world.setEnabled(target, false);
  }
  drain();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].phase, ContactPhase::Exit);
  EXPECT_TRUE(SamePair(seen[0], 10, 20));
  run(5);
  EXPECT_EQ(seen.size(), 1u);

  if (!how.remove) {  // switched back on with the ball still inside: a fresh entry
    world.setEnabled(target, true);
    run(2);
    ASSERT_EQ(only(ContactKind::Trigger, ContactPhase::Enter).size(), 1u);
    EXPECT_EQ(only(ContactKind::Trigger, ContactPhase::Stay).size(), 1u);
  }
}

INSTANTIATE_TEST_SUITE_P(Ways, TriggerSeparation,
                         ::testing::Values(Separation{"TriggerOff", true, false},
                                           Separation{"VisitorOff", false, false},
                                           Separation{"TriggerRemoved", true, true},
                                           Separation{"VisitorRemoved", false, true}),
                         [](const auto& param) { return std::string(param.param.name); });

TEST_F(PhysicsWorldTest, StaticCollidersNeverPairAndTriggersIgnoreNothingWithABody) {
  trigger(glm::vec3(0.0f), 1);
  ColliderDesc wall;
  wall.shape = Shape::Box(glm::vec3(0.5f));
  wall.userData = 2;
  world.addCollider(wall);  // static inside a static trigger: no report
  ColliderDesc sensor;
  sensor.shape = Shape::Sphere(0.3f);
  sensor.isTrigger = true;
  sensor.userData = 3;
  BodyDesc carried;
  carried.isKinematic = true;
  world.addBody(sensor, carried);  // a kinematic trigger meets the static trigger and the static wall
  run(2);
  const auto enters = only(ContactKind::Trigger, ContactPhase::Enter);
  ASSERT_EQ(enters.size(), 2u);
  for (const Seen& s : enters) EXPECT_TRUE(SamePair(s, 1, 3) || SamePair(s, 2, 3));
}

// Impact speed is the relative speed just before contact, so a threshold on it (run-over checks) works.
struct Impact {
  float moverSpeed;
  float otherSpeed;  // toward the mover; 0 with a static wall
  bool aboveTen;
};

class ImpactSpeed : public PhysicsWorldTest, public ::testing::WithParamInterface<Impact> {};

TEST_P(ImpactSpeed, CollisionEnterCarriesTheRelativeSpeedOfTheImpact) {
  const Impact impact = GetParam();
  floatingBall(glm::vec3(0.0f), glm::vec3(impact.moverSpeed, 0.0f, 0.0f), 1);
  ColliderDesc other;
  other.shape = Shape::Box(glm::vec3(0.5f, 2.0f, 2.0f));
  other.position = glm::vec3(3.0f, 0.0f, 0.0f);
  other.userData = 2;
  if (impact.otherSpeed > 0.0f) {
    BodyDesc b;
    b.useGravity = false;
    b.velocity = glm::vec3(-impact.otherSpeed, 0.0f, 0.0f);
    world.addBody(other, b);
  } else {
    world.addCollider(other);
  }
  run(40);
  const auto enters = only(ContactKind::Collision, ContactPhase::Enter);
  ASSERT_GE(enters.size(), 1u);
  EXPECT_TRUE(SamePair(enters[0], 1, 2));
  EXPECT_NEAR(enters[0].speed, impact.moverSpeed + impact.otherSpeed, 0.2f);
  EXPECT_EQ(enters[0].speed > 10.0f, impact.aboveTen);
  EXPECT_TRUE(only(ContactKind::Trigger, ContactPhase::Enter).empty());
}

INSTANTIATE_TEST_SUITE_P(Thresholds, ImpactSpeed,
                         ::testing::Values(Impact{15.0f, 0.0f, true}, Impact{8.0f, 0.0f, false},
                                           Impact{6.0f, 6.0f, true}, Impact{4.0f, 4.0f, false}));

TEST_F(PhysicsWorldTest, BallDroppedOnGroundEntersOnceWhileResting) {
  ColliderDesc ground;
  ground.shape = Shape::Box(glm::vec3(10.0f, 0.5f, 10.0f));
  ground.position = glm::vec3(0.0f, -0.5f, 0.0f);
  ground.userData = 1;
  world.addCollider(ground);
  ColliderDesc ball;
  ball.shape = Shape::Sphere(0.5f);
  ball.position = glm::vec3(0.0f, 3.0f, 0.0f);
  ball.userData = 2;
  const ColliderId id = world.addBody(ball, BodyDesc{});
  run(200);
  EXPECT_EQ(only(ContactKind::Collision, ContactPhase::Enter).size(), 1u);
  EXPECT_TRUE(only(ContactKind::Collision, ContactPhase::Exit).empty());
  EXPECT_NEAR(world.position(id).y, 0.5f, 0.05f);
}

TEST_F(PhysicsWorldTest, FrozenBodyStopsAndIgnoresForceAndGravityUntilReleased) {
  ColliderDesc box;
  box.shape = Shape::Box(glm::vec3(0.5f));
  box.position = glm::vec3(0.0f, 10.0f, 0.0f);
  BodyDesc body;
  body.velocity = glm::vec3(3.0f, 0.0f, 0.0f);
  const ColliderId id = world.addBody(box, body);
  run(10);
  world.setConstraints(id, FreezeAll);  // a car held in place while it was moving
  const glm::vec3 held = world.position(id);
  for (int i = 0; i < 50; ++i) {
    world.addForce(id, glm::vec3(100.0f, 0.0f, 0.0f));
    world.addForce(id, glm::vec3(0.0f, 0.0f, 5.0f), ForceMode::Impulse);
    world.step(kStep);
  }
  EXPECT_EQ(world.position(id), held);
  EXPECT_EQ(world.velocity(id), glm::vec3(0.0f));

  world.setConstraints(id, FreezePositionY | FreezeRotation);  // slides sideways, never falls
  for (int i = 0; i < 50; ++i) {
    world.addForce(id, glm::vec3(100.0f, 0.0f, 0.0f));
    world.step(kStep);
  }
  EXPECT_GT(world.position(id).x, held.x + 1.0f);
  EXPECT_FLOAT_EQ(world.position(id).y, held.y);

  world.setConstraints(id, ConstraintNone);
  run(10);
  EXPECT_LT(world.position(id).y, held.y - 0.1f);
}

TEST_F(PhysicsWorldTest, VelocityGravityAndKinematicSwitchesApply) {
  ColliderDesc box;
  box.shape = Shape::Box(glm::vec3(0.5f));
  BodyDesc floating;
  floating.useGravity = false;
  floating.velocity = glm::vec3(0.0f, 0.0f, 2.0f);
  const ColliderId id = world.addBody(box, floating);
  run(50);
  EXPECT_NEAR(world.position(id).z, 2.0f, 1e-3f);
  EXPECT_FLOAT_EQ(world.position(id).y, 0.0f);

  world.setKinematic(id, true);  // held where it is, whatever its velocity was
  run(20);
  EXPECT_NEAR(world.position(id).z, 2.0f, 1e-3f);

  world.setKinematic(id, false);
  world.setUseGravity(id, true);
  world.setVelocity(id, glm::vec3(0.0f));
  run(50);
  EXPECT_NEAR(world.position(id).y, -0.5f * 9.81f, 0.2f);
}

// Boxes on the ray's path: default layer at x=5, ignore-ray-cast at x=10, layer 8 at x=15, a trigger at x=3.
class RayCastTest : public PhysicsWorldTest {
 protected:
  void SetUp() override {
    add(5.0f, 0, 5, false);
    add(10.0f, Layers::IgnoreRaycast, 10, false);
    add(15.0f, 8, 15, false);
    add(3.0f, 4, 3, true);
  }
  ColliderId add(float x, int layer, std::uint64_t user, bool isTrigger) {
    ColliderDesc d;
    d.shape = Shape::Box(glm::vec3(0.5f));
    d.position = glm::vec3(x, 0.0f, 0.0f);
    d.layer = layer;
    d.userData = user;
    d.isTrigger = isTrigger;
    return world.addCollider(d);
  }
};

TEST_F(RayCastTest, ClosestHitHonoursMaskLengthAndTriggers) {
  struct Case {
    const char* name;
    glm::vec3 direction;
    float length;
    std::uint32_t mask;
    TriggerQuery triggers;
    std::uint64_t expected;  // 0: no hit
    float distance;
  };
  const std::uint32_t noTrigger = defaultRaycastMask & ~(1u << 4);
  const Case cases[] = {
      {"nearest is the trigger", {1, 0, 0}, defaultRayLength, defaultRaycastMask, TriggerQuery::Hit, 3, 2.5f},
      {"triggers skipped", {1, 0, 0}, defaultRayLength, defaultRaycastMask, TriggerQuery::Ignore, 5, 4.5f},
      {"length unnormalised", {7, 0, 0}, defaultRayLength, noTrigger, TriggerQuery::Hit, 5, 4.5f},
      {"ignore layer skipped", {1, 0, 0}, 2000.0f, noTrigger & ~1u, TriggerQuery::Hit, 15, 14.5f},
      {"ignore layer asked for",
       {1, 0, 0},
       2000.0f,
       1u << Layers::IgnoreRaycast,
       TriggerQuery::Hit,
       10,
       9.5f},
      {"too short", {1, 0, 0}, 4.4f, noTrigger, TriggerQuery::Hit, 0, 0.0f},
      {"just long enough", {1, 0, 0}, 4.6f, noTrigger, TriggerQuery::Hit, 5, 4.5f},
      {"empty mask", {1, 0, 0}, 2000.0f, 0u, TriggerQuery::Hit, 0, 0.0f},
      {"wrong way", {-1, 0, 0}, 2000.0f, allLayers, TriggerQuery::Hit, 0, 0.0f},
      {"no direction", {0, 0, 0}, 2000.0f, allLayers, TriggerQuery::Hit, 0, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto hit = world.rayCast(glm::vec3(0.0f), c.direction, c.length, c.mask, c.triggers);
    if (c.expected == 0) {
      EXPECT_FALSE(hit.has_value());
      continue;
    }
    ASSERT_TRUE(hit.has_value());
    EXPECT_EQ(hit->userData, c.expected);
    EXPECT_EQ(world.userData(hit->collider), c.expected);
    EXPECT_NEAR(hit->distance, c.distance, 1e-3f);
    EXPECT_NEAR(hit->point.x, c.distance, 1e-3f);
    EXPECT_NEAR(hit->normal.x, -1.0f, 1e-3f);
  }
}

TEST_F(RayCastTest, AllHitsComeNearestFirstOncePerColliderAndSkipDisabledOnes) {
  auto mesh = std::make_shared<TriangleMesh>();
  // A fan of triangles the ray crosses through their shared edge at x=7.
  mesh->vertices = {{7, -1, -1}, {7, 1, -1}, {7, 1, 1}, {7, -1, 1}, {7, 0, 0}};
  mesh->indices = {0, 1, 4, 1, 2, 4, 2, 3, 4, 3, 0, 4, 4, 1, 0};
  ColliderDesc wall;
  wall.shape = Shape::Mesh(mesh);
  wall.userData = 7;
  world.addCollider(wall);

  std::vector<RayHit> hits;
  world.rayCastAll(glm::vec3(0.0f), glm::vec3(1, 0, 0), 2000.0f, defaultRaycastMask, hits);
  std::vector<std::uint64_t> order;
  for (const RayHit& h : hits) order.push_back(h.userData);
  EXPECT_EQ(order, (std::vector<std::uint64_t>{3, 5, 7, 15}));
  for (std::size_t i = 1; i < hits.size(); ++i) EXPECT_LT(hits[i - 1].distance, hits[i].distance);

  world.setEnabled(world.rayCast(glm::vec3(0.0f), glm::vec3(1, 0, 0))->collider, false);
  world.rayCastAll(glm::vec3(0.0f), glm::vec3(1, 0, 0), 6.0f, allLayers, hits);
  ASSERT_EQ(hits.size(), 1u);
  EXPECT_EQ(hits[0].userData, 5u);
}

TEST_F(PhysicsWorldTest, StaleHandleDoesNotReachTheColliderThatReusedItsSlot) {
  const ColliderId first = trigger(glm::vec3(0.0f), 1);
  world.removeCollider(first);
  const ColliderId second = trigger(glm::vec3(0.0f), 2);
  EXPECT_EQ(first.index, second.index);
  EXPECT_FALSE(world.isValid(first));
  world.setEnabled(first, false);
  world.removeCollider(first);
  EXPECT_TRUE(world.isEnabled(second));
  EXPECT_EQ(world.userData(second), 2u);
  EXPECT_EQ(world.colliderCount(), 1u);
}

TEST_F(PhysicsWorldTest, BadShapesAreRejected) {
  auto broken = std::make_shared<TriangleMesh>();
  broken->vertices = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}};
  broken->indices = {0, 1, 3};
  auto good = std::make_shared<TriangleMesh>();
  good->vertices = broken->vertices;
  good->indices = {0, 1, 2};
  struct Case {
    const char* name;
    Shape shape;
    int layer;
    bool withBody;
  };
  const Case cases[] = {
      {"flat box", Shape::Box(glm::vec3(1.0f, 0.0f, 1.0f)), 0, false},
      {"no radius", Shape::Sphere(0.0f), 0, false},
      {"capsule axis", Shape::Capsule(0.5f, 2.0f, 3), 0, false},
      {"index out of range", Shape::Mesh(broken), 0, false},
      {"no mesh", Shape::Mesh(nullptr), 0, false},
      {"mesh with a body", Shape::Mesh(good), 0, true},
      {"layer 32", Shape::Sphere(1.0f), 32, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ColliderDesc d;
    d.shape = c.shape;
    d.layer = c.layer;
    if (c.withBody) {
      EXPECT_THROW(world.addBody(d, BodyDesc{}), std::invalid_argument);
    } else {
      EXPECT_THROW(world.addCollider(d), std::invalid_argument);
    }
  }
  EXPECT_EQ(world.colliderCount(), 0u);
}

void* CountingBulletAlloc(std::size_t size) {
  cm::alloc::CountAllocation();
  return std::malloc(size);
}
void BulletFree(void* p) { std::free(p); }

TEST_F(PhysicsWorldTest, AJointHoldsTwoBodiesAtItsPivotWhileBothAreInTheWorld) {
  ColliderDesc d;
  d.shape = Shape::Box(glm::vec3(0.25f));
  d.position = {0, 10, 0};
  BodyDesc anchorBody;
  anchorBody.isKinematic = true;
  const ColliderId anchor = world.addBody(d, anchorBody);
  d.position = {0, 8, 0};
  BodyDesc hanging;
  hanging.velocity = {3, 0, 0};  // swings
  const ColliderId bob = world.addBody(d, hanging);
  const JointId joint = world.addJoint({anchor, bob, {0, -1, 0}, {0, 1, 0}});
  ASSERT_TRUE(world.isValid(joint));
  for (int i = 0; i < 100; ++i) {
    run(1);
    // The bob's top stays at the anchor's pivot, a unit below the anchor.
    const glm::vec3 top = world.position(bob) + world.rotation(bob) * glm::vec3(0, 1, 0);
    ASSERT_LT(glm::distance(top, glm::vec3(0, 9, 0)), 0.05f) << "step " << i;
  }
  EXPECT_GT(world.position(bob).y, 7.0f) << "hangs instead of falling";

  world.setEnabled(anchor, false);  // the joint leaves with it
  run(25);
  EXPECT_LT(world.position(bob).y, 6.5f) << "falls free";
  world.setEnabled(anchor, true);
  run(1);
  EXPECT_TRUE(world.isValid(joint));

  world.removeCollider(anchor);
  EXPECT_FALSE(world.isValid(joint)) << "goes with either body";
  run(5);  // and Bullet no longer steps a joint to a body it has lost

  const ColliderId other = world.addBody(d, hanging);
  const JointId second = world.addJoint({bob, other, {0, 0, 0}, {0, 0, 0}});
  world.removeJoint(second);
  EXPECT_FALSE(world.isValid(second));
  run(1);
  d.isTrigger = false;
  const ColliderId fixed = world.addCollider(d);
  EXPECT_THROW(world.addJoint({bob, fixed}), std::invalid_argument) << "a static collider has no body";
  EXPECT_THROW(world.addJoint({bob, bob}), std::invalid_argument);
  EXPECT_THROW(world.addJoint({bob, other, {NAN, 0, 0}, {0, 0, 0}}), std::invalid_argument);
}

TEST_F(PhysicsWorldTest, SteadyWorldStepsWithoutHeapAllocation) {
  bullet_memory::SetUpstream(CountingBulletAlloc, BulletFree);
  ColliderDesc ground;
  ground.shape = Shape::Box(glm::vec3(50.0f, 0.5f, 50.0f));
  ground.position = glm::vec3(0.0f, -0.5f, 0.0f);
  world.addCollider(ground);
  for (int i = 0; i < 5; ++i) trigger(glm::vec3(-8.0f + 4.0f * static_cast<float>(i), 1.0f, 0.0f), 100 + i);
  std::vector<ColliderId> balls;
  for (int i = 0; i < 10; ++i) {
    ColliderDesc d;
    d.shape = Shape::Capsule(0.3f, 1.8f);
    d.position = glm::vec3(-10.0f + 2.0f * static_cast<float>(i), 1.0f, 0.3f * static_cast<float>(i % 3));
    BodyDesc b;
    b.constraints = FreezeRotation;
    balls.push_back(world.addBody(d, b));
  }
  // Capsules walk to and fro through the triggers, so pairs start and end all the time.
  auto walk = [&](int count) {
    for (int s = 0; s < count; ++s) {
      for (std::size_t i = 0; i < balls.size(); ++i) {
        const float side = ((s / 100) + static_cast<int>(i)) % 2 == 0 ? 4.0f : -4.0f;
        const glm::vec3 v = world.velocity(balls[i]);
        world.setVelocity(balls[i], glm::vec3(side, v.y, 0.0f));
      }
      world.step(kStep);
      (void)world.drainEvents();
    }
  };
  walk(400);
  {
    // The counter must see an allocation, or a count of zero below would prove nothing.
    const long probe = cm::alloc::AllocationCount();
    auto boxed = std::make_unique<int>(1);
    ASSERT_GT(cm::alloc::AllocationCount(), probe + static_cast<long>(*boxed) - 1);
  }
  const long before = cm::alloc::AllocationCount();
  walk(400);
  const long allocations = cm::alloc::AllocationCount() - before;
  bullet_memory::SetUpstream(nullptr, nullptr);
  EXPECT_EQ(allocations, 0);
}

// A traffic car back from the pool gets its vehicle again, in the slot a removed one left: it must drive
// exactly as a vehicle made in a world with no spare slot does, whatever the last one was (more wheels,
// all driven, brakes on, steering), and past the first cars the round trip asks the heap for nothing.
TEST_F(PhysicsWorldTest, AVehicleAddedAgainDrivesAsANewOneAndAllocatesNothing) {
  // Two cars far apart: the one under test, and another whose vehicle comes and goes first.
  auto cars = [](PhysicsWorld& in) {
    ColliderDesc ground;
    ground.shape = Shape::Box(glm::vec3(200.0f, 0.5f, 200.0f));
    ground.position = {0.0f, -0.5f, 0.0f};
    in.addCollider(ground);
    ColliderDesc chassis;
    chassis.shape = Shape::Box(glm::vec3(0.9f, 0.4f, 2.0f));
    BodyDesc body;
    body.mass = 1000.0f;
    chassis.position = {0.0f, 1.0f, 0.0f};
    const ColliderId tested = in.addBody(chassis, body);
    chassis.position = {100.0f, 1.0f, 0.0f};
    const ColliderId other = in.addBody(chassis, body);
    for (int i = 0; i < 20; ++i) in.step(kStep);  // both settle on the ground
    return std::pair{tested, other};
  };
  auto wheels = [](int count, bool allDriven) {
    VehicleDesc d;
    for (int i = 0; i < count; ++i) {
      WheelDesc w;
      w.connection = {i % 2 == 0 ? -0.8f : 0.8f, -0.2f,
                      i < 2 ? 1.5f : -1.5f - 0.5f * static_cast<float>(i / 4)};
      w.steered = i < 2;
      w.driven = allDriven || (i >= 2 && i < 4);
      d.wheels.push_back(w);
    }
    return d;
  };
  const VehicleDesc used = wheels(6, true);
  const VehicleDesc wanted = wheels(4, false);
  auto drive = [&](PhysicsWorld& in, VehicleId v) {
    VehicleControls c;
    c.engineForce = 2000.0f;
    in.setVehicleControls(v, c);
    for (int i = 0; i < 50; ++i) in.step(kStep);
  };

  PhysicsWorld unused;
  const ColliderId freshChassis = cars(unused).first;
  unused.step(kStep);
  const VehicleId freshCar = unused.addVehicle(freshChassis, wanted);
  drive(unused, freshCar);

  // Plain names rather than a structured binding, which some compilers' lambdas cannot capture.
  const auto both = cars(world);
  const ColliderId chassis = both.first;
  const ColliderId other = both.second;
  const VehicleId old = world.addVehicle(other, used);
  VehicleControls braking;
  braking.brakeForce = 5000.0f;
  braking.steering = 0.3f;
  world.setVehicleControls(old, braking);
  world.step(kStep);
  world.removeVehicle(old);
  EXPECT_FALSE(world.isValid(old));
  const VehicleId again = world.addVehicle(chassis, wanted);
  drive(world, again);
  EXPECT_GT(world.vehicleForwardSpeed(again), 1.0f) << "it drives";
  EXPECT_NEAR(world.vehicleForwardSpeed(again), unused.vehicleForwardSpeed(freshCar), 1e-4f);
  EXPECT_NEAR(world.position(chassis).x, unused.position(freshChassis).x, 1e-4f) << "and does not steer";
  EXPECT_EQ(world.vehicleWheelsOnGround(again), 4);

  bullet_memory::SetUpstream(CountingBulletAlloc, BulletFree);
  VehicleId current = again;
  auto round = [&](int i) {
    world.removeVehicle(current);
    current = world.addVehicle(chassis, i % 2 == 0 ? used : wanted);
    world.step(kStep);
  };
  for (int i = 0; i < 4; ++i) round(i);
  const long before = cm::alloc::AllocationCount();
  for (int i = 0; i < 50; ++i) round(i);
  const long allocations = cm::alloc::AllocationCount() - before;
  bullet_memory::SetUpstream(nullptr, nullptr);
  EXPECT_EQ(allocations, 0);
}

// A removed collider's slot, shape and body may serve the next collider of the same shape; nothing of
// the earlier life may carry over into it.
TEST_F(PhysicsWorldTest, AColliderAddedAgainWithTheSameShapeStartsAsANewOne) {
  struct Life {
    const char* name;
    bool trigger;
    bool kinematic;
    unsigned constraints;
    glm::vec3 velocity;
    glm::vec3 force;  // still pending when the collider is removed
    bool continuous;
  };
  const Life lives[] = {
      {"moving, with a force pending", false, false, ConstraintNone, {0, 0, 30}, {0, 500, 0}, false},
      {"kinematic trigger", true, true, ConstraintNone, {5, 0, 0}, {0, 0, 0}, false},
      {"frozen and swept", false, false, FreezeAll, {0, 0, 0}, {0, 0, 0}, true},
  };
  ColliderDesc wall;
  wall.shape = Shape::Box(glm::vec3(0.5f, 4.0f, 4.0f));
  wall.position = {3, 0, 0};
  wall.userData = 9;
  world.addCollider(wall);
  for (const Life& life : lives) {
    SCOPED_TRACE(life.name);
    ColliderDesc d;
    d.shape = Shape::Sphere(0.25f);
    d.position = {-20, 0, 0};
    d.isTrigger = life.trigger;
    d.userData = 1;
    BodyDesc b;
    b.useGravity = false;
    b.isKinematic = life.kinematic;
    b.constraints = life.constraints;
    b.velocity = life.velocity;
    b.continuous = life.continuous;
    const ColliderId old = world.addBody(d, b);
    run(3);
    world.addForce(old, life.force);
    world.removeCollider(old);

    ColliderDesc again;
    again.shape = Shape::Sphere(0.25f);
    again.userData = 2;
    BodyDesc plain;
    plain.useGravity = false;
    const ColliderId next = world.addBody(again, plain);
    EXPECT_FALSE(world.isValid(old));
    EXPECT_FALSE(world.isTrigger(next));
    EXPECT_FALSE(world.isKinematic(next));
    EXPECT_EQ(world.constraints(next), ConstraintNone);
    seen.clear();
    run(5);
    EXPECT_LT(glm::length(world.position(next)), 1e-5f) << "no velocity or force left over";
    EXPECT_LT(glm::length(world.velocity(next)), 1e-5f);

    world.setVelocity(next, {10, 0, 0});
    run(30);
    EXPECT_EQ(only(ContactKind::Collision, ContactPhase::Enter).size(), 1u) << "it meets the wall, solid";
    EXPECT_TRUE(only(ContactKind::Trigger, ContactPhase::Enter).empty());
    EXPECT_LT(world.position(next).x, 2.5f) << "and the wall stops it";
    for (const Seen& s : seen) EXPECT_FALSE(s.a == 1 || s.b == 1) << "nothing names the removed one";
    world.removeCollider(next);
    run(1);
  }
}

// Another size, type or offset must reach Bullet, body or not, even right after a collider of the old
// shape went away.
TEST_F(PhysicsWorldTest, AColliderAddedAgainWithAnotherShapeHasThatShape) {
  struct Case {
    const char* name;
    Shape first;
    Shape second;
    glm::vec3 rayFrom;  // straight down: misses the first shape, hits the second
  };
  const Case cases[] = {
      {"grown sphere", Shape::Sphere(0.25f), Shape::Sphere(1.0f), {0.7f, 5, 0}},
      {"sphere to box", Shape::Sphere(1.0f), Shape::Box(glm::vec3(1.0f)), {0.9f, 5, 0.9f}},
      {"centre moved", Shape::Box(glm::vec3(0.5f)), Shape::Box(glm::vec3(0.5f), {0, 0, 2}), {0, 5, 2}},
      {"capsule turned", Shape::Capsule(0.3f, 3.0f, 1), Shape::Capsule(0.3f, 3.0f, 0), {1.2f, 5, 0}},
  };
  for (const bool withBody : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (withBody ? ", with a body" : ", static"));
      BodyDesc still;
      still.isKinematic = true;
      auto add = [&](const Shape& shape, std::uint64_t user) {
        ColliderDesc d;
        d.shape = shape;
        d.userData = user;
        return withBody ? world.addBody(d, still) : world.addCollider(d);
      };
      const ColliderId first = add(c.first, 1);
      EXPECT_FALSE(world.rayCast(c.rayFrom, {0, -1, 0}, 10.0f).has_value());
      world.removeCollider(first);
      const ColliderId second = add(c.second, 2);
      const auto hit = world.rayCast(c.rayFrom, {0, -1, 0}, 10.0f);
      ASSERT_TRUE(hit.has_value());
      EXPECT_EQ(hit->userData, 2u);
      world.removeCollider(second);
      // And back to the first shape: a kept one of that size must not be taken for the second.
      const ColliderId third = add(c.first, 3);
      EXPECT_FALSE(world.rayCast(c.rayFrom, {0, -1, 0}, 10.0f).has_value());
      world.removeCollider(third);
    }
  }
}

std::atomic<long> bulletAllocations{0};
void* TallyBulletAlloc(std::size_t size) {
  bulletAllocations.fetch_add(1, std::memory_order_relaxed);
  return std::malloc(size);
}

// A pooled shot: a small trigger body fired through a zone, taken out inside it and fired again, many
// times. Each life hears the zone once on the way in and once when it goes, and nothing after; past the
// first few, neither our side nor Bullet's asks the heap for anything: Bullet's broadphase entry, made
// anew for every life, comes back from its block recycler.
TEST_F(PhysicsWorldTest, AShotFiredAgainAndAgainHearsOnlyItsOwnLifeAndAllocatesNothing) {
  bullet_memory::SetUpstream(TallyBulletAlloc, BulletFree);
  bullet_memory::ReleaseKept();  // so the first lives must ask the heap, and the tally is seen to count
  const long start = bulletAllocations.load();
  trigger(glm::vec3(0.0f), 9);
  auto life = [&](std::uint64_t user) {
    ColliderDesc d;
    d.shape = Shape::Sphere(0.1f);
    d.isTrigger = true;
    d.position = {-2, 0, 0};
    d.userData = user;
    BodyDesc b;
    b.useGravity = false;
    b.velocity = {20, 0, 0};
    b.continuous = true;
    const ColliderId shot = world.addBody(d, b);
    run(5);  // two units on: inside the zone
    world.removeCollider(shot);
    drain();
    run(2);
  };
  auto heard = [&](std::uint64_t user, ContactPhase phase) {
    int n = 0;
    for (const Seen& s : seen)
      n += s.kind == ContactKind::Trigger && s.phase == phase && SamePair(s, user, 9);
    return n;
  };
  for (std::uint64_t user = 100; user < 120; ++user) {
    seen.clear();
    life(user);
    EXPECT_EQ(heard(user, ContactPhase::Enter), 1) << user;
    EXPECT_EQ(heard(user, ContactPhase::Exit), 1) << user;
    EXPECT_GE(heard(user, ContactPhase::Stay), 1) << user;
    EXPECT_EQ(seen.back().phase, ContactPhase::Exit) << "the exit is the last thing heard of it";
  }
  ASSERT_GT(bulletAllocations.load(), start) << "Bullet's blocks are counted";
  seen.reserve(4096);
  const long ours = alloc::AllocationCount();
  const long bullet = bulletAllocations.load();
  constexpr int lives = 100;
  for (int i = 0; i < lives; ++i) life(200 + static_cast<std::uint64_t>(i));
  const long ourAllocations = alloc::AllocationCount() - ours;
  const long bulletMade = bulletAllocations.load() - bullet;
  bullet_memory::SetUpstream(nullptr, nullptr);
  EXPECT_EQ(ourAllocations, 0);
  EXPECT_EQ(bulletMade, 0) << "Bullet's heap allocations in " << lives << " lives";
}

}  // namespace
}  // namespace cm

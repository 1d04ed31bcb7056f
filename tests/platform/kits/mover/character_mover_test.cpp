// The root-motion mover: walking and running to a target, staying on the ground, the flee flag, switching
// off.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include <glm/geometric.hpp>

#include "platform/core/engine.h"
#include "platform/core/rotation_math.h"
#include "platform/kits/mover/character_mover.h"
#include "platform/media/animator.h"
#include "platform/navigation/nav_mesh_agent.h"
#include "platform/navigation/navigation_system.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigidbody.h"
#include "support/harness.h"

namespace cm {
namespace {

// Chooses who moves the walker: the mover itself, with no collider or body, or physics, through a
// capsule and a Rigidbody. The same expectations are run against both.
enum class Carrier { Itself, RigidBody };

// Puts a ground with its top at y = 0 under each test. Walkers are made on request by walker(),
// since tests differ in how they are carried and where they start.
struct MoverTest : ::testing::Test {
  void SetUp() override {
    ground = &engine.createObject("Ground");
    ground->setPosition({0, -0.5f, 0});
    ground->addComponent<BoxCollider>().size = {60, 1, 60};
  }

  // A walker facing +z at the origin, with an animator holding the mover's floats.
  CharacterMover& walker(Carrier carrier, glm::vec3 at = glm::vec3(0.0f)) {
    // A new call points body, animator and mover at the new walker but does not remove the old
    // one. Tests that loop over walkers destroy each before making the next.
    body = &engine.createObject("Walker");
    body->setPosition(at);
    if (carrier == Carrier::RigidBody) {
      auto& capsule = body->addComponent<CapsuleCollider>();
      capsule.radius = 0.3f;
      capsule.height = 1.8f;
      capsule.center = {0, 0.9f, 0};
      body->addComponent<Rigidbody>();
    }
    AnimatorController controller;
    // Declares the two floats that the tests read back to see what the mover wants: how fast to go
    // and which way to turn.
    controller.parameters = {{"Forward", AnimatorParameterType::Float, {}},
                             {"Turn", AnimatorParameterType::Float, {}}};
    AnimatorLayerDef layer;
    layer.states.emplace_back().name = "Locomotion";
    controller.layers.push_back(layer);
    animator = &body->addComponent<Animator>();
    animator->setController(controller);
    mover = &body->addComponent<CharacterMover>();
    mover->walkSpeed = 1.5f;
    mover->runSpeed = 4.0f;
    return *mover;
  }

  // Heads for the target at the given fraction of full speed, as a steering caller would each frame.
  // Returns the closest it came.
  float headFor(glm::vec3 target, float amount, int n) {
    // The nearest distance is kept over the whole run because a walker may pass the target and
    // move away again. Height counts in this distance, although the steering is flat.
    float nearest = glm::distance(body->position(), target);
    for (int i = 0; i < n; ++i) {
      glm::vec3 way = target - body->position();
      way.y = 0.0f;
      // Very close to the target the direction is replaced by zero, as normalizing a vector of no
      // length would give NaN.
      mover->Move(glm::length(way) > 0.01f ? glm::normalize(way) * amount : glm::vec3(0.0f), false, false);
      world.frames(1);
      nearest = std::min(nearest, glm::distance(body->position(), target));
    }
    return nearest;
  }
  float yaw() const { return EulerAngles(body->rotation()).y; }

  TestWorld world{{.frameTime = 0.02f}};
  Engine& engine = world.engine();
  SceneObject* ground = nullptr;
  SceneObject* body = nullptr;
  Animator* animator = nullptr;
  CharacterMover* mover = nullptr;
};

// Each case drops a walker, lets it turn for a second, times it for two and then lets it arrive.
// An amount of 0.5 gives walk speed and 1.0 run speed. With startRunning set, even 0.2 has to give
// Forward 1.0 and the run speed of 4.
TEST_F(MoverTest, ReachesATargetAtWalkAndRunSpeedsTurningTowardItOnTheGround) {
  struct Case {
    const char* name;
    Carrier carrier;
    float amount;  // length of the wanted velocity
    bool fleeing;  // startRunning
    float forward;
    float speed;
  };
  const Case cases[] = {
      {"walk, carried by the mover", Carrier::Itself, 0.5f, false, 0.5f, 1.5f},
      {"run, carried by the mover", Carrier::Itself, 1.0f, false, 1.0f, 4.0f},
      {"slow request while fleeing runs", Carrier::Itself, 0.2f, true, 1.0f, 4.0f},
      {"walk on a rigid body", Carrier::RigidBody, 0.5f, false, 0.5f, 1.5f},
      {"run on a rigid body", Carrier::RigidBody, 1.0f, false, 1.0f, 4.0f},
  };
  const glm::vec3 target(20, 0, 0);  // a quarter turn to the right
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    walker(c.carrier, {0, 0.5f, 0});  // dropped from a little height
    mover->startRunning = c.fleeing;
    // A single frame, because Turn has to be read while the body still faces away from the target.
    // After the next 49 it should be back near 0.
    headFor(target, c.amount, 1);
    EXPECT_GT(animator->getFloat("Turn"), 0.4f) << "the target is to the right";
    headFor(target, c.amount, 49);  // one second: turned and under way
    const glm::vec3 way = target - body->position();
    // Yaw is measured from +z toward +x, hence atan2(x, z) and not the usual order. A target
    // straight along +x comes out as 90 degrees.
    EXPECT_NEAR(yaw(), glm::degrees(std::atan2(way.x, way.z)), 1.0f) << "faces the target";
    EXPECT_NEAR(animator->getFloat("Forward"), c.forward, 0.02f);
    EXPECT_NEAR(animator->getFloat("Turn"), 0.0f, 0.02f);
    EXPECT_NEAR(body->position().y, 0.0f, 0.03f) << "landed and stands on the ground";
    const float from = body->position().x;
    headFor(target, c.amount, 100);  // two seconds
    // 100 frames are two seconds, so half the distance covered is the speed. Timing starts only
    // after the turn, which would otherwise pull the average down.
    EXPECT_NEAR((body->position().x - from) / 2.0f, c.speed, c.speed * 0.05f);
    // A fleeing walker runs on past the target, so what counts is that it got there.
    EXPECT_LT(headFor(target, c.amount, 700), 0.5f) << "got there";
    EXPECT_NEAR(body->position().y, 0.0f, 0.03f);
    engine.destroy(*body);
    // Runs a frame after the destroy, before the next walker is put at the same place.
    world.frames(1);
  }
}

TEST_F(MoverTest, ATargetBehindTurnsItOnTheSpotFirst) {
  walker(Carrier::Itself);
  mover->Move({0, 0, -0.5f}, false, false);
  // Read with no frame in between, so Move itself must write the floats. Forward stays 0 although
  // half speed was asked for, because the target is directly behind.
  EXPECT_EQ(animator->getFloat("Forward"), 0.0f);
  // At exactly half a turn left and right are equally short, so only the size of the turn is
  // checked and not its sign.
  EXPECT_NEAR(std::abs(animator->getFloat("Turn")), 1.0f, 1e-4f);
  world.frames(1);
  EXPECT_NEAR(glm::length(body->position()), 0.0f, 1e-3f);
  // The turn speed is 360 degrees a second, so one frame of 0.02 s gives 7.2 degrees.
  EXPECT_NEAR(std::abs(yaw()), 360.0f * 0.02f, 0.1f) << "a frame's worth of turn speed";
}

TEST_F(MoverTest, FallsOffALedgeAndLandsOnTheGroundBelow) {
  SceneObject& step = engine.createObject("Step");
  step.setPosition({0, 1.5f, 0});
  step.addComponent<BoxCollider>().size = {2, 1, 2};  // top at y = 2
  walker(Carrier::Itself, {0, 2, 0});
  world.frames(5);
  EXPECT_NEAR(body->position().y, 2.0f, 1e-3f) << "stands on the step";
  // The step reaches to z = 1. At up to 4 units a second the walker leaves it early in this second
  // and has the rest of the time to fall 2 units.
  headFor({0, 0, 10}, 1.0f, 50);
  EXPECT_GT(body->position().z, 1.0f);
  EXPECT_NEAR(body->position().y, 0.0f, 1e-3f) << "fell and landed, not through the ground";
}

TEST_F(MoverTest, JumpsOnlyFromTheGround) {
  walker(Carrier::Itself);
  world.frames(2);
  ASSERT_TRUE(mover->grounded());
  // The last argument asks for the jump. It is given once and no Move follows for ten frames, so
  // the rise comes from that single request.
  mover->Move(glm::vec3(0.0f), false, true);
  world.frames(10);
  const float risen = body->position().y;
  EXPECT_GT(risen, 0.4f);
  EXPECT_FALSE(mover->grounded());
  const float rising = mover->velocity().y;
  // The body must still be going up when the second jump is asked for, so that request clearly
  // comes in mid-air.
  EXPECT_GT(rising, 0.0f);
  mover->Move(glm::vec3(0.0f), false, true);  // in the air: nothing
  world.frames(1);
  EXPECT_LT(mover->velocity().y, rising) << "no second push";
  world.frames(60);
  EXPECT_TRUE(mover->grounded());
  EXPECT_NEAR(body->position().y, 0.0f, 1e-3f);
}

TEST_F(MoverTest, StartingRunningIsLoggedEveryFrameOnlyWhileRunning) {
  walker(Carrier::Itself);
  world.frames(1);
  // Drops what was logged while the walker was set up, so the counts below start from zero.
  world.log().clear();
  world.frames(5);
  EXPECT_EQ(world.log().count("StartingRunning"), 0);
  mover->startRunning = true;
  world.frames(7);
  EXPECT_EQ(world.log().count("StartingRunning"), 7);
  // No Move was made in this test, so the flag alone has to drive Forward to full.
  EXPECT_EQ(animator->getFloat("Forward"), 1.0f) << "runs without being asked to move";
  mover->setEnabled(false);
  world.frames(4);
  // startRunning is still set here. Being disabled must be enough to stop the line from being
  // logged.
  EXPECT_EQ(world.log().count("StartingRunning"), 7) << "switched off: no run";
  mover->setEnabled(true);
  // Cleared before the next frame runs, so switching the mover back on does not add another line
  // to the seven.
  mover->startRunning = false;
  world.frames(4);
  EXPECT_EQ(world.log().count("StartingRunning"), 7);
}

TEST_F(MoverTest, SwitchedOffItStopsAndIgnoresMovesUntilSwitchedOn) {
  for (Carrier carrier : {Carrier::Itself, Carrier::RigidBody}) {
    walker(carrier);
    headFor({0, 0, 30}, 1.0f, 50);
    ASSERT_GT(body->position().z, 2.0f);
    mover->setEnabled(false);
    // Checked before any frame runs: switching off has to clear the float at once, or the
    // animation would go on walking in place.
    EXPECT_EQ(animator->getFloat("Forward"), 0.0f);
    world.frames(2);  // a body may coast through the step it was switched off in
    const glm::vec3 stopped = body->position();
    // Keeps calling Move for half a second. At run speed that would be about 2 units, far beyond
    // the 0.01 allowed, if the calls were not ignored.
    headFor({0, 0, 30}, 1.0f, 25);
    EXPECT_LT(glm::distance(body->position(), stopped), 0.01f);
    EXPECT_EQ(animator->getFloat("Forward"), 0.0f);
    mover->setEnabled(true);
    headFor({0, 0, 30}, 1.0f, 25);
    EXPECT_GT(body->position().z, stopped.z + 1.0f) << "moves again";
    engine.destroy(*body);
    world.frames(1);
  }
}

TEST_F(MoverTest, WithAPositionUpdatingAgentTheBodyFollowsTheAgentAtTheMoversPace) {
  // The ground has to be marked walkable for the agent to find a path on it.
  ground->addComponent<WalkableSurface>();
  walker(Carrier::Itself, {-10, 0, 0});
  NavMeshAgent& agent = body->addComponent<NavMeshAgent>();
  // Leaves turning to the mover, so the yaw check below tests the mover and not the agent.
  agent.updateRotation = false;
  agent.stoppingDistance = 0.5f;
  world.frames(1);
  ASSERT_TRUE(agent.SetDestination({10, 0, 0}));
  // The test never sets the agent's speed. The mover hands over its own walkSpeed, and later its
  // runSpeed of 4 once startRunning is set.
  EXPECT_EQ(agent.speed, 1.5f) << "walk pace";
  // The pedestrian's way of steering: half the agent's wanted velocity.
  const auto follow = [&](int n) {
    for (int i = 0; i < n; ++i) {
      mover->Move(agent.desiredVelocity() / 2.0f, false, false);
      world.frames(1);
    }
  };
  follow(100);
  EXPECT_NEAR(yaw(), 90.0f, 2.0f) << "the mover turned it toward where the agent walks";
  float from = body->position().x;
  follow(50);
  EXPECT_NEAR(body->position().x - from, 1.5f, 0.1f);
  // Compared exactly, without slack: the agent decides the place and the mover must not add a step
  // of its own on top.
  EXPECT_EQ(body->position(), agent.nextPosition());

  mover->startRunning = true;
  // The first half second lets the agent speed up from walk to run. The next one is measured, and
  // 4 units a second over 0.5 s gives the 2.0 expected.
  follow(25);
  EXPECT_EQ(agent.speed, 4.0f) << "run pace";
  from = body->position().x;
  follow(25);
  EXPECT_NEAR(body->position().x - from, 2.0f, 0.2f);

  mover->setEnabled(false);
  follow(40);  // the crowd brakes the agent at its acceleration
  from = body->position().x;
  follow(50);
  EXPECT_NEAR(body->position().x, from, 0.01f) << "switched off: the agent is held too";
  mover->setEnabled(true);
  // 400 frames are 8 s, enough at run speed for 32 units, while the whole way is 20. The agent
  // stops within its stoppingDistance of 0.5, so 0.6 allows a little slack.
  follow(400);
  EXPECT_LT(glm::distance(body->position(), glm::vec3(10, 0, 0)), 0.6f);
}

}  // namespace
}  // namespace cm

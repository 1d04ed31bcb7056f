// The third-person camera: state choice and blending, look input and its modes, zoom, the culling rays
// against a wall, and what one camera step may cost.
#include <gtest/gtest.h>

#include "support/alloc_counter.h"

#include <atomic>
#include <cstdlib>
#include <new>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/rotation_math.h"
#include "platform/kits/character/third_person_controller.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_system.h"
#include "platform/physics/rigidbody.h"
#include "presentation/Extensions.h"
#include "presentation/TPCamera.h"
#include "support/harness.h"

namespace cm {
namespace {

TPCameraState Aim() {
  TPCameraState s("Aim");
  s.forward = -0.5f;
  s.right = 0.6f;
  s.defaultDistance = 0.9f;
  s.maxDistance = 2.0f;
  s.minDistance = 0.4f;
  s.height = 1.7f;
  s.smoothFollow = 20.0f;
  s.yMinLimit = -20.0f;
  s.yMaxLimit = 60.0f;
  s.xMinLimit = -180.0f;
  s.xMaxLimit = 180.0f;
  s.cullingHeight = 0.5f;
  s.cullingMinDist = 0.2f;
  s.useZoom = true;
  s.fixedAngle = {30.0f, 20.0f};
  s.cameraMode = TPCameraMode::FixedAngle;
  return s;
}

// Every float of a state, in one place, so blends can be checked field by field.
std::vector<float> Floats(const TPCameraState& s) {
  return {s.forward,   s.right,         s.defaultDistance, s.maxDistance,  s.minDistance,
          s.height,    s.smoothFollow,  s.yMinLimit,       s.yMaxLimit,    s.xMinLimit,
          s.xMaxLimit, s.cullingHeight, s.cullingMinDist,  s.fixedAngle.x, s.fixedAngle.y};
}

struct TPCameraTest : ::testing::Test {
  void SetUp() override {
    player = &engine.createObject("Player");
    SceneObject& main = engine.createObject("MainCamera");
    main.setTag("MainCamera");
    main.setPosition({0, 3, -6});
    main.addComponent<Camera>();
    cam = &main.addComponent<TPCamera>();
    cam->target = player;
  }
  void steps(int n) { world.frames(n); }
  SceneObject& wall(float z) {
    SceneObject& w = engine.createObject("Wall");
    w.setPosition({0, 1.5f, z});
    w.addComponent<BoxCollider>().size = {10, 6, 0.2f};
    return w;
  }

  TestWorld world{{.game = true, .frameTime = 0.02f}};
  Engine& engine = world.engine();
  SceneObject* player = nullptr;
  TPCamera* cam = nullptr;
};

TEST_F(TPCameraTest, InitChoosesTheFirstStateForNormalAndTakesTheTargetsAngles) {
  player->setRotation(FromEuler({0, 30, 0}));
  cam->Init();  // what the scene start runs; no camera step yet
  EXPECT_EQ(cam->index, 0);
  EXPECT_EQ(cam->currentStateName, "Default");
  ASSERT_TRUE(cam->currentState.has_value());
  EXPECT_EQ(cam->currentState->Name, "Default");
  EXPECT_FLOAT_EQ(cam->currentZoom, 1.5f);
  EXPECT_NEAR(cam->mouseX, 30.0f, 1e-3f);
  EXPECT_NEAR(cam->mouseY, 0.0f, 1e-3f);
  SceneObject* pivot = cam->targetLookAt.get();
  ASSERT_NE(pivot, nullptr);
  EXPECT_EQ(pivot->name(), "targetLookAt");
  EXPECT_EQ(TPCamera::instance(), cam);
}

TEST_F(TPCameraTest, SceneDataCarriesTheStateListAndAnAbsentWorkingState) {
  const std::string scene = R"({ "objects": [
    { "id": "hero", "name": "Hero" },
    { "name": "Cam", "components": [ { "type": "Camera" }, { "type": "TPCamera", "target": "hero",
        "currentState": null, "offSetPlayerPivot": 0.3,
        "CameraStateList": { "Name": "Street", "tpCameraStates": [
          { "Name": "Default", "defaultDistance": 2.5 },
          { "Name": "Aim", "cameraMode": "FixedAngle", "fixedAngle": [30, 20], "useZoom": true } ] } } ] } ] })";
  SceneObject* loaded = world.loadText(scene, "camera.json")[1];
  auto* c = loaded->getComponent<TPCamera>();
  ASSERT_EQ(c->CameraStateList.tpCameraStates.size(), 2u);
  const TPCameraState& aim = c->CameraStateList.tpCameraStates[1];
  EXPECT_EQ(aim.cameraMode, TPCameraMode::FixedAngle);
  EXPECT_EQ(aim.fixedAngle, glm::vec2(30, 20));
  EXPECT_FLOAT_EQ(aim.height, 1.5f);  // unnamed fields keep a new state's values
  EXPECT_FALSE(c->currentState.has_value());
  c->Init();
  EXPECT_EQ(c->currentStateName, "Default");
  EXPECT_FLOAT_EQ(c->currentZoom, 2.5f);
  EXPECT_FLOAT_EQ(c->currentTargetPos.y, 0.3f);
  // A mode the camera does not know is a load error that names it.
  const std::string bad = R"({ "objects": [ { "name": "Cam", "components": [ { "type": "TPCamera",
      "CameraStateList": { "tpCameraStates": [ { "Name": "A", "cameraMode": "Orbit" } ] } } ] } ] })";
  try {
    world.loadText(bad, "bad.json");
    ADD_FAILURE() << "loaded a state with an unknown mode";
  } catch (const std::exception& e) {
    EXPECT_NE(std::string(e.what()).find("Orbit"), std::string::npos) << e.what();
  }
}

TEST_F(TPCameraTest, WithoutATargetItSaysSoAndNeverMoves) {
  LogCapture log;
  cam->target = nullptr;
  steps(5);
  EXPECT_TRUE(log.contains("Please assign the Player"));
  EXPECT_EQ(cam->targetLookAt.get(), nullptr);
  EXPECT_EQ(engine.find("targetLookAt"), nullptr);
  EXPECT_EQ(cam->object().position(), glm::vec3(0, 3, -6));
  // A target set later does not help: the pivot is made only at start.
  cam->target = player;
  steps(5);
  EXPECT_EQ(cam->object().position(), glm::vec3(0, 3, -6));
}

TEST_F(TPCameraTest, ChoosingStatesByName) {
  cam->CameraStateList.tpCameraStates.push_back(Aim());
  steps(1);
  // The current state again: nothing changes, not even the zoom.
  cam->currentZoom = 2.7f;
  cam->ChangeState("Default", true);
  EXPECT_FLOAT_EQ(cam->currentZoom, 2.7f);
  // Found: chosen, zoom from it; without smoothing copied at once.
  cam->ChangeState("Aim", false);
  EXPECT_EQ(cam->index, 1);
  EXPECT_EQ(cam->currentStateName, "Aim");
  EXPECT_FLOAT_EQ(cam->currentZoom, 0.9f);
  EXPECT_EQ(Floats(*cam->currentState), Floats(Aim()));
  EXPECT_EQ(cam->currentState->cameraMode, TPCameraMode::FixedAngle);
  EXPECT_TRUE(cam->currentState->useZoom);
  // Unknown (and names are case-sensitive): the first entry, under its own name.
  cam->ChangeState("aim", true);
  EXPECT_EQ(cam->index, 0);
  EXPECT_EQ(cam->currentStateName, "Default");
  EXPECT_EQ(cam->lerpState(), &cam->CameraStateList.tpCameraStates[0]);
  EXPECT_FLOAT_EQ(cam->currentZoom, 1.5f);
  EXPECT_EQ(cam->currentState->Name, "Aim");  // still blending from where it was

  // No working state and nothing to choose: a "Null" state with the defaults.
  TPCamera& bare = engine.createObject("Bare").addComponent<TPCamera>();
  bare.CameraStateList.tpCameraStates.clear();
  bare.ChangeState("Default", true);
  ASSERT_TRUE(bare.currentState.has_value());
  EXPECT_EQ(bare.currentStateName, "Null");
  EXPECT_EQ(Floats(*bare.currentState), Floats(TPCameraState("Null")));
  // The chosen entries are never written by the camera.
  steps(20);
  EXPECT_EQ(Floats(cam->CameraStateList.tpCameraStates[1]), Floats(Aim()));
}

TEST_F(TPCameraTest, SmoothChangeClosesFivePercentPerStepWhileModeAndZoomSwitchAtOnce) {
  cam->CameraStateList.tpCameraStates.push_back(Aim());
  steps(1);
  const std::vector<float> from = Floats(*cam->currentState), to = Floats(Aim());
  cam->ChangeState("Aim", true);
  EXPECT_EQ(Floats(*cam->currentState), from);  // nothing moves before the next step
  for (int step = 1; step <= 3; ++step) {
    steps(1);
    const float share = 1.0f - std::pow(0.95f, static_cast<float>(step));
    const std::vector<float> now = Floats(*cam->currentState);
    for (std::size_t i = 0; i < now.size(); ++i)
      EXPECT_NEAR(now[i], from[i] + (to[i] - from[i]) * share, 1e-4f) << "float " << i << " step " << step;
    EXPECT_EQ(cam->currentState->cameraMode, TPCameraMode::FixedAngle);
    EXPECT_TRUE(cam->currentState->useZoom);
    EXPECT_EQ(cam->currentState->Name, "Aim");
  }
}

TEST(TPCameraExtensions, ClampAngleFoldsByWholeTurnsThenClamps) {
  struct Case {
    float angle, min, max, expected;
  };
  const Case cases[] = {
      {370, -40, 80, 10},    {-400, -360, 360, -40},  {100, -40, 80, 80},    {-50, -40, 80, -40},
      {360, -360, 360, 360}, {-360, -360, 360, -360}, {1090, -360, 360, 10}, {1e30f, -40, 80, 80},
  };
  for (const Case& c : cases)
    EXPECT_NEAR(Extensions::ClampAngle(c.angle, c.min, c.max), c.expected, 1e-3f) << c.angle;
  // Input that is not a number settles on the lower limit instead of spinning forever.
  EXPECT_EQ(Extensions::ClampAngle(std::nanf(""), -40, 80), -40.0f);
}

TEST_F(TPCameraTest, LookInputTurnsWithinLimitsUnlessFixedOrLocked) {
  cam->CameraStateList.tpCameraStates.push_back(Aim());
  SceneObject& root = engine.createObject("PlayerRoot");
  root.setRotation(FromEuler({10, 45, 0}));
  player->setParent(&root, false);
  steps(1);
  cam->mouseX = 0;
  cam->mouseY = 0;
  cam->RotateCamera(1, 2);  // free: x adds, y subtracts, by the sensitivities
  EXPECT_FLOAT_EQ(cam->mouseX, 3.0f);
  EXPECT_FLOAT_EQ(cam->mouseY, -6.0f);
  cam->RotateCamera(0, -100);
  EXPECT_FLOAT_EQ(cam->mouseY, 80.0f);  // the state's upper pitch limit

  // Locked: the player's root rotation, whatever the input, unclamped.
  cam->lockCamera = true;
  cam->RotateCamera(100, 100);
  EXPECT_NEAR(cam->mouseX, 45.0f, 1e-3f);
  EXPECT_NEAR(cam->mouseY, 10.0f, 1e-3f);
  cam->lockCamera = false;

  // Fixed angle: yaw 30, pitch -20, input ignored; the pivot turns there.
  cam->ChangeState("Aim", false);
  cam->RotateCamera(7, -7);
  EXPECT_FLOAT_EQ(cam->mouseX, 30.0f);
  EXPECT_FLOAT_EQ(cam->mouseY, -20.0f);
  steps(3);
  const glm::vec3 e = EulerAngles(cam->targetLookAt->rotation());
  EXPECT_NEAR(e.y, 30.0f, 1e-2f);
  EXPECT_NEAR(e.x, 340.0f, 1e-2f);
}

TEST_F(TPCameraTest, ZoomIsClampedAtTheNextStepOnlyWhileTheStateUsesIt) {
  TPCameraState zooming("Zooming");
  zooming.useZoom = true;
  cam->CameraStateList.tpCameraStates.push_back(zooming);
  steps(1);
  // Without zoom: the eased distance overwrites any zoom input at the next clear step.
  const float zoomed = cam->currentZoom;
  cam->Zoom(-1.0f);
  EXPECT_FLOAT_EQ(cam->currentZoom, zoomed + 10.0f);
  const float before = cam->distance;
  steps(1);
  const float eased = before + (1.5f - before) * 0.04f;
  EXPECT_NEAR(cam->distance, eased, 1e-4f);
  EXPECT_FLOAT_EQ(cam->currentZoom, cam->distance);

  cam->ChangeState("Zooming", false);
  cam->Zoom(-1.0f);  // far past the upper limit of 3
  EXPECT_FLOAT_EQ(cam->currentZoom, 11.5f);
  const float start = cam->distance;
  steps(1);
  EXPECT_FLOAT_EQ(cam->currentZoom, 3.0f);
  EXPECT_NEAR(cam->distance, start + (3.0f - start) * 0.04f, 1e-4f);
  cam->Zoom(1.0f);  // below the lower limit
  steps(1);
  EXPECT_FLOAT_EQ(cam->currentZoom, 0.5f);
}

TEST_F(TPCameraTest, AWallPullsTheCameraInAndLowersThePivotUntilItGoesAway) {
  TPCameraState far("Default");
  far.defaultDistance = 4.0f;
  cam->CameraStateList.tpCameraStates = {far};
  steps(400);  // settled behind the player: 4 units out, pivot at full height
  ASSERT_NEAR(cam->distance, 4.0f, 1e-3f);
  const float settled = cam->distance;
  // Over the right shoulder, looking parallel to the player's forward axis.
  const glm::vec3 behind = glm::normalize(glm::vec3(0.35f, 0, -1)) * settled;
  const glm::vec3 at = cam->object().position();
  EXPECT_NEAR(at.x, behind.x, 1e-3f);
  EXPECT_NEAR(at.z, behind.z, 1e-3f);
  EXPECT_NEAR(at.y, 1.5f, 1e-3f);
  EXPECT_NEAR(glm::dot(cam->object().forward(), glm::vec3(0, 0, 1)), 1.0f, 1e-5f);
  ASSERT_NEAR(cam->targetHeight, 1.5f, 1e-3f);

  SceneObject& w = wall(-2.0f);
  // The rays the first test is about to cast, from the pivot toward the corners around the camera.
  auto& physics = PhysicsSystem::Of(engine);
  const ClipPlanePoints corners =
      Extensions::NearClipPlanePoints(*cam->object().getComponent<Camera>(), cam->object().position());
  float nearest = 1e9f;
  for (glm::vec3 corner : {corners.LowerLeft, corners.LowerRight, corners.UpperLeft, corners.UpperRight})
    if (auto hit =
            physics.raycast(cam->cPos, corner - cam->cPos, cam->distance + 0.2f, 1u, TriggerQuery::Ignore))
      nearest = std::min(nearest, hit->distance);
  ASSERT_LT(nearest, 3.0f);
  const float heightBefore = cam->targetHeight;
  steps(1);
  EXPECT_NEAR(cam->distance, nearest, 1e-4f);
  EXPECT_NEAR(cam->desiredDistance, nearest, 1e-4f);
  EXPECT_FLOAT_EQ(cam->oldDistance, settled);  // blocked steps keep the last clear distance
  // Blocked: the pivot height moves the share 1 - t of the way to cullingHeight.
  const float t = (cam->distance - 0.2f - 0.1f) / (cam->distance - 0.1f);
  EXPECT_NEAR(cam->targetHeight, 1.0f + (heightBefore - 1.0f) * t, 1e-4f);
  EXPECT_GT(cam->targetHeight, 1.0f);
  EXPECT_EQ(cam->lastStepCost().rayCasts, 8);
  EXPECT_EQ(cam->lastStepCost().nearPlaneComputations, 2);
  // The camera stays on the near side of the wall and sinks toward cullingHeight.
  steps(200);
  EXPECT_GT(cam->object().position().z, -2.0f);
  EXPECT_NEAR(cam->targetHeight, 1.0f, 0.05f);

  // Clear again: distance and height ease back at 2 × step length per step.
  w.getComponent<BoxCollider>()->setEnabled(false);
  const float d0 = cam->distance, h0 = cam->targetHeight;
  steps(1);
  EXPECT_NEAR(cam->distance, d0 + (4.0f - d0) * 0.04f, 1e-4f);
  EXPECT_NEAR(cam->targetHeight, h0 + (1.5f - h0) * 0.04f, 1e-4f);
  EXPECT_FLOAT_EQ(cam->desiredDistance, cam->distance);
  EXPECT_FLOAT_EQ(cam->oldDistance, cam->distance);
}

TEST_F(TPCameraTest, AStepAgainstAWallCastsEightRaysAndAllocatesNothing) {
  steps(50);
  wall(-1.0f);
  steps(5);  // the wall is in the world and the camera in its blocked rhythm
  long worst = 0;
  for (int i = 0; i < 100; ++i) {
    const long before = cm::alloc::AllocationCount();
    cam->CameraMovement();
    worst = std::max(worst, cm::alloc::AllocationCount() - before);
    EXPECT_LE(cam->lastStepCost().rayCasts, 8);
    EXPECT_LE(cam->lastStepCost().nearPlaneComputations, 2);
  }
  EXPECT_EQ(worst, 0);
}

TEST_F(TPCameraTest, FollowsAnotherTargetFromTheNextStepWithoutResettingItself) {
  steps(100);
  SceneObject& other = engine.createObject("Other");
  other.setPosition({10, 0, 0});
  const float yaw = cam->mouseX, dist = cam->distance;
  const glm::vec3 from = cam->currentTargetPos;
  cam->SetTarget(&other);
  steps(1);
  EXPECT_EQ(cam->mouseX, yaw);
  EXPECT_NEAR(cam->distance, dist + (1.5f - dist) * 0.04f, 1e-4f);  // easing on as before
  // It glides: one step covers the follow rate's share of the way (10 × 0.02), no more.
  const float covered = glm::length(cam->currentTargetPos - from);
  EXPECT_GT(covered, 0.5f);
  EXPECT_LT(covered, 3.0f);
  steps(200);
  EXPECT_NEAR(cam->currentTargetPos.x, 10.0f, 1e-2f);
}

TEST_F(TPCameraTest, TheCharacterFramesItsStancesAndHandsTheCameraToItsBodyWhileDown) {
  for (const char* name : {"Aim", "Crouch", "CrouchAim"})
    cam->CameraStateList.tpCameraStates.emplace_back(name);
  cam->offSetPlayerPivot = 0.4f;
  player->addComponent<CapsuleCollider>();
  player->addComponent<Rigidbody>().useGravity = false;
  auto& controller = player->addComponent<ThirdPersonController>();
  steps(2);
  engine.input().holdKey("Q", true);
  steps(1);
  EXPECT_EQ(cam->currentStateName, "Aim");
  engine.input().pressKey("C");
  steps(1);
  EXPECT_EQ(cam->currentStateName, "CrouchAim");
  engine.input().setAxis("Mouse X", 1.0f);
  const float yaw = cam->mouseX;
  steps(1);
  EXPECT_NEAR(cam->mouseX, yaw + 3.0f, 1e-3f);

  player->sendMessage("ActivateRagdoll");
  EXPECT_EQ(cam->offSetPlayerPivot, 0.0f);
  EXPECT_EQ(cam->target.get(), player);
  controller.RestoreFromRagdoll();
  EXPECT_FLOAT_EQ(cam->offSetPlayerPivot, 0.4f);
}

}  // namespace
}  // namespace cm

// The third-person camera: state choice and blending, look and zoom input, and the camera step.
#include "presentation/TPCamera.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/rotation_math.h"
#include "platform/physics/physics_system.h"
#include "presentation/Extensions.h"

namespace cm {
namespace {

float Lerp(float a, float b, float t) { return a + (b - a) * std::clamp(t, 0.0f, 1.0f); }

}  // namespace

void TPCamera::Describe(TypeBuilder<TPCamera>& t) {
  t.field("target", &TPCamera::target)
      .field("xMouseSensitivity", &TPCamera::xMouseSensitivity)
      .field("yMouseSensitivity", &TPCamera::yMouseSensitivity)
      .field("smoothBetweenState", &TPCamera::smoothBetweenState)
      .field("smoothCameraRotation", &TPCamera::smoothCameraRotation)
      .field("scrollSpeed", &TPCamera::scrollSpeed)
      .field("lockCamera", &TPCamera::lockCamera)
      .field("lockTarget", &TPCamera::lockTarget)
      .field("cullingLayer", &TPCamera::cullingLayer)
      .field("index", &TPCamera::index)
      .field("offSetPlayerPivot", &TPCamera::offSetPlayerPivot)
      .field("currentStateName", &TPCamera::currentStateName)
      .field("currentState", &TPCamera::currentState)
      .field("CameraStateList", &TPCamera::CameraStateList)
      .field("distance", &TPCamera::distance)
      .operation("Zoom", &TPCamera::Zoom)
      .operation("SetTarget", &TPCamera::SetTarget);
}

TPCamera::TPCamera() { wantTicks(TickFixedUpdate); }

TPCamera* TPCamera::instance() {
  if (TPCamera* cached = _instance.get(); cached && !cached->destroyed()) return cached;
  Engine* engine = Engine::Current();
  _instance = engine ? engine->findObjectOfType<TPCamera>() : nullptr;
  return _instance.get();
}

const TPCameraState* TPCamera::lerpState() const {
  const auto& states = CameraStateList.tpCameraStates;
  if (lerpIndex_ < 0 || lerpIndex_ >= static_cast<int>(states.size())) return nullptr;
  return &states[static_cast<std::size_t>(lerpIndex_)];
}

void TPCamera::start() { Init(); }

void TPCamera::Init() {
  SceneObject* followed = target.get();
  if (!followed) {
    Log::Write("Please assign the Player");
    return;
  }
  Camera* own = object().getComponent<Camera>();
  _camera = own ? own : &object().addComponent<Camera>();
  physics_ = &PhysicsSystem::Of(engine());
  currentTargetPos = followed->position() + glm::vec3(0.0f, offSetPlayerPivot, 0.0f);
  SceneObject& pivot = engine().createObject("targetLookAt");
  pivot.setPosition(followed->position());
  pivot.setRotation(followed->rotation());
  targetLookAt = &pivot;
  ChangeState("Normal", false);
  currentZoom = currentState->defaultDistance;
  const glm::vec3 euler = EulerAngles(followed->rotation());
  mouseY = euler.x;
  mouseX = euler.y;
}

void TPCamera::ChangeState(const std::string& stateName, bool hasSmooth) {
  if (currentState && currentState->Name == stateName) return;
  const auto& states = CameraStateList.tpCameraStates;
  int chosen = -1;
  for (std::size_t i = 0; i < states.size(); ++i) {
    if (states[i].Name == stateName) {
      chosen = static_cast<int>(i);
      break;
    }
  }
  if (chosen < 0 && !states.empty()) chosen = 0;
  if (chosen >= 0) {
    const TPCameraState& found = states[static_cast<std::size_t>(chosen)];
    currentStateName = found.Name;
    lerpIndex_ = chosen;
    if (!hasSmooth) {
      if (!currentState) currentState.emplace();
      Extensions::CopyState(*currentState, found);
    }
  }
  if (!currentState) {
    currentState.emplace("Null");
    currentStateName = "Null";
  }
  index = chosen;
  // An empty list leaves nothing to choose; the working state then frames on its own values.
  const TPCameraState* zoomFrom = lerpState();
  currentZoom = (zoomFrom ? *zoomFrom : *currentState).defaultDistance;
}

void TPCamera::RotateCamera(float x, float y) {
  if (!currentState) return;
  const TPCameraState& state = *currentState;
  if (state.cameraMode == TPCameraMode::FixedAngle) {
    mouseX = state.fixedAngle.x;
    mouseY = -state.fixedAngle.y;
    return;
  }
  mouseY -= yMouseSensitivity * y;
  mouseX += xMouseSensitivity * x;
  if (lockCamera) {
    if (SceneObject* followed = target.get()) {
      const glm::vec3 euler = EulerAngles(followed->root().localRotation());
      mouseY = euler.x;
      mouseX = euler.y;
    }
    return;
  }
  mouseY = Extensions::ClampAngle(mouseY, state.yMinLimit, state.yMaxLimit);
  mouseX = Extensions::ClampAngle(mouseX, state.xMinLimit, state.xMaxLimit);
}

void TPCamera::Zoom(float scroolValue) { currentZoom -= scrollSpeed * scroolValue; }

void TPCamera::SetTarget(SceneObject* newTarget) { target = newTarget; }

bool TPCamera::CullingRayCast(glm::vec3 from, const ClipPlanePoints& points, float maxLength,
                              std::uint32_t mask) {
  cost_.rayCasts += 4;
  return Extensions::CullingRayCast(*physics_, from, points, maxLength, mask, desiredDistance);
}

void TPCamera::fixedUpdate() {
  if (targetLookAt.get()) CameraMovement();
}

void TPCamera::CameraMovement() {
  cost_ = {};
  SceneObject* followed = target.get();
  SceneObject* pivot = targetLookAt.get();
  Camera* cam = _camera.get();
  if (!followed || !pivot || !cam || !currentState || !physics_) return;
  const float dt = engine().time().fixedDeltaTime;
  TPCameraState& state = *currentState;
  // Without a chosen entry (empty list) the working state is its own blend target.
  const TPCameraState* chosen = lerpState();
  const TPCameraState& goal = chosen ? *chosen : state;

  // 2. Blend toward the chosen state.
  if (chosen) Extensions::Slerp(state, goal, smoothBetweenState);

  // 3. Direction from pivot to camera, from the pivot's axes before this step turns it.
  const glm::vec3 pivotForward = pivot->forward();
  const glm::vec3 pivotRight = pivot->right();
  glm::vec3 direction = state.forward * pivotForward + state.right * pivotRight;
  if (const float length = glm::length(direction); length > 1e-6f) direction /= length;

  // 4 to 7. Follow points.
  const glm::vec3 followPoint = followed->position() + glm::vec3(0.0f, offSetPlayerPivot, 0.0f);
  currentTargetPos = SlerpVector(currentTargetPos, followPoint, state.smoothFollow * dt);
  cPos = currentTargetPos + glm::vec3(0.0f, targetHeight, 0.0f);
  oldTargetPos = followPoint + glm::vec3(0.0f, state.height, 0.0f);

  // 8. Near rectangles where the camera is and where it would be unobstructed.
  const ClipPlanePoints here = Extensions::NearClipPlanePoints(*cam, object().position());
  const ClipPlanePoints unobstructed = Extensions::NearClipPlanePoints(*cam, oldCameraPos);
  cost_.nearPlaneComputations = 2;

  const auto mask = static_cast<std::uint32_t>(cullingLayer);
  // 9. Something between the pivot and the camera: pull in to the nearest hit.
  if (CullingRayCast(cPos, here, distance + 0.2f, mask)) distance = desiredDistance;

  // 10. Would the unobstructed camera be blocked? Then sink the pivot; else ease out again.
  if (CullingRayCast(oldTargetPos, unobstructed, oldDistance + 0.2f, mask)) {
    const float span = distance - state.cullingMinDist;
    const float t =
        span > 0.0f ? std::clamp((distance - 0.2f - state.cullingMinDist) / span, 0.0f, 1.0f) : 0.0f;
    targetHeight = Lerp(state.cullingHeight, targetHeight, t);
    cPos = currentTargetPos + glm::vec3(0.0f, targetHeight, 0.0f);
  } else {
    if (state.useZoom) {
      currentZoom = std::clamp(currentZoom, goal.minDistance, std::max(goal.minDistance, goal.maxDistance));
      distance = Lerp(distance, currentZoom, 2.0f * dt);
    } else {
      distance = Lerp(distance, state.defaultDistance, 2.0f * dt);
      currentZoom = distance;
    }
    desiredDistance = oldDistance = distance;
    targetHeight = Lerp(targetHeight, state.height, 2.0f * dt);
  }

  // 11 to 13. Over the shoulder: the look point sits beside the pivot at the camera's sideways offset.
  const glm::vec3 lookPoint = cPos + pivotRight * glm::dot(direction * distance, pivotRight);
  const glm::vec3 cameraPosition = cPos + direction * distance;
  object().setPosition(cameraPosition);
  oldCameraPos = oldTargetPos + direction * oldDistance;

  // 14. Face the locked object (one unit above its origin) or look along the pivot.
  if (SceneObject* locked = lockTarget.get()) {
    const glm::quat aim = LookRotation(locked->position() - cameraPosition + glm::vec3(0.0f, 1.0f, 0.0f));
    object().setRotation(SlerpRotation(object().rotation(), aim, 2.5f * dt));
  } else if (const glm::vec3 view = lookPoint - cameraPosition; glm::dot(view, view) > 1e-12f) {
    object().setRotation(LookRotation(view));
  }

  // 15, 16. The pivot follows and turns toward the requested angles.
  pivot->setPosition(cPos);
  pivot->setRotation(
      SlerpRotation(pivot->rotation(), FromEuler({mouseY, mouseX, 0.0f}), smoothCameraRotation * dt * 15.0f));
}

}  // namespace cm

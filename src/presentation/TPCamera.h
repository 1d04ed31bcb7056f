// The main camera behind the player on foot: orbits a pivot that trails the player, framed by named states
// that blend into one another, pulled in and lowered when scenery blocks the view.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <glm/vec3.hpp>

#include "platform/core/component.h"
#include "platform/core/component_registry.h"
#include "platform/core/layers.h"
#include "platform/core/ref.h"
#include "platform/kits/character/character_camera.h"
#include "platform/media/camera.h"
#include "presentation/ClipPlanePoints.h"
#include "presentation/TPCameraListData.h"
#include "presentation/TPCameraState.h"

namespace cm {

class PhysicsSystem;

class TPCamera : public Component, public CharacterCamera {
 public:
  static void Describe(TypeBuilder<TPCamera>& t);
  TPCamera();

  // The scene's camera: looked up on first use and again once the cached one is gone.
  [[nodiscard]] static TPCamera* instance();
  static inline Ref<TPCamera> _instance;

  // Designer settings and fields that others write.
  Ref<SceneObject> target;
  float xMouseSensitivity = 3.0f;           // degrees of yaw per unit of look input
  float yMouseSensitivity = 3.0f;           // degrees of pitch per unit of look input
  float smoothBetweenState = 0.05f;         // share of the way toward the chosen state per physics step
  float smoothCameraRotation = 12.0f;       // pivot turn rate (× 15 × step length)
  float scrollSpeed = 10.0f;                // zoom distance per unit of zoom input
  bool lockCamera = false;                  // angles follow the target's root instead of the input
  Ref<SceneObject> lockTarget;              // when set, the camera turns to face it
  int cullingLayer = 1 << Layers::Default;  // layer bits whose colliders block the camera
  int index = 0;                            // position of the chosen state in the list
  float offSetPlayerPivot = 0.0f;           // height added to the target's position for the follow point
  std::string currentStateName;
  std::optional<TPCameraState> currentState;  // the working state, blended toward the chosen one
  TPCameraListData CameraStateList;

  // What the camera step keeps between steps; the camera alone writes these.
  Ref<SceneObject> targetLookAt;  // the pivot, created by Init
  glm::vec3 currentTargetPos{0.0f};
  glm::vec3 cPos{0.0f};
  glm::vec3 oldCameraPos{0.0f};
  glm::vec3 oldTargetPos{0.0f};
  Ref<Camera> _camera;
  float distance = 5.0f;
  float mouseY = 0.0f;
  float mouseX = 0.0f;
  float targetHeight = 0.0f;
  float currentZoom = 0.0f;
  float desiredDistance = 0.0f;
  float oldDistance = 0.0f;

  // The entry of the list that currentState blends toward, or null.
  [[nodiscard]] const TPCameraState* lerpState() const;

  void Init();
  void ChangeState(const std::string& stateName, bool hasSmooth) override;
  void RotateCamera(float x, float y) override;
  void Zoom(float scroolValue) override;
  void SetTarget(SceneObject* newTarget) override;
  [[nodiscard]] float pivotOffset() const override { return offSetPlayerPivot; }
  void setPivotOffset(float offset) override { offSetPlayerPivot = offset; }

  // One physics step of following, culling and turning.
  void CameraMovement();
  bool CullingRayCast(glm::vec3 from, const ClipPlanePoints& points, float maxLength, std::uint32_t mask);

  // What the last camera step cost, for the performance checks.
  struct StepCost {
    int rayCasts = 0;
    int nearPlaneComputations = 0;
  };
  [[nodiscard]] StepCost lastStepCost() const { return cost_; }

  void start() override;
  void fixedUpdate() override;

 private:
  int lerpIndex_ = -1;
  PhysicsSystem* physics_ = nullptr;
  StepCost cost_;
};

}  // namespace cm

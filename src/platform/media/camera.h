// Camera component: projection settings on a scene object, the main camera and visibility tests.
#pragma once

#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/component_registry.h"
#include "platform/core/engine_system.h"
#include "platform/core/ref.h"
#include "platform/media/camera_math.h"

namespace cm {

class Engine;

class Camera : public Component {
 public:
  static void Describe(TypeBuilder<Camera>& t);

  float fieldOfView = 60.0f;  // degrees, vertical
  float nearClipPlane = 0.3f;
  float farClipPlane = 1000.0f;
  bool orthographic = false;
  float orthographicSize = 5.0f;  // half the view height; negative mirrors
  float aspect = 0.0f;            // width / height; 0 follows the screen
  // Draws into the named picture instead of the screen; a UI image whose sprite has this name shows it.
  std::string targetTexture;

  // The projection as seen from the object's current pose on the engine's screen.
  [[nodiscard]] CameraView view() const;
  [[nodiscard]] glm::vec3 WorldToScreenPoint(glm::vec3 world) const;
  [[nodiscard]] glm::vec3 ScreenToWorldPoint(glm::vec3 screen) const;
  [[nodiscard]] glm::vec3 WorldToViewportPoint(glm::vec3 world) const;
  [[nodiscard]] Ray ScreenPointToRay(glm::vec2 screen) const;

  // The enabled camera on the first active object tagged "MainCamera", or null.
  [[nodiscard]] static Camera* Main(Engine& engine);
  // Enabled cameras on active objects, in the order they were switched on.
  [[nodiscard]] static std::vector<Camera*> AllCameras(Engine& engine);
  // Whether any enabled camera drawing to the screen holds part of the box (a renderer's world bounds).
  [[nodiscard]] static bool VisibleToAnyCamera(Engine& engine, const Bounds& bounds);

  void onEnable() override;
  void onDisable() override;
};

// The cameras that can see: each joins when it is switched on (its object activated, itself enabled)
// and leaves when switched off or removed, so the despawners' per-frame visibility tests read a short
// list instead of walking the scene.
class CameraList : public EngineSystem {
 public:
  static CameraList& Of(Engine& engine);

  void add(Camera& camera);
  void remove(const Camera& camera);
  void sceneChanged(Engine&) override;
  [[nodiscard]] const std::vector<Ref<Camera>>& cameras() const { return cameras_; }

 private:
  std::vector<Ref<Camera>> cameras_;
};

}  // namespace cm

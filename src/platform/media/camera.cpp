// Camera component: its view from the object's transform, and scene-wide camera lookups.
#include "platform/media/camera.h"

#include "platform/core/engine.h"
#include "platform/core/scene_object.h"

namespace cm {

void Camera::Describe(TypeBuilder<Camera>& t) {
  t.field("fieldOfView", &Camera::fieldOfView)
      .field("nearClipPlane", &Camera::nearClipPlane)
      .field("farClipPlane", &Camera::farClipPlane)
      .field("orthographic", &Camera::orthographic)
      .field("orthographicSize", &Camera::orthographicSize)
      .field("aspect", &Camera::aspect)
      .field("targetTexture", &Camera::targetTexture);
}

CameraView Camera::view() const {
  CameraView v;
  v.position = object().position();
  v.rotation = object().rotation();
  v.fieldOfView = fieldOfView;
  v.nearClip = nearClipPlane;
  v.farClip = farClipPlane;
  v.orthographic = orthographic;
  v.orthographicSize = orthographicSize;
  v.aspect = aspect;
  v.screenSize = glm::vec2(engine().screenSize);
  return v;
}

glm::vec3 Camera::WorldToScreenPoint(glm::vec3 world) const { return cm::WorldToScreenPoint(view(), world); }
glm::vec3 Camera::ScreenToWorldPoint(glm::vec3 screen) const {
  return cm::ScreenToWorldPoint(view(), screen);
}
glm::vec3 Camera::WorldToViewportPoint(glm::vec3 world) const {
  return cm::WorldToViewportPoint(view(), world);
}
Ray Camera::ScreenPointToRay(glm::vec2 screen) const { return cm::ScreenPointToRay(view(), screen); }

Camera* Camera::Main(Engine& engine) {
  for (SceneObject* object : engine.findAllWithTag("MainCamera")) {
    if (Camera* camera = object->getComponent<Camera>(); camera && camera->enabled()) return camera;
  }
  return nullptr;
}

std::vector<Camera*> Camera::AllCameras(Engine& engine) {
  std::vector<Camera*> out;
  for (Camera* camera : engine.findObjectsOfType<Camera>()) {
    if (camera->isActiveAndEnabled()) out.push_back(camera);
  }
  return out;
}

bool Camera::VisibleToAnyCamera(Engine& engine, const Bounds& bounds) {
  // Asked every frame by despawners, so no list of cameras is built.
  return engine.findObjectOfType<Camera>([&](const Camera& camera) {
    // A camera drawing into a picture (the minimap's) is not a view of the world the player looks through.
    return camera.isActiveAndEnabled() && camera.targetTexture.empty() && IsVisible(camera.view(), bounds);
  }) != nullptr;
}

}  // namespace cm

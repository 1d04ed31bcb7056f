// Camera component: its view from the object's transform, and scene-wide camera lookups.
#include "platform/media/camera.h"

#include <algorithm>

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

void Camera::onEnable() { CameraList::Of(engine()).add(*this); }

void Camera::onDisable() { CameraList::Of(engine()).remove(*this); }

Camera* Camera::Main(Engine& engine) {
  // The candidates are the listed cameras that are their object's first; with one, it is the answer,
  // and only with several does creation order decide, which takes a walk of the scene.
  Camera* only = nullptr;
  int candidates = 0;
  for (const Ref<Camera>& ref : CameraList::Of(engine).cameras()) {
    Camera* camera = ref.get();
    if (!camera || !camera->isActiveAndEnabled() || !camera->object().compareTag("MainCamera")) continue;
    if (camera->object().getComponent<Camera>() != camera) continue;
    only = camera;
    ++candidates;
  }
  if (candidates <= 1) return only;
  return engine.findObjectOfType<Camera>([](const Camera& camera) {
    return camera.enabled() && camera.object().compareTag("MainCamera") &&
           camera.object().getComponent<Camera>() == &camera;
  });
}

std::vector<Camera*> Camera::AllCameras(Engine& engine) {
  std::vector<Camera*> out;
  for (const Ref<Camera>& ref : CameraList::Of(engine).cameras())
    if (Camera* camera = ref.get(); camera && camera->isActiveAndEnabled()) out.push_back(camera);
  return out;
}

bool Camera::VisibleToAnyCamera(Engine& engine, const Bounds& bounds) {
  for (const Ref<Camera>& ref : CameraList::Of(engine).cameras())
    if (const Camera* camera = ref.get();
        // A camera drawing into a picture (the minimap's) is not a view of the world the player looks
        // through.
        camera && camera->isActiveAndEnabled() && camera->targetTexture.empty() &&
        IsVisible(camera->view(), bounds))
      return true;
  return false;
}

CameraList& CameraList::Of(Engine& engine) {
  if (auto* list = engine.system<CameraList>()) return *list;
  return engine.addSystem<CameraList>();
}

void CameraList::add(Camera& camera) {
  const Ref<Camera> ref(&camera);
  if (std::find(cameras_.begin(), cameras_.end(), ref) == cameras_.end()) cameras_.push_back(ref);
}

void CameraList::remove(const Camera& camera) {
  std::erase_if(cameras_, [&](const Ref<Camera>& ref) { return ref.get() == &camera || !ref; });
}

void CameraList::sceneChanged(Engine&) {
  // Leaving objects said goodbye through onDisable; this only drops what went without it.
  std::erase_if(cameras_, [](const Ref<Camera>& ref) { return !ref; });
}

}  // namespace cm

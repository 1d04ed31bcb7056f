// The turning minimap's steps: centre on the player, turn with the camera, pin targets to the border.
#include "minimap/MiniMapGTA.h"

#include <algorithm>

#include <glm/geometric.hpp>

#include "platform/core/engine.h"
#include "platform/core/rotation_math.h"
#include "platform/media/camera.h"
#include "platform/ui/ui_mask.h"

namespace cm {
namespace {

RectTransform* RectOf(const Ref<Image>& image) {
  Image* i = image.get();
  return i ? i->object().getComponent<RectTransform>() : nullptr;
}

void SetMask(const Ref<RectTransform>& rect, bool on) {
  if (RectTransform* r = rect.get())
    if (Mask* mask = r->object().getComponent<Mask>()) mask->setEnabled(on);
}

// The icon's pivot in screen pixels, then in the window's own units.
bool InWindow(const RectTransform& icon, const RectTransform& view, glm::vec2& local) {
  return ScreenPointToLocalPoint(view, icon.screenPoint(icon.pivot), local);
}

}  // namespace

void MiniMapGTA::Describe(TypeBuilder<MiniMapGTA>& t) {
  t.field("playerIcon", &MiniMapGTA::playerIcon)
      .field("dummyIcon", &MiniMapGTA::dummyIcon)
      .field("player", &MiniMapGTA::player)
      .field("mainCamera", &MiniMapGTA::mainCamera)
      .field("viewArea", &MiniMapGTA::viewArea)
      .field("maskRect", &MiniMapGTA::maskRect)
      .field("targets", &MiniMapGTA::targets)
      .field("terrainScale", &MiniMapGTA::terrainScale)
      .field("cirularView", &MiniMapGTA::cirularView)
      .field("invertX_Axis", &MiniMapGTA::invertX_Axis)
      .field("invertY_Axis", &MiniMapGTA::invertY_Axis);
}

void MiniMapGTA::awake() { miniMapRect = object().getComponent<RectTransform>(); }

void MiniMapGTA::start() {
  SetMask(viewArea, false);
  SetMask(maskRect, true);
  iX = invertX_Axis ? -1 : 1;
  iY = invertY_Axis ? -1 : 1;
}

glm::vec2 MiniMapGTA::mapSize() const {
  const RectTransform* map = miniMapRect.get();
  return map ? map->rect().size : glm::vec2(0.0f);
}

void MiniMapGTA::update() {
  RectTransform* view = viewArea.get();
  if (!view || !miniMapRect.get()) return;
  if (SceneObject* tracked = player.get())
    if (RectTransform* icon = RectOf(playerIcon)) playerStep(*tracked, *icon, *view);
  RectTransform* probe = RectOf(dummyIcon);
  if (!probe) return;
  for (const targetObjects& target : targets)
    if (target.transform.get()) targetStep(target, *probe, *view);
}

void MiniMapGTA::playerStep(SceneObject& tracked, RectTransform& icon, RectTransform& view) {
  RectTransform& map = *miniMapRect.get();
  minimap::PlaceIcon(icon, tracked, terrainScale, mapSize());
  if (SceneObject* cameraObject = mainCamera.get(); cameraObject && cameraObject->activeInHierarchy()) {
    const Camera* main = Camera::Main(engine());
    const SceneObject& turnWith = main ? main->object() : *cameraObject;
    map.object().setLocalRotation(FromEuler({0.0f, 0.0f, minimap::Yaw(turnWith)}));
  }
  glm::vec2 local;
  if (!InWindow(icon, view, local)) return;
  const glm::vec2 viewSize = view.rect().size;
  // Shift the map by the icon's offset from the window's reference point: the world moves under the player.
  map.anchoredPosition = {
      view.anchoredPosition.x - local.x + map.anchoredPosition.x - 0.5f * viewSize.x * static_cast<float>(iX),
      view.anchoredPosition.y - local.y + map.anchoredPosition.y -
          0.5f * viewSize.y * static_cast<float>(iY)};
}

void MiniMapGTA::targetStep(const targetObjects& target, RectTransform& probe, RectTransform& view) {
  minimap::PlaceIcon(probe, *target.transform.get(), terrainScale, mapSize());
  glm::vec2 local;
  if (!InWindow(probe, view, local)) return;
  const glm::vec2 viewSize = view.rect().size;
  if (cirularView) {
    const float radius = viewSize.x * 0.5f;
    if (glm::length(local) > radius) local = glm::normalize(local) * radius;
  } else {
    local.x = std::clamp(local.x / viewSize.x, -0.5f, 0.5f) * viewSize.x;
    local.y = std::clamp(local.y / viewSize.y, -0.5f, 0.5f) * viewSize.y;
  }
  RectTransform* icon = RectOf(target.icon);
  if (!icon) return;
  icon->anchoredPosition = local;
  icon->object().setRotation(probe.object().rotation());
  // One pool of target icons in the shared HUD serves every mission, hidden until a mission gives one a
  // target; a target the mission keeps hidden (a level end not yet shown) keeps its icon hidden too.
  const bool shown = target.transform.get()->activeInHierarchy();
  if (icon->object().activeSelf() != shown) icon->object().setActive(shown);
}

}  // namespace cm

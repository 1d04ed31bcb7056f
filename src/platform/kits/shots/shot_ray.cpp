// Casting a shot: the aim ray's first solid hit, and a bullet direction that is always defined.
#include "platform/kits/shots/shot_ray.h"

#include <cmath>

#include <glm/geometric.hpp>

#include "platform/core/engine.h"
#include "platform/media/camera.h"
#include "platform/physics/physics_system.h"

namespace cm {
namespace {

constexpr float shortestAim = 1e-6f;  // a ray direction shorter than this points nowhere
// A muzzle this close to where the shot lands (a millimetre) has no way toward it worth trusting.
constexpr float sameSpot = 1e-3f;

bool Finite(glm::vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// The unit way along v, or none when v is shorter than `shortest` or not a number.
bool UnitOf(glm::vec3 v, glm::vec3& out, float shortest = shortestAim) {
  if (!Finite(v)) return false;
  const float length = glm::length(v);
  if (!(length > shortest) || !std::isfinite(length)) return false;
  out = v / length;
  return true;
}

}  // namespace

ShotRay::ShotRay(glm::vec3 origin, glm::vec3 direction) : origin_(origin), direction_(0.0f, 0.0f, 1.0f) {
  glm::vec3 unit;
  if (UnitOf(direction, unit)) direction_ = unit;
}

ShotRay ShotRay::Toward(glm::vec3 muzzle, glm::vec3 aimPoint, glm::vec3 fallback) {
  glm::vec3 unit;
  return UnitOf(aimPoint - muzzle, unit, sameSpot) ? ShotRay(muzzle, unit) : ShotRay(muzzle, fallback);
}

ShotRay ShotRay::Forward(const SceneObject& object) { return {object.position(), object.forward()}; }

ShotRay ShotRay::ScreenCentre(const Camera& camera) {
  const glm::vec2 centre = glm::vec2(camera.engine().screenSize) * 0.5f;
  const Ray ray = camera.ScreenPointToRay(centre);
  return {ray.origin, ray.direction};
}

ShotHit ShotRay::cast(Engine& engine) const { return cast(engine, origin_); }

std::optional<RaycastHit> ShotRay::closest(Engine& engine, float reach) const {
  const PhysicsSystem& physics = PhysicsSystem::Of(engine);
  if (!shooter) return physics.raycast(origin_, direction_, reach, mask, triggers);
  for (const RaycastHit& hit : physics.raycastAll(origin_, direction_, reach, mask, triggers)) {
    const SceneObject* o = hit.object;
    if (o && (o == shooter || o->isChildOf(*shooter))) continue;
    return hit;
  }
  return std::nullopt;
}

ShotHit ShotRay::cast(Engine& engine, glm::vec3 muzzle) const {
  ShotHit shot;
  const float reach = std::isfinite(range) && range > 0.0f ? range : 0.0f;
  shot.landing = origin_ + direction_ * reach;
  if (Finite(origin_) && reach > 0.0f) {
    if (const auto hit = closest(engine, reach)) {
      shot.hit = true;
      shot.collider = hit->collider;
      shot.object = hit->object;
      shot.rigidbody = hit->rigidbody;
      shot.point = hit->point;
      shot.normal = hit->normal;
      shot.distance = hit->distance;
      shot.landing = hit->point;
    }
  }
  if (!UnitOf(shot.landing - muzzle, shot.direction, sameSpot)) shot.direction = direction_;
  return shot;
}

}  // namespace cm

// What a shot reaches: the aim ray cast through the physics world, and the bullet's way from the muzzle.
#pragma once

#include <glm/vec3.hpp>

#include <cstdint>
#include <optional>

#include "platform/physics/physics_system.h"
#include "platform/physics/physics_world.h"

namespace cm {

class Camera;
class Collider;
class Engine;
class Rigidbody;
class SceneObject;

// The pointers are valid for the frame of the cast only; keep a Ref to hold on to what was hit.
struct ShotHit {
  bool hit = false;
  Collider* collider = nullptr;
  SceneObject* object = nullptr;
  Rigidbody* rigidbody = nullptr;
  glm::vec3 point{0.0f};
  glm::vec3 normal{0.0f};
  float distance = 0.0f;    // along the aim ray
  glm::vec3 landing{0.0f};  // the hit point, or the far end of the ray when nothing was hit
  // Unit length, from the muzzle toward landing. Where the two meet (a muzzle pressed against a wall)
  // there is no such way, so it is the aim ray's own direction: never zero, never NaN.
  glm::vec3 direction{0.0f, 0.0f, 1.0f};
};

// A shot's aim: `range` units from its origin against the layers in `mask`, by default every layer but
// "Ignore Raycast". Trigger volumes (level ends, vehicle doors) are passed through unless asked for, as
// a bullet would; a solid wall in the line of fire takes the shot.
class ShotRay {
 public:
  // A direction that is zero or not finite aims along +z, so every ray has a way to go.
  ShotRay(glm::vec3 origin, glm::vec3 direction);
  // From the muzzle at a point; when the point is the muzzle itself, along `fallback`.
  static ShotRay Toward(glm::vec3 muzzle, glm::vec3 aimPoint, glm::vec3 fallback);
  // From the object's position along its forward axis: a muzzle, or a camera looking through the cross.
  static ShotRay Forward(const SceneObject& object);
  // Through the middle of the camera's screen.
  static ShotRay ScreenCentre(const Camera& camera);

  float range = defaultRayLength;
  std::uint32_t mask = defaultRaycastMask;
  TriggerQuery triggers = TriggerQuery::Ignore;
  // The one who shoots: colliders on it or under it are passed through, as a camera behind a character
  // looks through it. Only for the cast it is set for; none by default.
  const SceneObject* shooter = nullptr;

  [[nodiscard]] glm::vec3 origin() const { return origin_; }
  [[nodiscard]] glm::vec3 direction() const { return direction_; }

  // The bullet leaves from the ray's origin.
  [[nodiscard]] ShotHit cast(Engine& engine) const;
  // The bullet leaves from the muzzle, which need not lie on the ray (the camera aims, the gun fires).
  [[nodiscard]] ShotHit cast(Engine& engine, glm::vec3 muzzle) const;

 private:
  [[nodiscard]] std::optional<RaycastHit> closest(Engine& engine, float reach) const;

  glm::vec3 origin_;
  glm::vec3 direction_;
};

}  // namespace cm

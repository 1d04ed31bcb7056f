// The steering carries the player from where it stands to the point and lets go on arrival; starting
// each frame from the trigger's own pose would pin the player beside the trigger for good.
#include "missions/TriggeringPlayer.h"

#include <cstddef>
#include <limits>

#include <fmt/format.h>
#include <glm/geometric.hpp>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/rotation_math.h"
#include "platform/physics/collider.h"

namespace cm {
namespace {

// Steers the player to one of several points, and separately toggles a display as the player
// enters and leaves the trigger. PositionCalled picks the point and sets counter and startMoving;
// update then moves the player one step per frame until it clears startMoving. Both work on the
// player that start looked up once by tag.
constexpr float steerSpeed = 3.0f;   // units per second
constexpr float turnSpeed = 250.0f;  // degrees per second
// |dot| of two unit quaternions this close to 1 is the same facing.
constexpr float arrivedCosine = 0.99999f;

}  // namespace

void TriggeringPlayer::Describe(TypeBuilder<TriggeringPlayer>& t) {
  t.field("pointObjects", &TriggeringPlayer::pointObjects)
      .field("startMoving", &TriggeringPlayer::startMoving)
      .field("VehicleDisplay", &TriggeringPlayer::VehicleDisplay)
      .field("stopMoving", &TriggeringPlayer::stopMoving)
      .operation("PositionCalled", &TriggeringPlayer::PositionCalled);
}

void TriggeringPlayer::start() { player = engine().findWithTag("Player"); }

void TriggeringPlayer::update() {
  if (!startMoving) return;
  SceneObject* p = player.get();
  // startMoving is also a designer field, so steering can begin without PositionCalled; counter is
  // then still 0 and the first point is the target. The range check also covers an empty list.
  if (!p || counter < 0 || counter >= static_cast<int>(pointObjects.size())) return;
  SceneObject* point = pointObjects[static_cast<std::size_t>(counter)].get();
  if (!point) return;
  const float dt = engine().time().deltaTime;
  // Scaling by the frame time keeps the speed independent of frame rate: a 0.02 s frame allows at
  // most 0.06 units and 5 degrees.
  const glm::vec3 position = MoveTowards(p->position(), point->position(), steerSpeed * dt);
  const glm::quat rotation = RotateTowards(p->rotation(), point->rotation(), turnSpeed * dt);
  p->setPosition(position);
  p->setRotation(rotation);
  if (position == point->position() && glm::dot(rotation, point->rotation()) >= arrivedCosine)
    startMoving = false;
}

void TriggeringPlayer::onTriggerEnter(Collider& other) { Enter(other.object()); }

void TriggeringPlayer::onTriggerExit(Collider& other) { Exit(other.object()); }

void TriggeringPlayer::Enter(SceneObject& other) {
  if (!other.compareTag("Player")) return;
  if (SceneObject* display = VehicleDisplay.get()) display->setActive(true);
}

void TriggeringPlayer::Exit(SceneObject& other) {
  if (!other.compareTag("Player")) return;
  if (SceneObject* display = VehicleDisplay.get()) display->setActive(false);
}

void TriggeringPlayer::PositionCalled() {
  SceneObject* p = player.get();
  if (!p) {
    Log::Write(fmt::format("TriggeringPlayer {}: no object tagged \"Player\"", object().path()));
    return;
  }
  int nearest = -1;
  float best = std::numeric_limits<float>::max();
  for (std::size_t i = 0; i < pointObjects.size(); ++i) {
    SceneObject* point = pointObjects[i].get();
    if (!point) continue;
    const float distance = glm::distance(p->position(), point->position());
    // The strict comparison keeps the earlier point on a tie: distances 4, 2, 2 choose index 1.
    if (distance < best) {
      best = distance;
      nearest = static_cast<int>(i);
    }
  }
  if (nearest < 0) {
    Log::Write(fmt::format("TriggeringPlayer {}: no point to steer to", object().path()));
    return;
  }
  // Reached only with a valid point, so a failed call leaves any steering already under way
  // untouched.
  counter = nearest;
  startMoving = true;
}

}  // namespace cm

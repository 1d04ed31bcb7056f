// The steering starts from this object's own pose each frame, so the player is held on the line from
// here to the point rather than walking freely.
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

constexpr float steerSpeed = 3.0f;   // units per second
constexpr float turnSpeed = 250.0f;  // degrees per second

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
  if (!p || counter < 0 || counter >= static_cast<int>(pointObjects.size())) return;
  SceneObject* point = pointObjects[static_cast<std::size_t>(counter)].get();
  if (!point) return;
  const float dt = engine().time().deltaTime;
  p->setPosition(MoveTowards(object().position(), point->position(), steerSpeed * dt));
  p->setRotation(RotateTowards(object().rotation(), point->rotation(), turnSpeed * dt));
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
    if (distance < best) {
      best = distance;
      nearest = static_cast<int>(i);
    }
  }
  if (nearest < 0) {
    Log::Write(fmt::format("TriggeringPlayer {}: no point to steer to", object().path()));
    return;
  }
  counter = nearest;
  startMoving = true;
}

}  // namespace cm

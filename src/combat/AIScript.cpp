// Close to its waypoint the walker only turns toward the next one: it stands until it first finds itself
// far enough from the point it faces, then keeps walking.
#include "combat/AIScript.h"

#include <glm/geometric.hpp>

#include "platform/core/engine.h"
#include "platform/core/rotation_math.h"
#include "platform/physics/character_controller.h"

namespace cm {
namespace {

constexpr float reachedDistance = 20.0f;  // units: this close counts as at the waypoint
constexpr int walkingSpeed = 10;          // units per second
constexpr float turnRate = 2.0f;          // share of the remaining turn per second

}  // namespace

void AIScript::Describe(TypeBuilder<AIScript>& t) { t.field("waypoints", &AIScript::waypoints); }

AIScript::AIScript() { wantTicks(TickUpdate); }

void AIScript::start() { controller = object().getComponent<CharacterController>(); }

void AIScript::update() {
  if (waypoints.empty()) return;
  if (waypointNo >= static_cast<int>(waypoints.size())) waypointNo = 0;
  currentTarget = waypoints[static_cast<std::size_t>(waypointNo)];
  const SceneObject* target = currentTarget.get();
  if (!target) return;
  const float dt = engine().time().deltaTime;

  const glm::vec3 toTarget = target->position() - object().position();
  if (glm::length(toTarget) > 0.0f)
    object().setRotation(SlerpRotation(object().rotation(), LookRotation(toTarget), turnRate * dt));

  if (glm::length(toTarget) <= reachedDistance)
    waypointNo = (waypointNo + 1) % static_cast<int>(waypoints.size());
  else
    walkSpeed = walkingSpeed;

  moveDirection = object().rotation() * glm::vec3(0.0f, 0.0f, static_cast<float>(walkSpeed) * dt);
  moveDirection.y -= gravity * dt;
  if (CharacterController* body = controller.get()) body->Move(moveDirection);
}

}  // namespace cm

// Navigation agent component: its settings and the crowd agent that walks for it.
#include "platform/navigation/nav_mesh_agent.h"

#include <algorithm>

#include "platform/core/engine.h"
#include "platform/navigation/navigation_system.h"
#include "platform/core/scene_object.h"

namespace cm {

// Each command and query is forwarded to the crowd agent named by id_, which the navigation system
// assigns. onEnable queues the component, and the next frame or the first call through crowd()
// gives it an id; without one, queries return false, zero or the object's own position. The
// setters store the field before telling the crowd, because the system reads the fields again
// through settings() whenever it adds the agent.
void NavMeshAgent::Describe(TypeBuilder<NavMeshAgent>& t) {
  t.field("speed", &NavMeshAgent::speed)
      .field("angularSpeed", &NavMeshAgent::angularSpeed)
      .field("acceleration", &NavMeshAgent::acceleration)
      .field("stoppingDistance", &NavMeshAgent::stoppingDistance)
      .field("radius", &NavMeshAgent::radius)
      .field("height", &NavMeshAgent::height)
      .field("areaMask", &NavMeshAgent::areaMask)
      .field("updatePosition", &NavMeshAgent::updatePosition)
      .field("updateRotation", &NavMeshAgent::updateRotation);
}

// The floors keep sizes positive and rates from going below zero: a radius of -1 becomes 0.01. An
// areaMask of -1 turns into 32 set bits, the same value as allNavAreas.
AgentSettings NavMeshAgent::settings() const {
  AgentSettings s;
  s.radius = std::max(0.01f, radius);
  s.height = std::max(0.01f, height);
  s.speed = std::max(0.0f, speed);
  s.acceleration = std::max(0.0f, acceleration);
  s.stoppingDistance = std::max(0.0f, stoppingDistance);
  s.areaMask = static_cast<std::uint32_t>(areaMask);
  s.updatePosition = updatePosition;
  s.updateRotation = updateRotation;
  return s;
}

// Non-null only when id_ is set, so callers use id_ unchecked. Even a const getter can assign id_
// through the flush, and can set off a whole mesh build if the mesh is out of date.
NavCrowd* NavMeshAgent::crowd() const {
  if (!system_) return nullptr;
  if (!id_) system_->flushPending(engine());
  return id_ ? system_->crowd() : nullptr;
}

void NavMeshAgent::onEnable() {
  system_ = &NavigationSystem::Of(engine());
  system_->attach(*this);
}

void NavMeshAgent::onDisable() {
  if (system_) system_->detach(*this);
}

bool NavMeshAgent::SetDestination(glm::vec3 target) {
  NavCrowd* c = crowd();
  return c && c->setDestination(id_, target);
}

void NavMeshAgent::ResetPath() {
  if (NavCrowd* c = crowd()) c->resetPath(id_);
}

bool NavMeshAgent::Warp(glm::vec3 position) {
  NavCrowd* c = crowd();
  if (!c || !c->warp(id_, position)) return false;
  // Read back from the crowd rather than taken from the argument, so the object stands where its
  // agent does.
  if (updatePosition) object().setPosition(c->position(id_));
  return true;
}

glm::vec3 NavMeshAgent::destination() const {
  NavCrowd* c = crowd();
  return c ? c->destination(id_) : object().position();
}

float NavMeshAgent::remainingDistance() const {
  NavCrowd* c = crowd();
  return c ? c->remainingDistance(id_) : 0.0f;
}

glm::vec3 NavMeshAgent::desiredVelocity() const {
  NavCrowd* c = crowd();
  return c ? c->desiredVelocity(id_) : glm::vec3(0.0f);
}

glm::vec3 NavMeshAgent::velocity() const {
  NavCrowd* c = crowd();
  return c ? c->velocity(id_) : glm::vec3(0.0f);
}

bool NavMeshAgent::pathPending() const {
  NavCrowd* c = crowd();
  return c && c->pathPending(id_);
}

bool NavMeshAgent::hasPath() const {
  NavCrowd* c = crowd();
  return c && c->hasPath(id_);
}

bool NavMeshAgent::isOnNavMesh() const {
  NavCrowd* c = crowd();
  return c && c->isOnNavMesh(id_);
}

glm::vec3 NavMeshAgent::nextPosition() const {
  NavCrowd* c = crowd();
  return c ? c->position(id_) : object().position();
}

void NavMeshAgent::setUpdatePosition(bool update) {
  updatePosition = update;
  if (NavCrowd* c = crowd()) c->setUpdatePosition(id_, update);
}

void NavMeshAgent::setUpdateRotation(bool update) {
  updateRotation = update;
  if (NavCrowd* c = crowd()) c->setUpdateRotation(id_, update);
}

void NavMeshAgent::setStoppingDistance(float distance) {
  stoppingDistance = distance;
  if (NavCrowd* c = crowd()) c->setStoppingDistance(id_, distance);
}

void NavMeshAgent::setSpeed(float unitsPerSecond) {
  speed = unitsPerSecond;
  // Sends the whole settings, so other fields edited directly since the agent joined go along with
  // the speed.
  if (NavCrowd* c = crowd()) c->setSettings(id_, settings());
}

}  // namespace cm

// Navigation agent component: walks its object over the scene's navigation mesh.
#pragma once

#include <glm/vec3.hpp>

#include "platform/core/component.h"
#include "platform/core/component_registry.h"
#include "platform/navigation/nav_crowd.h"

namespace cm {

class NavigationSystem;

class NavMeshAgent : public Component {
 public:
  static void Describe(TypeBuilder<NavMeshAgent>& t);

  // Designer settings, read when the agent joins the mesh; change them with the setters at run time.
  float speed = 3.5f;
  float angularSpeed = 120.0f;  // degrees per second; turning follows the crowd's heading
  float acceleration = 8.0f;
  float stoppingDistance = 0.0f;
  float radius = 0.5f;
  float height = 2.0f;
  int areaMask = -1;  // every area
  bool updatePosition = true;
  bool updateRotation = true;

  // False when no mesh point lies near target, or the agent is not on the mesh.
  bool SetDestination(glm::vec3 target);
  void ResetPath();
  bool Warp(glm::vec3 position);
  [[nodiscard]] glm::vec3 destination() const;
  [[nodiscard]] float remainingDistance() const;
  [[nodiscard]] glm::vec3 desiredVelocity() const;
  [[nodiscard]] glm::vec3 velocity() const;
  [[nodiscard]] bool pathPending() const;
  [[nodiscard]] bool hasPath() const;
  [[nodiscard]] bool isOnNavMesh() const;
  // The simulated position, which the object follows only while updatePosition is set.
  [[nodiscard]] glm::vec3 nextPosition() const;
  void setUpdatePosition(bool update);
  void setUpdateRotation(bool update);
  void setStoppingDistance(float distance);
  void setSpeed(float unitsPerSecond);

  void onEnable() override;
  void onDisable() override;

 private:
  friend class NavigationSystem;
  [[nodiscard]] AgentSettings settings() const;
  [[nodiscard]] NavCrowd* crowd() const;

  NavigationSystem* system_ = nullptr;
  AgentId id_;
};

}  // namespace cm

// A walker that turns toward each of its waypoints in turn and walks at a steady pace.
#pragma once

#include <vector>

#include <glm/vec3.hpp>

#include "platform/core/component.h"
#include "platform/core/component_registry.h"
#include "platform/core/ref.h"

namespace cm {

class CharacterController;

class AIScript : public Component {
 public:
  static void Describe(TypeBuilder<AIScript>& t);
  AIScript();

  std::vector<Ref<SceneObject>> waypoints;  // walked in order, back to the first after the last

  [[nodiscard]] int waypoint() const { return waypointNo; }

  void start() override;
  void update() override;

 private:
  // One slot for every walker; each writes it before reading it.
  static inline Ref<SceneObject> currentTarget;

  int waypointNo = 0;
  int walkSpeed = 0;       // units per second; 0 until first far enough from a waypoint
  float gravity = 100.0f;  // units per second, taken off the vertical move every frame
  glm::vec3 moveDirection{0.0f};
  Ref<CharacterController> controller;
};

}  // namespace cm

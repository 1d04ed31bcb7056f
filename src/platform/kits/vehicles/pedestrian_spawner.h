// The kit's pedestrian spawner: keeps the traffic manager's count of pedestrians up to its limit with
// templates placed on the navigation mesh around the tracked player, each walking on a crowd agent.
#pragma once

#include <glm/vec3.hpp>

#include <optional>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/component_registry.h"
#include "platform/core/fields.h"

namespace cm {

class PedestrianSpawner : public Component {
 public:
  static void Describe(TypeBuilder<PedestrianSpawner>& t);
  PedestrianSpawner();

  // Pedestrians to copy; one that has no NavMeshAgent is given one.
  std::vector<TemplateRef> humanTemplates;
  float spawnInterval = 0.5f;      // seconds between attempts [> 0]
  int spawnsPerAttempt = 2;        // pedestrians added at most per attempt [>= 1]
  float minSpawnDistance = 30.0f;  // units from the player, horizontally: not under its nose [>= 0]
  float maxSpawnDistance = 120.0f;
  float searchDistance = 10.0f;  // units from a drawn point to the mesh point that may stand for it
  float spawnClearance = 2.0f;   // units to the nearest pedestrian this spawner made
  int areaMask = 1;              // mesh areas pedestrians start on; 1 is the ordinary ground

  // One attempt now, whatever the interval.
  void SpawnNow();

  void start() override;
  void update() override;

 private:
  [[nodiscard]] std::optional<glm::vec3> pickPoint(glm::vec3 centre);
  void warnOnce(int reason, const char* text);

  float timer_ = 0.0f;
  int warned_ = 0;  // one bit per reason already logged
  std::vector<Ref<SceneObject>> spawned_;
};

}  // namespace cm

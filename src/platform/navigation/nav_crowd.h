// Navigation agents on a NavMesh, steered together by DetourCrowd.
#pragma once

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/core/id.h"
#include "platform/navigation/nav_mesh.h"

class dtCrowd;

namespace cm {

// Handle to one agent; reads invalid once the agent has been removed, even if its slot is reused.
struct AgentTag;
using AgentId = Id<AgentTag>;

struct AgentSettings {
  float radius = 0.5f;            // world units
  float height = 2.0f;            // world units
  float speed = 3.5f;             // world units per second, top speed
  float acceleration = 8.0f;      // world units per second squared
  float stoppingDistance = 0.0f;  // the agent stops this close to its destination
  std::uint32_t areaMask = allNavAreas;
  bool updatePosition = true;  // the owner follows the agent's position
  bool updateRotation = true;  // the owner turns to the agent's heading
};

class NavCrowd {
 public:
  // The mesh must outlive the crowd.
  explicit NavCrowd(const NavMesh& mesh, int maxAgents = 256, float maxAgentRadius = 2.0f);
  ~NavCrowd();
  NavCrowd(const NavCrowd&) = delete;
  NavCrowd& operator=(const NavCrowd&) = delete;

  // Placed on the mesh near position; an agent with no mesh nearby exists but stays off the mesh.
  // Returns none when the crowd is full.
  AgentId add(glm::vec3 position, const AgentSettings& settings = {});
  void remove(AgentId id);
  [[nodiscard]] bool isValid(AgentId id) const noexcept;
  [[nodiscard]] std::size_t size() const noexcept { return agents_.size(); }

  // A disabled agent leaves the crowd (others stop avoiding it) and forgets its path.
  void setEnabled(AgentId id, bool enabled);
  [[nodiscard]] bool enabled(AgentId id) const;
  [[nodiscard]] bool isOnNavMesh(AgentId id) const;

  // False when no mesh point lies near target; the agent then keeps what it was doing.
  bool setDestination(AgentId id, glm::vec3 target);
  [[nodiscard]] glm::vec3 destination(AgentId id) const;
  void resetPath(AgentId id);
  [[nodiscard]] bool hasPath(AgentId id) const;
  // The path is still being searched; the crowd spreads searches over its updates.
  [[nodiscard]] bool pathPending(AgentId id) const;
  // Along the path's corners to the destination; the straight distance while a search is pending.
  [[nodiscard]] float remainingDistance(AgentId id) const;

  [[nodiscard]] glm::vec3 position(AgentId id) const;
  [[nodiscard]] glm::vec3 velocity(AgentId id) const;
  // Where the steering wants to go this step, avoidance included; zero once arrived.
  [[nodiscard]] glm::vec3 desiredVelocity(AgentId id) const;
  // Facing along the last noticeable velocity.
  [[nodiscard]] glm::quat heading(AgentId id) const;
  // Moves the agent without steering (spawn points, teleports).
  bool warp(AgentId id, glm::vec3 position);

  void setSettings(AgentId id, const AgentSettings& settings);
  [[nodiscard]] AgentSettings settings(AgentId id) const;
  void setStoppingDistance(AgentId id, float distance);
  [[nodiscard]] float stoppingDistance(AgentId id) const;
  void setUpdatePosition(AgentId id, bool update);
  [[nodiscard]] bool updatePosition(AgentId id) const;
  void setUpdateRotation(AgentId id, bool update);
  [[nodiscard]] bool updateRotation(AgentId id) const;

  // Steers and moves every enabled agent by dt seconds.
  void update(float dt);

  // The Detour crowd underneath, for measurements against the raw library.
  [[nodiscard]] dtCrowd& detourCrowd() noexcept { return *crowd_; }

 private:
  struct Agent {
    bool enabled = true;
    int crowdIndex = -1;  // -1 while disabled
    AgentSettings settings;
    glm::vec3 position{0.0f};  // kept while disabled
    glm::vec3 destination{0.0f};
    bool hasDestination = false;
    bool arrived = false;
    float yaw = 0.0f;
  };

  Agent* find(AgentId id);
  const Agent* find(AgentId id) const;
  void join(std::uint32_t slot);
  void leave(Agent& agent);
  int filterFor(std::uint32_t areaMask);
  void applySettings(Agent& agent);
  [[nodiscard]] float pathLength(const Agent& agent) const;

  struct CrowdDeleter {
    void operator()(dtCrowd* crowd) const;
  };
  const NavMesh& mesh_;
  std::unique_ptr<dtCrowd, CrowdDeleter> crowd_;
  SlotMap<AgentTag, Agent> agents_;
  std::vector<std::uint32_t> filterMasks_;  // Detour's filter slots, one per area mask in use
};

}  // namespace cm

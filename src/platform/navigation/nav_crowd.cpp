// Agents on DetourCrowd, with arrival within a stopping distance layered on top.
#include "platform/navigation/nav_crowd.h"

#include <DetourCrowd.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace cm {
namespace {

// DetourCrowd slows an agent down as it closes in, so with no stopping distance it creeps; this close
// counts as there.
constexpr float arrivalSlack = 0.05f;

glm::vec3 ToGlm(const float* p) { return {p[0], p[1], p[2]}; }

float Distance(glm::vec3 a, glm::vec3 b) {
  const glm::vec3 d = a - b;
  return std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
}

// Keeps NaN and infinite coordinates out of Detour's searches.
bool Finite(glm::vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Covers the states between a move request and its answer; a failed or absent target does not
// count as pending.
bool Pending(const dtCrowdAgent& agent) {
  return agent.targetState == DT_CROWDAGENT_TARGET_REQUESTING ||
         agent.targetState == DT_CROWDAGENT_TARGET_WAITING_FOR_QUEUE ||
         agent.targetState == DT_CROWDAGENT_TARGET_WAITING_FOR_PATH;
}

}  // namespace

// Memory from dtAllocCrowd has to go back through dtFreeCrowd, not delete.
void NavCrowd::CrowdDeleter::operator()(dtCrowd* crowd) const { dtFreeCrowd(crowd); }

NavCrowd::NavCrowd(const NavMesh& mesh, int maxAgents, float maxAgentRadius)
    : mesh_(mesh), crowd_(dtAllocCrowd()) {
  // Written as !(x > 0) so that a NaN radius is refused as well. If this throws, crowd_ is already
  // built and frees itself.
  if (!crowd_ || maxAgents < 1 || !(maxAgentRadius > 0.0f) ||
      !crowd_->init(maxAgents, maxAgentRadius, &mesh_.detour())) {
    throw std::runtime_error("navigation crowd: set-up failed");
  }
  // Index i here describes Detour's filter i, so the list has to start with an entry for filter 0.
  filterMasks_.push_back(allNavAreas & 0xffffu);  // Detour's filter 0 lets every area through
}

NavCrowd::~NavCrowd() = default;

NavCrowd::Agent* NavCrowd::find(AgentId id) { return agents_.find(id); }

const NavCrowd::Agent* NavCrowd::find(AgentId id) const { return const_cast<NavCrowd*>(this)->find(id); }

bool NavCrowd::isValid(AgentId id) const noexcept { return find(id) != nullptr; }

// Finds or creates the Detour filter for a mask. Detour's flags are 16 bits wide, so 0x10003 and
// 0x3 share one filter.
int NavCrowd::filterFor(std::uint32_t areaMask) {
  const std::uint32_t flags = areaMask & 0xffffu;
  for (std::size_t i = 0; i < filterMasks_.size(); ++i) {
    if (filterMasks_[i] == flags) return static_cast<int>(i);
  }
  // Once Detour's filters are used up, further masks share filter 0. Entries are not released when
  // agents leave.
  if (filterMasks_.size() >= DT_CROWD_MAX_QUERY_FILTER_TYPE) return 0;
  const int index = static_cast<int>(filterMasks_.size());
  filterMasks_.push_back(flags);
  crowd_->getEditableFilter(index)->setIncludeFlags(static_cast<unsigned short>(flags));
  return index;
}

void NavCrowd::applySettings(Agent& agent) {
  // Outside the crowd there is nothing to update; join applies the stored settings later.
  if (agent.crowdIndex < 0) return;
  const AgentSettings& s = agent.settings;
  dtCrowdAgentParams params{};
  params.radius = s.radius;
  params.height = s.height;
  params.maxAcceleration = s.acceleration;
  params.maxSpeed = s.speed;
  // Both ranges scale with the agent: a radius of 0.5 looks 6 units around for neighbours and 15
  // ahead for path shortcuts.
  params.collisionQueryRange = s.radius * 12.0f;
  params.pathOptimizationRange = s.radius * 30.0f;
  params.separationWeight = 2.0f;
  params.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO |
                       DT_CROWD_OBSTACLE_AVOIDANCE | DT_CROWD_SEPARATION;
  params.obstacleAvoidanceType = 0;
  params.queryFilterType = static_cast<unsigned char>(filterFor(s.areaMask));
  crowd_->updateAgentParameters(agent.crowdIndex, &params);
}

// Puts a stored agent into the Detour crowd at agent.position. The index stays -1 when the crowd
// has no room, which add checks for.
void NavCrowd::join(std::uint32_t slot) {
  Agent& agent = agents_.at(slot);
  dtCrowdAgentParams params{};
  params.radius = agent.settings.radius;
  params.height = agent.settings.height;
  const float at[3] = {agent.position.x, agent.position.y, agent.position.z};
  agent.crowdIndex = crowd_->addAgent(at, &params);
  applySettings(agent);
  if (agent.crowdIndex >= 0 && agent.hasDestination) {
    // A fresh request, so the target polygon is looked up again from where the agent now is.
    agent.hasDestination = false;
    setDestination(agents_.keyAt(slot), agent.destination);
  }
}

// Takes the agent out of Detour but leaves its destination flags alone: warp relies on them to
// resume the journey, while setEnabled clears them itself.
void NavCrowd::leave(Agent& agent) {
  if (agent.crowdIndex < 0) return;
  // Read before removeAgent, since position() answers from this copy while the index is -1.
  agent.position = ToGlm(crowd_->getAgent(agent.crowdIndex)->npos);
  crowd_->removeAgent(agent.crowdIndex);
  agent.crowdIndex = -1;
}

AgentId NavCrowd::add(glm::vec3 position, const AgentSettings& settings) {
  if (!Finite(position)) return {};
  Agent fresh;
  fresh.settings = settings;
  fresh.position = position;
  const AgentId id = agents_.insert(std::move(fresh));
  // join works by slot, so the agent has to be inserted first and erased again if the crowd turns
  // it away. An agent with no mesh nearby still gets an index and is kept.
  join(id.slot());
  if (agents_.at(id.slot()).crowdIndex < 0) {  // crowd full
    agents_.erase(id);
    return {};
  }
  return id;
}

void NavCrowd::remove(AgentId id) {
  Agent* agent = find(id);
  if (!agent) return;
  // Frees the Detour slot first; erasing the record would lose the index needed for it.
  leave(*agent);
  agents_.erase(id);
}

void NavCrowd::setEnabled(AgentId id, bool enabled) {
  Agent* agent = find(id);
  if (!agent || agent->enabled == enabled) return;
  agent->enabled = enabled;
  if (enabled) {
    join(id.slot());
  } else {
    leave(*agent);
    agent->hasDestination = false;
    agent->arrived = false;
  }
}

// Reports the switch, not whether the agent has a place on the mesh; isOnNavMesh tells that.
bool NavCrowd::enabled(AgentId id) const {
  const Agent* agent = find(id);
  return agent && agent->enabled;
}

bool NavCrowd::isOnNavMesh(AgentId id) const {
  const Agent* agent = find(id);
  // An index alone is not enough, because Detour also keeps agents it could not place. One
  // crossing an off-mesh link is not walking either and reads false.
  return agent && agent->crowdIndex >= 0 &&
         crowd_->getAgent(agent->crowdIndex)->state == DT_CROWDAGENT_STATE_WALKING;
}

bool NavCrowd::setDestination(AgentId id, glm::vec3 target) {
  Agent* agent = find(id);
  if (!agent || agent->crowdIndex < 0 || !Finite(target) || !isOnNavMesh(id)) return false;
  const dtQueryFilter* filter = crowd_->getFilter(filterFor(agent->settings.areaMask));
  const float at[3] = {target.x, target.y, target.z};
  dtPolyRef ref = 0;
  float nearest[3];
  // The search can succeed and still find no polygon, so ref is checked too. The agent's own
  // fields change only after the request is accepted, which keeps the old destination on failure.
  if (dtStatusFailed(crowd_->getNavMeshQuery()->findNearestPoly(at, crowd_->getQueryHalfExtents(), filter,
                                                                &ref, nearest)) ||
      ref == 0 || !crowd_->requestMoveTarget(agent->crowdIndex, ref, nearest)) {
    return false;
  }
  // Stores the point snapped to the mesh, so destination() may differ from the target asked for.
  agent->destination = ToGlm(nearest);
  agent->hasDestination = true;
  agent->arrived = false;
  return true;
}

glm::vec3 NavCrowd::destination(AgentId id) const {
  const Agent* agent = find(id);
  // The destination is still reported after arrival, until resetPath or disabling clears it.
  return agent && agent->hasDestination ? agent->destination : position(id);
}

void NavCrowd::resetPath(AgentId id) {
  Agent* agent = find(id);
  if (!agent) return;
  agent->hasDestination = false;
  agent->arrived = false;
  if (agent->crowdIndex >= 0) crowd_->resetMoveTarget(agent->crowdIndex);
}

bool NavCrowd::hasPath(AgentId id) const {
  const Agent* agent = find(id);
  // Stays true after arrival, since hasDestination is kept and an arrived agent is not pending.
  return agent && agent->hasDestination && !pathPending(id);
}

bool NavCrowd::pathPending(AgentId id) const {
  const Agent* agent = find(id);
  return agent && agent->crowdIndex >= 0 && agent->hasDestination && !agent->arrived &&
         Pending(*crowd_->getAgent(agent->crowdIndex));
}

// Needs an agent that is in the crowd; remainingDistance checks that beforehand.
float NavCrowd::pathLength(const Agent& agent) const {
  const dtCrowdAgent& a = *crowd_->getAgent(agent.crowdIndex);
  if (agent.arrived || Pending(a) || a.targetState != DT_CROWDAGENT_TARGET_VALID) {
    return Distance(ToGlm(a.npos), agent.destination);
  }
  // The crowd keeps only the next few corners; past them the rest is counted as a straight line, which
  // never overstates the distance.
  const glm::vec3 target = ToGlm(a.corridor.getTarget());
  glm::vec3 from = ToGlm(a.npos);
  float length = 0.0f;
  for (int i = 0; i < a.ncorners; ++i) {
    const glm::vec3 corner = ToGlm(&a.cornerVerts[i * 3]);
    length += Distance(from, corner);
    from = corner;
  }
  // When the corners already reach the target this last leg is 0. From (0, 0, 0) by corners (3, 0,
  // 0) and (3, 0, 4) to a target at the latter the length is 3 + 4 + 0 = 7, where the straight
  // line is 5.
  return length + Distance(from, target);
}

float NavCrowd::remainingDistance(AgentId id) const {
  const Agent* agent = find(id);
  if (!agent || !agent->hasDestination) return 0.0f;
  // Infinity keeps an agent outside the crowd from passing for one that is close to its goal.
  if (agent->crowdIndex < 0) return std::numeric_limits<float>::infinity();
  return pathLength(*agent);
}

glm::vec3 NavCrowd::position(AgentId id) const {
  const Agent* agent = find(id);
  if (!agent) return glm::vec3(0.0f);
  return agent->crowdIndex >= 0 ? ToGlm(crowd_->getAgent(agent->crowdIndex)->npos) : agent->position;
}

glm::vec3 NavCrowd::velocity(AgentId id) const {
  const Agent* agent = find(id);
  return agent && agent->crowdIndex >= 0 ? ToGlm(crowd_->getAgent(agent->crowdIndex)->vel) : glm::vec3(0.0f);
}

glm::vec3 NavCrowd::desiredVelocity(AgentId id) const {
  const Agent* agent = find(id);
  if (!agent || agent->crowdIndex < 0 || agent->arrived) return glm::vec3(0.0f);
  // nvel is the velocity after obstacle avoidance; dvel is the wish before it.
  return ToGlm(crowd_->getAgent(agent->crowdIndex)->nvel);
}

glm::quat NavCrowd::heading(AgentId id) const {
  const Agent* agent = find(id);
  // Yaw 0 faces +z and a quarter turn faces +x, matching the atan2(x, z) in update. An unknown id
  // gives no rotation.
  return glm::angleAxis(agent ? agent->yaw : 0.0f, glm::vec3(0.0f, 1.0f, 0.0f));
}

// Leaves and rejoins the crowd so that Detour starts with a new corridor at the new place. A kept
// destination is requested again by join, even one already reached, so call resetPath to make the
// agent stay. False can also mean that it moved but landed off the mesh.
bool NavCrowd::warp(AgentId id, glm::vec3 position) {
  Agent* agent = find(id);
  if (!agent || !Finite(position)) return false;
  if (agent->crowdIndex < 0) {
    agent->position = position;
    return true;
  }
  leave(*agent);
  // Has to follow leave, which overwrites the position with the old one.
  agent->position = position;
  join(id.slot());
  return isOnNavMesh(id);
}

void NavCrowd::setSettings(AgentId id, const AgentSettings& settings) {
  Agent* agent = find(id);
  if (!agent) return;
  agent->settings = settings;
  applySettings(*agent);
}

AgentSettings NavCrowd::settings(AgentId id) const {
  const Agent* agent = find(id);
  return agent ? agent->settings : AgentSettings{};
}

void NavCrowd::setStoppingDistance(AgentId id, float distance) {
  // Negative and NaN distances become 0. Detour is not told, because update does the stopping
  // itself.
  if (Agent* agent = find(id)) agent->settings.stoppingDistance = std::max(0.0f, distance);
}

float NavCrowd::stoppingDistance(AgentId id) const {
  const Agent* agent = find(id);
  return agent ? agent->settings.stoppingDistance : 0.0f;
}

void NavCrowd::setUpdatePosition(AgentId id, bool update) {
  // Stored for the owner to read; the crowd moves its agent either way.
  if (Agent* agent = find(id)) agent->settings.updatePosition = update;
}

bool NavCrowd::updatePosition(AgentId id) const {
  const Agent* agent = find(id);
  return agent && agent->settings.updatePosition;
}

void NavCrowd::setUpdateRotation(AgentId id, bool update) {
  if (Agent* agent = find(id)) agent->settings.updateRotation = update;
}

bool NavCrowd::updateRotation(AgentId id) const {
  const Agent* agent = find(id);
  return agent && agent->settings.updateRotation;
}

void NavCrowd::update(float dt) {
  // Refuses zero, negative, NaN and infinite steps before they reach the simulation.
  if (!(dt > 0.0f) || !std::isfinite(dt)) return;
  // Detour moves everyone first, so the arrival test below sees this step's positions.
  crowd_->update(dt, nullptr);
  for (std::uint32_t slot = 0; slot < agents_.slotCount(); ++slot) {
    Agent& agent = agents_.at(slot);
    if (!agents_.isLive(slot) || agent.crowdIndex < 0) continue;
    dtCrowdAgent& a = *crowd_->getEditableAgent(agent.crowdIndex);
    const glm::vec3 v = ToGlm(a.vel);
    // The limit is on the squared speed, so below 0.1 units per second the last yaw is kept and a
    // nearly still agent does not twitch.
    if (v.x * v.x + v.z * v.z > 0.01f) agent.yaw = std::atan2(v.x, v.z);
    if (!agent.hasDestination || agent.arrived || a.targetState != DT_CROWDAGENT_TARGET_VALID) continue;
    // A stopping distance of 0 still arrives within 0.05, while one of 2 arrives at 2.
    if (pathLength(agent) <= std::max(agent.settings.stoppingDistance, arrivalSlack)) {
      agent.arrived = true;
      // Without dropping the target Detour would steer the agent onwards to the exact point.
      crowd_->resetMoveTarget(agent.crowdIndex);
      // Stop dead rather than coast past the stopping distance.
      for (float* vector : {a.vel, a.nvel, a.dvel}) vector[0] = vector[1] = vector[2] = 0.0f;
    }
  }
}

}  // namespace cm

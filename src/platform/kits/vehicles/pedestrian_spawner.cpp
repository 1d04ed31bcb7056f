// Pedestrians start at a random point of the ring around the player that the mesh has a walkable
// polygon at, out of the main camera's view, and take a crowd agent there.
#include "platform/kits/vehicles/pedestrian_spawner.h"

#include <glm/glm.hpp>
#include <glm/gtc/constants.hpp>
#include <glm/gtc/quaternion.hpp>

#include <algorithm>
#include <cmath>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/scene_object.h"
#include "platform/kits/vehicles/traffic_manager.h"
#include "platform/media/camera.h"
#include "platform/navigation/nav_mesh_agent.h"
#include "platform/navigation/navigation_system.h"
#include "platform/scene/scene_system.h"

namespace cm {
namespace {

// Keeps adding pedestrians around the player until the traffic manager's limit is reached. A
// countdown in update calls SpawnNow, which can also be invoked as an operation; it checks that
// manager, player, templates and mesh are there, then places a small batch. For each one pickPoint
// draws and tests places, and the pedestrian made there joins spawned_, which the next draw reads
// to keep its distance. The running count lives in the manager, not here, so whatever removes a
// pedestrian has to lower it there.
constexpr int triesPerSpawn = 8;
// The box the main camera must not see: a person standing on the point.
constexpr glm::vec3 bodyHalfSize{0.5f, 1.0f, 0.5f};

// Powers of two, so that warned_ can hold one bit for each reason.
enum Reason { NoManager = 1, NoPlayer = 2, NoTemplates = 4, NoMesh = 8 };

// Height is left out, so a point up a slope is measured by its ground distance alone.
float Horizontal(glm::vec3 a, glm::vec3 b) { return glm::length(glm::vec2(a.x - b.x, a.z - b.z)); }

}  // namespace

void PedestrianSpawner::Describe(TypeBuilder<PedestrianSpawner>& t) {
  t.field("humanTemplates", &PedestrianSpawner::humanTemplates)
      .field("spawnInterval", &PedestrianSpawner::spawnInterval)
      .field("spawnsPerAttempt", &PedestrianSpawner::spawnsPerAttempt)
      .field("minSpawnDistance", &PedestrianSpawner::minSpawnDistance)
      .field("maxSpawnDistance", &PedestrianSpawner::maxSpawnDistance)
      .field("searchDistance", &PedestrianSpawner::searchDistance)
      .field("spawnClearance", &PedestrianSpawner::spawnClearance)
      .field("areaMask", &PedestrianSpawner::areaMask)
      .operation("SpawnNow", &PedestrianSpawner::SpawnNow);
}

PedestrianSpawner::PedestrianSpawner() { wantTicks(TickUpdate); }

// With the timer at zero, the first update spawns at once instead of waiting an interval.
void PedestrianSpawner::start() { timer_ = 0.0f; }

void PedestrianSpawner::update() {
  timer_ -= engine().time().deltaTime;
  if (timer_ > 0.0f) return;
  // Set afresh rather than added to, so a long frame leads to one attempt and not to a burst of
  // missed ones.
  timer_ = std::max(spawnInterval, 0.01f);
  SpawnNow();
}

void PedestrianSpawner::warnOnce(int reason, const char* text) {
  // Without this test a missing part would be logged again at every interval.
  if (warned_ & reason) return;
  warned_ |= reason;
  Log::Write(std::string("PedestrianSpawner on ") + object().name() + ": " + text);
}

// Gives the first draw that passes every test, or nothing once the tries are used up. The cheap
// distance test runs before the view test and the walk over spawned_.
std::optional<glm::vec3> PedestrianSpawner::pickPoint(glm::vec3 centre) {
  Engine& e = engine();
  const NavMesh& mesh = NavigationSystem::Of(e).mesh(e);
  Random& random = e.random();
  const float nearest = std::max(0.0f, minSpawnDistance);
  // A maximum below the minimum shrinks the ring to a circle at the minimum instead of giving a
  // reversed range.
  const float farthest = std::max(nearest, maxSpawnDistance);
  const Camera* camera = Camera::Main(e);
  for (int attempt = 0; attempt < triesPerSpawn; ++attempt) {
    // Uniform over the ring's area, not crowded at its inner edge.
    const float angle = random.range(0.0f, glm::two_pi<float>());
    // Drawing the square and taking its root does this. For a ring from 10 to 30 the middle draw
    // is 500, a radius of about 22.4 rather than 20, since the outer part has more area.
    const float radius = std::sqrt(random.range(nearest * nearest, farthest * farthest));
    const glm::vec3 drawn = centre + radius * glm::vec3(std::sin(angle), 0.0f, std::cos(angle));
    const auto point =
        mesh.nearestPoint(drawn, std::max(searchDistance, 0.01f), static_cast<std::uint32_t>(areaMask));
    if (!point) continue;
    // Measured again because the nearest walkable point can lie up to the search distance from the
    // drawn one, and so outside the ring.
    const float away = Horizontal(*point, centre);
    if (away < nearest || away > farthest) continue;
    // The point is at the feet, so the box is raised by its half height and spans from the ground
    // to 2 units up.
    const glm::vec3 middle = *point + glm::vec3(0.0f, bodyHalfSize.y, 0.0f);
    if (camera && IsVisible(camera->view(), Bounds{middle - bodyHalfSize, middle + bodyHalfSize})) continue;
    // Only pedestrians from this spawner are compared; empty handles are passed over.
    const bool crowded = std::any_of(spawned_.begin(), spawned_.end(), [&](const Ref<SceneObject>& ref) {
      const SceneObject* other = ref.get();
      return other && glm::length(other->position() - *point) < spawnClearance;
    });
    if (!crowded) return point;
  }
  return std::nullopt;
}

void PedestrianSpawner::SpawnNow() {
  TrafficManager* manager = TrafficManager::manager.get();
  if (!manager) {
    warnOnce(NoManager, "no traffic manager in the scene; no pedestrians");
    return;
  }
  // Being full is a normal state, so it returns without a warning.
  if (manager->currentHumans >= manager->maxHumans) return;
  // Looked up by tag only while the manager has no player, and stored there for later calls.
  if (!manager->player) manager->player = engine().findWithTag("Player");
  const SceneObject* player = manager->player.get();
  if (!player) {
    warnOnce(NoPlayer, "the traffic manager tracks no player; no pedestrians");
    return;
  }
  if (humanTemplates.empty()) {
    warnOnce(NoTemplates, "no pedestrian templates");
    return;
  }
  if (NavigationSystem::Of(engine()).mesh(engine()).polygonCount() == 0) {
    warnOnce(NoMesh, "no navigation mesh to walk on; no pedestrians");
    return;
  }
  // Drops handles whose object is gone, so the list that pickPoint walks doesn't grow without end.
  std::erase_if(spawned_, [](const Ref<SceneObject>& ref) { return !ref; });
  Random& random = engine().random();
  // The limit is tested again for each one, because the count rises within the batch. At least one
  // is tried even if the setting is zero or less.
  for (int i = 0; i < std::max(1, spawnsPerAttempt) && manager->currentHumans < manager->maxHumans; ++i) {
    const auto point = pickPoint(player->position());
    // Ends the batch when no place was found; the rest waits for the next attempt.
    if (!point) break;
    const TemplateRef& chosen =
        humanTemplates[static_cast<std::size_t>(random.range(0, static_cast<int>(humanTemplates.size())))];
    const glm::quat facing =
        glm::angleAxis(random.range(0.0f, glm::two_pi<float>()), glm::vec3(0.0f, 1.0f, 0.0f));
    // A pedestrian the despawner removed is parked and comes back here as a fresh copy. One given an
    // agent here no longer matches its template, so it is freed instead.
    SceneObject* made =
        SceneSystem::Of(engine()).instantiatePooled(chosen, *point, facing, SceneSystem::Reuse::AsTemplate);
    // A failed copy uses up its turn in the batch but isn't counted.
    if (!made) continue;
    auto* agent = made->getComponentInChildren<NavMeshAgent>();
    if (!agent) agent = &made->addComponent<NavMeshAgent>();
    // Sets the agent itself on the chosen mesh point, whether it came with the template or was
    // just added.
    agent->Warp(*point);
    // Recorded before the next turn of the loop, so that two of the same batch keep their
    // clearance too.
    spawned_.emplace_back(made);
    ++manager->currentHumans;
  }
}

}  // namespace cm

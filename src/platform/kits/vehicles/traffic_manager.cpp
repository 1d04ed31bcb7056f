// Cars start on a route point in the ring around the player, facing along the route, and drive off with
// their traffic driver; a spawn that would land on something already there waits for the next attempt.
#include "platform/kits/vehicles/traffic_manager.h"

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "platform/core/engine.h"
#include "platform/core/scene_object.h"
#include "platform/kits/vehicles/traffic_driver.h"
#include "platform/kits/vehicles/traffic_route.h"
#include "platform/kits/vehicles/vehicle_camera.h"
#include "platform/kits/vehicles/vehicle_user.h"
#include "platform/media/camera.h"
#include "platform/scene/scene_system.h"

namespace cm {
namespace {

// Tops up the cars and pedestrians around the tracked player and hands the view from the player
// camera to the vehicle camera and back. update runs a countdown and calls SpawnNow, which adds at
// most one of each kind per attempt. spawn draws random route points until one passes the distance
// and clearance tests, so start must have gathered the routes first. Both kinds share spawned_, so
// a car also keeps its clearance from pedestrians.
constexpr int triesPerSpawn = 8;

}  // namespace

void TrafficManager::Describe(TypeBuilder<TrafficManager>& t) {
  t.field("player", &TrafficManager::player)
      .field("currentHumans", &TrafficManager::currentHumans)
      .field("currentVehicles", &TrafficManager::currentVehicles)
      .field("maxHumans", &TrafficManager::maxHumans)
      .field("maxVehicles", &TrafficManager::maxVehicles)
      .field("playerCamera", &TrafficManager::playerCamera)
      .field("playerCameraControl", &TrafficManager::playerCameraControl)
      .field("vehicleCamera", &TrafficManager::vehicleCamera)
      .field("vehicleTemplates", &TrafficManager::vehicleTemplates)
      .field("humanTemplates", &TrafficManager::humanTemplates)
      .field("spawnInterval", &TrafficManager::spawnInterval)
      .field("minSpawnDistance", &TrafficManager::minSpawnDistance)
      .field("maxSpawnDistance", &TrafficManager::maxSpawnDistance)
      .field("spawnClearance", &TrafficManager::spawnClearance)
      .operation("SpawnNow", &TrafficManager::SpawnNow)
      .operation("CameraToPlayer", &TrafficManager::CameraToPlayer)
      .operation("EnterOrLeaveVehicle", &TrafficManager::EnterOrLeaveVehicle);
}

TrafficManager::TrafficManager() { wantTicks(TickUpdate); }

// The first manager to wake takes the shared slot, and a later one leaves it as it is.
void TrafficManager::awake() {
  if (!manager) manager = this;
}

void TrafficManager::onDestroy() {
  // A second manager that goes away must not empty the slot of the one in use.
  if (manager.get() == this) manager.reset();
}

void TrafficManager::start() {
  if (!player) player = engine().findWithTag("Player");
  if (!playerCamera) playerCamera = engine().findWithTag("MainCamera");
  // Routes are gathered once, so one that joins the scene later gets no spawns.
  for (TrafficRoute* route : engine().findObjectsOfType<TrafficRoute>()) routes_.emplace_back(route);
  timer_ = 0.0f;
}

void TrafficManager::update() {
  timer_ -= engine().time().deltaTime;
  if (timer_ > 0.0f) return;
  // Set afresh rather than added to, so a long frame leads to one attempt and not to a burst.
  timer_ = spawnInterval;
  SpawnNow();
}

void TrafficManager::EnterOrLeaveVehicle() {
  if (SceneObject* tracked = player.get())
    if (auto* user = tracked->getComponent<VehicleUser>()) user->EnterVehicle();
}

void TrafficManager::SpawnNow() {
  if (!player) player = engine().findWithTag("Player");
  // Empty references go first, or the list would grow for as long as the scene runs and slow the
  // clearance test.
  std::erase_if(spawned_, [](const Ref<SceneObject>& ref) { return !ref; });
  // At the limit spawn is not called at all, and a failed spawn leaves the count alone, so the
  // next attempt tries again.
  if (currentVehicles < maxVehicles && spawn(vehicleTemplates, false)) ++currentVehicles;
  if (currentHumans < maxHumans && spawn(humanTemplates, true)) ++currentHumans;
}

bool TrafficManager::spawn(const std::vector<TemplateRef>& templates, bool pedestrians) {
  SceneObject* tracked = player.get();
  if (templates.empty() || !tracked || routes_.empty()) return false;
  Random& random = engine().random();
  const glm::vec3 centre = tracked->position();
  for (int attempt = 0; attempt < triesPerSpawn; ++attempt) {
    TrafficRoute* route =
        routes_[static_cast<std::size_t>(random.range(0, static_cast<int>(routes_.size())))].get();
    // Two points are the least that give a direction to face. They also keep index - 1 below in
    // range, as an open route then ends at index 1 or later.
    if (!route || route->pedestrian != pedestrians || route->size() < 2) continue;
    const auto index = static_cast<std::size_t>(random.range(0, static_cast<int>(route->size())));
    const glm::vec3 at = route->point(index);
    // Height counts in this distance, so a point on a bridge far above the player can fall outside
    // the ring.
    const float away = glm::length(at - centre);
    if (away < minSpawnDistance || away > maxSpawnDistance) continue;
    bool clear = true;
    for (const auto& ref : spawned_) {
      if (SceneObject* other = ref.get(); other && glm::length(other->position() - at) < spawnClearance)
        clear = false;
    }
    if (!clear) continue;
    std::size_t next = route->next(index);
    // On an open route of 5 points, index 4 has next 5, so point 3 gives the direction.
    if (next >= route->size()) next = index - 1;  // the end of an open route: face back along it
    glm::vec3 along = route->point(next) - at;
    along.y = 0.0f;
    // Two points straight above each other leave no horizontal direction, and yaw 0 stands in.
    // Otherwise an offset along +x gives 90 degrees.
    const float yaw = glm::length(along) > 0.0f ? std::atan2(along.x, along.z) : 0.0f;
    const glm::quat facing = glm::angleAxis(yaw, glm::vec3(0.0f, 1.0f, 0.0f));
    const TemplateRef& chosen =
        templates[static_cast<std::size_t>(random.range(0, static_cast<int>(templates.size())))];
    // A car the despawner removed is parked and comes back here as a fresh copy.
    SceneObject* made =
        SceneSystem::Of(engine()).instantiatePooled(chosen, at, facing, SceneSystem::Reuse::AsTemplate);
    if (!made) continue;
    if (auto* driver = made->getComponent<TrafficDriver>()) {
      driver->route = route;
      // The car already stands on index, so it heads for the one after. At the end of an open
      // route that would be no valid point, and index is kept.
      driver->waypoint = static_cast<int>(route->next(index) < route->size() ? route->next(index) : index);
    }
    spawned_.emplace_back(made);
    return true;
  }
  return false;
}

void TrafficManager::switchPlayerCamera(bool on) {
  SceneObject* camera = playerCamera.get();
  if (!camera) return;
  if (Camera* view = camera->getComponent<Camera>()) view->setEnabled(on);
  // The steering component is found by its type name, so this code needs no knowledge of the
  // class. More than one match is switched alike.
  for (const auto& component : camera->components()) {
    if (component->typeName() == playerCameraControl) component->setEnabled(on);
  }
}

void TrafficManager::CameraToVehicle(SceneObject& vehicle, const SeatCameraView& view) {
  switchPlayerCamera(false);
  if (VehicleCamera* camera = vehicleCamera.get()) {
    // Settings go in before the camera is enabled, so it doesn't come on with the previous
    // vehicle's distance and views. The root is followed, whichever object of the vehicle was
    // passed.
    camera->Follow(vehicle.root(), view);
    camera->setEnabled(true);
  }
}

void TrafficManager::CameraToPlayer() {
  switchPlayerCamera(true);
  if (VehicleCamera* camera = vehicleCamera.get()) camera->setEnabled(false);
}

}  // namespace cm

// The scene's traffic manager: the player it tracks, the live counts of pedestrians and traffic cars,
// the spawner that keeps both up to their limits around the player, and the switch between the player
// camera and the vehicle camera.
#pragma once

#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/component_registry.h"
#include "platform/core/fields.h"
#include "platform/kits/vehicles/vehicle_seat.h"

namespace cm {

class TrafficRoute;
class VehicleCamera;

class TrafficManager : public Component {
 public:
  static void Describe(TypeBuilder<TrafficManager>& t);
  TrafficManager();

  // The scene's manager, for everything that counts or tracks traffic; empty without one.
  static inline Ref<TrafficManager> manager;

  Ref<SceneObject> player;  // tracked; the object tagged "Player" when left unset
  int currentHumans = 0;    // live pedestrians; whoever removes one lowers it
  int currentVehicles = 0;  // live traffic cars; likewise
  int maxHumans = 0;
  int maxVehicles = 0;
  // The on-foot camera: its Camera and its steering component (by type name) are switched together.
  // Unset, the object tagged "MainCamera".
  Ref<SceneObject> playerCamera;
  std::string playerCameraControl = "TPCamera";
  Ref<VehicleCamera> vehicleCamera;
  std::vector<TemplateRef> vehicleTemplates;  // each carries a TrafficDriver
  std::vector<TemplateRef> humanTemplates;
  float spawnInterval = 0.5f;      // seconds between spawn attempts
  float minSpawnDistance = 40.0f;  // units from the player: not under its nose
  float maxSpawnDistance = 160.0f;
  float spawnClearance = 10.0f;  // units to the nearest car or pedestrian already spawned

  // Between the player camera and the vehicle camera, as the player gets in and out.
  void CameraToVehicle(SceneObject& vehicle, const SeatCameraView& view);
  void CameraToPlayer();
  // The tracked player gets in at the vehicle it stands at, or out of the one it sits in (for buttons).
  void EnterOrLeaveVehicle();
  // One spawn attempt for each kind now, whatever the interval.
  void SpawnNow();

  void awake() override;
  void start() override;
  void update() override;
  void onDestroy() override;

 private:
  bool spawn(const std::vector<TemplateRef>& templates, bool pedestrians);
  void switchPlayerCamera(bool on);

  float timer_ = 0.0f;
  std::vector<Ref<SceneObject>> spawned_;
  std::vector<Ref<TrafficRoute>> routes_;
};

}  // namespace cm

// The chase car is found by tag when the chase starts, so a scene may spawn or swap it before then.
#include "missions/UpdateMapPoints.h"

#include <string_view>

#include "missions/CollisionCar.h"
#include "missions/MissionObjects.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/kits/vehicles/traffic_driver.h"
#include "platform/scene/scene_system.h"

namespace cm {

namespace {
// Switches route markers and starts two chases by showing objects and enabling components. The
// operations are bound by name and independent of each other, except that start hides the police
// cars in one scene so that Level6ActivePoliceCars can reveal them later.
constexpr std::string_view policeScene = "Level6";  // its police cars wait hidden
constexpr const char* chaseObjective = "Follow the Car and Hit it before it Escapes";
}  // namespace

void UpdateMapPoints::Describe(TypeBuilder<UpdateMapPoints>& t) {
  t.field("previousPoint", &UpdateMapPoints::previousPoint)
      .field("nextPoint", &UpdateMapPoints::nextPoint)
      .field("pointActive", &UpdateMapPoints::pointActive)
      .field("level6PoliceCars", &UpdateMapPoints::level6PoliceCars)
      .operation("UpdatePointsOnMap", &UpdateMapPoints::UpdatePointsOnMap)
      .operation("Level5ActiveCar", &UpdateMapPoints::Level5ActiveCar)
      .operation("Level6ActivePoliceCars", &UpdateMapPoints::Level6ActivePoliceCars);
}

void UpdateMapPoints::start() {
  if (SceneSystem::Of(engine()).activeName() == policeScene) SetShown(level6PoliceCars, false);
}

void UpdateMapPoints::UpdatePointsOnMap() {
  SetShown(pointActive, true);
  // Hiding comes before showing the next point, so an object used as both previousPoint and
  // nextPoint ends up shown.
  SetShown(previousPoint, false);
  SetShown(nextPoint, true);
}

void UpdateMapPoints::Level5ActiveCar() {
  SceneObject* car = engine().findWithTag("OpponentCar");
  if (!car) {
    Log::Write("UpdateMapPoints: no object tagged OpponentCar to chase");
    // Leaving here keeps the objective text unchanged when there is nothing to chase.
    return;
  }
  // The driver and the ramming component are each optional; a car without one still gets the
  // other, and the objective.
  if (TrafficDriver* driver = car->getComponent<TrafficDriver>()) driver->setEnabled(true);
  SetLabel(engine().findWithTag("TextShow"), chaseObjective);
  if (CollisionCar* ramming = car->getComponent<CollisionCar>()) ramming->setEnabled(true);
}

void UpdateMapPoints::Level6ActivePoliceCars() { SetShown(level6PoliceCars, true); }

}  // namespace cm

// Pedestrians ("Human") passing count too: the count belongs to the route, not to the target.
#include "combat/RunPoint.h"

#include "combat/MovingOnTerrain.h"
#include "flow/GameManager.h"
#include "platform/core/engine.h"
#include "platform/physics/collider.h"

namespace cm {

void RunPoint::Describe(TypeBuilder<RunPoint>& t) {
  t.field("counterRun", &RunPoint::counterRun).operation("EnterTagged", &RunPoint::EnterTagged);
}

void RunPoint::start() { counter = 0; }

void RunPoint::onTriggerEnter(Collider& other) { Enter(other.object()); }

void RunPoint::EnterTagged(const std::string& tag) {
  if (SceneObject* other = engine().findWithTag(tag)) Enter(*other);
}

void RunPoint::Enter(SceneObject& other) {
  const bool target = other.compareTag("Target");
  if (!target && !other.compareTag("Human")) return;
  // The component is looked for up through the parents, so the tagged collider may be a child of
  // the walker. One without it still counts.
  if (MovingOnTerrain* walker = other.getComponentInParent<MovingOnTerrain>()) walker->runningPoint();
  ++counter;
  // A pedestrian raises the count but cannot end the game. With counterRun 2, a pedestrian and
  // then the target make 2, and GameOver is set.
  if (target && counter == counterRun) GameManager::GameOver = true;
}

}  // namespace cm

// The chain ends at the checkpoint named "EndPoint"; a chain that lacks one runs out with nothing shown.
#include "missions/CheckPoints.h"

#include <cstddef>

#include <fmt/format.h>

#include "missions/CheckPointsCleared.h"
#include "platform/core/log.h"
#include "platform/core/scene_object.h"

namespace cm {

void CheckPoints::Describe(TypeBuilder<CheckPoints>& t) {
  t.field("checkPoints", &CheckPoints::checkPoints)
      .field("checkPointsMap", &CheckPoints::checkPointsMap)
      .operation("UpdateCheckPoint", &CheckPoints::UpdateCheckPoint);
}

void CheckPoints::start() {
  counter = 0;
  if (checkPointsMap.size() != checkPoints.size())
    Log::Write(fmt::format("CheckPoints {}: {} checkpoints but {} map markers", object().path(),
                           checkPoints.size(), checkPointsMap.size()));
  showOnly(counter);
}

void CheckPoints::UpdateCheckPoint() {
  // Stop counting once past the end, so repeated calls cannot walk the index out of range.
  if (counter < static_cast<int>(checkPoints.size())) ++counter;
  if (counter >= static_cast<int>(checkPoints.size())) {
    Log::Write(fmt::format("CheckPoints {}: chain ran out without an \"EndPoint\"", object().path()));
  } else if (SceneObject* next = checkPoints[static_cast<std::size_t>(counter)].get()) {
    if (auto* cleared = next->getComponent<CheckPointsCleared>()) cleared->oneTime = true;
  }
  showOnly(counter);
}

void CheckPoints::showOnly(int active) {
  auto show = [active](const std::vector<Ref<SceneObject>>& list) {
    for (std::size_t i = 0; i < list.size(); ++i)
      if (SceneObject* o = list[i].get()) o->setActive(static_cast<int>(i) == active);
  };
  show(checkPoints);
  show(checkPointsMap);
}

}  // namespace cm

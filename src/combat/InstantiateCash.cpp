// A drop must never fail the death that asks for it: a missing body or model drops nothing, with a log
// line, and the caller goes on with its ragdoll and score.
#include "combat/InstantiateCash.h"

#include <fmt/format.h>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/ui/ui.h"

namespace cm {

namespace {
constexpr glm::vec3 dropLift{0.0f, 2.0f, 0.0f};
}

void InstantiateCash::Describe(TypeBuilder<InstantiateCash>& t) {
  t.field("instantiateCash", &InstantiateCash::instantiateCash)
      .field("cashText", &InstantiateCash::cashText)
      .operation("InstantiateCashModel", &InstantiateCash::InstantiateCashModel);
}

void InstantiateCash::InstantiateCashModel(SceneObject* ragd) {
  if (!ragd) {
    Log::Write("InstantiateCash: no body to drop the cash at");
    return;
  }
  SceneObject* dropped = engine().instantiate(instantiateCash, ragd->position() + dropLift, ragd->rotation());
  if (!dropped) {
    Log::Write("InstantiateCash: no cash model to drop");
    return;
  }
  cash = dropped;
}

void InstantiateCash::update() {
  SceneObject* dropped = cash.get();
  Text* label = cashText.get();
  if (!dropped || !label) return;
  const glm::vec3 p = dropped->position();
  label->text = fmt::format("({:.1f}, {:.1f}, {:.1f})", p.x, p.y, p.z);
}

}  // namespace cm

// The physics step follows the time scale so a slowed shot still simulates smoothly.
#include "presentation/SlowMotion.h"

#include "missions/LastKillTarget.h"
#include "platform/core/engine.h"
#include "platform/core/scene_object.h"

namespace cm::slow_motion {

void Hold(Engine& engine) {
  GameTime& time = engine.time();
  if (time.timeScale > shotTimeScale) time.timeScale = shotTimeScale;
  time.fixedDeltaTime = normalFixedStep * time.timeScale;
}

void Release(Engine& engine) {
  GameTime& time = engine.time();
  time.timeScale = 1.0f;
  time.fixedDeltaTime = normalFixedStep;
}

void HandBack(Engine& engine) {
  if (SceneObject* player = engine.findWithTag("Player"))
    if (auto* target = player->getComponent<LastKillTarget>()) target->ActivateMainCamera();
}

}  // namespace cm::slow_motion

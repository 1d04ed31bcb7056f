// The restart loads build index 0 at the end of the frame, like any scene switch.
#include "flow/ResetScene.h"

#include "platform/physics/collider.h"

#include "platform/core/engine.h"
#include "platform/scene/scene_system.h"

namespace cm {

void ResetScene::Describe(TypeBuilder<ResetScene>&) {}

void ResetScene::onTriggerEnter(Collider& other) { Enter(other.object()); }

void ResetScene::Enter(SceneObject& other) {
  if (other.compareTag("Player")) SceneSystem::Of(engine()).loadScene(0);
}

}  // namespace cm

// Turns a foot's landing into "StepOnTerrain" or "StepOnMesh" with the ground's surface name.
#include "presentation/FootStepTrigger.h"

#include "platform/core/scene_object.h"
#include "platform/media/mesh_renderer.h"
#include "platform/media/terrain.h"
#include "platform/physics/collider.h"
#include "presentation/FootStepHandler.h"

namespace cm {

void FootStepTrigger::Describe(TypeBuilder<FootStepTrigger>& t) { t.field("layer", &FootStepTrigger::layer); }

void FootStepTrigger::onTriggerEnter(Collider& other) { Land(other.object()); }

void FootStepTrigger::Land(SceneObject& ground) {
  // The character's own body.
  if (ground.compareTag("Player")) return;
  SceneObject& character = object().root();
  if (ground.getComponent<Terrain>()) {
    character.sendMessage("StepOnTerrain", {}, /*requireReceiver=*/false);
    return;
  }
  const MeshRenderer* renderer = ground.getComponent<MeshRenderer>();
  if (!renderer || renderer->material.empty()) return;
  // A renderer here has one material, so any index the handler reports names that one.
  const FootStepHandler* handler = ground.getComponent<FootStepHandler>();
  const bool texture = handler && handler->stepHandleType == FootStepHandler::StepHandleType::textureName;
  character.sendMessage("StepOnMesh", Value(texture ? renderer->mainTexture : renderer->material),
                        /*requireReceiver=*/false);
}

}  // namespace cm

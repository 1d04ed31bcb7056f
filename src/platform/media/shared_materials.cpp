// The run's shared material pictures, looked up by material name.
#include "platform/media/shared_materials.h"

#include "platform/core/engine.h"
#include "platform/media/mesh_renderer.h"

namespace cm {

// Holds one main texture per material name for the engine and decides which texture a renderer
// shows. Setting an entry changes the answer for each renderer naming that material without
// touching the renderers themselves.
SharedMaterials& SharedMaterials::Of(Engine& engine) {
  if (auto* system = engine.system<SharedMaterials>()) return *system;
  return engine.addSystem<SharedMaterials>();
}

// An empty texture is stored like any other, so it also overrides a renderer's own.
void SharedMaterials::setMainTexture(std::string_view material, std::string_view texture) {
  auto it = textures_.find(material);
  if (it == textures_.end())
    textures_.emplace(std::string(material), std::string(texture));
  else
    it->second = texture;
}

// The pointer leads into the table, so a later setMainTexture for the same material changes the
// string it points to.
const std::string* SharedMaterials::mainTexture(std::string_view material) const {
  auto it = textures_.find(material);
  return it == textures_.end() ? nullptr : &it->second;
}

const std::string& ShownMainTexture(Engine& engine, const MeshRenderer& renderer) {
  if (!renderer.material.empty())
    if (const SharedMaterials* table = engine.system<SharedMaterials>())
      if (const std::string* shared = table->mainTexture(renderer.material)) return *shared;
  return renderer.mainTexture;
}

}  // namespace cm

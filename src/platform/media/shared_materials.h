// Materials shared by every renderer that names them: a main picture set once shows on all of them.
#pragma once

#include <map>
#include <string>
#include <string_view>

#include "platform/core/engine_system.h"

namespace cm {

class Engine;
class MeshRenderer;

// Lives with the engine, so a look chosen in one scene stays on every model of the material in later
// scenes until the run ends; a new run starts from what each renderer was designed with.
class SharedMaterials : public EngineSystem {
 public:
  // The engine's table, added on first use.
  static SharedMaterials& Of(Engine& engine);

  void setMainTexture(std::string_view material, std::string_view texture);
  // The picture set on that material this run, or null when none was.
  [[nodiscard]] const std::string* mainTexture(std::string_view material) const;

 private:
  std::map<std::string, std::string, std::less<>> textures_;
};

// What the renderer shows: its material's shared picture when one was set, else its own.
[[nodiscard]] const std::string& ShownMainTexture(Engine& engine, const MeshRenderer& renderer);

}  // namespace cm

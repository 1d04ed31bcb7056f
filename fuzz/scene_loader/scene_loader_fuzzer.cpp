// Fuzzes scene files through the registry with every engine and game component, as the game loads them.
#include <cstddef>
#include <cstdint>
#include <string>

#include "flow/ProfileStore.h"
#include "game/components.h"
#include "platform/core/component_registry.h"
#include "platform/core/engine.h"
#include "platform/profile/profile_database.h"
#include "platform/scene/scene_loader.h"
#include "platform/scene/scene_system.h"
#include "platform/setup/engine_components.h"

namespace {

// Beside the game's scenes, so an include of one of them finds the real file.
const std::string sceneFile = std::string(CM_SOURCE_SCENES_DIR) + "/fuzz_input.json";

bool Setup() {
  cm::RegisterEngineComponents(cm::ComponentRegistry::Global());
  cm::RegisterGameComponents(cm::ComponentRegistry::Global());
  cm::ProfileStore::Use(cm::ProfileDatabase::InMemory());
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool ready = Setup();
  (void)ready;
  const std::string text(reinterpret_cast<const char*>(data), size);
  // Small bounds, so the refusals are reached too; the game's own scenes fit them.
  const cm::SceneLimits limits{
      .maxFileBytes = 1u << 18, .maxIncludeDepth = 3, .maxObjectDepth = 16, .maxJsonDepth = 32};
  // Parsed once: the game's larger bounds would take the same text to the same data, and the parse
  // (the includes with it) is most of an input's time.
  cm::SceneData scene;
  try {
    scene = cm::ParseSceneText(text, sceneFile, limits);
  } catch (const cm::SceneFileError&) {
    return 0;  // refused before anything is built: the engine would see the same
  }

  cm::Engine engine(1);
  cm::InstallEngineSystems(engine);
  (void)cm::SceneSystem::Of(engine);  // components that copy templates or switch scenes reach it
  // Built and made live as an additive load does it, from the data parsed above.
  try {
    cm::SceneBuilder builder(engine, engine.registry(), scene.templates, scene.defines);
    (void)builder.build(scene.objects, nullptr);
    builder.checkTemplates();
    builder.commit();
  } catch (const cm::SceneFileError&) {
    return 0;
  }
  // Two frames: the built objects start, then run one update with whatever fields they were given.
  engine.frame(1.0f / 60.0f);
  engine.frame(1.0f / 60.0f);
  return 0;
}

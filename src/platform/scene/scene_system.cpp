// Scene switches and loads: parse and build first, then replace the running scene through the engine.
#include "platform/scene/scene_system.h"

#include <memory>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/scene/scene_loader.h"

namespace cm {
namespace {

std::vector<SceneObject*> AddObjects(Engine& engine, const SceneData& data) {
  SceneBuilder builder(engine, engine.registry(), data.templates, data.defines);
  auto roots = builder.build(data.objects, nullptr);
  builder.checkTemplates();
  builder.commit();
  return roots;
}

}  // namespace

SceneSystem& SceneSystem::Of(Engine& engine) {
  if (auto* system = dynamic_cast<SceneSystem*>(engine.sceneService())) return *system;
  auto owned = std::make_unique<SceneSystem>(engine);
  SceneSystem& system = *owned;
  engine.setSceneService(std::move(owned));
  return system;
}

void SceneSystem::switchScene(int buildIndex) {
  if (buildIndex < 0 || buildIndex >= sceneCount()) {
    Log::Write("Scene with build index " + std::to_string(buildIndex) + " is not in the build list");
    return;
  }
  const SceneEntry entry = buildList()[static_cast<std::size_t>(buildIndex)];
  // Parse and build first: a bad file leaves the running scene as it was.
  SceneData data = ParseSceneFile(entry.file);
  SceneBuilder builder(engine_, engine_.registry(), data.templates, data.defines);
  builder.build(data.objects, nullptr);
  builder.checkTemplates();
  engine_.replaceScene([&] {
    switched(buildIndex);
    Log::Write("Scene \"" + entry.name + "\" loaded (build index " + std::to_string(buildIndex) + ")");
    builder.commit();
  });
}

std::vector<SceneObject*> SceneSystem::loadAdditive(const std::string& file) {
  return AddObjects(engine_, ParseSceneFile(file));
}

std::vector<SceneObject*> SceneSystem::loadAdditiveText(const std::string& text,
                                                        const std::string& fileName) {
  return AddObjects(engine_, ParseSceneText(text, fileName));
}

void SceneSystem::applyPendingSwitch() {
  if (auto next = advance()) switchScene(*next);
}

SceneObject* SceneSystem::instantiate(const TemplateData& data, SceneObject* parent,
                                      const glm::vec3* position, const glm::quat* rotation) {
  try {
    return InstantiateTemplate(engine_, data, parent, position, rotation);
  } catch (const std::exception& e) {
    Log::Write(std::string("Cannot copy template: ") + e.what());
    return nullptr;
  }
}

}  // namespace cm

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
    // The copies went with the old scene.
    pools_.clear();
    lent_.clear();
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

std::size_t SceneSystem::ComponentCount(const SceneObject& root) {
  std::size_t count = root.components().size();
  for (const SceneObject* child : root.children()) count += ComponentCount(*child);
  return count;
}

SceneObject* SceneSystem::instantiatePooled(const TemplateRef& templateRef, const glm::vec3& position,
                                            const glm::quat& rotation) {
  const TemplateData* data = templateRef.data();
  if (!data) return nullptr;
  if (data->object.contains("children")) return instantiate(*data, nullptr, &position, &rotation);
  std::size_t index = 0;
  while (index < pools_.size() && pools_[index].data.get() != data) ++index;
  if (index == pools_.size()) pools_.push_back({templateRef.shared(), {}, 0});
  Pool& pool = pools_[index];
  SceneObject* object = nullptr;
  while (!object && !pool.idle.empty()) {
    object = pool.idle.back().get();  // empty once a scene switch or a direct removal took it
    pool.idle.pop_back();
  }
  if (object) {
    engine_.unpark(*object, position, rotation);
  } else {
    object = instantiate(*data, nullptr, &position, &rotation);
    if (!object) return nullptr;
    if (pool.components == 0) pool.components = ComponentCount(*object);
  }
  lent_.push_back({Ref<SceneObject>(object), index});
  return object;
}

bool SceneSystem::recycle(SceneObject& object) {
  for (std::size_t i = 0; i < lent_.size(); ++i) {
    if (lent_[i].object.get() != &object) continue;
    const std::size_t pool = lent_[i].pool;
    lent_[i] = lent_.back();
    lent_.pop_back();
    if (object.survivesSceneChange() || ComponentCount(object) != pools_[pool].components) return false;
    for (const auto& c : object.components())
      if (c->destroyed()) return false;
    engine_.park(object);
    pools_[pool].idle.emplace_back(&object);
    return true;
  }
  // Copies lent and then removed another way leave stale entries; drop them while here.
  std::erase_if(lent_, [](const Lent& l) { return !l.object; });
  return false;
}

std::size_t SceneSystem::pooledIdle(const TemplateRef& templateRef) const {
  for (const Pool& pool : pools_)
    if (pool.data.get() == templateRef.data()) {
      std::size_t count = 0;
      for (const auto& ref : pool.idle) count += ref ? 1 : 0;
      return count;
    }
  return 0;
}

}  // namespace cm

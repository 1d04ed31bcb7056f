// Scene switches and loads: parse and build first, then replace the running scene through the engine.
#include "platform/scene/scene_system.h"

#include <memory>

#include "platform/core/component.h"
#include "platform/core/component_registry.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/scene/scene_loader.h"

namespace cm {
namespace {

// Puts scene files and template copies into a running engine. A switch or an additive load parses
// the file, builds its objects and tries out its templates before the commit makes anything live,
// so bad data surfaces while the world is still untouched. Pooled copies go round in a circle:
// instantiatePooled hands one out and notes it in lent_, recycle parks it when it is removed, and
// a later request takes it back, reset from the template's JSON if asked. Lent entries name their
// pool by index, so pools_ and lent_ are cleared together when the scene is replaced.
std::vector<SceneObject*> AddObjects(Engine& engine, const SceneData& data) {
  SceneBuilder builder(engine, engine.registry(), data.templates, data.defines);
  auto roots = builder.build(data.objects, nullptr);
  builder.checkTemplates();
  builder.commit();
  return roots;
}

// A missing key and a value that is not a list both give null, which the callers take as an empty
// list. The result points into entry and lives no longer than it.
const Json* Entries(const Json& entry, const char* key) {
  const auto it = entry.find(key);
  return it != entry.end() && it->is_array() ? &*it : nullptr;
}

std::size_t EntryCount(const Json* list) { return list ? list->size() : 0; }

// The copy's objects and components, in order, are those of the template's entries; a copy that lost
// a child (a driver thrown out) or had one removed with it does not.
bool Matches(const Json& entry, const SceneObject& object, bool root) {
  // The root's own flag is not looked at, because recycle asks about a copy that is itself being
  // removed.
  if (!root && object.pendingRemoval()) return false;
  const Json* components = Entries(entry, "components");
  if (object.components().size() != EntryCount(components)) return false;
  for (std::size_t i = 0; i < object.components().size(); ++i) {
    if (object.components()[i]->destroyed()) return false;
    const Json& c = (*components)[i];
    // Types are compared by name, slot by slot, so the same components in another order do not
    // match.
    const auto type = c.find("type");
    if (type == c.end() || !type->is_string() || !object.components()[i]->type() ||
        object.components()[i]->type()->name != type->get_ref<const std::string&>())
      return false;
  }
  const Json* children = Entries(entry, "children");
  if (object.children().size() != EntryCount(children)) return false;
  for (std::size_t i = 0; i < object.children().size(); ++i)
    if (!(*children)[i].is_object() || !Matches((*children)[i], *object.children()[i], false)) return false;
  return true;
}

using CopyIds = std::vector<std::pair<const std::string*, SceneObject*>>;

// Walks the entry and the copy in step without checking counts, so it may run only on a copy for
// which Matches holds. The ids are pointers into the template's JSON, which has to outlive the
// list.
void CollectIds(const Json& entry, SceneObject& object, CopyIds& ids) {
  if (const auto id = entry.find("id"); id != entry.end() && id->is_string())
    ids.emplace_back(&id->get_ref<const std::string&>(), &object);
  if (const Json* children = Entries(entry, "children"))
    for (std::size_t i = 0; i < children->size(); ++i) CollectIds((*children)[i], *object.children()[i], ids);
}

// Handles in the template name its own objects, by id or by path below the root.
class CopyContext final : public LoadContext {
 public:
  CopyContext(const CopyIds& ids, SceneObject& root, const TemplateData& data,
              const ComponentRegistry& registry)
      : ids_(ids), root_(root), data_(data), registry_(registry) {}
  SceneObject* resolveObject(const std::string& id) override {
    // Ids come before paths, and the first object in hierarchy order wins when an id occurs twice.
    for (const auto& [name, object] : ids_)
      if (*name == id) return object;
    if (SceneObject* below = root_.findChild(id)) return below;
    throw FieldError("no object with id or path \"" + id + "\"");
  }
  std::shared_ptr<const TemplateData> resolveTemplate(const std::string& id) override {
    if (data_.set)
      if (auto shared = data_.set->share(id)) return shared;
    throw FieldError("no template with id \"" + id + "\"");
  }
  const ComponentRegistry& registry() const override { return registry_; }

 private:
  const CopyIds& ids_;
  SceneObject& root_;
  const TemplateData& data_;
  const ComponentRegistry& registry_;
};

}  // namespace

SceneSystem& SceneSystem::Of(Engine& engine) {
  if (auto* system = dynamic_cast<SceneSystem*>(engine.sceneService())) return *system;
  auto owned = std::make_unique<SceneSystem>(engine);
  // The reference is taken before the move, which leaves owned empty.
  SceneSystem& system = *owned;
  engine.setSceneService(std::move(owned));
  return system;
}

void SceneSystem::switchScene(int buildIndex) {
  if (buildIndex < 0 || buildIndex >= sceneCount()) {
    Log::Write("Scene with build index " + std::to_string(buildIndex) + " is not in the build list");
    return;
  }
  // A copy, so the name is still there for the log message even if the build list changes during
  // the switch.
  const SceneEntry entry = buildList()[static_cast<std::size_t>(buildIndex)];
  // Parse and build first: a bad file leaves the running scene as it was.
  SceneData data = ParseSceneFile(entry.file);
  SceneBuilder builder(engine_, engine_.registry(), data.templates, data.defines);
  builder.build(data.objects, nullptr);
  builder.checkTemplates();
  // The order inside matters: the pools are emptied and the active scene is set before commit runs
  // awake and onEnable, so new objects see the new scene's name, and copies they request there go
  // into fresh pools.
  engine_.replaceScene([&] {
    // The copies went with the old scene.
    pools_.clear();
    lent_.clear();
    switched(buildIndex);
    Log::Write("Scene \"" + entry.name + "\" loaded (build index " + std::to_string(buildIndex) + ")");
    builder.commit();
  });
}

// The pools, the build list and the active scene stay as they are; errors in the file go on to the
// caller.
std::vector<SceneObject*> SceneSystem::loadAdditive(const std::string& file) {
  return AddObjects(engine_, ParseSceneFile(file));
}

std::vector<SceneObject*> SceneSystem::loadAdditiveText(const std::string& text,
                                                        const std::string& fileName) {
  return AddObjects(engine_, ParseSceneText(text, fileName));
}

void SceneSystem::applyPendingSwitch() {
  if (auto next = advance(engine_.time().unscaledDeltaTime)) switchScene(*next);
}

// Errors from the build end here as a log line and a null result, so callers have to check for
// null.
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

// Decides whether copies of this template can be reset and, if so, records what refresh needs for
// the fields its entries do not mention. The values come from a newly created component of each
// type, not from the copy, whose fields may have changed since it went live.
void SceneSystem::learnDefaults(Pool& pool, const SceneObject& copy) {
  pool.refreshable = Matches(pool.data->object, copy, true);
  if (!pool.refreshable) return;
  // A lambda cannot name itself, so it receives itself as the last argument to descend into
  // children.
  const auto visit = [&](const Json& entry, const SceneObject& object, const auto& self) -> void {
    const Json* components = Entries(entry, "components");
    for (std::size_t i = 0; i < object.components().size(); ++i) {
      const ComponentType& type = *object.components()[i]->type();
      const std::unique_ptr<Component> fresh = type.create();
      Json defaults = Json::object();
      for (const FieldInfo& field : type.fields)
        if (!(*components)[i].contains(field.name)) defaults[field.name] = field.write(fresh.get());
      // One element per component, even when it is empty, because refresh finds its place by
      // counting. If a type has the fields speed and color and the entry sets speed, the element
      // holds color alone.
      pool.defaults.push_back(std::move(defaults));
    }
    if (const Json* children = Entries(entry, "children"))
      for (std::size_t i = 0; i < children->size(); ++i) self((*children)[i], *object.children()[i], self);
  };
  visit(pool.data->object, copy, visit);
}

// Walks the template's entries and the copy together, in the order learnDefaults used. An error
// midway leaves the copy partly reset, so after false it must not be handed out.
bool SceneSystem::refresh(SceneObject& copy, const Pool& pool) {
  const TemplateData& data = *pool.data;
  ids_.clear();
  CollectIds(data.object, copy, ids_);
  CopyContext context(ids_, copy, data, engine_.registry());
  std::size_t next = 0;  // into pool.defaults
  const auto visit = [&](const Json& entry, SceneObject& object, bool root, const auto& self) -> void {
    // The root is passed over here because unpark gives it the caller's position and rotation.
    if (!root) {
      bool active = true;
      if (const auto it = entry.find("active"); it != entry.end()) Codec<bool>::Read(active, *it, context);
      object.setActive(active);  // under the parked root: no hooks run
      // Keys missing from the entry still have to be written, since the copy may have been moved
      // in its last life. The quaternion is the identity, with w first.
      glm::vec3 position{0.0f};
      glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
      if (const auto it = entry.find("position"); it != entry.end())
        Codec<glm::vec3>::Read(position, *it, context);
      if (const auto it = entry.find("rotation"); it != entry.end())
        Codec<glm::quat>::Read(rotation, *it, context);
      object.setLocalPosition(position);
      object.setLocalRotation(rotation);
    }
    glm::vec3 scale{1.0f};
    if (const auto it = entry.find("scale"); it != entry.end()) Codec<glm::vec3>::Read(scale, *it, context);
    object.setLocalScale(scale);
    const auto tag = entry.find("tag");
    const std::string_view wanted = tag != entry.end() && tag->is_string()
                                        ? std::string_view(tag->get_ref<const std::string&>())
                                        : "Untagged";
    if (object.tag() != wanted) object.setTag(std::string(wanted));
    const Json* components = Entries(entry, "components");
    for (std::size_t i = 0; i < object.components().size(); ++i) {
      Component& component = *object.components()[i];
      const Json& fields = (*components)[i];
      bool enabled = true;
      if (const auto it = fields.find("enabled"); it != fields.end())
        Codec<bool>::Read(enabled, *it, context);
      component.setEnabled(enabled);  // parked: only the flag changes
      // Class defaults go in first, then the entry's own fields. No key is in both sets, so
      // together they write each field of the type once.
      for (const auto& [key, value] : pool.defaults[next].items())
        if (const FieldInfo* field = component.type()->field(key)) field->read(&component, value, context);
      // Has to advance before the children are visited, as their components follow this object's
      // in pool.defaults.
      ++next;
      for (const auto& [key, value] : fields.items()) {
        // These two keys belong to the entry itself and are not component fields; enabled was
        // applied above.
        if (key == "type" || key == "enabled") continue;
        const FieldInfo* field = component.type()->field(key);
        if (!field) throw FieldError("unknown field " + key);
        field->read(&component, DefinedValue(value, data.set ? data.set->defines.get() : nullptr), context);
      }
    }
    if (const Json* children = Entries(entry, "children"))
      for (std::size_t i = 0; i < children->size(); ++i)
        self((*children)[i], *object.children()[i], false, self);
  };
  try {
    visit(data.object, copy, true, visit);
    return true;
  } catch (const std::exception& e) {
    Log::Write("Cannot reuse a copy of template " + data.id + ": " + e.what());
    return false;
  }
}

// Finds or makes the pool, takes a parked copy if one is fit for use, and otherwise builds a new
// one. The result is null when the reference is empty or the build fails.
SceneObject* SceneSystem::instantiatePooled(const TemplateRef& templateRef, const glm::vec3& position,
                                            const glm::quat& rotation, Reuse reuse) {
  const TemplateData* data = templateRef.data();
  if (!data) return nullptr;
  const bool asTemplate = reuse == Reuse::AsTemplate;
  // The key alone decides: even an empty "children" list keeps an AsLeft template out of the
  // pools.
  if (!asTemplate && data->object.contains("children"))
    return instantiate(*data, nullptr, &position, &rotation);
  // A template has one pool for each way of reuse, so copies left as they were never mix with
  // copies that are reset.
  std::size_t index = 0;
  while (index < pools_.size() && (pools_[index].data.get() != data || pools_[index].reuse != reuse)) ++index;
  // A component count of 0 marks a pool that has not measured a copy yet.
  if (index == pools_.size()) pools_.push_back({templateRef.shared(), {}, 0, {}, reuse, false});
  Pool& pool = pools_[index];
  SceneObject* object = nullptr;
  while (!object && !pool.idle.empty()) {
    object = pool.idle.back().get();  // empty once a scene switch or a direct removal took it
    // Popped before the refresh, so a copy that cannot be reset is not tried again.
    pool.idle.pop_back();
    if (object && asTemplate && !refresh(*object, pool)) {
      // Back in the world only to go at the end of the frame, as an unpooled copy would.
      engine_.unpark(*object, position, rotation);
      // This copy has no entry in lent_, so recycle turns it down and it does not return to the
      // pool.
      engine_.destroy(*object);
      object = nullptr;
    }
  }
  if (object) {
    engine_.unpark(*object, position, rotation);
  } else {
    object = instantiate(*data, nullptr, &position, &rotation);
    if (!object) return nullptr;
    // The first copy sets the count that recycle compares later ones with. It is measured after
    // instantiate has made the copy live.
    if (pool.components == 0) {
      pool.components = ComponentCount(*object);
      if (asTemplate) learnDefaults(pool, *object);
    }
    // A template whose copies cannot be set back to it is copied afresh every time.
    if (asTemplate && !pool.refreshable) return object;
  }
  // The index stays good because pools are only appended until a scene switch clears both lists.
  lent_.push_back({Ref<SceneObject>(object), index});
  return object;
}

// True means the copy is parked and stays allocated; false leaves the removal to the caller, as
// for an object that was never lent.
bool SceneSystem::recycle(SceneObject& object) {
  for (std::size_t i = 0; i < lent_.size(); ++i) {
    if (lent_[i].object.get() != &object) continue;
    const std::size_t index = lent_[i].pool;
    // The last entry fills the gap, since order does not matter here. The entry goes even if the
    // copy is then refused, because either way it is no longer lent out.
    lent_[i] = lent_.back();
    lent_.pop_back();
    Pool& pool = pools_[index];
    // A copy built with 3 components that now has 4, counted through all its children, is not
    // taken back.
    if (object.survivesSceneChange() || ComponentCount(object) != pool.components) return false;
    // The count alone would miss a component swapped for one of another type, or one moved to
    // another object of the copy.
    if (pool.refreshable && !Matches(pool.data->object, object, true)) return false;
    for (const auto& c : object.components())
      if (c->destroyed()) return false;
    engine_.park(object);
    pool.idle.emplace_back(&object);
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
      // References whose object is gone stay in idle until instantiatePooled pops them, so they
      // are left out: three entries with one empty count as 2.
      for (const auto& ref : pool.idle) count += ref ? 1 : 0;
      return count;
    }
  return 0;
}

}  // namespace cm

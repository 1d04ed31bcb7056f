// Scene and template files: parsed, checked against the field tables, and built into live objects.
#pragma once

#include <memory>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <nlohmann/json.hpp>

#include "platform/core/fields.h"

namespace cm {

class Engine;
class SceneObject;
class ComponentRegistry;

// Bad scene data. The message names the file, the object path and the field.
class SceneFileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Bounds on scene data, which comes from disk and is treated as outside input.
struct SceneLimits {
  std::size_t maxFileBytes = 16u << 20;  // bytes of one file; a longer one is refused before parsing
  int maxIncludeDepth = 8;               // files below the first one
  int maxObjectDepth = 64;               // children below a top-level object or template
  int maxJsonDepth = 128;                // nested arrays and objects in one file, the outermost counts as 1
};

// A change an including file makes to an object of the file it places: a field's value, or one
// component swapped for another in the same slot.
struct SceneOverride {
  std::string file;   // the including file, named in errors
  std::string label;  // the path as written there
  std::string below;  // the rest of that path under the object it starts from; empty: that object
  // {"path", "component", "field", "value"}, {"path", "component", "replace"} or {"path", "add"}
  const Json* entry;
};

struct ObjectSource;
// The objects each include entry in a "children" list stands for, by that entry.
using Placements = std::unordered_map<const Json*, std::vector<ObjectSource>>;

// One object entry with the file it came from. Like the entry, the placements belong to the SceneData.
struct ObjectSource {
  ObjectSource(std::string fromFile, const Json* objectEntry, const Placements* placements = nullptr)
      : file(std::move(fromFile)), entry(objectEntry), placed(placements) {}
  std::string file;
  const Json* entry;
  const Placements* placed;
  std::vector<SceneOverride> overrides;  // on this object or below it; the outermost include's last
  std::string name;                      // the include entry's "name" for it, else empty: its own
};

// A scene file with its includes resolved: objects in order (includes first) and templates by id.
// An entry {"include": "file.json", "overrides": [...]} in "objects" or "children" places that file's
// objects there; with "name", the file's one object is placed under that name (a part placed many
// times), and override paths start at that name.
struct SceneData {
  std::string file;
  std::vector<std::shared_ptr<const Json>> documents;  // keeps entries alive
  std::vector<ObjectSource> objects;
  std::unique_ptr<Placements> placements = std::make_unique<Placements>();  // stays put when this moves
  std::shared_ptr<TemplateSet> templates = std::make_shared<TemplateSet>();
  // "defines": shared values (an animator controller, a style) that fields name with {"$use": name}.
  std::shared_ptr<std::unordered_map<std::string, Json>> defines =
      std::make_shared<std::unordered_map<std::string, Json>>();
};

SceneData ParseSceneFile(const std::string& path, const SceneLimits& limits = {});
SceneData ParseSceneText(const std::string& text, const std::string& fileName,
                         const SceneLimits& limits = {});

// What a field reads from its value: the define a {"$use": name} value names, else the value itself.
// Throws FieldError for a name that is not a define.
const Json& DefinedValue(const Json& value, const std::unordered_map<std::string, Json>* defines);

// Builds objects into the engine: all of them, or none when the data is bad.
class SceneBuilder final : public LoadContext {
 public:
  SceneBuilder(Engine& engine, const ComponentRegistry& registry,
               std::shared_ptr<const TemplateSet> templates,
               std::shared_ptr<const std::unordered_map<std::string, Json>> defines = nullptr);
  ~SceneBuilder() override;

  // Creates the objects (and their children) below parent, not yet live. Throws SceneFileError.
  std::vector<SceneObject*> build(const std::vector<ObjectSource>& objects, SceneObject* parent);
  // Builds every template once without keeping it, so a broken template fails the load, not a later copy.
  void checkTemplates();
  // Makes everything built live: adds it to the world and runs awake and onEnable.
  void commit();

  SceneObject* resolveObject(const std::string& id) override;
  std::shared_ptr<const TemplateData> resolveTemplate(const std::string& id) override;
  const ComponentRegistry& registry() const override { return registry_; }

 private:
  struct ComponentSource {
    const Json* entry;
    const std::string* file;
  };
  struct Pending {
    SceneObject* object;
    SceneObject* base;  // where the top objects of the object's file sit; null: at the scene's roots
    std::vector<ComponentSource> components;  // one per component, in order
  };
  struct FieldOverride {
    SceneObject* object;
    std::size_t component;
    const SceneOverride* source;
    SceneObject* base;
  };
  SceneObject* place(const ObjectSource& source, SceneObject* parent, int depth);
  SceneObject* create(const std::string& file, const Json& entry, SceneObject* parent, int depth,
                      const Placements* placed, const std::string& rename = {});
  std::unique_ptr<Component> makeComponent(const Json& entry, SceneObject* object, const std::string& where);
  void applyOverride(const SceneOverride& override, SceneObject* root);
  void applyFields(const Pending& pending);
  void readField(Component& component, const std::string& key, const Json& value, const std::string& at);
  SceneObject* findStaged(const std::string& path) const;

  Engine& engine_;
  const ComponentRegistry& registry_;
  std::shared_ptr<const TemplateSet> templates_;
  std::shared_ptr<const std::unordered_map<std::string, Json>> defines_;
  std::vector<std::unique_ptr<SceneObject>> staged_;
  std::vector<Pending> pending_;
  std::vector<FieldOverride> fieldOverrides_;
  SceneObject* base_ = nullptr;         // while creating: the placement being created
  SceneObject* resolveBase_ = nullptr;  // while reading fields: where paths start
  std::unordered_map<std::string, SceneObject*> ids_;
  std::vector<SceneObject*> roots_;
  bool committed_ = false;
};

// Builds a copy of a template below parent (null: a root) and makes it live. Position and rotation,
// when given, are world values that replace the template's own.
SceneObject* InstantiateTemplate(Engine& engine, const TemplateData& data, SceneObject* parent,
                                 const glm::vec3* position = nullptr, const glm::quat* rotation = nullptr);

}  // namespace cm

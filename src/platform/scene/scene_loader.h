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

// One object entry with the file it came from.
struct ObjectSource {
  std::string file;
  const Json* entry;
};

// A scene file with its includes resolved: objects in order (includes first) and templates by id.
struct SceneData {
  std::string file;
  std::vector<std::shared_ptr<const Json>> documents;  // keeps entries alive
  std::vector<ObjectSource> objects;
  std::shared_ptr<TemplateSet> templates = std::make_shared<TemplateSet>();
  // "defines": shared values (an animator controller, a style) that fields name with {"$use": name}.
  std::shared_ptr<std::unordered_map<std::string, Json>> defines =
      std::make_shared<std::unordered_map<std::string, Json>>();
};

SceneData ParseSceneFile(const std::string& path, const SceneLimits& limits = {});
SceneData ParseSceneText(const std::string& text, const std::string& fileName,
                         const SceneLimits& limits = {});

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
  struct Pending {
    SceneObject* object;
    std::string file;
    const Json* entry;
  };
  SceneObject* create(const std::string& file, const Json& entry, SceneObject* parent, int depth);
  void applyFields(const Pending& pending);
  SceneObject* findStaged(const std::string& path) const;

  Engine& engine_;
  const ComponentRegistry& registry_;
  std::shared_ptr<const TemplateSet> templates_;
  std::shared_ptr<const std::unordered_map<std::string, Json>> defines_;
  std::vector<std::unique_ptr<SceneObject>> staged_;
  std::vector<Pending> pending_;
  std::unordered_map<std::string, SceneObject*> ids_;
  std::vector<SceneObject*> roots_;
  const Pending* current_ = nullptr;
  bool committed_ = false;
};

// Builds a copy of a template below parent (null: a root) and makes it live. Position and rotation,
// when given, are world values that replace the template's own.
SceneObject* InstantiateTemplate(Engine& engine, const TemplateData& data, SceneObject* parent,
                                 const glm::vec3* position = nullptr, const glm::quat* rotation = nullptr);

}  // namespace cm

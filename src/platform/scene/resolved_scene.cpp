// Writing built objects out through their field tables.
#include "platform/scene/resolved_scene.h"

#include <algorithm>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/component_registry.h"
#include "platform/core/engine.h"
#include "platform/core/scene_object.h"
#include "platform/scene/scene_loader.h"

namespace cm {
namespace {

// Walks the object tree depth first and keeps components and children in their stored order. The
// transform written is the local one, so a child's numbers stay relative to its parent.
Json Described(const SceneObject& object) {
  Json components = Json::array();
  for (const auto& c : object.components()) {
    Json fields = Json::object();
    // A component without a type still gets its entry, with an empty "fields" object.
    if (const ComponentType* type = c->type())
      for (const FieldInfo& field : type->fields) fields[field.name] = field.write(c.get());
    components.push_back({{"type", c->typeName()}, {"enabled", c->enabled()}, {"fields", fields}});
  }
  Json children = Json::array();
  for (const SceneObject* child : object.children()) children.push_back(Described(*child));
  return {{"name", object.name()},
          {"tag", object.tag()},
          {"layer", object.layer()},
          {"active", object.activeSelf()},
          {"position", Codec<glm::vec3>::Write(object.localPosition())},
          {"rotation", Codec<glm::quat>::Write(object.localRotation())},
          {"scale", Codec<glm::vec3>::Write(object.localScale())},
          {"components", components},
          {"children", children}};
}

}  // namespace

Json ResolvedScene(Engine& engine, const std::string& file) {
  const SceneData data = ParseSceneFile(file);
  Json objects = Json::array();
  {
    // This builder is not committed, so its objects die with it at the closing brace. Described
    // has to copy what it needs into JSON before then.
    SceneBuilder builder(engine, engine.registry(), data.templates, data.defines);
    for (const SceneObject* root : builder.build(data.objects, nullptr)) objects.push_back(Described(*root));
  }
  Json templates = Json::object();
  std::vector<const TemplateData*> byId;
  for (const auto& [id, entry] : data.templates->byId) byId.push_back(entry.get());
  // Sorted so that, when several templates are broken, the one that throws first does not depend
  // on the map's order.
  std::sort(byId.begin(), byId.end(),
            [](const TemplateData* a, const TemplateData* b) { return a->id < b->id; });
  for (const TemplateData* entry : byId) {
    // A fresh builder for each template keeps object ids apart: two templates may both use the id
    // "muzzle", which one shared builder would refuse as used twice.
    SceneBuilder builder(engine, engine.registry(), data.templates, data.defines);
    const auto made = builder.build({{entry->file, &entry->object}}, nullptr);
    templates[entry->id] = made.empty() ? Json() : Described(*made.front());
  }
  return {{"objects", objects}, {"templates", templates}};
}

}  // namespace cm

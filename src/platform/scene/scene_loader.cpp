// Scene files: bounded parsing, includes, two-pass building (objects first, then fields and references).
#include "platform/scene/scene_loader.h"

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>

#include "platform/core/component_registry.h"
#include "platform/core/engine.h"
#include "platform/core/hook_guard.h"
#include "platform/core/scene_object.h"
#include "platform/scene/json_reader.h"

namespace cm {
namespace {

std::string ReadFileBounded(const std::string& path, std::size_t maxBytes) {
  auto text = ReadTextBounded(path, maxBytes);
  if (!text) throw SceneFileError(path + ": " + text.error);
  return std::move(*text.value);
}

// Checked on the parsed text so the caller's bound holds before anything is built.
void CheckObjectDepth(const Json& list, const std::string& file, const std::string& parentPath, int depth,
                      int maxDepth) {
  // Wrong shapes pass silently here, because this function checks depth and nothing else. Load
  // rejects a list that is not an array, and create rejects an entry that is not an object.
  if (!list.is_array()) return;
  for (const auto& entry : list) {
    if (!entry.is_object()) continue;
    const auto name = entry.find("name");
    const std::string path =
        parentPath + (name != entry.end() && name->is_string() ? name->get<std::string>() : std::string("?"));
    // Top objects have depth 0, so a limit of 2 accepts "a/b/c" and refuses "a/b/c/d". The path in
    // the message shows "?" for an object without a string name.
    if (depth > maxDepth) throw SceneFileError(file + ": object \"" + path + "\": nested too deep");
    if (const auto children = entry.find("children"); children != entry.end())
      CheckObjectDepth(*children, file, path + "/", depth + 1, maxDepth);
  }
}

// Applies the limits in two steps: ParseBounded caps bytes and raw JSON nesting, then the object
// trees under "objects" and "templates" are measured. A root that is not an object passes through,
// and Load reports it.
Json ParseSceneDocument(const std::string& text, const std::string& file, const SceneLimits& limits) {
  auto parsed = ParseBounded(text, {limits.maxFileBytes, limits.maxJsonDepth});
  if (!parsed) throw SceneFileError(file + ": " + parsed.error);
  const Json& root = *parsed.value;
  if (root.is_object())
    for (const char* list : {"objects", "templates"})
      if (const auto found = root.find(list); found != root.end())
        CheckObjectDepth(*found, file, "", 0, limits.maxObjectDepth);
  return std::move(*parsed.value);
}

const std::set<std::string> objectKeys = {"id",       "name",     "tag",   "layer",      "active",
                                          "position", "rotation", "scale", "components", "children"};

bool IsIncludeEntry(const Json& entry) { return entry.is_object() && entry.contains("include"); }

// An object's own settings (position, layer ...) report their key the way component fields do.
template <class Read>
void ReadObjectField(std::string_view key, Read read) {
  try {
    read();
  } catch (const FieldError& e) {
    // A message that starts with "[" carries an index and joins the key directly: "[1]: bad"
    // becomes "position[1]: bad", while "bad" becomes "position: bad".
    const std::string_view message = e.what();
    throw FieldError(std::string(key) + (message.starts_with("[") ? "" : ": ") + std::string(message));
  }
}

std::vector<ObjectSource> Place(SceneData& data, const Json& entry, const std::string& file,
                                const SceneLimits& limits, int depth, std::vector<std::string>& stack);

// Include entries among an object's children, at any depth, each resolved to the objects it places.
void FindPlacements(SceneData& data, const Json& entry, const std::string& file, const SceneLimits& limits,
                    int depth, std::vector<std::string>& stack, int objectDepth) {
  if (!entry.is_object() || objectDepth > limits.maxObjectDepth) return;  // the builder reports these
  auto it = entry.find("children");
  if (it == entry.end() || !it->is_array()) return;
  for (const auto& child : *it) {
    // The key is the address of the entry inside its parsed document, and create looks it up by
    // that same address. This works because the document is held in data.documents and not copied
    // or changed afterwards; a copied entry would not be found.
    if (IsIncludeEntry(child))
      (*data.placements)[&child] = Place(data, child, file, limits, depth, stack);
    else
      FindPlacements(data, child, file, limits, depth, stack, objectDepth + 1);
  }
}

void Load(SceneData& data, const std::string& text, const std::string& file, const SceneLimits& limits,
          int depth, std::vector<std::string>& stack, std::vector<ObjectSource>& out);

// Resolves the name against the directory of the including file: "../common/door.json" named in
// "scenes/a/main.json" becomes "scenes/common/door.json". Normalizing gives different spellings of
// one path the same text, which the comparison with the stack relies on.
std::string IncludePath(const std::string& file, const Json& name, const std::vector<std::string>& stack) {
  const std::string path =
      (std::filesystem::path(file).parent_path() / name.get<std::string>()).lexically_normal().string();
  // The stack holds the files still being loaded, not all files seen so far. Including a file
  // twice side by side therefore passes this check, while a chain that leads back to an open file
  // is refused before it can recurse.
  for (const auto& open : stack)
    if (open == path) throw SceneFileError(file + ": includes itself through " + path);
  return path;
}

void LoadIncluded(SceneData& data, const std::string& path, const SceneLimits& limits, int depth,
                  std::vector<std::string>& stack, std::vector<ObjectSource>& out) {
  stack.push_back(path);
  Load(data, ReadFileBounded(path, limits.maxFileBytes), path, limits, depth, stack, out);
  stack.pop_back();
}

// Reads one file in a fixed order: included files, its own objects, defines, then templates.
// Objects are appended to out, which is the scene's list for a top-level include and a separate
// list for an include entry; defines and templates go into the sets shared by the whole scene.
void Load(SceneData& data, const std::string& text, const std::string& file, const SceneLimits& limits,
          int depth, std::vector<std::string>& stack, std::vector<ObjectSource>& out) {
  if (depth > limits.maxIncludeDepth) throw SceneFileError(file + ": includes nested too deep");
  if (text.size() > limits.maxFileBytes) throw SceneFileError(file + ": file too large");
  // ObjectSource, the placements and the overrides hold plain pointers into this document. Storing
  // the shared pointer in data.documents keeps those pointers valid after Load returns.
  auto doc = std::make_shared<const Json>(ParseSceneDocument(text, file, limits));
  data.documents.push_back(doc);
  const Json& root = *doc;
  if (!root.is_object()) throw SceneFileError(file + ": expected an object at the top");
  for (const auto& [key, value] : root.items()) {
    if (key == "generatedBy") {
      if (!value.is_string()) throw SceneFileError(file + ": \"generatedBy\" must name the generator");
    } else if (key != "include" && key != "objects" && key != "templates" && key != "defines") {
      throw SceneFileError(file + ": unknown top-level key \"" + key + "\"");
    }
  }

  if (auto it = root.find("include"); it != root.end()) {
    if (!it->is_array()) throw SceneFileError(file + ": \"include\" must be a list of files");
    for (const auto& inc : *it) {
      if (!inc.is_string()) throw SceneFileError(file + ": \"include\" must be a list of files");
      // Passing the same out puts the included file's objects ahead of this file's own. They
      // arrive as they are, since a plain name in this list has no place for overrides or a new
      // name.
      LoadIncluded(data, IncludePath(file, inc, stack), limits, depth + 1, stack, out);
    }
  }
  if (auto it = root.find("objects"); it != root.end()) {
    if (!it->is_array()) throw SceneFileError(file + ": \"objects\" must be a list");
    for (const auto& entry : *it) {
      if (IsIncludeEntry(entry)) {
        auto placed = Place(data, entry, file, limits, depth, stack);
        out.insert(out.end(), std::make_move_iterator(placed.begin()), std::make_move_iterator(placed.end()));
      } else {
        // Nested includes are resolved before the source is stored, so by build time the shared
        // placements map has an entry for them. The builder itself reads no files.
        FindPlacements(data, entry, file, limits, depth, stack, 0);
        out.emplace_back(file, &entry, data.placements.get());
      }
    }
  }
  // After the objects, so the defines of a file placed there give way to this file's own.
  if (auto it = root.find("defines"); it != root.end()) {
    if (!it->is_object()) throw SceneFileError(file + ": \"defines\" must be an object of named values");
    // Assignment overwrites, and the scene has one map. If an included file sets speed to 3 and
    // this file sets it to 5, objects of both files read 5, because defines are looked up when
    // fields are read.
    for (const auto& [name, value] : it->items()) (*data.defines)[name] = value;
  }
  if (auto it = root.find("templates"); it != root.end()) {
    if (!it->is_array()) throw SceneFileError(file + ": \"templates\" must be a list");
    for (const auto& entry : *it) {
      if (!entry.is_object() || !entry.contains("id") || !entry["id"].is_string())
        throw SceneFileError(file + ": every template needs a string \"id\"");
      auto t = std::make_unique<TemplateData>();
      t->id = entry["id"].get<std::string>();
      t->file = file;
      // The entry is copied, so a template does not depend on the document it came from. Its
      // nested entries get new addresses as a result, which are not keys in the placements map.
      t->object = entry;
      t->set = data.templates.get();
      // Ids are unique over the whole scene, not per file. A file with templates can therefore be
      // loaded once per scene: a second include of it ends here.
      if (data.templates->byId.count(t->id))
        throw SceneFileError(file + ": template id \"" + t->id + "\" used twice");
      data.templates->byId[t->id] = std::move(t);
    }
  }
}

// {"include": "file.json", "overrides": [...]}: that file's objects, each carrying the overrides aimed
// at it. An override's path starts at one of those objects.
std::vector<ObjectSource> Place(SceneData& data, const Json& entry, const std::string& file,
                                const SceneLimits& limits, int depth, std::vector<std::string>& stack) {
  for (const auto& [key, value] : entry.items())
    if (key != "include" && key != "overrides" && key != "name")
      throw SceneFileError(file + ": include entry: unknown key \"" + key + "\"");
  if (!entry["include"].is_string())
    throw SceneFileError(file + ": include entry: \"include\" must name a file");
  const std::string path = IncludePath(file, entry["include"], stack);
  std::vector<ObjectSource> placed;
  // Loading into a separate list limits the name and the overrides below to what this include
  // brought in, including objects that the file took from its own includes.
  LoadIncluded(data, path, limits, depth + 1, stack, placed);
  if (auto name = entry.find("name"); name != entry.end()) {
    if (!name->is_string() || name->get_ref<const std::string&>().empty())
      throw SceneFileError(file + ": include entry: \"name\" must be a name");
    if (placed.size() != 1)
      throw SceneFileError(file + ": include entry: \"name\" renames the one object of a file, and " + path +
                           " places " + std::to_string(placed.size()));
    // Set before the overrides are matched, so their paths must use the new name: with "name":
    // "boss", an override starts with "boss/", not with the name written in the file.
    placed.front().name = name->get<std::string>();
  }
  auto it = entry.find("overrides");
  if (it == entry.end()) return placed;
  if (!it->is_array()) throw SceneFileError(file + ": include entry: \"overrides\" must be a list");
  for (const auto& override : *it) {
    if (!override.is_object() || !override.contains("path") || !override["path"].is_string())
      throw SceneFileError(file + ": every override needs a string \"path\"");
    const std::string label = override["path"].get<std::string>();
    const std::string at = file + ": override \"" + label + "\": ";
    for (const auto& [key, value] : override.items())
      if (key != "path" && key != "component" && key != "field" && key != "value" && key != "replace" &&
          key != "add")
        throw SceneFileError(at + "unknown key \"" + key + "\"");
    if (override.contains("add")) {
      // A component only this placement has, such as one mission's behaviour on the shared player.
      if (override.size() != 2 || !override["add"].is_object())
        throw SceneFileError(at + "\"add\" takes a component and nothing else beside the path");
    } else if (!override.contains("component") || !override["component"].is_string())
      throw SceneFileError(at + "needs the type of a component in \"component\"");
    const bool setsField = override.contains("field") || override.contains("value");
    // The two flags must differ. Equal means that both forms were given or neither was, and either
    // way it would be unclear what to do with the component.
    if (!override.contains("add") && setsField == override.contains("replace"))
      throw SceneFileError(at + "needs either \"field\" and \"value\" or \"replace\"");
    if (setsField &&
        !(override.contains("field") && override["field"].is_string() && override.contains("value")))
      throw SceneFileError(at + "needs a string \"field\" and a \"value\"");
    // Splits off the first name: "hero/arm/hand" gives the root "hero" and the rest "arm/hand".
    // Without a slash the whole label is the root and the rest stays empty, which applyOverride
    // takes as the root itself.
    const auto slash = label.find('/');
    const std::string rootName = label.substr(0, slash);
    ObjectSource* target = nullptr;
    for (auto& source : placed) {
      const Json& e = *source.entry;
      if (!source.name.empty() ? source.name != rootName
                               : !e.is_object() || !e.contains("name") || e["name"] != rootName)
        continue;
      // The search goes on after a match so that a second object of the same name is noticed.
      // Taking the first one would make the result depend on the order in the file.
      if (target) throw SceneFileError(at + "more than one object \"" + rootName + "\" in " + path);
      target = &source;
    }
    if (!target) throw SceneFileError(at + "no object \"" + rootName + "\" in " + path);
    // Appended, because a source that came through a nested include may already carry overrides
    // from that inner file. The outer file's come later in the list and so win over them.
    target->overrides.push_back(
        {file, label, slash == std::string::npos ? std::string() : label.substr(slash + 1), &override});
  }
  return placed;
}

// Templates share the map of defines, not a copy, so a template instantiated later can still
// resolve its "$use" values.
void LinkTemplates(SceneData& data) { data.templates->defines = data.defines; }

}  // namespace

SceneData ParseSceneText(const std::string& text, const std::string& fileName, const SceneLimits& limits) {
  SceneData data;
  data.file = fileName;
  // The stack starts with the file itself, so that a file naming itself is caught at its first
  // include. Both sides are normalized in the same way.
  std::vector<std::string> stack{std::filesystem::path(fileName).lexically_normal().string()};
  Load(data, text, fileName, limits, 0, stack, data.objects);
  LinkTemplates(data);
  return data;
}

SceneData ParseSceneFile(const std::string& path, const SceneLimits& limits) {
  return ParseSceneText(ReadFileBounded(path, limits.maxFileBytes), path, limits);
}

SceneBuilder::SceneBuilder(Engine& engine, const ComponentRegistry& registry,
                           std::shared_ptr<const TemplateSet> templates,
                           std::shared_ptr<const std::unordered_map<std::string, Json>> defines)
    : engine_(engine), registry_(registry), templates_(std::move(templates)), defines_(std::move(defines)) {}

// After commit staged_ is empty and this does nothing. Before it, the staged objects are about to
// be freed, and a parent that was live already would keep dangling pointers to them.
SceneBuilder::~SceneBuilder() {
  // A failed build must not leave staged objects in a live parent's child list.
  for (auto& owned : staged_) {
    SceneObject* p = owned->parent_;
    if (p && p->live_) std::erase(p->children_, owned.get());
  }
}

// Works in three passes. Placing creates the objects and applies overrides that add or replace
// components, then the values from the files are read, then field overrides. A field can thus
// refer to an object that appears later in the list. The result has one object per source, in the
// same order.
std::vector<SceneObject*> SceneBuilder::build(const std::vector<ObjectSource>& objects, SceneObject* parent) {
  std::vector<SceneObject*> made;
  for (const auto& source : objects) made.push_back(place(source, parent, 0));
  // Objects built under a parent are not roots: their paths are found through the base, not
  // through roots_. roots_ and ids_ outlive the call, while the pending work is cleared so that
  // another build does not read it again.
  for (auto* o : made)
    if (!parent) roots_.push_back(o);
  for (const auto& p : pending_) applyFields(p);
  pending_.clear();
  // After the placed file's own values, so an override wins.
  for (const auto& o : fieldOverrides_) {
    resolveBase_ = o.base;
    // Stored as an index, not a pointer, because a later override may have replaced the component
    // after this one was recorded. A pointer to the old one would dangle.
    Component& component = *o.object->components_[o.component];
    const Json& entry = *o.source->entry;
    const std::string field = entry["field"].get<std::string>();
    readField(
        component, field, entry["value"],
        o.source->file + ": override \"" + o.source->label + "\": " + component.type_->name + "." + field);
  }
  fieldOverrides_.clear();
  resolveBase_ = nullptr;
  return made;
}

SceneObject* SceneBuilder::place(const ObjectSource& source, SceneObject* parent, int depth) {
  // Overrides come from the file that placed this one, so their paths start where that file sits.
  SceneObject* const includer = base_;
  // While the file's objects are created, base_ is the object they hang under, and each Pending
  // records it. If "arm.json" is placed under "hero/body", a reference "arm/hand" in it is first
  // looked for below "hero/body".
  base_ = parent;
  SceneObject* object = create(source.file, *source.entry, parent, depth, source.placed, source.name);
  base_ = includer;
  // Runs once the subtree is complete, including nested placements with their own overrides, so a
  // path may reach down into an inner file's objects.
  for (const auto& override : source.overrides) applyOverride(override, object);
  return object;
}

// Adding and replacing change the component list at once, while a field override is checked here
// and queued until the file's values have been read. Overrides run in list order, so one can aim
// at a component that an earlier one added.
void SceneBuilder::applyOverride(const SceneOverride& override, SceneObject* root) {
  const std::string at = override.file + ": override \"" + override.label + "\": ";
  SceneObject* target = override.below.empty() ? root : root->findChild(override.below);
  if (!target) throw SceneFileError(at + "no object \"" + root->path() + "/" + override.below + "\"");
  const Json& entry = *override.entry;
  if (auto it = entry.find("add"); it != entry.end()) {
    // The component and its pending entry both go to the end of their lists. applyFields pairs the
    // two by index, so they must grow together.
    target->components_.push_back(makeComponent(*it, target, at + "add"));
    for (auto& pending : pending_)
      if (pending.object == target) pending.components.push_back({&*it, &override.file});
    return;
  }
  const std::string typeName = entry["component"].get<std::string>();
  // The list's size is no valid index, so it can stand for "not found yet". The loop runs to the
  // end because two components of one type would leave the target unclear.
  const std::size_t none = target->components_.size();
  std::size_t index = none;
  for (std::size_t i = 0; i < target->components_.size(); ++i) {
    if (target->components_[i]->type_->name != typeName) continue;
    if (index != none)
      throw SceneFileError(at + "more than one " + typeName + " on \"" + target->path() + "\"");
    index = i;
  }
  if (index == none) throw SceneFileError(at + "no component " + typeName + " on \"" + target->path() + "\"");

  if (auto it = entry.find("replace"); it != entry.end()) {
    // Swapped before any field is read, so references to the new component resolve.
    target->components_[index] = makeComponent(*it, target, at + "replace");
    // The old entry is overwritten too, so none of the replaced component's values carry over. The
    // new one starts from its defaults plus what the override gives. The file pointer changes as
    // well, so errors name the file with the override.
    for (auto& pending : pending_)
      if (pending.object == target) pending.components[index] = {&*it, &override.file};
    return;
  }
  const std::string field = entry["field"].get<std::string>();
  // "enabled" belongs to every component and is handled in readField, outside the field table, so
  // it is let through here.
  if (field != "enabled" && !target->components_[index]->type_->field(field))
    throw SceneFileError(at + typeName + "." + field + ": unknown field");
  // place has already restored base_, so the value's references resolve from where the overriding
  // file sits, not from inside the placed file.
  fieldOverrides_.push_back({target, index, &override, base_});
}

// Makes the component with its owner and type set but reads no values yet. Those wait for
// applyFields, when the objects they may refer to exist.
std::unique_ptr<Component> SceneBuilder::makeComponent(const Json& c, SceneObject* object,
                                                       const std::string& where) {
  if (!c.is_object() || !c.contains("type") || !c["type"].is_string())
    throw SceneFileError(where + ": every component needs a string \"type\"");
  const auto typeName = c["type"].get<std::string>();
  const ComponentType* type = registry_.find(typeName);
  if (!type) throw SceneFileError(where + ": unknown component type \"" + typeName + "\"");
  auto component = type->create();
  component->object_ = object;
  component->type_ = type;
  return component;
}

SceneObject* SceneBuilder::create(const std::string& file, const Json& entry, SceneObject* parent, int depth,
                                  const Placements* placed, const std::string& rename) {
  // Built before the entry is validated, because the checks below use it in their messages. That
  // is why it copes with an entry that is no object or has no name. A new name given by the
  // include comes first.
  const std::string where = file + ": object \"" + (parent ? parent->path() + "/" : std::string()) +
                            (!rename.empty() ? rename
                             : entry.is_object() && entry.contains("name") && entry["name"].is_string()
                                 ? entry["name"].get<std::string>()
                                 : std::string("?")) +
                            "\"";
  // Depth runs on through placed files: an object placed under one at depth 3 starts at 4. The
  // check at parse time starts from 0 in each document and cannot see this sum.
  if (depth > SceneLimits{}.maxObjectDepth) throw SceneFileError(where + ": nested too deep");
  if (!entry.is_object()) throw SceneFileError(file + ": every object must be a JSON object");
  for (const auto& [key, value] : entry.items())
    if (!objectKeys.count(key)) throw SceneFileError(where + ": unknown key \"" + key + "\"");
  if (!entry.contains("name") || !entry["name"].is_string())
    throw SceneFileError(where + ": needs a string \"name\"");

  auto owned =
      std::make_unique<SceneObject>(engine_, rename.empty() ? entry["name"].get<std::string>() : rename);
  SceneObject* object = owned.get();
  // The builder takes ownership before anything else can throw, so a failed entry is cleaned up by
  // the destructor. Moving the pointer does not move the object, so the raw pointer stays valid.
  staged_.push_back(std::move(owned));
  if (parent) {
    object->parent_ = parent;
    parent->children_.push_back(object);
  }
  // The codecs need a LoadContext, but an object's own settings are read while the tree is still
  // incomplete. This one turns any lookup of an object or template into an error.
  struct NoRefs final : LoadContext {
    explicit NoRefs(const ComponentRegistry& r) : r_(r) {}
    SceneObject* resolveObject(const std::string&) override { throw FieldError("not allowed here"); }
    std::shared_ptr<const TemplateData> resolveTemplate(const std::string&) override {
      throw FieldError("not allowed here");
    }
    const ComponentRegistry& registry() const override { return r_; }
    const ComponentRegistry& r_;
  } noRefs(registry_);
  try {
    if (auto it = entry.find("id"); it != entry.end()) {
      if (!it->is_string()) throw FieldError("\"id\" must be a string");
      const auto id = it->get<std::string>();
      // Ids are shared by everything this builder makes, across files. Placing a file twice in one
      // build fails here if its objects carry ids.
      if (ids_.count(id)) throw FieldError("id \"" + id + "\" used twice");
      ids_[id] = object;
    }
    if (auto it = entry.find("tag"); it != entry.end()) {
      if (!it->is_string()) throw FieldError("\"tag\" must be a string");
      object->tag_ = it->get<std::string>();
    }
    // A layer may be given by name or by number. A name is looked up in the engine's list, where a
    // negative index means unknown; a number must lie from 0 to Layers::Count - 1.
    if (auto it = entry.find("layer"); it != entry.end()) {
      if (it->is_string()) {
        const int index = engine_.layers().indexOf(it->get<std::string>());
        if (index < 0) throw FieldError("unknown layer \"" + it->get<std::string>() + "\"");
        object->layer_ = index;
      } else {
        int layer = 0;
        ReadObjectField("layer", [&] { Codec<int>::Read(layer, *it, noRefs); });
        if (layer < 0 || layer >= Layers::Count) throw FieldError("layer out of range");
        object->layer_ = layer;
      }
    }
    if (auto it = entry.find("active"); it != entry.end())
      ReadObjectField("active", [&] { Codec<bool>::Read(object->active_, *it, noRefs); });
    if (auto it = entry.find("position"); it != entry.end())
      ReadObjectField("position", [&] { Codec<glm::vec3>::Read(object->localPosition_, *it, noRefs); });
    if (auto it = entry.find("rotation"); it != entry.end())
      ReadObjectField("rotation", [&] { Codec<glm::quat>::Read(object->localRotation_, *it, noRefs); });
    if (auto it = entry.find("scale"); it != entry.end())
      ReadObjectField("scale", [&] { Codec<glm::vec3>::Read(object->localScale_, *it, noRefs); });
  } catch (const FieldError& e) {
    throw SceneFileError(where + ": " + e.what());
  }

  Pending pending{object, base_, {}};
  if (auto it = entry.find("components"); it != entry.end()) {
    if (!it->is_array()) throw SceneFileError(where + ": \"components\" must be a list");
    for (const auto& c : *it) {
      object->components_.push_back(makeComponent(c, object, where));
      // Both pointers are borrowed: the entry from the parsed JSON, the file name from the
      // ObjectSource handed to build. They have to last until applyFields has run, which happens
      // within the same build call.
      pending.components.push_back({&c, &file});
    }
  }
  // Stored even without components, since an "add" override looks for the object's entry here. It
  // goes in before the children, so a parent's fields are read before theirs.
  pending_.push_back(std::move(pending));

  if (auto it = entry.find("children"); it != entry.end()) {
    if (!it->is_array()) throw SceneFileError(where + ": \"children\" must be a list");
    for (const auto& child : *it) {
      if (!IsIncludeEntry(child)) {
        create(file, child, object, depth + 1, placed);
        continue;
      }
      // Includes are resolved while parsing the scene's objects; a template's copies have none.
      auto found = placed ? placed->find(&child) : Placements::const_iterator();
      if (!placed || found == placed->end()) throw SceneFileError(where + ": an include is not allowed here");
      for (const auto& source : found->second) place(source, object, depth + 1);
    }
  }
  return object;
}

// Entry i holds the values for component i. create and applyOverride keep the two lists in step,
// and "type" is skipped because makeComponent has used it already.
void SceneBuilder::applyFields(const Pending& pending) {
  resolveBase_ = pending.base;
  const std::string where = ": object \"" + pending.object->path() + "\": ";
  for (std::size_t i = 0; i < pending.components.size(); ++i) {
    Component& component = *pending.object->components_[i];
    const auto& [entry, file] = pending.components[i];
    for (const auto& [key, value] : entry->items())
      if (key != "type") readField(component, key, value, *file + where + component.type_->name + "." + key);
  }
}

// With speed defined as 5, {"$use": "speed"} yields 5. An object with a second key is returned as
// ordinary data, and a define that is itself a "$use" is not followed further. The result refers
// to the input or to the map, so both must outlive its use.
const Json& DefinedValue(const Json& value, const std::unordered_map<std::string, Json>* defines) {
  if (!value.is_object() || value.size() != 1 || !value.contains("$use")) return value;
  const Json& name = value["$use"];
  if (!name.is_string()) throw FieldError("\"$use\" needs the name of a define");
  const auto found = defines ? defines->find(name.get_ref<const std::string&>()) : decltype(defines->end()){};
  if (!defines || found == defines->end())
    throw FieldError("no define named \"" + name.get<std::string>() + "\"");
  return found->second;
}

void SceneBuilder::readField(Component& component, const std::string& key, const Json& value,
                             const std::string& at) {
  try {
    // Handled before the field table and without DefinedValue, so "enabled" takes a plain value
    // and not a "$use".
    if (key == "enabled") {
      Codec<bool>::Read(component.enabled_, value, *this);
      return;
    }
    const FieldInfo* field = component.type_->field(key);
    if (!field) throw FieldError("unknown field");
    field->read(&component, DefinedValue(value, defines_.get()), *this);
  } catch (const FieldError& e) {
    // Record members report ".member: ..." so they read as part of the field path.
    const std::string message = e.what();
    throw SceneFileError(at + (message.starts_with(".") || message.starts_with("[") ? "" : ": ") + message);
  }
}

// Root names may repeat. For "door/handle", a first root "door" without a "handle" is passed over
// and the next "door" is tried; for plain "door" the first one wins.
SceneObject* SceneBuilder::findStaged(const std::string& path) const {
  const auto slash = path.find('/');
  const std::string rootName = path.substr(0, slash);
  for (auto* root : roots_) {
    if (root->name_ != rootName) continue;
    if (slash == std::string::npos) return root;
    if (SceneObject* found = root->findChild(path.substr(slash + 1))) return found;
  }
  return nullptr;
}

// Ids come first, so an id hides an object whose path has the same text. Next comes the place
// where the file sits, then the roots, which lets a placed file find its own objects before others
// of the same name.
SceneObject* SceneBuilder::resolveObject(const std::string& id) {
  if (auto it = ids_.find(id); it != ids_.end()) return it->second;
  // A path starts where the file's top objects sit, or else at the scene's roots.
  if (resolveBase_)
    if (SceneObject* below = resolveBase_->findChild(id)) return below;
  if (SceneObject* byPath = findStaged(id)) return byPath;
  throw FieldError("no object with id or path \"" + id + "\"");
}

std::shared_ptr<const TemplateData> SceneBuilder::resolveTemplate(const std::string& id) {
  if (templates_)
    if (auto shared = templates_->share(id)) return shared;
  throw FieldError("no template with id \"" + id + "\"");
}

void SceneBuilder::checkTemplates() {
  if (!templates_) return;
  // In id order, so that of two broken templates the same one is reported with every library.
  std::vector<const TemplateData*> byId;
  for (const auto& [id, data] : templates_->byId) byId.push_back(data.get());
  std::sort(byId.begin(), byId.end(),
            [](const TemplateData* a, const TemplateData* b) { return a->id < b->id; });
  for (const TemplateData* data : byId) {
    const Json& entry = data->object;
    // The trial builder is dropped without a commit, so the build serves to raise errors and no
    // object goes live. A new one each time keeps one template's ids and roots from being visible
    // to the next.
    SceneBuilder trial(engine_, registry_, templates_, defines_);
    trial.build({{data->file, &entry}}, nullptr);
  }
}

// Hands the staged objects to the engine and starts them in separate passes: adopt, go live,
// awake, onEnable. Calling it again does nothing. Within each pass a parent comes before its
// children, because create stages it first.
void SceneBuilder::commit() {
  if (committed_) return;
  committed_ = true;
  std::vector<SceneObject*> all;
  for (auto& owned : staged_) {
    // The raw pointers are collected first, since adopt takes the owning ones and the later passes
    // still need the objects.
    all.push_back(owned.get());
    engine_.adopt(std::move(owned));
  }
  staged_.clear();
  for (auto* o : all) engine_.goLive(*o);
  // Awake and enable once everything exists, so hooks can find the rest of the scene.
  for (auto* o : all) {
    if (!o->activeInHierarchy()) continue;
    for (auto& c : o->components_) {
      if (c->awoken_ || c->destroyed_) continue;
      // Marked before the call, so code reached from inside the hook already sees the component as
      // awoken and this loop's test would skip it.
      c->awoken_ = true;
      Guarded(*c, "awake", [&] { c->awake(); });
    }
  }
  // A second loop, so that awake has run on the active objects before the first onEnable. Activity
  // and destruction are tested again because an awake hook may have changed them. A disabled
  // component is awoken above but gets no onEnable here.
  for (auto* o : all) {
    if (!o->activeInHierarchy()) continue;
    for (auto& c : o->components_) {
      if (c->destroyed_ || !c->enabled_ || c->enabledCalled_) continue;
      c->enabledCalled_ = true;
      Guarded(*c, "onEnable", [&] { c->onEnable(); });
    }
  }
}

// Builds one template and commits it at once. A null position or rotation leaves the template's
// own value. If the build throws, nothing has been committed and the builder's destructor detaches
// what was staged from a live parent.
SceneObject* InstantiateTemplate(Engine& engine, const TemplateData& data, SceneObject* parent,
                                 const glm::vec3* position, const glm::quat* rotation) {
  // Taking a shared pointer from the set keeps its templates and defines alive while the builder
  // works. Without a set, any template reference or "$use" in the entry is an error.
  std::shared_ptr<const TemplateSet> set = data.set ? data.set->shared_from_this() : nullptr;
  const Json& entry = data.object;
  SceneBuilder builder(engine, engine.registry(), set, set ? set->defines : nullptr);
  auto made = builder.build({{data.file, &entry}}, parent);
  SceneObject* object = made.front();
  // Applied before commit, so that awake and onEnable already see the object where it was asked to
  // be.
  if (position) object->setPosition(*position);
  if (rotation) object->setRotation(*rotation);
  builder.commit();
  return object;
}

}  // namespace cm

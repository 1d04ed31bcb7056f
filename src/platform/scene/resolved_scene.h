// A scene file as the loader resolves it, written out whole: for designers, and for checks that two ways
// of writing a scene build the same thing.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace cm {

class Engine;

// Includes placed, overrides, templates and defines applied: {"objects": [...], "templates": {id: object}},
// each object with its name, tag, layer, own active flag, local transform, components (type, enabled,
// every field of its table by name, defaults included; references as object paths, templates as ids) and
// children. Built into the engine without going live: no hook runs and nothing is kept. The same file
// gives the same text. Throws SceneFileError as a load would.
nlohmann::json ResolvedScene(Engine& engine, const std::string& file);

}  // namespace cm

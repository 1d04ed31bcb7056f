// What a run writes about itself: the state file (--state-out, --state-every) and JSON files in general.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace cm {

class Engine;

// Scene, times, flags, profile, host calls, the pointer as the game asks for it and the record of sounds.
nlohmann::json StateOf(Engine& engine);
// Written whole under a temporary name, then renamed over the file, so a reader never sees half of it.
bool WriteJsonFile(const std::string& path, const nlohmann::json& value);

}  // namespace cm

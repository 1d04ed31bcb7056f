// The state file and the atomic JSON writer.
#include "app/run_outputs.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <variant>

#include "platform/core/engine.h"
#include "platform/core/process_flags.h"
#include "platform/media/audio.h"
#include "platform/profile/active_profile.h"
#include "platform/profile/profile_database.h"
#include "platform/scene/scene_system.h"

namespace cm {
namespace {

using Json = nlohmann::json;

const char* KindName(AudioEvent::Kind kind) {
  switch (kind) {
    case AudioEvent::Kind::Play:
      return "play";
    case AudioEvent::Kind::OneShot:
      return "oneShot";
    case AudioEvent::Kind::Stop:
      return "stop";
  }
  // Reached only by a value outside the three kinds; with no default label, compilers can warn
  // when a new kind lacks a case.
  return "";
}

}  // namespace

// Reads the live engine along with the process-wide flags and profile, so it must run while the
// engine exists: GameSession::finish calls it before resetting the engine.
Json StateOf(Engine& engine) {
  Json state = Json::object();
  state["scene"] = SceneSystem::Of(engine).activeName();
  state["buildIndex"] = SceneSystem::Of(engine).activeIndex();
  state["frame"] = engine.time().frameCount;
  state["time"] = engine.time().time;
  state["unscaledTime"] = engine.time().unscaledTime;
  state["timeScale"] = engine.time().timeScale;
  Json flags = Json::object();
  for (const auto& [name, flag] : ProcessFlags::All()) flags[name] = *flag;
  state["flags"] = flags;
  Json profile = Json::object();
  // The visitor passes on whichever type the entry holds, so a stored number stays a JSON number
  // instead of turning into text.
  for (const auto& entry : ActiveProfile::Database().entries())
    std::visit([&](const auto& v) { profile[entry.key] = v; }, entry.value);
  state["profile"] = profile;
  Json calls = Json::array();
  // Each call becomes a pair of method and argument; null marks a call made without an argument,
  // which keeps it distinct from one made with an empty text.
  for (const auto& c : engine.host().calls())
    calls.push_back(Json::array({c.method, c.argument ? Json(*c.argument) : Json(nullptr)}));
  state["hostCalls"] = calls;
  state["pointer"] = {{"shown", engine.input().cursorVisible}, {"locked", engine.input().cursorLocked}};
  Json sounds = Json::array();
  // Without an audio system the list stays empty, but the "audio" key is still written.
  if (const AudioSystem* audio = engine.system<AudioSystem>())
    for (const AudioEvent& e : audio->events())
      sounds.push_back({{"kind", KindName(e.kind)},
                        {"clip", e.clip},
                        {"source", e.object},
                        {"time", e.time},
                        {"volume", e.volume},
                        {"audible", e.audible}});
  state["audio"] = sounds;
  return state;
}

bool WriteJsonFile(const std::string& path, const Json& value) {
  const std::string part = path + ".part";
  {
    // The stream lives in its own block so that it is closed, and its buffer handed over, before
    // the rename below.
    std::ofstream out(part, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out << value.dump(2, ' ', false, Json::error_handler_t::replace) << "\n";
    if (!out) {
      std::remove(part.c_str());
      return false;
    }
  }
  // Passing an error code makes a failed rename return false instead of throwing; the temporary
  // file is then removed and an earlier file at path stays as it was.
  std::error_code error;
  std::filesystem::rename(part, path, error);
  if (error) std::remove(part.c_str());
  return !error;
}

}  // namespace cm

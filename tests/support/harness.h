// The shared test world: an engine with its components and systems, a profile, fixed-time frames and taps.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/scene/scene_manager.h"

namespace cm {

struct WorldOptions {
  // Gameplay components registered too, and the profile store replaced by a fresh in-memory one.
  bool game = false;
  // UI dispatch, audio record, physics, navigation and virtual input, as the game runs with them.
  bool systems = true;
  std::uint64_t seed = 1;
  // Real seconds per frame for frames() and taps.
  float frameTime = 1.0f / 60.0f;
};

// Tests build their scene on this instead of wiring an engine by hand, so a change to how the engine
// is put together or how scenes load is made here once. The log is captured from construction on.
class TestWorld {
 public:
  explicit TestWorld(WorldOptions options = {});
  ~TestWorld();
  TestWorld(const TestWorld&) = delete;
  TestWorld& operator=(const TestWorld&) = delete;

  [[nodiscard]] Engine& engine() { return *engine_; }
  [[nodiscard]] Engine* operator->() { return engine_.get(); }
  // A new engine as a fresh process would start it; the profile and the log are kept. References
  // into the old engine die with it.
  void restart();
  // The profile store starts over empty, in memory.
  static void FreshProfile();

  void frames(int n = 1);
  void frames(int n, float frameTime);
  // A finger down on the object's centre for one frame, lifted in the next; the object must exist.
  void tap(std::string_view path);
  void tap(glm::vec2 screenPoint);
  // Down and up between two frames, then one frame: the quickest tap there is.
  void quickTap(glm::vec2 screenPoint);

  // Scenes. A scene's objects join the running scene, or a build list entry replaces it.
  std::vector<SceneObject*> loadText(const std::string& text, const std::string& fileName = "test.json");
  std::vector<SceneObject*> loadFile(const std::string& path);
  void setBuildList(std::vector<SceneEntry> scenes);
  void loadBuildList(const std::string& buildFile);
  void switchScene(int buildIndex);
  // The game's own build list (scenes/build.json), switched to that index at once.
  void startShippedScene(int buildIndex);
  [[nodiscard]] int activeScene();
  [[nodiscard]] std::string activeSceneName();
  // The switch the scenes ask for at the end of this frame, taken as the engine would.
  [[nodiscard]] std::optional<int> pendingSwitch();

  // A file in this world's own temporary folder, removed with the world; returns its path.
  std::string writeFile(const std::string& name, const std::string& text);

  // Lookups by object path that include inactive objects; null when nothing matches.
  [[nodiscard]] SceneObject* object(std::string_view path);
  template <class C>
  [[nodiscard]] C* component(std::string_view path) {
    SceneObject* o = object(path);
    return o ? o->getComponent<C>() : nullptr;
  }

  [[nodiscard]] LogCapture& log() { return log_; }
  // How many host calls of that method and argument the engine has made.
  [[nodiscard]] int hostCalls(std::string_view method, std::string_view argument);

 private:
  void build();

  WorldOptions options_;
  LogCapture log_;
  std::unique_ptr<Engine> engine_;
  std::filesystem::path folder_;
};

}  // namespace cm

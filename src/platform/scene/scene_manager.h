// The build list of scenes and the loads between them, at once or in the background.
#pragma once

#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cm {

struct SceneEntry {
  std::string name;
  std::string file;  // path of the scene file
};

// A background load that components follow for its progress.
class SceneLoad {
 public:
  // 0 … 0.9 while the scene is prepared, 1 once it is the active scene.
  [[nodiscard]] float progress() const { return progress_; }
  [[nodiscard]] bool isDone() const { return done_; }
  [[nodiscard]] int buildIndex() const { return buildIndex_; }

 private:
  friend class SceneManager;
  int buildIndex_ = -1;
  int framesDone_ = 0;
  double secondsDone_ = 0.0;
  float progress_ = 0.0f;
  bool done_ = false;
};

class SceneManager {
 public:
  // Frames a background load takes at the least, so loading bars have something to show; the scene
  // is built in the last of them, so each one more is an empty frame before the switch.
  int backgroundLoadFrames = 4;
  // Real seconds it takes at the least as well: a front end playing in real time sets it, so a player
  // sees the bar fill instead of a frame or two of it; runs with a fixed frame time keep it 0, so they
  // switch in the same frame whatever the machine. [Units: real seconds] [Limit: >= 0]
  double minimumLoadSeconds = 0.0;

  // Reads scenes/build.json: {"scenes": [{"name": ..., "file": ...}, ...]}, files relative to it.
  void loadBuildList(const std::string& buildFile);
  void setBuildList(std::vector<SceneEntry> scenes) { scenes_ = std::move(scenes); }
  [[nodiscard]] const std::vector<SceneEntry>& buildList() const { return scenes_; }
  [[nodiscard]] int indexOf(std::string_view name) const;  // -1 when not in the build list
  [[nodiscard]] int sceneCount() const { return static_cast<int>(scenes_.size()); }

  // Switch at the end of this frame. An index or name outside the build list is logged and ignored.
  void loadScene(int buildIndex);
  void loadScene(std::string_view name);
  // Null when the scene is not in the build list.
  std::shared_ptr<SceneLoad> loadSceneAsync(int buildIndex);
  std::shared_ptr<SceneLoad> loadSceneAsync(std::string_view name);

  [[nodiscard]] const std::string& activeName() const { return activeName_; }
  [[nodiscard]] int activeIndex() const { return activeIndex_; }

  // Engine side: called once per frame at its end, with the frame's real seconds; returns the build
  // index to switch to now, if any.
  std::optional<int> advance(double realSeconds = 0.0);
  // Engine side: the switch to that index has been made.
  void switched(int buildIndex);

 private:
  std::vector<SceneEntry> scenes_;
  std::optional<int> immediate_;
  std::deque<std::shared_ptr<SceneLoad>> background_;
  std::shared_ptr<SceneLoad> finishing_;
  std::string activeName_;
  int activeIndex_ = -1;
};

}  // namespace cm

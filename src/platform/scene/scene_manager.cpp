// Build list bookkeeping and background load progress.
#include "platform/scene/scene_manager.h"

#include <algorithm>
#include <filesystem>

#include "platform/core/log.h"
#include "platform/scene/json_reader.h"
#include "platform/scene/scene_loader.h"

namespace cm {
namespace {

// A build list names a few dozen scenes, three levels deep; anything far past that is not one.
constexpr JsonLimits buildListLimits{std::size_t{1} << 20, 8};

}  // namespace

// Entries collect in a local list that replaces scenes_ only at the end, so an unreadable file or
// one bad entry throws SceneFileError and leaves the previous build list in place.
void SceneManager::loadBuildList(const std::string& buildFile) {
  auto parsed = ParseBoundedFile(buildFile, buildListLimits);
  if (!parsed) throw SceneFileError(buildFile + ": " + parsed.error);
  const nlohmann::json& root = *parsed.value;
  if (!root.is_object() || !root.contains("scenes") || !root["scenes"].is_array())
    throw SceneFileError(buildFile + ": expected an object with a \"scenes\" list");
  auto dir = std::filesystem::path(buildFile).parent_path();
  std::vector<SceneEntry> scenes;
  for (std::size_t i = 0; i < root["scenes"].size(); ++i) {
    const auto& s = root["scenes"][i];
    if (!s.is_object() || !s.contains("name") || !s["name"].is_string() || !s.contains("file") ||
        !s["file"].is_string())
      throw SceneFileError(buildFile + ": scenes[" + std::to_string(i) +
                           "]: needs a \"name\" and a \"file\"");
    // Files are joined to the build file's folder: for data/scenes/build.json, "menu.json" becomes
    // data/scenes/menu.json. An absolute path replaces the folder.
    scenes.push_back({s["name"].get<std::string>(), (dir / s["file"].get<std::string>()).string()});
  }
  scenes_ = std::move(scenes);
}

// Compares exactly and in list order, so of two scenes with the same name the first is found.
int SceneManager::indexOf(std::string_view name) const {
  for (std::size_t i = 0; i < scenes_.size(); ++i)
    if (scenes_[i].name == name) return static_cast<int>(i);
  return -1;
}

void SceneManager::loadScene(int buildIndex) {
  if (buildIndex < 0 || buildIndex >= sceneCount()) {
    Log::Write("Scene with build index " + std::to_string(buildIndex) + " is not in the build list");
    return;
  }
  // Only noted here until advance takes it up; a later call before that replaces the earlier one.
  immediate_ = buildIndex;
}

void SceneManager::loadScene(std::string_view name) {
  int index = indexOf(name);
  if (index < 0) {
    Log::Write("Scene '" + std::string(name) + "' is not in the build list");
    return;
  }
  immediate_ = index;
}

// Queues a load without opening the scene's file. Each call adds its own entry, even for a scene
// that is already queued.
std::shared_ptr<SceneLoad> SceneManager::loadSceneAsync(int buildIndex) {
  if (buildIndex < 0 || buildIndex >= sceneCount()) {
    Log::Write("Scene with build index " + std::to_string(buildIndex) + " is not in the build list");
    return nullptr;
  }
  auto load = std::make_shared<SceneLoad>();
  load->buildIndex_ = buildIndex;
  background_.push_back(load);
  return load;
}

std::shared_ptr<SceneLoad> SceneManager::loadSceneAsync(std::string_view name) {
  int index = indexOf(name);
  if (index < 0) {
    Log::Write("Scene '" + std::string(name) + "' is not in the build list");
    return nullptr;
  }
  return loadSceneAsync(index);
}

std::optional<int> SceneManager::advance(double realSeconds) {
  // An immediate switch goes first, and the background loads make no progress in that frame.
  if (immediate_) {
    int index = *immediate_;
    immediate_.reset();
    return index;
  }
  if (background_.empty()) return std::nullopt;
  // Loads run one after another, each for at least backgroundLoadFrames frames and minimumLoadSeconds;
  // the progress is the smaller share of the two.
  auto& load = background_.front();
  load->framesDone_ += 1;
  load->secondsDone_ += std::max(0.0, realSeconds);
  // At least one, since the share below divides by it.
  const int needed = std::max(1, backgroundLoadFrames);
  double share = static_cast<double>(std::min(load->framesDone_, needed)) / static_cast<double>(needed);
  // A hair of slack: thirty sixtieths of a second add up to a little under half a second.
  if (minimumLoadSeconds > 0.0)
    share = std::min(share, std::min(1.0, (load->secondsDone_ + 1e-9) / minimumLoadSeconds));
  // With 4 frames and no minimum time, the first frame gives 0.9 * 0.25 = 0.225 and the fourth
  // 0.9. With a minimum of 0.5 seconds at 60 frames a second, the fourth frame has 0.067 / 0.5 =
  // 0.13 of the time, so progress is only 0.12.
  load->progress_ = 0.9f * static_cast<float>(share);
  if (share < 1.0) return std::nullopt;
  // load refers to the queue's front element, which pop_front destroys, so finishing_ takes its
  // own pointer first and the return goes through that.
  finishing_ = load;
  background_.pop_front();
  return finishing_->buildIndex_;
}

void SceneManager::switched(int buildIndex) {
  activeIndex_ = buildIndex;
  activeName_ = (buildIndex >= 0 && buildIndex < sceneCount()) ? scenes_[buildIndex].name : std::string();
  // Only the load that asked for this very index is reported as done; the last step to 1 is made
  // here and not in advance, because the scene is active only now.
  if (finishing_ && finishing_->buildIndex_ == buildIndex) {
    finishing_->progress_ = 1.0f;
    finishing_->done_ = true;
  }
  finishing_.reset();
}

}  // namespace cm

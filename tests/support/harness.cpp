// Test harness: the shared test world every test program links.
#include "support/harness.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

#include "flow/ProfileStore.h"
#include "game/components.h"
#include "platform/core/component_registry.h"
#include "platform/navigation/navigation_system.h"
#include "platform/profile/profile_database.h"
#include "platform/scene/scene_system.h"
#include "platform/setup/engine_components.h"
#include "platform/ui/ui.h"

namespace cm {

namespace fs = std::filesystem;

// Puts together one engine for a test and forwards scene, input and lookup calls to it.
// Construction registers the components, replaces the profile if gameplay is wanted, and then
// calls build(), which creates the engine and its systems. The helpers go through engine_, so
// after restart() they reach the new engine, while pointers a test kept from the old one are dead.
// Input set by a tap takes effect through frames(), which advances the engine by fixed steps.
TestWorld::TestWorld(WorldOptions options) : options_(options) {
  RegisterEngineComponents(ComponentRegistry::Global());
  if (options_.game) {
    RegisterGameComponents(ComponentRegistry::Global());
    FreshProfile();
  }
  build();
}

// The engine goes first, so it is gone before the files its scenes came from are deleted.
TestWorld::~TestWorld() {
  engine_.reset();
  if (!folder_.empty()) {
    // The overload with an error code doesn't throw, and an exception leaving a destructor would
    // end the whole test program.
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }
}

void TestWorld::build() {
  engine_ = std::make_unique<Engine>(options_.seed);
  if (options_.systems) InstallEngineSystems(*engine_);
  // Scenes on the shared city load its bake as the game does instead of building it with Recast.
  if (options_.systems) NavigationSystem::Of(*engine_).setShippedBakeDirectory(CM_BUILT_NAVMESH_DIR);
}

// build() alone would construct the new engine while the old one still lived, since the assignment
// destroys the old one last. The build list was handed to the old engine, so a test has to set it
// again.
void TestWorld::restart() {
  // The old world goes first, so the new one is the only engine its scene meets.
  engine_.reset();
  build();
}

// The store is shared by the whole program: a nested world with the game option empties the
// profile of the outer one too.
void TestWorld::FreshProfile() { ProfileStore::Use(ProfileDatabase::InMemory()); }

void TestWorld::frames(int n) { frames(n, options_.frameTime); }

void TestWorld::frames(int n, float frameTime) {
  for (int i = 0; i < n; ++i) engine_->frame(frameTime);
}

// Unlike object(), this lookup leaves out inactive objects, so tapping a hidden one fails. A
// failed ASSERT returns from this method only, and the calling test carries on.
void TestWorld::tap(std::string_view path) {
  SceneObject* target = engine_->findByPath(path, false);
  ASSERT_TRUE(target) << path;
  auto* rect = target->getComponent<RectTransform>();
  ASSERT_TRUE(rect) << path << " has no RectTransform";
  tap(rect->screenPoint());
}

// Takes two frames, so the press and the release are each seen by a frame of their own.
void TestWorld::tap(glm::vec2 screenPoint) {
  engine_->input().setPointer(screenPoint);
  engine_->input().pointerPress();
  frames(1);
  engine_->input().pointerRelease();
  frames(1);
}

void TestWorld::quickTap(glm::vec2 screenPoint) {
  engine_->input().setPointer(screenPoint);
  engine_->input().pointerPress();
  engine_->input().pointerRelease();
  frames(1);
}

std::vector<SceneObject*> TestWorld::loadText(const std::string& text, const std::string& fileName) {
  return SceneSystem::Of(*engine_).loadAdditiveText(text, fileName);
}

std::vector<SceneObject*> TestWorld::loadFile(const std::string& path) {
  return SceneSystem::Of(*engine_).loadAdditive(path);
}

void TestWorld::setBuildList(std::vector<SceneEntry> scenes) {
  SceneSystem::Of(*engine_).setBuildList(std::move(scenes));
}

void TestWorld::loadBuildList(const std::string& buildFile) {
  SceneSystem::Of(*engine_).loadBuildList(buildFile);
}

void TestWorld::startShippedScene(int buildIndex) {
  loadBuildList(std::string(CM_SOURCE_SCENES_DIR) + "/build.json");
  switchScene(buildIndex);
}

void TestWorld::switchScene(int buildIndex) { SceneSystem::Of(*engine_).switchScene(buildIndex); }

int TestWorld::activeScene() { return SceneSystem::Of(*engine_).activeIndex(); }

std::string TestWorld::activeSceneName() { return SceneSystem::Of(*engine_).activeName(); }

std::optional<int> TestWorld::pendingSwitch() { return SceneSystem::Of(*engine_).advance(); }

// The folder is made on the first call, and writing the same name again replaces the file.
std::string TestWorld::writeFile(const std::string& name, const std::string& text) {
  if (folder_.empty()) {
    // Worlds may nest and test programs run side by side: process and count keep their folders apart.
    static int worlds = 0;
    folder_ = fs::temp_directory_path() /
              ("cm_world_" + std::to_string(::getpid()) + "_" + std::to_string(++worlds));
    fs::create_directories(folder_);
  }
  const fs::path path = folder_ / name;
  // The temporary stream closes at the end of this statement, so the text is on disk before the
  // path is returned.
  std::ofstream(path) << text;
  return path.string();
}

SceneObject* TestWorld::object(std::string_view path) { return engine_->findByPath(path, true); }

int TestWorld::hostCalls(std::string_view method, std::string_view argument) {
  int n = 0;
  for (const auto& c : engine_->host().calls()) n += c.method == method && c.argument == argument ? 1 : 0;
  return n;
}

}  // namespace cm

// The window front end under a virtual display: a scenario played with clicks and one real SDL key ends in
// the headless run's state, and the captures of the menu, a mission's HUD, the driving HUD and the pause
// panel show their labels where the UI model puts them.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <SDL.h>
#include <stb_image.h>
#include <nlohmann/json.hpp>

#include "app/options.h"
#include "app/runner.h"
#include "platform/core/engine.h"
#include "platform/ui/ui_rect.h"
#include "platform/ui/ui_widgets.h"
#include "window/virtual_display.h"
#include "window/window_front_end.h"

namespace cm {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

// A label seen at the moment of a capture: where the UI model puts it and its colour.
struct LabelSeen {
  UiRect rect;  // screen pixels, origin bottom left
  glm::vec4 color{0.0f};
  bool found = false;
};

// The window, with the real key press a player would make pushed into SDL's queue at its moment, and
// the labels read off the scene in the frame each capture was drawn.
class PlayerAtTheWindow final : public FrontEnd {
 public:
  PlayerAtTheWindow(WindowFrontEnd& window, double escapeAt, std::map<std::string, std::string> labels)
      : window_(window), escapeAt_(escapeAt), labels_(std::move(labels)) {}

  bool open(Engine& engine) override { return window_.open(engine); }
  void beforeFrame(Engine& engine) override {
    if (!pushed_ && time_ + 1e-9 >= escapeAt_) {
      SDL_Event key{};
      key.type = SDL_KEYDOWN;
      key.key.state = SDL_PRESSED;
      key.key.keysym.sym = SDLK_ESCAPE;
      key.key.keysym.scancode = SDL_SCANCODE_ESCAPE;
      SDL_PushEvent(&key);
      key.type = SDL_KEYUP;
      key.key.state = SDL_RELEASED;
      SDL_PushEvent(&key);
      pushed_ = true;
    }
    window_.beforeFrame(engine);
  }
  void afterFrame(Engine& engine, double seconds) override {
    const bool capturing = !engine.device().pendingCaptures.empty();
    std::vector<std::string> paths;
    for (const auto& c : engine.device().pendingCaptures) paths.push_back(c.path);
    window_.afterFrame(engine, seconds);
    time_ = seconds;
    if (!capturing) return;
    for (const std::string& path : paths) {
      const std::string shot = fs::path(path).filename().string();
      auto label = labels_.find(shot);
      if (label == labels_.end()) continue;
      LabelSeen& seen = seen_[shot];
      if (SceneObject* object = engine.findByPath(label->second, false))
        if (auto* rect = object->getComponent<RectTransform>(); rect && object->getComponent<Text>()) {
          seen.rect = rect->screenRect();
          seen.color = object->getComponent<Text>()->color;
          seen.found = true;
        }
    }
  }
  [[nodiscard]] bool closed() const override { return window_.closed(); }
  double frameSeconds(double fixedSeconds) override { return window_.frameSeconds(fixedSeconds); }
  [[nodiscard]] bool runsUntilClosed() const override { return window_.runsUntilClosed(); }

  [[nodiscard]] const std::map<std::string, LabelSeen>& seen() const { return seen_; }

 private:
  WindowFrontEnd& window_;
  double escapeAt_;
  double time_ = 0.0;
  bool pushed_ = false;
  std::map<std::string, std::string> labels_;  // capture file name -> label path
  std::map<std::string, LabelSeen> seen_;
};

struct Picture {
  int width = 0, height = 0;
  std::vector<unsigned char> rgba;
  [[nodiscard]] glm::ivec4 at(int x, int yFromTop) const {
    const auto i =
        (static_cast<std::size_t>(yFromTop) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) *
        4;
    return {rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]};
  }
};

Picture Load(const fs::path& file) {
  Picture p;
  int channels = 0;
  unsigned char* data = stbi_load(file.c_str(), &p.width, &p.height, &channels, 4);
  if (data) {
    p.rgba.assign(data, data + static_cast<std::size_t>(p.width) * static_cast<std::size_t>(p.height) * 4);
    stbi_image_free(data);
  }
  return p;
}

Json ReadJson(const fs::path& file) {
  std::ifstream in(file);
  return Json::parse(in, nullptr, false);
}

int RunHeadlessProgram(const std::vector<std::string>& arguments) {
  std::string command = CM_CITYMISSIONS_EXE;
  for (const auto& a : arguments) command += " '" + a + "'";
  const int status = std::system((command + " 2>/dev/null").c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

constexpr double escapeAt = 18.0;  // the tour's back-key step

TEST(WindowRun, TheTourEndsAsHeadlessAndItsCapturesShowTheirLabels) {
  VirtualDisplay display;
  ASSERT_FALSE(display.name().empty()) << "Xvfb did not start (scripts/install-deps.sh installs it)";
  const fs::path dir = fs::temp_directory_path() / ("cm_window_run_" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);

  // Captures land in the test's folder; the window run leaves the back key to a real SDL event.
  std::ifstream tour(fs::path(CM_SOURCE_DIR) / "tests/window/data/window_tour.jsonl");
  std::ofstream headless(dir / "headless.jsonl"), window(dir / "window.jsonl");
  std::string line;
  int keySteps = 0;
  while (std::getline(tour, line)) {
    Json step = Json::parse(line);
    if (step["do"] == "capture") step["path"] = (dir / step["path"].get<std::string>()).string();
    headless << step.dump() << "\n";
    if (step["do"] == "key") {
      ASSERT_EQ(step["key"], "Escape");
      ASSERT_EQ(step["at"].get<double>(), escapeAt);
      ++keySteps;
      continue;
    }
    window << step.dump() << "\n";
  }
  ASSERT_EQ(keySteps, 1);
  headless.close();
  window.close();

  // A small screen keeps the software renderer quick; both runs use it.
  ASSERT_EQ(
      RunHeadlessProgram({"--headless", "--quiet", "--screen", "640x360", "--profile",
                          (dir / "headless.db").string(), "--scenario", (dir / "headless.jsonl").string(),
                          "--state-out", (dir / "headless_state.json").string()}),
      0);

  // The GL libraries stay mapped after SDL lets them go, so the leak checker can name them.
  for (const char* library :
       {"libGL.so.1", "libGLX_mesa.so.0", "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so"})
    (void)dlopen(library, RTLD_NOW | RTLD_NODELETE);
  setenv("DISPLAY", display.name().c_str(), 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  std::string error;
  auto options = ParseArguments(
      {"--quiet", "--screen", "640x360", "--profile", (dir / "window.db").string(), "--scenario",
       (dir / "window.jsonl").string(), "--state-out", (dir / "window_state.json").string()},
      error);
  ASSERT_TRUE(options) << error;
  WindowSettings settings;
  settings.size = {640, 360};
  settings.fixedFrames = true;
  settings.assetsDirectory = std::string(CM_SOURCE_DIR) + "/assets";
  settings.programPath = CM_CITYMISSIONS_EXE;
  WindowFrontEnd frontEnd(settings);
  const std::map<std::string, std::string> labels{
      {"menu.png", "Canvas/MainMenu/Title"},
      {"mission_hud.png", "Canvas/HUD/Clock"},
      {"driving_hud.png", "DrivingHUD/Tachometer/Speed"},
      {"pause_panel.png", "Panels/PausePanel/ResumeButton/Label"}};
  PlayerAtTheWindow player(frontEnd, escapeAt, labels);
  ASSERT_EQ(RunGame(*options, CM_CITYMISSIONS_EXE, player), ExitOk);

  // The same frames, clicks and back key: the same state, pause included.
  const Json headlessState = ReadJson(dir / "headless_state.json");
  const Json windowState = ReadJson(dir / "window_state.json");
  ASSERT_FALSE(headlessState.is_discarded());
  EXPECT_EQ(windowState, headlessState);
  EXPECT_FLOAT_EQ(windowState["timeScale"].get<float>(), 1e-5f);

  for (const auto& [shot, path] : labels) {
    const Picture picture = Load(dir / shot);
    ASSERT_EQ(picture.width, 640) << shot;
    ASSERT_EQ(picture.height, 360) << shot;
    // Not blank: a drawn screen has many colours, a cleared one a single one.
    std::map<std::uint32_t, int> colours;
    for (std::size_t i = 0; i < picture.rgba.size(); i += 4 * 7)
      ++colours[picture.rgba[i] | picture.rgba[i + 1] << 8 | picture.rgba[i + 2] << 16];
    EXPECT_GT(colours.size(), 20u) << shot << " looks blank";

    // The label's ink is inside its rectangle, as glyphs rather than a fill, and not at the mirrored
    // height, where a picture read upside down would put it.
    const auto seen = player.seen().find(shot);
    ASSERT_TRUE(seen != player.seen().end() && seen->second.found) << shot << ": no " << path;
    const glm::ivec4 ink(glm::round(seen->second.color * 255.0f));
    auto inkIn = [&](glm::vec2 min, glm::vec2 size) {
      int count = 0;
      for (int y = static_cast<int>(min.y); y < static_cast<int>(min.y + size.y); ++y)
        for (int x = static_cast<int>(min.x); x < static_cast<int>(min.x + size.x); ++x) {
          if (x < 0 || y < 0 || x >= picture.width || y >= picture.height) continue;
          const glm::ivec4 c = picture.at(x, picture.height - 1 - y);
          if (std::abs(c.r - ink.r) < 16 && std::abs(c.g - ink.g) < 16 && std::abs(c.b - ink.b) < 16) ++count;
        }
      return count;
    };
    const UiRect& rect = seen->second.rect;
    const int inside = inkIn(rect.min, rect.size);
    const glm::vec2 mirrored(rect.min.x, static_cast<float>(picture.height) - rect.max().y);
    EXPECT_GT(inside, 10) << shot << ": no ink of " << path << " inside its rectangle";
    EXPECT_LT(inside, 0.9f * rect.size.x * rect.size.y) << shot << ": " << path << " is a solid block";
    if (std::abs(mirrored.y - rect.min.y) > rect.size.y) {
      EXPECT_GT(inside, 2 * inkIn(mirrored, rect.size)) << shot << ": " << path << " is drawn upside down";
    }
  }
  fs::remove_all(dir);
}

}  // namespace
}  // namespace cm

// Under the leak checker: the session bus library SDL opens and the GL driver keep a few small blocks
// to the end of the process; they are theirs, not the game's.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libdbus-1.so\nleak:libGLX_mesa.so\nleak:swrast_dri.so\nleak:libgallium\nleak:libLLVM\n";
}

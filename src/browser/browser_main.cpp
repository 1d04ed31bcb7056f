// The browser's entry: the page's arguments (from its address, shell.html) run the game on the page's
// animation frames, and the page hears when the run ends. The same options as the program's.
#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "app/runner.h"
#include "platform/profile/active_profile.h"
#include "platform/profile/profile_database.h"
#include "platform/render/renderer.h"
#include "window/window_front_end.h"

// browser_library.js
extern "C" {
void cm_browser_profile_committed();
void cm_browser_run_ended(int status);
}

namespace cm {
namespace {

// The profile lives in the folder the page keeps in the browser's storage (browser_pre.js).
constexpr const char* profileFile = "/profile/profile.db";
// A fixed-frame run plays as many frames as fit in this much of each animation frame, so a long
// scenario does not crawl at the display's rate, and the page still answers between them.
constexpr double fixedFramesBudgetMs = 30.0;

// A headless run in the page: the scenario's frames and nothing drawn.
class PageHeadless final : public FrontEnd {
 public:
  void afterFrame(Engine& engine, double) override { DropCaptures(engine); }
};

struct PageRun {
  RunOptions options;
  std::unique_ptr<FrontEnd> frontEnd;
  WindowFrontEnd* window = nullptr;
  std::unique_ptr<GameSession> session;
  bool fixedFrames = false;
};

void EndRun(PageRun& run) {
  emscripten_cancel_main_loop();
  int status = run.session->finish();
  if (run.window)
    for (const ScreenshotRequest& shot : run.window->missingScreenshots()) {
      std::cerr << "--screenshot-at " << shot.seconds << ":" << shot.path << ": not written\n";
      if (status == ExitOk) status = ExitBadInput;
    }
  cm_browser_run_ended(status);
}

void AnimationFrame(void* data) {
  auto& run = *static_cast<PageRun*>(data);
  const double start = emscripten_get_now();
  bool going = true;
  do {
    going = run.session->step();
  } while (going && run.fixedFrames && emscripten_get_now() - start < fixedFramesBudgetMs);
  if (!going) EndRun(run);
}

// The canvas's size on the page, in CSS pixels; the window takes the device's pixels from it.
glm::ivec2 CanvasCssSize(glm::ivec2 fallback) {
  double width = 0.0, height = 0.0;
  if (emscripten_get_element_css_size("#canvas", &width, &height) != EMSCRIPTEN_RESULT_SUCCESS ||
      width < 1.0 || height < 1.0)
    return fallback;
  return {static_cast<int>(std::lround(width)), static_cast<int>(std::lround(height))};
}

}  // namespace
}  // namespace cm

int main(int argc, char** argv) {
  using namespace cm;
  std::vector<std::string> arguments(argv + 1, argv + argc);
  std::string error;
  auto options = ParseArguments(arguments, error);
  if (!options) {
    std::cerr << error << "\n" << Usage();
    cm_browser_run_ended(ExitBadInput);
    return ExitBadInput;
  }
  if (options->help) {
    std::cout << Help();
    cm_browser_run_ended(ExitOk);
    return ExitOk;
  }
  if (options->profilePath.empty()) options->profilePath = profileFile;
  const std::string program = argc > 0 ? argv[0] : "citymissions";

  static PageRun run;
  run.options = *options;
  run.fixedFrames = options->headless || !options->scenarioPath.empty() || !options->screenshots.empty();
  if (options->headless) {
    run.frontEnd = std::make_unique<PageHeadless>();
  } else {
    WindowSettings settings = WindowSettingsFor(*options, program);
    settings.browser = true;
    // The page's size unless the address asked for one (a scenario's pictures are made at a set size).
    if (std::find(arguments.begin(), arguments.end(), "--screen") == arguments.end())
      settings.size = CanvasCssSize(settings.size);
    auto window = std::make_unique<WindowFrontEnd>(settings);
    run.window = window.get();
    run.frontEnd = std::move(window);
  }
  run.session = GameSession::Start(run.options, program, *run.frontEnd);
  // Only the page's own profile is kept in the browser's storage; another --profile lives in memory.
  if (run.options.profilePath == profileFile)
    ActiveProfile::Database().onCommitted(&cm_browser_profile_committed);
  emscripten_set_main_loop_arg(&AnimationFrame, &run, 0, false);
  return ExitOk;
}

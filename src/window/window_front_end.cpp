// The window around the frame loop: events into the game's input before each frame, drawing, captures,
// sound and the overlay after it.
#include "window/window_front_end.h"

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <thread>
#include <vector>

#include <SDL.h>
#include <fmt/format.h>
#include <stb_image_write.h>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/render/gl.h"
#include "platform/render/renderer.h"
#include "platform/scene/scene_system.h"
#include "platform/ui/free_pointer.h"
#include "window/developer_overlay.h"
#include "window/sound_output.h"

namespace cm {
namespace {

constexpr double slowestFrame = 1.0 / 15.0;  // a stall (a drag of the window, a breakpoint) is one slow frame
constexpr double quickestFrame = 1e-4;       // the same floor as --dt
constexpr double realTimeLoadSeconds = 0.6;  // a loading bar a player can read

double Milliseconds(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

// The frame's picture, bottom row first as OpenGL reads it, written top row first.
bool WriteScreenPng(const std::string& path, glm::ivec2 size) {
  std::vector<unsigned char> pixels(static_cast<std::size_t>(size.x) * static_cast<std::size_t>(size.y) * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadBuffer(GL_BACK);
  glReadPixels(0, 0, size.x, size.y, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  stbi_flip_vertically_on_write(1);
  return stbi_write_png(path.c_str(), size.x, size.y, 4, pixels.data(), size.x * 4) != 0;
}

// The shipped sounds: beside the program, in the installed share folder, else the source tree's.
std::string FindAssetsDirectory(const std::string& programPath) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path exe = fs::weakly_canonical(fs::path(programPath), ec);
  if (!ec)
    for (const fs::path& candidate :
         {exe.parent_path() / "assets", exe.parent_path() / "../share/citymissions/assets"})
      if (fs::is_directory(candidate / "audio", ec)) return candidate.string();
  return CM_SOURCE_ASSETS_DIR;
}

}  // namespace

WindowSettings WindowSettingsFor(const RunOptions& options, const std::string& programPath) {
  WindowSettings settings;
  settings.size = {options.screenWidth, options.screenHeight};
  // Pictures at set times are the ones a headless run takes only at its fixed frames.
  settings.fixedFrames = !options.scenarioPath.empty() || !options.screenshots.empty();
  settings.paced = options.paced;
  settings.assetsDirectory = FindAssetsDirectory(programPath);
  settings.programPath = programPath;
  settings.developer = options.dev;
  settings.screenshots = options.screenshots;
  return settings;
}

int RunWindow(const RunOptions& options, const std::string& programPath) {
  WindowFrontEnd window(WindowSettingsFor(options, programPath));
  int status = RunGame(options, programPath, window);
  for (const ScreenshotRequest& shot : window.missingScreenshots()) {
    std::cerr << "--screenshot-at " << shot.seconds << ":" << shot.path << ": not written\n";
    if (status == ExitOk) status = ExitBadInput;
  }
  if (!options.quiet && window.stats().frames > 0) {
    std::cerr << "Window: scene " << window.sceneName() << ": " << window.sceneStats().summary() << "\n";
    std::cerr << "Window: whole run: " << window.stats().summary() << "\n";
  }
  return status;
}

std::string WindowTimes::summary() const {
  const double n = frames > 0 ? static_cast<double>(frames) : 1.0;
  return fmt::format(
      "{} frames; frame {:.2f} ms mean, {:.2f} max; logic {:.2f} ms mean, {:.2f} max; render {:.2f} ms mean, "
      "{:.2f} max; {:.0f} draw calls and {:.0f} triangles a frame",
      frames, frame.total / n, frame.most, logic.total / n, logic.most, render.total / n, render.most,
      static_cast<double>(totalDrawCalls) / n, static_cast<double>(totalTriangles) / n);
}

WindowFrontEnd::WindowFrontEnd(WindowSettings settings) : settings_(std::move(settings)) {
  std::stable_sort(
      settings_.screenshots.begin(), settings_.screenshots.end(),
      [](const ScreenshotRequest& a, const ScreenshotRequest& b) { return a.seconds < b.seconds; });
  screenshotsWritten_.assign(settings_.screenshots.size(), false);
}

WindowFrontEnd::~WindowFrontEnd() {
  // GL objects go while their context is still current.
  renderer_.reset();
  overlay_.reset();
  sound_.reset();
  if (context_) SDL_GL_DeleteContext(context_);
  if (window_) SDL_DestroyWindow(window_);
  SDL_Quit();
}

bool WindowFrontEnd::open(Engine& engine) {
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    std::cerr << "citymissions: cannot open a window: " << SDL_GetError()
              << " (no display? --headless runs without one)\n";
    return false;
  }
  // SDL falls back to drawing nowhere when there is no display; a player would see nothing, so that
  // counts as no display unless SDL_VIDEODRIVER asked for it.
  const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
  const char* asked = SDL_getenv("SDL_VIDEODRIVER");
  if ((driver == "offscreen" || driver == "dummy") && !(asked && driver == asked)) {
    std::cerr << "citymissions: cannot open a window: no display (SDL found only its \"" << driver
              << "\" driver; set DISPLAY, or run with --headless)\n";
    return false;
  }
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, settings_.browser ? 0 : 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK,
                      settings_.browser ? SDL_GL_CONTEXT_PROFILE_ES : SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  window_ =
      SDL_CreateWindow("City Missions", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, settings_.size.x,
                       settings_.size.y, SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (window_) context_ = SDL_GL_CreateContext(window_);
  if (!window_ || !context_) {
    std::cerr << "citymissions: cannot open an OpenGL " << (settings_.browser ? "ES 3.0" : "3.3")
              << " window: " << SDL_GetError() << "\n";
    return false;
  }
  SDL_GL_MakeCurrent(window_, context_);
  // A scenario runs as fast as it can; play waits for the display. The page's frames pace themselves.
  if (!settings_.browser) SDL_GL_SetSwapInterval(settings_.fixedFrames ? 0 : 1);
  // Played in real time, a load lasts long enough for its bar to be seen filling.
  if (!settings_.fixedFrames) SceneSystem::Of(engine).minimumLoadSeconds = realTimeLoadSeconds;
  int width = 0, height = 0;
  SDL_GL_GetDrawableSize(window_, &width, &height);
  engine.screenSize = {width, height};
  Log::Write(fmt::format("Window: {}x{} on {}, OpenGL {}", width, height, driver,
                         reinterpret_cast<const char*>(glGetString(GL_VERSION))));
  try {
    RendererSettings drawing;
    drawing.fontFiles = BundledFontFiles(settings_.programPath);
    renderer_ = std::make_unique<Renderer>(drawing);
  } catch (const std::exception& e) {
    // The game still plays and answers; the window only shows its clear colour.
    Log::Write(std::string("Window: no renderer: ") + e.what());
  }
  overlay_ = std::make_unique<DeveloperOverlay>(window_, context_, settings_.browser);
  overlay_->setShown(settings_.developer);
  sound_ = std::make_unique<SoundOutput>();
  sound_->open(settings_.assetsDirectory + "/audio");
  return true;
}

void WindowFrontEnd::beforeFrame(Engine& engine) {
  SDL_Event event;
  while (SDL_PollEvent(&event)) {
    if (event.type == SDL_QUIT ||
        (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_CLOSE)) {
      closed_ = true;
      continue;
    }
    if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
      int width = 0, height = 0;
      SDL_GL_GetDrawableSize(window_, &width, &height);
      engine.screenSize = {std::max(1, width), std::max(1, height)};
      continue;
    }
    if (overlay_ && overlay_->handle(event)) continue;
    controls_.handle(event, engine.input(), engine.screenSize);
  }
  controls_.beforeFrame(engine.input());
  engine.device().developerTools = settings_.developer || (overlay_ && overlay_->shown());
  logicStart_ = Clock::now();
}

double WindowFrontEnd::frameSeconds(double fixedSeconds) {
  // Paced, the game takes as long as it says: a frame never starts before its predecessor's time is up.
  if (settings_.fixedFrames && settings_.paced && started_) {
    const auto due =
        lastFrame_ + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(fixedSeconds));
    std::this_thread::sleep_until(due);
  }
  const auto now = Clock::now();
  const double measured = started_ ? std::chrono::duration<double>(now - lastFrame_).count() : fixedSeconds;
  lastFrame_ = now;
  started_ = true;
  if (settings_.fixedFrames) return fixedSeconds;
  return std::clamp(measured, quickestFrame, slowestFrame);
}

void WindowFrontEnd::afterFrame(Engine& engine, double seconds) {
  const auto logicEnd = Clock::now();
  draw(engine);
  fulfilCaptures(engine);
  takeScreenshots(engine, seconds);
  if (overlay_) overlay_->draw(engine, stats_);
  SDL_GL_SwapWindow(window_);
  const auto renderEnd = Clock::now();
  if (sound_) sound_->afterFrame(engine);
  applyPointerMode(engine);
  const double frameMs =
      stats_.frames > 0 ? Milliseconds(renderEnd - previousEnd_) : Milliseconds(renderEnd - logicStart_);
  previousEnd_ = renderEnd;
  stats_.add(frameMs, Milliseconds(logicEnd - logicStart_), Milliseconds(renderEnd - logicEnd));
  // Figures per scene: a mission's frames apart from the menu's and the loading screens'.
  const std::string& scene = SceneSystem::Of(engine).activeName();
  if (scene != sceneName_) {
    if (sceneStats_.frames > 0) Log::Write("Window: scene " + sceneName_ + ": " + sceneStats_.summary());
    sceneStats_ = WindowTimes{};
    sceneName_ = scene;
  }
  sceneStats_.drawCalls = stats_.drawCalls;
  sceneStats_.triangles = stats_.triangles;
  sceneStats_.add(stats_.frame.last, stats_.logic.last, stats_.render.last);
}

void WindowFrontEnd::draw(Engine& engine) {
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glViewport(0, 0, engine.screenSize.x, engine.screenSize.y);
  if (renderer_) {
    const FrameStats drawn = renderer_->render(engine, engine.screenSize);
    stats_.drawCalls = drawn.drawCalls;
    stats_.triangles = drawn.triangles;
    return;
  }
  glClearColor(0.12f, 0.14f, 0.18f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  stats_.drawCalls = 0;
  stats_.triangles = 0;
}

// The game's picture without the overlay, as the player's capture asked for it: the renderer draws it
// again at the size asked for; without one the screen is read back as it is.
void WindowFrontEnd::fulfilCaptures(Engine& engine) {
  if (renderer_) {
    FulfilCaptures(*renderer_, engine);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, engine.screenSize.x, engine.screenSize.y);
    return;
  }
  auto& requests = engine.device().pendingCaptures;
  for (const CaptureRequest& request : requests) {
    if (request.superSize > 1)
      Log::Write(fmt::format("Capture: {} at the screen's size; a {}x picture needs the renderer",
                             request.path, request.superSize));
    if (!WriteScreenPng(request.path, engine.screenSize))
      Log::Write("Capture: cannot write " + request.path);
    else
      Log::Write("Capture: wrote " + request.path);
  }
  requests.clear();
}

// The frame that reaches a picture's time is the one it shows, drawn again without the overlay.
void WindowFrontEnd::takeScreenshots(Engine& engine, double seconds) {
  auto& shots = settings_.screenshots;
  while (nextScreenshot_ < shots.size() && shots[nextScreenshot_].seconds <= seconds + 1e-9) {
    const ScreenshotRequest& shot = shots[nextScreenshot_];
    screenshotsWritten_[nextScreenshot_] = renderer_ && renderer_->capture(engine, shot.path, 1);
    if (screenshotsWritten_[nextScreenshot_]) Log::Write("Screenshot " + shot.path + " written");
    ++nextScreenshot_;
  }
  if (renderer_) {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, engine.screenSize.x, engine.screenSize.y);
  }
}

std::vector<ScreenshotRequest> WindowFrontEnd::missingScreenshots() const {
  std::vector<ScreenshotRequest> out;
  for (std::size_t i = 0; i < settings_.screenshots.size(); ++i)
    if (!screenshotsWritten_[i]) out.push_back(settings_.screenshots[i]);
  return out;
}

void WindowFrontEnd::applyPointerMode(Engine& engine) {
  const PointerMode mode = ChoosePointerMode(engine.input(), engine.time().timeScale, controls_.freeKeyHeld(),
                                             PointerWantedFree(engine));
  controls_.setMode(mode);
  if (mode.relative != appliedMode_.relative) SDL_SetRelativeMouseMode(mode.relative ? SDL_TRUE : SDL_FALSE);
  if (mode.shown != appliedMode_.shown) SDL_ShowCursor(mode.shown ? SDL_ENABLE : SDL_DISABLE);
  appliedMode_ = mode;
}

}  // namespace cm

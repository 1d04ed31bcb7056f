// The frame's drawing order: cameras into their pictures, the screen's camera, then the UI over it.
#include "platform/render/renderer.h"

#include <algorithm>
#include <filesystem>
#include <utility>

#include <fmt/format.h>
#include <stb_image.h>
#include <stb_image_write.h>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/media/camera.h"
#include "platform/media/pictures.h"
#include "platform/render/for_each.h"
#include "platform/render/gl.h"
#include "platform/render/gl_objects.h"
#include "platform/render/scene_pass.h"
#include "platform/render/ui_pass.h"
#include "platform/ui/ui_rect.h"
#include "platform/ui/ui_widgets.h"

namespace cm {
namespace {

// Keeps a capture's memory within bounds: a 1920x1080 screen at 8 is already 15360x8640, about 530
// MB of RGBA.
constexpr int maxSuperSize = 8;
// An image that is collapsed or still without a size would otherwise ask for a target of zero
// pixels.
constexpr int smallestTarget = 16;  // pixels on a side of a camera's picture

// Row y goes to size.y - 1 - y, so of three rows the first and last change places and the middle
// one stays. The input must be tightly packed, size.x * 4 bytes to a row, and the size positive,
// which setPicture checks beforehand.
std::vector<std::uint8_t> FlipRows(glm::ivec2 size, const std::uint8_t* rgba) {
  const std::size_t row = static_cast<std::size_t>(size.x) * 4;
  std::vector<std::uint8_t> out(row * static_cast<std::size_t>(size.y));
  for (int y = 0; y < size.y; ++y)
    std::copy_n(rgba + row * static_cast<std::size_t>(y), row,
                out.begin() + static_cast<std::ptrdiff_t>(row * static_cast<std::size_t>(size.y - 1 - y)));
  return out;
}

}  // namespace

// Outside the picture the answer is transparent black, so the empty result of a failed
// renderPicture can be asked too. Inside, pixel (2, 1) of a picture 10 wide starts at byte (1 * 10
// + 2) * 4 = 48.
glm::u8vec4 FramePixels::at(int x, int y) const {
  if (x < 0 || y < 0 || x >= size.x || y >= size.y) return glm::u8vec4(0);
  const std::size_t i =
      (static_cast<std::size_t>(y) * static_cast<std::size_t>(size.x) + static_cast<std::size_t>(x)) * 4;
  return {rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]};
}

// The UI pass reads settings_, so settings_ has to stay declared ahead of ui_. The callback keeps
// `this` to look pictures up by name while drawing, which ties the UI pass to this Renderer's
// address.
Renderer::Renderer(RendererSettings settings)
    : settings_(std::move(settings)),
      scene_(std::make_unique<ScenePass>()),
      ui_(std::make_unique<UiPass>(settings_.fontFiles.empty() ? BundledFontFiles() : settings_.fontFiles,
                                   [this](const std::string& name) { return picture(name); })) {}

Renderer::~Renderer() = default;

const std::vector<DrawnText>& Renderer::lastTexts() const { return ui_->drawnTexts(); }

bool Renderer::fontCovers(char32_t codepoint) const { return ui_->font().covers(codepoint); }

// A camera's target hides an uploaded picture of the same name. The maps own what is returned: the
// pointer dies when setPicture replaces the texture or drawTargets makes the target anew at
// another size.
const Texture* Renderer::picture(const std::string& name) const {
  if (auto t = targets_.find(name); t != targets_.end()) return &t->second->color();
  if (auto p = pictures_.find(name); p != pictures_.end()) return p->second.get();
  return nullptr;
}

// A bad size or null pixels leave any earlier picture of that name in place. The buffer is read
// during the call only, so the caller may free it straight after.
void Renderer::setPicture(const std::string& name, glm::ivec2 size, const std::uint8_t* rgba) {
  if (size.x <= 0 || size.y <= 0 || !rgba) return;
  // GL's first row is the bottom one, where images put their v = 0.
  const std::vector<std::uint8_t> bottomUp = FlipRows(size, rgba);
  pictures_[name] = std::make_unique<Texture>(size, bottomUp.data());
}

// First the textures of pictures gone from the registry are dropped, then new or changed ones are
// uploaded. Pictures given straight to setPicture have no entry in registryVersions_, so the first
// step passes them by.
void Renderer::syncPictures(Engine& engine) {
  const auto* registry = engine.system<Pictures>();
  if (!registry && registryVersions_.empty()) return;
  for (auto it = registryVersions_.begin(); it != registryVersions_.end();) {
    if (registry && registry->find(it->first)) {
      ++it;
      continue;
    }
    pictures_.erase(it->first);
    it = registryVersions_.erase(it);
  }
  if (!registry) return;
  for (const auto& [name, picture] : registry->all()) {
    // A name seen for the first time starts at version 0, so a picture is uploaded once its
    // registry version differs from that.
    auto& uploaded = registryVersions_[name];
    if (uploaded == picture.version) continue;
    setPicture(name, {picture.width, picture.height}, picture.rgba.data());
    // Noted even when setPicture turned the picture down, so a bad one is not tried again until
    // its version changes.
    uploaded = picture.version;
  }
}

bool Renderer::loadPicture(const std::string& name, const std::string& file) {
  int width = 0, height = 0, channels = 0;
  // The last argument makes stb_image deliver four channels whatever the file has, as setPicture
  // expects; `channels` only receives the file's own count.
  stbi_uc* pixels = stbi_load(file.c_str(), &width, &height, &channels, 4);
  if (!pixels) {
    Log::Write(fmt::format("{}: cannot load the picture \"{}\": {}", file, name, stbi_failure_reason()));
    return false;
  }
  setPicture(name, {width, height}, pixels);
  stbi_image_free(pixels);
  return true;
}

Camera* Renderer::screenCamera(Engine&) const {
  // The main camera when it is on; else the latest other view of the world (a vehicle or cut-scene
  // camera), preferring perspective ones, since an orthographic camera without a picture is a map view.
  Camera* latest = nullptr;
  // Both pointers are overwritten as the loop goes on, so the last match wins: of a map view, a
  // vehicle camera in perspective and another map view, the vehicle camera is chosen. The result
  // is null when every camera draws into a picture.
  Camera* latestPerspective = nullptr;
  for (Camera* camera : cameras_) {
    if (!camera->targetTexture.empty()) continue;
    if (camera->object().tag() == "MainCamera") return camera;
    latest = camera;
    if (!camera->orthographic) latestPerspective = camera;
  }
  return latestPerspective ? latestPerspective : latest;
}

// The guard spans the whole loop because render goes on to draw the screen into the framebuffer
// its caller had bound. Needs cameras_ filled and the scene gathered for this frame.
void Renderer::drawTargets(Engine& engine, FrameStats& stats) {
  const FramebufferRestore restore;
  for (Camera* camera : cameras_) {
    if (camera->targetTexture.empty()) continue;
    // As large as the image that shows it on screen, so a minimap is drawn at the size it is seen.
    glm::ivec2 size = settings_.defaultTargetSize;
    if (const Image* shown = engine.findObjectOfType<Image>([&](const Image& image) {
          return image.isActiveAndEnabled() && image.sprite == camera->targetTexture;
        })) {
      const UiRect bounds = ScreenBounds(PlacementOf(shown->object()));
      size = glm::ivec2(glm::round(bounds.size));
    }
    // An image of 3x900 pixels gets a target of 16x900, and no side goes past 4096.
    size = glm::clamp(size, glm::ivec2(smallestTarget), glm::ivec2(4096));
    auto& target = targets_[camera->targetTexture];
    // The target is kept from frame to frame and made anew only when the size changes, so an image
    // that is animated in size costs a new target each time.
    if (!target || target->size() != size) target = std::make_unique<RenderTarget>(size);
    if (!target->complete()) continue;
    target->bind();
    CameraView view = camera->view();
    view.screenSize = glm::vec2(size);
    scene_->draw(view, size, stats);
  }
}

// The order matters: pictures are synced and targets drawn before the UI, which shows both by
// name, and the scene is gathered once for all cameras. A size below one pixel is raised to 1.
FrameStats Renderer::render(Engine& engine, glm::ivec2 size) {
  FrameStats stats;
  size = glm::max(size, glm::ivec2(1));
  // Plain pointers into the scene, gathered afresh for each frame because cameras may come and go
  // between frames.
  cameras_.clear();
  ForEachComponent<Camera>(engine, [&](Camera& camera) {
    if (camera.enabled()) cameras_.push_back(&camera);
    return;
  });
  syncPictures(engine);
  scene_->gather(engine);
  drawTargets(engine, stats);
  // Drawing the targets left the viewport at the size of the last one, and without a screen camera
  // nothing else here would set it back.
  glViewport(0, 0, size.x, size.y);
  if (Camera* camera = screenCamera(engine)) {
    CameraView view = camera->view();
    // A capture draws the same view larger: the aspect stays the screen's.
    view.screenSize = glm::vec2(size);
    scene_->draw(view, size, stats);
  } else {
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  }
  ui_->draw(engine, size, stats);
  last_ = stats;
  return stats;
}

// The target is reused while the size stays the same. If it is incomplete, the result has no
// pixels and `stats` is left untouched; capture tests for exactly that empty rgba.
FramePixels Renderer::renderPicture(Engine& engine, glm::ivec2 size, FrameStats* stats) {
  FramePixels picture;
  size = glm::max(size, glm::ivec2(1));
  if (!offscreen_ || offscreen_->size() != size) offscreen_ = std::make_unique<RenderTarget>(size);
  if (!offscreen_->complete()) return picture;
  {
    const FramebufferRestore restore;
    offscreen_->bind();
    const FrameStats drawn = render(engine, size);
    if (stats) *stats = drawn;
  }
  picture.size = size;
  picture.rgba = offscreen_->readPixels();
  return picture;
}

bool Renderer::capture(Engine& engine, const std::string& path, int superSize) {
  const int factor = std::clamp(superSize, 1, maxSuperSize);
  // A 1280x720 screen at factor 2 gives 2560x1440. Both sides take the same factor, so the shape
  // of the picture stays that of the screen.
  const glm::ivec2 size = glm::max(engine.screenSize, glm::ivec2(1)) * factor;
  GLint largest = 0;
  glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &largest);
  // Tested before anything is allocated, because the driver's limit holds for each side by itself,
  // whatever the total number of pixels.
  if (size.x > largest || size.y > largest) {
    Log::Write(fmt::format("{}: a {}x{} capture is larger than this driver draws ({})", path, size.x, size.y,
                           largest));
    return false;
  }
  const FramePixels picture = renderPicture(engine, size);
  if (picture.rgba.empty()) {
    Log::Write(path + ": the capture could not be drawn offscreen");
    return false;
  }
  if (!stbi_write_png(path.c_str(), size.x, size.y, 4, picture.rgba.data(), size.x * 4)) {
    Log::Write(path + ": cannot write the capture");
    return false;
  }
  // A capture is a big allocation; the screen's next frame needs none of it.
  offscreen_.reset();
  return true;
}

void FulfilCaptures(Renderer& renderer, Engine& engine, const std::string& folder) {
  if (engine.device().pendingCaptures.empty()) return;
  // The list is taken before any drawing, so a request added while a capture is drawn lands in the
  // emptied list and waits for the next call. Clearing it afterwards matters because a moved-from
  // vector need not be empty.
  std::vector<CaptureRequest> requests = std::move(engine.device().pendingCaptures);
  engine.device().pendingCaptures.clear();
  for (const CaptureRequest& request : requests) {
    const std::filesystem::path path(request.path);
    // With the folder "/data", "shots/a.png" becomes "/data/shots/a.png", while an absolute path
    // is used as it stands.
    const std::string file = folder.empty() || path.is_absolute() ? request.path : (folder / path).string();
    renderer.capture(engine, file, request.superSize);
  }
}

// The early return also guards front(), which must not be called on an empty list.
void DropCaptures(Engine& engine) {
  auto& pending = engine.device().pendingCaptures;
  if (pending.empty()) return;
  Log::Write(fmt::format("{} screen capture(s) dropped, first {}: nothing draws in this run", pending.size(),
                         pending.front().path));
  pending.clear();
}

std::vector<std::string> BundledFontFiles(const std::string& programPath) {
  namespace fs = std::filesystem;
  std::vector<std::string> files;
  for (const char* name : {"DejaVuSans.ttf", "DroidSansFallbackSubset.ttf"}) {
    const fs::path relative = fs::path("fonts") / name;
    std::error_code ec;
    // The source tree's path is the starting value and goes into the list unchecked if no
    // candidate is found. Each font is looked up by itself, and the result has one entry per name
    // in fallback order.
    std::string found = (fs::path(CM_SOURCE_ASSETS_DIR) / relative).string();
    if (!programPath.empty()) {
      // Symbolic links are resolved first, so a program started through a link looks beside its
      // real file. For /opt/game/bin/app the places are /opt/game/bin/assets and then
      // /opt/game/share/citymissions/assets. An error here leaves the source path standing.
      const fs::path exe = fs::weakly_canonical(fs::path(programPath), ec);
      if (!ec)
        for (const fs::path& candidate : {exe.parent_path() / "assets" / relative,
                                          exe.parent_path() / "../share/citymissions/assets" / relative})
          if (fs::exists(candidate, ec)) {
            found = candidate.string();
            break;
          }
    }
    files.push_back(std::move(found));
  }
  return files;
}

}  // namespace cm

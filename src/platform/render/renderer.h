// Draws the engine's active scene: the 3D view of its cameras, then its canvases and GUI labels. The
// front end that owns a GL 3.3 core context (a window, or OffscreenContext) makes one after the context
// is current and calls it after each frame.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <glm/glm.hpp>

#include "platform/render/drawn_text.h"
#include "platform/render/frame_stats.h"

namespace cm {

class Engine;
class Camera;
class ScenePass;
class UiPass;
class Texture;
class RenderTarget;

struct RendererSettings {
  std::vector<std::string> fontFiles;  // the fallback chain, first font first; empty: the bundled fonts
  // Size of a picture a camera draws into when no image on a canvas shows it. [Units: pixels]
  glm::ivec2 defaultTargetSize{256, 256};
};

// A drawn frame read back: RGBA rows from the top.
struct FramePixels {
  glm::ivec2 size{0};
  std::vector<std::uint8_t> rgba;
  [[nodiscard]] glm::u8vec4 at(int x, int y) const;  // y from the top
};

class Renderer {
 public:
  // Needs the context current; throws std::runtime_error when the font or the shaders cannot be made.
  explicit Renderer(RendererSettings settings = {});
  // Frees its GL objects: the context must still be current.
  ~Renderer();
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  // One frame into the framebuffer bound now, `size` pixels showing the engine's screen (a capture
  // draws at a multiple of it). Cameras drawing into pictures draw first, into their own targets.
  FrameStats render(Engine& engine, glm::ivec2 size);
  // The same frame into an offscreen target of `size`, read back.
  FramePixels renderPicture(Engine& engine, glm::ivec2 size, FrameStats* stats = nullptr);
  // The frame at superSize times the screen's size, written as a PNG; false (and a log line) if not.
  bool capture(Engine& engine, const std::string& path, int superSize = 1);

  // A picture UI images show by name (`Image::sprite`). Rows from the top, RGBA.
  void setPicture(const std::string& name, glm::ivec2 size, const std::uint8_t* rgba);
  // Loads a PNG or JPEG through stb_image; false (and a log line) when it cannot.
  bool loadPicture(const std::string& name, const std::string& file);

  [[nodiscard]] const FrameStats& lastStats() const { return last_; }
  // The texts of the last frame drawn, where their glyphs landed (see DrawnText).
  [[nodiscard]] const std::vector<DrawnText>& lastTexts() const;
  // Whether some font the renderer draws with has the character.
  [[nodiscard]] bool fontCovers(char32_t codepoint) const;

 private:
  const Texture* picture(const std::string& name) const;
  // Uploads what the engine's picture registry (downloads, decoded files) gained or replaced since.
  void syncPictures(Engine& engine);
  void drawTargets(Engine& engine, FrameStats& stats);
  [[nodiscard]] Camera* screenCamera(Engine& engine) const;

  RendererSettings settings_;
  std::unique_ptr<ScenePass> scene_;
  std::unique_ptr<UiPass> ui_;
  std::unordered_map<std::string, std::unique_ptr<Texture>> pictures_;
  std::unordered_map<std::string, std::uint64_t> registryVersions_;  // registry pictures uploaded, by version
  std::unordered_map<std::string, std::unique_ptr<RenderTarget>> targets_;
  std::vector<Camera*> cameras_;
  std::unique_ptr<RenderTarget> offscreen_;  // for pictures and captures
  FrameStats last_;
};

// Takes every capture the frame asked for (Device::pendingCaptures) and writes it; a relative path is
// taken inside `folder` (the app's writable folder) when one is given, else in the working directory.
void FulfilCaptures(Renderer& renderer, Engine& engine, const std::string& folder = {});
// Takes them and writes nothing, with one log line: for a front end that cannot draw.
void DropCaptures(Engine& engine);

// The fonts the game ships, in fallback order (assets/fonts: DejaVuSans.ttf for Latin, then the CJK
// subset): beside the program, in an installed share folder, else in the source tree.
[[nodiscard]] std::vector<std::string> BundledFontFiles(const std::string& programPath = {});

}  // namespace cm

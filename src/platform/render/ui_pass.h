// The 2D pass: every active canvas in sort order, then the frame's immediate-mode labels, in one
// streamed vertex buffer that breaks only where the picture or the clip changes.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>

#include "platform/render/drawn_text.h"
#include "platform/render/font_atlas.h"
#include "platform/render/frame_stats.h"
#include "platform/render/gl_objects.h"
#include "platform/ui/ui_rect.h"
#include "platform/ui/ui_widgets.h"

namespace cm {

class Engine;
class SceneObject;
class Canvas;

// A picture by name (a file loaded into the renderer, or a camera's target), or null to show the tint.
using PictureLookup = std::function<const Texture*(const std::string& name)>;

class UiPass {
 public:
  // The smallest size a text shrinks to before it breaks inside words. [Units: the rectangle's]
  static constexpr float smallestFontSize = 8.0f;

  UiPass(const std::vector<std::string>& fontFiles, PictureLookup pictures);

  // Draws over the bound framebuffer, `size` pixels showing the engine's screen.
  void draw(Engine& engine, glm::ivec2 size, FrameStats& stats);
  [[nodiscard]] const std::vector<DrawnText>& drawnTexts() const { return drawnTexts_; }
  [[nodiscard]] FontAtlas& font() { return font_; }

 private:
  struct Clip {
    glm::ivec2 min{0}, max{0};  // pixels
    bool on = false;
  };
  struct Line {
    std::size_t begin, end;
    float width;
  };
  void walk(const SceneObject& object, const Clip& clip);
  void drawImage(const Image& image, const Clip& clip);
  // Canvas texts shrink until they fit their rectangle (`fit`); immediate-mode labels draw as asked.
  void drawText(const UiPlacement& placement, const UiRect& rect, std::string_view text, float fontSize,
                TextAnchor alignment, glm::vec4 color, const Clip& clip, bool fit, DrawnText& record);
  // Wraps at spaces and around CJK characters; `breakWords` also inside words too long for a line.
  void layout(std::string_view text, float fontSize, float width, bool breakWords);
  [[nodiscard]] bool laidOutFits(float fontSize, glm::vec2 size) const;
  float fitSize(std::string_view text, float fontSize, glm::vec2 size, bool& breakWords);
  void quad(const glm::mat3& toPixels, glm::vec2 min, glm::vec2 max, glm::vec2 uvMin, glm::vec2 uvMax,
            glm::vec4 color);
  void use(unsigned texture, const Clip& clip);
  void flush();

  FontAtlas font_;
  PictureLookup pictures_;
  ShaderProgram program_;
  VertexArray batch_;
  int uProjection_, uTexture_;
  std::vector<float> vertices_;
  std::vector<Line> lines_;
  float widest_ = 0.0f;  // of the lines laid out last
  std::vector<DrawnText> drawnTexts_;
  std::vector<Canvas*> canvases_;
  glm::vec2 pixelScale_{1.0f};  // drawn pixels per screen pixel
  glm::ivec2 size_{0};
  unsigned texture_ = 0;
  Clip clip_;
  FrameStats* stats_ = nullptr;
};

}  // namespace cm

// One font baked into a texture through stb_truetype, with the measures text layout needs.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>

#include "platform/render/gl_objects.h"

namespace cm {

// Where a glyph's picture lies, relative to the pen on the baseline, y growing downwards, at one pixel
// of font size per unit of `size` passed in.
struct GlyphBox {
  glm::vec2 min{0.0f}, max{0.0f};      // offsets from the pen
  glm::vec2 uvMin{0.0f}, uvMax{0.0f};  // in the atlas
  float advance = 0.0f;
  bool missing = false;  // not in the font or not baked: drawn as an outlined box
};

// Latin-1 and Latin Extended-A are baked; any other character (CJK among them) shows as a box.
class FontAtlas {
 public:
  // Throws std::runtime_error when the file cannot be read or is no font.
  explicit FontAtlas(const std::string& fontFile);
  ~FontAtlas();
  FontAtlas(const FontAtlas&) = delete;
  FontAtlas& operator=(const FontAtlas&) = delete;

  // The texture: white glyph shapes in alpha, plus an opaque white patch for plain rectangles.
  [[nodiscard]] const Texture& texture() const { return texture_; }
  [[nodiscard]] glm::vec2 whiteUv() const { return whiteUv_; }

  [[nodiscard]] GlyphBox glyph(char32_t codepoint, float size) const;
  // Baseline below the line's top, and the distance between baselines, at this size.
  [[nodiscard]] float ascent(float size) const { return ascent_ * size; }
  [[nodiscard]] float lineHeight(float size) const { return lineHeight_ * size; }

 private:
  struct Baked;
  std::unique_ptr<Baked> baked_;
  Texture texture_;
  glm::vec2 whiteUv_{0.0f};
  float ascent_ = 0.8f, lineHeight_ = 1.2f;  // per unit of font size
};

// The next character of UTF-8 text, advancing `at`; a broken sequence reads as U+FFFD.
[[nodiscard]] char32_t NextCodepoint(std::string_view text, std::size_t& at);

}  // namespace cm

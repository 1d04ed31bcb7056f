// A chain of fonts baked into one texture through stb_truetype, glyph by glyph as texts ask for them, with
// the measures text layout needs.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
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
  bool missing = false;  // in no font of the chain, or no room left to bake it: drawn as an outlined box
};

// The first font that has a character draws it: the Latin font first, then the fallbacks (CJK). Latin-1
// and Latin Extended-A are baked up front; any other character when a text first shows it, so the
// atlas holds what the game's texts use and what the host sends, not whole scripts.
class FontAtlas {
 public:
  static constexpr int atlasSize = 2048;  // pixels on a side: room for the Latin set and about 1500 more
  static constexpr float bakedSize =
      40.0f;  // pixels per em the glyphs are rasterised at; drawing scales them

  // Throws std::runtime_error when a file cannot be read or is no font, or the list is empty.
  explicit FontAtlas(const std::vector<std::string>& fontFiles);
  ~FontAtlas();
  FontAtlas(const FontAtlas&) = delete;
  FontAtlas& operator=(const FontAtlas&) = delete;

  // The texture: white glyph shapes in alpha, plus an opaque white patch for plain rectangles. Glyphs
  // baked since the last call are uploaded first, so call it before each draw that samples it.
  [[nodiscard]] const Texture& texture();
  [[nodiscard]] glm::vec2 whiteUv() const { return whiteUv_; }

  // Bakes the character on first use; a character no font has is remembered as missing.
  [[nodiscard]] GlyphBox glyph(char32_t codepoint, float size);
  // Whether some font of the chain has the character, without baking it.
  [[nodiscard]] bool covers(char32_t codepoint) const;
  // Baseline below the line's top, and the distance between baselines, at this size (the first font's).
  [[nodiscard]] float ascent(float size) const { return ascent_ * size; }
  [[nodiscard]] float lineHeight(float size) const { return lineHeight_ * size; }
  [[nodiscard]] std::size_t bakedGlyphs() const { return baked_; }

 private:
  struct Font;
  struct Entry {
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // atlas pixels
    glm::vec2 offsetMin{0.0f}, offsetMax{0.0f};
    float advance = 0.0f;
    bool known = false, missing = false;
  };
  static constexpr char32_t directCount = 0x180;  // ASCII, Latin-1, Latin Extended-A: an array, not a map

  Entry& entry(char32_t codepoint);
  void bake(char32_t codepoint, Entry& out);

  std::vector<std::unique_ptr<Font>> fonts_;
  struct Packer;
  std::unique_ptr<Packer> packer_;
  std::vector<unsigned char> alpha_;  // the atlas as baked, one byte a pixel
  std::vector<std::uint8_t> upload_;  // RGBA rows of the dirty band, reused
  std::array<Entry, directCount> direct_{};
  std::unordered_map<char32_t, Entry> others_;
  int dirtyTop_ = 0, dirtyBottom_ = 0;  // rows [top, bottom) baked since the last upload
  bool full_ = false;
  std::size_t baked_ = 0;
  Texture texture_;
  glm::vec2 whiteUv_{0.0f};
  float ascent_ = 0.8f, lineHeight_ = 1.2f;  // per unit of font size
};

// The next character of UTF-8 text, advancing `at`; a broken sequence reads as U+FFFD.
[[nodiscard]] char32_t NextCodepoint(std::string_view text, std::size_t& at);
// Scripts written without spaces between words (CJK): a line may break before and after each character.
[[nodiscard]] bool BreaksAnywhere(char32_t codepoint);

}  // namespace cm

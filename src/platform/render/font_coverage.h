// Which characters the game's font draws as glyphs, read from the font file alone, without a GL context,
// so a headless run can tell whether a label would show boxes.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace cm {

// The characters the font atlas bakes: printable ASCII, Latin-1 and Latin Extended-A. Any other is drawn
// as an outlined box, as is one of these the font lacks.
struct GlyphRange {
  char32_t first;
  int count;
};
inline constexpr GlyphRange bakedGlyphRanges[] = {{32, 95}, {160, 224}};

class FontCoverage {
 public:
  // Throws std::runtime_error when the file cannot be read or is no font.
  explicit FontCoverage(const std::string& fontFile);
  ~FontCoverage();
  FontCoverage(const FontCoverage&) = delete;
  FontCoverage& operator=(const FontCoverage&) = delete;

  [[nodiscard]] bool drawn(char32_t codepoint) const;
  // Whether every character of UTF-8 text is drawn as a glyph; line breaks need none, and a broken
  // sequence is a box.
  [[nodiscard]] bool covers(std::string_view text) const;

 private:
  struct Font;
  std::unique_ptr<Font> font_;
};

}  // namespace cm

// Which characters the game's fonts draw as glyphs, read from the font files alone, without a GL context,
// so a headless run can tell whether a label would show boxes.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace cm {

// The same chain the font atlas draws from (BundledFontFiles): a character some font of it has is drawn
// as a glyph, any other as an outlined box.
class FontCoverage {
 public:
  // Throws std::runtime_error when a file cannot be read or is no font, or the list is empty.
  explicit FontCoverage(const std::vector<std::string>& fontFiles);
  ~FontCoverage();
  FontCoverage(const FontCoverage&) = delete;
  FontCoverage& operator=(const FontCoverage&) = delete;

  [[nodiscard]] bool drawn(char32_t codepoint) const;
  // Whether every character of UTF-8 text is drawn as a glyph; line breaks need none, and a broken
  // sequence is a box.
  [[nodiscard]] bool covers(std::string_view text) const;

 private:
  struct Font;
  std::vector<std::unique_ptr<Font>> fonts_;
};

}  // namespace cm

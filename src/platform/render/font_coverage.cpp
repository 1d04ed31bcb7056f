// Glyph lookups in the font files through stb_truetype.
#include "platform/render/font_coverage.h"

#include <fstream>
#include <iterator>
#include <stdexcept>

#include <stb_truetype.h>

#include "platform/render/font_atlas.h"

namespace cm {

// Answers whether text can be shown as glyphs by keeping each font file in memory and asking
// stb_truetype for glyph indices. The constructor loads the chain, drawn() searches it for one
// character, and covers() decodes a text with NextCodepoint and stops at the first character not
// found. In each font, info points into file, so those bytes must not change while it is in use.
struct FontCoverage::Font {
  std::vector<unsigned char> file;
  stbtt_fontinfo info{};
};

FontCoverage::FontCoverage(const std::vector<std::string>& fontFiles) {
  if (fontFiles.empty()) throw std::runtime_error("no font to draw texts with");
  for (const std::string& fontFile : fontFiles) {
    auto font = std::make_unique<Font>();
    std::ifstream in(fontFile, std::ios::binary);
    if (!in) throw std::runtime_error(fontFile + ": cannot read the font");
    font->file.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (font->file.empty() ||
        !stbtt_InitFont(&font->info, font->file.data(), stbtt_GetFontOffsetForIndex(font->file.data(), 0)))
      throw std::runtime_error(fontFile + ": not a font stb_truetype can read");
    fonts_.push_back(std::move(font));
  }
}

FontCoverage::~FontCoverage() = default;

bool FontCoverage::drawn(char32_t codepoint) const {
  // Glyph index 0 is the font's own missing-glyph picture, so it counts as not found.
  for (const auto& font : fonts_)
    if (stbtt_FindGlyphIndex(&font->info, static_cast<int>(codepoint)) != 0) return true;
  return false;
}

// Empty text is covered. A broken sequence is looked up as U+FFFD.
bool FontCoverage::covers(std::string_view text) const {
  for (std::size_t at = 0; at < text.size();) {
    const char32_t c = NextCodepoint(text, at);
    if (c != U'\n' && !drawn(c)) return false;
  }
  return true;
}

}  // namespace cm

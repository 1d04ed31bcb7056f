// Glyph lookups in the font file through stb_truetype.
#include "platform/render/font_coverage.h"

#include <fstream>
#include <iterator>
#include <stdexcept>
#include <vector>

#include <stb_truetype.h>

#include "platform/render/font_atlas.h"

namespace cm {

struct FontCoverage::Font {
  std::vector<unsigned char> file;
  stbtt_fontinfo info{};
};

FontCoverage::FontCoverage(const std::string& fontFile) : font_(std::make_unique<Font>()) {
  std::ifstream in(fontFile, std::ios::binary);
  if (!in) throw std::runtime_error(fontFile + ": cannot read the font");
  font_->file.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  if (font_->file.empty() ||
      !stbtt_InitFont(&font_->info, font_->file.data(), stbtt_GetFontOffsetForIndex(font_->file.data(), 0)))
    throw std::runtime_error(fontFile + ": not a font stb_truetype can read");
}

FontCoverage::~FontCoverage() = default;

bool FontCoverage::drawn(char32_t codepoint) const {
  for (const GlyphRange& range : bakedGlyphRanges)
    if (codepoint >= range.first && codepoint < range.first + static_cast<char32_t>(range.count))
      return stbtt_FindGlyphIndex(&font_->info, static_cast<int>(codepoint)) != 0;
  return false;
}

bool FontCoverage::covers(std::string_view text) const {
  for (std::size_t at = 0; at < text.size();) {
    const char32_t c = NextCodepoint(text, at);
    if (c != U'\n' && !drawn(c)) return false;
  }
  return true;
}

}  // namespace cm

// Font baking with stb_truetype's packer, and UTF-8 decoding for the text layout.
#include "platform/render/font_atlas.h"

#include <fstream>
#include <iterator>
#include <stdexcept>

#include <stb_rect_pack.h>
#include <stb_truetype.h>

#include "platform/render/font_coverage.h"

namespace cm {
namespace {

constexpr int atlasWidth = 1024;
constexpr int atlasHeight = 1024;
constexpr int whiteRows = 4;        // below the glyphs: the patch plain rectangles sample
constexpr float bakedSize = 40.0f;  // pixels per em the glyphs are rasterised at; drawing scales them
constexpr auto& ranges = bakedGlyphRanges;

}  // namespace

struct FontAtlas::Baked {
  std::vector<unsigned char> file;
  std::vector<stbtt_packedchar> chars[std::size(ranges)];
  float pixelScale = 1.0f;  // font units to baked pixels
};

FontAtlas::FontAtlas(const std::string& fontFile) : baked_(std::make_unique<Baked>()) {
  std::ifstream in(fontFile, std::ios::binary);
  if (!in) throw std::runtime_error(fontFile + ": cannot read the font");
  baked_->file.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  stbtt_fontinfo info;
  if (baked_->file.empty() ||
      !stbtt_InitFont(&info, baked_->file.data(), stbtt_GetFontOffsetForIndex(baked_->file.data(), 0)))
    throw std::runtime_error(fontFile + ": not a font stb_truetype can read");
  int ascent = 0, descent = 0, gap = 0;
  stbtt_GetFontVMetrics(&info, &ascent, &descent, &gap);
  // Sizes here are em sizes (as font sizes are), so measures are per unit of font size.
  const float perEm = stbtt_ScaleForMappingEmToPixels(&info, 1.0f);
  ascent_ = static_cast<float>(ascent) * perEm;
  lineHeight_ = static_cast<float>(ascent - descent + gap) * perEm;

  std::vector<unsigned char> alpha(static_cast<std::size_t>(atlasWidth) * (atlasHeight + whiteRows), 0);
  stbtt_pack_context pack;
  if (!stbtt_PackBegin(&pack, alpha.data(), atlasWidth, atlasHeight, atlasWidth, 1, nullptr))
    throw std::runtime_error(fontFile + ": the glyph packer could not start");
  stbtt_PackSetOversampling(&pack, 1, 1);
  stbtt_PackSetSkipMissingCodepoints(&pack, 1);
  for (std::size_t r = 0; r < std::size(ranges); ++r) {
    baked_->chars[r].resize(static_cast<std::size_t>(ranges[r].count));
    // A negative size asks for an em size, matching the measures above.
    stbtt_PackFontRange(&pack, baked_->file.data(), 0, STBTT_POINT_SIZE(bakedSize),
                        static_cast<int>(ranges[r].first), ranges[r].count, baked_->chars[r].data());
  }
  stbtt_PackEnd(&pack);
  std::fill(alpha.begin() + static_cast<std::ptrdiff_t>(atlasWidth) * atlasHeight, alpha.end(), 255);

  std::vector<std::uint8_t> rgba(alpha.size() * 4);
  for (std::size_t i = 0; i < alpha.size(); ++i) {
    rgba[i * 4 + 0] = rgba[i * 4 + 1] = rgba[i * 4 + 2] = 255;
    rgba[i * 4 + 3] = alpha[i];
  }
  texture_ = Texture({atlasWidth, atlasHeight + whiteRows}, rgba.data());
  whiteUv_ = {0.5f / atlasWidth * 4.0f, (atlasHeight + whiteRows * 0.5f) / (atlasHeight + whiteRows)};
}

FontAtlas::~FontAtlas() = default;

GlyphBox FontAtlas::glyph(char32_t codepoint, float size) const {
  const float k = size / bakedSize;
  for (std::size_t r = 0; r < std::size(ranges); ++r) {
    if (codepoint < ranges[r].first || codepoint >= ranges[r].first + static_cast<char32_t>(ranges[r].count))
      continue;
    const stbtt_packedchar& c = baked_->chars[r][codepoint - ranges[r].first];
    if (c.x1 <= c.x0 && c.xadvance <= 0.0f) break;  // not in the font
    const float h = static_cast<float>(atlasHeight + whiteRows);
    GlyphBox g;
    g.min = glm::vec2(c.xoff, c.yoff) * k;
    g.max = glm::vec2(c.xoff2, c.yoff2) * k;
    g.uvMin = {static_cast<float>(c.x0) / atlasWidth, static_cast<float>(c.y0) / h};
    g.uvMax = {static_cast<float>(c.x1) / atlasWidth, static_cast<float>(c.y1) / h};
    g.advance = c.xadvance * k;
    return g;
  }
  GlyphBox box;
  box.missing = true;
  box.min = glm::vec2(size * 0.08f, -ascent_ * size * 0.85f);
  box.max = glm::vec2(size * 0.62f, 0.0f);
  box.advance = size * 0.7f;
  return box;
}

char32_t NextCodepoint(std::string_view text, std::size_t& at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at++);
  if (lead < 0x80) return lead;
  int extra = 0;
  char32_t code = 0;
  if ((lead & 0xE0) == 0xC0) {
    extra = 1;
    code = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    extra = 2;
    code = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    extra = 3;
    code = lead & 0x07;
  } else {
    return 0xFFFD;
  }
  for (int i = 0; i < extra; ++i) {
    if (at >= text.size() || (byte(at) & 0xC0) != 0x80) return 0xFFFD;
    code = (code << 6) | (byte(at++) & 0x3F);
  }
  return code;
}

}  // namespace cm

// Glyph baking with stb_truetype's packer, one character at a time into a kept pack context, and UTF-8
// decoding for the text layout.
#include "platform/render/font_atlas.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include <stb_rect_pack.h>
#include <stb_truetype.h>

#include "platform/core/log.h"
#include "platform/render/gl.h"

namespace cm {
namespace {

// Turns characters into textured boxes for text layout, rasterising each one the first time it is
// asked for. A lookup goes from glyph() to entry(), which calls bake() on a character's first use;
// bake() writes its picture into alpha_ and widens the dirty rows. Those rows reach the GPU later,
// in texture(), so a draw must fetch the texture after its glyphs have been looked up.
// Construction, texture() and destruction need a current GL context.
constexpr int whiteRows = 4;     // below the glyphs: the patch plain rectangles sample
constexpr int uploadBand = 128;  // rows uploaded at a time, so the staging buffer stays small
constexpr int atlasRows = FontAtlas::atlasSize + whiteRows;

}  // namespace

// info keeps pointers into data, so data must stay unchanged and alive for as long as info is
// used.
struct FontAtlas::Font {
  std::string file;
  std::vector<unsigned char> data;
  stbtt_fontinfo info{};
};

// The context writes glyph pictures straight into alpha_, which must therefore never be resized.
// open keeps the destructor from ending a context that was never begun, as when a font fails to
// load and the constructor throws.
struct FontAtlas::Packer {
  stbtt_pack_context context{};
  bool open = false;
  ~Packer() {
    if (open) stbtt_PackEnd(&context);
  }
};

FontAtlas::FontAtlas(const std::vector<std::string>& fontFiles)
    : packer_(std::make_unique<Packer>()), alpha_(static_cast<std::size_t>(atlasSize) * atlasRows, 0) {
  if (fontFiles.empty()) throw std::runtime_error("no font to draw texts with");
  for (const std::string& file : fontFiles) {
    auto font = std::make_unique<Font>();
    font->file = file;
    std::ifstream in(file, std::ios::binary);
    if (!in) throw std::runtime_error(file + ": cannot read the font");
    font->data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (font->data.empty() ||
        !stbtt_InitFont(&font->info, font->data.data(), stbtt_GetFontOffsetForIndex(font->data.data(), 0)))
      throw std::runtime_error(file + ": not a font stb_truetype can read");
    fonts_.push_back(std::move(font));
  }
  int ascent = 0, descent = 0, gap = 0;
  stbtt_GetFontVMetrics(&fonts_.front()->info, &ascent, &descent, &gap);
  // Sizes here are em sizes (as font sizes are), so measures are per unit of font size.
  const float perEm = stbtt_ScaleForMappingEmToPixels(&fonts_.front()->info, 1.0f);
  // Descent is negative below the baseline, so subtracting it adds to the height: with 1000 units
  // per em, ascent 800, descent -200 and gap 0, the ascent is 0.8 and the line height 1.0 per unit
  // of size.
  ascent_ = static_cast<float>(ascent) * perEm;
  lineHeight_ = static_cast<float>(ascent - descent + gap) * perEm;

  // The packer is told of atlasSize rows, not atlasRows, so no glyph can land in the white rows
  // below. The padding of 1 keeps neighbouring glyphs from bleeding into each other under linear
  // filtering.
  if (!stbtt_PackBegin(&packer_->context, alpha_.data(), atlasSize, atlasSize, atlasSize, 1, nullptr))
    throw std::runtime_error(fontFiles.front() + ": the glyph packer could not start");
  packer_->open = true;
  stbtt_PackSetOversampling(&packer_->context, 1, 1);
  std::fill(alpha_.begin() + static_cast<std::ptrdiff_t>(atlasSize) * atlasSize, alpha_.end(), 255);
  // The middle of the white rows, v = 2050 / 2052, lies two rows from either edge, so linear
  // filtering mixes in no glyph pixels.
  whiteUv_ = {2.0f / atlasSize, (atlasSize + whiteRows * 0.5f) / atlasRows};

  // Control characters, below 32 and from 127 to 159, are left out; asking for one later takes the
  // ordinary first-use path.
  for (char32_t c = 32; c < directCount; ++c)
    if (c < 127 || c >= 160) static_cast<void>(entry(c));
  texture_ = Texture({atlasSize, atlasRows}, nullptr);
  // The new texture's contents are undefined, so all rows are marked dirty, not just those with
  // glyphs; the first texture() call then fills it whole.
  dirtyTop_ = 0;
  dirtyBottom_ = atlasRows;
}

FontAtlas::~FontAtlas() = default;

FontAtlas::Entry& FontAtlas::entry(char32_t codepoint) {
  Entry* e = nullptr;
  if (codepoint < directCount) {
    e = &direct_[codepoint];
  } else {
    auto it = others_.find(codepoint);
    // References to map elements survive later insertions, so the entry returned stays valid when
    // other characters are added.
    if (it == others_.end()) it = others_.emplace(codepoint, Entry{}).first;
    e = &it->second;
  }
  if (!e->known) bake(codepoint, *e);
  return *e;
}

void FontAtlas::bake(char32_t codepoint, Entry& out) {
  // Set before any lookup, so a character that no font has, or that finds the atlas full, is
  // remembered as missing and not tried again.
  out.known = true;
  out.missing = true;
  if (full_) return;
  for (const auto& font : fonts_) {
    if (stbtt_FindGlyphIndex(&font->info, static_cast<int>(codepoint)) == 0) continue;
    stbtt_packedchar packed{};
    // A negative size asks for an em size, matching the measures above.
    if (!stbtt_PackFontRange(&packer_->context, font->data.data(), 0, STBTT_POINT_SIZE(bakedSize),
                             static_cast<int>(codepoint), 1, &packed)) {
      // One failed pack ends baking for good, even for smaller glyphs that might still fit.
      // Characters baked earlier keep their pictures.
      full_ = true;
      Log::Write("Font atlas: full; characters not baked yet draw as boxes");
      return;
    }
    out.x0 = packed.x0;
    out.y0 = packed.y0;
    out.x1 = packed.x1;
    out.y1 = packed.y1;
    out.offsetMin = {packed.xoff, packed.yoff};
    out.offsetMax = {packed.xoff2, packed.yoff2};
    out.advance = packed.xadvance;
    out.missing = false;
    ++baked_;
    // A glyph without a picture, such as a space, still gets its advance but leaves no rows to
    // upload.
    if (packed.y1 > packed.y0) {
      // An empty range restarts at this glyph. After an upload both ends are 0, so without this a
      // glyph in rows 300 to 330 would make the range 0 to 330.
      if (dirtyTop_ == dirtyBottom_) dirtyTop_ = dirtyBottom_ = packed.y0;
      dirtyTop_ = std::min<int>(dirtyTop_, packed.y0);
      dirtyBottom_ = std::max<int>(dirtyBottom_, packed.y1);
    }
    return;
  }
}

// Asks the fonts only: a character can be covered and still draw as a box once the atlas is full.
bool FontAtlas::covers(char32_t codepoint) const {
  for (const auto& font : fonts_)
    if (stbtt_FindGlyphIndex(&font->info, static_cast<int>(codepoint)) != 0) return true;
  return false;
}

const Texture& FontAtlas::texture() {
  if (dirtyBottom_ <= dirtyTop_) return texture_;
  glBindTexture(GL_TEXTURE_2D, texture_.id());
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  // Whole rows go up in bands: all 2052 rows take 16 bands of 128 and a last one of 4. The staging
  // buffer keeps its full size of 1 MiB, so it is allocated once.
  for (int top = dirtyTop_; top < dirtyBottom_; top += uploadBand) {
    const int rows = std::min(uploadBand, dirtyBottom_ - top);
    upload_.resize(static_cast<std::size_t>(atlasSize) * uploadBand * 4);
    const unsigned char* from = alpha_.data() + static_cast<std::size_t>(top) * atlasSize;
    for (std::size_t i = 0; i < static_cast<std::size_t>(atlasSize) * static_cast<std::size_t>(rows); ++i) {
      upload_[i * 4 + 0] = upload_[i * 4 + 1] = upload_[i * 4 + 2] = 255;
      upload_[i * 4 + 3] = from[i];
    }
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, top, atlasSize, rows, GL_RGBA, GL_UNSIGNED_BYTE, upload_.data());
  }
  dirtyTop_ = dirtyBottom_ = 0;
  return texture_;
}

GlyphBox FontAtlas::glyph(char32_t codepoint, float size) {
  const Entry& e = entry(codepoint);
  if (!e.missing) {
    // Offsets and advance scale with the size, texture coordinates do not: at size 20, k is 0.5
    // and a 30 pixel advance becomes 15.
    const float k = size / bakedSize;
    GlyphBox g;
    g.min = e.offsetMin * k;
    g.max = e.offsetMax * k;
    g.uvMin = {e.x0 / atlasSize, e.y0 / atlasRows};
    g.uvMax = {e.x1 / atlasSize, e.y1 / atlasRows};
    g.advance = e.advance * k;
    return g;
  }
  GlyphBox box;
  box.missing = true;
  // The top is negative because y grows downwards from the baseline. At size 20 the box spans x
  // 1.6 to 12.4 and the pen moves 14, leaving a gap between boxes.
  box.min = glm::vec2(size * 0.08f, -ascent_ * size * 0.85f);
  box.max = glm::vec2(size * 0.62f, 0.0f);
  box.advance = size * 0.7f;
  return box;
}

bool BreaksAnywhere(char32_t c) {
  return (c >= 0x2E80 && c <= 0x9FFF) ||  // CJK radicals, punctuation, kana, ideographs
         (c >= 0xF900 && c <= 0xFAFF) ||  // compatibility ideographs
         (c >= 0xFF00 && c <= 0xFFEF) ||  // full-width forms
         (c >= 0xAC00 && c <= 0xD7AF);    // Hangul syllables
}

// Needs at < text.size(), and moves at least one byte on, so a loop over the text ends. The lead
// byte gives the count of continuation bytes, each adding six bits: E2 82 AC starts with 2,
// becomes 130, then 8364, which is U+20AC.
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
    // The byte that breaks a sequence is not consumed, so the next call reads it as a lead byte
    // and no valid character after a cut sequence is lost.
    if (at >= text.size() || (byte(at) & 0xC0) != 0x80) return 0xFFFD;
    code = (code << 6) | (byte(at++) & 0x3F);
  }
  return code;
}

}  // namespace cm

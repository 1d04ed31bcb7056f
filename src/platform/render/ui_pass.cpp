// The 2D pass: images with tint, fill and canvas-group alpha, texts laid out with the bundled font,
// the immediate-mode labels, all placed through the same rectangles touch dispatch uses.
#include "platform/render/ui_pass.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "platform/core/engine.h"
#include "platform/render/for_each.h"
#include "platform/render/gl.h"
#include "platform/ui/gui_labels.h"
#include "platform/ui/ui_canvas.h"
#include "platform/ui/ui_mask.h"

namespace cm {
namespace {

const char* const vertexShader = R"(
layout(location = 0) in vec2 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform mat4 uProjection;
out vec2 vUv;
out vec4 vColor;
void main() {
  vUv = aUv;
  vColor = aColor;
  gl_Position = uProjection * vec4(aPosition, 0.0, 1.0);
}
)";

const char* const fragmentShader = R"(
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uTexture;
out vec4 fragColor;
void main() { fragColor = texture(uTexture, vUv) * vColor; }
)";

// Two floats of position, two of texture coordinate and four of colour; it has to match the layout
// given to batch_ and what quad appends.
constexpr int uiVertexFloats = 8;
// A button that cannot be pressed now shows dimmed, as disabled controls do.
constexpr float disabledShade = 0.6f;

// Multiplied from the left, it scales a placement's translation along with its axes, taking screen
// units to pixels.
glm::mat3 Scale2(glm::vec2 s) {
  glm::mat3 m(1.0f);
  m[0][0] = s.x;
  m[1][1] = s.y;
  return m;
}

bool IsSpace(char32_t c) { return c == U' ' || c == U'\t'; }

// Punctuation that closes what came before: a line never starts with it.
bool ClosesText(char32_t c) {
  constexpr std::u32string_view closing =
      U",.:;!?)]}%\u3001\u3002\uff0c\uff1a\uff1b\uff01\uff1f\uff09\u300d\u300f";
  return closing.find(c) != std::u32string_view::npos;
}

}  // namespace

UiPass::UiPass(const std::vector<std::string>& fontFiles, PictureLookup pictures)
    : font_(fontFiles),
      pictures_(std::move(pictures)),
      program_(vertexShader, fragmentShader),
      batch_({2, 2, 4}, true),
      uProjection_(program_.uniform("uProjection")),
      uTexture_(program_.uniform("uTexture")) {}

void UiPass::use(unsigned texture, const Clip& clip) {
  // Two clips that are off count as equal whatever rectangles they hold, which avoids needless
  // draw calls.
  const bool sameClip = clip.on == clip_.on && (!clip.on || (clip.min == clip_.min && clip.max == clip_.max));
  if (texture == texture_ && sameClip) return;
  // The waiting quads must go out before the members change, since flush reads texture_ and clip_.
  flush();
  texture_ = texture;
  clip_ = clip;
}

void UiPass::flush() {
  if (vertices_.empty()) return;
  if (clip_.on) {
    glEnable(GL_SCISSOR_TEST);
    const glm::ivec2 extent = glm::max(clip_.max - clip_.min, glm::ivec2(0));
    glScissor(clip_.min.x, clip_.min.y, extent.x, extent.y);
  } else {
    glDisable(GL_SCISSOR_TEST);
  }
  // Glyphs baked while the batch grew go up before it draws.
  static_cast<void>(font_.texture());
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, texture_);
  batch_.upload(vertices_);
  const int count = static_cast<int>(vertices_.size() / uiVertexFloats);
  batch_.drawRange(0, count);
  ++stats_->drawCalls;
  stats_->triangles += count / 3;
  vertices_.clear();
}

// Corners are transformed here and not in the shader, so quads with different placements can share
// a batch. Each becomes two triangles along the diagonal from min to max.
void UiPass::quad(const glm::mat3& toPixels, glm::vec2 min, glm::vec2 max, glm::vec2 uvMin, glm::vec2 uvMax,
                  glm::vec4 color) {
  const glm::vec2 corners[4] = {min, {max.x, min.y}, max, {min.x, max.y}};
  const glm::vec2 uvs[4] = {uvMin, {uvMax.x, uvMin.y}, uvMax, {uvMin.x, uvMax.y}};
  constexpr int order[6] = {0, 1, 2, 0, 2, 3};
  for (int i : order) {
    const glm::vec2 p(toPixels * glm::vec3(corners[i], 1.0f));
    vertices_.insert(vertices_.end(), {p.x, p.y, uvs[i].x, uvs[i].y, color.r, color.g, color.b, color.a});
  }
}

void UiPass::draw(Engine& engine, glm::ivec2 size, FrameStats& stats) {
  stats_ = &stats;
  size_ = size;
  const glm::vec2 screen = glm::max(glm::vec2(engine.screenSize), glm::vec2(1.0f));
  pixelScale_ = glm::vec2(size) / screen;
  glViewport(0, 0, size.x, size.y);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  program_.use();
  const glm::mat4 projection = glm::ortho(0.0f, static_cast<float>(size.x), 0.0f, static_cast<float>(size.y));
  glUniformMatrix4fv(uProjection_, 1, GL_FALSE, glm::value_ptr(projection));
  glUniform1i(uTexture_, 0);
  texture_ = font_.texture().id();
  clip_ = Clip{};

  drawnTexts_.clear();
  canvases_.clear();
  ForEachComponent<Canvas>(engine, [&](Canvas& canvas) {
    if (canvas.isActiveAndEnabled() && canvas.isRootCanvas()) canvases_.push_back(&canvas);
    return;
  });
  // The order touches are taken in, reversed: equal sort orders keep creation order, later on top. An
  // insertion sort, stable like the dispatch's and, unlike std::stable_sort, without a scratch buffer.
  for (std::size_t i = 1; i < canvases_.size(); ++i)
    for (std::size_t j = i; j > 0 && canvases_[j - 1]->sortOrder > canvases_[j]->sortOrder; --j)
      std::swap(canvases_[j - 1], canvases_[j]);
  for (const Canvas* canvas : canvases_) walk(canvas->object(), Clip{});

  if (const GuiLabels* labels = engine.system<GuiLabels>()) {
    UiPlacement screenPlacement;
    int index = 0;
    for (const GuiLabel& label : labels->labels()) {
      // Labels measure from the top left; the screen's rectangles from the bottom left.
      UiRect rect = label.rect;
      rect.min.y = screen.y - label.rect.min.y - label.rect.size.y;
      DrawnText& record = drawnTexts_.emplace_back();
      record.guiLabel = index++;
      drawText(screenPlacement, rect, label.text, static_cast<float>(label.fontSize), label.alignment,
               label.color, Clip{}, false, record);
    }
  }
  flush();
  glDisable(GL_SCISSOR_TEST);
  glDisable(GL_BLEND);
  glBindVertexArray(0);
  stats_ = nullptr;
}

void UiPass::walk(const SceneObject& object, const Clip& clip) {
  if (!object.activeSelf()) return;
  const auto* mask = object.getComponent<Mask>();
  if (mask && !mask->isActiveAndEnabled()) mask = nullptr;
  for (const auto& component : object.components()) {
    if (component->destroyed() || !component->enabled()) continue;
    if (const auto* image = dynamic_cast<const Image*>(component.get())) {
      if (mask && !mask->showMaskGraphic) continue;  // the mask's picture only clips
      drawImage(*image, clip);
    } else if (const auto* text = dynamic_cast<const Text*>(component.get())) {
      const float alpha = text->visibleAlpha();
      if (alpha <= 0.0f || text->text.empty()) continue;
      const UiPlacement placement = PlacementOf(object);
      DrawnText& record = drawnTexts_.emplace_back();
      record.text = text;
      drawText(placement, placement.local, text->text, static_cast<float>(text->fontSize), text->alignment,
               glm::vec4(glm::vec3(text->color), alpha), clip, true, record);
    }
  }
  Clip inner = clip;
  const auto* scroll = object.getComponent<ScrollRect>();
  if ((scroll && scroll->isActiveAndEnabled()) || mask) {
    // A scroll area shows its content only inside its own rectangle, as it takes touches only there;
    // a mask (the minimap's window) clips what lies under it the same way.
    const UiRect bounds = ScreenBounds(PlacementOf(object));
    const glm::ivec2 lo(glm::floor(bounds.min * pixelScale_)), hi(glm::ceil(bounds.max() * pixelScale_));
    inner.min = clip.on ? glm::max(clip.min, lo) : lo;
    inner.max = clip.on ? glm::min(clip.max, hi) : hi;
    inner.on = true;
  }
  for (const SceneObject* child : object.children()) walk(*child, inner);
}

void UiPass::drawImage(const Image& image, const Clip& clip) {
  const float alpha = image.visibleAlpha();
  if (alpha <= 0.0f) return;
  glm::vec4 color(glm::vec3(image.color), alpha);
  // Walks from the image upwards, and the nearest active button decides. The search ends there
  // even if that button can be pressed, so buttons further up have no say.
  for (const SceneObject* o = &image.object(); o; o = o->parent()) {
    if (const auto* button = o->getComponent<Button>(); button && button->isActiveAndEnabled()) {
      if (!button->isInteractable()) color = glm::vec4(glm::vec3(color) * disabledShade, color.a);
      break;
    }
  }
  const UiPlacement placement = PlacementOf(image.object());
  // A name the lookup does not find gives null and is drawn as a plain tinted rectangle, the same
  // as an image without a sprite.
  const Texture* picture = image.sprite.empty() ? nullptr : pictures_(image.sprite);
  const float fill = std::clamp(image.fillAmount, 0.0f, 1.0f);
  if (fill <= 0.0f) return;
  UiRect rect = placement.local;
  rect.size.x *= fill;  // a horizontal fill from the left edge
  const glm::mat3 toPixels = Scale2(pixelScale_) * placement.toScreen;
  if (picture) {
    use(picture->id(), clip);
    // The texture is cut by the same share as the rectangle, so it is not squeezed: at fill 0.25 a
    // 200 wide image draws 50 units showing its left quarter.
    quad(toPixels, rect.min, rect.max(), {0.0f, 0.0f}, {fill, 1.0f}, color);
  } else {
    use(font_.texture().id(), clip);
    quad(toPixels, rect.min, rect.max(), font_.whiteUv(), font_.whiteUv(), color);
  }
}

void UiPass::layout(std::string_view text, float fontSize, float width, bool breakWords) {
  // Greedy wrap: a line ends at the last break that keeps it inside the width (a space, which the break
  // swallows, or either side of a CJK character) or at a newline; with `breakWords`, a word wider than
  // the line breaks where it reaches the edge, else it stays whole on a line of its own.
  lines_.clear();
  widest_ = 0.0f;
  const auto push = [&](std::size_t begin, std::size_t end, float lineWidth) {
    lines_.push_back({begin, end, lineWidth});
    widest_ = std::max(widest_, lineWidth);
  };
  constexpr std::size_t none = std::string_view::npos;
  std::size_t lineBegin = 0, at = 0, breakEnd = none, breakResume = 0;
  float lineWidth = 0.0f, widthAtBreak = 0.0f;
  bool afterSpace = false;
  const bool wraps = width > 0.0f;
  while (at < text.size()) {
    const std::size_t here = at;
    const char32_t c = NextCodepoint(text, at);
    if (c == U'\n') {
      push(lineBegin, here, afterSpace ? widthAtBreak : lineWidth);
      lineBegin = at;
      lineWidth = 0.0f;
      breakEnd = none;
      afterSpace = false;
      continue;
    }
    const float advance = font_.glyph(c, fontSize).advance;
    if (IsSpace(c)) {
      // A run of spaces is one break; spaces may hang past the edge and do not count in the width.
      if (!afterSpace) {
        breakEnd = here;
        widthAtBreak = lineWidth;
      }
      breakResume = at;
      afterSpace = true;
      lineWidth += advance;
      continue;
    }
    afterSpace = false;
    const bool wide = BreaksAnywhere(c);
    if (ClosesText(c) && breakEnd == here) breakEnd = none;  // no break between a word and its stop
    if (wide && !ClosesText(c) && here > lineBegin && breakResume != here) {
      breakEnd = breakResume = here;
      widthAtBreak = lineWidth;
    }
    if (wraps && lineWidth + advance > width + 0.01f && here > lineBegin) {
      if (breakEnd != none && breakEnd > lineBegin) {
        push(lineBegin, breakEnd, widthAtBreak);
        lineBegin = breakResume;
        lineWidth = 0.0f;
        for (std::size_t i = lineBegin; i < here;)
          lineWidth += font_.glyph(NextCodepoint(text, i), fontSize).advance;
        breakEnd = none;
      } else if (breakWords) {
        push(lineBegin, here, lineWidth);
        lineBegin = here;
        lineWidth = 0.0f;
        breakEnd = none;
      }
    }
    lineWidth += advance;
    if (wide) {
      breakEnd = breakResume = at;
      widthAtBreak = lineWidth;
    }
  }
  push(lineBegin, text.size(), afterSpace ? widthAtBreak : lineWidth);
}

bool UiPass::laidOutFits(float fontSize, glm::vec2 size) const {
  constexpr float slack = 0.5f;  // rounding in the font's measures, not a visible overflow
  return widest_ <= size.x + slack &&
         font_.lineHeight(fontSize) * static_cast<float>(lines_.size()) <= size.y + slack;
}

float UiPass::fitSize(std::string_view text, float fontSize, glm::vec2 size, bool& breakWords) {
  breakWords = false;
  layout(text, fontSize, size.x, false);
  if (laidOutFits(fontSize, size) && lines_.size() == 1) return fontSize;
  // A label that nearly fits on one line reads better a little smaller than broken in two.
  layout(text, fontSize, 0.0f, false);
  if (lines_.size() == 1 && widest_ > 0.0f) {
    const float oneLine = std::min(fontSize, fontSize * size.x / widest_);
    if (oneLine >= fontSize * 0.8f) {
      layout(text, oneLine, size.x + 0.5f, false);
      if (lines_.size() == 1 && laidOutFits(oneLine, size)) return oneLine;
    }
  }
  layout(text, fontSize, size.x, false);
  if (laidOutFits(fontSize, size)) return fontSize;
  // The largest size that fits, to a hundredth of the range: a few layouts of one text.
  float lo = std::min(fontSize, smallestFontSize), hi = fontSize;
  for (int i = 0; i < 7; ++i) {
    const float mid = (lo + hi) * 0.5f;
    layout(text, mid, size.x, false);
    if (laidOutFits(mid, size))
      lo = mid;
    else
      hi = mid;
  }
  layout(text, lo, size.x, false);
  if (!laidOutFits(lo, size)) {
    breakWords = true;
    layout(text, lo, size.x, true);
  }
  return lo;
}

void UiPass::drawText(const UiPlacement& placement, const UiRect& rect, std::string_view text, float fontSize,
                      TextAnchor alignment, glm::vec4 color, const Clip& clip, bool fit, DrawnText& record) {
  const glm::mat3 toPixels = Scale2(pixelScale_) * placement.toScreen;
  {
    UiPlacement drawnRect = placement;
    drawnRect.toScreen = toPixels;
    drawnRect.local = rect;
    record.rect = ScreenBounds(drawnRect);
  }
  if (fontSize <= 0.0f || color.a <= 0.0f) return;
  bool breakWords = false;
  if (fit)
    fontSize = fitSize(text, fontSize, rect.size, breakWords);
  else
    layout(text, fontSize, rect.size.x, false);
  record.fontSize = fontSize;
  const auto anchor = static_cast<int>(alignment);
  const int column = anchor % 3, row = anchor / 3;  // left/centre/right; upper/middle/lower
  const float lineHeight = font_.lineHeight(fontSize);
  const float total = lineHeight * static_cast<float>(lines_.size());
  float top = rect.max().y;
  if (row == 1) top = rect.center().y + total * 0.5f;
  if (row == 2) top = rect.min.y + total;
  use(font_.texture().id(), clip);
  const glm::vec2 white = font_.whiteUv();
  glm::vec2 lo(INFINITY), hi(-INFINITY);
  const auto cover = [&](glm::vec2 a, glm::vec2 b) {
    for (const glm::vec2 corner : {a, b, glm::vec2(a.x, b.y), glm::vec2(b.x, a.y)}) {
      const glm::vec2 p(toPixels * glm::vec3(corner, 1.0f));
      lo = glm::min(lo, p);
      hi = glm::max(hi, p);
    }
  };
  for (std::size_t l = 0; l < lines_.size(); ++l) {
    const Line& line = lines_[l];
    float x = rect.min.x;
    if (column == 1) x = rect.center().x - line.width * 0.5f;
    if (column == 2) x = rect.max().x - line.width;
    const float baseline = top - lineHeight * static_cast<float>(l) - font_.ascent(fontSize);
    for (std::size_t at = line.begin; at < line.end;) {
      const char32_t c = NextCodepoint(text, at);
      const GlyphBox g = font_.glyph(c, fontSize);
      // Glyph boxes grow downwards from the baseline; the rectangle's units grow upwards.
      const glm::vec2 min(x + g.min.x, baseline - g.max.y), max(x + g.max.x, baseline - g.min.y);
      if (g.missing) {
        const float t = std::max(fontSize * 0.06f, 0.5f);
        quad(toPixels, min, {max.x, min.y + t}, white, white, color);
        quad(toPixels, {min.x, max.y - t}, max, white, white, color);
        quad(toPixels, min, {min.x + t, max.y}, white, white, color);
        quad(toPixels, {max.x - t, min.y}, max, white, white, color);
        ++record.missing;
        cover(min, max);
      } else if (g.max.x > g.min.x) {
        quad(toPixels, min, max, {g.uvMin.x, g.uvMax.y}, {g.uvMax.x, g.uvMin.y}, color);
        cover(min, max);
      }
      x += g.advance;
    }
  }
  if (lo.x <= hi.x) record.drawn = {lo, hi - lo};
}

}  // namespace cm

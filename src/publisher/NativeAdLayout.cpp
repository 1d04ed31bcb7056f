// Native-ad layouts by creative type, close area and icon placement, and their picture downloads.
#include "publisher/NativeAdLayout.h"

#include <fmt/format.h>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/ui/ui.h"
#include "platform/web/picture_downloads.h"

namespace cm {
namespace {

struct LayoutEntry {
  std::int32_t creativeType;
  AdLayout layout;
};
// Every other creative type is text only.
constexpr LayoutEntry layouts[] = {
    {2, AdLayout::BigPicture},    {3, AdLayout::BigPicture},     {4, AdLayout::BigPicture},
    {102, AdLayout::BigPicture},  {103, AdLayout::BigPicture},   {104, AdLayout::BigPicture},
    {6, AdLayout::Video},         {9, AdLayout::Video},          {106, AdLayout::Video},
    {109, AdLayout::Video},       {7, AdLayout::SmallPicture},   {107, AdLayout::SmallPicture},
    {8, AdLayout::ThreePictures}, {108, AdLayout::ThreePictures}};

}  // namespace

AdLayout LayoutOf(std::int32_t creativeType) {
  for (const auto& entry : layouts)
    if (entry.creativeType == creativeType) return entry.layout;
  return AdLayout::TextOnly;
}

glm::vec4 CloseAreaTint(bool isTest) {
  // The colour is given in bytes on a 0-to-1 scale, so every part above 1 is full: test mode shows a
  // solid cyan-green area, otherwise the same colour fully clear, still taking taps.
  return glm::min(glm::vec4(0.0f, 255.0f, 34.0f, isTest ? 120.0f : 0.0f), glm::vec4(1.0f));
}

void FitCloseArea(SceneObject* closeButton, const NuvikADConfig& config) {
  if (!closeButton) return;
  if (auto* rect = closeButton->getComponent<RectTransform>()) {
    rect->sizeDelta = {static_cast<float>(config.closeBtnWidth), static_cast<float>(config.closeBtnHeight)};
    rect->anchoredPosition = {static_cast<float>(config.closePosX), -static_cast<float>(config.closePosY)};
  }
  if (auto* image = closeButton->getComponent<Image>()) image->color = CloseAreaTint(config.isTest);
}

void PlaceIcon(RectTransform& rect, const NuvikIconAd& icon, glm::ivec2 screen) {
  const glm::vec2 size = rect.rect().size;
  const float hw = size.x * 0.5f;
  const float hh = size.y * 0.5f;
  glm::vec2 anchor{0.5f};
  glm::vec2 at{static_cast<float>(icon.horizontal_num), static_cast<float>(icon.vertical_num)};
  if (icon.horizontal == "left") {
    anchor.x = 0.0f;
    at.x = hw + static_cast<float>(icon.horizontal_num);
  } else if (icon.horizontal == "right") {
    anchor.x = 1.0f;
    at.x = -(hw + static_cast<float>(icon.horizontal_num));
  }
  if (icon.vertical == "top") {
    anchor.y = 1.0f;
    at.y = -(hh + static_cast<float>(icon.vertical_num));
  } else if (icon.vertical == "bottom") {
    anchor.y = 0.0f;
    at.y = hh + static_cast<float>(icon.vertical_num);
  }
  rect.setAnchors(anchor);
  auto clamp = [](float v, float screenSide, float half) {
    const float room = screenSide - half;
    if (v > 0.0f && v > room) return room;
    if (v <= 0.0f && -v > room) return -room;
    return v;
  };
  at.x = clamp(at.x, static_cast<float>(screen.x), hw);
  at.y = clamp(at.y, static_cast<float>(screen.y), hh);
  rect.anchoredPosition = at;
}

void LoadAdPicture(Engine& engine, const std::string& url, Ref<Image> target, bool progress) {
  Image* image = target.get();
  if (!image) return;
  if (progress) {
    Log::Write("开始加载图片" + url);
    Log::Write("请求中");
  }
  // One picture per image: a late answer replaces what the image shows, as a new ad's would.
  std::string name = "ad:" + image->object().path();
  PictureDownloads::Of(engine).request(url, std::move(name), [target, progress](const PictureResult& r) {
    if (progress) Log::Write("True请求完毕");
    if (!r.ok) {
      Log::Write(r.error + "-----------------");
      return;
    }
    Image* shown = target.get();
    if (!shown) return;
    shown->sprite = r.pictureName;
    if (progress) Log::Write(fmt::format("图片加载完成{} {}x{}", r.pictureName, r.width, r.height));
  });
}

}  // namespace cm

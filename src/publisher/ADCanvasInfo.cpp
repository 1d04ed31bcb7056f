// Native ad: reset, texts, close area, layout by creative type, then shown and reported.
#include "publisher/ADCanvasInfo.h"

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/ui/ui_tweens.h"
#include "publisher/CanvasFit.h"
#include "publisher/ClientIdeSystem.h"
#include "publisher/NativeAdLayout.h"

namespace cm {
namespace {

// Fills a native-ad panel from host data, shows it and sends the player's taps back as host
// commands. showNativeAD clears the old ad through infoNative, sets texts and click flags, then
// loads the pictures of one layout. Only at the end does it activate the root, store adId_ and
// report the show; the click, download and close handlers send that stored id later. The small
// helpers check each reference first, so an unset one skips its step.
void SetActive(const Ref<SceneObject>& object, bool active) {
  if (SceneObject* o = object.get()) o->setActive(active);
}

// The shown ad pops in on real time, so it also opens over a paused game.
void ZoomIn(Engine& engine, const Ref<SceneObject>& root) {
  SceneObject* o = root.get();
  if (!o) return;
  // The scale is set outright first, so a repeated show starts from the same size: 0.8, up to 1.05
  // in 0.1, back to 1.0 in 0.05, which is 0.15 in all.
  o->setLocalScale(glm::vec3(0.8f));
  UiTweens::Of(engine).scale(*o, {{1.05f, 0.1f}, {1.0f, 0.05f}}, TweenClock::Real);
}

void SetText(const Ref<Text>& text, const std::string& value) {
  if (Text* t = text.get()) t->text = value;
}

void ClearPicture(const Ref<Image>& image) {
  if (Image* i = image.get()) i->sprite.clear();
}

Ref<Image> ImageOn(const Ref<SceneObject>& object) {
  SceneObject* o = object.get();
  return Ref<Image>(o ? o->getComponent<Image>() : nullptr);
}

}  // namespace

void ADCanvasInfo::Describe(TypeBuilder<ADCanvasInfo>& t) {
  // These strings are independent of the C++ names, so renaming a member does not change the text
  // it is looked up by.
  t.field("NativeAd", &ADCanvasInfo::NativeAd)
      .field("AdImageGroup", &ADCanvasInfo::AdImageGroup)
      .field("AdImage", &ADCanvasInfo::AdImage)
      .field("AdTextGroup", &ADCanvasInfo::AdTextGroup)
      .field("AdSmallGroup", &ADCanvasInfo::AdSmallGroup)
      .field("AdSmallImage", &ADCanvasInfo::AdSmallImage)
      .field("AdThreeGroup", &ADCanvasInfo::AdThreeGroup)
      .field("AdThreeImages", &ADCanvasInfo::AdThreeImages)
      .field("AdVideoGroup", &ADCanvasInfo::AdVideoGroup)
      .field("Advideo", &ADCanvasInfo::Advideo)
      .field("AdCloseBtn", &ADCanvasInfo::AdCloseBtn)
      .field("AdCloseIcon", &ADCanvasInfo::AdCloseIcon)
      .field("AdBtn", &ADCanvasInfo::AdBtn)
      .field("AdBtnText", &ADCanvasInfo::AdBtnText)
      .field("AdSourceText", &ADCanvasInfo::AdSourceText)
      .field("AdTitle", &ADCanvasInfo::AdTitle)
      .operation("onCallNativeClose", &ADCanvasInfo::onCallNativeClose)
      .operation("clickNativeBtn", &ADCanvasInfo::clickNativeBtn)
      .operation("onNativeDownload", &ADCanvasInfo::onNativeDownload)
      .operation("onNativeClose", &ADCanvasInfo::onNativeClose)
      .operation("clickNativeCloseBg", &ADCanvasInfo::clickNativeCloseBg)
      .operation("clickNativeTextGroup", &ADCanvasInfo::clickNativeTextGroup)
      .operation("Func", &ADCanvasInfo::Func);
}

// Fits once, from the screen size at start; without a scaler above this object nothing is changed.
void ADCanvasInfo::start() {
  if (CanvasScaler* scaler = object().getComponentInParent<CanvasScaler>())
    FitCanvasToScreen(*scaler, engine().screenSize);
}

// Leaves NativeAd and adId_ alone: callers hide the root themselves, and onNativeClose still needs
// the id after this reset.
void ADCanvasInfo::infoNative() {
  SetActive(AdImageGroup, false);
  SetActive(AdSmallGroup, false);
  SetActive(AdThreeGroup, false);
  SetActive(AdVideoGroup, false);
  textGroupClicks_ = closeAreaClicks_ = false;
  SetText(AdSourceText, "");
  SetText(AdBtnText, "");
  SetText(AdTitle, "");
  ClearPicture(Advideo);
  ClearPicture(AdImage);
  ClearPicture(AdSmallImage);
  for (const auto& image : AdThreeImages) ClearPicture(image);
}

void ADCanvasInfo::load(const std::string& url, const Ref<Image>& target) {
  // Counts requests, not finished loads. A three-picture ad with three links and three slots adds
  // 4: one for the group's own image and three from the loop.
  ++num_;
  LoadAdPicture(engine(), url, target, true);
}

void ADCanvasInfo::showNativeAD(const NuvikNaviteAdData& data) {
  infoNative();
  Log::Write(ToJson(data) + "=================>>>>>>>>>>>");
  // The reset has already run, so an answer without an ad leaves the layout groups hidden and the
  // texts empty. The empty test also guards front() below.
  if (data.code != NuvikNaviteAdData::codeAdPresent || data.adList.empty()) return;
  const NuvikNaviteAdItem& item = data.adList.front();
  SetText(AdSourceText, item.source);
  SetText(AdBtnText, item.clickBtnTxt);
  SetText(AdTitle, item.title);
  const NuvikADConfig& config = data.config;
  Log::Write(ToJson(config) + "============>希纳是");
  FitCloseArea(AdCloseBtn.get(), config);
  // These two flags decide whether clickNativeTextGroup and clickNativeCloseBg count as ad clicks;
  // infoNative turns both off again.
  textGroupClicks_ = config.isTextBtn;
  closeAreaClicks_ = config.closeBgBtn;
  // front() on an empty list is undefined, so no links becomes an empty string that the cases
  // below can test.
  const std::string firstUrl = item.imgUrlList.empty() ? std::string() : item.imgUrlList.front();
  switch (LayoutOf(item.creativeType)) {
    case AdLayout::BigPicture:
      // Without a picture the method ends before the root is activated and before the show is
      // reported.
      if (firstUrl.empty()) return;
      load(firstUrl, AdImage);
      SetActive(AdImageGroup, true);
      break;
    case AdLayout::Video:
      if (firstUrl.empty()) return;
      load(firstUrl, Advideo);
      SetActive(AdVideoGroup, true);
      break;
    case AdLayout::SmallPicture:
      Log::Write("小图加载" + firstUrl);
      // A missing link only skips the load here; the group still appears and the show is still
      // reported.
      if (!firstUrl.empty()) load(firstUrl, AdSmallImage);
      SetActive(AdSmallGroup, true);
      break;
    case AdLayout::ThreePictures:
      if (item.imgUrlList.empty()) return;
      load(firstUrl, ImageOn(AdThreeGroup));
      // Stops at the shorter list: five links with three slots load three, and two links leave the
      // third slot cleared.
      for (std::size_t i = 0; i < item.imgUrlList.size() && i < AdThreeImages.size(); ++i)
        load(item.imgUrlList[i], AdThreeImages[i]);
      SetActive(AdThreeGroup, true);
      break;
    // Needs no group or picture, since the texts were already set above.
    case AdLayout::TextOnly:
      break;
  }
  SetActive(NativeAd, true);
  ZoomIn(engine(), NativeAd);
  adId_ = item.adId;
  ClientIdeSystem::Control("reportAdShow", adId_);
}

void ADCanvasInfo::clickNativeBtn() {
  Log::Write("点击广告");
  // An empty id means no ad has been shown by this panel yet, so there is nothing to report.
  if (!adId_.empty()) ClientIdeSystem::Control("reportAdClick", adId_);
}

void ADCanvasInfo::onNativeDownload() {
  Log::Write("点击下载按钮");
  if (!adId_.empty()) ClientIdeSystem::Control("startDownload", adId_);
}

void ADCanvasInfo::onNativeClose() {
  Log::Write("关闭广告");
  SetActive(NativeAd, false);
  infoNative();
  ClientIdeSystem::Control("reportAdclose", adId_);
}

// Hides and resets like onNativeClose but sends no command to the host.
void ADCanvasInfo::onCallNativeClose() {
  SetActive(NativeAd, false);
  infoNative();
}

void ADCanvasInfo::clickNativeCloseBg() {
  Log::Write("点击关闭");
  if (closeAreaClicks_) clickNativeBtn();
}

void ADCanvasInfo::clickNativeTextGroup() {
  Log::Write("点击文字");
  if (textGroupClicks_) clickNativeBtn();
}

void ADCanvasInfo::Func() {
  // Sent by name to the object that carries Advideo, so the effect depends on a component there
  // that handles "Play".
  if (Image* video = Advideo.get()) video->object().sendMessage("Play", {}, /*requireReceiver=*/false);
}

}  // namespace cm

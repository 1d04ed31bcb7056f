// Icon ad: the mini icon (type 2) or the icon-sized native ad, both placed by the payload's icon record.
#include "publisher/ADCanvasIconInfo.h"

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/ui/ui_tweens.h"
#include "publisher/ClientIdeSystem.h"
#include "publisher/NativeAdLayout.h"

namespace cm {
namespace {

constexpr std::int32_t miniIconType = 2;

void SetActive(const Ref<SceneObject>& object, bool active) {
  if (SceneObject* o = object.get()) o->setActive(active);
}

// The shown ad pops in on real time, so it also opens over a paused game.
void ZoomIn(Engine& engine, const Ref<SceneObject>& root) {
  SceneObject* o = root.get();
  if (!o) return;
  o->setLocalScale(glm::vec3(0.8f));
  UiTweens::Of(engine).scale(*o, {{1.05f, 0.1f}, {1.0f, 0.05f}}, TweenClock::Real);
}

void SetText(const Ref<Text>& text, const std::string& value) {
  if (Text* t = text.get()) t->text = value;
}

void ClearPicture(const Ref<Image>& image) {
  if (Image* i = image.get()) i->sprite.clear();
}

}  // namespace

void ADCanvasIconInfo::Describe(TypeBuilder<ADCanvasIconInfo>& t) {
  t.field("Icon_NativeGroup", &ADCanvasIconInfo::Icon_NativeGroup)
      .field("Icon_NativeAd", &ADCanvasIconInfo::Icon_NativeAd)
      .field("Icon_AdImageGroup", &ADCanvasIconInfo::Icon_AdImageGroup)
      .field("Icon_AdImage", &ADCanvasIconInfo::Icon_AdImage)
      .field("Icon_AdTextGroup", &ADCanvasIconInfo::Icon_AdTextGroup)
      .field("Icon_AdSmallGroup", &ADCanvasIconInfo::Icon_AdSmallGroup)
      .field("Icon_AdSmallImage", &ADCanvasIconInfo::Icon_AdSmallImage)
      .field("Icon_AdThreeGroup", &ADCanvasIconInfo::Icon_AdThreeGroup)
      .field("Icon_AdThreeImages", &ADCanvasIconInfo::Icon_AdThreeImages)
      .field("Icon_AdVideoGroup", &ADCanvasIconInfo::Icon_AdVideoGroup)
      .field("Icon_Advideo", &ADCanvasIconInfo::Icon_Advideo)
      .field("Icon_AdCloseBtn", &ADCanvasIconInfo::Icon_AdCloseBtn)
      .field("Icon_AdCloseIcon", &ADCanvasIconInfo::Icon_AdCloseIcon)
      .field("Icon_AdSourceText", &ADCanvasIconInfo::Icon_AdSourceText)
      .field("Icon_AdTitle", &ADCanvasIconInfo::Icon_AdTitle)
      .field("Icon_miniAD", &ADCanvasIconInfo::Icon_miniAD)
      .field("Icon_miniAdImage", &ADCanvasIconInfo::Icon_miniAdImage)
      .field("Icon_miniAdCloseBtn", &ADCanvasIconInfo::Icon_miniAdCloseBtn)
      .field("Icon_miniAdCloseIcon", &ADCanvasIconInfo::Icon_miniAdCloseIcon)
      .operation("onCallNativeClose", &ADCanvasIconInfo::onCallNativeClose)
      .operation("clickNativeBtn", &ADCanvasIconInfo::clickNativeBtn)
      .operation("onNativeDownload", &ADCanvasIconInfo::onNativeDownload)
      .operation("onNativeClose", &ADCanvasIconInfo::onNativeClose)
      .operation("clickNativeCloseBg", &ADCanvasIconInfo::clickNativeCloseBg)
      .operation("clickNativeTextGroup", &ADCanvasIconInfo::clickNativeTextGroup)
      .operation("Func", &ADCanvasIconInfo::Func)
      .operation("setIconShow", &ADCanvasIconInfo::setIconShow);
}

void ADCanvasIconInfo::infoNative() {
  SetActive(Icon_AdImageGroup, false);
  SetActive(Icon_AdSmallGroup, false);
  SetActive(Icon_AdThreeGroup, false);
  SetActive(Icon_AdVideoGroup, false);
  SetActive(Icon_miniAD, false);
  SetActive(Icon_NativeAd, false);
  textGroupClicks_ = closeAreaClicks_ = false;
  SetText(Icon_AdSourceText, "");
  SetText(Icon_AdTitle, "");
  ClearPicture(Icon_Advideo);
  ClearPicture(Icon_AdImage);
  ClearPicture(Icon_AdSmallImage);
  ClearPicture(Icon_miniAdImage);
  for (const auto& image : Icon_AdThreeImages) ClearPicture(image);
}

void ADCanvasIconInfo::load(const std::string& url, const Ref<Image>& target) {
  ++num_;
  LoadAdPicture(engine(), url, target, false);
}

void ADCanvasIconInfo::showNativeAD(const NuvikNaviteAdData& data) {
  infoNative();
  if (data.code != NuvikNaviteAdData::codeAdPresent || data.adList.empty()) return;
  const NuvikNaviteAdItem& item = data.adList.front();
  SetText(Icon_AdSourceText, item.source);
  SetText(Icon_AdTitle, item.title);
  for (const Ref<SceneObject>& placed : {Icon_NativeAd, Icon_miniAD})
    if (SceneObject* o = placed.get())
      if (auto* rect = o->getComponent<RectTransform>()) PlaceIcon(*rect, data.icon, engine().screenSize);
  const NuvikADConfig& config = data.config;
  textGroupClicks_ = config.isTextBtn;
  closeAreaClicks_ = config.closeBgBtn;
  const std::string firstUrl = item.imgUrlList.empty() ? std::string() : item.imgUrlList.front();
  if (data.icon.type == miniIconType) {
    FitCloseArea(Icon_miniAdCloseBtn.get(), config);
    const std::string& url = item.icon.empty() ? firstUrl : item.icon;
    if (!url.empty()) load(url, Icon_miniAdImage);
    SetActive(Icon_miniAD, true);
  } else {
    FitCloseArea(Icon_AdCloseBtn.get(), config);
    switch (LayoutOf(item.creativeType)) {
      case AdLayout::BigPicture:
        if (firstUrl.empty()) return;
        load(firstUrl, Icon_AdImage);
        SetActive(Icon_AdImageGroup, true);
        break;
      case AdLayout::Video:
        if (firstUrl.empty()) return;
        load(firstUrl, Icon_Advideo);
        SetActive(Icon_AdVideoGroup, true);
        break;
      case AdLayout::SmallPicture:
        if (!firstUrl.empty()) load(firstUrl, Icon_AdSmallImage);
        SetActive(Icon_AdSmallGroup, true);
        break;
      case AdLayout::ThreePictures:
        if (item.imgUrlList.empty()) return;
        load(firstUrl, Icon_AdThreeImages.empty() ? Ref<Image>() : Icon_AdThreeImages.front());
        SetActive(Icon_AdThreeGroup, true);
        break;
      case AdLayout::TextOnly:
        break;
    }
    SetActive(Icon_NativeAd, true);
  }
  SetActive(Icon_NativeGroup, true);
  ZoomIn(engine(), data.icon.type == miniIconType ? Icon_miniAD : Icon_NativeAd);
  adId_ = item.adId;
  ClientIdeSystem::Control("icon_reportAdShow", adId_);
}

void ADCanvasIconInfo::clickNativeBtn() {
  Log::Write("点击广告");
  if (!adId_.empty()) ClientIdeSystem::Control("icon_reportAdClick", adId_);
}

void ADCanvasIconInfo::onNativeDownload() {
  Log::Write("点击下载按钮");
  if (!adId_.empty()) ClientIdeSystem::Control("icon_startDownload", adId_);
}

void ADCanvasIconInfo::onNativeClose() {
  Log::Write("关闭广告");
  SetActive(Icon_NativeGroup, false);
  infoNative();
  ClientIdeSystem::Control("icon_reportAdclose", adId_);
}

void ADCanvasIconInfo::onCallNativeClose() {
  SetActive(Icon_NativeGroup, false);
  infoNative();
}

void ADCanvasIconInfo::clickNativeCloseBg() {
  Log::Write("点击关闭");
  if (closeAreaClicks_) clickNativeBtn();
}

void ADCanvasIconInfo::clickNativeTextGroup() {
  Log::Write("点击文字");
  if (textGroupClicks_) clickNativeBtn();
}

void ADCanvasIconInfo::Func() {
  if (Image* video = Icon_Advideo.get()) video->object().sendMessage("Play", {}, /*requireReceiver=*/false);
}

void ADCanvasIconInfo::setIconShow(bool show) { SetActive(Icon_NativeGroup, show); }

}  // namespace cm

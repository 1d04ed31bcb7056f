// The full native-ad panel: shows the ad the host sends as data in one of its layouts and reports taps.
#pragma once

#include <string>
#include <vector>

#include "platform/core/component_registry.h"
#include "platform/ui/ui.h"
#include "publisher/AdPanels.h"

namespace cm {

class ADCanvasInfo : public NativeAdPanel {
 public:
  static void Describe(TypeBuilder<ADCanvasInfo>& t);

  Ref<SceneObject> NativeAd;  // the panel's root
  Ref<SceneObject> AdImageGroup;
  Ref<Image> AdImage;
  Ref<SceneObject> AdTextGroup;
  Ref<SceneObject> AdSmallGroup;
  Ref<Image> AdSmallImage;
  Ref<SceneObject> AdThreeGroup;  // carries an image of its own
  std::vector<Ref<Image>> AdThreeImages;
  Ref<SceneObject> AdVideoGroup;
  Ref<Image> Advideo;           // the video's cover picture
  Ref<SceneObject> AdCloseBtn;  // the close area: an image and a rectangle
  Ref<SceneObject> AdCloseIcon;
  Ref<SceneObject> AdBtn;
  Ref<Text> AdBtnText;
  Ref<Text> AdSourceText;
  Ref<Text> AdTitle;

  void start() override;

  void showNativeAD(const NuvikNaviteAdData& data);
  void onCallNativeClose();
  void clickNativeBtn();
  void onNativeDownload();
  void onNativeClose();
  void clickNativeCloseBg();
  void clickNativeTextGroup();
  void Func();

  void showNativeAd(const NuvikNaviteAdData& data) override { showNativeAD(data); }
  void closeWithoutReport() override { onCallNativeClose(); }

  [[nodiscard]] const std::string& adId() const { return adId_; }
  [[nodiscard]] int num() const { return num_; }
  [[nodiscard]] bool AdTextGroupBtn() const { return textGroupClicks_; }
  [[nodiscard]] bool AdCloseIconBtn() const { return closeAreaClicks_; }

 private:
  void infoNative();
  void load(const std::string& url, const Ref<Image>& target);

  bool textGroupClicks_ = false;
  bool closeAreaClicks_ = false;
  std::string adId_;
  int num_ = 0;
};

}  // namespace cm

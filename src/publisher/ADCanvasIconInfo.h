// The icon-sized native-ad panel: a small "mini" icon or a small native ad, placed where the host says.
#pragma once

#include <string>
#include <vector>

#include "platform/core/component_registry.h"
#include "platform/ui/ui.h"
#include "publisher/AdPanels.h"

namespace cm {

// Holds the scene references of an icon-sized ad panel and lets code that knows only IconAdPanel
// drive it. The three overrides are thin: showIconAd goes to showNativeAD, closeWithoutReport to
// onCallNativeClose and setGroupActive to setIconShow, so both sets of names reach the same code.
// The private state can be read through const getters but has no setters.
class ADCanvasIconInfo : public IconAdPanel {
 public:
  static void Describe(TypeBuilder<ADCanvasIconInfo>& t);

  Ref<SceneObject> Icon_NativeGroup;  // the root of everything the panel shows
  Ref<SceneObject> Icon_NativeAd;
  Ref<SceneObject> Icon_AdImageGroup;
  Ref<Image> Icon_AdImage;
  Ref<SceneObject> Icon_AdTextGroup;
  Ref<SceneObject> Icon_AdSmallGroup;
  Ref<Image> Icon_AdSmallImage;
  Ref<SceneObject> Icon_AdThreeGroup;
  // The number of slots is not fixed by the type, so code that indexes this must check size()
  // first.
  std::vector<Ref<Image>> Icon_AdThreeImages;
  Ref<SceneObject> Icon_AdVideoGroup;
  Ref<Image> Icon_Advideo;
  Ref<SceneObject> Icon_AdCloseBtn;
  Ref<SceneObject> Icon_AdCloseIcon;
  Ref<Text> Icon_AdSourceText;
  Ref<Text> Icon_AdTitle;
  Ref<SceneObject> Icon_miniAD;
  Ref<Image> Icon_miniAdImage;
  Ref<SceneObject> Icon_miniAdCloseBtn;
  Ref<SceneObject> Icon_miniAdCloseIcon;

  void showNativeAD(const NuvikNaviteAdData& data);
  void onCallNativeClose();
  void clickNativeBtn();
  void onNativeDownload();
  void onNativeClose();
  void clickNativeCloseBg();
  void clickNativeTextGroup();
  void Func();
  void setIconShow(bool show);

  void showIconAd(const NuvikNaviteAdData& data) override { showNativeAD(data); }
  void closeWithoutReport() override { onCallNativeClose(); }
  void setGroupActive(bool active) override { setIconShow(active); }

  // Returns a reference to the member, so copy the id if it must outlast the panel or its next
  // change.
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

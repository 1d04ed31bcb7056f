// Direct host calls without the bridge, kept for scenes that still bind them; nothing in the game calls them.
#pragma once

#include <string>

namespace cm {

class AdvertisingSystem_old {
 public:
  static void ADShowTable();
  static void ADShowSceneNative();
  static void ADShowNative();
  static void ADShowPop();
  static void ADShowCpVideoAd();
  static void ADShowQuit();
  static void ADShowMoreExciting();
  static void ADShowMobileType();
  static void ADShowAward(const std::string& award);
  static void YinSiZhengCe();
};

}  // namespace cm

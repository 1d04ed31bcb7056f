// Names of the commands the game sends to the publisher's host; each is also the host method's name.
#pragma once

#include <string_view>

namespace cm {

// Constant expressions, so they are valid from the first use, static initialisers included.
struct ClientIde {
  static constexpr std::string_view Interstitial = "ADInterstitial";
  static constexpr std::string_view Video = "ADShowVideo";
  static constexpr std::string_view NativeNt = "ADShowNativeNt";
  static constexpr std::string_view Native = "ADShowNative";
  static constexpr std::string_view iconNative = "showIconNavtive";
  static constexpr std::string_view HideNative = "ADHideNative";
  static constexpr std::string_view Quit = "ADShowQuit";
  static constexpr std::string_view MoreExciting = "ADShowMoreExciting";
  static constexpr std::string_view Yscl = "YinSiZhengCe";
  static constexpr std::string_view YsclVal = "YinSiZhengCeVal";
  static constexpr std::string_view Alert = "ADShowAlert";
  static constexpr std::string_view Toast = "ADShowTost";
  static constexpr std::string_view TestNative = "TestADShowNative";
  static constexpr std::string_view TestInterstitial = "TestADInterstitial";
  static constexpr std::string_view TestVideo = "TestADShowVideo";
  static constexpr std::string_view Ready = "onReady";
  static constexpr std::string_view ChannelInfo = "onChannelInfo";
  static constexpr std::string_view Logout = "onLogout";
  static constexpr std::string_view ABPath = "onAbPath";
  static constexpr std::string_view EnterGame = "onEnterGame";

  // The test form of a command: "Test" + name.
  static constexpr std::string_view testPrefix = "Test";
};

}  // namespace cm

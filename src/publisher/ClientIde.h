// Names of the commands the game sends to the publisher's host; each is also the host method's name.
#pragma once

#include <string>

namespace cm {

// Not for use from other static initialisers: their order across files is unspecified.
struct ClientIde {
  static const std::string Interstitial;
  static const std::string Video;
  static const std::string NativeNt;
  static const std::string Native;
  static const std::string iconNative;
  static const std::string HideNative;
  static const std::string Quit;
  static const std::string MoreExciting;
  static const std::string Yscl;
  static const std::string YsclVal;
  static const std::string Alert;
  static const std::string Toast;
  static const std::string TestNative;
  static const std::string TestInterstitial;
  static const std::string TestVideo;
  static const std::string Ready;
  static const std::string ChannelInfo;
  static const std::string Logout;
  static const std::string ABPath;
  static const std::string EnterGame;
};

}  // namespace cm

// Values of the host command names.
#include "publisher/ClientIde.h"

namespace cm {

// Defines the texts that name host commands, so that calling code shares one constant for each.
// What is sent is the value, not the constant's name, and the two often differ. Static
// initialisers in other source files should not read these strings, because C++ does not fix the
// order of initialisation between files.
const std::string ClientIde::Interstitial = "ADInterstitial";
const std::string ClientIde::Video = "ADShowVideo";
const std::string ClientIde::NativeNt = "ADShowNativeNt";
const std::string ClientIde::Native = "ADShowNative";
// Keep this spelling when editing, since it is the command text itself.
const std::string ClientIde::iconNative = "showIconNavtive";
const std::string ClientIde::HideNative = "ADHideNative";
const std::string ClientIde::Quit = "ADShowQuit";
const std::string ClientIde::MoreExciting = "ADShowMoreExciting";
const std::string ClientIde::Yscl = "YinSiZhengCe";
const std::string ClientIde::YsclVal = "YinSiZhengCeVal";
const std::string ClientIde::Alert = "ADShowAlert";
const std::string ClientIde::Toast = "ADShowTost";
// The three Test values are the plain commands with "Test" in front.
const std::string ClientIde::TestNative = "TestADShowNative";
const std::string ClientIde::TestInterstitial = "TestADInterstitial";
const std::string ClientIde::TestVideo = "TestADShowVideo";
const std::string ClientIde::Ready = "onReady";
const std::string ClientIde::ChannelInfo = "onChannelInfo";
const std::string ClientIde::Logout = "onLogout";
const std::string ClientIde::ABPath = "onAbPath";
const std::string ClientIde::EnterGame = "onEnterGame";

}  // namespace cm

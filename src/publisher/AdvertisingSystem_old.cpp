// Each call names itself in the log, then calls the host method with no argument (the award has one).
#include "publisher/AdvertisingSystem_old.h"

#include <optional>

#include "platform/core/engine.h"
#include "platform/core/log.h"

namespace cm {
namespace {

// Passes each static call straight to the current engine's host under a fixed method name. Named
// writes a log line and then uses CallHost, which drops the call when no engine is current, so a
// log line does not prove that the host was reached. Nothing is stored or returned.
void CallHost(const char* method, std::optional<std::string> argument = std::nullopt) {
  if (Engine* engine = Engine::Current()) engine->host().call(method, std::move(argument));
}

void Named(const char* logged, const char* method) {
  Log::Write(logged);
  CallHost(method);
}

}  // namespace

void AdvertisingSystem_old::ADShowTable() { Named("ADShowTable", "ADShowTable"); }
void AdvertisingSystem_old::ADShowSceneNative() { Named("ADShowSceneNative", "ADShowSceneNative"); }
void AdvertisingSystem_old::ADShowNative() { Named("ADShowNative", "ADShowNative"); }
void AdvertisingSystem_old::ADShowPop() { Named("ADShowPop", "ADShowPop"); }
// The log and the host use different names here: the host method is "ShowCpVideoAd", without the
// leading "AD".
void AdvertisingSystem_old::ADShowCpVideoAd() { Named("ADShowCpVideoAd", "ShowCpVideoAd"); }
// Skips Named, so this call leaves no log line.
void AdvertisingSystem_old::ADShowQuit() { CallHost("ADShowQuit"); }
void AdvertisingSystem_old::ADShowMoreExciting() { Named("ADShowMoreExciting", "ADShowMoreExciting"); }
void AdvertisingSystem_old::ADShowMobileType() { Named("ADShowMobileType", "ADShowMobileType"); }
void AdvertisingSystem_old::ADShowAward(const std::string& award) {
  Log::Write("ADShowAward:" + award);
  // An empty award still goes out as an argument, unlike the nullopt of the other calls.
  CallHost("ADShowAward", award);
}
void AdvertisingSystem_old::YinSiZhengCe() { Named("YinSiZhengCe", "YinSiZhengCe"); }

}  // namespace cm

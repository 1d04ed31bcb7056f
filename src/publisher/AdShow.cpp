// Ad buttons: each issues one host command; the video reward is an alert and pays nothing.
#include "publisher/AdShow.h"

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "publisher/ClientIde.h"
#include "publisher/ClientIdeSystem.h"

namespace cm {
namespace {

// The panel that asked for the video; the answer may come after it is gone, and then it shows nothing.
Ref<AdShow> videoAsker;

// One callback shared by all panels. It captures nothing and reads videoAsker when it runs, so it
// stays valid however long the answer takes.
const ClientIdeSystem::VideoCallback& VideoReward() {
  static const ClientIdeSystem::VideoCallback reward = [](bool earned) {
    if (!videoAsker.get()) {
      Log::Write("Video answer after its ad panel was gone: nothing shown");
      return;
    }
    // Cleared before the alert, so one request gives at most one alert; a repeated answer finds no
    // asker and is only logged. An unearned video also clears it.
    videoAsker = Ref<AdShow>();
    if (earned) ClientIdeSystem::Control(ClientIde::Alert, "恭喜获得奖励");
  };
  return reward;
}

}  // namespace

void AdShow::Describe(TypeBuilder<AdShow>& t) {
  t.operation("AdCom", &AdShow::AdCom)
      .operation("AdComtest", &AdShow::AdComtest)
      .operation("AdLoad", &AdShow::AdLoad)
      .operation("AdWin", &AdShow::AdWin)
      .operation("Adother", &AdShow::Adother)
      .operation("AdYscl", &AdShow::AdYscl)
      .operation("AdMore", &AdShow::AdMore)
      .operation("AdQuit", &AdShow::AdQuit)
      .operation("AdTest", &AdShow::AdTest)
      .operation("Advideo", &AdShow::Advideo);
}

// Sent once when the panel starts, without any button press.
void AdShow::start() { ClientIdeSystem::Control(ClientIde::Native, "108"); }

void AdShow::update() {
  if (engine().input().keyDown("Escape")) AdQuit();
}

void AdShow::onDestroy() {
  // Only the panel that asked withdraws the request; destroying another AdShow must not cancel a
  // pending video.
  if (videoAsker.get() == this) videoAsker = Ref<AdShow>();
}

void AdShow::AdCom() { ClientIdeSystem::Control(ClientIde::Native, "101"); }
// Sends the same "101" as AdCom, with an extra true argument.
void AdShow::AdComtest() { ClientIdeSystem::Control(ClientIde::Native, "101", true); }
void AdShow::AdLoad() { ClientIdeSystem::Control(ClientIde::Native, "102"); }
void AdShow::AdWin() { ClientIdeSystem::Control(ClientIde::Native, "103"); }
void AdShow::Adother() { ClientIdeSystem::Control(ClientIde::Native, "107"); }
void AdShow::AdYscl() { ClientIdeSystem::Control(ClientIde::Yscl); }
void AdShow::AdMore() { ClientIdeSystem::Control(ClientIde::MoreExciting); }
void AdShow::AdQuit() { ClientIdeSystem::Control(ClientIde::Quit); }
void AdShow::AdTest() { ClientIdeSystem::Control(ClientIde::Interstitial, true); }

void AdShow::Advideo() {
  // Recorded before the command goes out, so that an answer arriving during the call already finds
  // its panel. A later request from another panel replaces this one, and only the latest is
  // remembered.
  videoAsker = Ref<AdShow>(this);
  ClientIdeSystem::Control(ClientIde::Video, "diamond", true, VideoReward());
}

}  // namespace cm

// The video's answer may come after the store's scene is gone (the receiver outlives every scene); such
// a late answer pays nothing, since nobody is left to have asked for it.
#include "shop/Store.h"

#include <optional>

#include "platform/core/engine.h"
#include "publisher/ClientIde.h"
#include "publisher/ClientIdeSystem.h"
#include "shop/Wallet.h"

namespace cm {
namespace {
constexpr const char* videoTag = "1000";
constexpr const char* rewardAlert = "恭喜获得奖励";
constexpr const char* plainVideo = "ShowVideoAD";
}  // namespace

void Store::Describe(TypeBuilder<Store>& t) {
  t.operation("Cash_1000", &Store::Cash_1000)
      .operation("CallBack", &Store::CallBack)
      .operation("Cash_5000", &Store::Cash_5000)
      .operation("Cash_10000", &Store::Cash_10000)
      .operation("Cash_20000", &Store::Cash_20000)
      .operation("Cash_50000", &Store::Cash_50000);
}

void Store::Cash_1000() {
  const Ref<Store> self(this);
  ClientIdeSystem::Control(ClientIde::Video, videoTag, true, [self](bool rewarded) {
    Store* store = self.get();
    if (!store || !rewarded) return;
    store->CallBack();
    ClientIdeSystem::Control(ClientIde::Alert, rewardAlert);
  });
}

void Store::CallBack() { Earn("Cash", videoReward); }

void Store::Cash_5000() { Earn("Cash", 500); }

void Store::Cash_10000() { engine().host().call(plainVideo, std::nullopt); }

void Store::Cash_20000() { Earn("Cash", 2000); }

void Store::Cash_50000() { Earn("Cash", 5000); }

}  // namespace cm

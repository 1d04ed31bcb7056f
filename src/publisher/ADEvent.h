// Settings buttons that the distribution channel switches on and off, and the log-out countdown.
#pragma once

#include "platform/core/component.h"
#include "platform/core/component_registry.h"
#include "publisher/ChannelObj.h"

namespace cm {

class ADEvent : public Component {
 public:
  static void Describe(TypeBuilder<ADEvent>& t);

  ADEvent() { wantTicks(TickUpdate); }

  Ref<SceneObject> Email;  // carries a text label
  Ref<SceneObject> MoreGame;
  Ref<SceneObject> YsclBtn;
  Ref<SceneObject> LogoutBtn;
  int CountNum = 2;  // seconds before quitting after a log-out

  void awake() override;
  void update() override;

  void Quit();
  void Logout();

  [[nodiscard]] bool StartCount() const { return startCount_; }
  [[nodiscard]] float timer() const { return timer_; }

 private:
  void onChannel(const ChannelObj& channel);

  bool startCount_ = false;
  float timer_ = 0.0f;
};

}  // namespace cm

// The channel answer decides which settings buttons show; an answer after the scene is gone does nothing.
#include "publisher/ADEvent.h"

#include "platform/core/engine.h"
#include "platform/ui/ui.h"
#include "publisher/ClientIde.h"
#include "publisher/ClientIdeSystem.h"

namespace cm {

// Switches the settings buttons by the host's channel answer and runs the countdown that ends the
// game after a log-out. awake sends the request, and its callback passes the answer to onChannel.
// Logout only arms the timer; update then adds frame time until CountNum is reached and sets
// quitRequested, while Quit sends its host command at once.
void ADEvent::Describe(TypeBuilder<ADEvent>& t) {
  t.field("Email", &ADEvent::Email)
      .field("MoreGame", &ADEvent::MoreGame)
      .field("YsclBtn", &ADEvent::YsclBtn)
      .field("LogoutBtn", &ADEvent::LogoutBtn)
      .field("CountNum", &ADEvent::CountNum)
      .operation("Quit", &ADEvent::Quit)
      .operation("Logout", &ADEvent::Logout);
}

void ADEvent::awake() {
  Ref<ADEvent> self(this);
  ClientIdeSystem::Control(ClientIde::ChannelInfo,
                           ClientIdeSystem::ChannelCallback([self](ChannelObj channel) {
                             // The callback holds a Ref instead of a bare this, because the answer
                             // can arrive after the component is destroyed.
                             if (ADEvent* event = self.get()) event->onChannel(channel);
                           }));
}

void ADEvent::onChannel(const ChannelObj& channel) {
  if (SceneObject* o = YsclBtn.get()) o->setActive(channel.ysclBtn);
  if (SceneObject* o = MoreGame.get()) o->setActive(channel.moreGames);
  if (SceneObject* o = LogoutBtn.get()) o->setActive(channel.showLogout);
  if (SceneObject* o = Email.get()) {
    o->setActive(channel.showMail);
    if (Text* label = o->getComponentInChildren<Text>(true)) label->text = "客服邮箱:" + channel.mail;
  }
}

void ADEvent::update() {
  if (!startCount_) return;
  timer_ += engine().time().deltaTime;
  // With CountNum at 2 and frames of 0.5, the fourth counted frame reaches 2.0 and quits.
  if (timer_ >= static_cast<float>(CountNum)) {
    startCount_ = false;
    engine().device().quitRequested = true;
    timer_ = 0.0f;
  }
}

void ADEvent::Quit() { ClientIdeSystem::Control(ClientIde::Quit); }

void ADEvent::Logout() {
  ClientIdeSystem::Control(ClientIde::Toast, "已清除数据，即将退出游戏！");
  startCount_ = true;
  // A second log-out during the countdown starts the wait again from zero.
  timer_ = 0.0f;
}

}  // namespace cm

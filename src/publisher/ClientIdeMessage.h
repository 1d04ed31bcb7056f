// The game's single receiver of the host's answers; it survives every scene change.
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/component_registry.h"
#include "publisher/ChannelObj.h"

namespace cm {

class ClientIdeMessage : public Component {
 public:
  static void Describe(TypeBuilder<ClientIdeMessage>& t);

  // The process's receiver; empty until the first one is created.
  static Ref<ClientIdeMessage> Instance;

  // Pending callbacks, served by the host's answers.
  std::function<void(bool)> Action;
  std::deque<std::function<void(ChannelObj)>> ActionCh;
  std::function<void(std::string)> ActionString;
  std::function<void(std::vector<std::string>)> ActionAb;

  // The last channel information received; other components read these.
  Channel initChannel = Channel::Null;
  std::string mail;
  bool showMail = false;
  bool moreGames = false;
  bool ysclBtn = false;
  bool showAdIcon = false;
  bool showLogout = false;
  bool showExit = false;
  Platform platform = Platform::Null;

  void awake() override;

  // Called by the host, each with one text payload.
  void callMsg(const std::string& payload);
  void callFail(const std::string& payload);
  void callChannel(const std::string& payload);
  void callYSVal(const std::string& payload);
  void callAbPath(const std::string& payload);
  void abMask(const std::string& payload);
  void callNaviteData(const std::string& payload);
  void hideNavite(const std::string& payload);
  void callIconNaviteData(const std::string& payload);
  void hideIconNavite(const std::string& payload);
  void IconSetActive(const std::string& payload);

 private:
  ChannelObj stored() const;
  void store(const ChannelObj& channel);
};

}  // namespace cm

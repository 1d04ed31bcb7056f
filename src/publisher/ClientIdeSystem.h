// Outbound commands to the publisher's host; callbacks wait in the receiver for the host's answer.
#pragma once

#include <concepts>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "publisher/ChannelObj.h"

namespace cm {

class ClientIdeSystem {
 public:
  using VideoCallback = std::function<void(bool)>;
  using ChannelCallback = std::function<void(ChannelObj)>;
  using TextCallback = std::function<void(std::string)>;
  using PathsCallback = std::function<void(std::vector<std::string>)>;

  static void Control(std::string_view name);
  static void Control(std::string_view name, std::string_view parameter);
  static void Control(std::string_view name, const char* parameter) {
    Control(name, std::string_view(parameter));
  }
  // The test flag only takes a real bool, so a text literal never lands here.
  template <std::same_as<bool> B>
  static void Control(std::string_view name, B test) {
    ControlTest(name, "", test);
  }
  template <std::same_as<bool> B>
  static void Control(std::string_view name, std::string_view parameter, B test) {
    ControlTest(name, parameter, test);
  }
  template <std::same_as<bool> B>
  static void Control(std::string_view name, std::string_view parameter, B test, VideoCallback callback) {
    ControlVideo(test ? TestName(name) : std::string(name), parameter, std::move(callback));
  }
  static void Control(std::string_view name, std::string_view parameter, VideoCallback callback) {
    ControlVideo(std::string(name), parameter, std::move(callback));
  }
  static void Control(std::string_view name, ChannelCallback callback) {
    ControlChannel(name, "", std::move(callback));
  }
  static void Control(std::string_view name, std::string_view parameter, ChannelCallback callback) {
    ControlChannel(name, parameter, std::move(callback));
  }
  static void Control(std::string_view name, TextCallback callback);
  static void Control(std::string_view name, PathsCallback callback);

  // One host call with one text argument; returns at once.
  static void ClientCell(std::string_view name, std::string_view parameter);

 private:
  static std::string TestName(std::string_view name);
  static void ControlTest(std::string_view name, std::string_view parameter, bool test);
  static void ControlVideo(const std::string& name, std::string_view parameter, VideoCallback callback);
  static void ControlChannel(std::string_view name, std::string_view parameter, ChannelCallback callback);
};

}  // namespace cm

// Command overloads: each writes its log line, registers its callback, then makes one host call.
#include "publisher/ClientIdeSystem.h"

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "publisher/ClientIde.h"
#include "publisher/ClientIdeMessage.h"

namespace cm {
namespace {

void LogPlain(std::string_view name, std::string_view parameter) {
  Log::Write("<color=#005aff> ============== Cell: " + std::string(name) +
             " , parame: " + std::string(parameter) + " ============ </color>");
}

void LogChannel(std::string_view name, std::string_view parameter) {
  Log::Write("<color=#fbff00> ============== Cell: " + std::string(name) +
             " , parame: " + std::string(parameter) + " ============ </color>");
}

void LogMissingReceiver(std::string_view name) {
  Log::Write("No ClientIdeMessage receiver to wait for the answer; " + std::string(name) + " not sent");
}

}  // namespace

std::string ClientIdeSystem::TestName(std::string_view name) {
  return std::string(ClientIde::testPrefix) + std::string(name);
}

void ClientIdeSystem::Control(std::string_view name) {
  LogPlain(name, "");
  ClientCell(name, "");
}

void ClientIdeSystem::Control(std::string_view name, std::string_view parameter) {
  LogPlain(name, parameter);
  ClientCell(name, parameter);
}

void ClientIdeSystem::ControlTest(std::string_view name, std::string_view parameter, bool test) {
  const std::string full = test ? TestName(name) : std::string(name);
  LogPlain(full, parameter);
  ClientCell(full, parameter);
}

void ClientIdeSystem::ControlVideo(const std::string& name, std::string_view parameter,
                                   VideoCallback callback) {
  LogPlain(name, parameter);
  if (name == ClientIde::Video || name == ClientIde::TestVideo) {
    ClientIdeMessage* receiver = ClientIdeMessage::Instance.get();
    if (!receiver) {
      LogMissingReceiver(name);
      return;
    }
    receiver->Action = std::move(callback);
  }
  ClientCell(name, parameter);
}

void ClientIdeSystem::ControlChannel(std::string_view name, std::string_view parameter,
                                     ChannelCallback callback) {
  LogChannel(name, parameter);
  ClientIdeMessage* receiver = ClientIdeMessage::Instance.get();
  if (!receiver) {
    LogMissingReceiver(name);
    return;
  }
  receiver->ActionCh.push_back(std::move(callback));
  ClientCell(name, parameter);
}

void ClientIdeSystem::Control(std::string_view name, TextCallback callback) {
  Log::Write("<color=#fbff00> ============== Cell: " + std::string(name) +
             " , parame: 隐私政策内容 ============ </color>");
  ClientIdeMessage* receiver = ClientIdeMessage::Instance.get();
  if (!receiver) {
    LogMissingReceiver(name);
    return;
  }
  receiver->ActionString = std::move(callback);
  ClientCell(name, "");
}

void ClientIdeSystem::Control(std::string_view name, PathsCallback callback) {
  LogChannel(name, "");
  ClientIdeMessage* receiver = ClientIdeMessage::Instance.get();
  if (!receiver) {
    LogMissingReceiver(name);
    return;
  }
  receiver->ActionAb = std::move(callback);
  ClientCell(name, "");
}

void ClientIdeSystem::ClientCell(std::string_view name, std::string_view parameter) {
  Engine* engine = Engine::Current();
  if (!engine) {
    Log::Write("No host to call " + std::string(name));
    return;
  }
  engine->host().call(std::string(name), std::string(parameter));
}

}  // namespace cm

// Host messages on the frame loop: they reach the registered receiver only, and only what it lists.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/component_registry.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"

namespace cm {
namespace {

std::vector<std::string>* journal = nullptr;

// Outside a test the pointer is null and notes are discarded. TearDown clears it before the
// fixture's engine is destroyed, so nothing is written during destruction.
void Note(const std::string& what) {
  if (journal) journal->push_back(what);
}

// Stands for the publisher's receiver: "answer" is for the host, "Reset" is not.
class HostInbox : public Component {
 public:
  // Describing an operation only gives it a name. Whether the host may use it depends on the list
  // passed to setReceiver(), which is why "Reset" can be described here and still be refused.
  static void Describe(TypeBuilder<HostInbox>& t) {
    t.operation("answer", &HostInbox::answer)
        .operation("Reset", &HostInbox::reset)
        .operation("leave", &HostInbox::leave);
  }
  void answer(const std::string& payload) { Note("inbox.answer:" + payload); }
  void reset(const std::string& payload) { Note("inbox.Reset:" + payload); }
  // Destroys the component while its own message is being delivered. The note comes first so that
  // the journal shows the operation ran.
  void leave(const std::string&) {
    Note("inbox.leave");
    engine().destroy(*this);
  }
};

// Stands for gameplay the host must not reach, such as a menu that wipes the profile or quits.
class MenuStandIn : public Component {
 public:
  // "answer" is described here too, so a delivery matched on the operation name alone, without the
  // receiver, would show up as a run on MenuManager.
  static void Describe(TypeBuilder<MenuStandIn>& t) {
    t.operation("ClearSaveOk", &MenuStandIn::clearSave)
        .operation("Quit", &MenuStandIn::quit)
        .operation("answer", &MenuStandIn::answer);
  }
  // The object's name leads the note, so a wrong delivery to the copy on the inbox object would
  // read "Inbox.ClearSaveOk", apart from the lower-case "inbox." of HostInbox.
  void clearSave() { Note(object().name() + ".ClearSaveOk"); }
  void quit() { Note(object().name() + ".Quit"); }
  void answer(const std::string& payload) { Note(object().name() + ".answer:" + payload); }
};

struct HostDeliveryTest : ::testing::Test {
  void SetUp() override {
    // The registry is global while SetUp runs for each test, so the same two names are added again
    // every time.
    ComponentRegistry::Global().add<HostInbox>("HostInbox");
    ComponentRegistry::Global().add<MenuStandIn>("MenuStandIn");
    journal = &seen;
    auto& inboxObject = engine.createObject("Inbox");
    inbox = &inboxObject.addComponent<HostInbox>();
    inboxObject.addComponent<MenuStandIn>();  // shares the receiver's object, not its table
    engine.createObject("MenuManager").addComponent<MenuStandIn>();
  }
  void TearDown() override { journal = nullptr; }

  std::vector<std::string> deliver(const std::string& object, const std::string& method,
                                   const std::string& payload = "p") {
    seen.clear();
    // Posting succeeds whatever the address, since the bridge only queues. The receiver and the
    // operation are checked during the frame.
    EXPECT_TRUE(engine.host().post(object, method, payload));
    engine.frame(0.02f);
    return seen;
  }

  std::vector<std::string> seen;
  Engine engine;
  HostInbox* inbox = nullptr;
};

TEST_F(HostDeliveryTest, OnlyTheReceiversListedOperationsRunAndEveryOtherMessageIsLoggedAndDropped) {
  engine.host().setReceiver(inbox, {"answer"});
  using namespace std::string_literals;
  struct Case {
    std::string object;
    std::string method;
    std::vector<std::string> runs;
    // Empty means that the message runs and nothing may be logged as dropped.
    std::string logged;  // part of the one log line a dropped message leaves
  };
  // Names must match exactly: other case, a missing letter or a trailing NUL all fail, and the s
  // suffix is what keeps that NUL in the string. In the log, control bytes, quotes, backslashes
  // and non-ASCII bytes appear as \x escapes. Long names are cut to their first 64 bytes followed
  // by the full length, so 200 letters end in "...(200 bytes)".
  const Case cases[] = {
      {"Inbox", "answer", {"inbox.answer:p"}, ""},
      {"MenuManager",
       "ClearSaveOk",
       {},
       R"(host message to object "MenuManager" method "ClearSaveOk" dropped: the host may address only its receiver)"},
      {"MenuManager", "Quit", {}, R"("MenuManager" method "Quit" dropped)"},
      {"MenuManager", "answer", {}, R"("MenuManager" method "answer" dropped)"},
      {"Inbox",
       "Quit",
       {},
       R"(host message to object "Inbox" method "Quit" dropped: not an operation the receiver takes from the host)"},
      {"Inbox", "ClearSaveOk", {}, R"(method "ClearSaveOk" dropped: not an operation)"},
      {"Inbox", "Reset", {}, R"(method "Reset" dropped: not an operation)"},
      {"Inbox", "answer\0"s, {}, R"(method "answer\x00" dropped)"},
      {"Inbox", "answe", {}, R"(method "answe" dropped)"},
      {"inbox", "answer", {}, R"(object "inbox" method)"},
      {"Inb\nox\x1b[2J\"\\\xe5\x9f\x8e",
       "answer",
       {},
       R"(object "Inb\x0aox\x1b[2J\x22\x5c\xe5\x9f\x8e" method)"},
      {std::string(200, 'M'), "answer", {}, "object \"" + std::string(64, 'M') + "...(200 bytes)\" method"},
      {"Inbox", std::string(256, 'q'), {}, "method \"" + std::string(64, 'q') + "...(256 bytes)\" dropped"},
  };
  for (const auto& c : cases) {
    // A new capture for each case starts the count of dropped messages at zero.
    LogCapture log;
    EXPECT_EQ(deliver(c.object, c.method), c.runs) << c.logged;
    if (c.logged.empty()) {
      EXPECT_EQ(log.count("dropped"), 0);
      continue;
    }
    ASSERT_EQ(log.count("dropped"), 1) << c.logged;
    const std::string& line = log.lines().back();
    EXPECT_NE(line.find(c.logged), std::string::npos) << line;
    EXPECT_LT(line.size(), 250u) << line;
    // Where char is signed, bytes from 0x80 up are negative and fail the first comparison; where
    // it is unsigned they fail the second. Only printable ASCII passes on either kind of platform.
    for (const char byte : line) EXPECT_TRUE(byte >= 0x20 && byte < 0x7f) << line;
  }
}

TEST_F(HostDeliveryTest, WithNoLiveReceiverEveryMessageIsDropped) {
  LogCapture log;
  EXPECT_TRUE(deliver("Inbox", "answer").empty());
  EXPECT_TRUE(log.contains(R"(object "Inbox" method "answer" dropped: no receiver is registered)"));

  engine.host().setReceiver(inbox, {"answer", "Reset"});
  EXPECT_EQ(deliver("Inbox", "Reset", "now"), (std::vector<std::string>{"inbox.Reset:now"}));
  // An inactive receiver stays registered, so the log gives a different reason than it does for a
  // missing one.
  inbox->object().setActive(false);
  EXPECT_TRUE(deliver("Inbox", "answer").empty());
  EXPECT_TRUE(log.contains("dropped: the receiver is inactive"));
  inbox->object().setActive(true);

  // A later registration replaces the first, table and all.
  auto& second = engine.createObject("Second").addComponent<HostInbox>();
  engine.host().setReceiver(&second, {"answer"});
  // The old receiver is no longer addressable, and "Reset" from its list does not carry over to
  // the second one.
  EXPECT_TRUE(deliver("Inbox", "answer").empty());
  EXPECT_TRUE(deliver("Second", "Reset").empty());
  EXPECT_EQ(deliver("Second", "answer", "2"), (std::vector<std::string>{"inbox.answer:2"}));

  engine.destroy(second.object());
  engine.frame(0.02f);
  // The first delivery of this test logged the same words, so the check below would pass on that
  // old line without the clear.
  log.clear();
  EXPECT_TRUE(deliver("Second", "answer").empty());
  EXPECT_TRUE(log.contains("dropped: no receiver is registered"));
}

TEST_F(HostDeliveryTest, AMessageThatRemovesTheReceiverLeavesTheRestOfItsBatchUndelivered) {
  engine.host().setReceiver(inbox, {"answer", "leave"});
  // All three are queued before a single frame, so they form one batch.
  engine.host().post("Inbox", "answer", "first");
  engine.host().post("Inbox", "leave", "");
  engine.host().post("Inbox", "answer", "after");
  LogCapture log;
  engine.frame(0.02f);
  // The destruction counts at once for delivery: the third message finds no receiver although it
  // was queued while one existed.
  EXPECT_EQ(seen, (std::vector<std::string>{"inbox.answer:first", "inbox.leave"}));
  EXPECT_EQ(log.count(R"(method "answer" dropped: no receiver is registered)"), 1);
}

}  // namespace
}  // namespace cm

// Channel names and reading the host's channel answer into the stored fields.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "publisher/ChannelObj.h"
#include "publisher/ClientIde.h"

namespace cm {
namespace {

// Walks the underlying values 0 to 17 for channels and 0 to 6 for platforms, turning each into its
// name and back, so a name missing from either direction of the lookup fails here. The bounds are
// literals: an enumerator added at the end needs them raised, and also the 18 used below as the
// first value without a name.
TEST(ChannelObj, EveryEnumeratorReadsBackFromItsExactName) {
  for (std::int32_t v = 0; v <= 17; ++v) {
    auto channel = static_cast<Channel>(v);
    // An empty name stops the test at once, because the empty string is itself expected not to
    // read as a channel and the round trip would tell nothing more.
    ASSERT_FALSE(ChannelName(channel).empty()) << v;
    EXPECT_EQ(ChannelFromName(ChannelName(channel)), channel) << v;
  }
  for (std::int32_t v = 0; v <= 6; ++v) {
    auto platform = static_cast<Platform>(v);
    ASSERT_FALSE(PlatformName(platform).empty()) << v;
    EXPECT_EQ(PlatformFromName(PlatformName(platform)), platform) << v;
  }
  // The odd spellings are part of the contract: "Ohter" is the text the platform lookup must
  // accept, so correcting it in one place breaks the reading.
  EXPECT_EQ(ChannelFromName("huawei_blank"), Channel::huawei_blank);
  EXPECT_EQ(ChannelFromName("other"), Channel::other);
  EXPECT_EQ(PlatformFromName("Ohter"), Platform::Ohter);
  // Pins the numbers themselves. Inserting an enumerator ahead of wx or of Platform::Null shifts
  // these values and fails here, even though the round trip above would still pass.
  EXPECT_EQ(static_cast<std::int32_t>(Channel::wx), 16);
  EXPECT_EQ(static_cast<std::int32_t>(Platform::Null), 6);
  // Matching is exact: letter case and a trailing space matter, and "17" is refused although 17 is
  // a valid enumerator value, since numbers are not names.
  for (const char* wrong : {"Xiaomi", "xiaomi ", "", "Other", "null", "17"})
    EXPECT_FALSE(ChannelFromName(wrong)) << wrong;
  for (const char* wrong : {"android", "Other", "", "Null\n"}) EXPECT_FALSE(PlatformFromName(wrong)) << wrong;
  // The casts compile for values outside the enumeration, so the name functions have to hold the
  // bounds themselves and answer with an empty name.
  EXPECT_TRUE(ChannelName(static_cast<Channel>(18)).empty());
  EXPECT_TRUE(PlatformName(static_cast<Platform>(-1)).empty());
}

TEST(ChannelObj, ConstructorTakesFieldsInItsOwnOrder) {
  // Six bools in a row are easy to mix up, so they alternate: swapping two neighbours changes a
  // checked value. The order is moreGames, ysclBtn, showMail, showAdIcon, showLogout, showExit,
  // whereas the payload reader takes showExit before showLogout.
  ChannelObj obj(Channel::oppo, Platform::Pc, "m@x", true, false, true, false, true, false);
  EXPECT_EQ(obj.initChannel, Channel::oppo);
  EXPECT_EQ(obj.platform, Platform::Pc);
  EXPECT_EQ(obj.mail, "m@x");
  EXPECT_TRUE(obj.moreGames);
  EXPECT_FALSE(obj.ysclBtn);
  EXPECT_TRUE(obj.showMail);
  EXPECT_FALSE(obj.showAdIcon);
  EXPECT_TRUE(obj.showLogout);
  EXPECT_FALSE(obj.showExit);
  EXPECT_EQ(ChannelObj{},
            ChannelObj(Channel::Null, Platform::Null, "", false, false, false, false, false, false));
}

// Every field here differs from its default, so a test can tell a field that was kept from one
// that was reset.
ChannelObj AllSet() { return {Channel::vivo, Platform::Ios, "old@mail", true, true, true, true, true, true}; }

TEST(ApplyChannelPayload, EmptyPayloadKeepsTheStoredFieldsAndMayServe) {
  ChannelObj stored = AllSet();
  // Empty text is not the same as "{}": it leaves the record alone and still lets the caller be
  // served, with wasEmpty telling the two apart.
  auto update = ApplyChannelPayload("", stored);
  EXPECT_TRUE(update.mayServe);
  EXPECT_TRUE(update.wasEmpty);
  EXPECT_EQ(stored, AllSet());
}

TEST(ApplyChannelPayload, MissingMembersResetTheirFields) {
  ChannelObj stored = AllSet();
  auto update = ApplyChannelPayload(R"({"channelName":"xiaomi","moreGames":true})", stored);
  EXPECT_TRUE(update.mayServe);
  EXPECT_FALSE(update.wasEmpty);
  EXPECT_TRUE(update.problem.empty());
  ChannelObj expected;
  expected.initChannel = Channel::xiaomi;
  expected.moreGames = true;
  EXPECT_EQ(stored, expected);

  // The record still holds xiaomi and moreGames from the step before, so equality with a default
  // record shows that an object without members clears them.
  ASSERT_TRUE(ApplyChannelPayload("{}", stored).mayServe);
  EXPECT_EQ(stored, ChannelObj{});
}

TEST(ApplyChannelPayload, ReadsEveryMember) {
  ChannelObj stored;
  // The unknown member must be skipped without a problem, so the host can add members without
  // breaking the reader.
  auto update = ApplyChannelPayload(R"({"channelName":"huawei_o_rpk","mail":"kf@game.cn","moreGames":false,
    "ysclBtn":true,"showMail":true,"showAdIcon":true,"showExit":true,"showLogout":true,"platform":"WebGL",
    "unknownExtra":[1,2]})",
                                    stored);
  EXPECT_TRUE(update.mayServe) << update.problem;
  EXPECT_EQ(stored, ChannelObj(Channel::huawei_o_rpk, Platform::WebGL, "kf@game.cn", false, true, true, true,
                               true, true));
}

TEST(ApplyChannelPayload, BadPayloadsStopWithoutServing) {
  // The groups are roots that aren't objects, cut-off or undecodable text, wrong value types and
  // unknown names. A null channelName is a fault here, while a missing one is a reset. The last
  // two entries test limits: 100,000 nested arrays, and a mail value of 2 << 20 = 2,097,152
  // characters.
  const std::vector<std::string> bad = {
      "[]",
      "null",
      "\"text\"",
      "5",
      "{",
      R"({"channelName":"xiaomi")",
      "\"\xff\"",
      R"({"mail":"\xc3\x28"})",
      R"({"channelName":6})",
      R"({"channelName":"Xiaomi"})",
      R"({"channelName":null})",
      R"({"mail":1})",
      R"({"moreGames":"true"})",
      R"({"showExit":1})",
      R"({"platform":"android"})",
      R"({"platform":0})",
      std::string(100000, '[') + std::string(100000, ']'),
      "{\"mail\":\"" + std::string(std::size_t{2} << 20, 'm') + "\"}",
  };
  for (const auto& payload : bad) {
    // A fresh record for each payload, because a failing payload may already have changed the
    // fields read ahead of its fault.
    ChannelObj stored;
    auto update = ApplyChannelPayload(payload, stored);
    EXPECT_FALSE(update.mayServe) << payload.substr(0, 60);
    EXPECT_FALSE(update.wasEmpty);
    EXPECT_FALSE(update.problem.empty()) << payload.substr(0, 60);
  }
}

TEST(ApplyChannelPayload, FieldsReadBeforeTheFaultKeepTheirNewValues) {
  // Starting from a record with all fields set makes three outcomes visible: overwritten, reset
  // because absent, and untouched because reading had stopped.
  ChannelObj stored = AllSet();
  // Reading order: channel, mail, moreGames, ysclBtn, showMail, showAdIcon, showExit, showLogout, platform.
  auto update = ApplyChannelPayload(
      R"({"channelName":"oppo","mail":"new@mail","showMail":"yes","showAdIcon":false,"platform":"Pc"})",
      stored);
  EXPECT_FALSE(update.mayServe);
  EXPECT_NE(update.problem.find("showMail"), std::string::npos) << update.problem;
  EXPECT_EQ(stored.initChannel, Channel::oppo);
  EXPECT_EQ(stored.mail, "new@mail");
  EXPECT_FALSE(stored.moreGames);  // absent, read before the fault: reset
  EXPECT_FALSE(stored.ysclBtn);
  EXPECT_TRUE(stored.showMail);  // the fault and everything after it keep their old values
  EXPECT_TRUE(stored.showAdIcon);
  EXPECT_TRUE(stored.showExit);
  EXPECT_TRUE(stored.showLogout);
  EXPECT_EQ(stored.platform, Platform::Ios);

  stored = AllSet();
  EXPECT_FALSE(ApplyChannelPayload(R"({"showExit":"no"})", stored).mayServe);
  EXPECT_FALSE(stored.showAdIcon);
  EXPECT_TRUE(stored.showLogout);  // showExit is read before showLogout

  stored = AllSet();
  // The platform is read last, so its unknown name leaves the channel and the flags already
  // updated and only the platform at its old value.
  EXPECT_FALSE(ApplyChannelPayload(R"({"channelName":"test","platform":"Ohter2"})", stored).mayServe);
  EXPECT_EQ(stored.initChannel, Channel::test);
  EXPECT_FALSE(stored.showLogout);  // read before the platform
  EXPECT_EQ(stored.platform, Platform::Ios);
}

TEST(ClientIde, CommandNamesAndTheirTestForms) {
  // These are the host's method names; a typo here silently breaks the ads.
  const std::pair<std::string_view, std::string_view> names[] = {
      {ClientIde::Interstitial, "ADInterstitial"},
      {ClientIde::Video, "ADShowVideo"},
      {ClientIde::NativeNt, "ADShowNativeNt"},
      {ClientIde::Native, "ADShowNative"},
      {ClientIde::iconNative, "showIconNavtive"},
      {ClientIde::HideNative, "ADHideNative"},
      {ClientIde::Quit, "ADShowQuit"},
      {ClientIde::MoreExciting, "ADShowMoreExciting"},
      {ClientIde::Yscl, "YinSiZhengCe"},
      {ClientIde::YsclVal, "YinSiZhengCeVal"},
      {ClientIde::Alert, "ADShowAlert"},
      {ClientIde::Toast, "ADShowTost"},
      {ClientIde::TestNative, "TestADShowNative"},
      {ClientIde::TestInterstitial, "TestADInterstitial"},
      {ClientIde::TestVideo, "TestADShowVideo"},
      {ClientIde::Ready, "onReady"},
      {ClientIde::ChannelInfo, "onChannelInfo"},
      {ClientIde::Logout, "onLogout"},
      {ClientIde::ABPath, "onAbPath"},
      {ClientIde::EnterGame, "onEnterGame"},
  };
  // Both sides are string views, so the comparison is by content and not by pointer.
  for (const auto& [constant, value] : names) EXPECT_EQ(constant, value);
  // Rebuilds the test names from the prefix, tying the three separately written constants to their
  // plain forms: changing one without the other fails.
  auto testForm = [](std::string_view name) {
    return std::string(ClientIde::testPrefix) + std::string(name);
  };
  EXPECT_EQ(testForm(ClientIde::Native), ClientIde::TestNative);
  EXPECT_EQ(testForm(ClientIde::Interstitial), ClientIde::TestInterstitial);
  EXPECT_EQ(testForm(ClientIde::Video), ClientIde::TestVideo);
}

}  // namespace
}  // namespace cm

// Reading the host's native-ad payload: defaults for what is missing, a clear failure for what is garbled.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "publisher/NuvikNaviteAdData.h"

namespace cm {
namespace {

// The second item has nothing but its adId, to show defaults beside a filled item, and the unknown
// last member must be ignored. Two tests share this text, so a change here affects the reading and
// the round trip.
const char* const fullPayload = R"({
  "code": 200,
  "adList": [{
    "adId": "ad-17", "title": "标题", "desc": "d", "source": "广告主", "icon": "http://i/icon.png",
    "imgUrlList": ["http://i/1.png", "http://i/2.png"], "videoUrlList": ["http://v/1.mp4"],
    "videoRatio": ["16:9"], "logoUrl": "http://i/logo.png", "clickBtnTxt": "下载",
    "creativeType": 103, "interactionType": 1
  }, {"adId": "ad-18"}],
  "config": {"closeBgBtn": true, "isTest": true, "isTextBtn": false, "closeBtnWidth": 80,
             "closeBtnHeight": 40, "closePosX": -12, "closePosY": 30},
  "icon": {"type": 2, "horizontal": "right", "vertical": "top", "horizontal_num": 50, "vertical_num": 20},
  "somethingNew": {"ignored": true}
})";

TEST(NuvikNaviteAdData, ReadsAFullPayload) {
  auto read = ParseNuvikNaviteAdData(fullPayload);
  ASSERT_TRUE(read.ok) << read.problem;
  const NuvikNaviteAdData& data = read.data;
  EXPECT_EQ(data.code, NuvikNaviteAdData::codeAdPresent);
  ASSERT_EQ(data.adList.size(), 2u);
  const NuvikNaviteAdItem& item = data.adList[0];
  EXPECT_EQ(item.adId, "ad-17");
  EXPECT_EQ(item.title, "标题");
  EXPECT_EQ(item.desc, "d");
  EXPECT_EQ(item.source, "广告主");
  EXPECT_EQ(item.icon, "http://i/icon.png");
  EXPECT_EQ(item.imgUrlList, (std::vector<std::string>{"http://i/1.png", "http://i/2.png"}));
  EXPECT_EQ(item.videoUrlList, (std::vector<std::string>{"http://v/1.mp4"}));
  EXPECT_EQ(item.videoRatio, (std::vector<std::string>{"16:9"}));
  EXPECT_EQ(item.logoUrl, "http://i/logo.png");
  EXPECT_EQ(item.clickBtnTxt, "下载");
  EXPECT_EQ(item.creativeType, 103);
  EXPECT_EQ(item.interactionType, 1);
  NuvikNaviteAdItem second;
  second.adId = "ad-18";
  // Comparing whole records catches a value leaking from the first item into the second.
  EXPECT_EQ(data.adList[1], second);
  // Positional: closeBgBtn, isTest, isTextBtn, width, height, then the x and y position.
  // Reordering the struct's fields changes what this line means.
  EXPECT_EQ(data.config, (NuvikADConfig{true, true, false, 80, 40, -12, 30}));
  EXPECT_EQ(data.icon.type, 2);
  EXPECT_EQ(data.icon.horizontal, "right");
  EXPECT_EQ(data.icon.vertical, "top");
  EXPECT_EQ(data.icon.horizontal_num, 50);
  EXPECT_EQ(data.icon.vertical_num, 20);
}

TEST(NuvikNaviteAdData, MissingAndNullMembersKeepTheirDefaults) {
  // Null counts as missing at the top level and inside a nested object. The channel answer is
  // stricter, where a null channelName is a fault.
  for (const char* payload : {"{}", R"({"code":null,"adList":null,"config":null,"icon":null})",
                              R"({"config":{},"icon":{"horizontal":null}})"}) {
    auto read = ParseNuvikNaviteAdData(payload);
    ASSERT_TRUE(read.ok) << payload << ": " << read.problem;
    EXPECT_EQ(read.data, NuvikNaviteAdData{}) << payload;
  }
  auto partial = ParseNuvikNaviteAdData(R"({"code":200,"adList":[{"creativeType":7}]})");
  ASSERT_TRUE(partial.ok);
  EXPECT_TRUE(partial.data.adList.at(0).imgUrlList.empty());
  EXPECT_EQ(partial.data.config, NuvikADConfig{});
}

TEST(NuvikNaviteAdData, GarbledPayloadsFailClearlyAndLeaveNoData) {
  // Each payload is paired with a fragment the problem text must contain. An empty fragment is
  // found in every string, so those cases ask only for some problem text. Others name the path to
  // the fault, down to the list index. 1099511627776 is 2 to the 40th, too large for a 32-bit int.
  // The NUL case passes its length, 13 + 1 + 7 = 21, because the string would otherwise end at the
  // NUL.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", ""},
      {R"({"code":200,"adList":[{"adId":"x")", ""},
      {"[]", "not an object"},
      {"null", "not an object"},
      {"\"{}\"", "not an object"},
      {R"({"code":"200"})", "code"},
      {R"({"code":200.5})", "code"},
      {R"({"code":1099511627776})", "code"},
      {R"({"adList":{}})", "adList"},
      {R"({"adList":["ad"]})", "adList[0]"},
      {R"({"adList":[{"creativeType":"2"}]})", "adList[0].creativeType"},
      {R"({"adList":[{},{"imgUrlList":[1]}]})", "adList[1].imgUrlList[0]"},
      {R"({"adList":[{"imgUrlList":"http://i/1.png"}]})", "adList[0].imgUrlList"},
      {R"({"config":true})", "config"},
      {R"({"config":{"isTest":"true"}})", "config.isTest"},
      {R"({"icon":{"horizontal":5}})", "icon.horizontal"},
      {"{\"adList\":[{\"title\":\"\xe6\x8e\"}]}", ""},  // invalid UTF-8
      {R"({"a":[[[[[[[[[[[[[[[[[[[[]]]]]]]]]]]]]]]]]]]})", "deeper"},
      {"{\"adList\":[{\"desc\":\"" + std::string(300000, 'd') + "\"}]}", "bound"},
      {std::string("{\"code\": 200}\0garbage", 21), "NUL"},
      {R"({"code":200} {"code":500})", "after the JSON value"},
  };
  for (const auto& [payload, fragment] : cases) {
    auto read = ParseNuvikNaviteAdData(payload);
    EXPECT_FALSE(read.ok) << payload.substr(0, 80);
    EXPECT_FALSE(read.problem.empty());
    EXPECT_NE(read.problem.find(fragment), std::string::npos)
        << payload.substr(0, 80) << " gave: " << read.problem;
    // A failure hands back a default record even if the fault came late, unlike the channel
    // payload, which keeps what was read before it.
    EXPECT_EQ(read.data, NuvikNaviteAdData{});
  }
}

TEST(NuvikNaviteAdData, LongListsAreCut) {
  std::string urls;
  for (int i = 0; i < 100; ++i) urls += (i ? ",\"u" : "\"u") + std::to_string(i) + "\"";
  std::string items;
  // With the item that carries the addresses, the list has 101 entries.
  for (int i = 0; i < 100; ++i) items += i ? ",{}" : "{}";
  auto read = ParseNuvikNaviteAdData(R"({"adList":[{"imgUrlList":[)" + urls + "]}," + items + "]}");
  ASSERT_TRUE(read.ok) << read.problem;
  EXPECT_EQ(read.data.adList.size(), NuvikNaviteAdData::maxListItems);
  ASSERT_EQ(read.data.adList[0].imgUrlList.size(), NuvikNaviteAdData::maxListItems);
  // The first entries are kept and the rest dropped without an error: "u63" as the last of u0 to
  // u99 means a limit of 64.
  EXPECT_EQ(read.data.adList[0].imgUrlList.back(), "u63");
}

TEST(NuvikNaviteAdData, JsonForTheLogReadsBackToTheSameRecord) {
  auto read = ParseNuvikNaviteAdData(fullPayload);
  ASSERT_TRUE(read.ok);
  const std::string text = ToJson(read.data);
  // Members the reader doesn't know are not carried along, so the logged text shows what the
  // program took in, not what the host sent.
  EXPECT_EQ(text.find("somethingNew"), std::string::npos);
  auto again = ParseNuvikNaviteAdData(text);
  ASSERT_TRUE(again.ok) << again.problem;
  EXPECT_EQ(again.data, read.data);
  // The keys come out in alphabetical order, not in the order of the struct's fields, so
  // closeBtnHeight stands before closeBtnWidth.
  EXPECT_EQ(ToJson(read.data.config),
            R"({"closeBgBtn":true,"closeBtnHeight":40,"closeBtnWidth":80,"closePosX":-12,"closePosY":30,)"
            R"("isTest":true,"isTextBtn":false})");
}

}  // namespace
}  // namespace cm

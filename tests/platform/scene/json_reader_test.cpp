// Bounded JSON: refusal of bad text without throwing, typed member access and strict record mapping.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <tuple>
#include <vector>

#include "platform/scene/json_reader.h"

namespace cm {

// Equality compares member by member, which lets the round trip compare whole records.
struct Inner {
  std::vector<std::string> tags;
  float weight = 0.0f;
  bool operator==(const Inner&) const = default;
};

// The defaults -1 and "unset" differ from an empty value, so a test can tell a field that was left
// alone from one that was set to zero or to an empty text.
struct Outer {
  std::int32_t count = -1;
  std::uint8_t small = 0;
  bool flag = false;
  std::string name = "unset";
  Inner inner;
  std::vector<Inner> list;
  bool operator==(const Outer&) const = default;
};

// The mapping stands outside the unnamed namespace because a specialisation must be declared in a
// namespace that encloses its template. The 3 given for tags is the most entries that reading
// keeps.
template <>
struct JsonRecord<Inner> {
  static constexpr auto fields =
      std::make_tuple(MapField("tags", &Inner::tags, 3), MapField("weight", &Inner::weight));
};

template <>
struct JsonRecord<Outer> {
  static constexpr auto fields = std::make_tuple(
      MapField("count", &Outer::count), MapField("small", &Outer::small), MapField("flag", &Outer::flag),
      MapField("name", &Outer::name), MapField("inner", &Outer::inner), MapField("list", &Outer::list));
};

namespace {

// Lists inside each other with nothing in them: Nested(3) is "[[[]]]".
std::string Nested(int depth) {
  return std::string(static_cast<std::size_t>(depth), '[') +
         std::string(static_cast<std::size_t>(depth), ']');
}

TEST(ParseBounded, RefusesMalformedTextWithAReason) {
  // The entry with the stray NUL gives its length, 8, because a plain literal would end at the NUL
  // and test an unclosed object instead.
  const std::vector<std::string> bad = {
      "",
      "   ",
      "{",
      "{\"a\":",
      "{\"a\":1,}",
      "[1,2",
      "nul",
      "{} {}",
      "{\"a\":'x'}",
      "\"\xff\"",                     // invalid UTF-8 byte
      "\"\xc0\xaf\"",                 // overlong encoding
      "\"\xe4\xbd\"",                 // truncated multi-byte character
      "\"\\ud800\"",                  // lone surrogate escape
      std::string("{\"a\":1\0}", 8),  // stray NUL
      "\"tab\there\"",                // unescaped control character
  };
  for (const auto& text : bad) {
    // Made anew for each text, so an error left by the previous one cannot pass for this one's.
    JsonParsed parsed;
    EXPECT_NO_THROW(parsed = ParseBounded(text)) << text;
    EXPECT_FALSE(parsed) << text;
    EXPECT_FALSE(parsed.error.empty()) << text;
  }
}

TEST(ParseBounded, TheWholeTextMustBeOneValueWithNothingAfterIt) {
  using namespace std::string_literals;
  struct Case {
    std::string text;
    std::string reason;  // part of the error
  };
  // The s suffix keeps the bytes after a NUL, which a plain literal would lose. Offsets count
  // bytes from 0 and point at the offending byte: {"code": 200} is 13 bytes long, so a NUL right
  // after it is at 13, and an x after one space is at 14.
  const Case cases[] = {
      {"{\"code\": 200}\0garbage"s, "NUL byte at offset 13"},
      {"{\"code\": 200}\0"s, "NUL byte at offset 13"},
      {"\0{\"code\": 200}"s, "NUL byte at offset 0"},
      {"[1, 2]  \0  "s, "NUL byte at offset 8"},
      {"true\0false"s, "NUL byte at offset 4"},
      {"{\"code\": 200} x", "text after the JSON value, at offset 14"},
      {"{\"code\": 200}{\"code\": 500}", "text after the JSON value, at offset 13"},
      {"[1]]", "text after the JSON value, at offset 3"},
      {"0 1", "text after the JSON value, at offset 2"},
      {"null,", "text after the JSON value, at offset 4"},
  };
  for (const auto& c : cases) {
    JsonParsed parsed;
    EXPECT_NO_THROW(parsed = ParseBounded(c.text));
    EXPECT_FALSE(parsed) << c.reason;
    EXPECT_NE(parsed.error.find(c.reason), std::string::npos)
        << "wanted \"" << c.reason << "\", got: " << parsed.error;
  }
  // Whitespace around the value, and an escaped NUL inside a string, are still one value.
  auto spaced = ParseBounded(" \t\r\n{\"s\": \"a\\u0000b\"} \n");
  ASSERT_TRUE(spaced) << spaced.error;
  // The escape is six ordinary characters in the text and becomes a NUL only in the decoded
  // string, which is three bytes long.
  EXPECT_EQ((*spaced.value)["s"].get<std::string>(), "a\0b"s);
}

TEST(ParseBounded, AcceptsValidUtf8AndScalars) {
  // A bare scalar counts as a whole document; the outermost value need not be an object or a list.
  for (const std::string text :
       {"\"\xe6\x8e\xa5\xe6\x94\xb6\"", "0", "true", "null", " {\"k\":[1,2.5,\"v\"]} "}) {
    auto parsed = ParseBounded(text);
    EXPECT_TRUE(parsed) << text << ": " << parsed.error;
    EXPECT_TRUE(parsed.error.empty());
  }
}

TEST(ParseBounded, DepthBoundCountsTheOutermostContainer) {
  JsonLimits limits;
  // Objects and lists count alike. {"a":{"b":[{}]}} is object, object, list, object, which makes 4
  // and just fits; one more object inside makes 5.
  limits.maxDepth = 4;
  EXPECT_TRUE(ParseBounded(Nested(4), limits));
  EXPECT_TRUE(ParseBounded(R"({"a":{"b":[{}]}})", limits));
  EXPECT_FALSE(ParseBounded(Nested(5), limits));
  auto deepObject = ParseBounded(R"({"a":{"b":[{"c":{}}]}})", limits);
  EXPECT_FALSE(deepObject);
  EXPECT_NE(deepObject.error.find("deeper"), std::string::npos) << deepObject.error;
}

TEST(ParseBounded, VeryDeepAndUnterminatedNestingIsRefusedWithoutCrashing) {
  // A parser that calls itself for each level could run out of stack on such input, so the depth
  // bound has to stop it on the way down, whether or not the brackets are ever closed.
  EXPECT_FALSE(ParseBounded(Nested(200000)));
  EXPECT_FALSE(ParseBounded(std::string(200000, '[')));
  std::string objects;
  for (int i = 0; i < 100000; ++i) objects += "{\"a\":";
  EXPECT_FALSE(ParseBounded(objects));
}

TEST(ParseBounded, SizeBoundIsExactAndCheckedBeforeParsing) {
  JsonLimits limits;
  limits.maxBytes = 10;
  // The quotes count too: 8 digits and 2 quotes are exactly 10 bytes, and one more digit is over.
  EXPECT_TRUE(ParseBounded("\"12345678\"", limits));  // 10 bytes
  auto over = ParseBounded("\"123456789\"", limits);
  EXPECT_FALSE(over);
  EXPECT_NE(over.error.find("bound"), std::string::npos) << over.error;
  // Over the bound even though it would not parse: the size decides first.
  EXPECT_NE(ParseBounded(std::string(11, '{'), limits).error.find("bound"), std::string::npos);
}

TEST(ReadTextBounded, ReadsAFileAtTheBoundAndRefusesOneByteMoreOrNone) {
  namespace fs = std::filesystem;
  const auto path = fs::temp_directory_path() / ("cm_read_bounded_" + std::to_string(::getpid()));
  // The stream is a temporary, so it is flushed and closed at the end of this statement, before
  // the file is read. The text is 7 bytes long.
  std::ofstream(path, std::ios::binary) << "[1,2,3]";
  auto exact = ParseBoundedFile(path.string(), {.maxBytes = 7});
  ASSERT_TRUE(exact) << exact.error;
  EXPECT_EQ(exact.value->size(), 3u);
  EXPECT_EQ(ParseBoundedFile(path.string(), {.maxBytes = 6}).error, "larger than the bound of 6 bytes");
  // At depth 0 even the outermost list is one level too deep.
  EXPECT_EQ(ParseBoundedFile(path.string(), {.maxDepth = 0}).error, "JSON nests deeper than 0 levels");
  fs::remove(path);
  // The file has just been removed, so this is the case of a missing one.
  EXPECT_EQ(ReadTextBounded(path.string(), 100).error, "cannot open the file");
  // A file with no end is refused at the bound instead of read until memory runs out.
  EXPECT_EQ(ReadTextBounded("/dev/zero", 1000).error, "larger than the bound of 1000 bytes");
}

TEST(Member, ReportsPresentAbsentAndWrongType) {
  // The numbers sit at the edges of a signed 32-bit integer: big is one above its maximum, neg one
  // below its minimum, and u would fit only without a sign.
  auto object = ParseBounded(R"({"s":"text","b":true,"i":-7,"big":2147483648,"neg":-2147483649,
    "frac":1.5,"n":null,"o":{},"a":[],"u":4000000000})")
                    .value.value();
  EXPECT_TRUE(MemberString(object, "s").present());
  EXPECT_EQ(MemberString(object, "s").value, "text");
  EXPECT_TRUE(MemberString(object, "b").wrongType());
  EXPECT_TRUE(MemberString(object, "missing").absent());
  // A null member is there with the wrong type, which is not the same as being absent.
  EXPECT_TRUE(MemberString(object, "n").wrongType());

  EXPECT_TRUE(MemberBool(object, "b").value);
  EXPECT_TRUE(MemberBool(object, "s").wrongType());
  // Numbers are not taken as true or false.
  EXPECT_TRUE(MemberBool(object, "i").wrongType());

  EXPECT_EQ(MemberInt(object, "i").value, -7);
  for (const char* name : {"big", "neg", "frac", "u", "s", "n"})
    EXPECT_TRUE(MemberInt(object, name).wrongType()) << name;

  EXPECT_DOUBLE_EQ(MemberNumber(object, "frac").value, 1.5);
  // An integer is accepted where any number will do, though MemberInt refuses a fraction.
  EXPECT_DOUBLE_EQ(MemberNumber(object, "i").value, -7.0);
  EXPECT_TRUE(MemberNumber(object, "s").wrongType());

  ASSERT_TRUE(MemberObject(object, "o").present());
  EXPECT_TRUE(MemberObject(object, "o").value->empty());
  EXPECT_TRUE(MemberObject(object, "a").wrongType());
  EXPECT_TRUE(MemberArray(object, "a").present());
  EXPECT_TRUE(MemberArray(object, "o").wrongType());
}

TEST(Member, ValueThatIsNotAnObjectHasNoMembers) {
  for (const char* text : {"[1]", "\"s\"", "3", "null"}) {
    auto value = ParseBounded(text).value.value();
    EXPECT_TRUE(MemberString(value, "s").absent()) << text;
    // The name "0" is not taken as an index, so even the list [1] has no such member.
    EXPECT_TRUE(MemberInt(value, "0").absent()) << text;
  }
}

TEST(DumpJson, ReplacesInvalidUtf8InsteadOfThrowing) {
  // The byte 0xff never occurs in UTF-8, and the library's dump throws on it by default. Here it
  // comes out as the replacement character, the three bytes ef bf bd, and the result parses again.
  nlohmann::json value = {{"k", std::string("a\xff")}};
  std::string text;
  ASSERT_NO_THROW(text = DumpJson(value));
  EXPECT_TRUE(ParseBounded(text)) << text;
  EXPECT_EQ(text, "{\"k\":\"a\xef\xbf\xbd\"}");
}

TEST(ReadRecord, FillsNamedFieldsAndKeepsOthers) {
  // Mixes what a reader must put up with: a null, a member that no field maps, and records with
  // only some of their members.
  auto parsed = ParseRecord<Outer>(R"({"count":3,"name":null,"unknown":{"x":1},
    "inner":{"tags":["a","b"]},"list":[{"weight":2},{"tags":["c",null]}]})");
  ASSERT_TRUE(parsed) << parsed.error;
  const Outer& r = *parsed.value;
  EXPECT_EQ(r.count, 3);
  EXPECT_EQ(r.name, "unset");  // null leaves the field as it was
  EXPECT_FALSE(r.flag);
  EXPECT_EQ(r.inner.tags, (std::vector<std::string>{"a", "b"}));
  ASSERT_EQ(r.list.size(), 2u);
  EXPECT_FLOAT_EQ(r.list[0].weight, 2.0f);
  // A null inside a list becomes an empty text and keeps its place, whereas a null member leaves
  // its field untouched.
  EXPECT_EQ(r.list[1].tags, (std::vector<std::string>{"c", ""}));
}

TEST(ReadRecord, WrongTypesFailAndNameTheMemberAtFault) {
  // Numbers must fit the field's own type: 256 and -1 are integers but not 8-bit unsigned ones,
  // and 1e300 is beyond a float. The message gives the whole path, with list positions counted
  // from 0.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {R"({"count":"3"})", "count must be an integer"},
      {R"({"count":1.5})", "count must be an integer"},
      {R"({"count":2147483648})", "count must be an integer"},
      {R"({"small":256})", "small must be an integer"},
      {R"({"small":-1})", "small must be an integer"},
      {R"({"flag":1})", "flag must be a boolean"},
      {R"({"name":false})", "name must be a text"},
      {R"({"inner":[]})", "inner must be an object"},
      {R"({"inner":{"tags":"a"}})", "inner.tags must be a list"},
      {R"({"inner":{"weight":1e300}})", "inner.weight must be a number"},
      {R"({"list":[{},{"tags":["a",3]}]})", "list[1].tags[1] must be a text"},
      {R"([])", "not an object"},
  };
  for (const auto& [text, expected] : cases) {
    auto parsed = ParseRecord<Outer>(text);
    EXPECT_FALSE(parsed) << text;
    EXPECT_NE(parsed.error.find(expected), std::string::npos) << text << " gave: " << parsed.error;
  }
}

TEST(ReadRecord, FieldsBeforeTheFaultKeepTheirNewValues) {
  Outer record;
  // The wrong type of flag stops the reading there. The count before it has already been stored
  // and is not undone, and the name after it is never reached, so a caller cannot treat a failed
  // record as unchanged.
  auto object = ParseBounded(R"({"count":5,"flag":"yes","name":"later"})").value.value();
  EXPECT_FALSE(ReadRecord(object, record).ok());
  EXPECT_EQ(record.count, 5);
  EXPECT_EQ(record.name, "unset");
}

TEST(ReadRecord, ListsStopAtTheirBound) {
  // Entries past the bound of 3 are dropped without an error. The bound holds for each tags list
  // by itself, also for those of records inside another list.
  auto parsed = ParseRecord<Outer>(R"({"inner":{"tags":["1","2","3","4","5"]},
    "list":[)" + std::string(R"({"tags":["x","y","z","w"]})") +
                                   "]}");
  ASSERT_TRUE(parsed) << parsed.error;
  EXPECT_EQ(parsed.value->inner.tags, (std::vector<std::string>{"1", "2", "3"}));
  EXPECT_EQ(parsed.value->list.at(0).tags.size(), 3u);
}

TEST(WriteRecord, RoundTripsThroughReading) {
  Outer record;
  record.count = -12;
  record.small = 200;
  record.flag = true;
  record.name = "\xe5\x8e\x9f";
  // The weights 0.5, 1 and 0 are exact in binary, so comparing with == after the trip through text
  // is sound.
  record.inner = {{"t"}, 0.5f};
  record.list = {{{}, 1.0f}, {{"p", "q"}, 0.0f}};
  // Goes through real JSON text, not only the value in memory, so the writing of numbers and of
  // non-ASCII text is covered too.
  auto back = ParseRecord<Outer>(DumpJson(WriteRecord(record)));
  ASSERT_TRUE(back) << back.error;
  EXPECT_EQ(*back.value, record);
}

}  // namespace
}  // namespace cm

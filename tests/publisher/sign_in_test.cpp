// The seven-day sign-in: the cycle's edges on a settable date, claims, damaged stored cycles, the panel's
// zoom and mask.
#include <gtest/gtest.h>

#include <chrono>
#include <set>

#include "flow/ProfileStore.h"
#include "platform/core/calendar_clock.h"
#include "platform/core/engine.h"
#include "platform/ui/ui.h"
#include "publisher/SignInDate.h"
#include "publisher/SignInItem.h"
#include "publisher/SignViewInfo.h"
#include "support/harness.h"

namespace cm {
namespace {

namespace chr = std::chrono;

// Drives the sign-in panel through this scene and compares its tiles with the cycle kept in the
// profile. A panel test puts a cycle under "SignInArr", or leaves the key absent, sets the device
// clock, loads the scene and runs one frame; by then the panel has read or replaced the cycle and
// built its seven tiles. Dated and Cycle compute the expected dates and stored text. Profile and
// clock have to be set before the scene loads, because the panel derives what can be claimed from
// both as it opens.
constexpr const char* signScene = R"({"objects": [
  {"name": "Canvas", "components": [{"type": "Canvas"}, {"type": "CanvasScaler"}], "children": [
    {"id": "listener", "name": "Listener", "components": [{"type": "SetSignIn"}]},
    {"id": "mask", "name": "Mask", "active": false, "components": [{"type": "RectTransform"}, {"type": "Image"}]},
    {"id": "group", "name": "Group", "active": false,
     "components": [{"type": "RectTransform"}, {"type": "CanvasGroup"}], "children": [
       {"id": "six", "name": "TopSix"}, {"id": "final", "name": "Final"}]},
    {"name": "SignIn", "components": [{"type": "SignViewInfo", "GroupView": "group", "MaskBg": "mask",
       "TopSixGroup": "six", "FinalGroup": "final", "TopSixItem": "tile", "FinalItem": "tile",
       "customList": [{"BgColor": [1, 0, 0, 1]}, {"Bg": "gold"}],
       "m_Action": {"listeners": ["listener"]}}]}]}],
  "templates": [
    {"id": "tile", "name": "Tile", "components": [{"type": "RectTransform"}, {"type": "Image"}, {"type": "Button"},
       {"type": "SignInItem", "ItemBg": "bg", "ItemNowBg": "now", "ItemTigGroup": "tip", "ItemTigText": "tipText",
        "ItemText": "label", "ItemComGroup": "done", "ItemNumText": "num"}],
     "children": [
       {"id": "bg", "name": "Bg", "components": [{"type": "Image", "sprite": "plain", "color": [0.2, 0.2, 0.2, 1]}]},
       {"id": "now", "name": "Now"},
       {"id": "tip", "name": "Tip", "children": [{"id": "tipText", "name": "Text", "components": [{"type": "Text"}]}]},
       {"id": "label", "name": "Label", "components": [{"type": "Text"}]},
       {"id": "done", "name": "Done"},
       {"id": "num", "name": "Num", "components": [{"type": "Text", "text": "100"}]}]}]})";

chr::year_month_day Day(int y, unsigned m, unsigned d) { return {chr::year(y), chr::month(m), chr::day(d)}; }

// Counts in days rather than in the day field, so an offset may be negative or cross a month end:
// 2024-02-28 plus 2 gives 2024-03-01.
std::string Dated(chr::year_month_day first, int offset) {
  return FormatIsoDate(chr::year_month_day(chr::local_days(first) + chr::days(offset)));
}

// Seven records from `first`, claimed where `claimed` holds the day number (1 to 7).
std::string Cycle(chr::year_month_day first, std::set<int> claimed) {
  std::vector<SignInDate> days;
  // The offset k runs from 0 while day numbers run from 1, so claimed {1, 3} marks the records at
  // k = 0 and k = 2.
  for (int k = 0; k < 7; ++k) days.push_back({Dated(first, k), claimed.count(k + 1) > 0});
  return WriteSignInArr(days);
}

class SignInTest : public ::testing::Test {
 protected:
  // Opens the panel's scene on `today` at `timeOfDay` with `stored` in the profile.
  SignViewInfo& open(const std::string& stored, chr::year_month_day today,
                     chr::seconds timeOfDay = chr::hours(12)) {
    // An empty string writes nothing, which leaves the key absent as on a first opening.
    if (!stored.empty()) ProfileStore::WriteString("SignInArr", stored);
    world->device().clock.setDate(today, timeOfDay);
    world.loadText(signScene, "sign.json");
    world.frames(1);
    panel = world->findObjectOfType<SignViewInfo>();
    return *panel;
  }
  // Collects day numbers from 1 to 7, not tile positions, from whichever panel was opened last.
  std::set<int> claimable() const {
    std::set<int> days;
    for (SignInItem* tile : panel->tiles())
      if (tile && tile->isClick()) days.insert(tile->index());
    return days;
  }
  static std::string tip(const SignInItem& tile) { return tile.ItemTigText.get()->text; }

  TestWorld world{{.game = true}};
  // Not owned, and valid only while the world it was found in lives; the table tests point it at
  // each case's own world.
  SignViewInfo* panel = nullptr;
};

TEST_F(SignInTest, FirstOpeningBuildsSevenDaysFromTodayWithOnlyTheFirstClaimable) {
  open("", Day(2024, 3, 5));
  const std::string stored = ProfileStore::ReadString("SignInArr");
  // Spelled out instead of built with Cycle, so a change in key order, spacing or date format
  // shows up here; elsewhere both sides would come from the same writer and change together.
  EXPECT_EQ(stored,
            R"({"target":[{"dateVal":"2024-03-05","sign":false},{"dateVal":"2024-03-06","sign":false},)"
            R"({"dateVal":"2024-03-07","sign":false},{"dateVal":"2024-03-08","sign":false},)"
            R"({"dateVal":"2024-03-09","sign":false},{"dateVal":"2024-03-10","sign":false},)"
            R"({"dateVal":"2024-03-11","sign":false}]})");
  EXPECT_EQ(claimable(), std::set<int>{1});
  const auto tiles = panel->tiles();
  ASSERT_EQ(tiles.size(), 7u);
  EXPECT_EQ(tip(*tiles[0]), "点击签到");
  EXPECT_TRUE(tiles[0]->isNow());
  // Today's tile swaps its backgrounds: ItemNowBg is shown in place of ItemBg.
  EXPECT_TRUE(tiles[0]->ItemNowBg.get()->activeSelf());
  EXPECT_FALSE(tiles[0]->ItemBg.get()->activeSelf());
  for (int i = 0; i < 7; ++i) {
    EXPECT_EQ(tiles[static_cast<std::size_t>(i)]->ItemText.get()->text, "第" + std::to_string(i + 1) + "天");
    EXPECT_EQ(tiles[static_cast<std::size_t>(i)]->object().parent()->name(), i < 6 ? "TopSix" : "Final");
  }
  // Day 2 is still in the future, so its button is off and its tip hidden.
  EXPECT_FALSE(tiles[1]->button()->interactable);
  EXPECT_FALSE(tiles[1]->ItemTigGroup.get()->activeSelf());
  // The designer's styling: a colour on tile 1, a picture on tile 2, nothing on the rest.
  EXPECT_EQ(tiles[0]->BgColor(), glm::vec4(1, 0, 0, 1));
  // Each customList entry replaces only what it names: tile 1 gets a colour and keeps the
  // template's picture, tile 2 gets a picture and keeps the template's grey.
  EXPECT_EQ(tiles[0]->Bg(), "plain");
  EXPECT_EQ(tiles[1]->Bg(), "gold");
  EXPECT_EQ(tiles[1]->BgColor(), glm::vec4(0.2f, 0.2f, 0.2f, 1));
  EXPECT_TRUE(world.log().contains("保存成功？{\"target\":"));
}

// The cycle across its edges, each on a stored cycle that started on 2024-03-05.
TEST_F(SignInTest, TheCycleAcrossItsEdges) {
  struct Case {
    const char* what;
    std::set<int> claimed;
    int dayOffset;           // today, counted from the cycle's first day
    chr::seconds timeOfDay;  // on that day
    std::set<int> claimable;
    std::set<int> today;  // tiles shown as today's
    bool rebuilt;         // a new cycle from today replaced the stored one
  };
  // Unclaimed days up to the current cycle day can be claimed, so offset 2 opens days 1 to 3. Only
  // a fully claimed cycle is replaced, and only after its seventh day; at offset 12 with gaps the
  // old one stays and days 2 to 7 can still be made up. Before the start, whole days are cut
  // toward zero: offset -1 at 01:00 is -23 hours, day 0, so day 1 is open though no tile is
  // today's, while offset -2 at noon is -36 hours, day -1, and nothing is open.
  const Case cases[] = {
      {"day 3, nothing claimed", {}, 2, chr::hours(12), {1, 2, 3}, {3}, false},
      {"all claimed, on the seventh day", {1, 2, 3, 4, 5, 6, 7}, 6, chr::hours(12), {}, {7}, false},
      {"all claimed, the day after the seventh", {1, 2, 3, 4, 5, 6, 7}, 7, chr::hours(9), {1}, {1}, true},
      {"twelve days late, only day 1 claimed", {1}, 12, chr::hours(12), {2, 3, 4, 5, 6, 7}, {}, false},
      {"clock set back two days", {}, -2, chr::hours(12), {}, {}, false},
      {"clock set back into the day before", {}, -1, chr::hours(1), {1}, {}, false},
      {"clock set back into the day before, day 1 claimed", {1}, -1, chr::hours(23), {}, {}, false},
  };
  const auto first = Day(2024, 3, 5);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Clears what the previous case stored; it has to come before this case writes its own cycle.
    TestWorld::FreshProfile();
    TestWorld fresh{{.game = true}};
    ProfileStore::WriteString("SignInArr", Cycle(first, c.claimed));
    const auto today = chr::year_month_day(chr::local_days(first) + chr::days(c.dayOffset));
    fresh->device().clock.setDate(today, c.timeOfDay);
    fresh.loadText(signScene, "sign.json");
    fresh.frames(1);
    panel = fresh->findObjectOfType<SignViewInfo>();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(claimable(), c.claimable);
    std::set<int> shownToday;
    for (SignInItem* tile : panel->tiles())
      if (tile->isNow()) shownToday.insert(tile->index());
    EXPECT_EQ(shownToday, c.today);
    for (SignInItem* tile : panel->tiles()) {
      if (tile->isClick()) {
        // Today's claim and a late one carry different prompts. One hour into the day before the
        // cycle, tile 1 is claimable but not today's, so it shows the late prompt.
        EXPECT_EQ(tip(*tile), tile->isNow() ? "点击签到" : "点击补签") << tile->index();
      }
    }
    const std::string stored = ProfileStore::ReadString("SignInArr");
    // Opening the panel must leave a running cycle's text as it was; only the replaced cycle
    // starts over, here on 2024-03-12 with nothing claimed.
    EXPECT_EQ(stored, c.rebuilt ? Cycle(today, {}) : Cycle(first, c.claimed));
  }
}

TEST_F(SignInTest, ClaimsRaiseTheEventOnceAndStoreTheDay) {
  const auto first = Day(2024, 3, 5);
  open(Cycle(first, {}), Day(2024, 3, 7));
  std::vector<std::pair<int, bool>> raised;
  panel->m_Action.handlers.push_back([&](int day, bool today) { raised.push_back({day, today}); });
  const auto tiles = panel->tiles();
  // The clock stands on day 3, so tile 3 raises (3, true) and tile 1, claimed late, raises (1,
  // false). Day 2 is then the only claimable one left, as days 4 to 7 are still to come.
  tiles[2]->button()->click();
  tiles[2]->button()->click();  // a claimed tile takes no second claim, even when clicked by code
  tiles[0]->button()->click();
  EXPECT_EQ(raised, (std::vector<std::pair<int, bool>>{{3, true}, {1, false}}));
  EXPECT_EQ(ProfileStore::ReadString("SignInArr"), Cycle(first, {1, 3}));
  EXPECT_EQ(claimable(), std::set<int>{2});
  EXPECT_TRUE(tiles[2]->ItemComGroup.get()->activeSelf());
  EXPECT_TRUE(world.log().contains("第 3 天签到成功"));
  EXPECT_TRUE(world.log().contains("第 1 天补签成功"));
  // Two log lines for three clicks: the repeated click on tile 3 reported no success either.
  EXPECT_EQ(world.log().count("天签到成功") + world.log().count("天补签成功"), 2);
}

// Whatever the profile holds, the panel opens; the sound part of a damaged cycle is kept.
TEST_F(SignInTest, DamagedStoredCyclesAreReadAsFarAsTheyAreSound) {
  const auto first = Day(2024, 3, 5);
  const auto today = Day(2024, 3, 9);  // day 5 of a cycle from `first`
  const std::string d0 = Dated(first, 0), d1 = Dated(first, 1), d2 = Dated(first, 2);
  auto rec = [](const std::string& date, bool sign) {
    return R"({"dateVal":")" + date + R"(","sign":)" + (sign ? "true" : "false") + "}";
  };
  struct Case {
    const char* what;
    std::string stored;
    std::set<int> claimed;  // of the cycle the panel shows
    bool fromToday;         // the cycle shown starts today
  };
  // Only the ninth record is claimed, so a reader that kept the last seven instead of the first
  // seven would show a claim.
  const std::string nine = [&] {
    std::string s = R"({"target":[)";
    for (int k = 0; k < 9; ++k) s += (k ? "," : "") + rec(Dated(first, k), k == 8);
    return s + "]}";
  }();
  // A cycle needs a valid first date; without one, a new cycle starts today. Otherwise records
  // count up to the first damaged one, and the rest of the seven days are filled in as unclaimed.
  // With a damaged third record, days 1 and 2 stay claimed, but the claim in the fourth is
  // dropped.
  const Case cases[] = {
      {"not JSON", "{\"target\":[", {}, true},
      {"not the format", R"(["2024-03-05"])", {}, true},
      {"target not a list", R"({"target":{"dateVal":"2024-03-05"}})", {}, true},
      {"empty list", R"({"target":[]})", {}, true},
      {"a bad first date", R"({"target":[)" + rec("05/03/2024", true) + "," + rec(d1, true) + "]}", {}, true},
      {"a first date that is no day", R"({"target":[)" + rec("2024-02-30", true) + "]}", {}, true},
      {"three records",
       R"({"target":[)" + rec(d0, true) + "," + rec(d1, false) + "," + rec(d2, true) + "]}",
       {1, 3},
       false},
      {"a damaged third record",
       R"({"target":[)" + rec(d0, true) + "," + rec(d1, true) + R"(,{"dateVal":"x","sign":"yes"},)" +
           rec(Dated(first, 3), true) + "]}",
       {1, 2},
       false},
      {"a record that is not an object", R"({"target":[)" + rec(d0, true) + ",7]}", {1}, false},
      {"nine records", nine, {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestWorld::FreshProfile();
    TestWorld fresh{{.game = true}};
    ProfileStore::WriteString("SignInArr", c.stored);
    fresh->device().clock.setDate(today);
    fresh.loadText(signScene, "sign.json");
    fresh.frames(1);
    panel = fresh->findObjectOfType<SignViewInfo>();
    ASSERT_NE(panel, nullptr);
    const auto start = c.fromToday ? today : first;
    std::vector<SignInDate> expected;
    for (int k = 0; k < 7; ++k) expected.push_back({Dated(start, k), c.claimed.count(k + 1) > 0});
    EXPECT_EQ(panel->SignDateList(), expected);
    // Hides the fixture's open() within this loop. A new cycle opens day 1 only; a kept one is on
    // day 5, so claimed {1, 3} leaves {2, 4, 5}.
    std::set<int> open;
    for (int day = 1; day <= (c.fromToday ? 1 : 5); ++day)
      if (!c.claimed.count(day)) open.insert(day);
    EXPECT_EQ(claimable(), open);
    if (c.fromToday) {
      EXPECT_EQ(ProfileStore::ReadString("SignInArr"), Cycle(today, {}));
    }
  }
}

TEST(SignInRecords, LenientDatesAndCycleDays) {
  EXPECT_EQ(ParseLenientDate(" 2024-3-5 "), Day(2024, 3, 5));
  EXPECT_EQ(ParseLenientDate("2024/03/05"), Day(2024, 3, 5));
  // Single digits and slashes are accepted, but not a short year, a three-digit month, trailing
  // text or a day the calendar lacks.
  for (const char* bad :
       {"", "2024-03", "24-03-05", "2024-13-01", "2024-02-30", "2024-03-05x", "2024-003-05"})
    EXPECT_FALSE(ParseLenientDate(bad)) << bad;
  const auto first = Day(2024, 3, 5);
  const auto at = [&](int days, int hours) {
    return chr::local_seconds(chr::local_days(first)) + chr::days(days) + chr::hours(hours);
  };
  EXPECT_EQ(CycleDayOf(first, at(0, 0)), 0);
  EXPECT_EQ(CycleDayOf(first, at(2, 23)), 2);
  EXPECT_EQ(CycleDayOf(first, at(-1, 1)), 0);  // within the last day before the cycle
  // 25 hours before the start is more than one whole day, hence -1, while the 23 hours above round
  // toward zero to 0.
  EXPECT_EQ(CycleDayOf(first, at(-2, 23)), -1);
  EXPECT_EQ(WriteSignInArr({}), R"({"target":[]})");
}

TEST_F(SignInTest, ThePanelZoomsInOverTheMaskAndZoomsOutOnRealTime) {
  open("", Day(2024, 3, 5));
  SceneObject* group = world.object("Canvas/Group");
  Image* mask = world.component<Image>("Canvas/Mask");
  world->time().timeScale = 0.0f;  // a paused game still moves its panels
  panel->Show();
  EXPECT_TRUE(group->activeSelf());
  EXPECT_TRUE(mask->object().activeSelf());
  world.frames(12, 0.0166667f);  // 0.2 s: the overshoot
  EXPECT_NEAR(group->localScale().x, 1.1f, 0.01f);
  EXPECT_NEAR(mask->color.a, 0.5f, 0.01f);
  // 22 frames in all, about 0.37 s, by which the scale has settled from its 1.1 peak to exactly 1.
  world.frames(10, 0.0166667f);
  EXPECT_FLOAT_EQ(group->localScale().x, 1.0f);
  panel->Hide();
  // No frame has run since Hide, so the mask must still have its full 0.5 and fade from there, not
  // drop at once.
  EXPECT_FLOAT_EQ(mask->color.a, 0.5f);
  world.frames(6, 0.0166667f);  // 0.1 s of the 0.15 s zoom out
  EXPECT_TRUE(group->activeSelf());
  EXPECT_LT(group->localScale().x, 0.5f);
  world.frames(6, 0.0166667f);
  EXPECT_FALSE(group->activeSelf());
  // The scale is back at 1 although the zoom out had shrunk it, so the hidden group is not left at
  // a tiny size.
  EXPECT_FLOAT_EQ(group->localScale().x, 1.0f);
  EXPECT_FALSE(mask->object().activeSelf());
  EXPECT_FLOAT_EQ(mask->color.a, 0.0f);
}

}  // namespace
}  // namespace cm

// Ad placements: every native-ad layout, the close area, taps and reports, the icon panel and its
// placement, pictures served by a local server, the ad buttons, the channel-driven settings buttons.
#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <thread>

#include "platform/core/engine.h"
#include "platform/media/pictures.h"
#include "platform/ui/ui.h"
#include "platform/web/picture_downloads.h"
#include "publisher/ADCanvasIconInfo.h"
#include "publisher/ADCanvasInfo.h"
#include "publisher/ADEvent.h"
#include "publisher/AdShow.h"
#include "publisher/AdvertisingSystem_old.h"
#include "publisher/ClientIdeMessage.h"
#include "publisher/NativeAdLayout.h"
#include "support/harness.h"

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

namespace cm {
namespace {

// Encodes a picture with every byte set to 200, alpha included. The content doesn't matter; tests
// recognise a picture by its width.
std::string Png(int width, int height) {
  std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width * height * 4), 200);
  std::string out;
  // The writer hands its output to the callback, which appends, so the result is complete even if
  // it arrives in several pieces. The last argument is the row length in bytes, four per pixel.
  stbi_write_png_to_func(
      [](void* context, void* data, int size) {
        static_cast<std::string*>(context)->append(static_cast<const char*>(data),
                                                   static_cast<std::size_t>(size));
      },
      &out, width, height, 4, rgba.data(), width * 4);
  return out;
}

// Pictures of distinct sizes, so a test sees which address landed where.
class AdServer {
 public:
  AdServer() {
    // A picture's file name is its width: "/4.png" is 4 by 1 pixels. Other paths have no route and
    // answer 404, which the failed-picture test relies on.
    for (int side : {2, 3, 4, 5, 6}) {
      // Captured by value in the handler below, which runs on the server's thread long after this
      // loop variable is gone.
      const std::string png = Png(side, 1);
      server_.Get(
          "/" + std::to_string(side) + ".png",
          [png](const httplib::Request&, httplib::Response& res) { res.set_content(png, "image/png"); });
    }
    // The system picks a free port, so test runs side by side don't collide. It has to be known
    // before listening starts, because url() builds addresses from it.
    port_ = server_.bind_to_any_port("127.0.0.1");
    // Listening blocks, so it needs its own thread. The wait after it keeps the constructor from
    // returning before the server can answer, and a first download can't come too early.
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~AdServer() {
    // Stopping has to come first: it ends the blocking listen call, and without that the join
    // would wait forever.
    server_.stop();
    thread_.join();
  }
  [[nodiscard]] std::string url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }

 private:
  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
};

// The ad roots and their layout groups start inactive, so a group seen active was switched on by
// the code under test. Components refer to objects by "id", while tests use the path of names. The
// sizes 100 by 50 for IconAd and 60 by 60 for Mini enter the expected positions further down.
constexpr const char* adScene = R"({"objects": [
  {"name": "ClientIdeMessage", "components": [{"type": "ClientIdeMessage"}]},
  {"name": "Canvas", "components": [{"type": "Canvas"}, {"type": "CanvasScaler"}, {"type": "RectTransform"}], "children": [
    {"name": "Native", "components": [{"type": "ADCanvasInfo", "NativeAd": "ad", "AdImageGroup": "big", "AdImage": "bigImage",
       "AdTextGroup": "texts", "AdSmallGroup": "small", "AdSmallImage": "smallImage", "AdThreeGroup": "three",
       "AdThreeImages": ["three0", "three1", "three2"], "AdVideoGroup": "video", "Advideo": "videoImage",
       "AdCloseBtn": "close", "AdCloseIcon": "closeIcon", "AdBtn": "button", "AdBtnText": "buttonText",
       "AdSourceText": "source", "AdTitle": "title"}]},
    {"id": "ad", "name": "NativeAd", "active": false, "components": [{"type": "RectTransform"}], "children": [
      {"id": "big", "name": "Big", "active": false, "children": [{"id": "bigImage", "name": "Image", "components": [{"type": "Image"}]}]},
      {"id": "small", "name": "Small", "active": false, "children": [{"id": "smallImage", "name": "Image", "components": [{"type": "Image"}]}]},
      {"id": "three", "name": "Three", "active": false, "components": [{"type": "Image"}], "children": [
        {"id": "three0", "name": "A", "components": [{"type": "Image"}]}, {"id": "three1", "name": "B", "components": [{"type": "Image"}]},
        {"id": "three2", "name": "C", "components": [{"type": "Image"}]}]},
      {"id": "video", "name": "Video", "active": false, "children": [{"id": "videoImage", "name": "Image", "components": [{"type": "Image"}]}]},
      {"id": "texts", "name": "Texts", "children": [{"id": "source", "name": "Source", "components": [{"type": "Text"}]},
        {"id": "title", "name": "Title", "components": [{"type": "Text"}]}]},
      {"id": "close", "name": "Close", "components": [{"type": "RectTransform"}, {"type": "Image"}]},
      {"id": "closeIcon", "name": "CloseIcon"},
      {"id": "button", "name": "Button", "children": [{"id": "buttonText", "name": "Text", "components": [{"type": "Text"}]}]}]},
    {"name": "Icon", "components": [{"type": "ADCanvasIconInfo", "Icon_NativeGroup": "iconGroup", "Icon_NativeAd": "iconAd",
       "Icon_AdImageGroup": "iconBig", "Icon_AdImage": "iconBigImage", "Icon_AdThreeGroup": "iconThree",
       "Icon_AdThreeImages": ["iconThree0", "iconThree1"], "Icon_AdCloseBtn": "iconClose", "Icon_AdSourceText": "iconSource",
       "Icon_AdTitle": "iconTitle", "Icon_miniAD": "mini", "Icon_miniAdImage": "miniImage", "Icon_miniAdCloseBtn": "miniClose"}]},
    {"id": "iconGroup", "name": "IconGroup", "active": false, "components": [{"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]}], "children": [
      {"id": "iconAd", "name": "IconAd", "active": false, "components": [{"type": "RectTransform", "sizeDelta": [100, 50]}], "children": [
        {"id": "iconBig", "name": "Big", "active": false, "children": [{"id": "iconBigImage", "name": "Image", "components": [{"type": "Image"}]}]},
        {"id": "iconThree", "name": "Three", "active": false, "children": [
          {"id": "iconThree0", "name": "A", "components": [{"type": "Image"}]}, {"id": "iconThree1", "name": "B", "components": [{"type": "Image"}]}]},
        {"id": "iconClose", "name": "Close", "components": [{"type": "RectTransform"}, {"type": "Image"}]},
        {"id": "iconSource", "name": "Source", "components": [{"type": "Text"}]},
        {"id": "iconTitle", "name": "Title", "components": [{"type": "Text"}]}]},
      {"id": "mini", "name": "Mini", "active": false, "components": [{"type": "RectTransform", "sizeDelta": [60, 60]}], "children": [
        {"id": "miniImage", "name": "Image", "components": [{"type": "Image"}]},
        {"id": "miniClose", "name": "Close", "components": [{"type": "RectTransform"}, {"type": "Image"}]}]}]}]}]})";

// Builds a payload with one item, "ad-7". The extra text is placed inside that item right after
// the address list, so it has to begin with a comma.
std::string AdJson(int creativeType, const std::vector<std::string>& urls, const std::string& extra = "") {
  std::string list;
  for (const auto& u : urls) list += (list.empty() ? "\"" : ",\"") + u + "\"";
  return R"({"code":200,"adList":[{"adId":"ad-7","title":"T","source":"S","clickBtnTxt":"Go","creativeType":)" +
         std::to_string(creativeType) + R"(,"imgUrlList":[)" + list + "]" + extra + "}]}";
}

class AdPlacementsTest : public ::testing::Test {
 protected:
  AdPlacementsTest() {
    world.loadText(adScene, "ads.json");
    // One frame lets the scene's components start before a test touches them; the receiver's
    // "onReady" is among the host calls from then on.
    world.frames(1);
    native = world.component<ADCanvasInfo>("Canvas/Native");
    icon = world.component<ADCanvasIconInfo>("Canvas/Icon");
  }
  // Posting queues the message and the frame delivers it, so the effect can be checked as soon as
  // this returns. The assertion leaves just this helper on failure, not the calling test.
  void host(const std::string& method, const std::string& payload) {
    ASSERT_TRUE(world->host().post("ClientIdeMessage", method, payload));
    world.frames(1);
  }
  // Lets the downloads in flight land.
  void settle() {
    PictureDownloads::Of(world.engine()).finishAll(world.engine(), 10.0);
    world.frames(1);
  }
  // Reads the object's own flag, not its parents': a group inside a hidden ad can still count as
  // active, so tests check the ad and its groups separately.
  bool active(const char* path) { return world.object(path)->activeSelf(); }

  // Declared before the world and so destroyed after it: downloads still running when the world
  // goes down have a server to talk to.
  AdServer server;
  TestWorld world{{.game = true}};
  ADCanvasInfo* native = nullptr;
  ADCanvasIconInfo* icon = nullptr;
};

TEST_F(AdPlacementsTest, EveryLayoutShowsItsGroupOrNothing) {
  const std::string a = server.url("/2.png"), b = server.url("/3.png"), c = server.url("/4.png"),
                    d = server.url("/5.png");
  struct Case {
    int creativeType;
    std::vector<std::string> urls;
    const char* group;  // the one layout group shown; null for none
    bool shown;
    int downloads;
  };
  // An empty address list hides types 2, 6 and 8, but type 7 still shows its group without a
  // picture. An empty address counts as none, so it starts no download. Types 5, 105 and 42 show
  // the ad with no picture group. Type 108 starts four downloads for four addresses, yet not one
  // per address: the group's own image and slot A both take the first, B and C take the next two,
  // and the fourth has no slot.
  const Case cases[] = {
      {5, {}, nullptr, true, 0},    {105, {a}, nullptr, true, 0},
      {42, {a}, nullptr, true, 0},  {2, {}, nullptr, false, 0},
      {2, {""}, nullptr, false, 0}, {3, {a}, "Big", true, 1},
      {104, {a}, "Big", true, 1},   {6, {}, nullptr, false, 0},
      {109, {a}, "Video", true, 1}, {7, {""}, "Small", true, 0},
      {7, {}, "Small", true, 0},    {107, {a}, "Small", true, 1},
      {8, {}, nullptr, false, 0},   {108, {a, b, c, d}, "Three", true, 4},
  };
  // The panel's counter runs on from ad to ad, so the expected number is a running total as well,
  // reaching 8 after the last case.
  int downloads = 0;
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << "creativeType " << k.creativeType << " with " << k.urls.size()
                                    << " urls");
    // Puts the previous ad away first. The recorded calls are cleared after that, so the report
    // count below belongs to this case alone.
    native->onCallNativeClose();
    world->host().clearCalls();
    host("callNaviteData", AdJson(k.creativeType, k.urls));
    EXPECT_EQ(active("Canvas/NativeAd"), k.shown);
    for (const char* group : {"Big", "Small", "Three", "Video"})
      EXPECT_EQ(active((std::string("Canvas/NativeAd/") + group).c_str()),
                k.group && std::string(k.group) == group)
          << group;
    // An ad that can't be laid out must not be reported as shown.
    EXPECT_EQ(world.hostCalls("reportAdShow", "ad-7"), k.shown ? 1 : 0);
    downloads += k.downloads;
    EXPECT_EQ(native->num(), downloads);
    if (k.shown) {
      EXPECT_EQ(world.component<Text>("Canvas/NativeAd/Button/Text")->text, "Go");
    }
  }
  // The three-picture layout: the group's own image and one slot per address that has a slot.
  settle();
  // Gives the width of the picture an image currently shows, or 0 if it has none, which tells the
  // server's pictures apart.
  auto sizeOf = [&](const char* path) {
    const Picture* p = Pictures::Of(world.engine()).find(world.component<Image>(path)->sprite);
    return p ? p->width : 0;
  };
  // Group and first slot both have width 2, so the first address is used twice; slot C has width
  // 4, the third address.
  EXPECT_EQ(sizeOf("Canvas/NativeAd/Three"), 2);
  EXPECT_EQ(sizeOf("Canvas/NativeAd/Three/A"), 2);
  EXPECT_EQ(sizeOf("Canvas/NativeAd/Three/C"), 4);
  EXPECT_TRUE(world.log().contains("图片加载完成"));
}

TEST_F(AdPlacementsTest, ABadCodeOrNoItemLeavesThePanelAsItWas) {
  // The first payload has an item that could be shown, so the code alone must stop it. The second
  // has the right code but nothing in its list.
  for (const std::string& payload : {std::string(R"({"code":404,"adList":[{"adId":"x","creativeType":5}]})"),
                                     std::string(R"({"code":200,"adList":[]})")}) {
    host("callNaviteData", payload);
    EXPECT_FALSE(active("Canvas/NativeAd"));
  }
  host("callNaviteData", "not json");
  EXPECT_TRUE(world.log().contains("原生加载失败"));
  EXPECT_EQ(world.hostCalls("reportAdShow", "x"), 0);
}

TEST_F(AdPlacementsTest, TheCloseAreaIsSizedTintedAndCountsAsAClickWhenTheConfigSays) {
  // Type 5 needs no pictures, so the test depends on the config alone and not on downloads.
  host("callNaviteData",
       R"({"code":200,"adList":[{"adId":"ad-7","creativeType":5}],"config":{"closeBgBtn":true,"isTest":true,)"
       R"("isTextBtn":false,"closeBtnWidth":80,"closeBtnHeight":40,"closePosX":12,"closePosY":30}})");
  auto* rect = world.component<RectTransform>("Canvas/NativeAd/Close");
  EXPECT_EQ(rect->sizeDelta, glm::vec2(80, 40));
  // The config's y counts downwards and the canvas's upwards, so closePosY 30 becomes -30; x is
  // taken as it is.
  EXPECT_EQ(rect->anchoredPosition, glm::vec2(12, -30));
  // isTest makes the close area visible in opaque cyan. Without it the same colour has alpha 0:
  // the area keeps its size and place but can't be seen.
  EXPECT_EQ(world.component<Image>("Canvas/NativeAd/Close")->color, glm::vec4(0, 1, 1, 1));
  EXPECT_EQ(CloseAreaTint(false), glm::vec4(0, 1, 1, 0));
  // The ad pops in: from 0.8 past full size back to 1 in 0.15 s.
  SceneObject* shown = world.object("Canvas/NativeAd");
  EXPECT_LT(shown->localScale().x, 1.0f);
  // Twelve frames outlast the animation. The scale must end at 1, not stay at the overshoot.
  world.frames(12);
  EXPECT_FLOAT_EQ(shown->localScale().x, 1.0f);
  // With closeBgBtn set, a tap on the close area's background is reported as a click on the ad.
  native->clickNativeCloseBg();
  EXPECT_EQ(world.hostCalls("reportAdClick", "ad-7"), 1);
  // isTextBtn is false, so this tap is logged but not reported: the count stays at 1.
  native->clickNativeTextGroup();
  EXPECT_EQ(world.hostCalls("reportAdClick", "ad-7"), 1);
  EXPECT_TRUE(world.log().contains("点击文字"));
  native->onNativeDownload();
  EXPECT_EQ(world.hostCalls("startDownload", "ad-7"), 1);
}

TEST_F(AdPlacementsTest, ClosingReportsTheLastAdAndTheHostsCloseReportsNothing) {
  // Closing before any ad has come still reports, with an empty id, whereas the click below stays
  // silent without an ad.
  native->onNativeClose();
  EXPECT_EQ(world.hostCalls("reportAdclose", ""), 1);
  native->clickNativeBtn();
  EXPECT_EQ(world->host().calls().size(), 2u);  // onReady and the close: no click without an ad
  host("callNaviteData", AdJson(5, {}));
  // The host's own close hides the ad and empties its texts but sends no close report, since the
  // host already knows. The id is kept, which the next two steps depend on.
  host("hideNavite", "");
  EXPECT_FALSE(active("Canvas/NativeAd"));
  EXPECT_EQ(world.component<Text>("Canvas/NativeAd/Texts/Title")->text, "");
  EXPECT_EQ(world.hostCalls("reportAdclose", "ad-7"), 0);
  native->clickNativeBtn();  // a stale control still reports the last ad
  EXPECT_EQ(world.hostCalls("reportAdClick", "ad-7"), 1);
  native->onNativeClose();
  EXPECT_EQ(world.hostCalls("reportAdclose", "ad-7"), 1);
}

TEST_F(AdPlacementsTest, AFailedPictureLeavesTheImageEmptyAndTheAdShown) {
  // The server has no such route, so the download ends in a 404 and not in a connection error.
  host("callNaviteData", AdJson(2, {server.url("/missing.png")}));
  settle();
  EXPECT_TRUE(active("Canvas/NativeAd"));
  EXPECT_EQ(world.component<Image>("Canvas/NativeAd/Big/Image")->sprite, "");
  EXPECT_TRUE(world.log().contains("HTTP error 404-----------------"));
  // The show report doesn't depend on the picture: it is sent although the download failed.
  EXPECT_EQ(world.hostCalls("reportAdShow", "ad-7"), 1);
}

// Offsets run inwards from the named edge, and half of the icon's 100 by 50 is added because its
// position refers to its centre. Left/bottom with 10 and 20 gives 10 + 50 = 60 and 20 + 25 = 45;
// right/top has negative signs. A direction naming no edge centres the icon and uses the offset as
// it is. Offsets beyond the screen are held back so that the icon stays inside: 1280 - 50 = 1230
// and 720 - 25 = 695.
TEST(IconPlacement, EdgesOffsetsAndTheScreenClamp) {
  struct Case {
    const char* horizontal;
    const char* vertical;
    int h, v;
    glm::ivec2 screen;
    glm::vec2 anchor, position;
  };
  const Case cases[] = {
      {"left", "bottom", 10, 20, {1280, 720}, {0, 0}, {60, 45}},
      {"right", "top", 50, 20, {1280, 720}, {1, 1}, {-100, -45}},
      {"middle", "", 7, -9, {1280, 720}, {0.5f, 0.5f}, {7, -9}},
      {"left", "top", 2000, 1000, {1280, 720}, {0, 1}, {1230, -695}},
      {"right", "bottom", 2000, 1000, {1280, 720}, {1, 0}, {-1230, 695}},
  };
  TestWorld world;
  world.loadText(R"({"objects": [{"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
    {"name": "Icon", "components": [{"type": "RectTransform", "sizeDelta": [100, 50]}]}]}]})");
  // The same rectangle serves all cases, so each placement must overwrite every trace of the one
  // before.
  auto* rect = world.component<RectTransform>("Canvas/Icon");
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.horizontal) + "/" + c.vertical);
    PlaceIcon(*rect, {0, c.horizontal, c.vertical, c.h, c.v}, c.screen);
    // Both anchors meet in one point; if they differed, the icon would stretch with its parent and
    // no longer keep its own size.
    EXPECT_EQ(rect->anchorMin, c.anchor);
    EXPECT_EQ(rect->anchorMax, c.anchor);
    EXPECT_EQ(rect->anchoredPosition, c.position);
  }
}

TEST_F(AdPlacementsTest, TheMiniIconTakesTheIconAddressOrElseTheFirstPicture) {
  // This "icon" sits at the top level and describes the placement. The item's own "icon" is a
  // different member and holds a picture address.
  const std::string placement =
      R"(,"icon":{"type":2,"horizontal":"right","vertical":"top","horizontal_num":50,"vertical_num":20})";
  // The item's icon address is empty, so the mini icon falls back to the first entry of the
  // picture list, 5 pixels wide.
  host("callIconNaviteData", R"({"code":200,"adList":[{"adId":"i1","imgUrlList":[")" + server.url("/5.png") +
                                 R"("],"icon":""}])" + placement + "}");
  settle();
  EXPECT_TRUE(active("Canvas/IconGroup"));
  EXPECT_TRUE(active("Canvas/IconGroup/Mini"));
  EXPECT_FALSE(active("Canvas/IconGroup/IconAd"));
  const Picture* shown =
      Pictures::Of(world.engine()).find(world.component<Image>("Canvas/IconGroup/Mini/Image")->sprite);
  // Stops here if no picture was found, because the next line follows the pointer.
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown->width, 5);
  // The mini icon is 60 by 60, so the right/top placement gives -(50 + 30) = -80 and -(20 + 30) =
  // -50.
  EXPECT_EQ(world.component<RectTransform>("Canvas/IconGroup/Mini")->anchoredPosition, glm::vec2(-80, -50));
  EXPECT_EQ(world.hostCalls("icon_reportAdShow", "i1"), 1);

  // Now both addresses are given, and the item's icon address wins over the picture list: the
  // width is 6.
  host("callIconNaviteData", R"({"code":200,"adList":[{"adId":"i2","imgUrlList":[")" + server.url("/5.png") +
                                 R"("],"icon":")" + server.url("/6.png") + R"("}])" + placement + "}");
  settle();
  EXPECT_EQ(
      Pictures::Of(world.engine()).find(world.component<Image>("Canvas/IconGroup/Mini/Image")->sprite)->width,
      6);
  // One download for each of the two payloads; the address that wasn't chosen is not fetched.
  EXPECT_EQ(icon->num(), 2);
  // The close hides the whole group and reports; the host's close reports nothing.
  icon->onNativeClose();
  EXPECT_FALSE(active("Canvas/IconGroup"));
  EXPECT_FALSE(active("Canvas/IconGroup/Mini"));
  EXPECT_EQ(world.hostCalls("icon_reportAdclose", "i2"), 1);
}

TEST_F(AdPlacementsTest, TheIconSizedAdLoadsOnlyTheFirstOfThreePicturesAndTheGroupFollowsIconSetActive) {
  // Placement type 1 selects the larger IconAd, where type 2 in the test above selected the mini
  // icon.
  host(
      "callIconNaviteData",
      R"({"code":200,"adList":[{"adId":"i3","creativeType":8,"imgUrlList":[")" + server.url("/2.png") +
          R"(",")" + server.url("/3.png") +
          R"("]}],"icon":{"type":1,"horizontal":"left","vertical":"bottom","horizontal_num":10,"vertical_num":20}})");
  settle();
  EXPECT_TRUE(active("Canvas/IconGroup/IconAd"));
  EXPECT_TRUE(active("Canvas/IconGroup/IconAd/Three"));
  EXPECT_EQ(icon->num(), 1);
  // The second slot stays empty although the payload has a second address: at icon size the
  // three-picture layout loads just one.
  EXPECT_EQ(world.component<Image>("Canvas/IconGroup/IconAd/Three/B")->sprite, "");
  EXPECT_EQ(world.component<RectTransform>("Canvas/IconGroup/IconAd")->anchoredPosition, glm::vec2(60, 45));
  // "True" comes first, while the group is visible, so it is seen to hide the group and not merely
  // to be ignored.
  for (const auto& [payload, shown] : {std::pair{"True", false}, {"true", true}, {"false", false}}) {
    host("IconSetActive", payload);
    EXPECT_EQ(active("Canvas/IconGroup"), shown) << payload;
  }
  host("hideIconNavite", "");
  EXPECT_FALSE(active("Canvas/IconGroup"));
  // As with the large ad, a close that came from the host is not reported back to it.
  EXPECT_EQ(world.hostCalls("icon_reportAdclose", "i3"), 0);
}

// No object here is marked inactive, so whatever a test finds hidden was switched off by a
// component. The four buttons are siblings of the object with ADEvent, not its children, and so
// outlive it when it is destroyed.
constexpr const char* buttonsScene = R"({"objects": [
  {"name": "ClientIdeMessage", "components": [{"type": "ClientIdeMessage"}]},
  {"name": "Ads", "components": [{"type": "AdShow"}, {"type": "ADEvent", "Email": "mail", "MoreGame": "more",
     "YsclBtn": "policy", "LogoutBtn": "logout"}]},
  {"id": "mail", "name": "Mail", "children": [{"name": "Label", "components": [{"type": "Text"}]}]},
  {"id": "more", "name": "More"}, {"id": "policy", "name": "Policy"}, {"id": "logout", "name": "Logout"},
  {"name": "Corner", "components": [{"type": "AdShowIcon"}]},
  {"name": "Mask", "components": [{"type": "NuvikADMask", "View": "maskView"}]},
  {"id": "maskView", "name": "MaskView"}]})";

TEST(AdButtons, CommandsTheBackKeyAndTheVideoRewardThatNeedsItsPanel) {
  TestWorld world{{.game = true}};
  world.loadText(buttonsScene, "buttons.json");
  world.frames(1);
  // Sent once when the scene starts, before any button is pressed.
  EXPECT_EQ(world.hostCalls("ADShowNative", "108"), 1);
  auto* ads = world.component<AdShow>("Ads");
  ads->AdCom();
  ads->AdComtest();
  ads->AdLoad();
  ads->AdWin();
  ads->Adother();
  ads->AdYscl();
  ads->AdMore();
  ads->AdTest();
  // Each pair of method and argument must have been sent exactly once in all. The check doesn't
  // tell which button sent which command.
  for (const auto& [method, argument] : {std::pair{"ADShowNative", "101"},
                                         {"TestADShowNative", "101"},
                                         {"ADShowNative", "102"},
                                         {"ADShowNative", "103"},
                                         {"ADShowNative", "107"},
                                         {"YinSiZhengCe", ""},
                                         {"ADShowMoreExciting", ""},
                                         {"TestADInterstitial", ""}})
    EXPECT_EQ(world.hostCalls(method, argument), 1) << method << " " << argument;
  // The back key arrives as Escape and must lead to the host's quit command, not to an immediate
  // exit.
  world->input().pressKey("Escape");
  world.frames(1);
  EXPECT_EQ(world.hostCalls("ADShowQuit", ""), 1);

  ads->Advideo();
  EXPECT_EQ(world.hostCalls("TestADShowVideo", "diamond"), 1);
  // A failed video ends the request without a reward.
  world->host().post("ClientIdeMessage", "callFail", "no fill");
  world.frames(1);
  EXPECT_EQ(world.hostCalls("ADShowAlert", "恭喜获得奖励"), 0);
  // Asks again, because the failure used up the callback of the first request.
  ads->Advideo();
  world->host().post("ClientIdeMessage", "callMsg", "ok");
  world.frames(1);
  EXPECT_EQ(world.hostCalls("ADShowAlert", "恭喜获得奖励"), 1);
  // The answer comes after the panel's scene is gone: nothing is shown.
  ads->Advideo();
  // The receiver still holds the callback of the video request made just before. When the answer
  // comes, that callback must notice that its panel is gone; otherwise it would touch a destroyed
  // object. The alert count therefore stays at 1.
  world->destroy(ads->object());
  world.frames(1);
  world->host().post("ClientIdeMessage", "callMsg", "ok");
  world.frames(1);
  EXPECT_EQ(world.hostCalls("ADShowAlert", "恭喜获得奖励"), 1);
}

TEST(AdButtons, TheChannelSwitchesTheSettingsButtonsAndLogoutQuitsAfterItsCount) {
  TestWorld world{{.game = true, .frameTime = 0.1f}};
  world.loadText(buttonsScene, "buttons.json");
  world.frames(1);
  // The mask component hides its view as the scene starts.
  EXPECT_FALSE(world.object("MaskView")->activeSelf());
  EXPECT_FALSE(world.object("Corner")->activeSelf());  // no channel answer before the scene started
  EXPECT_EQ(world.hostCalls("onChannelInfo", ""), 1);
  // The answer has no entries for the policy and logout buttons, and absent members read as false,
  // so both must end up hidden although they started visible.
  world->host().post(
      "ClientIdeMessage", "callChannel",
      R"({"channelName":"xiaomi","mail":"help@example.com","moreGames":true,"showMail":true,"showAdIcon":true})");
  world.frames(1);
  EXPECT_TRUE(world.object("More")->activeSelf());
  EXPECT_TRUE(world.object("Mail")->activeSelf());
  EXPECT_FALSE(world.object("Policy")->activeSelf());
  EXPECT_FALSE(world.object("Logout")->activeSelf());
  EXPECT_EQ(world.component<Text>("Mail/Label")->text, "客服邮箱:help@example.com");

  auto* event = world.component<ADEvent>("Ads");
  event->Logout();
  EXPECT_EQ(world.hostCalls("ADShowTost", "已清除数据，即将退出游戏！"), 1);
  // At 0.1 s per frame, 19 frames make 1.9 s and the 20th completes 2 s. Checking on both sides of
  // that step pins the delay during which the toast can be read.
  world.frames(19);
  EXPECT_FALSE(world->device().quitRequested);
  world.frames(1);
  EXPECT_TRUE(world->device().quitRequested);
  EXPECT_FALSE(event->StartCount());

  // A channel answer for a settings panel that is gone touches nothing.
  world.loadText(
      R"({"objects": [{"name": "Later", "components": [{"type": "ADEvent", "MoreGame": "m"}]}, {"id": "m", "name": "M"}]})");
  // M is not part of the destroyed panel and lives on. The answer below says moreGames is false,
  // so M would be hidden if the dead panel's callback still acted on it.
  world->destroy(*world.object("Later"));
  world.frames(1);
  world->host().post("ClientIdeMessage", "callChannel", R"({"moreGames":false})");
  world.frames(1);
  EXPECT_TRUE(world.object("M")->activeSelf());
  world->host().post("ClientIdeMessage", "abMask", "");
  world.frames(1);
  EXPECT_FALSE(world.object("MaskView")->activeSelf());
}

TEST(AdvertisingSystemOld, DirectCallsNameThemselvesAndReachTheHostWithoutArguments) {
  TestWorld world;
  // The old interface works without a receiver or a scene: the calls go straight to the host.
  AdvertisingSystem_old::ADShowTable();
  AdvertisingSystem_old::ADShowCpVideoAd();
  AdvertisingSystem_old::ADShowQuit();
  AdvertisingSystem_old::ADShowAward("gold");
  const auto& calls = world->host().calls();
  ASSERT_EQ(calls.size(), 4u);
  // No argument at all is different from the empty string that ClientIdeSystem sends with its
  // commands.
  EXPECT_EQ(calls[0], (HostCall{"ADShowTable", std::nullopt}));
  // The host's name for this call lacks the "AD" that the function and its log line carry.
  EXPECT_EQ(calls[1], (HostCall{"ShowCpVideoAd", std::nullopt}));
  EXPECT_EQ(calls[2], (HostCall{"ADShowQuit", std::nullopt}));
  EXPECT_EQ(calls[3], (HostCall{"ADShowAward", "gold"}));
  EXPECT_TRUE(world.log().contains("ADShowCpVideoAd"));
  EXPECT_TRUE(world.log().contains("ADShowAward:gold"));
  // Quitting is the exception that leaves no log line under its own name.
  EXPECT_FALSE(world.log().contains("ADShowQuit"));
}

}  // namespace
}  // namespace cm

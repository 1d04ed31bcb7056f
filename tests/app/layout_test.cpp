// Every screen of the game at the sizes players have, each panel, popup, story canvas and ad opened in
// turn and drawn: every text draws every glyph inside its box and the screen, texts of one panel keep
// apart, and each button is big enough to hit with nothing else taking the taps meant for it.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "flow/Menu.h"
#include "flow/ProfileStore.h"
#include "platform/core/engine.h"
#include "platform/kits/vehicles/traffic_manager.h"
#include "platform/kits/vehicles/vehicle_camera.h"
#include "platform/media/animator.h"
#include "platform/render/font_atlas.h"
#include "platform/render/offscreen_context.h"
#include "platform/render/renderer.h"
#include "platform/scene/scene_system.h"
#include "platform/ui/state_visibility.h"
#include "platform/ui/ui.h"
#include "publisher/NuvikPPDetails.h"
#include "publisher/NuvikPrivacyPolicy.h"
#include "publisher/SignViewInfo.h"
#include "support/harness.h"
#include "support/shared_gl.h"

namespace cm {
namespace {

struct ScreenSize {
  const char* name;
  glm::ivec2 size;
};
constexpr ScreenSize screens[] = {{"1280x720", {1280, 720}},
                                  {"1024x576", {1024, 576}},
                                  {"phone 2340x1080", {2340, 1080}},
                                  {"tablet 2048x1536", {2048, 1536}}};
constexpr glm::ivec2 desktop{1280, 720};
constexpr float slack = 2.0f;            // pixels: a glyph's bearing past its pen, rounding
constexpr float smallestButton = 40.0f;  // pixels high at 1280x720

std::string PathOf(const SceneObject& o) { return o.path(); }

// A text as a failure names it: its first words are enough to find it.
std::string Quote(const Text& text) {
  std::size_t end = 0;
  for (int chars = 0; end < text.text.size() && chars < 32; ++chars)
    static_cast<void>(NextCodepoint(text.text, end));
  return "\"" + text.text.substr(0, end) + (end < text.text.size() ? "...\"" : "\"");
}

// Inside a scroll area a text is cut to the view; the view itself is what must fit the screen.
bool Scrolled(const SceneObject& o) {
  for (const SceneObject* p = o.parent(); p; p = p->parent())
    if (p->getComponent<ScrollRect>()) return true;
  return false;
}

bool Inside(const UiRect& inner, const UiRect& outer, float tolerance) {
  return inner.min.x >= outer.min.x - tolerance && inner.min.y >= outer.min.y - tolerance &&
         inner.max().x <= outer.max().x + tolerance && inner.max().y <= outer.max().y + tolerance;
}

bool Overlap(const UiRect& a, const UiRect& b) {
  const glm::vec2 lo = glm::max(a.min, b.min), hi = glm::min(a.max(), b.max());
  return hi.x - lo.x > 1.0f && hi.y - lo.y > 1.0f;
}

std::string Describe(const UiRect& r) {
  std::ostringstream out;
  out << "(" << r.min.x << ", " << r.min.y << ") " << r.size.x << "x" << r.size.y;
  return out.str();
}

// The panel a text belongs to: its nearest canvas group, else its root canvas.
const SceneObject* PanelOf(const SceneObject& object) {
  const SceneObject* root = &object;
  for (const SceneObject* o = &object; o; o = o->parent()) {
    if (o->getComponent<CanvasGroup>()) return o;
    root = o;
  }
  return root;
}

// Every graphic that takes touches, in the order they are drawn (and so, reversed, hit).
void Collect(const SceneObject& o, std::vector<const Graphic*>& out) {
  if (!o.activeSelf()) return;
  for (const Graphic* g : o.getComponents<Graphic>())
    if (g->takesRaycasts() && CanvasGroup::AllowsRaycasts(o)) out.push_back(g);
  for (const SceneObject* c : o.children()) Collect(*c, out);
}

// Whether a backdrop drawn after this graphic (a panel or a dimmed screen, taking touches) covers the whole
// screen: then the button is not a target now. A popup smaller than the screen over it is a fault.
bool BehindAPanel(Engine& engine, const Graphic& graphic) {
  const UiRect screen{{0.0f, 0.0f}, glm::vec2(engine.screenSize)};
  std::vector<Canvas*> canvases;
  for (Canvas* c : engine.findObjectsOfType<Canvas>())
    if (c->isActiveAndEnabled() && c->isRootCanvas()) canvases.push_back(c);
  std::stable_sort(canvases.begin(), canvases.end(),
                   [](const Canvas* a, const Canvas* b) { return a->sortOrder < b->sortOrder; });
  std::vector<const Graphic*> drawn;
  for (const Canvas* c : canvases) Collect(c->object(), drawn);
  const auto self = std::find(drawn.begin(), drawn.end(), &graphic);
  if (self == drawn.end()) return false;
  return std::any_of(self + 1, drawn.end(), [&](const Graphic* g) {
    return Inside(screen, ScreenBounds(PlacementOf(g->object())), 0.5f);
  });
}

// One way of showing something and of putting it away again.
struct Opener {
  std::string name;
  std::function<void()> open, close;
};

class Layout {
 public:
  Layout(TestWorld& world, Renderer& renderer, const ScreenSize& screen, std::string scene)
      : world_(world), renderer_(renderer), screen_(screen), scene_(std::move(scene)) {}

  void settle(int frames = 45) { world_.frames(frames); }

  void check(const std::string& state) {
    renderer_.renderPicture(world_.engine(), screen_.size);
    const std::string where = scene_ + " at " + screen_.name + ", " + state + ": ";
    checkTexts(where);
    if (screen_.size == desktop) checkButtons(where);
  }

 private:
  void checkTexts(const std::string& where) {
    const UiRect screen{{0.0f, 0.0f}, glm::vec2(screen_.size)};
    struct Shown {
      const SceneObject* panel;
      const SceneObject* object;
      UiRect drawn;
    };
    std::vector<Shown> shown;
    for (const DrawnText& t : renderer_.lastTexts()) {
      const Text* text = t.text.get();
      if (!text) continue;
      const SceneObject& o = text->object();
      if (t.missing > 0)
        ADD_FAILURE() << where << PathOf(o) << " " << Quote(*text) << " draws " << t.missing << " boxes";
      if (t.drawn.size.x <= 0.0f) continue;
      // Shrunk far below its design the box is too small for the text, whatever it fits.
      if (t.fontSize < 0.6f * static_cast<float>(text->fontSize))
        ADD_FAILURE() << where << PathOf(o) << " " << Quote(*text) << " shrinks to " << t.fontSize
                      << " of its " << text->fontSize << ": its rectangle " << Describe(t.rect)
                      << " is too small";
      // A glyph may reach a little past its pen (a J's hook, an italic's lean): a tenth of the size.
      const Canvas* canvas = o.getComponentInParent<Canvas>();
      const float tolerance = slack + 0.1f * t.fontSize * (canvas ? canvas->scaleFactor() : 1.0f);
      if (!Inside(t.drawn, t.rect, tolerance))
        ADD_FAILURE() << where << PathOf(o) << " " << Quote(*text) << " spills out of its rectangle "
                      << Describe(t.rect) << ": drawn " << Describe(t.drawn) << " at size " << t.fontSize;
      if (!Scrolled(o) && !Inside(t.drawn, screen, slack))
        ADD_FAILURE() << where << PathOf(o) << " " << Quote(*text) << " is drawn off the screen at "
                      << Describe(t.drawn);
      shown.push_back({PanelOf(o), &o, t.drawn});
    }
    for (std::size_t i = 0; i < shown.size(); ++i)
      for (std::size_t j = i + 1; j < shown.size(); ++j)
        if (shown[i].panel == shown[j].panel && Overlap(shown[i].drawn, shown[j].drawn))
          ADD_FAILURE() << where << PathOf(*shown[i].object) << " and " << PathOf(*shown[j].object)
                        << " overlap in " << PathOf(*shown[i].panel) << ": " << Describe(shown[i].drawn)
                        << " and " << Describe(shown[j].drawn);
  }

  void checkButtons(const std::string& where) {
    Engine& engine = world_.engine();
    const UiRect screen{{0.0f, 0.0f}, glm::vec2(screen_.size)};
    for (Button* button : engine.findObjectsOfType<Button>()) {
      const SceneObject& o = button->object();
      if (!button->isActiveAndEnabled() || !CanvasGroup::AllowsRaycasts(o)) continue;
      const auto* rect = o.getComponent<RectTransform>();
      const Graphic* graphic = o.getComponent<Graphic>();
      if (!rect || !graphic || !graphic->takesRaycasts() || graphic->visibleAlpha() <= 0.01f) continue;
      const UiRect r = rect->screenRect();
      if (ButtonAt(engine, r.center()) != button) {
        if (BehindAPanel(engine, *graphic)) continue;
        const Graphic* top = RaycastUi(engine, r.center());
        ADD_FAILURE() << where << "the centre of button " << PathOf(o) << " is covered by "
                      << (top ? PathOf(top->object()) : std::string("nothing that takes touches"));
      }
      if (r.size.y < smallestButton - 0.01f)
        ADD_FAILURE() << where << "button " << PathOf(o) << " is only " << r.size.y << " px high";
      if (!Inside(r, screen, 0.5f)) ADD_FAILURE() << where << "button " << PathOf(o) << " leaves the screen";
    }
  }

  TestWorld& world_;
  Renderer& renderer_;
  const ScreenSize& screen_;
  std::string scene_;
};

// A native ad of each layout, with texts as long as the host sends.
std::string NativeAd(int creativeType) {
  return R"({"code":200,"adList":[{"adId":"ad-1","title":"城市赛车：开放世界的街头竞速","source":"Demo Studio",)"
         R"("clickBtnTxt":"立即下载","creativeType":)" +
         std::to_string(creativeType) +
         R"(,"imgUrlList":["","",""]}],"config":{"closeBgBtn":true,"isTest":true,"isTextBtn":true,)"
         R"("closeBtnWidth":60,"closeBtnHeight":60,"closePosX":0,"closePosY":0}})";
}

std::string IconAd(int type) {
  return R"({"code":200,"adList":[{"adId":"icon-1","title":"街头竞速","source":"Demo","creativeType":7,)"
         R"("imgUrlList":[""],"icon":""}],"icon":{"type":)" +
         std::to_string(type) +
         R"(,"horizontal":"right","vertical":"top","horizontal_num":50,"vertical_num":20}})";
}

std::vector<Opener> Openers(TestWorld& world) {
  Engine& engine = world.engine();
  std::vector<Opener> openers;
  const auto post = [&engine](const char* method, std::string payload) {
    engine.host().post("ClientIdeMessage", method, std::move(payload));
  };
  // Menu panels, by the bool their animator opens on.
  for (Menu* menu : engine.findObjectsOfType<Menu>()) {
    Animator* animator = menu->object().getComponent<Animator>();
    if (!animator) continue;
    const char* parameter = animator->hasParameter("isOpen") ? "isOpen" : "Open";
    if (!animator->hasParameter(parameter) || animator->getBool(parameter)) continue;
    Ref<Animator> a(animator);
    openers.push_back({menu->object().path(), [a, parameter] { a->setBool(parameter, true); },
                       [a, parameter] { a->setBool(parameter, false); }});
  }
  // Popups shown by their animator's state.
  for (StateVisibility* popup : engine.findObjectsOfType<StateVisibility>()) {
    Animator* animator = popup->object().getComponent<Animator>();
    if (!animator || popup->shownStates.empty()) continue;
    const std::string was = animator->currentStateName(0);
    if (std::find(popup->shownStates.begin(), popup->shownStates.end(), was) != popup->shownStates.end())
      continue;
    Ref<Animator> a(animator);
    const std::string state = popup->shownStates.front();
    openers.push_back({popup->object().path(), [a, state] { a->play(state); }, [a, was] { a->play(was); }});
  }
  // Story canvases' popups that wait switched off, one at a time.
  for (Canvas* canvas : engine.findObjectsOfType<Canvas>()) {
    if (!canvas->isRootCanvas()) continue;
    const std::string& name = canvas->object().name();
    if (name == "Canvas" || name == "Panels" || name == "PublisherCanvas" || name == "DrivingHUD") continue;
    // One story step at a time: the others of the canvas stand aside while it shows.
    std::vector<Ref<SceneObject>> shown;
    for (SceneObject* child : canvas->object().children())
      if (child->activeSelf()) shown.emplace_back(child);
    for (SceneObject* child : canvas->object().children()) {
      if (child->activeSelf()) continue;
      Ref<SceneObject> c(child);
      const auto show = [shown](bool on) {
        for (const Ref<SceneObject>& o : shown)
          if (o) o->setActive(on);
      };
      openers.push_back({child->path(),
                         [c, show] {
                           show(false);
                           c->setActive(true);
                         },
                         [c, show] {
                           c->setActive(false);
                           show(true);
                         }});
    }
  }
  // At the wheel: the vehicle camera on a parked car brings the driving HUD up.
  if (TrafficManager* traffic = TrafficManager::manager.get(); traffic && engine.find("ParkedCar1"))
    if (VehicleCamera* camera = traffic->vehicleCamera.get()) {
      Ref<VehicleCamera> c(camera);
      Ref<SceneObject> car(engine.find("ParkedCar1"));
      const bool was = camera->enabled();
      openers.push_back({"driving",
                         [c, car] {
                           c->target = car;
                           c->setEnabled(true);
                         },
                         [c, was] { c->setEnabled(was); }});
    }
  if (SignViewInfo* signIn = engine.findObjectOfType<SignViewInfo>()) {
    Ref<SignViewInfo> s(signIn);
    openers.push_back({"the sign-in panel", [s] { s->Show(); }, [s] { s->Hide(); }});
  }
  if (engine.find("PublisherCanvas/NativeAdPanel")) {
    for (const int type : {2, 7, 8, 6, 5})
      openers.push_back({"native ad " + std::to_string(type),
                         [post, type] { post("callNaviteData", NativeAd(type)); },
                         [post] { post("hideNavite", ""); }});
    for (const int type : {1, 2})
      openers.push_back({"icon ad " + std::to_string(type),
                         [post, type] { post("callIconNaviteData", IconAd(type)); },
                         [post] { post("hideIconNavite", ""); }});
  }
  if (NuvikPrivacyPolicy* consent = engine.findObjectOfType<NuvikPrivacyPolicy>()) {
    Ref<SceneObject> view = consent->view;
    openers.push_back(
        {"the consent view", [view] { view->setActive(true); }, [view] { view->setActive(false); }});
  }
  if (NuvikPPDetails* details = engine.findObjectOfType<NuvikPPDetails>()) {
    Ref<NuvikPPDetails> d(details);
    std::string policy;
    for (int i = 0; i < 12; ++i)
      policy += "我们重视您的隐私。本政策说明我们收集哪些信息以及如何使用这些信息。We value your privacy. ";
    openers.push_back({"the policy details",
                       [d, post, policy] {
                         d->show();
                         post("callYSVal", policy);
                       },
                       [d] { d->hide(); }});
  }
  return openers;
}

class LayoutTest : public ::testing::TestWithParam<int> {};

TEST_P(LayoutTest, EveryPanelFitsEveryScreen) {
  Gl& gl = SharedGl();
  if (!gl.context) GTEST_SKIP() << "no EGL display here: " << gl.why;
  ASSERT_TRUE(gl.context->makeCurrent());
  const int buildIndex = GetParam();
  for (const ScreenSize& screen : screens) {
    TestWorld::FreshProfile();
    ProfileStore::WriteInt("LevelsCleared", 4);  // some missions open, some locked
    TestWorld world({.game = true});
    world->screenSize = screen.size;
    world.loadBuildList(std::string(CM_SOURCE_SCENES_DIR) + "/build.json");
    auto scenes = SceneSystem::Of(world.engine()).buildList();
    const std::string name = scenes[static_cast<std::size_t>(buildIndex)].name;
    if (buildIndex <= 1) {
      // The consent and splash scenes leave by themselves; alone in the list they stay to be looked at.
      world.setBuildList({scenes[static_cast<std::size_t>(buildIndex)]});
      world.switchScene(0);
    } else {
      world.switchScene(buildIndex);
    }
    // Channel information as a host with every button sends it, so they all show.
    world->host().post(
        "ClientIdeMessage", "callChannel",
        R"({"channelName":"test","mail":"service@example.com","moreGames":true,"ysclBtn":true,)"
        R"("showMail":true,"showAdIcon":true,"showLogout":true,"showExit":true,"platform":"Pc"})");
    Layout layout(world, *gl.renderer, screen, name);
    layout.settle(90);
    layout.check("as it starts");
    for (const Opener& opener : Openers(world)) {
      opener.open();
      layout.settle();
      layout.check(opener.name + " open");
      opener.close();
      layout.settle();
    }
  }
}

std::string SceneName(const ::testing::TestParamInfo<int>& param) {
  static const char* const sceneNames[] = {
      "Consent", "Splash",  "Menu",    "Level3",  "Level4",  "Level5",  "Level6",  "Level7",     "Level8",
      "Level9",  "Level10", "Level11", "Level12", "Level13", "Level14", "Level15", "WeaponStore"};
  return sceneNames[param.param];
}

INSTANTIATE_TEST_SUITE_P(EveryScene, LayoutTest, ::testing::Range(0, 17), SceneName);

}  // namespace
}  // namespace cm

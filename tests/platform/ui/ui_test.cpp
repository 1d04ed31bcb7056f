// UI layout on screen, touch dispatch through canvases and canvas groups, and click wiring from scene data.
#include <gtest/gtest.h>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/scene/scene_loader.h"
#include "platform/ui/hold_button.h"
#include "platform/ui/ui.h"
#include "support/harness.h"

namespace cm {
namespace {

// Small canvases are loaded from scene text to check where rectangles land in pixels, which
// graphic and button a touch reaches, and which calls follow. The calls are seen through this
// journal: a test points it at its own vector, ClickProbe's operations append lines such as "hit
// front", and the test compares them. While it is null, calls leave no trace. It has to be null
// again before that vector dies. Touches are set first and dispatched by the next frame.
std::vector<std::string>* journal = nullptr;

class ClickProbe : public Component {
 public:
  // The names given here are the words scene data uses under "operation". The parameter type
  // settles the form of "argument": text for Hit, a whole number for Count, {"object": id} for
  // Pick.
  static void Describe(TypeBuilder<ClickProbe>& t) {
    t.operation("Hit", &ClickProbe::hit)
        .operation("Count", &ClickProbe::count)
        .operation("Pick", &ClickProbe::pick);
  }
  void hit(std::string what) { note("hit " + what); }
  void count(int n) { note("count " + std::to_string(n)); }
  void pick(SceneObject* o) { note("pick " + (o ? o->name() : std::string("none"))); }

 private:
  static void note(const std::string& line) {
    if (journal) journal->push_back(line);
  }
};

// Scene text names ClickProbe as a string, so this has to come before a load that uses it. The
// registry is global and each test registers for itself, so adding the same name again must do no
// harm.
void Register() { ComponentRegistry::Global().add<ClickProbe>("ClickProbe"); }

constexpr WorldOptions ui{.frameTime = 0.02f};

// Checks the four edges one by one, in pixels and to a hundredth of one, so a failure tells which
// edge is off and, through what, of which rectangle.
const UiRect& Expect(const UiRect& r, glm::vec2 min, glm::vec2 max, const char* what) {
  EXPECT_NEAR(r.min.x, min.x, 1e-2f) << what;
  EXPECT_NEAR(r.min.y, min.y, 1e-2f) << what;
  EXPECT_NEAR(r.max().x, max.x, 1e-2f) << what;
  EXPECT_NEAR(r.max().y, max.y, 1e-2f) << what;
  return r;
}

TEST(UiLayout, ScalerFactorFollowsModeAndScreen) {
  Register();
  struct Case {
    ScreenMatchMode mode;
    float match;
    glm::ivec2 screen;
    float expected;
  };
  // Against the 1024 x 576 reference, a 2048 x 576 screen has a width ratio of 2 and a height
  // ratio of 1. Match 0 takes the width ratio and match 1 the height ratio. Match 0.5 gives sqrt(2
  // * 1), about 1.414, where a plain average would give 1.5. Expand takes the smaller ratio,
  // Shrink the larger.
  const Case cases[] = {
      {ScreenMatchMode::MatchWidthOrHeight, 1.0f, {2048, 1152}, 2.0f},
      {ScreenMatchMode::MatchWidthOrHeight, 1.0f, {1024, 768}, 768.0f / 576.0f},
      {ScreenMatchMode::MatchWidthOrHeight, 0.0f, {2048, 576}, 2.0f},
      {ScreenMatchMode::MatchWidthOrHeight, 0.5f, {2048, 576}, std::sqrt(2.0f)},  // blended in log space
      {ScreenMatchMode::Expand, 0.0f, {2048, 576}, 1.0f},
      {ScreenMatchMode::Shrink, 0.0f, {2048, 576}, 2.0f},
  };
  TestWorld world{ui};
  Engine& engine = world.engine();
  auto& scaler = engine.createObject("Canvas").addComponent<CanvasScaler>();
  scaler.referenceResolution = {1024, 576};
  for (const auto& c : cases) {
    scaler.screenMatchMode = c.mode;
    scaler.matchWidthOrHeight = c.match;
    EXPECT_NEAR(scaler.scaleFactorFor(c.screen), c.expected, 1e-4f) << c.screen.x << "x" << c.screen.y;
  }
  scaler.uiScaleMode = CanvasScaleMode::ConstantPixelSize;
  scaler.scaleFactor = 1.5f;
  EXPECT_FLOAT_EQ(scaler.scaleFactorFor({100, 100}), 1.5f);
}

TEST(UiLayout, RectanglesFollowAnchorsPivotScalerAndTransformAtTwoScreenSizes) {
  Register();
  TestWorld world{ui};
  Engine& engine = world.engine();
  world.loadText(
      R"({"objects":[{"name":"Canvas","components":[{"type":"Canvas"},{"type":"RectTransform"},
      {"type":"CanvasScaler","referenceResolution":[1024,576],"matchWidthOrHeight":1}],
    "children":[{"name":"Panel","components":[{"type":"RectTransform","anchorMin":[0,0],"anchorMax":[1,1],
        "sizeDelta":[-20,-20]}],
      "children":[
        {"name":"Corner","components":[{"type":"RectTransform","anchorMin":[1,1],"anchorMax":[1,1],"pivot":[1,1],
            "anchoredPosition":[-5,-5],"sizeDelta":[100,50]}]},
        {"name":"Big","scale":[2,2,1],"components":[{"type":"RectTransform","sizeDelta":[100,50]}]},
        {"name":"Turned","rotation":[0,0,90],"components":[{"type":"RectTransform","sizeDelta":[100,50]}]}]}]}]})",
      "layout.json");
  // Called right after screenSize is set, with no frame between, so the layout has to follow the
  // present screen size and not one remembered from an earlier frame.
  auto rectOf = [&](const char* path) {
    return engine.find(path)->getComponent<RectTransform>()->screenRect();
  };

  engine.screenSize = {2048, 1152};  // scale 2, canvas 1024 x 576 units
  Expect(rectOf("Canvas/Panel"), {20, 20}, {2028, 1132}, "panel");
  // The panel's upper right corner is at (1014, 566) units. Anchor and pivot are both upper right
  // and 5 units in, so the rectangle runs from (909, 511) to (1009, 561), doubled to pixels.
  Expect(rectOf("Canvas/Panel/Corner"), {1818, 1022}, {2018, 1122}, "corner");
  // The centre is pixel (1024, 576). The size of 100 x 50 doubles once through the object's own
  // scale and once through the canvas, giving 400 x 200 pixels, so x runs from 1024 - 200 to 1024
  // + 200.
  Expect(rectOf("Canvas/Panel/Big"), {824, 476}, {1224, 676}, "scaled about the pivot");
  // A quarter turn swaps the sides: 50 units wide and 100 high, or 100 x 200 pixels about the same
  // centre. screenRect gives the upright bounds of the turned rectangle.
  Expect(rectOf("Canvas/Panel/Turned"), {974, 476}, {1074, 676}, "quarter turn");
  auto* corner = engine.find("Canvas/Panel/Corner")->getComponent<RectTransform>();
  EXPECT_FLOAT_EQ(corner->rect().width(), 100.0f);  // own units, not pixels
  EXPECT_TRUE(corner->containsScreenPoint({1900, 1100}));
  EXPECT_FALSE(corner->containsScreenPoint({1800, 1100}));

  engine.screenSize = {1024, 768};  // scale 4/3, canvas 768 x 576 units
  // At match 1 the height decides, so the canvas stays 576 units high and becomes 1024 / (4/3) =
  // 768 wide. Insets in units are unchanged and the right edges move in: 768 - 10 = 758 for the
  // panel, 758 - 5 = 753 for the corner.
  const float s = 768.0f / 576.0f;
  Expect(rectOf("Canvas/Panel"), {10 * s, 10 * s}, {758 * s, 566 * s}, "panel, 4:3");
  Expect(rectOf("Canvas/Panel/Corner"), {653 * s, 511 * s}, {753 * s, 561 * s}, "corner, 4:3");
  const glm::vec2 centre = corner->screenPoint();
  EXPECT_NEAR(centre.x, 703 * s, 1e-2f);
  EXPECT_NEAR(centre.y, 536 * s, 1e-2f);
}

// Back and Front overlap in x 590..740; Front's label covers all of Front; the ghost covers the screen.
constexpr const char* clickScene = R"({"objects":[
  {"name":"Popup","active":false,"components":[{"type":"Canvas","sortOrder":5}],
   "children":[{"name":"Top","components":[{"type":"RectTransform","anchoredPosition":[-90,0],"sizeDelta":[200,200]},
     {"type":"Image"},{"type":"Button","onClick":[{"target":"probe","component":"ClickProbe","operation":"Hit","argument":"top"}]}]}]},
  {"name":"Canvas","components":[{"type":"Canvas"}],
   "children":[
     {"name":"Back","components":[{"type":"RectTransform","sizeDelta":[200,200]},{"type":"Image"},
       {"type":"Button","onClick":[{"target":"probe","component":"ClickProbe","operation":"Hit","argument":"back"}]}]},
     {"name":"Group","components":[{"type":"RectTransform","anchorMin":[0,0],"anchorMax":[1,1],"sizeDelta":[0,0]},
        {"type":"CanvasGroup"}],
      "children":[{"name":"Front","components":[{"type":"RectTransform","anchoredPosition":[50,0],"sizeDelta":[200,200]},
          {"type":"Image","color":[1,1,1,0]},
          {"type":"Button","onClick":[{"target":"probe","component":"ClickProbe","operation":"Hit","argument":"front"}]}],
        "children":[{"name":"Label","components":[{"type":"RectTransform","anchorMin":[0,0],"anchorMax":[1,1],
            "sizeDelta":[0,0]},{"type":"Text","text":"Go"}]}]}]},
     {"name":"Ghost","components":[{"type":"RectTransform","sizeDelta":[1280,720]},{"type":"Image","raycastTarget":false}]}]},
  {"id":"probe","name":"Receiver","components":[{"type":"ClickProbe"}]}]})";

// The click scene, live and one frame in; the journal collects what the buttons reached.
struct ClickScene {
  ClickScene() {
    Register();
    journal = &hits;
    world.loadText(clickScene, "click.json");
    world.frames(1);
  }
  // Runs before the members are destroyed, so the world is torn down with the journal already off
  // and no probe can write to hits.
  ~ClickScene() { journal = nullptr; }
  template <class C>
  C& get(const char* path) {
    // The path must lead to an object that carries a C, as the result is used without a check. The
    // flag lets the search find switched-off objects too.
    return *engine.findByPath(path, true)->getComponent<C>();
  }
  std::vector<std::string> hits;
  TestWorld world{ui};
  Engine& engine = world.engine();
};

TEST(UiClick, TopMostGraphicDecidesAndCanvasGroupsFilter) {
  struct Case {
    const char* name;
    std::function<void(ClickScene&)> setup;
    glm::vec2 at;
    std::vector<std::string> expected;
  };
  // Back spans x 540..740, Front 590..790 and Top, once Popup is active, 450..650. So x 650 lies
  // on both Back and Front, while x 560 is on Back and Top but clear of Front. A group that does
  // not block lets the touch fall through to Back; one that is not interactable still catches it,
  // and nothing is called.
  const std::vector<Case> cases = {
      {"later sibling on top, clear colour still hit", nullptr, {650, 360}, {"hit front"}},
      {"uncovered part of the lower button", nullptr, {560, 360}, {"hit back"}},
      {"outside every graphic", nullptr, {100, 100}, {}},
      {"group not blocking lets the touch through",
       [](ClickScene& t) { t.get<CanvasGroup>("Canvas/Group").blocksRaycasts = false; },
       {650, 360},
       {"hit back"}},
      {"group not interactable swallows the touch",
       [](ClickScene& t) { t.get<CanvasGroup>("Canvas/Group").interactable = false; },
       {650, 360},
       {}},
      {"invisible group still takes touches",
       [](ClickScene& t) { t.get<CanvasGroup>("Canvas/Group").alpha = 0; },
       {650, 360},
       {"hit front"}},
      {"non-interactable button swallows the touch",
       [](ClickScene& t) { t.get<Button>("Canvas/Group/Front").interactable = false; },
       {650, 360},
       {}},
      {"disabled graphics take no touches",
       [](ClickScene& t) {
         // Both have to go: the label covers all of Front and its touches reach the same button,
         // so with only the image off the click would still be Front's.
         t.get<Image>("Canvas/Group/Front").setEnabled(false);
         t.get<Text>("Canvas/Group/Front/Label").setEnabled(false);
       },
       {650, 360},
       {"hit back"}},
      {"higher sort order beats hierarchy order",
       [](ClickScene& t) { t.engine.findByPath("Popup", true)->setActive(true); },
       {560, 360},
       {"hit top"}},
  };
  for (const auto& c : cases) {
    ClickScene t;
    if (c.setup) c.setup(t);
    t.world.quickTap(c.at);
    EXPECT_EQ(t.hits, c.expected) << c.name;
  }
}

TEST(UiClick, QueriesReportTheGraphicAndTheButtonItReaches) {
  ClickScene t;
  Engine& engine = t.engine;
  // The label is a child of Front and lies over its image, so it is the graphic hit. It has no
  // Button itself; ButtonAt gets to the one on its parent.
  EXPECT_EQ(RaycastUi(engine, {650, 360}), &t.get<Text>("Canvas/Group/Front/Label"));
  EXPECT_EQ(ButtonAt(engine, {650, 360}), &t.get<Button>("Canvas/Group/Front"));
  EXPECT_TRUE(IsPointerOverUi(engine, {560, 360}));
  EXPECT_FALSE(IsPointerOverUi(engine, {100, 100}));  // the ghost overlay is not a raycast target
  t.get<CanvasGroup>("Canvas/Group").blocksRaycasts = false;
  EXPECT_EQ(ButtonAt(engine, {650, 360}), &t.get<Button>("Canvas/Back"));
}

TEST(UiClick, ClickNeedsPressAndReleaseOnTheSameInteractableButton) {
  ClickScene t;
  Engine& engine = t.engine;
  auto& hits = t.hits;
  // Touch down on Front, up on Back: nothing.
  engine.input().setTouches({{7, {650, 360}, TouchPhase::Began}});
  engine.frame(0.02f);
  // Finger id 7 joins the two frames into one touch. It ends at x 560, off Front, and Back never
  // had the press, so neither button clicks.
  engine.input().setTouches({{7, {560, 360}, TouchPhase::Ended}});
  engine.frame(0.02f);
  EXPECT_TRUE(hits.empty());
  // Down and up on Front over two frames: one click.
  engine.input().setTouches({{7, {650, 360}, TouchPhase::Began}});
  engine.frame(0.02f);
  engine.input().setTouches({{7, {660, 350}, TouchPhase::Ended}});
  engine.frame(0.02f);
  EXPECT_EQ(hits, std::vector<std::string>{"hit front"});
  // Made non-interactable between press and release: no click.
  hits.clear();
  engine.input().setTouches({{1, {650, 360}, TouchPhase::Began}});
  engine.frame(0.02f);
  // Switched only after the press was taken, so the state at release has to count as well.
  t.get<Button>("Canvas/Group/Front").interactable = false;
  engine.input().setTouches({{1, {650, 360}, TouchPhase::Ended}});
  engine.frame(0.02f);
  EXPECT_TRUE(hits.empty());
}

TEST(UiButton, SceneWiredListenersCallOperationsWithTheirArgumentsThenCodeListeners) {
  Register();
  std::vector<std::string> hits;
  journal = &hits;
  TestWorld world{ui};
  Engine& engine = world.engine();
  // Play refers to probe and panel before they appear, so ids have to be resolved once the objects
  // are known. The first three entries cover the three argument forms. The fourth names no
  // component, and Count is still found on the receiver. The fifth aims at Panel, which has no
  // ClickProbe.
  world.loadText(R"({"objects":[
    {"name":"Play","components":[{"type":"Button","onClick":[
      {"target":"probe","component":"ClickProbe","operation":"Hit","argument":"go"},
      {"target":"probe","component":"ClickProbe","operation":"Count","argument":3},
      {"target":"probe","component":"ClickProbe","operation":"Pick","argument":{"object":"panel"}},
      {"target":"probe","operation":"Count","argument":4},
      {"target":"panel","component":"ClickProbe","operation":"Hit","argument":"x"}]}]},
    {"id":"probe","name":"Receiver","components":[{"type":"ClickProbe"}]},
    {"id":"panel","name":"Panel"}]})",
                 "wired.json");
  auto* button = engine.find("Play")->getComponent<Button>();
  button->addListener([&] { hits.push_back("code"); });
  const int removed = button->addListener([&] { hits.push_back("removed"); });
  button->removeListener(removed);
  LogCapture log;
  button->click();
  // Scene entries run in file order, then the code listener. The fifth entry adds no line, and its
  // failure does not keep "code" from running.
  EXPECT_EQ(hits, (std::vector<std::string>{"hit go", "count 3", "pick Panel", "count 4", "code"}));
  EXPECT_TRUE(log.contains("no ClickProbe on Panel"));
  journal = nullptr;

  // A malformed argument fails the load and names the field.
  try {
    world.loadText(R"({"objects":[{"name":"B","components":[{"type":"Button","onClick":[
      {"target":null,"operation":"Hit","argument":{"thing":1}}]}]}]})",
                   "bad.json");
    ADD_FAILURE() << "accepted a bad argument";
  } catch (const SceneFileError& e) {
    EXPECT_NE(std::string(e.what()).find("Button.onClick[0]: .argument"), std::string::npos) << e.what();
  }
}

// A held control: its press calls run when the finger goes down, its release calls when it lifts, wherever
// it has moved meanwhile and even if the control was switched off under it; once each.
TEST(UiHoldButton, PressAndReleaseCallsFollowTheFinger) {
  Register();
  std::vector<std::string> hits;
  journal = &hits;
  TestWorld world{ui};
  Engine& engine = world.engine();
  world.loadText(R"({"objects":[{"name":"Canvas","components":[{"type":"Canvas"}],"children":[
    {"name":"Trigger","components":[{"type":"RectTransform","sizeDelta":[200,200]},{"type":"Image"},
      {"type":"HoldButton","onPress":[{"target":"probe","component":"ClickProbe","operation":"Hit","argument":"down"}],
       "onRelease":[{"target":"probe","component":"ClickProbe","operation":"Hit","argument":"up"}]}]}]},
    {"id":"probe","name":"Receiver","components":[{"type":"ClickProbe"}]}]})",
                 "hold.json");
  world.frames(1);
  const glm::vec2 centre{640, 360};
  auto touch = [&](glm::vec2 at, TouchPhase phase) {
    engine.input().setTouches({{1, at, phase}});
    world.frames(1);
  };
  touch(centre, TouchPhase::Began);
  EXPECT_EQ(hits, (std::vector<std::string>{"hit down"}));
  // Well off the control, which spans 540..740 by 260..460; the release still belongs to it
  // because it follows the finger.
  touch({1200, 700}, TouchPhase::Moved);
  touch({1200, 700}, TouchPhase::Stationary);
  EXPECT_EQ(hits.size(), 1u) << "a held finger calls nothing more";
  touch({1200, 700}, TouchPhase::Ended);
  EXPECT_EQ(hits, (std::vector<std::string>{"hit down", "hit up"}));

  hits.clear();
  touch(centre, TouchPhase::Began);
  engine.find("Canvas/Trigger")->setActive(false);
  touch(centre, TouchPhase::Stationary);
  EXPECT_EQ(hits, (std::vector<std::string>{"hit down"})) << "switched off, it is still held";
  touch(centre, TouchPhase::Ended);
  // The end is reported a second time; with nothing held any more, it must not add another "hit
  // up".
  touch(centre, TouchPhase::Ended);
  EXPECT_EQ(hits, (std::vector<std::string>{"hit down", "hit up"}))
      << "and lets go once when the finger lifts";
  journal = nullptr;
}

TEST(UiScroll, NormalisedPositionMovesContentAndTouchesOutsideTheViewMissIt) {
  Register();
  std::vector<std::string> hits;
  journal = &hits;
  TestWorld world{ui};
  Engine& engine = world.engine();
  // A 100-unit view at the screen centre (y 310..410) over a 300-unit list; the row sits at the list's top.
  world.loadText(R"({"objects":[{"name":"Canvas","components":[{"type":"Canvas"}],"children":[
    {"name":"Scroll","components":[{"type":"RectTransform","sizeDelta":[200,100]},
       {"type":"ScrollRect","content":"content","horizontal":false,"normalizedPosition":[0,1]}],
     "children":[{"id":"content","name":"Content","components":[{"type":"RectTransform","anchorMin":[0,1],
        "anchorMax":[1,1],"pivot":[0.5,1],"sizeDelta":[0,300]}],
       "children":[{"name":"Row","components":[{"type":"RectTransform","anchorMin":[0,1],"anchorMax":[1,1],
          "pivot":[0.5,1],"sizeDelta":[0,50]},{"type":"Image"},
          {"type":"Button","onClick":[{"target":"probe","component":"ClickProbe","operation":"Hit","argument":"row"}]}]}]}]}]},
    {"id":"probe","name":"Receiver","components":[{"type":"ClickProbe"}]}]})",
                 "scroll.json");
  engine.frame(0.02f);
  auto& scroll = *engine.find("Canvas/Scroll")->getComponent<ScrollRect>();
  auto& row = *engine.find("Canvas/Scroll/Content/Row")->getComponent<RectTransform>();
  EXPECT_NEAR(scroll.verticalNormalizedPosition(), 1.0f, 1e-5f);
  // The content is 300 - 100 = 200 units longer than the view, so the row's top is at 410 + (1 -
  // position) * 200: 410 at 1, 510 at 0.5 and 610 at 0. One unit is one pixel here, as the canvas
  // has no scaler.
  EXPECT_NEAR(row.screenRect().max().y, 410.0f, 1e-3f);  // top row at the view's top
  world.quickTap({640, 390});
  EXPECT_EQ(hits, std::vector<std::string>{"hit row"});

  scroll.setVerticalNormalizedPosition(0.0f);  // list bottom at the view's bottom: content moved up by 200
  EXPECT_NEAR(scroll.verticalNormalizedPosition(), 0.0f, 1e-5f);
  EXPECT_NEAR(row.screenRect().max().y, 610.0f, 1e-3f);
  hits.clear();
  // The row now covers y 560..610, so the point is within its rectangle yet above the view's edge
  // at 410: the view has to cut off touches too.
  world.quickTap({640, 590});  // on the row, but outside the view
  EXPECT_TRUE(hits.empty());
  scroll.setVerticalNormalizedPosition(0.5f);
  EXPECT_NEAR(row.screenRect().max().y, 510.0f, 1e-3f);
  journal = nullptr;
}

}  // namespace
}  // namespace cm

// The renderer drawn offscreen: pixels of small fixture scenes, culling, the UI's fills, fades and texts.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>

#include <stb_image.h>

#include "platform/media/pictures.h"
#include "platform/render/gl.h"
#include "platform/render/gl_objects.h"
#include "platform/render/offscreen_context.h"
#include "platform/render/renderer.h"
#include "platform/ui/gui_labels.h"
#include "platform/ui/ui_canvas.h"
#include "platform/ui/ui_mask.h"
#include "platform/ui/ui_widgets.h"
#include "support/alloc_counter.h"
#include "support/harness.h"
#include "support/shared_gl.h"

namespace cm {
namespace {

// GoogleTest builds a new fixture object for each test, so world_ starts empty every time, while
// the GL context and the renderer come from SharedGl() and are reused. A test puts JSON text into
// a world, draws it into a 160 x 120 picture and then reads pixels, FrameStats or the renderer's
// list of drawn texts.
class RenderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Gl& gl = SharedGl();
    // GTEST_SKIP returns from SetUp and the test body is not run, so no test meets the null
    // renderer_ on a machine without a display.
    if (!gl.context) GTEST_SKIP() << "no EGL display here: " << gl.why;
    // The context is made current before each test because the GLES test below switches the thread
    // to a context of its own.
    ASSERT_TRUE(gl.context->makeCurrent());
    // Borrowed: SharedGl() keeps ownership, so the fixture must not delete it.
    renderer_ = gl.renderer.get();
    // The engine gets the same size as the picture, so UI layout and pixel coordinates agree. A
    // test that builds its own TestWorld has to set this itself.
    world_.engine().screenSize = screen;
  }

  // Draws the world as it stands, without running a frame. A test can therefore change a component
  // or a picture and see the effect in the next call.
  FramePixels draw(FrameStats* stats = nullptr) {
    return renderer_->renderPicture(world_.engine(), screen, stats);
  }

  static constexpr glm::ivec2 screen{160, 120};
  TestWorld world_;
  Renderer* renderer_ = nullptr;
};

// A camera at the origin looking along +z, as every scene camera looks.
constexpr const char* cameraObject =
    R"({"name": "Eye", "tag": "MainCamera", "components": [{"type": "Camera", "fieldOfView": 60}]})";

// The camera is already the first array element, so the objects text must be empty or begin with a
// comma, as the text from Box does.
std::string Scene(const std::string& objects) {
  return R"({"objects": [)" + std::string(cameraObject) + objects + "]}";
}

// Position and colour are pieces of JSON text, pasted in as they are. The cube is 2 units wide, so
// a box at z 6 has its near face at z 5.
std::string Box(const std::string& name, const std::string& position,
                const std::string& color = "[1, 0, 0, 1]") {
  return R"(, {"name": ")" + name + R"(", "position": )" + position +
         R"(, "components": [{"type": "MeshRenderer", "mesh": "cube", "size": [2, 2, 2], "color": )" + color +
         "}]}";
}

// The red floor is well below 255, which leaves room for a shaded face, while the low green and
// blue limits keep white and grey from passing.
bool IsRed(glm::u8vec4 p) { return p.r > 120 && p.g < 40 && p.b < 40; }

TEST_F(RenderTest, ARedBoxInFrontOfTheCameraIsRedAtTheScreenCentre) {
  world_.loadText(Scene(Box("Box", "[0, 0, 6]")));
  FrameStats stats;
  const FramePixels picture = draw(&stats);
  ASSERT_EQ(picture.size, screen);
  // The near face is 1 unit to each side of the view axis at a distance of 5, so it covers the
  // centre pixel and stays far from the corner.
  const glm::u8vec4 centre = picture.at(screen.x / 2, screen.y / 2);
  EXPECT_TRUE(IsRed(centre)) << int(centre.r) << "," << int(centre.g) << "," << int(centre.b);
  // The corner shows the sky, not the box.
  EXPECT_FALSE(IsRed(picture.at(2, 2)));
  EXPECT_EQ(stats.objectsDrawn, 1);
  // A cube has 6 faces of 2 triangles each, which makes 12 the least that a drawn box can add.
  EXPECT_GE(stats.triangles, 12);
}

TEST_F(RenderTest, ObjectsOutsideTheViewCostNoDrawCall) {
  world_.loadText(Scene(Box("Seen", "[0, 0, 6]")));
  FrameStats alone;
  // The baseline with only the visible box. The cases compare against it, so the test need not
  // know how many draw calls or culled objects a plain scene has.
  draw(&alone);
  struct Case {
    const char* where;
    const char* position;
  };
  // Each case leaves the view another way. At depth 6 a 60 degree view reaches only a few units
  // from its axis, so an offset of 60 is far outside even for a box 2 units wide.
  const Case cases[] = {{"behind the camera", "[0, 0, -8]"},
                        {"past the far clip plane", "[0, 0, 1500]"},
                        {"far off to the left", "[-60, 0, 6]"},
                        {"high above", "[0, 60, 6]"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    // This text has no camera before the box, so substr(2) cuts off the leading comma and space
    // that Box writes; otherwise the array would start with a comma. The load adds to the world,
    // and the first box stays in it.
    SceneObject& hidden =
        *world_.loadText(R"({"objects": [)" + Box("Hidden", c.position).substr(2) + "]}").front();
    FrameStats stats;
    const FramePixels picture = draw(&stats);
    EXPECT_EQ(stats.drawCalls, alone.drawCalls);
    // Equal draw calls alone could also mean that the hidden box was never looked at. One more
    // culled object shows that it was considered and rejected.
    EXPECT_EQ(stats.objectsCulled, alone.objectsCulled + 1);
    EXPECT_EQ(stats.objectsDrawn, 1);
    EXPECT_TRUE(IsRed(picture.at(screen.x / 2, screen.y / 2)));
    // The box is removed and a frame is run before the next case, so the culled count is one above
    // the baseline each time instead of growing by one per case.
    world_->destroy(hidden);
    world_.frames(1);
  }
}

TEST_F(RenderTest, CollidersWithoutARendererAreDrawnAndTriggersAreNot) {
  // A solid box collider stands in for a building; a trigger volume is invisible in the game.
  world_.loadText(Scene(R"(, {"name": "Wall", "position": [0, 0, 8],
      "components": [{"type": "BoxCollider", "size": [3, 3, 1]}]},
    {"name": "Zone", "position": [0, 0, 4], "components": [{"type": "BoxCollider", "isTrigger": true, "size": [1, 1, 1]}]},
    {"name": "Walker", "position": [2, -1, 7], "components": [{"type": "CapsuleCollider", "radius": 0.4, "height": 1.8}]})"));
  FrameStats stats;
  // The trigger at z 4 lies between the camera and the wall at z 8, right on the view axis, so it
  // would be in front of the centre pixel if it were drawn.
  const FramePixels picture = draw(&stats);
  // The wall, the walker's capsule and its facing marker.
  EXPECT_EQ(stats.objectsDrawn, 3);
  const glm::u8vec4 wall = picture.at(screen.x / 2, screen.y / 2);
  const glm::u8vec4 sky = picture.at(2, 2);
  EXPECT_NE(wall, sky);
}

// A canvas of the screen's size in pixels with one element, over a clear (black) screen: no camera.
std::string Canvas(const std::string& element, const std::string& groupAlpha = "1") {
  return R"({"objects": [{"name": "Canvas", "components": [{"type": "Canvas"}, {"type": "CanvasGroup", "alpha": )" +
         groupAlpha + R"(}], "children": [)" + element + "]}]}";
}

// The image has no anchors or position and lies at the canvas centre. The extra text goes inside
// the Image component after its colour, so it must be empty or begin with a comma.
std::string ImageAt(const std::string& extra) {
  return R"({"name": "Bar", "components": [{"type": "RectTransform", "sizeDelta": [100, 40]},
      {"type": "Image", "color": [0, 1, 0, 1])" +
         extra + "}]}";
}

// The limits are tight enough to reject green blended at half alpha over black, which is about
// 128.
bool IsGreen(glm::u8vec4 p) { return p.g > 200 && p.r < 30 && p.b < 30; }

// Counts the pixels that pass the test, with min included and max left out, so {31, 41} to {79,
// 79} is 48 x 38 pixels. The test is a plain function pointer, which means a lambda passed here
// must capture nothing.
int CountIf(const FramePixels& picture, glm::ivec2 min, glm::ivec2 max, bool (*test)(glm::u8vec4)) {
  int n = 0;
  for (int y = min.y; y < max.y; ++y)
    for (int x = min.x; x < max.x; ++x) n += test(picture.at(x, y)) ? 1 : 0;
  return n;
}

TEST_F(RenderTest, AnImageFilledHalfCoversTheLeftHalfOfItsRectangle) {
  world_.loadText(Canvas(ImageAt(R"(, "fillAmount": 0.5)")));
  // Half of the 100 pixel width ends at x 80. The counted areas stay a pixel away from the
  // rectangle's edges and from the fill's edge, so rounding there cannot change the exact numbers.
  const FramePixels picture = draw();
  // The rectangle is 100 x 40 at the centre of 160 x 120: x 30..130, y 40..80.
  EXPECT_EQ(CountIf(picture, {31, 41}, {79, 79}, IsGreen), 48 * 38);
  EXPECT_EQ(CountIf(picture, {81, 41}, {129, 79}, IsGreen), 0);
  EXPECT_EQ(CountIf(picture, {0, 0}, {160, 39}, IsGreen), 0);
}

TEST_F(RenderTest, ACanvasGroupAtAlphaZeroDrawsNothingAndHalfAlphaBlends) {
  world_.loadText(Canvas(ImageAt(""), "0"));
  FrameStats hidden;
  const FramePixels none = draw(&hidden);
  // The channels are added as int, so the sum cannot wrap, and even the faintest ink on the black
  // screen would be counted.
  EXPECT_EQ(CountIf(none, {0, 0}, screen, [](glm::u8vec4 p) { return p.r + p.g + p.b > 0; }), 0);
  EXPECT_EQ(hidden.drawCalls, 0);

  // The alpha is changed on the live component without a reload. Green 255 at half alpha over
  // black gives 127.5, hence 128 with a small tolerance.
  world_.engine().find("Canvas")->getComponent<CanvasGroup>()->alpha = 0.5f;
  const glm::u8vec4 half = draw().at(80, 60);
  EXPECT_NEAR(half.g, 128, 3);
  EXPECT_EQ(half.r, 0);
}

TEST_F(RenderTest, AButtonThatCannotBePressedShowsDimmed) {
  struct Case {
    const char* interactable;
    int green;
  };
  // 153 is 0.6 of 255: the button's own image is darkened to that share when it cannot be pressed.
  const Case cases[] = {{"true", 255}, {"false", 153}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.interactable);
    // A new world for each case, so that only one canvas is on the screen when the pixel is read.
    TestWorld world;
    world.engine().screenSize = screen;
    world.loadText(
        Canvas(R"({"name": "Button", "components": [{"type": "RectTransform", "sizeDelta": [100, 40]},
        {"type": "Image", "color": [0, 1, 0, 1]}, {"type": "Button", "interactable": )" +
               std::string(c.interactable) + "}]}"));
    EXPECT_NEAR(renderer_->renderPicture(world.engine(), screen).at(80, 60).g, c.green, 2);
  }
}

bool IsWhite(glm::u8vec4 p) { return p.r > 200 && p.g > 200 && p.b > 200; }

TEST_F(RenderTest, AWhiteLabelDrawsWhiteInsideItsRectangleOnly) {
  world_.loadText(
      Canvas(R"({"name": "Label", "components": [{"type": "RectTransform", "sizeDelta": [120, 40]},
      {"type": "Text", "text": "Hello", "fontSize": 24, "alignment": "MiddleCenter"}]})"));
  const FramePixels picture = draw();
  // The rectangle: x 20..140, y 40..80 from the top.
  const int inside = CountIf(picture, {20, 40}, {140, 80}, IsWhite);
  EXPECT_GT(inside, 40) << "the glyphs drew something";
  EXPECT_LT(inside, 120 * 40 / 2) << "glyph shapes, not a filled block";
  // Counts any ink at all, including the faint edges of glyphs that IsWhite leaves out. If the
  // count for the whole screen equals the count inside the rectangle, nothing was drawn outside
  // it.
  const int all = CountIf(picture, {0, 0}, screen, [](glm::u8vec4 p) { return p.r + p.g + p.b > 0; });
  EXPECT_EQ(all, CountIf(picture, {20, 40}, {140, 80}, [](glm::u8vec4 p) { return p.r + p.g + p.b > 0; }));
}

TEST_F(RenderTest, TextAlignmentMovesTheGlyphsInsideTheRectangle) {
  struct Case {
    const char* alignment;
    bool left, right, top, bottom;  // which halves of the rectangle hold ink
  };
  // Two letters at size 20 fit into one quarter of the 140 x 100 rectangle, so a corner alignment
  // leaves the opposite halves empty. Centred text lies across both dividing lines and puts ink in
  // all four halves.
  const Case cases[] = {{"UpperLeft", true, false, true, false},
                        {"LowerRight", false, true, false, true},
                        {"MiddleCenter", true, true, true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.alignment);
    TestWorld world;
    world.engine().screenSize = screen;
    world.loadText(
        Canvas(R"({"name": "Label", "components": [{"type": "RectTransform", "sizeDelta": [140, 100]},
        {"type": "Text", "text": "ab", "fontSize": 20, "alignment": ")" +
               std::string(c.alignment) + R"("}]})"));
    const FramePixels picture = renderer_->renderPicture(world.engine(), screen);
    // The rectangle: x 10..150, y 10..110 from the top.
    EXPECT_EQ(CountIf(picture, {10, 10}, {80, 110}, IsWhite) > 0, c.left);
    EXPECT_EQ(CountIf(picture, {80, 10}, {150, 110}, IsWhite) > 0, c.right);
    EXPECT_EQ(CountIf(picture, {10, 10}, {150, 60}, IsWhite) > 0, c.top);
    EXPECT_EQ(CountIf(picture, {10, 60}, {150, 110}, IsWhite) > 0, c.bottom);
  }
}

// What the renderer reports of a text is where its glyph quads went, so a layout check reads the drawing.
TEST_F(RenderTest, TextsShrinkAndWrapIntoTheirRectanglesWithGlyphsFromTheFallbackFont) {
  struct Case {
    const char* name;
    const char* text;
    int fontSize;
    bool shrinks;  // drawn smaller than asked
    int lines;     // at least this many
  };
  // The 12 Chinese characters are about as wide as the font size, some 240 pixels at size 20, so
  // they need two lines of the 120 pixel width. The long Latin word has no place to break and can
  // only shrink.
  const Case cases[] = {
      {"a short word fits as designed", "Play", 20, false, 1},
      {"a sentence wraps and shrinks", "Take the car across the street and park in the bay", 20, true, 2},
      {"one long word shrinks", "Supercalifragilistic", 30, true, 1},
      {"Chinese wraps between characters", "点击签到第天点击补签成功", 20, false, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestWorld world;
    world.engine().screenSize = screen;
    world.loadText(
        Canvas(R"({"name": "Label", "components": [{"type": "RectTransform", "sizeDelta": [120, 50]},
        {"type": "Text", "text": ")" +
               std::string(c.text) + R"(", "fontSize": )" + std::to_string(c.fontSize) + R"(}]})"));
    renderer_->renderPicture(world.engine(), screen);
    // Exactly one text is expected, because front() below would otherwise read an empty list or
    // another label.
    ASSERT_EQ(renderer_->lastTexts().size(), 1u);
    const DrawnText& t = renderer_->lastTexts().front();
    EXPECT_EQ(t.missing, 0) << "every glyph has a picture";
    ASSERT_GT(t.drawn.size.x, 0.0f);
    // The rectangle: x 20..140, y 35..85 from the bottom; a pixel of slack for bearings.
    EXPECT_GE(t.drawn.min.x, t.rect.min.x - 1.0f);
    EXPECT_GE(t.drawn.min.y, t.rect.min.y - 1.0f);
    EXPECT_LE(t.drawn.max().x, t.rect.max().x + 1.0f);
    EXPECT_LE(t.drawn.max().y, t.rect.max().y + 1.0f);
    // The reported size is the one used for drawing, so it is below the requested size only if the
    // text was shrunk.
    EXPECT_EQ(t.fontSize < static_cast<float>(c.fontSize), c.shrinks) << t.fontSize;
    // The height is measured against the size actually drawn. Two lines at size 20 must cover at
    // least 2 x 20 x 0.9 = 36 pixels, where the 0.9 allows for glyphs that do not fill their line.
    EXPECT_GE(t.drawn.size.y, static_cast<float>(c.lines) * t.fontSize * 0.9f) << "lines drawn";
  }
}

TEST_F(RenderTest, ACharacterNoFontHasIsCountedAndDrawnAsABox) {
  world_.loadText(
      Canvas(R"({"name": "Label", "components": [{"type": "RectTransform", "sizeDelta": [120, 40]},
      {"type": "Text", "text": "a\u0fd0b", "fontSize": 20}]})"));
  // The raw string leaves the escape to the JSON reader, which takes exactly four hex digits. The
  // b after it stays a letter, and the text is three characters with one of them missing.
  EXPECT_FALSE(renderer_->fontCovers(U'\u0fd0'));  // a Tibetan mark: in neither font
  EXPECT_TRUE(renderer_->fontCovers(U'签'));
  renderer_->renderPicture(world_.engine(), screen);
  ASSERT_EQ(renderer_->lastTexts().size(), 1u);
  EXPECT_EQ(renderer_->lastTexts().front().missing, 1);
}

// No scene is loaded here: the label is held per engine and needs neither a canvas nor a camera.
TEST_F(RenderTest, GuiLabelsDrawFromTheTopLeftOfTheScreen) {
  GuiLabels::Of(world_.engine())
      .label({{10, 10}, {80, 30}}, "Frame", 20, glm::vec4(1.0f), TextAnchor::UpperLeft);
  const FramePixels picture = draw();
  // Position 10, 10 and size 80 x 30 give x 10..90 and y 10..40 from the top. The empty check
  // starts at row 45, a few rows below that edge.
  EXPECT_GT(CountIf(picture, {10, 10}, {90, 40}, IsWhite), 20);
  EXPECT_EQ(CountIf(picture, {0, 45}, screen, IsWhite), 0) << "nothing below the label's rectangle";
}

TEST_F(RenderTest, ACameraWithATargetTextureShowsInTheImageOfThatName) {
  world_.loadText(R"({"objects": [
      {"name": "MapCam", "components": [{"type": "Camera", "targetTexture": "map"}]},
      {"name": "Box", "position": [0, 0, 6], "components": [{"type": "MeshRenderer", "mesh": "cube",
          "size": [6, 6, 1], "color": [1, 0, 0, 1]}]},
      {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
        {"name": "Map", "components": [{"type": "RectTransform", "sizeDelta": [60, 60]},
            {"type": "Image", "sprite": "map"}]}]}]})");
  FrameStats stats;
  // A single draw has to render the camera's picture before the canvas samples it, or the image
  // would not yet be red. The image is 60 x 60 at the centre, x 50..110 and y 30..90, so 20, 20
  // lies outside.
  const FramePixels picture = draw(&stats);
  EXPECT_EQ(stats.cameras, 1) << "the picture's camera; no camera draws to the screen";
  EXPECT_TRUE(IsRed(picture.at(80, 60)));
  EXPECT_FALSE(IsRed(picture.at(20, 20))) << "outside the image the screen stays clear";
}

TEST_F(RenderTest, AnImageShowsTheRegistrysPictureOfItsNameAndFollowsAReplacementOrRemoval) {
  world_.loadText(R"({"objects": [
      {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
        {"name": "Ad", "components": [{"type": "RectTransform", "sizeDelta": [60, 60]},
            {"type": "Image", "sprite": "adPicture"}]}]}]})");
  // Builds 4 x 4 opaque pixels of 4 bytes each, 64 bytes in all, which matches the width and
  // height given to put.
  const auto solid = [](std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    std::vector<std::uint8_t> rgba;
    for (int i = 0; i < 4 * 4; ++i) rgba.insert(rgba.end(), {r, g, b, 255});
    return rgba;
  };
  Pictures& pictures = Pictures::Of(world_.engine());
  ASSERT_TRUE(pictures.put("adPicture", 4, 4, solid(255, 0, 0)));
  EXPECT_TRUE(IsRed(draw().at(80, 60))) << "a downloaded picture shows where its image is";
  // Name and size are the same as before and only the bytes differ, so the renderer cannot decide
  // by name or size alone whether its texture is still current.
  ASSERT_TRUE(pictures.put("adPicture", 4, 4, solid(0, 255, 0)));
  EXPECT_TRUE(IsGreen(draw().at(80, 60))) << "a replaced picture is uploaded again";
  ASSERT_TRUE(pictures.remove("adPicture"));
  const glm::u8vec4 plain = draw().at(80, 60);
  // Neither colour may remain, which shows that the old texture is no longer used once the name is
  // gone from the registry.
  EXPECT_FALSE(IsGreen(plain) || IsRed(plain)) << "a removed picture leaves the plain tinted rectangle";
}

TEST_F(RenderTest, WithTheMainCameraOffTheScreenShowsTheLatestPerspectiveCameraNotAMapView) {
  // A cut-scene shot looks at the red box; a map camera made after it looks down on nothing.
  world_.loadText(R"({"objects": [
      {"name": "Eye", "tag": "MainCamera", "components": [{"type": "Camera", "enabled": false}]},
      {"name": "Shot", "position": [0, 0, -10], "components": [{"type": "Camera"}]},
      {"name": "Map", "position": [0, 80, 0], "rotation": [90, 0, 0],
       "components": [{"type": "Camera", "orthographic": true, "orthographicSize": 5}]})" +
                  Box("Box", "[0, 0, 6]") + "]}");
  FrameStats stats;
  // The map camera comes last in the scene, so taking simply the latest camera would choose it.
  // Its view is centred on z 0 while the box starts at z 5, so the centre pixel would not be red.
  const FramePixels picture = draw(&stats);
  EXPECT_TRUE(IsRed(picture.at(screen.x / 2, screen.y / 2)));
  EXPECT_EQ(stats.cameras, 1);
}

TEST_F(RenderTest, CapturesTheGameAsksForAreWrittenAtTheirSizeOrDroppedWithOneLogLine) {
  world_.loadText(Scene(Box("Box", "[0, 0, 6]")));
  // The game names its pictures without a folder; the front end says where they go.
  const std::string file = world_.writeFile("shot.png", "");
  const std::string folder = std::filesystem::path(file).parent_path().string();
  // The number after the name is the scale: 2 turns the 160 x 120 screen into a picture of 320 x
  // 240.
  world_->device().pendingCaptures.push_back({"shot.png", 2});
  FulfilCaptures(*renderer_, world_.engine(), folder);
  EXPECT_TRUE(world_->device().pendingCaptures.empty());
  int width = 0, height = 0, channels = 0;
  ASSERT_TRUE(stbi_info(file.c_str(), &width, &height, &channels)) << "no picture at " << file;
  EXPECT_EQ(width, screen.x * 2);
  EXPECT_EQ(height, screen.y * 2);

  world_->device().pendingCaptures.push_back({world_.writeFile("a.png", ""), 1});
  world_->device().pendingCaptures.push_back({world_.writeFile("b.png", ""), 3});
  // The log is cleared first so that the line count below covers DropCaptures alone. Two waiting
  // captures must give one line that states their number, not one line each.
  world_.log().clear();
  DropCaptures(world_.engine());
  EXPECT_TRUE(world_->device().pendingCaptures.empty());
  EXPECT_EQ(world_.log().count("2 screen capture(s) dropped"), 1);
  EXPECT_EQ(world_.log().lines().size(), 1u);
}

// Used over the whole picture, which works because sky and capsule are both brighter than this;
// the case facing away expects no dark pixel at all.
bool IsDark(glm::u8vec4 p) { return p.r < 60 && p.g < 60 && p.b < 60; }

TEST_F(RenderTest, ACharactersFacingMarkerShowsOnTheSideItFaces) {
  struct Case {
    const char* facing;
    const char* yaw;
    bool markerSeen;
  };
  // The camera looks along +z; a character turned 180 degrees looks back at it.
  const Case cases[] = {{"towards the camera", "180", true}, {"away from it", "0", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.facing);
    TestWorld world;
    world.engine().screenSize = screen;
    world.loadText(
        Scene(R"(, {"name": "Walker", "position": [0, -0.9, 4], "rotation": [0, )" + std::string(c.yaw) +
              R"(, 0], "components": [{"type": "CapsuleCollider", "center": [0, 0.9, 0], "radius": 0.4,
                             "height": 1.8}]})"));
    // The walker stands at y -0.9 and its capsule is centred 0.9 above that, so the body is level
    // with the camera, 4 units in front of it.
    const FramePixels picture = renderer_->renderPicture(world.engine(), screen);
    EXPECT_EQ(CountIf(picture, {0, 0}, screen, IsDark) > 0, c.markerSeen);
  }
}

// The ink's width from the leftmost to the rightmost white column.
int InkWidth(const FramePixels& picture) {
  // The start values are past both ends, so any white pixel replaces them. A picture without ink
  // returns a negative width, -160 for 160 columns, which fails the caller's minimum.
  int left = picture.size.x, right = -1;
  for (int y = 0; y < picture.size.y; ++y)
    for (int x = 0; x < picture.size.x; ++x)
      if (IsWhite(picture.at(x, y))) {
        left = std::min(left, x);
        right = std::max(right, x);
      }
  return right - left + 1;
}

TEST_F(RenderTest, TextGrowsWithTheCanvasScaler) {
  // Widths at scale factors 1 and 2, with a new world for each. At factor 2 the 70 pixel rectangle
  // becomes 140, still inside the 160 pixel screen, so the screen's edge does not cut the text.
  int widths[2] = {0, 0};
  for (int i = 0; i < 2; ++i) {
    TestWorld world;
    world.engine().screenSize = screen;
    world.loadText(R"({"objects": [{"name": "Canvas", "components": [{"type": "Canvas"},
        {"type": "CanvasScaler", "uiScaleMode": "ConstantPixelSize", "scaleFactor": )" +
                   std::to_string(i + 1) + R"(}], "children": [
        {"name": "Label", "components": [{"type": "RectTransform", "sizeDelta": [70, 30]},
            {"type": "Text", "text": "Wide", "fontSize": 12, "alignment": "MiddleCenter"}]}]}]})");
    widths[i] = InkWidth(renderer_->renderPicture(world.engine(), screen));
  }
  // Checked before the ratio, which means little if the first text drew next to nothing.
  EXPECT_GT(widths[0], 10);
  EXPECT_NEAR(static_cast<double>(widths[1]) / widths[0], 2.0, 0.25) << widths[0] << " then " << widths[1];
}

TEST_F(RenderTest, AScrollAreaShowsItsContentOnlyInsideItsOwnRectangle) {
  world_.loadText(Canvas(R"({"name": "View", "components": [{"type": "RectTransform", "sizeDelta": [60, 40]},
      {"type": "ScrollRect", "content": "content"}], "children": [
        {"id": "content", "name": "Content", "components": [{"type": "RectTransform", "sizeDelta": [140, 100]},
            {"type": "Image", "color": [0, 1, 0, 1]}]}]})"));
  const FramePixels picture = draw();
  // The view: x 50..110, y 40..80 from the top.
  EXPECT_EQ(CountIf(picture, {50, 40}, {110, 80}, IsGreen), 60 * 40);
  // The content is 140 x 100 and would cover 14000 pixels unclipped. The first count shows that
  // the view is completely filled, and this equal count over the whole screen shows that nothing
  // leaks out.
  EXPECT_EQ(CountIf(picture, {0, 0}, screen, IsGreen), 60 * 40);
}

TEST_F(RenderTest, AMaskClipsWhatLiesUnderItAndItsPictureShowsOnlyWhenAskedTo) {
  world_.loadText(
      Canvas(R"({"name": "Window", "components": [{"type": "RectTransform", "sizeDelta": [60, 40]},
      {"type": "Image", "color": [1, 0, 0, 1]}, {"type": "Mask"}], "children": [
        {"name": "Map", "components": [{"type": "RectTransform", "sizeDelta": [140, 100], "anchoredPosition": [60, 0]},
            {"type": "Image", "color": [0, 1, 0, 1]}]}]})"));
  Mask* mask = world_.engine().findByPath("Canvas/Window", true)->getComponent<Mask>();
  ASSERT_NE(mask, nullptr);
  for (const bool showMaskGraphic : {true, false}) {
    SCOPED_TRACE(showMaskGraphic);
    mask->showMaskGraphic = showMaskGraphic;
    const FramePixels picture = draw();
    // The window: x 50..110, y 40..80 from the top; the map covers its right part and far beyond.
    EXPECT_EQ(CountIf(picture, {0, 0}, screen, IsGreen), 40 * 40) << "only the part inside the window";
    // The map leaves x 50..70 of the window open, 20 columns of red. With the graphic hidden these
    // go, but the green count stays the same: the mask clips whether or not its own picture is
    // drawn.
    EXPECT_EQ(CountIf(picture, {0, 0}, screen, IsRed), showMaskGraphic ? 20 * 40 : 0);
  }
}

// A phone's browser gives WebGL2, i.e. GLES 3.0: the same shader sources under its version line, and only
// calls that API has. Mesa's GLES context refuses the rest with an error, which the test reads back.
TEST(RenderOnGles, TheSameScenesDrawOnAGles30ContextWithoutAGlError) {
  std::string why;
  const auto context = OffscreenContext::Create(&why, OffscreenContext::Api::Es30);
  if (!context) GTEST_SKIP() << "no GLES 3.0 context here: " << why;
  ASSERT_EQ(CurrentShaderDialect(), ShaderDialect::Es300);
  {
    // GL objects belong to the context they were made in, so this test needs its own renderer. The
    // inner block destroys it while the GLES context is still current, before the thread goes back
    // to the desktop one.
    Renderer renderer;
    const auto draw = [&](TestWorld& world) {
      world.engine().screenSize = {160, 120};
      const FramePixels picture = renderer.renderPicture(world.engine(), {160, 120});
      // glGetError returns a recorded error and clears it, so reading it after each draw ties a
      // failure to the scene just drawn.
      EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
      return picture;
    };
    TestWorld boxes;
    boxes.loadText(Scene(Box("Box", "[0, 0, 6]")));
    EXPECT_TRUE(IsRed(draw(boxes).at(80, 60)));
    TestWorld label;
    label.loadText(
        Canvas(R"({"name": "Label", "components": [{"type": "RectTransform", "sizeDelta": [120, 40]},
        {"type": "Text", "text": "Hello", "fontSize": 24, "alignment": "MiddleCenter"}]})"));
    EXPECT_GT(CountIf(draw(label), {20, 40}, {140, 80}, IsWhite), 40);
    TestWorld city({.game = true});
    city.startShippedScene(3);
    city.frames(60);
    const FramePixels street = draw(city);
    // A loose check that the street is really there: more than half of the 19200 pixels must not
    // be black.
    EXPECT_GT(CountIf(street, {0, 0}, {160, 120}, [](glm::u8vec4 p) { return p.r + p.g + p.b > 0; }),
              160 * 60);
  }
  // The other tests' desktop context is the thread's again.
  if (Gl& gl = SharedGl(); gl.context) {
    EXPECT_TRUE(gl.context->makeCurrent());
  }
}

// The window draws every frame: once the scene has settled, drawing it again takes no heap memory of ours.
TEST_F(RenderTest, DrawingASettledShippedSceneAgainAllocatesNothing) {
  for (const int buildIndex : {2, 3}) {  // the menu, and Level3 in the city
    TestWorld world({.game = true});
    world.startShippedScene(buildIndex);
    world.engine().screenSize = {1280, 720};
    world.frames(300);
    // A scene may load another one while its frames run, so this confirms that the intended scene
    // is the one measured.
    ASSERT_EQ(world.activeScene(), buildIndex);
    FrameStats first;
    // This first draw is left out of the count, since it may still create what the renderer keeps
    // for later draws.
    renderer_->renderPicture(world.engine(), screen, &first);
    EXPECT_GT(first.drawCalls, 0);
    const long before = alloc::AllocationCount();
    // Uses render instead of renderPicture, which hands back a picture whose pixels need memory of
    // their own and would spoil the count.
    for (int i = 0; i < 3; ++i) renderer_->render(world.engine(), screen);
    EXPECT_EQ(alloc::AllocationCount() - before, 0) << "in " << world.activeSceneName();
  }
}

}  // namespace
}  // namespace cm

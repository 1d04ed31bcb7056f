// The renderer drawn offscreen: pixels of small fixture scenes, culling, the UI's fills, fades and texts.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/render/offscreen_context.h"
#include "platform/render/renderer.h"
#include "platform/ui/gui_labels.h"
#include "platform/ui/ui_canvas.h"
#include "platform/ui/ui_widgets.h"
#include "support/harness.h"

namespace cm {
namespace {

// One context and renderer for the whole program: making them costs a driver start-up each.
struct Gl {
  std::unique_ptr<OffscreenContext> context;
  std::unique_ptr<Renderer> renderer;
  std::string why;
};

Gl& SharedGl() {
  static Gl gl = [] {
    Gl made;
    made.context = OffscreenContext::Create(&made.why);
    if (made.context) made.renderer = std::make_unique<Renderer>();
    return made;
  }();
  return gl;
}

class RenderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Gl& gl = SharedGl();
    if (!gl.context) GTEST_SKIP() << "no EGL display here: " << gl.why;
    ASSERT_TRUE(gl.context->makeCurrent());
    renderer_ = gl.renderer.get();
    world_.engine().screenSize = screen;
  }

  Picture draw(FrameStats* stats = nullptr) {
    return renderer_->renderPicture(world_.engine(), screen, stats);
  }

  static constexpr glm::ivec2 screen{160, 120};
  TestWorld world_;
  Renderer* renderer_ = nullptr;
};

// A camera at the origin looking along +z, as every scene camera looks.
constexpr const char* cameraObject =
    R"({"name": "Eye", "tag": "MainCamera", "components": [{"type": "Camera", "fieldOfView": 60}]})";

std::string Scene(const std::string& objects) {
  return R"({"objects": [)" + std::string(cameraObject) + objects + "]}";
}

std::string Box(const std::string& name, const std::string& position,
                const std::string& color = "[1, 0, 0, 1]") {
  return R"(, {"name": ")" + name + R"(", "position": )" + position +
         R"(, "components": [{"type": "MeshRenderer", "mesh": "cube", "size": [2, 2, 2], "color": )" + color +
         "}]}";
}

bool IsRed(glm::u8vec4 p) { return p.r > 120 && p.g < 40 && p.b < 40; }

TEST_F(RenderTest, ARedBoxInFrontOfTheCameraIsRedAtTheScreenCentre) {
  world_.loadText(Scene(Box("Box", "[0, 0, 6]")));
  FrameStats stats;
  const Picture picture = draw(&stats);
  ASSERT_EQ(picture.size, screen);
  const glm::u8vec4 centre = picture.at(screen.x / 2, screen.y / 2);
  EXPECT_TRUE(IsRed(centre)) << int(centre.r) << "," << int(centre.g) << "," << int(centre.b);
  // The corner shows the sky, not the box.
  EXPECT_FALSE(IsRed(picture.at(2, 2)));
  EXPECT_EQ(stats.objectsDrawn, 1);
  EXPECT_GE(stats.triangles, 12);
}

}  // namespace
}  // namespace cm

// Immediate-mode labels last one frame, stay bounded, and reuse their slots.
#include <gtest/gtest.h>

#include "platform/core/engine.h"
#include "platform/ui/gui_labels.h"
#include "support/harness.h"

namespace cm {
namespace {

// Asks for count labels anew in each GUI tick, numbered from 0, so the list the test reads after a
// frame shows whether earlier labels were dropped. The test loads the probe from scene text with
// count 2, runs three frames, then raises count on the live component.
class LabelProbe : public Component {
 public:
  LabelProbe() { wantTicks(TickGui); }
  static void Describe(TypeBuilder<LabelProbe>& t) { t.field("count", &LabelProbe::count); }
  int count = 1;
  void onGui() override {
    for (int i = 0; i < count; ++i)
      GuiLabels::Of(engine()).label(UiRect{{0.0f, 0.0f}, {100.0f, 20.0f}}, "label " + std::to_string(i), 12,
                                    glm::vec4(1.0f), TextAnchor::UpperLeft);
  }
};

TEST(GuiLabelsTest, LabelsLastOneFrameAndAreBounded) {
  ComponentRegistry::Global().add<LabelProbe>("LabelProbe");
  TestWorld world;
  world.loadText(R"({"objects": [{"name": "Probe", "components": [{"type": "LabelProbe", "count": 2}]}]})");
  world.frames(3);
  const auto labels = GuiLabels::Of(world.engine()).labels();
  ASSERT_EQ(labels.size(), 2u);  // this frame's, not three frames' worth
  EXPECT_EQ(labels[1].text, "label 1");
  // Far more labels than the list may hold in one frame; it stops at maxLabels and the rest are
  // left out.
  world.component<LabelProbe>("Probe")->count = 1000;
  world.frames(1);
  EXPECT_EQ(GuiLabels::Of(world.engine()).labels().size(), GuiLabels::maxLabels);
}

}  // namespace
}  // namespace cm

// The smoothed frame time and its label.
#include "devtools/FPSDisplay.h"

#include <algorithm>
#include <string_view>

#include <fmt/format.h>

#include "platform/core/engine.h"
#include "platform/ui/gui_labels.h"

namespace cm {
namespace {

constexpr float smoothing = 0.1f;  // share of the new frame time taken each frame

}  // namespace

void FPSDisplay::Describe(TypeBuilder<FPSDisplay>& t) { t.field("deltaTime", &FPSDisplay::deltaTime); }

void FPSDisplay::update() {
  // Real time: the readout is about frames, not about how fast the game clock runs (a pause is 1e-5).
  deltaTime += (engine().time().unscaledDeltaTime - deltaTime) * smoothing;
}

void FPSDisplay::onGui() {
  // A developer's readout: players never see it.
  if (!engine().device().developerTools) return;
  const int width = engine().screenSize.x;
  const int height = engine().screenSize.y;
  const auto written = fmt::format_to_n(text_.data(), text_.size(), "{:.1f} ms ({:.0f} fps)",
                                        deltaTime * 1000.0f, 1.0f / deltaTime);
  const std::size_t length = std::min(written.size, text_.size());
  const UiRect rect{{0.0f, 0.0f}, {static_cast<float>(width), static_cast<float>(height * 2 / 100)}};
  GuiLabels::Of(engine()).label(rect, std::string_view(text_.data(), length), height * 10 / 100,
                                glm::vec4(1.0f), TextAnchor::UpperLeft, &object());
}

}  // namespace cm

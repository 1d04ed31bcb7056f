// Publisher screens fit their canvas to the screen's orientation when their scene starts.
#pragma once

#include <glm/glm.hpp>

namespace cm {

class CanvasScaler;

// Wider than high: match height with 1024 x 576; otherwise match width with 576 x 1024.
void FitCanvasToScreen(CanvasScaler& scaler, glm::ivec2 screen);

}  // namespace cm

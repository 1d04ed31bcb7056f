// What drawing one frame cost: the figures a front end shows and the benchmark reports.
#pragma once

#include <cstdint>

namespace cm {

struct FrameStats {
  int drawCalls = 0;
  std::int64_t triangles = 0;
  int objectsDrawn = 0;   // shapes drawn, summed over the cameras
  int objectsCulled = 0;  // shapes outside a camera's view, summed over the cameras
  int cameras = 0;        // views drawn: the screen's and every camera drawing into a picture
};

}  // namespace cm

// Frame, logic and drawing times of a window run: a recent average for the overlay and the run's totals
// for the closing summary.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>

namespace cm {

struct TimeSeries {
  double last = 0.0;    // milliseconds
  double recent = 0.0;  // exponential average over about a second at 60 frames per second
  double total = 0.0;
  double most = 0.0;

  void add(double ms, std::int64_t count) {
    last = ms;
    recent = count == 0 ? ms : recent + (ms - recent) / 60.0;
    total += ms;
    most = std::max(most, ms);
  }
};

struct WindowTimes {
  std::int64_t frames = 0;
  TimeSeries frame, logic, render;
  int drawCalls = 0;  // of the last frame, as the renderer counts them
  std::int64_t triangles = 0;
  std::int64_t totalDrawCalls = 0, totalTriangles = 0;

  void add(double frameMs, double logicMs, double renderMs) {
    frame.add(frameMs, frames);
    logic.add(logicMs, frames);
    render.add(renderMs, frames);
    totalDrawCalls += drawCalls;
    totalTriangles += triangles;
    ++frames;
  }
  [[nodiscard]] std::string summary() const;
};

}  // namespace cm

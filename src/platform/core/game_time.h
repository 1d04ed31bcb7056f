// The engine's clocks: game time (scaled), real time, and the fixed physics step.
#pragma once

namespace cm {

struct GameTime {
  float timeScale = 1.0f;
  float deltaTime = 0.0f;          // game seconds of this frame (real × scale)
  float unscaledDeltaTime = 0.0f;  // real seconds of this frame
  float smoothDeltaTime = 0.0f;    // game seconds, smoothed over recent frames
  double time = 0.0;               // game seconds since start
  double unscaledTime = 0.0;       // real seconds since start
  // Game seconds per physics step; slow motion shortens it with the time scale.
  float fixedDeltaTime = 0.02f;
  // Largest real frame time that counts; a stall does not turn into a burst of steps.
  float maximumDeltaTime = 1.0f / 3.0f;
  long frameCount = 0;
  bool inFixedStep = false;
};

}  // namespace cm

// What every cut-scene shot does to the clocks and how it hands the player back their camera.
#pragma once

namespace cm {

class Engine;

namespace slow_motion {

inline constexpr float shotTimeScale = 0.1f;
inline constexpr float normalFixedStep = 0.02f;  // game seconds per physics step at normal speed

// Slow motion, with physics still stepping 50 times per real second. Never speeds the game up: a pause
// (a far smaller scale) opened during a shot stays a pause.
void Hold(Engine& engine);
// Normal speed and the normal physics step.
void Release(Engine& engine);
// The player's camera and HUD back, through the LastKillTarget on the object tagged "Player".
void HandBack(Engine& engine);

}  // namespace slow_motion
}  // namespace cm

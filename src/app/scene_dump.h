// The scene dump (--dump-scene): every object with what a check needs to see of it.
#pragma once

#include <nlohmann/json.hpp>

namespace cm {

class Engine;
class FontCoverage;

// Every object of the loaded scenes in creation order: transform (world and local), components with their
// enabled flags, UI rectangle and its place on screen, texts and the frame's GUI labels (with whether the
// font draws every glyph; null without `font`), images, canvas groups and animators.
nlohmann::json DumpScene(Engine& engine, const FontCoverage* font);

}  // namespace cm

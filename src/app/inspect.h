// What the headless front end reads off the live scene: tap points, hit objects, labels.
#pragma once

#include <optional>
#include <string>

#include <glm/glm.hpp>

namespace cm {

class Engine;
class SceneObject;

// The centre of the object's UI rectangle in screen pixels; none without a rectangle.
std::optional<glm::vec2> UiCenterOf(SceneObject& object);
// What a tap at that point lands on when it is not `target` or inside it ("nothing" when no graphic takes
// it, and the button that would take it, if any); none when it lands on the target. Without a target the
// point is meant for the world: anything of the UI there is what covers it.
std::optional<std::string> WhatCovers(Engine& engine, glm::vec2 point, const SceneObject* target);
// The text of a label on the object; none without one.
std::optional<std::string> UiTextOf(SceneObject& object);

}  // namespace cm

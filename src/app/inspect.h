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
// Path of the object a tap at that point lands on; empty when nothing takes it.
std::string DescribeUiHit(Engine& engine, glm::vec2 point);
// The text of a label on the object; none without one.
std::optional<std::string> UiTextOf(SceneObject& object);

}  // namespace cm

// The seam between the on-foot character (engine layer) and the game's camera that follows it.
#pragma once

#include <string>

namespace cm {

class Engine;
class SceneObject;

// A camera component implements this next to Component; the character finds it by type and never needs
// to know the game's camera class.
class CharacterCamera {
 public:
  virtual ~CharacterCamera() = default;

  // One frame of look input, in input units (x horizontal, y vertical).
  virtual void RotateCamera(float x, float y) = 0;
  virtual void Zoom(float scroolValue) = 0;
  // Framing for a stance: "Default", "Aim", "Crouch" or "CrouchAim".
  virtual void ChangeState(const std::string& stateName, bool hasSmooth) = 0;
  // Follow another object; the character hands over a body part while it lies down.
  virtual void SetTarget(SceneObject* newTarget) = 0;
  // Height above the followed object's origin that the camera aims at.
  [[nodiscard]] virtual float pivotOffset() const = 0;
  virtual void setPivotOffset(float offset) = 0;
};

// The first such camera on an active object, or null.
[[nodiscard]] CharacterCamera* FindCharacterCamera(Engine& engine);

}  // namespace cm

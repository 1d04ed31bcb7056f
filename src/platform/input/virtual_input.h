// Named axes and buttons that gameplay reads, fed by keys, on-screen controls and scenario steps alike.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/core/engine_system.h"
#include "platform/core/ref.h"

namespace cm {

class Engine;
class OnScreenControl;

// Every source speaks for a name: the keys bound to it, the on-screen controls that feed it and what a
// front end or scenario put on Input under that name. For an axis the value of largest magnitude wins,
// a button is held while any source holds it.
class VirtualInput : public EngineSystem {
 public:
  // The names the game reads.
  static constexpr const char* Horizontal = "Horizontal";
  static constexpr const char* Vertical = "Vertical";
  static constexpr const char* LookX = "Mouse X";
  static constexpr const char* LookY = "Mouse Y";
  static constexpr const char* ZoomAxis = "Mouse ScrollWheel";
  static constexpr const char* Throttle = "Throttle";
  static constexpr const char* Steer = "Steer";
  static constexpr const char* Brake = "Brake";
  static constexpr const char* EnterVehicle = "EnterVehicle";
  static constexpr const char* Aim = "Aim";
  static constexpr const char* Fire = "Fire";
  static constexpr const char* Crouch = "Crouch";
  static constexpr const char* Jump = "Jump";
  static constexpr const char* Run = "Run";

  // Starts with the default key map (see docs/ARCHITECTURE.md).
  VirtualInput();

  // The engine's virtual input, added on first use.
  static VirtualInput& Of(Engine& engine);

  // Key map. Binding a name again replaces its keys.
  void bindAxis(std::string name, std::vector<std::string> negativeKeys,
                std::vector<std::string> positiveKeys);
  void bindButton(std::string name, std::vector<std::string> keys);

  // -1 .. 1 for keys and sticks; scenario values pass through as given.
  [[nodiscard]] float axis(std::string_view name) const;
  [[nodiscard]] bool button(std::string_view name) const;
  // Went down this frame from any source (a key that is held from this frame on counts too).
  [[nodiscard]] bool buttonDown(std::string_view name) const;

  // On-screen controls join while they are enabled.
  void addControl(OnScreenControl& control);
  void removeControl(OnScreenControl& control);

  void processInput(Engine& engine) override;
  void afterFrame(Engine& engine) override;
  void sceneChanged(Engine&) override;

 private:
  struct KeyAxis {
    std::string name;
    std::vector<std::string> negative, positive;
  };
  struct KeyButton {
    std::string name;
    std::vector<std::string> keys;
    bool heldLastFrame = false;
  };

  [[nodiscard]] bool keysHeld(const KeyButton& binding) const;

  Engine* engine_ = nullptr;
  std::vector<KeyAxis> axes_;
  std::vector<KeyButton> buttons_;
  std::vector<Ref<OnScreenControl>> controls_;
};

}  // namespace cm

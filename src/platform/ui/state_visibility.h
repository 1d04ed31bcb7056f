// Popups shown by their animator's state: the animator decides when (a bool the game sets moves it
// between states), this makes it seen or not, as the popup's clips would.
#pragma once

#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/component_registry.h"

namespace cm {

// Fades the canvas group on its own object in while the animator there is in one of `shownStates`
// (layer 0) and out otherwise, in real time, so it works under the pause; the group takes touches only
// while the state is a shown one.
class StateVisibility : public Component {
 public:
  static void Describe(TypeBuilder<StateVisibility>& t);
  StateVisibility() { wantTicks(TickUpdate); }

  std::vector<std::string> shownStates;
  float fadeSeconds = 0.2f;  // [Units: real seconds] [Limit: >= 0; 0 shows and hides at once]

  void start() override;
  void update() override;

 private:
  [[nodiscard]] bool inShownState() const;
  void apply(float alpha, bool shown);
};

}  // namespace cm

// Root motion: carries an object along its facing at the pace of its animator's current state, as a
// walk or run clip would carry the character it plays on.
#pragma once

#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/component_registry.h"
#include "platform/core/fields.h"

namespace cm {

class Animator;

struct StatePace {
  std::string state;   // a state of the animator's first layer
  float speed = 0.0f;  // units per game second along the facing [Limit: >= 0]
  static void DescribeRecord(FieldList<StatePace>& f);
};

class RootMotion : public Component {
 public:
  RootMotion() { wantTicks(TickUpdate); }
  static void Describe(TypeBuilder<RootMotion>& t);

  // States not listed stand still.
  std::vector<StatePace> paces;

  void update() override;

  // The pace of the animator's current state, 0 without an animator or for an unlisted state.
  [[nodiscard]] float currentSpeed() const;

 private:
  Animator* animator() const;
};

}  // namespace cm

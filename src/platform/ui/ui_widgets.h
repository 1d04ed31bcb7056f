// UI widgets: texts and images (graphics that take touches), buttons with their click wiring, scroll areas.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "platform/core/component.h"
#include "platform/core/component_registry.h"
#include "platform/core/ref.h"
#include "platform/core/value.h"

namespace cm {

class RectTransform;

// Something drawn on a canvas. Only graphics are hit by touches; a clear colour still takes them.
class Graphic : public Component {
 public:
  glm::vec4 color{1.0f};
  bool raycastTarget = true;

  [[nodiscard]] bool takesRaycasts() const { return raycastTarget && isActiveAndEnabled(); }
  // The colour's alpha times every canvas group above.
  [[nodiscard]] float visibleAlpha() const;

 protected:
  template <class C>
  static void DescribeGraphic(TypeBuilder<C>& t) {
    t.template field<glm::vec4>("color", &C::color).template field<bool>("raycastTarget", &C::raycastTarget);
  }
};

enum class TextAnchor {
  UpperLeft,
  UpperCenter,
  UpperRight,
  MiddleLeft,
  MiddleCenter,
  MiddleRight,
  LowerLeft,
  LowerCenter,
  LowerRight
};

template <>
struct EnumNames<TextAnchor> {
  static const std::vector<std::pair<TextAnchor, const char*>>& list();
};

class Text : public Graphic {
 public:
  static void Describe(TypeBuilder<Text>& t);

  std::string text;
  int fontSize = 14;
  TextAnchor alignment = TextAnchor::UpperLeft;
};

class Image : public Graphic {
 public:
  static void Describe(TypeBuilder<Image>& t);

  std::string sprite;       // picture name; empty shows a plain tinted rectangle
  float fillAmount = 1.0f;  // share of the picture shown, 0 to 1

  void setFillAmount(float amount);
};

// A designer-wired call: the named operation of a component on the target, with an optional argument.
struct PersistentListener {
  Ref<SceneObject> target;
  std::string component;  // registered type name; empty sends the operation as a message to the target
  std::string operation;
  Value argument;

  static void DescribeRecord(FieldList<PersistentListener>& f);
};

// Runs each call in order; a missing target or component is one log line naming the owner.
void RunListeners(const Component& owner, const std::vector<PersistentListener>& listeners);

class Button : public Component {
 public:
  static void Describe(TypeBuilder<Button>& t);

  bool interactable = true;
  std::vector<PersistentListener> onClick;

  // Code-added handlers run after the designer's; the id removes one again.
  int addListener(std::function<void()> listener);
  void removeListener(int id);
  void removeAllListeners();

  // Runs every handler, whether or not the button could be pressed now.
  void click();
  // Own flag, active and enabled, and no canvas group above forbids it.
  [[nodiscard]] bool isInteractable() const;

 private:
  struct Runtime {
    int id;
    std::function<void()> call;
  };
  std::vector<Runtime> listeners_;
  int nextId_ = 1;
};

// A scrolling area: moves its content inside the content's parent (the viewport) and clips touches
// to its own rectangle. Normalised position (0, 0) shows the bottom left, (0, 1) the top left.
class ScrollRect : public Component {
 public:
  static void Describe(TypeBuilder<ScrollRect>& t);

  Ref<RectTransform> content;
  bool horizontal = true;
  bool vertical = true;
  glm::vec2 normalizedPosition{0.0f, 1.0f};  // applied when the component starts

  void start() override;
  [[nodiscard]] glm::vec2 currentNormalizedPosition() const;
  void setNormalizedPosition(glm::vec2 position);
  [[nodiscard]] float verticalNormalizedPosition() const { return currentNormalizedPosition().y; }
  void setVerticalNormalizedPosition(float v);
  [[nodiscard]] float horizontalNormalizedPosition() const { return currentNormalizedPosition().x; }
  void setHorizontalNormalizedPosition(float h);
};

}  // namespace cm

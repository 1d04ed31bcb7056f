// Screen-space canvases, their scaling to the screen, and canvas groups that fade or lock a subtree.
#pragma once

#include <glm/glm.hpp>

#include "platform/core/component.h"
#include "platform/core/component_registry.h"

namespace cm {

enum class CanvasRenderMode { ScreenSpaceOverlay, ScreenSpaceCamera };

// The root of a UI tree. Its rectangle is the whole screen, in canvas units (pixels / scale factor).
class Canvas : public Component {
 public:
  static void Describe(TypeBuilder<Canvas>& t);

  int sortOrder = 0;  // higher draws on top and takes touches first
  CanvasRenderMode renderMode = CanvasRenderMode::ScreenSpaceOverlay;

  // Pixels per canvas unit: the canvas scaler's factor on this object, or 1 without one.
  [[nodiscard]] float scaleFactor() const;
  // A canvas below another canvas is part of that one's layout and sorting.
  [[nodiscard]] bool isRootCanvas() const;
};

enum class CanvasScaleMode { ConstantPixelSize, ScaleWithScreenSize };
enum class ScreenMatchMode { MatchWidthOrHeight, Expand, Shrink };

template <>
struct EnumNames<CanvasRenderMode> {
  static const std::vector<std::pair<CanvasRenderMode, const char*>>& list() {
    static const std::vector<std::pair<CanvasRenderMode, const char*>> names{
        {CanvasRenderMode::ScreenSpaceOverlay, "ScreenSpaceOverlay"},
        {CanvasRenderMode::ScreenSpaceCamera, "ScreenSpaceCamera"}};
    return names;
  }
};

template <>
struct EnumNames<CanvasScaleMode> {
  static const std::vector<std::pair<CanvasScaleMode, const char*>>& list() {
    static const std::vector<std::pair<CanvasScaleMode, const char*>> names{
        {CanvasScaleMode::ConstantPixelSize, "ConstantPixelSize"},
        {CanvasScaleMode::ScaleWithScreenSize, "ScaleWithScreenSize"}};
    return names;
  }
};

template <>
struct EnumNames<ScreenMatchMode> {
  static const std::vector<std::pair<ScreenMatchMode, const char*>>& list() {
    static const std::vector<std::pair<ScreenMatchMode, const char*>> names{
        {ScreenMatchMode::MatchWidthOrHeight, "MatchWidthOrHeight"},
        {ScreenMatchMode::Expand, "Expand"},
        {ScreenMatchMode::Shrink, "Shrink"}};
    return names;
  }
};

class CanvasScaler : public Component {
 public:
  static void Describe(TypeBuilder<CanvasScaler>& t);

  CanvasScaleMode uiScaleMode = CanvasScaleMode::ScaleWithScreenSize;
  float scaleFactor = 1.0f;  // used by ConstantPixelSize
  glm::vec2 referenceResolution{800.0f, 600.0f};
  ScreenMatchMode screenMatchMode = ScreenMatchMode::MatchWidthOrHeight;
  float matchWidthOrHeight = 0.0f;  // 0 follows the width, 1 the height, between blends logarithmically

  [[nodiscard]] float scaleFactorFor(glm::ivec2 screenSize) const;
  [[nodiscard]] float currentScaleFactor() const;
};

class CanvasGroup : public Component {
 public:
  static void Describe(TypeBuilder<CanvasGroup>& t);

  float alpha = 1.0f;
  bool interactable = true;
  bool blocksRaycasts = true;
  bool ignoreParentGroups = false;

  // Drawn and taking touches; or invisible, untouchable and letting touches through.
  void setShown(bool shown) {
    alpha = shown ? 1.0f : 0.0f;
    interactable = shown;
    blocksRaycasts = shown;
  }

  // The combined effect of every enabled group on the object and its ancestors.
  [[nodiscard]] static float EffectiveAlpha(const SceneObject& object);
  [[nodiscard]] static bool AllowsRaycasts(const SceneObject& object);
  [[nodiscard]] static bool AllowsInteraction(const SceneObject& object);
};

}  // namespace cm

// What the two native-ad panels share: the layout table, the close area, the icon placement and the
// picture download into an image.
#pragma once

#include <cstdint>
#include <string>

#include <glm/glm.hpp>

#include "platform/core/ref.h"
#include "publisher/NuvikNaviteAdData.h"

namespace cm {

class Engine;
class Image;
class RectTransform;
class SceneObject;

enum class AdLayout { BigPicture, Video, SmallPicture, ThreePictures, TextOnly };

[[nodiscard]] AdLayout LayoutOf(std::int32_t creativeType);

// Size and place the close area from the config and tint it: visible in test mode, clear otherwise.
void FitCloseArea(SceneObject* closeButton, const NuvikADConfig& config);
[[nodiscard]] glm::vec4 CloseAreaTint(bool isTest);

// Anchors the rectangle to the edges `icon` names, offset inwards, kept on a screen of `screen` pixels.
void PlaceIcon(RectTransform& rect, const NuvikIconAd& icon, glm::ivec2 screen);

// Fire and forget: the picture lands in `target` whenever it comes, unless `target` is gone. `progress`
// writes the request's progress lines as well as its failure.
void LoadAdPicture(Engine& engine, const std::string& url, Ref<Image> target, bool progress);

}  // namespace cm

// Whether look input turns the third-person camera or the state's fixed angles hold it.
#pragma once

#include <utility>
#include <vector>

#include "platform/core/fields.h"

namespace cm {

enum class TPCameraMode : int { FreeDirectional = 0, FixedAngle = 1 };

template <>
struct EnumNames<TPCameraMode> {
  static const std::vector<std::pair<TPCameraMode, const char*>>& list() {
    static const std::vector<std::pair<TPCameraMode, const char*>> names{
        {TPCameraMode::FreeDirectional, "FreeDirectional"}, {TPCameraMode::FixedAngle, "FixedAngle"}};
    return names;
  }
};

}  // namespace cm

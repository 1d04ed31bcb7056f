// The thirty-two object layers: the numbers the engine gives a meaning, their names and the ray-cast masks.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace cm {

// Layer numbers are what scene objects and colliders carry; scene files name them through `names`.
struct Layers {
  static constexpr int Default = 0;
  static constexpr int TransparentFX = 1;
  static constexpr int IgnoreRaycast = 2;  // ray casts skip it unless their mask asks for it
  static constexpr int Water = 4;
  static constexpr int UI = 5;
  static constexpr int Count = 32;

  std::string names[Count] = {"Default", "TransparentFX", "Ignore Raycast", "", "Water", "UI"};
  [[nodiscard]] int indexOf(std::string_view name) const;  // -1 when unknown
};

inline constexpr std::uint32_t allLayers = ~0u;
// What a ray hits unless the caller says otherwise: every layer but the ignore-ray-cast one.
inline constexpr std::uint32_t defaultRaycastMask = ~(1u << Layers::IgnoreRaycast);

}  // namespace cm

// Dense integer ids for C++ types, handed out once per type, so lookups by type index an array.
#pragma once

#include <cstdint>
#include <typeindex>
#include <typeinfo>
#include <vector>

namespace cm {

// Components and engine systems count separately, so each family's ids stay small and dense.
enum class TypeFamily : std::uint8_t { Component, System };

namespace detail {
// The id of a type in a family; 0 is never handed out. Allocates only the first time a type is seen.
std::uint32_t SlotOf(TypeFamily family, std::type_index type);

// Whether a component's concrete type converts to a looked-up type: 0 unknown, 1 yes, -1 no.
// A row per concrete type, a column per looked-up type; a pair is learnt once, by a real cast.
inline std::vector<std::vector<std::int8_t>> componentRelations;

[[nodiscard]] inline std::int8_t ComponentRelation(std::uint32_t concrete, std::uint32_t wanted) noexcept {
  if (concrete >= componentRelations.size()) return 0;
  const auto& row = componentRelations[concrete];
  return wanted < row.size() ? row[wanted] : std::int8_t{0};
}
std::int8_t LearnComponentRelation(std::uint32_t concrete, std::uint32_t wanted, bool converts);
}  // namespace detail

template <class T>
[[nodiscard]] std::uint32_t ComponentSlot() {
  static const std::uint32_t slot = detail::SlotOf(TypeFamily::Component, typeid(T));
  return slot;
}

template <class T>
[[nodiscard]] std::uint32_t SystemSlot() {
  static const std::uint32_t slot = detail::SlotOf(TypeFamily::System, typeid(T));
  return slot;
}

}  // namespace cm

// A list wrapped as an object with one member "target", so it can be stored as one JSON object.
#pragma once

#include <tuple>
#include <utility>
#include <vector>

#include "platform/scene/json_reader.h"

namespace cm {

template <class T>
struct Serialization {
  std::vector<T> target;

  Serialization() = default;
  explicit Serialization(std::vector<T> list) : target(std::move(list)) {}
  [[nodiscard]] std::vector<T> ToList() const { return target; }
};

template <class T>
struct JsonRecord<Serialization<T>> {
  static constexpr auto fields = std::make_tuple(MapField("target", &Serialization<T>::target));
};

}  // namespace cm

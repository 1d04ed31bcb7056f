// Visits every component of a type on active objects without building a list, so a frame's drawing
// allocates nothing for its lookups.
#pragma once

#include "platform/core/engine.h"

namespace cm {

template <class T, class Visit>
void ForEachComponent(const Engine& engine, Visit&& visit) {
  static_cast<void>(engine.findObjectOfType<T>([&](T& component) {
    visit(component);
    return false;
  }));
}

}  // namespace cm

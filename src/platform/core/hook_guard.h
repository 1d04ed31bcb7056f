// The one guard every component hook and callback runs under, so a gameplay fault never ends the frame.
#pragma once

#include <exception>
#include <string_view>

namespace cm {

class Component;

// Logs "Error in <type> of <path> during <hook>[ <detail>]: <what>".
void ReportHookFault(const Component& component, std::string_view hook, std::string_view detail,
                     std::string_view what) noexcept;

// Runs call; a throw is logged against the component and the hook, and false comes back. Engine state
// that the hook's caller keeps must be set before the call, so a fault cannot leave it half-way.
template <class F>
bool Guarded(const Component& component, std::string_view hook, std::string_view detail, F&& call) noexcept {
  try {
    call();
    return true;
  } catch (const std::exception& e) {
    ReportHookFault(component, hook, detail, e.what());
  } catch (...) {
    ReportHookFault(component, hook, detail, "unknown exception");
  }
  return false;
}

template <class F>
bool Guarded(const Component& component, std::string_view hook, F&& call) noexcept {
  return Guarded(component, hook, {}, static_cast<F&&>(call));
}

}  // namespace cm

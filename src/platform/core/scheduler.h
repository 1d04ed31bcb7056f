// Calls scheduled by name on a component, once or repeating, in game time.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/core/ref.h"

namespace cm {

class Component;

class Scheduler {
 public:
  // interval < 0: once.
  void add(Component& owner, std::string name, double due, float interval, std::function<void()> action);
  void cancel(const Component& owner, const std::string& name);
  void cancelAll(const Component& owner);
  [[nodiscard]] bool pending(const Component& owner, const std::string& name) const;
  // Called as a frame begins: calls added from here on wait at least until the next frame.
  void beginFrame() { ++frame_; }
  // Runs every call due by `now` that was added before this frame, in due order.
  void runDue(double now);
  void clear() { entries_.clear(); }
  [[nodiscard]] std::size_t size() const { return entries_.size(); }

 private:
  struct Entry {
    Ref<Component> owner;
    std::string name;
    double due;
    float interval;
    std::function<void()> action;
    std::uint64_t order;
    std::uint64_t addedFrame;
    bool cancelled = false;
  };
  std::vector<Entry> entries_;
  std::uint64_t nextOrder_ = 0;
  std::uint64_t frame_ = 0;
};

}  // namespace cm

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
  // The same for a call of the owner's operation by that name; holds no closure, so it allocates nothing
  // once the list has grown to its working size.
  void addOperation(Component& owner, const std::string& name, double due, float interval);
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
    bool operation = false;  // runs owner.callOperation(name) rather than action
  };
  std::vector<Entry> entries_;
  // Kept between frames, so running the due calls allocates nothing.
  std::vector<std::size_t> due_;
  std::vector<std::uint64_t> orders_;
  std::function<void()> running_;
  std::string runningName_;
  std::uint64_t nextOrder_ = 0;
  std::uint64_t frame_ = 0;
};

}  // namespace cm

// Name-based scheduling with cancellation that also covers calls being run this frame.
#include "platform/core/scheduler.h"

#include <algorithm>

#include "platform/core/component.h"
#include "platform/core/hook_guard.h"

namespace cm {

void Scheduler::add(Component& owner, std::string name, double due, float interval,
                    std::function<void()> action) {
  entries_.push_back(
      {Ref<Component>(&owner), std::move(name), due, interval, std::move(action), nextOrder_++, frame_});
}

void Scheduler::addOperation(Component& owner, const std::string& name, double due, float interval) {
  Entry& entry = entries_.emplace_back();
  entry.owner = Ref<Component>(&owner);
  entry.name.assign(name);
  entry.due = due;
  entry.interval = interval;
  entry.order = nextOrder_++;
  entry.addedFrame = frame_;
  entry.operation = true;
}

void Scheduler::cancel(const Component& owner, const std::string& name) {
  for (auto& e : entries_)
    if (e.owner.get() == &owner && e.name == name) e.cancelled = true;
}

void Scheduler::cancelAll(const Component& owner) {
  for (auto& e : entries_)
    if (e.owner.get() == &owner) e.cancelled = true;
}

bool Scheduler::pending(const Component& owner, const std::string& name) const {
  return std::any_of(entries_.begin(), entries_.end(), [&](const Entry& e) {
    return !e.cancelled && e.owner.get() == &owner && e.name == name;
  });
}

void Scheduler::runDue(double now) {
  std::erase_if(entries_, [](const Entry& e) { return e.cancelled || !e.owner; });
  due_.clear();
  for (std::size_t i = 0; i < entries_.size(); ++i)
    if (entries_[i].due <= now && entries_[i].addedFrame < frame_) due_.push_back(i);
  std::sort(due_.begin(), due_.end(), [&](std::size_t a, std::size_t b) {
    return entries_[a].due != entries_[b].due ? entries_[a].due < entries_[b].due
                                              : entries_[a].order < entries_[b].order;
  });
  // Mark the ones about to run by their order id: actions may add entries and reallocate.
  orders_.clear();
  for (auto i : due_) orders_.push_back(entries_[i].order);
  for (auto order : orders_) {
    auto it =
        std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.order == order; });
    if (it == entries_.end() || it->cancelled || !it->owner) continue;
    // Moved out rather than copied (a copy of a closure allocates); the action may add entries and move
    // this one, so a repeating call's action goes back by its order id afterwards.
    const bool operation = it->operation;
    if (!operation) running_ = std::move(it->action);
    runningName_.assign(it->name);
    Component& owner = *it->owner.get();
    const bool repeating = it->interval >= 0.0f;
    if (!repeating) {
      it->cancelled = true;
    } else {
      // A repeating call keeps its cadence but runs at most once per frame.
      it->due += static_cast<double>(it->interval);
      if (it->due <= now) it->due = now + std::max(1e-6, static_cast<double>(it->interval));
    }
    if (operation) {
      Guarded(owner, "scheduled call", runningName_, [&] { owner.callOperation(runningName_); });
    } else {
      Guarded(owner, "scheduled call", runningName_, running_);
      if (repeating) {
        auto back =
            std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.order == order; });
        if (back != entries_.end()) back->action = std::move(running_);
      }
      running_ = nullptr;
    }
  }
  std::erase_if(entries_, [](const Entry& e) { return e.cancelled || !e.owner; });
}

}  // namespace cm

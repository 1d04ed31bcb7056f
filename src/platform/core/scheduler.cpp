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
  std::vector<std::size_t> due;
  for (std::size_t i = 0; i < entries_.size(); ++i)
    if (entries_[i].due <= now && entries_[i].addedFrame < frame_) due.push_back(i);
  std::sort(due.begin(), due.end(), [&](std::size_t a, std::size_t b) {
    return entries_[a].due != entries_[b].due ? entries_[a].due < entries_[b].due
                                              : entries_[a].order < entries_[b].order;
  });
  // Mark the ones about to run by their order id: actions may add entries and reallocate.
  std::vector<std::uint64_t> orders;
  orders.reserve(due.size());
  for (auto i : due) orders.push_back(entries_[i].order);
  for (auto order : orders) {
    auto it =
        std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.order == order; });
    if (it == entries_.end() || it->cancelled || !it->owner) continue;
    std::function<void()> action = it->action;
    const std::string name = it->name;  // the action may add entries and move this one
    Component& owner = *it->owner.get();
    if (it->interval < 0.0f) {
      it->cancelled = true;
    } else {
      // A repeating call keeps its cadence but runs at most once per frame.
      it->due += static_cast<double>(it->interval);
      if (it->due <= now) it->due = now + std::max(1e-6, static_cast<double>(it->interval));
    }
    Guarded(owner, "scheduled call", name, action);
  }
  std::erase_if(entries_, [](const Entry& e) { return e.cancelled || !e.owner; });
}

}  // namespace cm

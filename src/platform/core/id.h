// Generational ids and the slot map behind them, for every engine table that hands out handles.
#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace cm {

// Opaque handle into one SlotMap. The generation tells a freed slot's old ids from the ones it hands out
// after reuse, so a stale id reads as not found instead of reaching the wrong thing.
template <class Tag>
struct Id {
  std::uint32_t index = 0;  // slot + 1, so 0 is "none"
  std::uint32_t generation = 0;

  // Only says whether the id names a slot at all; whether that slot is still live is the table's answer.
  explicit constexpr operator bool() const noexcept { return index != 0; }
  [[nodiscard]] constexpr std::uint32_t slot() const noexcept { return index - 1; }

  friend constexpr bool operator==(const Id&, const Id&) = default;
  friend constexpr auto operator<=>(const Id&, const Id&) = default;
};

// Values in reusable slots: the most recently freed slot is taken first, and freeing a slot moves its
// generation on. Walk the slots by index with slotCount()/isLive()/at(); removal inside such a walk is fine.
template <class Tag, class T>
class SlotMap {
 public:
  using Key = Id<Tag>;

  Key insert(T value) {
    std::uint32_t slot = 0;
    if (!free_.empty()) {
      slot = free_.back();
      free_.pop_back();
      entries_[slot].value = std::move(value);
    } else {
      slot = static_cast<std::uint32_t>(entries_.size());
      entries_.push_back(Entry{std::move(value), 1, false});
    }
    Entry& entry = entries_[slot];
    entry.live = true;
    ++liveCount_;
    return Key{slot + 1, entry.generation};
  }

  // The value is replaced by T{} at once, so what it owns is released here. False for a stale id.
  bool erase(Key id) {
    Entry* entry = entryOf(id);
    if (!entry) return false;
    entry->value = T{};
    entry->live = false;
    entry->generation += 1;
    if (entry->generation == 0) entry->generation = 1;  // 0 never names a live slot
    free_.push_back(id.slot());
    --liveCount_;
    return true;
  }

  [[nodiscard]] T* find(Key id) noexcept {
    Entry* entry = entryOf(id);
    return entry ? &entry->value : nullptr;
  }
  [[nodiscard]] const T* find(Key id) const noexcept { return const_cast<SlotMap*>(this)->find(id); }
  [[nodiscard]] bool contains(Key id) const noexcept { return find(id) != nullptr; }

  [[nodiscard]] std::size_t size() const noexcept { return liveCount_; }
  [[nodiscard]] std::size_t slotCount() const noexcept { return entries_.size(); }
  [[nodiscard]] bool isLive(std::uint32_t slot) const noexcept {
    return slot < entries_.size() && entries_[slot].live;
  }
  // The id that reaches a live slot now; none for a free one.
  [[nodiscard]] Key keyAt(std::uint32_t slot) const noexcept {
    return isLive(slot) ? Key{slot + 1, entries_[slot].generation} : Key{};
  }
  // By slot index, live or not; the caller knows the slot is in range.
  [[nodiscard]] T& at(std::uint32_t slot) noexcept { return entries_[slot].value; }
  [[nodiscard]] const T& at(std::uint32_t slot) const noexcept { return entries_[slot].value; }

 private:
  struct Entry {
    T value;
    std::uint32_t generation;
    bool live;
  };

  Entry* entryOf(Key id) noexcept {
    if (id.index == 0 || id.index > entries_.size()) return nullptr;
    Entry& entry = entries_[id.index - 1];
    return entry.live && entry.generation == id.generation ? &entry : nullptr;
  }

  std::vector<Entry> entries_;
  std::vector<std::uint32_t> free_;
  std::size_t liveCount_ = 0;
};

}  // namespace cm

template <class Tag>
struct std::hash<cm::Id<Tag>> {
  std::size_t operator()(const cm::Id<Tag>& id) const noexcept {
    return std::hash<std::uint64_t>{}(std::uint64_t{id.index} << 32 | id.generation);
  }
};

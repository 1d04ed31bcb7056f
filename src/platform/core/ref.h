// Generational handles: a Ref reads empty once its target is gone, so nothing dangles.
#pragma once

#include <cstdint>
#include <type_traits>
#include <vector>

namespace cm {

// Base of everything a Ref can point at (scene objects and components).
class Identified {
 public:
  Identified();
  virtual ~Identified();
  Identified(const Identified&) = delete;
  Identified& operator=(const Identified&) = delete;

  [[nodiscard]] std::uint32_t slotIndex() const noexcept { return index_; }
  [[nodiscard]] std::uint32_t slotGeneration() const noexcept { return generation_; }
  // Takes a new generation in the same slot: every Ref made so far reads empty, as if this had been
  // removed, while the object itself lives on (a pooled copy handed out again).
  void renewIdentity() noexcept;

  // The live target of (index, generation), or null.
  [[nodiscard]] static Identified* Resolve(std::uint32_t index, std::uint32_t generation) noexcept;

 private:
  std::uint32_t index_ = 0;
  std::uint32_t generation_ = 0;
};

template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}  // NOLINT: a null Ref reads naturally
  Ref(T* target) {        // NOLINT: taking a handle from a live pointer is the common case
    if (target) {
      index_ = target->slotIndex();
      generation_ = target->slotGeneration();
    }
  }
  template <class U, class = std::enable_if_t<std::is_base_of_v<T, U>>>
  Ref(const Ref<U>& other) : Ref(other.get()) {}  // NOLINT: upcast

  // The target, or null once it has been removed.
  [[nodiscard]] T* get() const noexcept {
    if (generation_ == 0) return nullptr;
    // The generation identifies the very object the Ref was made from, so the static type holds.
    return static_cast<T*>(Identified::Resolve(index_, generation_));
  }
  T* operator->() const noexcept { return get(); }
  explicit operator bool() const noexcept { return get() != nullptr; }
  void reset() noexcept { index_ = generation_ = 0; }
  [[nodiscard]] bool isNull() const noexcept { return generation_ == 0; }

  friend bool operator==(const Ref& a, const Ref& b) noexcept {
    return a.index_ == b.index_ && a.generation_ == b.generation_;
  }

 private:
  std::uint32_t index_ = 0;
  std::uint32_t generation_ = 0;
};

}  // namespace cm

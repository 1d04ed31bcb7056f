// The process-wide slot table behind Ref.
#include "platform/core/ref.h"

namespace cm {
namespace {

// Maps index and generation pairs to living objects. Construction takes a freed slot or appends
// one, and raises its generation; destruction clears the target and frees the index but keeps the
// generation, so handles to an earlier occupant fail to match the next one.
struct Slot {
  Identified* target = nullptr;
  std::uint32_t generation = 0;
};

struct SlotTable {
  std::vector<Slot> slots{Slot{}};  // index 0 is never used
  std::vector<std::uint32_t> free;
};

SlotTable& table() {
  static SlotTable t;
  return t;
}

}  // namespace

Identified::Identified() {
  auto& t = table();
  if (!t.free.empty()) {
    index_ = t.free.back();
    t.free.pop_back();
  } else {
    index_ = static_cast<std::uint32_t>(t.slots.size());
    t.slots.push_back({});
  }
  Slot& slot = t.slots[index_];
  slot.generation += 1;
  // After 4294967295 the counter wraps to 0, which would make a Ref to this object read empty.
  if (slot.generation == 0) slot.generation = 1;  // 0 means "null"
  slot.target = this;
  generation_ = slot.generation;
}

Identified::~Identified() {
  auto& t = table();
  Slot& slot = t.slots[index_];
  slot.target = nullptr;
  t.free.push_back(index_);
}

void Identified::renewIdentity() noexcept {
  Slot& slot = table().slots[index_];
  slot.generation += 1;
  if (slot.generation == 0) slot.generation = 1;
  generation_ = slot.generation;
}

Identified* Identified::Resolve(std::uint32_t index, std::uint32_t generation) noexcept {
  auto& t = table();
  if (index >= t.slots.size()) return nullptr;
  const Slot& slot = t.slots[index];
  return slot.generation == generation ? slot.target : nullptr;
}

}  // namespace cm

// The type id tables behind component and system lookups.
#include "platform/core/type_slot.h"

#include <unordered_map>

namespace cm::detail {
namespace {
// Types become small integers here: the first lookup of a type in a family takes the next number,
// starting at 1, and later lookups return it again. A separate table records, per pair of
// component numbers, whether a cast worked.
struct Family {
  std::unordered_map<std::type_index, std::uint32_t> slots;
  std::uint32_t next = 1;
};
Family& FamilyOf(TypeFamily family) {
  static Family families[2];
  return families[static_cast<int>(family)];
}
}  // namespace

std::uint32_t SlotOf(TypeFamily family, std::type_index type) {
  Family& f = FamilyOf(family);
  const auto [it, added] = f.slots.try_emplace(type, f.next);
  if (added) ++f.next;
  return it->second;
}

std::int8_t LearnComponentRelation(std::uint32_t concrete, std::uint32_t wanted, bool converts) {
  if (componentRelations.size() <= concrete) componentRelations.resize(concrete + 1);
  auto& row = componentRelations[concrete];
  if (row.size() <= wanted) row.resize(wanted + 1, 0);
  // A failed cast is stored as -1, because 0 already reads as not yet learnt.
  row[wanted] = converts ? 1 : -1;
  return row[wanted];
}

}  // namespace cm::detail

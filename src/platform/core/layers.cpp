// Looking layers up by the names scene files use.
#include "platform/core/layers.h"

namespace cm {

int Layers::indexOf(std::string_view name) const {
  for (int i = 0; i < Count; ++i)
    if (!names[i].empty() && names[i] == name) return i;
  return -1;
}

}  // namespace cm

// Reading the host's channel answer into the stored channel fields.
#pragma once

#include "publisher/ChannelObj.h"

#include <string>
#include <string_view>

namespace cm {

struct ChannelUpdate {
  bool mayServe = false;  // handling goes on to serve the oldest waiting channel callback
  bool wasEmpty = false;  // empty payload: the stored fields are kept as they were
  std::string problem;    // why reading stopped; empty when it did not
};

// Replaces the stored fields one by one in a fixed order; a missing member resets its field. A payload that
// is not a JSON object, a member of the wrong type or an unknown channel or platform name stops the
// reading there: fields already replaced keep their new values, the rest keep their old ones, and no
// callback may be served.
[[nodiscard]] ChannelUpdate ApplyChannelPayload(std::string_view payload, ChannelObj& stored);

}  // namespace cm

// The one argument a bound operation, a message or a host call may carry.
#pragma once

#include <string>
#include <variant>

#include "platform/core/ref.h"

namespace cm {

class SceneObject;

// monostate means "no argument".
using Value = std::variant<std::monostate, int, float, std::string, bool, Ref<SceneObject>>;

// For log lines and error messages.
std::string DescribeValue(const Value& value);

}  // namespace cm

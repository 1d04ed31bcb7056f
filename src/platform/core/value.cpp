// Describing bound-call arguments for logs.
#include "platform/core/value.h"

#include <fmt/format.h>

#include "platform/core/scene_object.h"

namespace cm {

// Turns an argument into text by visiting whichever alternative it holds. Texts are quoted, so the
// text "5" and the int 5 stay distinct in a log, and an object shows as its path.
std::string DescribeValue(const Value& value) {
  struct Visitor {
    std::string operator()(std::monostate) const { return "(none)"; }
    std::string operator()(int v) const { return std::to_string(v); }
    std::string operator()(float v) const { return fmt::format("{}", v); }
    std::string operator()(const std::string& v) const { return "\"" + v + "\""; }
    std::string operator()(bool v) const { return v ? "true" : "false"; }
    std::string operator()(const Ref<SceneObject>& v) const { return v ? v->path() : "(missing object)"; }
  };
  return std::visit(Visitor{}, value);
}

}  // namespace cm

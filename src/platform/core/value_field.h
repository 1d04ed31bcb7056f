// Scene data for a bound-call argument: nothing, a number, a text, a bool or {"object": id}.
#pragma once

#include "platform/core/fields.h"
#include "platform/core/value.h"

namespace cm {

// Whole JSON numbers read as int and others as float, so the operation's own conversion decides.
template <>
struct Codec<Value> {
  static const char* Name() { return "argument"; }
  static void Read(Value& out, const Json& v, LoadContext& context);
  static Json Write(const Value& v);
};

}  // namespace cm

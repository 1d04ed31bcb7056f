// One fixed log line at the start.
#include "publisher/admobdemo.h"

#include "platform/core/log.h"

namespace cm {

void admobdemo::Describe(TypeBuilder<admobdemo>&) {}

void admobdemo::start() { Log::Write("admobdemo started"); }

}  // namespace cm

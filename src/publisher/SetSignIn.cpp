// Claim log line: today's claim is a sign-in, an earlier day's a make-up.
#include "publisher/SetSignIn.h"

#include <string>

#include "platform/core/log.h"

namespace cm {

void SetSignIn::Describe(TypeBuilder<SetSignIn>&) {}

void SetSignIn::onShow(int value, bool isSignIn) {
  Log::Write("第 " + std::to_string(value) + " 天" + (isSignIn ? "签到" : "补签") + "成功");
}

}  // namespace cm

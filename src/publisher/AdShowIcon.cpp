// Reflects only the channel information that came before the scene started.
#include "publisher/AdShowIcon.h"

#include "platform/core/scene_object.h"
#include "publisher/ClientIdeMessage.h"

namespace cm {

void AdShowIcon::Describe(TypeBuilder<AdShowIcon>& t) { t.operation("ChengeShow", &AdShowIcon::ChengeShow); }

void AdShowIcon::start() {
  const ClientIdeMessage* receiver = ClientIdeMessage::Instance.get();
  ChengeShow(receiver && receiver->showAdIcon);
}

void AdShowIcon::ChengeShow(bool show) { object().setActive(show); }

}  // namespace cm

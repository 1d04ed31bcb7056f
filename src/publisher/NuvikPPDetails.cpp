// Policy text from the host: "-1" means none, the panel then opens with what it had.
#include "publisher/NuvikPPDetails.h"

#include "platform/core/scene_object.h"
#include "publisher/ClientIde.h"
#include "publisher/ClientIdeSystem.h"

namespace cm {

void NuvikPPDetails::Describe(TypeBuilder<NuvikPPDetails>& t) {
  t.field("contetText", &NuvikPPDetails::contetText)
      .field("View", &NuvikPPDetails::View)
      .field("scrollView", &NuvikPPDetails::scrollView)
      .operation("show", &NuvikPPDetails::show)
      .operation("hide", &NuvikPPDetails::hide);
}

void NuvikPPDetails::show() {
  // The answer may come after this panel is gone.
  Ref<NuvikPPDetails> self(this);
  ClientIdeSystem::Control(ClientIde::YsclVal, ClientIdeSystem::TextCallback([self](std::string text) {
                             if (NuvikPPDetails* panel = self.get()) panel->onText(text);
                           }));
}

void NuvikPPDetails::onText(const std::string& text) {
  if (text != "-1")
    if (Text* label = contetText.get()) label->text = text;
  if (SceneObject* v = View.get()) v->setActive(true);
  if (ScrollRect* scroll = scrollView.get()) scroll->setVerticalNormalizedPosition(1.0f);
}

void NuvikPPDetails::hide() {
  if (SceneObject* v = View.get()) v->setActive(false);
}

}  // namespace cm

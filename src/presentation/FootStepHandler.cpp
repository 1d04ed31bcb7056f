// The step handler's field table.
#include "presentation/FootStepHandler.h"

namespace cm {

const std::vector<std::pair<FootStepHandler::StepHandleType, const char*>>&
EnumNames<FootStepHandler::StepHandleType>::list() {
  static const std::vector<std::pair<FootStepHandler::StepHandleType, const char*>> names = {
      {FootStepHandler::StepHandleType::materialName, "materialName"},
      {FootStepHandler::StepHandleType::textureName, "textureName"}};
  return names;
}

void FootStepHandler::Describe(TypeBuilder<FootStepHandler>& t) {
  t.field("stepHandleType", &FootStepHandler::stepHandleType);
}

}  // namespace cm

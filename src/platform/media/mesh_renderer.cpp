// Mesh renderer field table.
#include "platform/media/mesh_renderer.h"

namespace cm {

void MeshRenderer::Describe(TypeBuilder<MeshRenderer>& t) { t.field("mesh", &MeshRenderer::mesh); }

}  // namespace cm

// Entries beyond the designer-sized list, and vehicles that are gone, are left as they are.
#include "vehicles/TrafficControler.h"

#include <glm/glm.hpp>

#include "platform/core/scene_object.h"

namespace cm {

void TrafficControler::Describe(TypeBuilder<TrafficControler>& t) {
  t.field("Vehicles", &TrafficControler::Vehicles).field("dist", &TrafficControler::dist);
}

TrafficControler::TrafficControler() { wantTicks(TickUpdate); }

void TrafficControler::update() {
  for (std::size_t i = 0; i < Vehicles.size() && i < dist.size(); ++i) {
    if (const SceneObject* vehicle = Vehicles[i].get())
      dist[i] = glm::distance(object().position(), vehicle->position());
  }
}

}  // namespace cm

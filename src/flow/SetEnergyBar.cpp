// Nothing lowers the energy, so after the first top-up the bar stays full.
#include "flow/SetEnergyBar.h"

#include "flow/ProfileStore.h"

namespace cm {

void SetEnergyBar::Describe(TypeBuilder<SetEnergyBar>&) {}

void SetEnergyBar::start() {
  if (ProfileStore::ReadInt("EnergysetFirst") == 0) {
    ProfileStore::WriteFloat("Energy", 1.0f);
    ProfileStore::WriteInt("EnergysetFirst", 1);
  }
  Readout::start();
}

void SetEnergyBar::refresh() {
  if (Image* bar = widget()) bar->setFillAmount(ProfileStore::ReadFloat("Energy"));
}

}  // namespace cm

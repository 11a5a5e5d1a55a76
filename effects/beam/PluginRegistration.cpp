#include "KestraneBeam.h"

void OFX::Plugin::getPluginIDs(OFX::PluginFactoryArray& ids) {
  static KestraneBeamFactory beamPlugin;
  ids.push_back(&beamPlugin);
}

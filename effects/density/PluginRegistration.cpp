#include "KestraneDensity.h"

void OFX::Plugin::getPluginIDs(OFX::PluginFactoryArray& ids) {
  static KestraneDensityFactory densityPlugin;
  ids.push_back(&densityPlugin);
}

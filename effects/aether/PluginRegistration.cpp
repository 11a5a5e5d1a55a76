#include "KestraneAether.h"

void OFX::Plugin::getPluginIDs(OFX::PluginFactoryArray& ids) {
  static KestraneAetherFactory aetherPlugin;
  ids.push_back(&aetherPlugin);
}

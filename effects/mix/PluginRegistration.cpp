#include "KestraneMix.h"

void OFX::Plugin::getPluginIDs(OFX::PluginFactoryArray& ids) {
  static KestraneMixFactory mixPlugin;
  ids.push_back(&mixPlugin);
}

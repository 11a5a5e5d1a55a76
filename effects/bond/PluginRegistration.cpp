#include "KestraneBond.h"

void OFX::Plugin::getPluginIDs(OFX::PluginFactoryArray& ids) {
  static KestraneBondFactory bondPlugin;
  ids.push_back(&bondPlugin);
}

#include "KestraneLocals.h"

void OFX::Plugin::getPluginIDs(OFX::PluginFactoryArray& ids) {
  static KestraneLocalsFactory localsPlugin;
  ids.push_back(&localsPlugin);
}

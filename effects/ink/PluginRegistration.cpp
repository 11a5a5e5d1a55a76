#include "KestraneInk.h"

void OFX::Plugin::getPluginIDs(OFX::PluginFactoryArray& ids) {
  static KestraneInkFactory inkPlugin;
  ids.push_back(&inkPlugin);
}

#include "KestranePass.h"

void OFX::Plugin::getPluginIDs(OFX::PluginFactoryArray& ids) {
  static KestranePassFactory passPlugin;
  ids.push_back(&passPlugin);
}

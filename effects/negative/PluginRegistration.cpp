#include "KestraneNegative.h"

void OFX::Plugin::getPluginIDs(OFX::PluginFactoryArray& ids) {
  static KestraneNegativeFactory negativePlugin;
  ids.push_back(&negativePlugin);
}

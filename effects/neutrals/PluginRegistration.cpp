#include "KestraneNeutrals.h"

void OFX::Plugin::getPluginIDs(OFX::PluginFactoryArray& ids) {
  static KestraneNeutralsFactory neutralsPlugin;
  ids.push_back(&neutralsPlugin);
}

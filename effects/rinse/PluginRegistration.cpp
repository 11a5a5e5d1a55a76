#include "KestraneRinse.h"

void OFX::Plugin::getPluginIDs(OFX::PluginFactoryArray& ids) {
  static KestraneRinseFactory rinsePlugin;
  ids.push_back(&rinsePlugin);
}

#include "KestraneSplit.h"

void OFX::Plugin::getPluginIDs(OFX::PluginFactoryArray& ids) {
  static KestraneSplitFactory splitPlugin;
  ids.push_back(&splitPlugin);
}

#include "KestraneSilver.h"

void OFX::Plugin::getPluginIDs(OFX::PluginFactoryArray& ids) {
  static KestraneSilverFactory silverPlugin;
  ids.push_back(&silverPlugin);
}

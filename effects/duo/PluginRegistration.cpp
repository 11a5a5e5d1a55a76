#include "KestraneDuo.h"

void OFX::Plugin::getPluginIDs(OFX::PluginFactoryArray& ids) {
  static KestraneDuoFactory duoPlugin;
  ids.push_back(&duoPlugin);
}

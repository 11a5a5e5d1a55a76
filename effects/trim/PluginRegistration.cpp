#include "KestraneTrim.h"

void OFX::Plugin::getPluginIDs(OFX::PluginFactoryArray& ids) {
  static KestraneTrimFactory trimPlugin;
  ids.push_back(&trimPlugin);
}

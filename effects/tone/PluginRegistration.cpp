#include "KestraneTone.h"

void OFX::Plugin::getPluginIDs(OFX::PluginFactoryArray& ids) {
  static KestraneToneFactory tonePlugin;
  ids.push_back(&tonePlugin);
}

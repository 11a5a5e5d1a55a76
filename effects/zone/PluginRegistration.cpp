#include "KestraneZone.h"

void OFX::Plugin::getPluginIDs(OFX::PluginFactoryArray& ids) {
  static KestraneZoneFactory zonePlugin;
  ids.push_back(&zonePlugin);
}

#include "KestraneVolume.h"

void OFX::Plugin::getPluginIDs(OFX::PluginFactoryArray& ids) {
  static KestraneVolumeFactory volumePlugin;
  ids.push_back(&volumePlugin);
}

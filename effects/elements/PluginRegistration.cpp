#include "KestraneElements.h"

void OFX::Plugin::getPluginIDs(OFX::PluginFactoryArray& ids) {
  static KestraneElementsFactory elementsPlugin;
  ids.push_back(&elementsPlugin);
}

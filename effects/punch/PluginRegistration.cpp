#include "KestranePunch.h"

void OFX::Plugin::getPluginIDs(OFX::PluginFactoryArray& ids) {
  static KestranePunchFactory punchPlugin;
  ids.push_back(&punchPlugin);
}

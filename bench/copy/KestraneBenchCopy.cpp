#include "KestraneBenchCopy.h"

#include <cstddef>

const kestrane::Page& BenchCopyDef::page() {
  static const kestrane::Page page{
      kestrane::Boolean("unused", "Unused", false).field(offsetof(KestraneBenchCopyParams, unused))};
  return page;
}

void OFX::Plugin::getPluginIDs(OFX::PluginFactoryArray& ids) {
  static KestraneBenchCopyFactory benchCopyPlugin;
  ids.push_back(&benchCopyPlugin);
}

/*
 * Builds the bench copy's page of one Boolean control, bound by offset to its params field, and
 * registers the factory.
 */
#include "KestraneBenchCopy.h"

#include <cstddef>

const kestrane::Page& BenchCopyDef::page() {
  static const kestrane::Page page{
      kestrane::Boolean("unused", "Unused", false).field(offsetof(KestraneBenchCopyParams, unused))};
  return page;
}

KS_REGISTER_FACTORY(KestraneBenchCopyFactory, benchCopyPlugin)

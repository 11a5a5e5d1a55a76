/*
 * Declares the Negative effect's control page, which is built once. Each entry names a key and a
 * label, gives its numbers or choice labels, and is bound by offsetof to the
 * KestraneNegativeParams field the engine reads.
 */
#include "KestraneNegative.h"

#include <cstddef>

using kestrane::Boolean;
using kestrane::Choice;
using kestrane::Double;

// No control carries a number: one text for all three labels.
const kestrane::Page& NegativeDef::page() {
  using P = KestraneNegativeParams;
  // Built on the first call and returned by reference after that. Keep the keys as written,
  // because isIdentity reads density and hudOnOff by name. Choice label order sets the stored
  // index, so Linear/Density Units, Kodak/Fuji and the two architectures give 0 and 1 as the NEG_
  // constants expect.
  static const kestrane::Page page{
      Double("density", "Film Density", 0, 0, 2).field(offsetof(P, density)),
      Choice("densityScale", "Density Scaling", 0, {"Linear", "Density Units"}).field(offsetof(P, scale)),
      Choice("emulsionChem", "Emulsion Chemistry", 0, {"Kodak", "Fuji"}).field(offsetof(P, chem)),
      Choice("dmaxArch", "DMax Architecture", 0, {"Kodak Architecture", "Fuji Architecture"})
          .field(offsetof(P, dmax)),
      Double("baseTint", "Base Tint", 0.3, 0, 1).field(offsetof(P, baseTint)),
      Double("chemicalLinkage", "Chemical Linkage", 0.15, 0, 0.5).field(offsetof(P, chemicalLinkage)),
      Double("stability", "Neutral Stability", 1, 0, 1).field(offsetof(P, stability)),
      Double("neutralBias", "Neutral Dye Bias", 0.2, 0, 1).field(offsetof(P, nBias)),
      Double("inertia", "Density Inertia", 0.4, 0.1, 1.5).field(offsetof(P, inertia)),
      Double("edgeKnee", "Compression Pivot", 0.75, 0.1, 0.9).field(offsetof(P, edgeKnee)),
      Double("shine", "Luma Independence", 0.5, 0, 1).field(offsetof(P, shine)),
      Double("shadowProt", "Shadow Protection", 0.2, 0, 1).field(offsetof(P, shadowProt)),
      Double("hudSize", "HUD Scale", 1, 0.5, 2).field(offsetof(P, hudSize)),
      Boolean("hudOnOff", "Show HUD", true).field(offsetof(P, hudOnOff)),
  };
  return page;
}
